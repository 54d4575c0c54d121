// USB devices behind the still-image USB kernel driver stand-in.
//
// There is no USB here: a device is a model object that answers vendor control transfers
// and bulk transfers the way the hardware would. A model is plugged into a numbered port;
// "\\.\usbscan<N>" then opens it through CreateFileA, and DeviceIoControl, ReadFile and
// WriteFile reach it.
//
// A device plugged in with PlugInUsbDevice is seen by this process only (unit tests). A device
// offered with UsbDeviceServer is seen by every process of the user, the way one scanner on
// one USB port is shared: the server listens on a socket in the runtime folder and each
// transfer from any process reaches the one model. A port plugged in locally hides a shared
// device of the same number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "tovex/export.h"

namespace tovex::platform {

// How a transfer ended.
enum class UsbTransferResult {
    Completed,
    Stalled,       // the device refused it (the host sees ERROR_GEN_FAILURE)
    Cancelled,     // the host gave up (CancelIo, the handle closed)
    Disconnected,  // the device is gone (the host sees ERROR_DEVICE_NOT_CONNECTED)
};

// The identity that the device descriptor request reports.
struct UsbDeviceIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t release = 0;
    std::uint16_t language = 0;
};

// Tells a device model that the host no longer waits for a transfer. A model that has no data
// yet (a bulk read before the image stream starts, an injected hang) waits on it rather than
// returning, just as a USB device keeps answering NAK until the host cancels.
class TOVEX_EXPORT UsbCancellation {
public:
    UsbCancellation();
    bool IsCancelled() const;
    // Waits up to `milliseconds` of platform-clock time; true as soon as it is cancelled.
    bool WaitFor(std::uint64_t milliseconds) const;
    void Cancel() const;
    // True when both stand for the same transfer.
    bool SameAs(const UsbCancellation& other) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A device on a port. Calls may come from several threads at once (a bulk read may be
// pending while control transfers go on); the model serialises what it must.
class TOVEX_EXPORT UsbDevice {
public:
    virtual ~UsbDevice();

    // The device descriptor's identity, or nothing when the device does not answer it.
    virtual std::optional<UsbDeviceIdentity> Identity() = 0;
    // A vendor control transfer, device to host: fills `data`.
    virtual UsbTransferResult ControlIn(std::uint16_t value, std::uint16_t index,
                                        std::span<std::uint8_t> data,
                                        const UsbCancellation& cancellation) = 0;
    // A vendor control transfer, host to device.
    virtual UsbTransferResult ControlOut(std::uint16_t value, std::uint16_t index,
                                         std::span<const std::uint8_t> data,
                                         const UsbCancellation& cancellation) = 0;
    // Bulk transfers; `moved` tells how many bytes went (a short read ends a transfer).
    virtual UsbTransferResult BulkIn(std::span<std::uint8_t> data, std::size_t& moved,
                                     const UsbCancellation& cancellation) = 0;
    virtual UsbTransferResult BulkOut(std::span<const std::uint8_t> data, std::size_t& moved,
                                      const UsbCancellation& cancellation) = 0;
    // True while control transfers (and the descriptor) are answered without waiting: the
    // kernel driver stand-in then runs them on the caller's thread instead of handing them to
    // a device thread. A model that may wait (a delay, a hang, a remote device) says false.
    virtual bool AnswersAtOnce() const { return false; }
    // A bulk transfer finished on the caller's thread, without waiting: how it ended (with
    // `moved` set) when the model can end it now (its data is there, or it refuses the
    // transfer); nothing when it would have to wait (no data yet, a planned delay or hang), and
    // then it has taken, written and used up nothing. The kernel driver stand-in asks this
    // first and hands the transfer to a device thread (BulkIn or BulkOut, which may wait and
    // can be cancelled) only when it answers nothing. A model that may always wait (a remote
    // device) answers nothing, as these do.
    virtual std::optional<UsbTransferResult> BulkInAtOnce(std::span<std::uint8_t> /*data*/,
                                                          std::size_t& moved) {
        moved = 0;
        return std::nullopt;
    }
    virtual std::optional<UsbTransferResult> BulkOutAtOnce(std::span<const std::uint8_t> /*data*/,
                                                           std::size_t& moved) {
        moved = 0;
        return std::nullopt;
    }
};

// Ports are numbered 0 to kUsbPortCount - 1.
inline constexpr unsigned kUsbPortCount = 128;
// A device server serves at most this many connections (transfers in flight) at once; a peer
// that connects beyond them is closed at once, so that no peer can make it start threads
// without bound.
inline constexpr unsigned kUsbServerConnectionLimit = 64;

// Plugs `device` into port `port` of this process, replacing what was there. False (with
// ERROR_INVALID_PARAMETER) for a port number out of range or no device.
TOVEX_EXPORT bool PlugInUsbDevice(unsigned port, std::shared_ptr<UsbDevice> device);
// Pulls the device out: transfers on handles opened before fail with
// ERROR_DEVICE_NOT_CONNECTED from now on, even after a device is plugged in again.
TOVEX_EXPORT void UnplugUsbDevice(unsigned port);

// Offers a device on a port to every process of the user while the object lives; destroying
// it unplugs the device everywhere.
class TOVEX_EXPORT UsbDeviceServer {
public:
    // Null (with the last error set) when the port number is out of range, another live server
    // holds the port (ERROR_ALREADY_EXISTS) or the socket cannot be made.
    static std::unique_ptr<UsbDeviceServer> Start(unsigned port, std::shared_ptr<UsbDevice> device);
    virtual ~UsbDeviceServer();
    virtual unsigned Port() const = 0;

protected:
    UsbDeviceServer() = default;
};

}  // namespace tovex::platform
