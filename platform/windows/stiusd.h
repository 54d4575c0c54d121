// The device-object side of the still-image service (a still-image device's own library, and
// the control interface the service hands it), as Windows declares it in stiusd.h. MinGW-w64
// ships sti.h but not stiusd.h, so the Windows build takes these declarations from here; they
// follow Windows' documented interfaces method for method, so that the service's calls land on
// the right entries. The stand-in declares the same names in its sti.h (and its stiusd.h
// includes that), so on Linux this header declares nothing.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <sti.h>

#define STI_USD_GENCAP_NATIVE_PUSHSUPPORT STI_GENCAP_NOTIFICATIONS

typedef struct _STI_USD_CAPS {
    DWORD dwVersion;
    DWORD dwGenericCaps;
} STI_USD_CAPS, *PSTI_USD_CAPS;

// {0C9BB460-51AC-11D0-90EA-00AA0060F86C}
inline constexpr IID IID_IStiUSD = {
    0x0C9BB460, 0x51AC, 0x11D0, {0x90, 0xEA, 0x00, 0xAA, 0x00, 0x60, 0xF8, 0x6C}};
// {128A9860-52DC-11D0-9EDF-444553540000}
inline constexpr IID IID_IStiDeviceControl = {
    0x128A9860, 0x52DC, 0x11D0, {0x9E, 0xDF, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// What the service hands a device object in Initialize.
struct IStiDeviceControl : public IUnknown {
    STDMETHOD(Initialize)
    (DWORD dwDeviceType, DWORD dwMode, LPCWSTR pwszPortName, DWORD dwFlags) PURE;
    STDMETHOD(RawReadData)
    (LPVOID lpBuffer, LPDWORD lpdwNumberOfBytes, LPOVERLAPPED lpOverlapped) PURE;
    STDMETHOD(RawWriteData)(LPVOID lpBuffer, DWORD nNumberOfBytes, LPOVERLAPPED lpOverlapped) PURE;
    STDMETHOD(RawReadCommand)
    (LPVOID lpBuffer, LPDWORD lpdwNumberOfBytes, LPOVERLAPPED lpOverlapped) PURE;
    STDMETHOD(RawWriteCommand)
    (LPVOID lpBuffer, DWORD nNumberOfBytes, LPOVERLAPPED lpOverlapped) PURE;
    STDMETHOD(RawDeviceControl)
    (STI_RAW_CONTROL_CODE EscapeFunction, LPVOID lpInData, DWORD cbInDataSize, LPVOID pOutData,
     DWORD dwOutDataSize, LPDWORD pdwActualData) PURE;
    STDMETHOD(GetLastError)(LPDWORD lpdwLastError) PURE;
    STDMETHOD(GetMyDevicePortName)(LPWSTR lpszDevicePath, DWORD cwDevicePathSize) PURE;
    STDMETHOD(GetMyDeviceHandle)(LPHANDLE lph) PURE;
    STDMETHOD(GetMyDeviceOpenMode)(LPDWORD pdwOpenMode) PURE;
    STDMETHOD(WriteToErrorLog)(DWORD dwMessageType, LPCWSTR pszMessage, DWORD dwErrorCode) PURE;
};
typedef IStiDeviceControl* PSTIDEVICECONTROL;

// A device object: what a still-image device's own library implements.
struct IStiUSD : public IUnknown {
    STDMETHOD(Initialize)(PSTIDEVICECONTROL pHelDcb, DWORD dwStiVersion, HKEY hParametersKey) PURE;
    STDMETHOD(GetCapabilities)(PSTI_USD_CAPS pDevCaps) PURE;
    STDMETHOD(GetStatus)(PSTI_DEVICE_STATUS pDevStatus) PURE;
    STDMETHOD(DeviceReset)() PURE;
    STDMETHOD(Diagnostic)(LPSTI_DIAG pBuffer) PURE;
    STDMETHOD(Escape)
    (STI_RAW_CONTROL_CODE EscapeFunction, LPVOID lpInData, DWORD cbInDataSize, LPVOID pOutData,
     DWORD dwOutDataSize, LPDWORD pdwActualData) PURE;
    STDMETHOD(GetLastError)(LPDWORD pdwLastDeviceError) PURE;
    STDMETHOD(LockDevice)() PURE;
    STDMETHOD(UnLockDevice)() PURE;
    STDMETHOD(RawReadData)
    (LPVOID lpBuffer, LPDWORD lpdwNumberOfBytes, LPOVERLAPPED lpOverlapped) PURE;
    STDMETHOD(RawWriteData)(LPVOID lpBuffer, DWORD nNumberOfBytes, LPOVERLAPPED lpOverlapped) PURE;
    STDMETHOD(RawReadCommand)
    (LPVOID lpBuffer, LPDWORD lpdwNumberOfBytes, LPOVERLAPPED lpOverlapped) PURE;
    STDMETHOD(RawWriteCommand)
    (LPVOID lpBuffer, DWORD nNumberOfBytes, LPOVERLAPPED lpOverlapped) PURE;
    STDMETHOD(SetNotificationHandle)(HANDLE hEvent) PURE;
    STDMETHOD(GetNotificationData)(LPSTINOTIFY lpNotify) PURE;
    STDMETHOD(GetLastErrorInfo)(STI_ERROR_INFO* pLastErrorInfo) PURE;
};

#endif  // _WIN32
