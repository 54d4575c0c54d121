// The USB ports of the still-image kernel driver stand-in: where "\\.\usbscan<N>" finds its
// device, in this process or shared by a device server. Internal to the stand-in library.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tovex/usbscan.h"

namespace tovex::platform::usbscan {

// One stay of a device in a port. Handles opened during it keep it; pulling the device out
// ends it for good, cancels the transfers under way and fails every later one, even when a
// device is plugged in again (the handle must be opened anew, as on Windows).
class PlugSession {
public:
    bool IsPlugged() const;
    // Follows an in-flight transfer so that an unplug can cancel it. False when already
    // unplugged (the transfer must not start).
    bool Track(const UsbCancellation& cancellation);
    void Untrack(const UsbCancellation& cancellation);
    void Unplug();

private:
    mutable std::mutex lock_;
    bool plugged_ = true;
    // Kept in a vector whose room stays from one transfer to the next: tracking allocates
    // only while the number in flight grows.
    std::vector<UsbCancellation> inFlight_;
};

// A device as one open handle reaches it.
struct UsbConnection {
    std::shared_ptr<UsbDevice> device;
    std::shared_ptr<PlugSession> session;
};

// The device plugged into this process's port, if any.
std::optional<UsbConnection> ConnectLocalPort(unsigned port);
// The device a server offers on the port, if one is listening. Sets the last error
// (ERROR_FILE_NOT_FOUND) when there is none.
std::optional<UsbConnection> ConnectSharedPort(unsigned port);

// The socket through which a shared device on `port` is reached.
std::filesystem::path SharedPortSocket(unsigned port);

}  // namespace tovex::platform::usbscan
