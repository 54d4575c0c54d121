// Reading the scan from the registers and rendering device lines.
#include "ScanGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CalibrationTarget.h"
#include "ControllerMemory.h"

namespace tovex::sim {

namespace {

constexpr unsigned kSensorDpi = 1200;
constexpr unsigned kMotorDpi = 600;
constexpr std::uint16_t kWhite = 0xFFFF;

// Joins registers with the most significant byte first: 0x01, 0x2C gives 300. An unsigned holds
// four of them at most.
unsigned Big(const std::array<std::uint8_t, protocol::kMainRegisterCount>& r, unsigned first,
             unsigned count) {
    unsigned value = 0;
    for (unsigned i = 0; i < count; ++i)
        value = (value << 8) | r[first + i];
    return value;
}

// Bits 5 to 7 choose the divisor: 0xC0 gives 6 and so 18. Values not listed fall back to 12, so
// the result is never zero and may be divided by.
unsigned PixelClockDivisor(std::uint8_t reg06) {
    switch ((reg06 >> 5) & 7) {
        case 2:
            return 8;
        case 6:
            return 18;
        case 7:
            return 16;
        default:
            return 12;
    }
}

// The divisor must not be zero. 1800 by 1200 gives 2, and 2400 by 1200 also gives 2.
unsigned CeilDiv(std::uint64_t value, std::uint64_t divisor) {
    return static_cast<unsigned>((value + divisor - 1) / divisor);
}

// Sensor dots to pixels at the scan's resolution, rounded up: the host cuts the window's
// start and width to whole dots, and a dot is never wider than a pixel, so the smallest whole
// number of pixels that covers the dots is the number the host meant.
std::int64_t DotsToPixels(std::int64_t dots, std::uint64_t xDpi, unsigned speed) {
    const std::int64_t scaled = dots * static_cast<std::int64_t>(xDpi * speed);
    // Integer division cuts toward zero, which already rounds a negative value up, so only the
    // other branch adds the bias. At 600 dpi and speed 1, 3 dots give 2 pixels and -3 dots give
    // -1.
    return scaled >= 0 ? (scaled + kSensorDpi - 1) / kSensorDpi : scaled / kSensorDpi;
}

// The flatbed's Y resolution from the scan motor's speed: the last value of motor table 1 is
// the timer value per microstep at scanning speed, v = T (F + 1) k Y / (m Md) x P / Q.
std::optional<unsigned> FlatbedYResolution(
    const std::array<std::uint8_t, protocol::kMainRegisterCount>& r,
    const ControllerMemory& memory) {
    const unsigned g = 1u << ((r[protocol::kRegisterTableCode] >> 1) & 7);
    const std::uint32_t entries = 255 * g;
    std::array<std::uint8_t, 2> last{};
    // Table entries take two bytes each. With g = 1 there are 255, and the last starts at byte
    // 508.
    memory.Read(protocol::MotorTableAddress(1) + 2 * (entries - 1), last);
    // The table stores the low byte first, the opposite of the register groups that Big joins.
    const unsigned v = last[0] | (last[1] << 8);
    const unsigned period = Big(r, protocol::kRegisterLinePeriod, 2);
    const unsigned dummy = r[protocol::kRegisterDummyLines] & 0x0F;
    const unsigned channels = ((r[protocol::kRegisterControl] & 0x80) == 0 ||
                               (r[protocol::kRegisterPixelFormat] & 0x0C) != 0)
                                  ? 1
                                  : 3;
    const unsigned m = 1u << ((r[protocol::kRegisterScanStepType] >> 5) & 7);
    const unsigned p = PixelClockDivisor(r[protocol::kRegisterPixelClock]);
    // Below 64 the divisor register leaves q equal to p, and the two cancel in the formula.
    const unsigned q =
        r[protocol::kRegisterLineDivisor] < 64 ? p : r[protocol::kRegisterLineDivisor] / 64 + 1;
    const double denominator = double(period) * (dummy + 1) * channels * p;
    if (v == 0 || denominator <= 0)
        return std::nullopt;
    // With v = 1000, m = 8, q = p, a period of 16000, no dummy lines and one channel, this gives
    // 1000 x 8 x 600 / 16000 = 300 dpi.
    const double y = double(v) * m * kMotorDpi * q / denominator;
    // The range check also keeps the rounded value within what an unsigned can hold.
    if (!(y >= 1 && y <= 9600))
        return std::nullopt;
    return static_cast<unsigned>(std::lround(y));
}

void PutSample(std::span<std::uint8_t> out, std::size_t index, unsigned sampleBytes,
               std::uint16_t value) {
    // `index` counts samples, not bytes. 0xABCD is written as CD AB in 16 bits, and as its high
    // byte AB in 8 bits.
    if (sampleBytes == 2) {
        out[2 * index] = static_cast<std::uint8_t>(value);
        out[2 * index + 1] = static_cast<std::uint8_t>(value >> 8);
    } else {
        out[index] = static_cast<std::uint8_t>(value >> 8);
    }
}

}  // namespace

std::optional<std::uint64_t> ScanGeometry::MoveDurationMs(
    const std::array<std::uint8_t, protocol::kMainRegisterCount>& r,
    const ControllerMemory& memory) {
    const unsigned groupSize = 1u << ((r[protocol::kRegisterTableCode] >> 1) & 7);
    const std::uint32_t entries = 255 * groupSize;
    std::vector<std::uint8_t> table(2 * std::size_t{entries});
    memory.Read(protocol::MotorTableAddress(4), table);
    auto value = [&](std::uint32_t i) { return double(table[2 * i] | table[2 * i + 1] << 8); };
    const std::uint32_t remaining = Big(r, protocol::kRegisterRemainingSteps, 3);
    // The cap keeps value(accelerating), the entry for the steady run, inside the table.
    const std::uint32_t accelerating =
        std::min<std::uint32_t>(groupSize * r[protocol::kRegisterAccelerationGroups], entries - 1);
    double ticks = remaining * value(accelerating);
    // Each acceleration entry counts twice, once for speeding up and once for slowing down. With
    // entries 100, 80, 50, two of them accelerating and 10 steps remaining, the sum is 10 x 50 + 2
    // x (100 + 80) = 860.
    for (std::uint32_t i = 0; i < accelerating; ++i)
        ticks += 2 * value(i);
    if (ticks <= 0)
        return std::nullopt;
    const unsigned p = PixelClockDivisor(r[protocol::kRegisterPixelClock]);
    const unsigned lineDivisor =
        r[protocol::kRegisterLineDivisor] < 64 ? p : r[protocol::kRegisterLineDivisor] / 64 + 1;
    const unsigned q = 1u << (r[protocol::kRegisterStepDivider] & 7);
    // Rounded up to whole milliseconds: 860 ticks with a line divisor of 12 and q = 1 are 10320
    // clocks, or 0.172 ms, which becomes 1.
    return static_cast<std::uint64_t>(std::ceil(ticks * lineDivisor * q / kClockHz * 1000.0));
}

// Decodes the format first, then the window and X resolution, then the Y resolution and first row,
// since the stagger and duplex offsets at the end are computed from those. The lamp and target
// fields keep their defaults and are left to the caller.
std::optional<ScanGeometry> ScanGeometry::FromRegisters(
    const std::array<std::uint8_t, protocol::kMainRegisterCount>& r, const ControllerMemory& memory,
    double carriagePosition) {
    ScanGeometry g;
    const std::uint8_t format = r[protocol::kRegisterPixelFormat];
    if (format & 0x80) {
        g.bits = 1;
        g.channels = 1;
    } else {
        g.channels = (format & 0x0C) == 0 ? 3 : 1;
        // `bits` counts a whole pixel over its channels, so 16-bit colour is 48. SideBytes and
        // PutPixel rely on this.
        g.bits = ((format & 0x40) ? 16u : 8u) * g.channels;
    }
    // Bit 3 without bit 2: grey on two channels, two neighbouring pixels per pixel clock.
    const bool twoChannelGrey = (format & 0x8C) == 0x08;
    const unsigned start = Big(r, protocol::kRegisterStartPixel, 2);
    const unsigned end = Big(r, protocol::kRegisterEndPixel, 2);
    const unsigned setting = Big(r, protocol::kRegisterResolutionSetting, 2);
    // A speed of 0 is taken as 1, as it divides below.
    const unsigned speed = std::max(1, r[protocol::kRegisterSensorSpeed] & 0x0F);
    const unsigned base = 600u << ((r[protocol::kRegisterScanSwitches] >> 6) & 3);
    if (end <= start || setting == 0)
        return std::nullopt;
    // A setting of 300 with base 600 and speed 1 gives 300 x 1200 / 600 = 600 dpi.
    const std::uint64_t xDpi = std::uint64_t{setting} * kSensorDpi / (base * speed);
    if (xDpi == 0 || xDpi > 9600)
        return std::nullopt;
    g.xDpi = static_cast<unsigned>(xDpi);
    // The factor is applied after rounding to pixels, so a two-channel window has an even width.
    const unsigned perClock = twoChannelGrey ? 2 : 1;
    // The window's width counts pixel clocks; its start is a place on the sensor, in pixels.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(DotsToPixels(std::int64_t{end} - start, xDpi, speed)) * perClock;
    // No wider than the sensor (the glass, and the duplex back's shift).
    if (pixels == 0 || pixels > std::uint64_t(kSensorWidth) * xDpi / 1200)
        return std::nullopt;
    g.windowPixels = static_cast<std::uint32_t>(pixels);
    g.pixelsPerClock = perClock;
    const unsigned e = (r[protocol::kRegisterSensorStart] & 0x3F)
                       << (r[protocol::kRegisterSensorShift] & 7);
    const unsigned d = (r[protocol::kRegisterSensorDummy] & 0x1F)
                       << ((r[protocol::kRegisterSensorShift] >> 3) & 7);
    // The signed type matters, because the offsets can exceed `start` and make the first pixel
    // negative. With start 100, e = 10 and d = 20, 50 dots remain, which at 600 dpi and speed 1 is
    // pixel 25.
    g.firstPixel = DotsToPixels(std::int64_t{start} - e - 2 * d, xDpi, speed);
    const unsigned motor = r[protocol::kRegisterMotorSelect] & 3;
    g.flatbed = motor <= 1;
    g.duplex = (r[protocol::kRegisterDuplexSensor] & 0x08) != 0;
    g.upperLampOn = (r[protocol::kRegisterMotorSelect] & 0x04) != 0;
    g.continuousFeeding = ((r[protocol::kRegisterFeedSetUp] >> 3) & 3) == 3;
    const unsigned stepFactor = 1u << ((r[protocol::kRegisterScanStepType] >> 5) & 7);
    if (g.flatbed) {
        const auto y = FlatbedYResolution(r, memory);
        if (!y)
            return std::nullopt;
        // With the back sensor each side has half the lines the motor runs at.
        g.yDpi = g.duplex ? *y / 2 : *y;
        // Halving a resolution of 1 for duplex gives 0, which RenderLine would later divide by.
        if (g.yDpi == 0)
            return std::nullopt;
        const unsigned groups = 1u << ((r[protocol::kRegisterTableCode] >> 1) & 7);
        const double acceleration =
            2.0 * r[protocol::kRegisterAccelerationSteps] * groups / stepFactor;
        // Negative when scanning begins before the glass; RenderLine then shows the reference
        // sheet. A carriage at 1630 with an acceleration of 100 starts at row 25 at 300 dpi.
        g.firstRow =
            std::llround((carriagePosition + acceleration - kGlassStart) * g.yDpi / 1200.0);
    } else {
        const unsigned scanLength = Big(r, protocol::kRegisterScanLength, 3);
        // A scan length of 15000 means 300 dpi for one side and 150 for each of two.
        g.yDpi = scanLength / (g.duplex ? 100 : 50);
        if (g.yDpi == 0 || g.yDpi > 9600)
            return std::nullopt;
        const double path =
            g.duplex ? kDuplexPathToScanLine + (g.channels == 1 ? 10 : 0) : kSimplexPathToScanLine;
        const double top =
            Big(r, protocol::kRegisterPreFeed, 2) * 1200.0 / (stepFactor * kMotorDpi) - path;
        // A pre-feed that stops short of the scan line starts at row 0. On the simplex path, 1600
        // steps at a factor of 4 are 800 units, 200 past the line, so row 50 at 300 dpi.
        g.firstRow = top > 0 ? static_cast<std::int64_t>(top * g.yDpi / 1200) : 0;
    }
    // At 300 dpi the rows lie 6 and 12 lines apart, giving {0, 6, 12} on the flatbed and {12, 6,
    // 0} in the feeder, with a span of 12. Grey keeps zeros.
    if (g.channels == 3) {
        const unsigned second = CeilDiv(std::uint64_t{kRowPitch} * g.yDpi, 1200);
        const unsigned third = CeilDiv(std::uint64_t{2 * kRowPitch} * g.yDpi, 1200);
        g.delay = g.flatbed ? std::array<unsigned, 3>{0, second, third}
                            : std::array<unsigned, 3>{third, second, 0};
        g.span = third;
    }
    if (g.duplex && !g.flatbed) {
        g.trimPixels = kBackSensorShift * g.xDpi / 1200;
        g.frontLead = (g.channels == 1 ? kFrontLeadGrey : kFrontLead) * g.xDpi / 1200;
        // A shift as wide as the window would leave neither side a pixel of the sheet.
        if (g.trimPixels >= g.windowPixels)
            return std::nullopt;
    }
    return g;
}

// At 600 dpi the glass is 5112 pixels wide, so a window of 5100 starting at pixel 100 with one
// pixel per clock gives a left edge of 88.
std::int64_t ScanGeometry::FlatbedLeft() const {
    const std::int64_t clock = std::max(1u, pixelsPerClock);
    const std::int64_t glassClocks = std::int64_t(kGlassWidth) * xDpi / 1200 / clock;
    return firstPixel + windowPixels / clock - glassClocks;
}

// One-bit lines round up to whole bytes, so 10 pixels take 2. Otherwise `bits` already includes
// the channels.
std::uint32_t ScanGeometry::SideBytes() const {
    if (bits == 1)
        return (windowPixels + 7) / 8;
    return windowPixels * (bits / 8);
}

std::uint32_t ScanGeometry::SheetLines(double sheetLength) const {
    // A negative first row adds lines: a length of 14032 at 300 dpi is 3508 rows, and a first row
    // of -20 makes 3528. A first row past the sheet's end gives none before the lead is added.
    const double rows = sheetLength * yDpi / 1200.0 - static_cast<double>(firstRow);
    const auto lines = rows > 0 ? static_cast<std::uint32_t>(rows) : 0u;
    return duplex ? lines + frontLead : lines;
}

// For each window pixel this finds the sheet column and, for each channel, the row it reads, then
// passes the colour to PutPixel. `out` must hold at least LineBytes() bytes.
void ScanGeometry::RenderLine(const SheetImage& front, const SheetImage* back, double sheetWidth,
                              double sheetLength, std::uint64_t line,
                              std::span<std::uint8_t> out) const {
    // The window's first pixel reads the rightmost column: with a left edge of 88 and 5100 pixels,
    // p = 0 reads 5187 and the last reads 88.
    const std::int64_t flatbedRight = flatbed ? FlatbedLeft() + windowPixels - 1 : 0;
    // Tests the pixel's centre against the sheet's size in 1200ths of an inch: at 300 dpi, pixel 0
    // has its centre at 2.
    auto inside = [&](std::int64_t x, std::int64_t row) {
        return x >= 0 && row >= 0 && (2 * x + 1) * 600.0 / xDpi < sheetWidth &&
               (2 * row + 1) * 600.0 / yDpi < sheetLength;
    };
    // Around a sheet on the glass lies the white lid; around one in the feeder the backing.
    const Colour16 outside = flatbed ? Colour16{kWhite, kWhite, kWhite} : kFeederBacking;
    const unsigned sides = duplex ? 2 : 1;
    const std::uint32_t sideBytes = SideBytes();
    for (unsigned side = 0; side < sides; ++side) {
        // A duplex scan without a back image shows the front on both sides.
        const SheetImage& image = side == 0 ? front : (back != nullptr ? *back : front);
        const std::span<std::uint8_t> part = out.subspan(side * sideBytes, sideBytes);
        // PutPixel sets black dots and never clears white ones, so bits of an earlier line in a
        // reused buffer would otherwise remain.
        if (bits == 1)
            std::fill(part.begin(), part.end(), 0);
        const std::int64_t leadRows = duplex && side == 0 ? frontLead : 0;
        if (flatbed && side == 1) {
            // No sheet passes the back sensor: it sees the feeder's back reference.
            for (std::uint32_t p = 0; p < windowPixels; ++p) {
                const double column = (double(firstPixel + p) + 0.5) * 1200.0 / xDpi;
                PutPixel(
                    part, p,
                    CalibrationTarget::BackSample(column, lampLit && upperLampOn, lampBrightness));
            }
            continue;
        }
        for (std::uint32_t p = 0; p < windowPixels; ++p) {
            // A column of -1 fails inside() and so shows the backing. With a trim of 16 and a
            // window of 100, the front uses pixels 0 to 83 and the back pixels 16 to 99, both for
            // the same 84 columns.
            std::int64_t x;
            if (flatbed)
                x = flatbedRight - p;
            else if (!duplex)
                x = firstPixel + p;
            else if (side == 0)
                x = p + trimPixels < windowPixels ? firstPixel + p : -1;
            else
                x = p >= trimPixels ? firstPixel + p - trimPixels : -1;
            Colour16 colour{kWhite, kWhite, kWhite};
            for (unsigned k = 0; k < channels; ++k) {
                const std::int64_t row = firstRow + std::int64_t(line) - span + delay[k] - leadRows;
                Colour16 seen = inside(x, row) ? image.Pixel(x, row, xDpi, yDpi) : outside;
                if (flatbed && row < 0) {
                    // Before the glass the sensor sees the reference sheet.
                    const double position = kGlassStart + (double(row) + 0.5) * 1200.0 / yDpi;
                    // The column follows the sensor's own pixel, not the mirrored x, since the
                    // reference is sampled by place on the sensor.
                    const double column = (double(firstPixel + p) + 0.5) * 1200.0 / xDpi;
                    seen = CalibrationTarget::Sample(position, column, lampLit, targetPresent,
                                                     lampBrightness);
                }
                // Grey passes on the whole colour, which PutPixel needs to reduce it to one sample
                // or dot.
                if (channels == 3)
                    colour[k] = seen[k];
                else
                    colour = seen;
            }
            PutPixel(part, p, colour);
        }
    }
}

void ScanGeometry::PutPixel(std::span<std::uint8_t> part, std::uint32_t p,
                            const Colour16& colour) const {
    const unsigned sampleBytes = bits == 16 || bits == 48 ? 2 : 1;
    if (bits == 1) {
        // The leftmost pixel is the highest bit: pixel 10 is 0x20 in byte 1.
        if (BlackDot(colour))
            part[p / 8] |= static_cast<std::uint8_t>(0x80 >> (p % 8));
    } else if (channels == 3) {
        // The three samples of a pixel lie side by side, so pixel 2 takes samples 6 to 8.
        for (unsigned k = 0; k < 3; ++k)
            PutSample(part, std::size_t{p} * 3 + k, sampleBytes, colour[k]);
    } else {
        PutSample(part, p, sampleBytes, Grey16(colour));
    }
}

}  // namespace tovex::sim
