// The root COM interfaces: IUnknown (reference counting and interface queries) and
// IClassFactory (how an in-process server makes its objects).
//
// An interface is a C++ class of pure virtual functions and nothing else, so its table of
// functions is laid out as the interface's methods in order. Objects go through Release, never
// delete on an interface pointer: the destructors are protected and not virtual, so that they
// take no place in the table.
#pragma once

#include "guiddef.h"
#include "winerror.h"

#define STDMETHODCALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define PURE = 0
#define STDAPI extern "C" HRESULT STDMETHODCALLTYPE
#define STDAPI_(type) extern "C" type STDMETHODCALLTYPE
#define WINOLEAPI TOVEX_PLATFORM_API HRESULT
#define WINOLEAPI_(type) TOVEX_PLATFORM_API type

// {00000000-0000-0000-C000-000000000046}
TOVEX_PLATFORM_API const IID IID_IUnknown;
// {00000001-0000-0000-C000-000000000046}
TOVEX_PLATFORM_API const IID IID_IClassFactory;

struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;

protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : public IUnknown {
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) PURE;
    STDMETHOD(LockServer)(BOOL fLock) PURE;

protected:
    ~IClassFactory() = default;
};
typedef IClassFactory* LPCLASSFACTORY;
