// The scan register computations; every size goes through checked arithmetic and every
// divisor is checked before it divides.
#include "engine/LLDScanComputations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/CheckedArithmetic.h"
#include "LLDProfile.h"
#include "engine/LLDMotorSlope.h"

namespace tovex::lld {

namespace {

// Works out the scan's register values and motor tables on the shadow copy of the main registers.
// The steps hand data to each other through that image: the motor computation reads back the line
// period, dummy lines, pixel format and feed steps that the earlier steps store, so those have to
// be set before it runs. Functions that return a status make all their checks before the first
// register write, so a refused request leaves the image as it was. Tables come from LLDMotorSlope,
// timed with the divisors read from the registers.
constexpr std::uint32_t kFlatbedWindowWidth = 10224;  // units of the flatbed window
constexpr std::uint32_t kMost16 = 0xFFFF;
constexpr std::uint32_t kMost24 = 0xFFFFFF;

// Joins consecutive registers, the first the most significant: 0x12 and 0x34 read as 0x1234.
std::uint32_t ReadBig(const LLDMainRegisterImage& registers, std::uint8_t first, unsigned count) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value = (value << 8) | registers.Shadow(first + i);
    return value;
}

// The counterpart of ReadBig. Bits above `count` bytes are silently dropped, so callers check the
// range first.
void SetBig(LLDMainRegisterImage& registers, std::uint8_t first, unsigned count,
            std::uint32_t value) {
    for (unsigned i = 0; i < count; ++i)
        registers.SetShadowMarked(first + i,
                                  static_cast<std::uint8_t>(value >> (8 * (count - 1 - i))));
}

// Changes only the bits in `mask`; several registers here are shared between functions that each
// own a few bits.
void SetBits(LLDMainRegisterImage& registers, std::uint8_t reg, std::uint8_t mask,
             std::uint8_t bits) {
    registers.SetShadowMarked(
        reg, static_cast<std::uint8_t>((registers.Shadow(reg) & ~mask) | (bits & mask)));
}

bool IsGrey(unsigned bits) {
    return bits == 8 || bits == 16;
}
bool IsColour(unsigned bits) {
    return bits == 24 || bits == 48;
}

}  // namespace

// A figure left at 0 is not refused here; the computations check the figures they use before
// dividing by them.
LLDSensorFigures LLDSensorFigures::FromProfile(const LLDProfile& profile) {
    return {.sensorDpi = profile.Value("SensorDpi", 0),
            .sensorSpeed = profile.Value("SensorSpeed", 0),
            .systemClock = profile.Value("SystemClock", 0),
            .motorDpi = profile.Value("MotorDpi", 0)};
}

