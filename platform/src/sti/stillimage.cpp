// The still-image service: StiCreateInstanceW, the device list, and created devices that
// forward to their device objects.
#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/CheckedArithmetic.h"
#include "debugapi.h"
#include "errhandlingapi.h"
#include "memoryapi.h"
#include "objbase.h"
#include "sti.h"
#include "sti/InstalledDevices.h"
#include "synchapi.h"
#include "handleapi.h"
#include "system/ExportBoundary.h"

// Serves a list of the still-image devices that are present and creates device objects for them
// through COM. StiCreateInstanceW hands out a StillImage, which keeps no device list and asks the
// InstalledDevices functions on each call. Its CreateDevice looks the name up and passes the
// record to MakeDevice, which starts the device's own COM object, gives it a DeviceControl to
// learn its port from, and wraps it in a StiDevice. That wrapper forwards calls and adds a named
// semaphore, so that device objects in different processes exclude each other once locked. All
// these objects take their reference counting from Counted.
const IID IID_IStiUSD = {
    0x0C9BB460, 0x51AC, 0x11D0, {0x90, 0xEA, 0x00, 0xAA, 0x00, 0x60, 0xF8, 0x6C}};
const IID IID_IStillImageW = {
    0xA7B1F740, 0x1D7F, 0x11D1, {0xAC, 0xA9, 0x00, 0xA0, 0x24, 0x38, 0xAD, 0x48}};
const IID IID_IStiDevice = {
    0x6CFA5A80, 0x2DC8, 0x11D0, {0x90, 0xEA, 0x00, 0xAA, 0x00, 0x60, 0xF8, 0x6C}};
