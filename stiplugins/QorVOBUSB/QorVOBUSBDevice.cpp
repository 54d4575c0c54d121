// The scanner's still-image device object.
#include "QorVOBUSBDevice.h"

#include <cstring>
#include <new>

#include "ModuleCount.h"

namespace {

// An all-zero GUID stands for "no event" both in what notify_ returns and in lastEvent_.
bool IsZero(const GUID& guid) {
    return guid == GUID{};
}

}  // namespace

// Without an outer object the device controls itself through inner_. An outer object is stored
// without AddRef, because it owns this device and a counted pointer back would keep both alive for
// ever.
QorVOBUSBDevice::QorVOBUSBDevice(IUnknown* outer)
    : controlling_(outer != nullptr ? outer : &inner_) {
    ++qorvobusb::ModuleObjectCount();
}

QorVOBUSBDevice::~QorVOBUSBDevice() {
    // Notification is stopped while the control object and the other members still exist.
    notify_.Stop();
    if (control_ != nullptr)
        control_->Release();
    --qorvobusb::ModuleObjectCount();
}

// Answers for the device itself and never asks the outer object, which would send the query round
// in a circle when aggregated.
HRESULT QorVOBUSBDevice::Inner::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
    } else if (riid == IID_IStiUSD) {
        *object = static_cast<IStiUSD*>(&device_);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The call goes through the returned interface, so the right count rises: for IUnknown the
    // device's own, for IStiUSD that of the controlling unknown, which is the outer object when
    // aggregated.
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

ULONG QorVOBUSBDevice::Inner::AddRef() {
    return static_cast<ULONG>(++device_.references_);
}

ULONG QorVOBUSBDevice::Inner::Release() {
    const LONG left = --device_.references_;
    // Inner is a member of the device, so this delete destroys it too; after it only the local
    // count may be used.
    if (left == 0)
        delete &device_;
    return static_cast<ULONG>(left);
}

// The three IUnknown methods of the IStiUSD side forward to controlling_, so an aggregate shows
// one identity and one lifetime. Standing alone, they end up in Inner.
HRESULT QorVOBUSBDevice::QueryInterface(REFIID riid, void** object) {
    return controlling_->QueryInterface(riid, object);
}

ULONG QorVOBUSBDevice::AddRef() {
    return controlling_->AddRef();
}

ULONG QorVOBUSBDevice::Release() {
    return controlling_->Release();
}

// Does nothing until InitializeDevice has stored a control object. It is noexcept because methods
// without a try block of their own, such as GetStatus, call it directly.
void QorVOBUSBDevice::Trace(const char* text, DWORD code) noexcept {
    if (control_ == nullptr)
        return;
    try {
        // Each char is widened on its own, which suits the plain ASCII texts passed here.
        std::basic_string<WCHAR> wide(text, text + std::strlen(text));
        control_->WriteToErrorLog(STI_TRACE_INFORMATION, wide.c_str(), code);
    } catch (...) {
        // A trace line that cannot be made is left out.
    }
}

// The service's call: nothing but a result goes back to it (no memory: E_OUTOFMEMORY).
HRESULT QorVOBUSBDevice::Initialize(PSTIDEVICECONTROL control, DWORD flags, HKEY parameters) {
    // Building the strings can throw, and no C++ exception may cross the COM boundary, so each one
    // becomes an HRESULT here.
    try {
        return InitializeDevice(control, flags, parameters);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT QorVOBUSBDevice::InitializeDevice(PSTIDEVICECONTROL control, DWORD, HKEY parameters) {
    if (control == nullptr)
        return E_INVALIDARG;
    // The new control is referenced before the old one is released, so passing the same object
    // again cannot destroy it in between.
    control->AddRef();
    if (control_ != nullptr)
        control_->Release();
    control_ = control;
    Trace("Initialize");
    std::memset(portName_, 0, sizeof portName_);
    // The array has one element more than the size passed and was cleared first, so a name of the
    // full 260 characters still ends in a zero.
    HRESULT result = control_->GetMyDevicePortName(portName_, PortNameSize);
    if (FAILED(result))
        return result;
    if (portName_[0] == 0)
        return E_FAIL;
    // With a length of -1 the terminator is converted and counted too: "COM1" gives a size of 5,
    // and the resize below cuts the string back to 4 characters.
    const int size = WideCharToMultiByte(CP_ACP, 0, portName_, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return E_INVALIDARG;
    std::string ansi(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, portName_, -1, ansi.data(), size, nullptr, nullptr) <= 0)
        return E_INVALIDARG;
    ansi.resize(static_cast<size_t>(size - 1));
    portNameAnsi_ = ansi;
    // Reached only after a complete conversion; Escape refuses to hand out a port name until then.
    hasPortName_ = true;
    return LoadServiceDll(parameters);
}

// Reads the path of the notification library from the registry, then binds and starts it. A
// missing key or value is no error here: Bind is then called with an empty path.
HRESULT QorVOBUSBDevice::LoadServiceDll(HKEY parameters) {
    Trace("LoadServiceDll start");
    notificationPath_.clear();
    HKEY data = nullptr;
    if (parameters != nullptr &&
        RegOpenKeyExA(parameters, "DeviceData", 0, KEY_ALL_ACCESS, &data) == ERROR_SUCCESS) {
        Trace("RegOpenKeyEx success");
        char path[NotificationPathSize + 1] = {};
        DWORD type = 0;
        // The limit is one byte less than the zeroed buffer, because a REG_SZ value may be stored
        // without its terminator; the last byte then still ends the string.
        DWORD size = NotificationPathSize;
        if (RegQueryValueExA(data, "QueryNotification", nullptr, &type,
                             reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            notificationPath_ = path;
        RegCloseKey(data);
    }
    Trace("m_EventNotifyDll.Start start");
    // S_FALSE is a success code, so Initialize does not fail without the library and the port name
    // stays available through Escape.
    if (!notify_.Bind(notificationPath_.c_str()))
        return S_FALSE;
    // A failed start is only traced, and the result remains S_OK.
    if (!notify_.Start(parameters, portNameAnsi_.c_str())) {
        OutputDebugStringA("InitilizeEx failed.\r\n");
        Trace("m_EventNotifyDll.Start failed");
    }
    Trace("m_EventNotifyDll.Start end");
    Trace("LoadServiceDll end");
    return S_OK;
}

HRESULT QorVOBUSBDevice::GetCapabilities(PSTI_USD_CAPS capabilities) {
    Trace("GetCapabilities");
    if (capabilities == nullptr)
        return E_INVALIDARG;
    capabilities->dwVersion = STI_VERSION;
    // Polling is requested because events are picked up only when GetStatus is called; nothing
    // here signals them.
    capabilities->dwGenericCaps = STI_GENCAP_NOTIFICATIONS | STI_GENCAP_POLLING_NEEDED;
    return S_OK;
}

// First half of the event path: a poll that asks for the event state takes an event from notify_
// and keeps it in lastEvent_ for GetNotificationData.
HRESULT QorVOBUSBDevice::GetStatus(PSTI_DEVICE_STATUS status) {
    Trace("GetStatus");
    if (status == nullptr)
        return E_INVALIDARG;
    status->dwOnlineState = STI_ONLINESTATE_OPERATIONAL;
    status->dwEventHandlingState = 0;
    if ((status->StatusMask & STI_DEVSTATUS_ONLINE_STATE) != 0)
        Trace("STI_DEVSTATUS_ONLINE_STATE");
    if ((status->StatusMask & STI_DEVSTATUS_EVENTS_STATE) != 0) {
        Trace("STI_DEVSTATUS_EVENTS_STATE");
        const GUID event = notify_.GetNotification();
        // An empty answer leaves lastEvent_ alone, so an event found by an earlier poll can still
        // be collected.
        if (!IsZero(event)) {
            Trace("EVENT HAPPENED");
            status->dwEventHandlingState |= STI_EVENTHANDLING_PENDING;
            lastEvent_ = event;
        }
    }
    return S_OK;
}

HRESULT QorVOBUSBDevice::DeviceReset() {
    return S_OK;
}

HRESULT QorVOBUSBDevice::Diagnostic(LPSTI_DIAG diagnostic) {
    Trace("Diagnostic");
    if (diagnostic == nullptr)
        return E_INVALIDARG;
    diagnostic->dwStatusMask = 0;
    // The assignment clears the whole structure, so dwSize has to be set after it.
    diagnostic->sErrorInfo = STI_ERROR_INFOW{};
    diagnostic->sErrorInfo.dwSize = sizeof(STI_ERROR_INFOW);
    return S_OK;
}

HRESULT QorVOBUSBDevice::Escape(STI_RAW_CONTROL_CODE code, LPVOID, DWORD, LPVOID output,
                                DWORD outputSize, LPDWORD returned) {
    switch (code) {
        case ControlTypeGetPortName: {
            // Without a port name (Initialize did not get one) there is nothing to hand out.
            if (!hasPortName_)
                return E_FAIL;
            // The size includes the terminator and is reported before the buffer is checked. A
            // caller can pass a null output first, learn that "COM1" needs 5 bytes, and call again
            // with a buffer of that size.
            const DWORD needed = static_cast<DWORD>(portNameAnsi_.size() + 1);
            if (returned != nullptr)
                *returned = needed;
            if (output != nullptr) {
                if (outputSize < needed)
                    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
                std::memcpy(output, portNameAnsi_.c_str(), needed);
            }
            return S_OK;
        }
        case ControlTypeProbe:
            if (output != nullptr && outputSize >= sizeof(DWORD)) {
                const DWORD one = 1;
                // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
                std::memcpy(output, &one, sizeof one);
            }
            if (returned != nullptr)
                *returned = sizeof(DWORD);
            return S_OK;
        case ControlTypeNotice:
            return S_OK;
        case ControlTypeCommand:
            Trace("Escape CONTROL_TYPE_COMMAND", static_cast<DWORD>(E_NOTIMPL));
            return E_NOTIMPL;
        case ControlTypeInterruptIn:
            Trace("Escape CONTROL_TYPE_INTERRUPT_IN", static_cast<DWORD>(E_NOTIMPL));
            return E_NOTIMPL;
        default:
            return E_NOTIMPL;
    }
}

HRESULT QorVOBUSBDevice::GetLastError(LPDWORD lastError) {
    if (lastError == nullptr)
        return E_INVALIDARG;
    *lastError = 0;
    return S_OK;
}

HRESULT QorVOBUSBDevice::LockDevice() {
    Trace("LockDevice");
    return S_OK;
}

HRESULT QorVOBUSBDevice::UnLockDevice() {
    Trace("UnLockDevice");
    return S_OK;
}

HRESULT QorVOBUSBDevice::RawReadData(LPVOID, LPDWORD, LPOVERLAPPED) {
    Trace("RawReadData");
    return S_OK;
}

HRESULT QorVOBUSBDevice::RawWriteData(LPVOID, DWORD, LPOVERLAPPED) {
    Trace("RawRawWriteDataReadData");
    return S_OK;
}

HRESULT QorVOBUSBDevice::RawReadCommand(LPVOID, LPDWORD, LPOVERLAPPED) {
    Trace("RawReadCommand");
    return E_NOTIMPL;
}

HRESULT QorVOBUSBDevice::RawWriteCommand(LPVOID, DWORD, LPOVERLAPPED) {
    Trace("RawWriteCommand");
    return E_NOTIMPL;
}

HRESULT QorVOBUSBDevice::SetNotificationHandle(HANDLE event) {
    Trace("SetNotificationHandle");
    // Only a null handle has an effect; any other is not stored, as events are found by polling.
    if (event == nullptr)
        notify_.Stop();
    return S_OK;
}

HRESULT QorVOBUSBDevice::GetNotificationData(LPSTINOTIFY notification) {
    Trace("GetNotificationData");
    // This check comes before the one for a null pointer, so with no event waiting even a null
    // argument gets ERROR_NO_MORE_ITEMS.
    if (IsZero(lastEvent_))
        return HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS);
    if (notification == nullptr)
        return E_INVALIDARG;
    notification->dwSize = sizeof(STINOTIFY);
    notification->guidNotificationCode = lastEvent_;
    std::memset(notification->abNotificationData, 0, sizeof notification->abNotificationData);
    // Clearing the event hands it out once; the next call finds nothing until GetStatus stores
    // another.
    lastEvent_ = GUID{};
    Trace("GetNotificationData::Event!!");
    return S_OK;
}

HRESULT QorVOBUSBDevice::GetLastErrorInfo(STI_ERROR_INFO* errorInfo) {
    if (errorInfo == nullptr)
        return E_INVALIDARG;
    errorInfo->dwGenericError = 0;
    errorInfo->szExtendedErrorText[0] = 0;
    return S_OK;
}