// The top three bits select the divisor; codes without a case of their own count as 12.
unsigned PixelClockDivisor(const LLDMainRegisterImage& registers) {
    switch (registers.Shadow(protocol::kRegisterPixelClock) >> 5) {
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

// Below 64 the line runs on the pixel clock's divisor; from there the top two bits count, so 64
// gives 2, 128 gives 3 and 192 gives 4.
unsigned LineDivisor(const LLDMainRegisterImage& registers) {
    const unsigned value = registers.Shadow(protocol::kRegisterLineDivisor);
    return value < 64 ? PixelClockDivisor(registers) : value / 64 + 1;
}

unsigned LinePeriod(const LLDMainRegisterImage& registers) {
    return ReadBig(registers, protocol::kRegisterLinePeriod, 2);
}

// Bits 5-7 are an exponent, so the factor is a power of two from 1 to 128.
unsigned ScanStepFactor(const LLDMainRegisterImage& registers) {
    return 1u << ((registers.Shadow(protocol::kRegisterScanStepType) >> 5) & 7);
}

unsigned LineTimeFactor(const LLDMainRegisterImage& registers) {
    return 1u << (registers.Shadow(protocol::kRegisterStepDivider) & 7);
}

// Bits 1-3 are the exponent. The slope tables have 255 entries for each unit of this size, and
// step counts are stored in groups of it.
unsigned MotorGroupSize(const LLDMainRegisterImage& registers) {
    return 1u << ((registers.Shadow(protocol::kRegisterTableCode) >> 1) & 7);
}

// The 1-, 8- and 16-bit formats leave bits 2-3 as they are, while the colour formats clear them.
// ComputeScanMotorTables takes a non-zero value there as a one-channel scan, so a colour format
// must not inherit it.
LLDStatus SetPixelFormat(LLDMainRegisterImage& registers, unsigned bitsPerPixel) {
    std::uint8_t mask = 0;
    std::uint8_t bits = 0;
    switch (bitsPerPixel) {
        case 1:
            mask = 0xC0, bits = 0x80;
            break;
        case 8:
            mask = 0xC0, bits = 0x00;
            break;
        case 16:
            mask = 0xC0, bits = 0x40;
            break;
        case 24:
            mask = 0xCC, bits = 0x00;
            break;
        case 48:
            mask = 0xCC, bits = 0x40;
            break;
        default:
            return LLD_INVALID_PARAMETER;
    }
    SetBits(registers, protocol::kRegisterPixelFormat, mask, bits);
    registers.SetShadowMarked(protocol::kRegisterPixelFormatExtra, 3);
    return FB_NO_ERROR;
}

// Converts a window in scan pixels into sensor positions and stores it with the line count and,
// where one applies, the feed distance.
LLDStatus SetPixelWindow(LLDMainRegisterImage& registers, const LLDPixelWindowRequest& request,
                         const LLDSensorFigures& figures) {
    if (request.xResolution == 0 || figures.sensorDpi <= 0 || figures.sensorSpeed <= 0)
        return LLD_INVALID_PARAMETER;
    const std::int64_t sensorDpi = figures.sensorDpi;
    const std::int64_t resolution = request.xResolution;
    const std::int64_t e =
        static_cast<std::int64_t>(registers.Shadow(protocol::kRegisterSensorStart) & 0x3F)
        << (registers.Shadow(protocol::kRegisterSensorShift) & 7);
    const std::int64_t d =
        static_cast<std::int64_t>(registers.Shadow(protocol::kRegisterSensorDummy) & 0x1F)
        << ((registers.Shadow(protocol::kRegisterSensorShift) >> 3) & 7);
    // A 32-bit resolution times a positive 31-bit speed fits 63 bits; the products built on it
    // below need the checked multiplication.
    const std::int64_t divisor = resolution * figures.sensorSpeed;  // 32 x 31 bits
    std::int64_t offset = request.xStart;
    // The start is measured from the opposite edge. At 600 dpi on a 1200 dpi sensor the window is
    // 10224 x 600 / 1200 = 5112 pixels, so 5100 pixels from xStart 0 begin at 12. A line wider
    // than the window would begin below zero and is refused.
    if (request.normalCase && !request.feeder) {
        // The flatbed's sensor runs from the window's right edge.
        const std::int64_t window =
            resolution * kFlatbedWindowWidth / (request.halfWindow ? 2 : 1) / sensorDpi;
        offset = window + request.xStart - static_cast<std::int64_t>(request.pixels);
        if (offset < 0)
            return LLD_INVALID_PARAMETER;
    }
    // The top two bits choose a range of 600, 1200, 2400 or 4800.
    const std::int64_t range = std::int64_t{600}
                               << (registers.Shadow(protocol::kRegisterScanSwitches) >> 6);
    const auto offsetDots = base::TryMultiply<std::int64_t>(offset, sensorDpi);
    const auto pixelDots = base::TryMultiply<std::int64_t>(request.pixels, sensorDpi);
    const auto settingDots = base::TryMultiply<std::int64_t>(divisor, range);
    if (!offsetDots || !pixelDots || !settingDots)
        return LLD_INVALID_PARAMETER;
    // With a 1200 dpi sensor, speed 1 and 300 dpi, each pixel spans four sensor positions: offset
    // 12 adds 48 to the start, and 2550 pixels put the end 10200 further on.
    const std::int64_t start = e + 2 * d + *offsetDots / divisor;
    const std::int64_t end = *pixelDots / divisor + start;
    const std::int64_t setting = *settingDots / sensorDpi;
    // Start never exceeds end, so checking the end covers both 16-bit registers.
    if (end > kMost16 || setting > kMost16 || request.lines > kMost24)
        return LLD_INVALID_PARAMETER;
    // Stays empty for a feeder scan outside raw mode, and the step registers then keep their
    // earlier value.
    std::optional<std::uint32_t> feedSteps;
    if (request.rawMode) {
        feedSteps = 1;
    } else if (!request.feeder) {
        // With a step factor of 4, a feedLoadStep of 100 gives 200 steps. ComputeScanMotorTables
        // reads this count back for its move remainder.
        const std::int64_t steps =
            (std::int64_t{1} << (registers.Shadow(protocol::kRegisterScanStepType) >> 5)) *
            request.feedLoadStep / 2;
        if (steps < 0 || steps > kMost24)
            return LLD_INVALID_PARAMETER;
        feedSteps = static_cast<std::uint32_t>(steps);
    }
    if (feedSteps)
        SetBig(registers, protocol::kRegisterRemainingSteps, 3, *feedSteps);
    SetBig(registers, protocol::kRegisterStartPixel, 2, static_cast<std::uint32_t>(start));
    SetBig(registers, protocol::kRegisterEndPixel, 2, static_cast<std::uint32_t>(end));
    SetBig(registers, protocol::kRegisterResolutionSetting, 2, static_cast<std::uint32_t>(setting));
    SetBig(registers, protocol::kRegisterLines, 3, request.lines);
    return FB_NO_ERROR;
}

// Makes a line last long enough for its bytes to be carried at the given data rate. With three
// channels the line period itself grows; with one channel the period stays and dummy lines fill
// the time.
LLDStatus SetLinePeriodForDataRate(LLDMainRegisterImage& registers,
                                   const LLDLinePeriodRequest& request,
                                   const LLDSensorFigures& figures) {
    const std::int64_t rate = request.highSpeed ? request.dataRateHigh : request.dataRateFull;
    if (rate <= 0 || figures.systemClock <= 0)
        return LLD_INVALID_PARAMETER;
    std::int64_t dataRate = rate * LineTimeFactor(registers);
    if (request.path == LLDScanPath::DuplexFeeder)
        dataRate *= 2;
    // With clock 48 and divisor 12 this is 4096 per byte; 5100 bytes at a data rate of 20000 then
    // need a period of 1044.
    const auto neededTicks = base::TryMultiply<std::int64_t>(
        std::int64_t{figures.systemClock} * 1024 / PixelClockDivisor(registers),
        request.bytesPerLine);
    if (!neededTicks)
        return LLD_INVALID_PARAMETER;
    const std::int64_t needed = *neededTicks / dataRate;
    const std::int64_t period = LinePeriod(registers);

    if (registers.Shadow(protocol::kRegisterControl) & protocol::kThreeChannelsBit) {
        // The period is only ever raised; one that is already long enough stays.
        if (period < needed) {
            if (needed > kMost16)
                return LLD_INVALID_PARAMETER;
            SetBig(registers, protocol::kRegisterLinePeriod, 2, static_cast<std::uint32_t>(needed));
        }
        return FB_NO_ERROR;
    }

    std::int64_t factor = 0;
    if (period < needed) {
        if (period == 0)
            return LLD_INVALID_PARAMETER;
        // A line takes factor + 1 periods, so rounding down is enough: a period of 1000 with 3500
        // needed gives 3, and four periods last 4000. The cap is what the four register bits hold.
        factor = std::min<std::int64_t>(needed / period, 15);
    }
    const unsigned bits = request.bitsPerPixel;
    const std::uint32_t dpi = request.xResolution;
    // The additions below come on top of the computed factor, whereas the plain assignments
    // replace it, even if it was larger.
    if (request.flatbed) {
        if (request.highSpeed && IsGrey(bits)) {
            if (dpi == 150 || dpi == 200)
                factor += 2;
            else if (dpi == 300)
                factor += 1;
        } else if (!request.highSpeed && IsColour(bits) && dpi == 1200) {
            factor = 8;
        }
    } else {
        // Any other path that is not flatbed gets no addition.
        const bool single = request.path == LLDScanPath::Feeder;
        const bool duplex = request.path == LLDScanPath::DuplexFeeder;
        if (request.highSpeed && IsGrey(bits)) {
            if (dpi == 150)
                factor += single ? 3 : duplex ? 1 : 0;
            else if (dpi == 200 && single)
                factor += 2;
            else if (dpi == 300 && single)
                factor += 1;
        } else if (!request.highSpeed && IsGrey(bits) && dpi == 150 && single) {
            factor = 3;
        }
    }
    // This comes last because it overrides whatever was worked out above.
    if (bits == 24 && request.path == LLDScanPath::DuplexFeeder && dpi == 600 &&
        !request.businessCard)
        factor = request.sixthDummyFactor;
    // The additions can pass 15, as with 14 + 2, so the clamp is repeated here. The mask spares
    // the upper four bits, where SetFeederWatchdog keeps its code.
    SetBits(registers, protocol::kRegisterDummyLines, 0x0F,
            static_cast<std::uint8_t>(std::clamp<std::int64_t>(factor, 0, 15)));
    return FB_NO_ERROR;
}

// The level grows with the buffered lines plus a share for the segments. With 15300 bytes per
// line, one side, 64 lines and a segment length of 100 it is (1275 x 64 + 1596) / 4 = 20799.
LLDStatus SetBufferFillLevel(LLDMainRegisterImage& registers, std::uint32_t bytesPerLine,
                             bool twoSided, std::uint32_t lineCount, std::uint32_t segmentLength) {
    const bool twoSegments = (registers.Shadow(protocol::kRegisterPixelClock) >> 5) == 2;
    const double z = twoSegments ? 0.0 : 16.0 * segmentLength - 4.0;
    const double level =
        (static_cast<double>(bytesPerLine) / 2 / (twoSided ? 2 : 6) * lineCount + z) / 4;
    // Written as a negation so that a value that is not a number is refused too; a segment length
    // of 0 can make the level negative.
    if (!(level >= 0) || level > kMost24)
        return LLD_INVALID_PARAMETER;
    SetBig(registers, protocol::kRegisterFillLevel, 3, static_cast<std::uint32_t>(level));
    return FB_NO_ERROR;
}

// Codes 4 and 6 each occur twice; SetFeederWatchdog tells the two halves of the table apart with a
// separate bit, set from time 4 on.
unsigned WatchdogCode(std::int32_t watchDogTime) {
    static constexpr std::array<unsigned, 8> kCodes = {1, 2, 4, 6, 4, 5, 6, 7};
    return kCodes[static_cast<std::size_t>(std::clamp(watchDogTime, 0, 7))];
}

// Switching off clears just the enable bit and leaves the stored time. The bit at 0x08 sits beside
// the three that LineTimeFactor reads, hence the narrow mask.
void SetFeederWatchdog(LLDMainRegisterImage& registers, bool on, std::int32_t watchDogTime) {
    if (on) {
        const std::int32_t value = std::clamp(watchDogTime, 0, 7);
        SetBits(registers, protocol::kRegisterDummyLines, 0xF0,
                static_cast<std::uint8_t>(WatchdogCode(value) << 4));
        SetBits(registers, protocol::kRegisterStepDivider, 0x08, value >= 4 ? 0x08 : 0x00);
    }
    SetBits(registers, protocol::kRegisterControl, protocol::kWatchdogBit,
            on ? protocol::kWatchdogBit : 0);
}

// Gives no length while the low six bits of the trailing edge value are zero. Otherwise the result
// is 1, or 2 for a business card scan longer than the card limit; the lines are filled in both
// cases.
LLDSheetLength ComputeSheetLength(const LLDSheetLengthRequest& request) {
    if ((request.trailingEdge & 0x3F) == 0)
        return {};
    std::uint64_t lines = 0;
    // An odd last line is dropped before halving: a postFeed of 40 and 1001 lines give (40 + 1000)
    // / 2 = 520.
    if (request.twoSided)
        lines = (std::uint64_t{request.postFeed} + (request.lineCount & ~1u)) / 2;
    else
        lines = std::uint64_t{request.postFeed} + request.lineCount;
    if (!request.continuousFeeding) {
        const std::uint64_t lead = request.xResolution / 5;  // 0.2 inch, cut to whole lines
        // Unsigned lines must not wrap, so a sheet shorter than the lead becomes 0. At 300 dpi the
        // lead is 60 lines and 520 become 460.
        lines = lines > lead ? lines - lead : 0;
    }
    LLDSheetLength length{
        .result = 1,
        .lines = static_cast<std::uint32_t>(std::min<std::uint64_t>(lines, UINT32_MAX))};
    // Three inches at 300 dpi allow 900 lines; exactly 900 still gives result 1.
    const std::int64_t cardLines = std::int64_t{request.cardLengthInches} * request.xResolution;
    if (request.businessCard && cardLines < static_cast<std::int64_t>(length.lines))
        length.result = 2;
    return length;
}

bool SheetEndReached(bool lengthKnown, std::uint32_t sheetLines, std::uint32_t linesRead) {
    return lengthKnown && linesRead >= sheetLines;
}

}  // namespace tovex::lld

namespace tovex::lld {

namespace {

constexpr unsigned kSlopeUnit = 255;
constexpr std::uint32_t kMost21 = 0x1FFFFF;

// A 21-bit value under the step type that bits 5-7 of the first register hold.
void SetUnderStepType(LLDMainRegisterImage& registers, std::uint8_t first, std::uint32_t value) {
    // Moves the three step type bits to bits 21-23, just above the value, so that the rewrite of
    // all three registers puts them back unchanged.
    const std::uint32_t kept = static_cast<std::uint32_t>(registers.Shadow(first) & 0xE0) << 16;
    SetBig(registers, first, 3, kept | (value & kMost21));
}

std::optional<LLDMotorSlope> SlopeFor(const LLDMotorTableValues& table, unsigned entries,
                                      std::int32_t maximumSpeed) {
    return LLDMotorSlope::Create(entries, table.gamma, table.minimumSpeed, table.defaultSpeed,
                                 maximumSpeed);
}

// (last x (steps - 1) + sum) mod T, taken non-negative, times q.
std::uint32_t Remainder(std::int64_t last, std::int64_t steps, std::int64_t sum,
                        std::int64_t period, unsigned q) {
    // With last 500, 10 steps, sum 3000, period 4000 and q 2, the value is 7500, the rest 3500 and
    // the result 7000.
    const std::int64_t value = last * (steps - 1) + sum;
    const std::int64_t rest = ((value % period) + period) % period;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(rest * q, kMost21));
}

}  // namespace

// Builds the scan's slope tables and the step counts and remainders that go with them. Line
// period, dummy lines, channel bits and feed steps must already be in the registers.
LLDStatus ComputeScanMotorTables(LLDMainRegisterImage& registers,
                                 const LLDScanMotorRequest& request,
                                 const LLDSensorFigures& figures, LLDScanMotorTables& tables) {
    std::int64_t period = LinePeriod(registers);
    const unsigned m = ScanStepFactor(registers);
    const unsigned g = MotorGroupSize(registers);
    const unsigned p = PixelClockDivisor(registers);
    const unsigned lineDivisor = LineDivisor(registers);
    if (period == 0 || figures.motorDpi <= 0 || figures.systemClock <= 0 ||
        request.yResolution == 0)
        return LLD_INVALID_PARAMETER;
    // Either sign is enough: the three-channel bit off, or a channel selected in the pixel format.
    const bool oneChannel =
        (registers.Shadow(protocol::kRegisterControl) & protocol::kThreeChannelsBit) == 0 ||
        (registers.Shadow(protocol::kRegisterPixelFormat) & 0x0C) != 0;
    const std::int64_t channels = oneChannel ? 1 : 3;
    const std::int64_t dummyLines = registers.Shadow(protocol::kRegisterDummyLines) & 0x0F;
    const std::int64_t motorFactor = std::int64_t{m} * figures.motorDpi;
    // Line periods at 2400 and 4800 dpi: the period splits, the step divider grows.
    std::optional<unsigned> divider;
    if (!request.highSpeed && request.xResolution >= 2400) {
        if (request.yResolution == 4800)
            divider = 2;
        else if (request.yResolution == 2400)
            divider = 1;
    }
    // At 4800 dpi a period of 8000 becomes 2000 while the line time factor becomes 4, so their
    // product is kept, apart from bits lost in the shift. A very short period can reach zero and
    // is checked again.
    if (divider)
        period >>= *divider;
    if (period == 0)
        return LLD_INVALID_PARAMETER;
    // Dummy lines and channels both stretch the time: a period of 4000 with one dummy line and
    // three channels gives 24000.
    const std::int64_t lineTime = period * (dummyLines + 1) * channels;
    // This is the timer value the slope levels off at. A line time of 24000 at 300 dpi with a
    // motor factor of 4800 gives 1500 when p and the line divisor are equal. Each division cuts,
    // so the order of the factors matters.
    std::int64_t speed = lineTime * request.yResolution / motorFactor * p / lineDivisor;
    if (request.doubleSpeed)
        speed *= 2;

    std::int32_t maximum = request.scanTable.maximumSpeed;
    // The top speed is derived from how long the whole window takes to scan instead of being read
    // from the table.
    if (request.autoCalculateMaxSpeed && request.flatbed) {
        if (request.unitDpi <= 0)
            return LLD_INVALID_PARAMETER;
        const double x = static_cast<double>(request.windowLength) / request.unitDpi;
        // Despite its name this is the time for the whole window: 11 inches at 300 dpi with a line
        // time of 24000, p 12 and clock 48 take 19.8 seconds.
        const double perLine = p * (x * request.yResolution * static_cast<double>(lineTime)) /
                               figures.systemClock / 1000000.0;
        if (!(perLine > 0))
            return LLD_INVALID_PARAMETER;
        // For that window a 1200 dpi motor makes 13200 steps, so u is 667 and the maximum 1334, or
        // the default speed if that is lower. Up to 300 the default speed is used as it is.
        const double u = std::floor(std::floor(x * figures.motorDpi) / perLine) + 1;
        maximum =
            u > 300
                ? static_cast<std::int32_t>(std::min<double>(request.scanTable.defaultSpeed, 2 * u))
                : request.scanTable.defaultSpeed;
    }
    const unsigned entries = kSlopeUnit * g;
    auto slope = SlopeFor(request.scanTable, entries, maximum);
    if (!slope)
        return LLD_INVALID_PARAMETER;

    // Everything is checked: the registers change from here on.
    if (divider) {
        SetBits(registers, protocol::kRegisterStepDivider, 0x07,
                static_cast<std::uint8_t>(*divider));
        SetBig(registers, protocol::kRegisterLinePeriod, 2, static_cast<std::uint32_t>(period));
    }
    // Read only now, because the divider written above changes it; reading it earlier would time
    // the slope with the old factor.
    const unsigned q = LineTimeFactor(registers);
    slope->SetTiming(figures.systemClock, lineDivisor, m, q);
    tables.maximumSpeed = maximum;
    tables.table1.assign(entries, 0);
    // The lower clamp also keeps the target from ever being -1, which Convert takes as a request
    // for the default speed.
    const unsigned accelerating =
        slope->Convert(tables.table1, static_cast<int>(std::clamp<std::int64_t>(speed, 1, 0xFFFF)));
    // Table 3 is the first 255 entries of table 1, whatever the group size.
    tables.table3.assign(tables.table1.begin(), tables.table1.begin() + entries / g);

    // Rounded up to whole groups: 100 accelerating entries in groups of 8 make 13.
    const unsigned steps = std::min<unsigned>((accelerating + g - 1) / g, 0xFF);
    registers.SetShadowMarked(protocol::kRegisterAccelerationSteps,
                              static_cast<std::uint8_t>(steps));
    registers.SetShadowMarked(
        protocol::kRegisterDecelerationSteps,
        static_cast<std::uint8_t>(request.flatbed && !request.stopHandled
                                      ? std::clamp(request.scanDecelerationStep, 0, 0xFF)
                                      : 1));
    // Sums the full groups, 104 entries in that example; those past the acceleration already hold
    // the target value.
    const std::size_t used = std::min<std::size_t>(std::size_t{g} * steps, entries);
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < used; ++i)
        sum += tables.table1[i];
    const std::int64_t last = used > 0 ? tables.table1[used - 1] : 0;
    const std::int64_t feedSteps = ReadBig(registers, protocol::kRegisterRemainingSteps, 3);
    SetUnderStepType(registers, protocol::kRegisterMoveRemainder,
                     Remainder(last, feedSteps, sum, period, q));
    // Without the feeder motor bit the way back needs its own acceleration, and it shares the
    // forward slope.
    if ((registers.Shadow(protocol::kRegisterDirection) & protocol::kFeederMotorBit) == 0) {
        registers.SetShadowMarked(protocol::kRegisterBackAccelerationSteps,
                                  static_cast<std::uint8_t>(steps));
        tables.table2 = tables.table1;
        // From release 0x0500 on the register counts groups and is multiplied out; before that it
        // is taken as single steps.
        const std::int64_t groups = std::int64_t{registers.Shadow(protocol::kRegisterScanGroups)} *
                                    (request.deviceRelease >= 0x0500 ? g : 1);
        SetUnderStepType(registers, protocol::kRegisterScanRemainder,
                         Remainder(last, groups, sum, period, q));
    } else {
        tables.table2.clear();
    }
    SetBits(registers, protocol::kRegisterDirection, 0x18, 0x10);
    return FB_NO_ERROR;
}

