// COM: initialising a thread, making objects of registered classes (in-process servers only),
// task memory and class identifier texts.
//
// A class is found as an installer registers it: HKEY_CLASSES_ROOT\CLSID\{clsid}\InProcServer32
// names the server library by its Windows path. Only libraries installed in the machine's
// program or Windows folders are loaded; the library's DllGetClassObject gives the class
// factory. Libraries stay loaded until the last CoUninitialize of the process or
// CoFreeUnusedLibraries finds them unused (DllCanUnloadNow).
#pragma once

#include "unknwn.h"
#include "wtypes.h"

// CoInitializeEx concurrency models.
#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_DISABLE_OLE1DDE 0x4u
#define COINIT_SPEED_OVER_MEMORY 0x8u

// Class contexts.
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// What an in-process server library exports.
typedef HRESULT(STDMETHODCALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
typedef HRESULT(STDMETHODCALLTYPE* LPFNCANUNLOADNOW)();

// S_OK the first time on a thread, S_FALSE again (each call needs its CoUninitialize),
// RPC_E_CHANGED_MODE when the thread was initialised with the other model.
WINOLEAPI CoInitialize(LPVOID pvReserved);
WINOLEAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
WINOLEAPI_(void) CoUninitialize();

// CO_E_NOTINITIALIZED on a thread that has not initialised COM; REGDB_E_CLASSNOTREG when the
// class has no in-process server; E_ACCESSDENIED when its library lies outside the install
// folders; HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when the library is missing;
// CO_E_ERRORINDLL when it has no DllGetClassObject.
WINOLEAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                           LPVOID* ppv);
WINOLEAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                           LPVOID* ppv);
WINOLEAPI_(void) CoFreeUnusedLibraries();

WINOLEAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb);
WINOLEAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
WINOLEAPI_(void) CoTaskMemFree(LPVOID pv);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (either case) to a class identifier; a null string
// gives CLSID_NULL. Anything else is CO_E_CLASSSTRING.
WINOLEAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
WINOLEAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
// Writes the braced form in upper case; gives the characters written with the terminating
// zero (39), or 0 when cchMax is smaller than that.
WINOLEAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
