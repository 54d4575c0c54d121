// The still-image service: the list of installed still-image devices that are present, and
// the device objects (in-process COM servers) through which clients talk to a device. A
// client gets IStillImage from StiCreateInstanceW, lists devices, creates one by internal name
// and sends it escapes; the service forwards them to the device's object (IStiUSD), which it
// made through COM and initialised with a control interface (IStiDeviceControl) that knows the
// device's port and the service's log.
#pragma once

#include "guiddef.h"
#include "minwinbase.h"
#include "unknwn.h"
#include "winreg.h"
#include "wtypes.h"

#define STI_VERSION 0x00000002u
#define STI_MAX_INTERNAL_NAME_LENGTH 128

// CreateDevice modes.
#define STI_DEVICE_CREATE_STATUS 0x00000001u
#define STI_DEVICE_CREATE_DATA 0x00000002u
#define STI_DEVICE_CREATE_BOTH 0x00000003u

// GetDeviceList device types (0: all).
#define StiDeviceTypeDefault 0
#define StiDeviceTypeScanner 1

// Results.
#define STIERR_DEVICE_LOCKED HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION)
#define STIERR_INVALID_DEVICE_NAME HRESULT_FROM_WIN32(ERROR_INVALID_NAME)
#define STIERR_DEVICE_NOTREADY HRESULT_FROM_WIN32(ERROR_NOT_READY)
#define STIERR_NOEVENTS HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS)

// Device capabilities.
#define STI_GENCAP_NOTIFICATIONS 0x00000001u
#define STI_GENCAP_POLLING_NEEDED 0x00000002u
#define STI_USD_GENCAP_NATIVE_PUSHSUPPORT STI_GENCAP_NOTIFICATIONS

// Status requests and answers.
#define STI_DEVSTATUS_ONLINE_STATE 0x00000001u
#define STI_DEVSTATUS_EVENTS_STATE 0x00000002u
#define STI_ONLINESTATE_OPERATIONAL 0x00000001u
#define STI_EVENTHANDLING_ENABLED 0x00000001u
#define STI_EVENTHANDLING_POLLING 0x00000002u
#define STI_EVENTHANDLING_PENDING 0x00000004u

// Trace entry types of IStiDeviceControl::WriteToErrorLog.
#define STI_TRACE_INFORMATION 0x00000001u
#define STI_TRACE_WARNING 0x00000002u
#define STI_TRACE_ERROR 0x00000004u

typedef DWORD STI_RAW_CONTROL_CODE;

struct STI_DEV_CAPS {
    DWORD dwGeneric;
};

// One entry of GetDeviceList, laid out with pointer-sized string pointers; the strings lie in
// the same block, which the caller frees with LocalFree.
struct STI_DEVICE_INFORMATIONW {
    DWORD dwSize;
    DWORD DeviceType;
    WCHAR szDeviceInternalName[STI_MAX_INTERNAL_NAME_LENGTH];
    STI_DEV_CAPS DeviceCapabilities;
    DWORD dwHardwareConfiguration;
    LPWSTR pszVendorDescription;
    LPWSTR pszDeviceDescription;
    LPWSTR pszPortName;
    LPWSTR pszPropProvider;
    LPWSTR pszLocalName;
};
typedef STI_DEVICE_INFORMATIONW* PSTI_DEVICE_INFORMATIONW;

struct STI_DEVICE_STATUS {
    DWORD dwSize;
    DWORD StatusMask;
    DWORD dwOnlineState;
    DWORD dwHardwareStatusCode;
    DWORD dwEventHandlingState;
    DWORD dwPollingInterval;
};
typedef STI_DEVICE_STATUS* PSTI_DEVICE_STATUS;

struct STI_USD_CAPS {
    DWORD dwVersion;
    DWORD dwGenericCaps;
};
typedef STI_USD_CAPS* PSTI_USD_CAPS;

struct STI_ERROR_INFOW {
    DWORD dwSize;
    DWORD dwGenericError;
    DWORD dwVendorError;
    WCHAR szExtendedErrorText[255];
};
typedef STI_ERROR_INFOW STI_ERROR_INFO;