// Fills table 1 with one timer value, so the motor runs without a slope.
LLDStatus ComputeConstantSpeedTable(LLDMainRegisterImage& registers, std::uint32_t yResolution,
                                    bool customPhaseTable, const LLDSensorFigures& figures,
                                    std::vector<std::uint16_t>& table1) {
    const std::int64_t motorFactor = std::int64_t{ScanStepFactor(registers)} * figures.motorDpi;
    if (motorFactor <= 0 || LinePeriod(registers) == 0 || yResolution == 0)
        return LLD_INVALID_PARAMETER;
    // Channels and dummy lines are left out of the line time here, and the dummy lines are cleared
    // below to match. A period of 4000 at 300 dpi with a motor factor of 4800 and equal divisors
    // gives 250.
    const std::int64_t speed = std::int64_t{LinePeriod(registers)} * yResolution / motorFactor *
                               PixelClockDivisor(registers) / LineDivisor(registers);
    if (speed > 0xFFFF)
        return LLD_INVALID_PARAMETER;
    table1.assign(kSlopeUnit, static_cast<std::uint16_t>(speed));
    registers.SetShadowMarked(protocol::kRegisterAccelerationSteps, 1);
    registers.SetShadowMarked(protocol::kRegisterDecelerationSteps, 1);
    SetUnderStepType(registers, protocol::kRegisterMoveRemainder, 0);
    SetBits(registers, protocol::kRegisterDirection, 0x78, 0x40);
    SetBits(registers, protocol::kRegisterDummyLines, 0x0F, 0);
    // The bit is only ever set here; without a custom table it keeps its earlier state.
    if (customPhaseTable)
        SetBits(registers, protocol::kRegisterMemoryMode, protocol::kCustomPhaseBit,
                protocol::kCustomPhaseBit);
    return FB_NO_ERROR;
}

