// How a simulated scanner starts: its USB identity and speed, the microcontroller's stored
// power settings, where the carriage rests and how fast it moves, and the sheets in the feeder.
#pragma once

#include <cstdint>
#include <optional>

#include "protocol/ControllerProtocol.h"
#include "Microcontroller.h"
#include "TrafficLog.h"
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
    // The lamp: how long a cold lamp takes to full brightness (0: full as soon as it is on),
    // and the share of full light it gives when it comes on cold.
    std::uint64_t lampWarmUpMs = 0;
    double coldLampBrightness = 0.5;
    // The chart on the glass, and the first of the chart sheets in the feeder.
    unsigned firstChart = 1;
    // The most recent transfers the traffic log keeps (0: none).
    std::size_t trafficKept = TrafficLog::kMaxTransfers;
};

}  // namespace tovex::sim