struct STI_DIAG {
    DWORD dwSize;
    DWORD dwBasicDiagCode;
    DWORD dwVendorDiagCode;
    DWORD dwStatusMask;
    STI_ERROR_INFOW sErrorInfo;
};
typedef STI_DIAG* LPSTI_DIAG;

// An event a device reports: 84 bytes.
struct STINOTIFY {
    DWORD dwSize;
    GUID guidNotificationCode;
    BYTE abNotificationData[64];
};
typedef STINOTIFY* LPSTINOTIFY;

// {0C9BB460-51AC-11D0-90EA-00AA0060F86C}
TOVEX_PLATFORM_API const IID IID_IStiUSD;
// {A7B1F740-1D7F-11D1-ACA9-00A02438AD48}
TOVEX_PLATFORM_API const IID IID_IStillImageW;
// {6CFA5A80-2DC8-11D0-90EA-00AA0060F86C}
TOVEX_PLATFORM_API const IID IID_IStiDevice;
// {128A9860-52DC-11D0-9EDF-444553540000}
TOVEX_PLATFORM_API const IID IID_IStiDeviceControl;

// What the service hands a device object in Initialize: all eleven methods in Windows' order,
// so that the method table is Windows' one. The stand-in's service serves the port name, the
// open mode and the trace log; the others answer E_NOTIMPL there.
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
    // The device's port ("\\.\usbscan0"), terminated, in at most cwcSize characters.
    STDMETHOD(GetMyDevicePortName)(LPWSTR pszDevicePath, DWORD cwcDevicePathSize) PURE;
    STDMETHOD(GetMyDeviceHandle)(LPHANDLE lph) PURE;
    STDMETHOD(GetMyDeviceOpenMode)(LPDWORD pdwOpenMode) PURE;
    // A line of the service's trace log.
    STDMETHOD(WriteToErrorLog)(DWORD dwMessageType, LPCWSTR pszMessage, DWORD dwErrorCode) PURE;

protected:
    ~IStiDeviceControl() = default;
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

protected:
    ~IStiUSD() = default;
};

// A created device, as a client holds it.
struct IStiDevice : public IUnknown {
    STDMETHOD(GetStatus)(PSTI_DEVICE_STATUS pDevStatus) PURE;
    STDMETHOD(DeviceReset)() PURE;
    STDMETHOD(Escape)
    (STI_RAW_CONTROL_CODE EscapeFunction, LPVOID lpInData, DWORD cbInDataSize, LPVOID pOutData,
     DWORD dwOutDataSize, LPDWORD pdwActualData) PURE;
    // Exclusive across the user's processes; waits at most dwTimeOut ms (platform clock).
    // STIERR_DEVICE_LOCKED when another holder keeps it.
    STDMETHOD(LockDevice)(DWORD dwTimeOut) PURE;
    STDMETHOD(UnLockDevice)() PURE;

protected:
    ~IStiDevice() = default;
};
typedef IStiDevice* PSTIDEVICE;

struct IStillImageW : public IUnknown {
    // Entries of the installed devices that are present now, in one LocalAlloc block.
    STDMETHOD(GetDeviceList)
    (DWORD dwType, DWORD dwFlags, DWORD* pdwItemsReturned, LPVOID* ppBuffer) PURE;
    STDMETHOD(CreateDevice)
    (LPWSTR pwszDeviceName, DWORD dwMode, PSTIDEVICE* pDevice, LPUNKNOWN punkOuter) PURE;
    // The device and event that started this program; fails unless a test set a launch device.
    STDMETHOD(GetSTILaunchInformation)
    (LPWSTR pwszDeviceName, DWORD* pdwEventCode, LPWSTR pwszEventName) PURE;

protected:
    ~IStillImageW() = default;
};
typedef IStillImageW IStillImage;
typedef IStillImageW* PSTI;

TOVEX_PLATFORM_API HRESULT StiCreateInstanceW(HINSTANCE hinst, DWORD dwVer, IStillImageW** ppSti,
                                              LPUNKNOWN punkOuter);
