// A simulated scanner on a USB port: the controller model, plugged in either for this process
// only (unit tests) or for every process of the user (the driver and the monitor share one
// scanner, as on a real port). Unplugging and plugging in again work as with the cable.
#pragma once

#include <memory>
#include <optional>

#include "ScannerController.h"
#include "tovex/usbscan.h"

namespace tovex::sim {

class SimulatedScanner {
public:
    enum class Reach { ThisProcess, AllProcesses };

    explicit SimulatedScanner(const ScannerSettings& settings = {});
    ~SimulatedScanner();
    SimulatedScanner(const SimulatedScanner&) = delete;
    SimulatedScanner& operator=(const SimulatedScanner&) = delete;

    ScannerController& Controller() { return *controller_; }

    // Plugs the scanner into `port` ("\\.\usbscan<port>"). False (last error set) when the
    // port is out of range or, for all processes, already served by someone else.
    bool PlugIn(unsigned port, Reach reach = Reach::ThisProcess);
    // Pulls the cable: open handles fail from now on.
    void Unplug();
    // Plugs the cable in again where it was (handles opened before stay dead).
    bool Replug();
    std::optional<unsigned> Port() const { return port_; }

private:
    std::shared_ptr<ScannerController> controller_;
    std::optional<unsigned> port_;
    Reach reach_ = Reach::ThisProcess;
    bool plugged_ = false;
    std::unique_ptr<platform::UsbDeviceServer> server_;
};

}  // namespace tovex::sim
