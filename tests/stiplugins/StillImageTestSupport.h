// What the still-image tests share: a USB device that only answers its identity, a control
// interface with a port name of the test's choosing, and installing the device object.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "QorVOBUSBClass.h"
#include "objbase.h"
#include "sti.h"
#include "support/BuildFolder.h"
#include "support/TemporaryMachine.h"
#include "tovex/com_testing.h"
#include "tovex/sti.h"
#include "tovex/usbscan.h"

namespace stitest {

inline constexpr char kInstalledObject[] =
    "C:\\Program Files\\Varkon Electronics\\Tovex\\QorVOBUSB.dll";

class IdentityOnlyDevice : public tovex::platform::UsbDevice {
public:
    // A test chooses the vendor and product; the other two identity values are the same for every
    // instance.
    IdentityOnlyDevice(std::uint16_t vendorId, std::uint16_t productId)
        : identity_{vendorId, productId, 0x0100, 0x0409} {}
    std::optional<tovex::platform::UsbDeviceIdentity> Identity() override { return identity_; }
    tovex::platform::UsbTransferResult ControlIn(std::uint16_t, std::uint16_t,
                                                 std::span<std::uint8_t>,
                                                 const tovex::platform::UsbCancellation&) override {
        return tovex::platform::UsbTransferResult::Stalled;
    }
    tovex::platform::UsbTransferResult ControlOut(
        std::uint16_t, std::uint16_t, std::span<const std::uint8_t>,
        const tovex::platform::UsbCancellation&) override {
        return tovex::platform::UsbTransferResult::Stalled;
    }
    // The byte count is left as the caller set it, so only the result tells that nothing was
    // moved.
    tovex::platform::UsbTransferResult BulkIn(std::span<std::uint8_t>, std::size_t&,
                                              const tovex::platform::UsbCancellation&) override {
        return tovex::platform::UsbTransferResult::Stalled;
    }
    tovex::platform::UsbTransferResult BulkOut(std::span<const std::uint8_t>, std::size_t&,
                                               const tovex::platform::UsbCancellation&) override {
        return tovex::platform::UsbTransferResult::Stalled;
    }

private:
    tovex::platform::UsbDeviceIdentity identity_;
};

// A control interface that answers a fixed port name and keeps the trace lines.
class RecordingControl : public IStiDeviceControl {
public:
    explicit RecordingControl(std::u16string portName) : portName_(std::move(portName)) {}
    virtual ~RecordingControl() = default;
    // Refuses every interface, IUnknown included, and so takes no reference here.
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references); }
    // Reaching zero deletes nothing: the test owns the object and may keep it as a local. The
    // count starts at 1, so a device object that gives back each reference it took leaves it at 1.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--references); }
    // What the device object must not need: counted, answered E_NOTIMPL.
    STDMETHODIMP Initialize(DWORD, DWORD, LPCWSTR, DWORD) override { return Unserved(); }
    STDMETHODIMP RawReadData(LPVOID, LPDWORD, LPOVERLAPPED) override { return Unserved(); }
    STDMETHODIMP RawWriteData(LPVOID, DWORD, LPOVERLAPPED) override { return Unserved(); }
    STDMETHODIMP RawReadCommand(LPVOID, LPDWORD, LPOVERLAPPED) override { return Unserved(); }
    STDMETHODIMP RawWriteCommand(LPVOID, DWORD, LPOVERLAPPED) override { return Unserved(); }
    STDMETHODIMP RawDeviceControl(STI_RAW_CONTROL_CODE, LPVOID, DWORD, LPVOID, DWORD,
                                  LPDWORD) override {
        return Unserved();
    }
    STDMETHODIMP GetLastError(LPDWORD) override { return Unserved(); }
    STDMETHODIMP GetMyDeviceHandle(LPHANDLE) override { return Unserved(); }
    HRESULT Unserved() {
        ++unserved;
        return E_NOTIMPL;
    }
    int unserved = 0;
    STDMETHODIMP GetMyDevicePortName(LPWSTR path, DWORD size) override {
        // The size counts characters and must leave room for the closing zero: a 10-character name
        // needs a size of 11, and with 10 the call fails before it writes to the path.
        if (size <= portName_.size())
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        std::copy(portName_.begin(), portName_.end(), path);
        path[portName_.size()] = 0;
        return S_OK;
    }
    STDMETHODIMP GetMyDeviceOpenMode(LPDWORD mode) override {
        *mode = STI_DEVICE_CREATE_BOTH;
        return S_OK;
    }
    STDMETHODIMP WriteToErrorLog(DWORD, LPCWSTR message, DWORD) override {
        // Copies the text up to its closing zero, so the caller's buffer need not outlive the
        // call.
        lines.emplace_back(message);
        return S_OK;
    }

    std::atomic<LONG> references{1};
    std::vector<std::u16string> lines;

private:
    std::u16string portName_;
};

// Copies the device object onto the machine and registers its class, as the install step does.
inline void InstallDeviceObject() {
    const std::filesystem::path folder = tovex::test::TemporaryMachine::MachineFolder(
        "C:\\Program Files\\Varkon Electronics\\Tovex");
    // Overwriting lets a test install again on a machine that already holds the library. A failed
    // copy throws, so the registration below is not reached.
    std::filesystem::copy_file(tovex::test::BuildFolder() / QorVOBUSBLibraryName,
                               folder / QorVOBUSBLibraryName,
                               std::filesystem::copy_options::overwrite_existing);
    // A failed ASSERT leaves only this function; a caller that must stop as well has to check for
    // the fatal failure itself.
    ASSERT_EQ(tovex::platform::RegisterInProcessServer(CLSID_QorVOBUSBDevice, kInstalledObject),
              ERROR_SUCCESS);
}

}  // namespace stitest
