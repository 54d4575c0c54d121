// Deriving the scan block from the caller's scan parameters.
#include "engine/LLDScanBlock.h"

#include "base/CheckedArithmetic.h"

namespace tovex::lld {

namespace {

// Turns the caller's scan area, given in units of 1/unitDpi inch, into start, pixels, lines and
// bytes at the scan resolution. DeriveScanBlock first refuses bad input, then settles the source
// flags, resolution and length, and only then scales through Scale, so the scaled sizes already
// reflect those choices. Any refusal or size beyond 32 bits gives nothing, so a half-filled block
// never leaves it.
bool ValidDepth(unsigned bits) {
    return bits == 1 || bits == 8 || bits == 16 || bits == 24 || bits == 48;
}

// value x dpi / unit in 64 bits, then into 32 bits.
std::optional<std::uint32_t> Scale(std::int64_t value, std::uint32_t dpi, std::int32_t unit) {
    if (value < 0)
        return std::nullopt;
    // The division cuts towards zero: 2550 units at 300 dpi with 1200 units per inch are 637.5 and
    // become 637.
    return base::TryConvert<std::uint32_t>(value * dpi / unit);
}

}  // namespace

std::optional<LLDScanBlock> DeriveScanBlock(const LLDScanParam& param,
                                            const LLDScanBlockInputs& inputs) {
    const std::int32_t unit = inputs.unitDpi;
    if (unit <= 0 || param.xResolution == 0 || param.yResolution == 0 || param.width == 0 ||
        !ValidDepth(param.bitsPerPixel))
        return std::nullopt;
    const LLDScanWindow& window = inputs.window;
    const unsigned source = param.source;
    const bool flatbedSource = source == 0 || source == 2 || source > 7;
    // Only source 0 has its length held against the window; the width check below covers every
    // source unless raw mode is on.
    if (source == 0 &&
        std::int64_t{param.top} + param.length > std::int64_t{window.bottom} - window.top)
        return std::nullopt;
    LLDScanBlock block;
    block.rawMode = inputs.rawModeOn || param.RawMode();
    if (!block.rawMode &&
        std::int64_t{param.left} + param.width > std::int64_t{window.right} - window.left)
        return std::nullopt;

    const bool duplexSource = source == 3 || source == 6;
    const unsigned dpi = param.xResolution;
    // This choice later decides whether grey keeps its pixel count or has it halved.
    block.oneChannelGrey =
        param.scanMode == 2 && (dpi <= 300 || dpi == 1200) && !(duplexSource && dpi == 200);
    block.flatbed = flatbedSource;
    block.duplex = duplexSource;
    block.businessCard = source == 5 || source == 6 || source == 7;
    block.carrier = source == 4 || source == 7;
    block.bitsPerPixel = param.bitsPerPixel;
    block.xResolution = dpi;
    block.yResolution = duplexSource ? 2u * param.yResolution : param.yResolution;
    block.length = param.length;

    const std::int32_t* origin = source == 1 ? inputs.feederOrigin : inputs.flatbedOrigin;
    // The length is replaced before the line count is worked out from it.
    if (source == 1 || duplexSource)
        block.length = LLDScanParam::kLengthToEndOfSheet;
    // The switch to 150 comes before the scaling, so start and line count are in 150 dpi lines,
    // twice what the caller's 75 would give.
    if (source == 0 && block.yResolution == 75) {
        block.yResolution = 150;
        block.skip75Lines = true;
    }

    const auto xStart = Scale(std::int64_t{param.left} - origin[0], block.xResolution, unit);
    const std::int64_t top = std::int64_t{param.top} - origin[1];
    // Above the unit resolution the start stays in units; otherwise it is scaled to lines. A start
    // before the origin is refused either way.
    const auto yStart = block.yResolution > static_cast<std::uint32_t>(unit)
                            ? (top < 0 ? std::nullopt : base::TryConvert<std::uint32_t>(top))
                            : Scale(top, block.yResolution, unit);
    const auto pixels = Scale(param.width, block.xResolution, unit);
    const auto windowPixels =
        Scale(std::int64_t{window.right} - window.left, block.xResolution, unit);
    const auto lines = Scale(block.length, block.yResolution, unit);
    if (!xStart || !yStart || !pixels || !lines || !windowPixels)
        return std::nullopt;
    // A side's line is whole bytes: a 1-bit line whose pixels end inside a byte has that byte,
    // its bits past the last pixel zero.
    const auto bits = base::TryMultiply<std::uint64_t>(*pixels, block.bitsPerPixel);
    // For 1001 one-bit pixels this is 126 bytes, or 252 with both sides; each side is rounded up
    // before the doubling.
    const auto sideBytes =
        bits ? base::TryMultiply<std::uint64_t>((*bits + 7) / 8, duplexSource ? 2u : 1u)
             : std::nullopt;
    const auto bytesPerLine =
        sideBytes ? base::TryConvert<std::uint32_t>(*sideBytes) : std::nullopt;
    if (!bytesPerLine)
        return std::nullopt;
    block.xStart = *xStart;
    block.yStart = *yStart;
    block.pixels = *pixels;
    block.windowPixels = *windowPixels;
    block.lines = *lines;
    block.bytesPerLine = *bytesPerLine;
    // Grey on two channels: the scanner counts twice the pixels; the bytes stay.
    if (param.scanMode == 2 && !block.oneChannelGrey)
        block.pixels /= 2;
    return block;
}

}  // namespace tovex::lld
