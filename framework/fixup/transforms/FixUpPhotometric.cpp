// Photometric fix-up: only uncompressed data can be inverted byte by byte; compressed windows
// keep their sense and tags.
#include "fixup/transforms/FixUpPhotometric.h"

namespace {
constexpr LONG kCompressionNone = 1;
constexpr LONG kWhiteIsZero = 0;
constexpr LONG kBlackIsZero = 1;
constexpr LONG kRgb = 2;
}  // namespace

FixUpPhotometricDecision FixUpPhotometricDecide(LONG compression, LONG photometric,
                                                LONG samplesPerPixel) {
    if (compression != kCompressionNone) {
        return {false, photometric, false};
    }
    if (samplesPerPixel == 3) {
        // Colour arrives either as RGB or inverted (0); the reader always gets RGB.
        return {photometric == kWhiteIsZero, kRgb, true};
    }
    const bool invert = photometric == kBlackIsZero;
    return {invert, kWhiteIsZero, invert || samplesPerPixel != 1};
}

void FixUpPhotometricInvert(std::span<BYTE> data) {
    for (BYTE& value : data) {
        value = static_cast<BYTE>(~value);
    }
}
