// What the engine keeps between calibrations: the stage mask, whether the shading came from a
// shading file, the slot of the current mode, the found edges, the front end's codes and the
// last shading table; and the layout of one calibration's measurements.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tovex::lld {

struct LLDCalibrationState {
    static constexpr std::uint8_t kAfeStage = 0x01;
    static constexpr std::uint8_t kEdgeStage = 0x02;
    static constexpr std::uint8_t kDarkStage = 0x04;
    static constexpr std::uint8_t kWhiteStage = 0x08;
    static constexpr std::uint8_t kAllStages = 0x0F;

    std::uint8_t stageMask = kAllStages;
    bool storedShading = false;
    int slot = -1;
    int runKind = 0;
    int callerSource = 0;
    int callerSourceKind = 1;
    // Found edges in units from where the edge measurement began.
    std::int32_t leadingEdge = 0;
    std::int32_t sideEdge = 0;
    std::int32_t edgeLessLead = 0;
    // Where the measurements are taken, units from the home sensor.
    std::int64_t calibrationPosition = 0;
    std::array<std::uint16_t, 3> afeOffsets{256, 256, 256};
    std::array<std::uint16_t, 3> afeGains{0, 0, 0};
    std::array<double, 3> gainFactors{1, 1, 1};
    std::uint32_t imageMemoryOffset = 0;
    std::vector<std::uint16_t> table;  // dark and gain pairs, as computed
    std::string lastFileWritten;
};

// One calibration's measurement set-up (from the scan block in force).
struct LLDShadingLayout {
    std::uint32_t xResolution = 0;
    std::uint32_t pixels = 0;    // per side, after the halving of two-channel grey
    std::uint32_t channels = 3;  // 16-bit samples per pixel: 3, 2 (two-channel grey) or 1
    unsigned bits = 48;          // 48 or 16
    bool oneChannelGrey = false;
    bool duplex = false;
    bool carrier = false;
    bool colour = true;
    std::uint32_t pairsPerPixel = 3;  // in the table
    std::size_t TableValues() const {
        return std::size_t{pixels} * pairsPerPixel * 2 * (duplex ? 2 : 1);
    }
};

}  // namespace tovex::lld