// Builds table 4 from the move table's own speeds. It takes the step factor from the move step
// type register, not the scan one, and levels off at the default speed.
LLDStatus ComputeFastReturnTable(LLDMainRegisterImage& registers,
                                 const LLDMotorTableValues& moveTable,
                                 const LLDSensorFigures& figures,
                                 std::vector<std::uint16_t>& table4) {
    const unsigned g = MotorGroupSize(registers);
    auto slope = SlopeFor(moveTable, kSlopeUnit * g, moveTable.maximumSpeed);
    if (!slope || figures.systemClock <= 0)
        return LLD_INVALID_PARAMETER;
    const unsigned moveStepFactor = 1u
                                    << ((registers.Shadow(protocol::kRegisterStepType) >> 5) & 7);
    slope->SetTiming(figures.systemClock, LineDivisor(registers), moveStepFactor,
                     LineTimeFactor(registers));
    table4.assign(kSlopeUnit * g, 0);
    const unsigned accelerating = slope->Convert(table4, -1);
    // Rounded down, unlike the scan's step count: 100 entries in groups of 8 give 12. Fewer
    // entries than one group still count as 1.
    registers.SetShadowMarked(protocol::kRegisterAccelerationGroups,
                              static_cast<std::uint8_t>(std::clamp(accelerating / g, 1u, 0xFFu)));
    SetBits(registers, protocol::kRegisterDirection, 0x10, 0x10);
    return FB_NO_ERROR;
}

}  // namespace tovex::lld
