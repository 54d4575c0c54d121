// The ports of this process, and the cancellation token that device models wait on.
#include "usbscan/usbscanPorts.h"

#include <algorithm>
#include <array>

#include "errhandlingapi.h"
#include "kernel/WaitEngine.h"
#include "tovex/root.h"
#include "usbscan/usbscanNotice.h"
#include "winerror.h"

namespace tovex::platform {

// --- UsbCancellation ---

// A waitable flag: device models wait on it in the wait engine like any other wait.
struct UsbCancellation::State final : KernelObject {
    State() : KernelObject(ObjectKind::Other) {}
    bool IsWaitable() const override { return true; }
    // The answer is the same for every thread and a wait does not use it up: nothing here sets the
    // flag back, so later waits end at once too.
    bool IsSignaledFor(DWORD /*threadId*/) const override { return cancelled; }

    bool cancelled = false;  // guarded by KernelLock()
};

UsbCancellation::UsbCancellation() : state_(std::make_shared<State>()) {}

bool UsbCancellation::IsCancelled() const {
    std::lock_guard lock(KernelLock());
    return state_->cancelled;
}

// True when the cancel came, false when the time ran out first. The cap comes before the narrowing
// to DWORD: 4294967296 ms would otherwise become 0, and 4294967295 is INFINITE, a wait without
// end.
bool UsbCancellation::WaitFor(std::uint64_t milliseconds) const {
    KernelObject* const cancelled[] = {state_.get()};
    const auto timeout = static_cast<DWORD>(std::min<std::uint64_t>(milliseconds, INFINITE - 1u));
    return WaitForObjects(cancelled, false, timeout) == WAIT_OBJECT_0;
}

void UsbCancellation::Cancel() const {
    std::lock_guard lock(KernelLock());
    // Set before the wake and under the same lock, so a woken waiter finds the object signaled.
    state_->cancelled = true;
    state_->WakeWaiters();
}

// Compares the shared state, not the flag: two separate tokens differ even when both are
// cancelled.
bool UsbCancellation::SameAs(const UsbCancellation& other) const {
    return state_ == other.state_;
}

UsbDevice::~UsbDevice() = default;

namespace usbscan {

// --- PlugSession ---

bool PlugSession::IsPlugged() const {
    std::lock_guard lock(lock_);
    return plugged_;
}

// The check and the insertion share one lock with Unplug, so a transfer is either in the list that
// Unplug cancels or refused here.
bool PlugSession::Track(const UsbCancellation& cancellation) {
    std::lock_guard lock(lock_);
    if (!plugged_)
        return false;
    inFlight_.push_back(cancellation);
    return true;
}

void PlugSession::Untrack(const UsbCancellation& cancellation) {
    std::lock_guard lock(lock_);
    // One entry goes (a token tracked twice stays tracked for its other transfer); the order
    // does not matter, so the last entry takes its place and nothing is freed.
    const auto found =
        std::find_if(inFlight_.begin(), inFlight_.end(),
                     [&](const UsbCancellation& c) { return c.SameAs(cancellation); });
    // Normal after an unplug, which has already emptied the list.
    if (found == inFlight_.end())
        return;
    // Untracking A from [A, B, C] leaves [C, B]. When the match is the last entry, the move onto
    // itself is skipped.
    if (found != inFlight_.end() - 1)
        *found = std::move(inFlight_.back());
    inFlight_.pop_back();
}

void PlugSession::Unplug() {
    std::vector<UsbCancellation> cancelled;
    {
        std::lock_guard lock(lock_);
        plugged_ = false;
        // The list is taken out so that Cancel, which needs the kernel lock, runs without lock_
        // held. A second Unplug finds it empty and cancels nothing.
        cancelled.swap(inFlight_);
    }
    for (const UsbCancellation& c : cancelled)
        c.Cancel();
}

// --- Ports of this process ---

namespace {

// Both pointers are set and cleared together under the table's lock; both are null while the port
// is empty.
struct LocalPort {
    std::shared_ptr<UsbDevice> device;
    std::shared_ptr<PlugSession> session;
};

struct LocalPorts {
    std::mutex lock;
    std::array<LocalPort, kUsbPortCount> ports;
};

LocalPorts& Ports() {
    static LocalPorts* ports = new LocalPorts;  // outlives every static destructor
    return *ports;
}

}  // namespace

std::optional<UsbConnection> ConnectLocalPort(unsigned port) {
    if (port >= kUsbPortCount)
        return std::nullopt;
    LocalPorts& table = Ports();
    std::lock_guard lock(table.lock);
    const LocalPort& slot = table.ports[port];
    if (!slot.device)
        return std::nullopt;
    // The caller gets its own references, so device and session outlive a later unplug for as long
    // as the connection is kept.
    return UsbConnection{slot.device, slot.session};
}

std::filesystem::path SharedPortSocket(unsigned port) {
    return RuntimeFolder() / ("usbscan" + std::to_string(port));
}

}  // namespace usbscan

bool PlugInUsbDevice(unsigned port, std::shared_ptr<UsbDevice> device) {
    if (port >= kUsbPortCount || !device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Ends the former stay first, cancelling its transfers. It must run before the lock below is
    // taken, since it locks the same non-recursive mutex. Replacing a device therefore announces
    // twice, once for each change.
    UnplugUsbDevice(port);
    {
        usbscan::LocalPorts& table = usbscan::Ports();
        std::lock_guard lock(table.lock);
        table.ports[port] = {std::move(device), std::make_shared<usbscan::PlugSession>()};
    }
    usbscan::AnnounceDeviceChange();
    return true;
}

void UnplugUsbDevice(unsigned port) {
    if (port >= kUsbPortCount)
        return;
    std::shared_ptr<usbscan::PlugSession> session;
    {
        usbscan::LocalPorts& table = usbscan::Ports();
        std::lock_guard lock(table.lock);
        // A null session means that the port was empty, and then no notice goes out. Otherwise the
        // slot is cleared before the cancels and the notice, so a window that reacts by looking at
        // the port no longer finds the old device.
        session = std::move(table.ports[port].session);
        table.ports[port] = {};
    }
    if (session) {
        session->Unplug();
        usbscan::AnnounceDeviceChange();
    }
}

}  // namespace tovex::platform
