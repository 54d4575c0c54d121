// Plugging the simulated scanner in.
#include "SimulatedScanner.h"

namespace tovex::sim {

SimulatedScanner::SimulatedScanner(const ScannerSettings& settings)
    : controller_(std::make_shared<ScannerController>(settings)) {}

SimulatedScanner::~SimulatedScanner() {
    Unplug();
}

bool SimulatedScanner::PlugIn(unsigned port, Reach reach) {
    Unplug();
    if (reach == Reach::ThisProcess) {
        if (!platform::PlugInUsbDevice(port, controller_))
            return false;
    } else {
        server_ = platform::UsbDeviceServer::Start(port, controller_);
        if (!server_)
            return false;
    }
    // Set only on success, so after a failed attempt Port and Replug still refer to the last port
    // that worked.
    port_ = port;
    reach_ = reach;
    plugged_ = true;
    return true;
}

void SimulatedScanner::Unplug() {
    if (!plugged_)
        return;
    // `plugged_` implies that `port_` holds a value. It is kept after unplugging, since Replug
    // needs it.
    if (reach_ == Reach::ThisProcess)
        platform::UnplugUsbDevice(*port_);
    server_.reset();
    plugged_ = false;
}

bool SimulatedScanner::Replug() {
    // Nothing to return to until a PlugIn has succeeded.
    if (!port_)
        return false;
    return PlugIn(*port_, reach_);
}

}  // namespace tovex::sim
