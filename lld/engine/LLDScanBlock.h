// The scan block: what SetScanParameter derives from the caller's LLDScanParam and the
// profile (resolutions, start, pixels, bytes per line, lines, source kind), and what the scan
// start and the readers work from. DeriveScanBlock is a pure computation; the caller loads the
// profile sections and programs the registers.
#pragma once

#include <cstdint>
#include <optional>

#include "LLDRecords.h"

namespace tovex::lld {

// A profile section's Window values: left, top, right, bottom in units of 1/UnitDpi inch.
struct LLDScanWindow {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct LLDScanBlockInputs {
    // The Reflection section's window for a flatbed source; for the others the window of
    // the section loaded last (the width check uses it).
    LLDScanWindow window;
    std::int32_t unitDpi = 0;
    // OriginalOffset: values 1-2 the flatbed pair, values 3-4 the feeder pair.
    std::int32_t flatbedOrigin[2] = {0, 0};
    std::int32_t feederOrigin[2] = {0, 0};
    // Raw mode switched on earlier (it stays on between calls).
    bool rawModeOn = false;
};

struct LLDScanBlock {
    std::uint32_t xResolution = 0;
    std::uint32_t yResolution = 0;   // doubled for the duplex sources 3 and 6
    std::uint32_t xStart = 0;        // pixels
    std::uint32_t yStart = 0;        // lines
    std::uint32_t pixels = 0;        // per line
    std::uint32_t bytesPerLine = 0;  // duplex: front and back side in one line
    std::uint32_t lines = 0;
    // The window's width at the X resolution: the glass, or the feeder's path (pixels).
    std::uint32_t windowPixels = 0;
    unsigned bitsPerPixel = 0;
    std::uint16_t length = 0;  // units, after the sources that scan to the end of the sheet
    bool flatbed = true;
    bool duplex = false;
    bool businessCard = false;
    bool carrier = false;
    bool oneChannelGrey = false;
    // Flatbed at 75 dpi: the scanner reads at 150 and every second line is dropped.
    bool skip75Lines = false;
    bool rawMode = false;
};

// The block for `param`, or nothing (status 151) for an area beyond the window (the width is
// not checked in raw mode), a zero resolution, width or UnitDpi, a depth other than 1, 8,
// 16, 24 or 48, a start before the origin, or a size that does not fit 32 bits.
std::optional<LLDScanBlock> DeriveScanBlock(const LLDScanParam& param,
                                            const LLDScanBlockInputs& inputs);

}  // namespace tovex::lld
