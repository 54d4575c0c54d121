// The scanner's still-image device object: it opens no device and does no scanning. It hands
// out the device's port name (escape 0x8003) so that the low-level driver can open the scanner
// itself, reports fixed capabilities and status, and passes scanner events from the
// event-notification library to the still-image service. It can be aggregated.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "CNotify.h"
#include "sti.h"
#include "stiusd.h"

class QorVOBUSBDevice : public IStiUSD {
public:
    static constexpr DWORD ControlTypeCommand = 1;
    static constexpr DWORD ControlTypeProbe = 2;
    static constexpr DWORD ControlTypeNotice = 3;
    static constexpr DWORD ControlTypeInterruptIn = 0x8002;
    static constexpr DWORD ControlTypeGetPortName = 0x8003;
    static constexpr size_t PortNameSize = 260;
    static constexpr size_t NotificationPathSize = 1024;

    // `outer`: the controlling unknown when aggregated, else null.
    explicit QorVOBUSBDevice(IUnknown* outer);
    virtual ~QorVOBUSBDevice();

    // The object's own unknown, which aggregation hands the outer object.
    IUnknown* NonDelegatingUnknown() { return &inner_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Initialize(PSTIDEVICECONTROL control, DWORD stiVersion, HKEY parameters) override;
    STDMETHODIMP GetCapabilities(PSTI_USD_CAPS capabilities) override;
    STDMETHODIMP GetStatus(PSTI_DEVICE_STATUS status) override;
    STDMETHODIMP DeviceReset() override;
    STDMETHODIMP Diagnostic(LPSTI_DIAG diagnostic) override;
    STDMETHODIMP Escape(STI_RAW_CONTROL_CODE code, LPVOID input, DWORD inputSize, LPVOID output,
                        DWORD outputSize, LPDWORD returned) override;
    STDMETHODIMP GetLastError(LPDWORD lastError) override;
    STDMETHODIMP LockDevice() override;
    STDMETHODIMP UnLockDevice() override;
    STDMETHODIMP RawReadData(LPVOID buffer, LPDWORD bytes, LPOVERLAPPED overlapped) override;
    STDMETHODIMP RawWriteData(LPVOID buffer, DWORD bytes, LPOVERLAPPED overlapped) override;
    STDMETHODIMP RawReadCommand(LPVOID buffer, LPDWORD bytes, LPOVERLAPPED overlapped) override;
    STDMETHODIMP RawWriteCommand(LPVOID buffer, DWORD bytes, LPOVERLAPPED overlapped) override;
    STDMETHODIMP SetNotificationHandle(HANDLE event) override;
    STDMETHODIMP GetNotificationData(LPSTINOTIFY notification) override;
    STDMETHODIMP GetLastErrorInfo(STI_ERROR_INFO* errorInfo) override;

private:
    // The non-delegating unknown.
    class Inner : public IUnknown {
    public:
        explicit Inner(QorVOBUSBDevice& device) : device_(device) {}
        virtual ~Inner() = default;
        STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;

    private:
        QorVOBUSBDevice& device_;
    };

    void Trace(const char* text, DWORD code = 0) noexcept;
    HRESULT InitializeDevice(PSTIDEVICECONTROL control, DWORD flags, HKEY parameters);
    HRESULT LoadServiceDll(HKEY parameters);

    Inner inner_{*this};
    std::atomic<LONG> references_{1};
    IUnknown* controlling_;
    IStiDeviceControl* control_ = nullptr;
    WCHAR portName_[PortNameSize + 1] = {};
    std::string portNameAnsi_;
    bool hasPortName_ = false;
    std::string notificationPath_;
    CNotify notify_;
    GUID lastEvent_{};
};
