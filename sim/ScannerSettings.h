// How a simulated scanner starts: its USB identity and speed, the microcontroller's stored
// power settings, where the carriage rests and how fast it moves, and the sheets in the feeder.
#pragma once

#include <optional>

#include "protocol/ControllerProtocol.h"
#include "Microcontroller.h"
#include "tovex/usbscan.h"

namespace tovex::sim {

struct ScannerSettings {
    // Nothing: the device does not answer the descriptor request.
    std::optional<platform::UsbDeviceIdentity> identity = platform::UsbDeviceIdentity{
        protocol::kVendorId, protocol::kProductId, protocol::kRelease, protocol::kLanguage};
    bool highSpeed = true;
    Microcontroller::Settings microcontroller;
    double carriageUnitsPerSecond = 9600;  // 8 inches per second
    double carriageStartPosition = 0;      // at the home sensor
    unsigned sheetsInFeeder = 0;
    // The chart on the glass, and the first of the chart sheets in the feeder.
    unsigned firstChart = 1;
};

}  // namespace tovex::sim