const IID IID_IStiDeviceControl = {
    0x128A9860, 0x52DC, 0x11D0, {0x9E, 0xDF, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

using tovex::platform::sti::InstalledDevice;

// Names here are ASCII (class keys, numbers, port names); descriptions are ANSI text, widened
// byte by byte as the Windows-1252 range below 0x80 and Latin-1 above.
std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Reads up to the terminating zero or `most` characters, whichever comes first, so a string
// without a terminator is not followed past that bound. A character of 0x100 or more becomes a
// question mark: the euro sign (0x20AC) gives '?', while 0xE9 stays the byte 0xE9.
std::string Narrow(const WCHAR* text, size_t most) {
    std::string narrow;
    for (size_t index = 0; index < most && text[index] != 0; ++index)
        narrow.push_back(text[index] < 0x100 ? static_cast<char>(text[index]) : '?');
    return narrow;
}

// Reference counting shared by the service's objects.
template <class Interface>
class Counted : public Interface {
public:
    virtual ~Counted() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        // Only IUnknown and the one interface the derived class names are answered; the caller's
        // pointer is nulled on refusal, as COM requires.
        if (riid != IID_IUnknown && riid != OwnInterface()) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references_); }
    STDMETHODIMP_(ULONG) Release() override {
        // The decremented value is kept in a local because another thread may delete the object as
        // soon as the count has dropped; references_ must not be read again after this line.
        const LONG left = --references_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

protected:
    virtual const IID& OwnInterface() const = 0;

private:
    // A new object starts with one reference, which belongs to whoever created it. MakeDevice
    // therefore releases its DeviceControl after Initialize, and StiCreateInstanceW passes the
    // first reference on to its caller.
    std::atomic<LONG> references_{1};
};

// What the device object learns of its device through Initialize.
class DeviceControl final : public Counted<IStiDeviceControl> {
public:
    explicit DeviceControl(std::string portName) : portName_(Widen(portName)) {}

    // The service opens no device for the object: what would reach it is not served.
    STDMETHODIMP Initialize(DWORD, DWORD, LPCWSTR, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP RawReadData(LPVOID, LPDWORD, LPOVERLAPPED) override { return E_NOTIMPL; }
    STDMETHODIMP RawWriteData(LPVOID, DWORD, LPOVERLAPPED) override { return E_NOTIMPL; }
    STDMETHODIMP RawReadCommand(LPVOID, LPDWORD, LPOVERLAPPED) override { return E_NOTIMPL; }
    STDMETHODIMP RawWriteCommand(LPVOID, DWORD, LPOVERLAPPED) override { return E_NOTIMPL; }
    STDMETHODIMP RawDeviceControl(STI_RAW_CONTROL_CODE, LPVOID, DWORD, LPVOID, DWORD,
                                  LPDWORD) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetLastError(LPDWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetMyDeviceHandle(LPHANDLE) override { return E_NOTIMPL; }

    STDMETHODIMP GetMyDevicePortName(LPWSTR path, DWORD size) override {
        if (path == nullptr)
            return E_POINTER;
        if (size <= portName_.size())
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        std::copy(portName_.begin(), portName_.end(), path);
        path[portName_.size()] = 0;
        return S_OK;
    }
    STDMETHODIMP GetMyDeviceOpenMode(LPDWORD mode) override {
        if (mode == nullptr)
            return E_POINTER;
        *mode = STI_DEVICE_CREATE_BOTH;
        return S_OK;
    }
    STDMETHODIMP WriteToErrorLog(DWORD type, LPCWSTR message, DWORD code) override {
        const std::string line =
            "STI device (" + std::to_string(type) + ", " + std::to_string(code) +
            "): " + (message != nullptr ? Narrow(message, 1024) : std::string()) + "\n";
        OutputDebugStringA(line.c_str());
        return S_OK;
    }

protected:
    const IID& OwnInterface() const override { return IID_IStiDeviceControl; }

private:
    std::u16string portName_;
};

// The lock of one device, shared by every process of the user: a semaphore of one, which the
// platform frees when a holder's process dies.
std::string LockName(const std::string& internalName) {
    // Everything but letters and digits becomes an underscore, above all the backslash, which
    // Windows reserves in object names for the namespace prefix. "{AB-1}\0001" ends up as
    // "_AB_1__0001" behind the prefix.
    std::string name = "TovexStillImageLock_";
    for (char character : internalName)
        name.push_back(std::isalnum(static_cast<unsigned char>(character)) ? character : '_');
    return name;
}

// Owns what MakeDevice gives it: one reference to the device object, the registry key (which may
// be null) and the semaphore handle. The semaphore is shared between objects, while locked_
// belongs to this one.
class StiDevice final : public Counted<IStiDevice> {
public:
    StiDevice(IStiUSD* device, HKEY parameters, HANDLE lock)
        : device_(device), parameters_(parameters), lock_(lock) {}
    ~StiDevice() override {
        // Unlocking comes first because it still needs both the device object and the semaphore. A
        // client that drops its last reference while holding the lock thus gives it back.
        StiDevice::UnLockDevice();
        device_->Release();
        if (parameters_ != nullptr)
            RegCloseKey(parameters_);
        CloseHandle(lock_);
    }

    STDMETHODIMP GetStatus(PSTI_DEVICE_STATUS status) override {
        return device_->GetStatus(status);
    }
    STDMETHODIMP DeviceReset() override { return device_->DeviceReset(); }
    STDMETHODIMP Escape(STI_RAW_CONTROL_CODE code, LPVOID input, DWORD inputSize, LPVOID output,
                        DWORD outputSize, LPDWORD returned) override {
        return device_->Escape(code, input, inputSize, output, outputSize, returned);
    }
    STDMETHODIMP LockDevice(DWORD timeout) override {
        // Locks do not nest: a second call on the same object succeeds at once, and a single
        // UnLockDevice undoes both. Without this test the object would wait for the one count it
        // holds itself.
        if (locked_)
            return S_OK;
        const DWORD waited = WaitForSingleObject(lock_, timeout);
        // A timeout and a failed wait get the same answer, and in both cases the device object has
        // not been asked to lock.
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
            return STIERR_DEVICE_LOCKED;
        const HRESULT result = device_->LockDevice();
        if (FAILED(result)) {
            // The semaphore was already taken, so it must be given back when the device object
            // refuses; otherwise no other holder could get in until this handle's process ended.
            ReleaseSemaphore(lock_, 1, nullptr);
            return result;
        }
        locked_ = true;
        return S_OK;
    }
    STDMETHODIMP UnLockDevice() override {
        if (!locked_)
            return S_OK;
        // The lock counts as given up whatever the device object answers: the flag is cleared and
        // the semaphore released even on failure, and the caller still sees the device's result.
        locked_ = false;
        const HRESULT result = device_->UnLockDevice();
        ReleaseSemaphore(lock_, 1, nullptr);
        return result;
    }

protected:
    const IID& OwnInterface() const override { return IID_IStiDevice; }

private:
    IStiUSD* device_;
    HKEY parameters_;
    HANDLE lock_;
    bool locked_ = false;
};

// The device object of a present device, made through COM and initialised.
HRESULT MakeDevice(const InstalledDevice& installed, IStiDevice** device) {
    // A failure here, such as a thread already in a single-threaded apartment, does not stop the
    // creation. The result is kept because only a successful call, S_FALSE included, may be
    // balanced by CoUninitialize at the end.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IStiUSD* usd = nullptr;
    HRESULT result = CoCreateInstance(installed.deviceObjectClass, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IStiUSD, reinterpret_cast<void**>(&usd));
    HKEY parameters = nullptr;
    HANDLE lock = nullptr;
    if (SUCCEEDED(result)) {
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, installed.keyPath.c_str(), 0, KEY_ALL_ACCESS,
                      &parameters);
        auto* control = new (std::nothrow) DeviceControl(installed.portName);
        result =
            control == nullptr ? E_OUTOFMEMORY : usd->Initialize(control, STI_VERSION, parameters);
        if (control != nullptr)
            control->Release();  // the device object keeps its own reference
    }
    if (SUCCEEDED(result)) {
        // Starts free, with a count of one. If the name already exists, Windows opens that
        // semaphore and ignores both counts, so creating another device object does not disturb a
        // lock that is held.
        lock = CreateSemaphoreA(nullptr, 1, 1, LockName(installed.internalName).c_str());
        if (lock == nullptr)
            result = HRESULT_FROM_WIN32(GetLastError());
    }
    if (SUCCEEDED(result)) {
        // A device object that started without its event library (S_FALSE) still serves.
        *device = new (std::nothrow) StiDevice(usd, parameters, lock);
        result = *device == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    // No StiDevice took ownership on a failing path, so whatever was acquired is released here.
    // The device object goes before the registry key it was initialised with, the same order as in
    // the destructor of StiDevice.
    if (FAILED(result)) {
        if (usd != nullptr)
            usd->Release();
        if (parameters != nullptr)
            RegCloseKey(parameters);
        if (lock != nullptr)
            CloseHandle(lock);
    }
    // The server library stays loaded while its object lives: the object counts in its
    // module's count.
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return result;
}

class StillImage final : public Counted<IStillImageW> {
public:
    // Both outputs are cleared before the list is built, so a failure leaves a count of zero and a
    // null buffer. An exception is turned into a result here, since it must not cross a COM
    // interface.
    STDMETHODIMP GetDeviceList(DWORD, DWORD, DWORD* count, LPVOID* buffer) override {
        if (count == nullptr || buffer == nullptr)
            return E_POINTER;
        *count = 0;
        *buffer = nullptr;
        try {
            return List(count, buffer);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    STDMETHODIMP CreateDevice(LPWSTR name, DWORD, PSTIDEVICE* device, LPUNKNOWN outer) override {
        if (device == nullptr)
            return E_POINTER;
        *device = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        if (name == nullptr)
            return STIERR_INVALID_DEVICE_NAME;
        try {
            // Narrowing stops at the longest internal name, so an overlong name is cut before the
            // lookup.
            const std::optional<InstalledDevice> installed =
                tovex::platform::sti::FindPresentDevice(Narrow(name, STI_MAX_INTERNAL_NAME_LENGTH));
            if (!installed)
                return STIERR_INVALID_DEVICE_NAME;
            return MakeDevice(*installed, device);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    // Each output may be null and is then left out. A device name buffer must hold
    // STI_MAX_INTERNAL_NAME_LENGTH characters, as no size is passed; a longer name is cut to fit
    // with its terminator. The event code is reported as 0 and the event name as empty.
    STDMETHODIMP GetSTILaunchInformation(LPWSTR deviceName, DWORD* eventCode,
                                         LPWSTR eventName) override {
        const std::optional<std::string> launch = tovex::platform::sti::LaunchDevice();
        if (!launch)
            return STIERR_NOEVENTS;
        if (deviceName != nullptr) {
            const std::u16string wide = Widen(launch->substr(0, STI_MAX_INTERNAL_NAME_LENGTH - 1));
            std::copy(wide.begin(), wide.end(), deviceName);
            deviceName[wide.size()] = 0;
        }
        if (eventCode != nullptr)
            *eventCode = 0;
        if (eventName != nullptr)
            eventName[0] = 0;
        return S_OK;
    }

protected:
    const IID& OwnInterface() const override { return IID_IStillImageW; }

private:
    // One block: the entries, then their strings.
    static HRESULT List(DWORD* count, LPVOID* buffer) {
        const std::vector<InstalledDevice> devices = tovex::platform::sti::PresentDevices();
        // With no device present the call succeeds, and the caller keeps the zero count and null
        // buffer set by GetDeviceList.
        if (devices.empty())
            return S_OK;
        size_t characters = 0;
        // Must match the place calls below: the description twice, the port name once, and four
        // terminators, one of them for the empty vendor text. A description of 4 characters and a
        // port name of 12 need 8 + 12 + 4 = 24 characters.
        for (const InstalledDevice& device : devices)
            characters = tovex::base::CheckedAdd<size_t>(
                characters, tovex::base::CheckedMultiply<size_t>(device.description.size(), 2),
                device.portName.size(), 4);
        const size_t entries =
            tovex::base::CheckedMultiply<size_t>(devices.size(), sizeof(STI_DEVICE_INFORMATIONW));
        const size_t bytes = tovex::base::CheckedAdd<size_t>(
            entries, tovex::base::CheckedMultiply<size_t>(characters, sizeof(WCHAR)));
        // The entries' string pointers lead into this same block, so one LocalFree releases the
        // whole list. Zero filling matters: fields not set below stay zero, and the internal name
        // is copied without a terminator.
        auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes));
        if (block == nullptr)
            return E_OUTOFMEMORY;
        auto* information = reinterpret_cast<STI_DEVICE_INFORMATIONW*>(block);
        auto* text = reinterpret_cast<WCHAR*>(block + entries);
        // Copies one string to the free end of the block, moves that end past its terminator and
        // returns where the string starts. Going through unsigned char keeps a byte such as 0xE9
        // as 0x00E9 instead of sign-extending it.
        auto place = [&text](const std::string& value) {
            WCHAR* start = text;
            for (char character : value)
                *text++ = static_cast<unsigned char>(character);
            *text++ = 0;
            return start;
        };
        for (size_t index = 0; index < devices.size(); ++index) {
            STI_DEVICE_INFORMATIONW& entry = information[index];
            const InstalledDevice& device = devices[index];
            entry.dwSize = sizeof(STI_DEVICE_INFORMATIONW);
            entry.DeviceType = StiDeviceTypeScanner;
            const std::u16string internal =
                Widen(device.internalName.substr(0, STI_MAX_INTERNAL_NAME_LENGTH - 1));
            // The name was cut to one less than the maximum, so at least one zero of the cleared
            // block remains behind it as terminator.
            std::copy(internal.begin(), internal.end(), entry.szDeviceInternalName);
            entry.DeviceCapabilities.dwGeneric =
                STI_GENCAP_NOTIFICATIONS | STI_GENCAP_POLLING_NEEDED;
            entry.pszDeviceDescription = place(device.description);
            entry.pszPortName = place(device.portName);
            entry.pszVendorDescription = place("");
            // The device's friendly name: its description, as no installation here renames it.
            entry.pszLocalName = place(device.description);
        }
        *count = static_cast<DWORD>(devices.size());
        *buffer = block;
        return S_OK;
    }
};

}  // namespace

HRESULT StiCreateInstanceW(HINSTANCE, DWORD dwVer, IStillImageW** ppSti, LPUNKNOWN punkOuter) try {
    if (ppSti == nullptr)
        return E_POINTER;
    *ppSti = nullptr;
    if (punkOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    // Versions from 1 up to STI_VERSION are accepted and get the same object; zero or a newer
    // version is refused.
    if (dwVer == 0 || dwVer > STI_VERSION)
        return E_INVALIDARG;
    *ppSti = new (std::nothrow) StillImage;
    return *ppSti == nullptr ? E_OUTOFMEMORY : S_OK;
}
TOVEX_HRESULT_AT_BOUNDARY()
