// The scan register computations and the scan block: pixel format bits, the clock divisors,
// the pixel window, the line period against the data rate, the buffer fill level, the feeder
// watchdog code, the sheet length and the page end, and the scan block's checks and sizes.
// Bad values are refused with 151 and leave the registers as they were.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/LLDScanBlock.h"
#include "engine/LLDScanComputations.h"

using namespace tovex::lld;

namespace {

// Feeds hand-worked figures to the scan computations and compares the results with the expected
// numbers. The register tests work on an image in memory: they set the shadows a computation
// reads, such as the line period and the clock divisors, call it, then read back the shadows it
// changed. This helper joins consecutive registers, highest byte first, so that wide values can be
// compared as numbers. The scan block tests use no registers and turn a scan parameter and its
// inputs into a block or nothing. The motor table tests return to the image and also check the
// step tables, whose sums must agree with the registers.
std::uint32_t Big(const LLDMainRegisterImage& r, std::uint8_t first, unsigned count) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value = (value << 8) | r.Shadow(first + i);
    return value;
}

// The expected numbers below are worked out from these figures; a change here shifts the pixel
// windows, line times and motor tables together.
constexpr LLDSensorFigures kSensor{
    .sensorDpi = 1200, .sensorSpeed = 1, .systemClock = 60, .motorDpi = 600};

}  // namespace

TEST(PixelFormat, EachDepthSetsItsBitsAndKeepsTheOthers) {
    struct Case {
        unsigned bits;
        std::uint8_t from;
        std::uint8_t expected;
    };
    // Bits 6-7 become 10 for 1 bit, 01 for 16 and 48, and 00 for 8 and 24. The colour depths clear
    // bits 2-3 as well, so 0xFF gives 0x33 at 24 bits but 0x3F at 8. Starting values with many
    // bits set show what is kept.
    const Case cases[] = {
        {1, 0x40, 0x80},  {1, 0x3F, 0xBF},  {8, 0xFF, 0x3F},  {16, 0x80, 0x40},
        {24, 0xFF, 0x33}, {24, 0x00, 0x00}, {48, 0xFF, 0x73}, {48, 0x80, 0x40},
    };
    for (const Case& c : cases) {
        LLDMainRegisterImage registers;
        registers.SetShadow(0x04, c.from);
        ASSERT_EQ(SetPixelFormat(registers, c.bits), FB_NO_ERROR) << c.bits;
        EXPECT_EQ(registers.Shadow(0x04), c.expected) << c.bits << " from " << int(c.from);
        EXPECT_EQ(registers.Shadow(0x20), 3);
        EXPECT_TRUE(registers.IsMarked(0x04));
    }
    LLDMainRegisterImage registers;
    registers.SetShadow(0x04, 0x5A);
    // The depth is checked before any shadow is touched, so a refused call leaves nothing for a
    // later batch write to send.
    EXPECT_EQ(SetPixelFormat(registers, 12), LLD_INVALID_PARAMETER);
    EXPECT_EQ(registers.Shadow(0x04), 0x5A);
    EXPECT_TRUE(registers.NothingMarked());
}

TEST(ScanFigures, DivisorsComeFromTheClockRegisters) {
    struct Case {
        std::uint8_t r06, r09;
        unsigned p, q;
    };
    // With the top two bits of 0x09 at zero, the line divisor equals the pixel clock divisor, as
    // in 8 and 8 or 18 and 18. Otherwise these bits choose 2, 3 or 4. The low six bits have no
    // part in it: 0x3F still gives 16 and 16.
    const Case cases[] = {
        {0x40, 0x00, 8, 8},  {0xC0, 0x00, 18, 18}, {0xE0, 0x3F, 16, 16},
        {0x00, 0x80, 12, 3}, {0x20, 0x40, 12, 2},  {0x40, 0xFF, 8, 4},
    };
    for (const Case& c : cases) {
        LLDMainRegisterImage registers;
        registers.SetShadow(0x06, c.r06);
        registers.SetShadow(0x09, c.r09);
        EXPECT_EQ(PixelClockDivisor(registers), c.p) << int(c.r06);
        EXPECT_EQ(LineDivisor(registers), c.q) << int(c.r09);
    }
    LLDMainRegisterImage registers;
    registers.SetShadow(0x38, 0x12);
    registers.SetShadow(0x39, 0x34);
    // Each of the three factors is two to the power of its field, and the fields sit at different
    // places: here 0x60 >> 5 is 3, and 2^3 is 8.
    registers.SetShadow(0x60, 0x60);  // 3 -> m 8
    registers.SetShadow(0x1C, 0x0A);  // bits 0-2 = 2 -> q 4
    registers.SetShadow(0x9D, 0x06);  // bits 1-3 = 3 -> g 8
    EXPECT_EQ(LinePeriod(registers), 0x1234u);
    EXPECT_EQ(ScanStepFactor(registers), 8u);
    EXPECT_EQ(LineTimeFactor(registers), 4u);
    EXPECT_EQ(MotorGroupSize(registers), 8u);
}

TEST(PixelWindow, FeederAndFlatbedStartPixels) {
    LLDMainRegisterImage registers;
    registers.SetShadow(0x17, 0x04);  // e = 4 << 1 = 8
    registers.SetShadow(0x1D, 0x03);  // d = 3 << 2 = 12
    registers.SetShadow(0x9E, 0x11);
    registers.SetShadow(0x05, 0x40);  // resolution range 1200
    registers.SetShadow(0x60, 0x40);  // step factor 4
    LLDPixelWindowRequest feeder{
        .xResolution = 300, .xStart = 10, .pixels = 2000, .lines = 70000, .feeder = true};
    ASSERT_EQ(SetPixelWindow(registers, feeder, kSensor), FB_NO_ERROR);
    // The start is e + 2d plus the offset in sensor dots. At 300 dpi a pixel is 1200 / 300 = 4
    // dots, so the 10 pixels add 40 and the start is 72; the 2000 pixels then end at 8072.
    EXPECT_EQ(Big(registers, 0x30, 2), 8u + 24 + 40);
    EXPECT_EQ(Big(registers, 0x32, 2), 8u + 24 + 40 + 8000);
    EXPECT_EQ(Big(registers, 0x2C, 2), 300u * 1200 / 1200);
    // 70000 is 0x11170, which needs the third register; a count cut to 16 bits would read 4464.
    EXPECT_EQ(Big(registers, 0x25, 3), 70000u);
    EXPECT_FALSE(registers.IsMarked(0x3D));  // the feeder keeps its feed steps

    // Flatbed: counted from the window's right edge, W = 300 x 10224 / 1200 = 2556.
    LLDPixelWindowRequest flatbed{
        .xResolution = 300, .xStart = 10, .pixels = 2000, .lines = 5, .feedLoadStep = 6};
    ASSERT_EQ(SetPixelWindow(registers, flatbed, kSensor), FB_NO_ERROR);
    // The area is mirrored on the glass: 2556 + 10 - 2000 = 566 pixels, times 4 dots, plus the
    // same 32 as for the feeder, gives 2296.
    EXPECT_EQ(Big(registers, 0x30, 2), 32u + (2556 + 10 - 2000) * 4);
    // The step factor 4 from register 0x60 times the load step 6, halved, is 12 feed steps.
    EXPECT_EQ(Big(registers, 0x3D, 3), 4u * 6 / 2);
    // Half the window for 8-bit at 600 or 400 dpi: W = 600 x 10224 / 2 / 1200 = 2556.
    flatbed.xResolution = 600;
    flatbed.halfWindow = true;
    ASSERT_EQ(SetPixelWindow(registers, flatbed, kSensor), FB_NO_ERROR);
    // At 600 dpi a pixel is 2 dots, so the same 566 pixels now give 1132 dots after the 32.
    // Without the halved window, W would be 5112 and the start far to the right.
    EXPECT_EQ(Big(registers, 0x30, 2), 32u + (2556 + 10 - 2000) * 2);
    // Raw mode: feed steps 1.
    feeder.rawMode = true;
    ASSERT_EQ(SetPixelWindow(registers, feeder, kSensor), FB_NO_ERROR);
    EXPECT_EQ(Big(registers, 0x3D, 3), 1u);
}

TEST(PixelWindow, BadValuesAreRefusedBeforeAnyDivision) {
    struct Case {
        const char* what;
        LLDPixelWindowRequest request;
        LLDSensorFigures figures;
    };
    // The zero cases would each put a zero into the divisions. A flatbed line of 3000 pixels
    // exceeds the 2556 of the window and would start below zero, and 20000 pixels at 75 dpi are
    // 320000 dots, beyond the 16-bit end register. The line count is one more than three registers
    // can hold.
    const Case cases[] = {
        {"zero resolution", {.xResolution = 0, .pixels = 10, .feeder = true}, kSensor},
        {"zero sensor speed",
         {.xResolution = 300, .pixels = 10, .feeder = true},
         {.sensorDpi = 1200, .sensorSpeed = 0}},
        {"zero sensor dpi",
         {.xResolution = 300, .pixels = 10, .feeder = true},
         {.sensorDpi = 0, .sensorSpeed = 1}},
        {"flatbed wider than the window", {.xResolution = 300, .pixels = 3000}, kSensor},
        {"end beyond 16 bits", {.xResolution = 75, .pixels = 20000, .feeder = true}, kSensor},
        {"a sensor figure that overflows the products",
         {.xResolution = 0xFFFFFFFF, .pixels = 0xFFFFFFFF, .feeder = true},
         {.sensorDpi = 0x7FFFFFFF, .sensorSpeed = 0x7FFFFFFF}},
        {"lines beyond 24 bits",
         {.xResolution = 300, .pixels = 10, .lines = 0x1000000, .feeder = true},
         kSensor},
    };
    for (const Case& c : cases) {
        LLDMainRegisterImage registers;
        EXPECT_EQ(SetPixelWindow(registers, c.request, c.figures), LLD_INVALID_PARAMETER) << c.what;
        // The line count is wrong while the pixels are fine, so this also shows that no part of
        // the window is written before every value has passed.
        EXPECT_TRUE(registers.NothingMarked()) << c.what;
    }
}

// Grey on two channels: the window's start counts the left offset in pixels and its width
// counts pixel clocks (two pixels each); each is cut to whole sensor dots on its own, so a
// dot no wider than a pixel gives both back by rounding up.
TEST(PixelWindow, GreyOnTwoChannelsCountsItsStartInPixelsAndItsWidthInClocks) {
    struct Case {
        const char* what;
        std::uint32_t dpi;
        std::int32_t speed;
        bool feeder;
        std::uint32_t left;    // s, pixels
        std::uint32_t clocks;  // l
        unsigned start;        // S - e - 2d, dots
        unsigned width;        // E - S, dots
    };
    // The dots per pixel are 1200 / (dpi x speed). For the feeder at 400 dpi that is 1.5: an
    // offset of 81 gives 121.5, cut to 121, and 213 clocks give 319.5, cut to 319. On the flatbed
    // (1704 - 213) x 1.5 = 2236.5 is cut to 2236.
    const Case cases[] = {
        // 600 dpi at sensor speed 2: one dot a pixel.
        {"feeder at 600", 600, 2, true, 150, 300, 150, 300},
        // The flatbed's window ends half the glass (2556 clocks) and the offset past its start.
        {"flatbed at 600", 600, 2, false, 600, 320, 2556 + 600 - 320, 320},
        // 400 dpi at sensor speed 2: 1.5 dots a pixel, cut to whole dots.
        {"feeder at 400, odd offset", 400, 2, true, 81, 213, 121, 319},
        {"flatbed at 400 from the edge", 400, 2, false, 0, 213, (1704 - 213) * 3 / 2, 319},
        {"flatbed at 400, odd offset", 400, 2, false, 401, 213, (1704 + 401 - 213) * 3 / 2, 319},
    };
    for (const Case& c : cases) {
        // In a fresh image e and d are zero, so the start register holds the bare offset that the
        // table lists.
        LLDMainRegisterImage registers;
        const LLDSensorFigures figures{
            .sensorDpi = 1200, .sensorSpeed = c.speed, .systemClock = 60, .motorDpi = 600};
        const LLDPixelWindowRequest request{.xResolution = c.dpi,
                                            .xStart = c.left,
                                            .pixels = c.clocks,
                                            .lines = 10,
                                            .feeder = c.feeder,
                                            .halfWindow = true};
        ASSERT_EQ(SetPixelWindow(registers, request, figures), FB_NO_ERROR) << c.what;
        const unsigned start = Big(registers, 0x30, 2);
        const unsigned end = Big(registers, 0x32, 2);
        EXPECT_EQ(start, c.start) << c.what;
        EXPECT_EQ(end - start, c.width) << c.what;
        // The dots, rounded up to pixels at the resolution, give back the pixels and clocks.
        const auto pixels = [&](unsigned dots) {
            // Adding 1199 before the division rounds up and undoes the cut: 319 dots x 800 is
            // 255200, which gives 213 again, where plain division would give 212.
            const unsigned scaled = dots * c.dpi * static_cast<unsigned>(c.speed);
            return (scaled + 1199) / 1200;
        };
        EXPECT_EQ(pixels(end - start), c.clocks) << c.what;
        const unsigned glassClocks = c.dpi * 10224 / 2 / 1200;
        // On the flatbed the mirrored start has to be turned back before it can be compared: 2836
        // + 320 - 2556 gives the 600 pixels of the second case.
        if (c.feeder)
            EXPECT_EQ(pixels(start), c.left) << c.what;
        else
            EXPECT_EQ(pixels(start) + c.clocks - glassClocks, c.left) << c.what;
    }
}

TEST(LinePeriod, DummyLinesFollowTheDataRate) {
    // P 12, q 1: e = (60 x 1024 / 12) x B / rate = 5120 x B / rate.
    struct Case {
        const char* what;
        LLDLinePeriodRequest request;
        unsigned period;
        unsigned dummyLines;
    };
    // When e exceeds the period T, the dummy lines are e / T: 30000 bytes at rate 15000 give e =
    // 10240, and 10240 / 2000 is 5. The third case gives 3072 and is held to 15. From the flatbed
    // grey cases on, lines are 100 bytes long and the rate asks for nothing, so the count comes
    // from the path, depth, resolution and bus speed instead. For colour at 600 dpi on the duplex
    // path it is sixthDummyFactor, unless businessCard is set.
    const Case cases[] = {
        {"fast enough",
         {.bytesPerLine = 3000, .bitsPerPixel = 24, .xResolution = 300, .dataRateHigh = 15000},
         2000,
         0},
        {"too slow: e / T",
         {.bytesPerLine = 30000, .bitsPerPixel = 24, .xResolution = 600, .dataRateHigh = 15000},
         2000,
         5},
        {"at most 15",
         {.bytesPerLine = 60000, .bitsPerPixel = 24, .xResolution = 600, .dataRateHigh = 1000},
         100,
         15},
        {"flatbed grey 150 at high speed",
         {.bytesPerLine = 100, .bitsPerPixel = 8, .xResolution = 150, .dataRateHigh = 15000},
         2000,
         2},
        {"flatbed grey 300",
         {.bytesPerLine = 100, .bitsPerPixel = 16, .xResolution = 300, .dataRateHigh = 15000},
         2000,
         1},
        {"flatbed colour 1200 at full speed",
         {.bytesPerLine = 100,
          .bitsPerPixel = 24,
          .xResolution = 1200,
          .highSpeed = false,
          .dataRateFull = 950},
         60000,
         8},
        {"feeder grey 150",
         {.bytesPerLine = 100,
          .bitsPerPixel = 8,
          .xResolution = 150,
          .flatbed = false,
          .path = LLDScanPath::Feeder,
          .dataRateHigh = 15000},
         2000,
         3},
        {"duplex grey 150",
         {.bytesPerLine = 100,
          .bitsPerPixel = 8,
          .xResolution = 150,
          .flatbed = false,
          .path = LLDScanPath::DuplexFeeder,
          .dataRateHigh = 15000},
         2000,
         1},
        {"feeder grey 150 full speed",
         {.bytesPerLine = 100,
          .bitsPerPixel = 8,
          .xResolution = 150,
          .flatbed = false,
          .path = LLDScanPath::Feeder,
          .highSpeed = false,
          .dataRateFull = 950},
         60000,
         3},
        {"duplex colour 600: sixth DummyFactor",
         {.bytesPerLine = 100,
          .bitsPerPixel = 24,
          .xResolution = 600,
          .flatbed = false,
          .path = LLDScanPath::DuplexFeeder,
          .dataRateHigh = 15000,
          .sixthDummyFactor = 6},
         2000,
         6},
        {"business card keeps the factor",
         {.bytesPerLine = 100,
          .bitsPerPixel = 24,
          .xResolution = 600,
          .flatbed = false,
          .path = LLDScanPath::DuplexFeeder,
          .businessCard = true,
          .dataRateHigh = 15000,
          .sixthDummyFactor = 6},
         2000,
         0},
    };
    for (const Case& c : cases) {
        LLDMainRegisterImage registers;
        registers.SetShadow(0x38, static_cast<std::uint8_t>(c.period >> 8));
        registers.SetShadow(0x39, static_cast<std::uint8_t>(c.period));
        // The dummy lines share this register with four other bits. The high half must still be
        // 0xA afterwards, and the limit of 15 is what the low half can hold.
        registers.SetShadow(0x1E, 0xA0);
        ASSERT_EQ(SetLinePeriodForDataRate(registers, c.request, kSensor), FB_NO_ERROR) << c.what;
        EXPECT_EQ(registers.Shadow(0x1E), 0xA0 | c.dummyLines) << c.what;
        // In these cases slow data is met with dummy lines, and the period itself must stay as it
        // was.
        EXPECT_EQ(LinePeriod(registers), c.period) << c.what;
    }
}

TEST(LinePeriod, ThreeChannelModeLengthensThePeriod) {
    LLDMainRegisterImage registers;
    // Bit 7 of register 0x01 selects the three-channel mode, in which the time is made up in the
    // period and not in dummy lines.
    registers.SetShadow(0x01, 0x80);
    registers.SetShadow(0x39, 100);
    const LLDLinePeriodRequest request{
        .bytesPerLine = 3000, .bitsPerPixel = 24, .xResolution = 300, .dataRateHigh = 15000};
    ASSERT_EQ(SetLinePeriodForDataRate(registers, request, kSensor), FB_NO_ERROR);
    // e is 1024, longer than the 100 set above, so the period becomes 1024 and register 0x1E is
    // left alone.
    EXPECT_EQ(LinePeriod(registers), 5120u * 3000 / 15000);
    EXPECT_FALSE(registers.IsMarked(0x1E));
}

TEST(LinePeriod, ZeroRateOrPeriodIsRefused) {
    // No data rate is given for the bus speed in use, so the rate that e is divided by is zero.
    const LLDLinePeriodRequest noRate{.bytesPerLine = 3000, .bitsPerPixel = 24};
    LLDMainRegisterImage registers;
    EXPECT_EQ(SetLinePeriodForDataRate(registers, noRate, kSensor), LLD_INVALID_PARAMETER);
    // Period 0 and data that needs time: e / T would divide by zero.
    const LLDLinePeriodRequest request{
        .bytesPerLine = 3000, .bitsPerPixel = 24, .dataRateHigh = 15000};
    EXPECT_EQ(SetLinePeriodForDataRate(registers, request, kSensor), LLD_INVALID_PARAMETER);
    EXPECT_EQ(SetLinePeriodForDataRate(registers, request, {.systemClock = 0}),
              LLD_INVALID_PARAMETER);
    // A clock and a line length whose product does not fit 64 bits.
    const LLDLinePeriodRequest huge{.bytesPerLine = 0xFFFFFFFF, .dataRateHigh = 1};
    EXPECT_EQ(SetLinePeriodForDataRate(registers, huge, {.systemClock = 0x7FFFFFFF}),
              LLD_INVALID_PARAMETER);
    EXPECT_TRUE(registers.NothingMarked());
}

TEST(BufferFillLevel, TwoSegmentModeAndSegmentLength) {
    LLDMainRegisterImage registers;
    registers.SetShadow(0x06, 0x40);  // two-segment mode: z = 0
    ASSERT_EQ(SetBufferFillLevel(registers, 12000, false, 4, 100), FB_NO_ERROR);
    // In two-segment mode nothing is added for the segment: 12000 / 2 / 6 x 4 / 4 = 1000.
    EXPECT_EQ(Big(registers, 0x35, 3), 12000u / 2 / 6 * 4 / 4);
    ASSERT_EQ(SetBufferFillLevel(registers, 12001, true, 3, 100), FB_NO_ERROR);
    // With the flag set the divisor is 2 and not 6: 12001 / 2 / 2 x 3 / 4 is 2250.19, and the
    // fraction is dropped.
    EXPECT_EQ(Big(registers, 0x35, 3), static_cast<std::uint32_t>(12001.0 / 2 / 2 * 3 / 4));
    registers.SetShadow(0x06, 0x00);  // z = 16 x 100 - 4
    ASSERT_EQ(SetBufferFillLevel(registers, 12000, false, 4, 100), FB_NO_ERROR);
    // Outside two-segment mode the segment length of 100 adds 16 x 100 - 4 = 1596 before the final
    // division by 4, which gives 1399.
    EXPECT_EQ(Big(registers, 0x35, 3), (4000u + 1596) / 4);
    // The level has to fit three registers, and the product of these two figures is far beyond
    // that.
    EXPECT_EQ(SetBufferFillLevel(registers, 0xFFFFFFFF, true, 0xFFFFFFFF, 100),
              LLD_INVALID_PARAMETER);
}

TEST(FeederWatchdog, CodesAndTheLongTimeBit) {
    // The index is the watchdog setting and the entry its code. The codes do not rise steadily: 4
    // and 6 each occur twice, so a code alone does not tell which setting it came from.
    const unsigned codes[] = {1, 2, 4, 6, 4, 5, 6, 7};
    for (int w = 0; w < 8; ++w)
        EXPECT_EQ(WatchdogCode(w), codes[w]) << w;
    // Settings outside 0 to 7 are held to the nearest end of the table, so they do not index past
    // it.
    EXPECT_EQ(WatchdogCode(20), 7u);
    EXPECT_EQ(WatchdogCode(-3), 1u);

    LLDMainRegisterImage registers;
    registers.SetShadow(0x1E, 0x05);
    registers.SetShadow(0x1C, 0xFF);
    SetFeederWatchdog(registers, true, 2);
    // The code goes to bits 4-6 and the dummy lines in the low half stay: setting 2 has code 4,
    // and 0x05 becomes 0x45. Bit 3 of register 0x1C is cleared for this setting and set again for
    // setting 5 below.
    EXPECT_EQ(registers.Shadow(0x1E), 0x45);
    EXPECT_EQ(registers.Shadow(0x1C), 0xF7);
    EXPECT_EQ(registers.Shadow(0x01), 0x40);
    SetFeederWatchdog(registers, true, 5);
    EXPECT_EQ(registers.Shadow(0x1E), 0x55);
    EXPECT_EQ(registers.Shadow(0x1C), 0xFF);
    SetFeederWatchdog(registers, false, 5);
    // Switching off clears the enable bit in register 0x01 and leaves the code in 0x1E as it was.
    EXPECT_EQ(registers.Shadow(0x01), 0x00);
    EXPECT_EQ(registers.Shadow(0x1E), 0x55);
}

TEST(SheetLength, ExpectedLinesFromTheCountAndThePostFeed) {
    struct Case {
        const char* what;
        LLDSheetLengthRequest request;
        int result;
        std::uint32_t lines;
    };
    // The post feed is added to the count, and without continuous feeding 0.2 inch is taken off:
    // 3000 + 20 - 60 = 2960 at 300 dpi. For two sides the sum is halved from an even number, 3020
    // / 2 = 1510. A card limit of 6 inches is 1800 lines: 1800 passes with result 1, while 1900
    // gives result 2 and still reports its lines. A count of 10 less 60 ends at zero and does not
    // wrap, and a sum too large for 32 bits stays at the highest value.
    const Case cases[] = {
        {"no trailing edge", {.trailingEdge = 0xC0, .lineCount = 500}, 0, 0},
        {"simplex, continuous",
         {.trailingEdge = 1,
          .lineCount = 3000,
          .postFeed = 20,
          .continuousFeeding = true,
          .xResolution = 300},
         1,
         3020},
        {"simplex, 0.2 inch less",
         {.trailingEdge = 1, .lineCount = 3000, .postFeed = 20, .xResolution = 300},
         1,
         2960},
        {"duplex, odd count made even",
         {.trailingEdge = 2,
          .lineCount = 3001,
          .postFeed = 20,
          .twoSided = true,
          .continuousFeeding = true,
          .xResolution = 300},
         1,
         1510},
        {"card longer than 6 inches",
         {.trailingEdge = 1,
          .lineCount = 1900,
          .continuousFeeding = true,
          .businessCard = true,
          .xResolution = 300,
          .cardLengthInches = 6},
         2,
         1900},
        {"card of 6 inches",
         {.trailingEdge = 1,
          .lineCount = 1800,
          .continuousFeeding = true,
          .businessCard = true,
          .xResolution = 300,
          .cardLengthInches = 6},
         1,
         1800},
        {"shorter than the lead", {.trailingEdge = 1, .lineCount = 10, .xResolution = 300}, 1, 0},
        {"count beyond 32 bits",
         {.trailingEdge = 1,
          .lineCount = 0xFFFFFFFF,
          .postFeed = 0xFFFF,
          .continuousFeeding = true},
         1,
         0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        const LLDSheetLength length = ComputeSheetLength(c.request);
        EXPECT_EQ(length.result, c.result) << c.what;
        EXPECT_EQ(length.lines, c.lines) << c.what;
    }
}

TEST(SheetLength, PageEndOnlyWithAKnownLength) {
    // Without a known length the expected count is 0, and any line count would be past it; the
    // flag keeps the scan from ending at once.
    EXPECT_FALSE(SheetEndReached(false, 0, 100));
    // The end is reached at the expected line itself, not one line after it.
    EXPECT_FALSE(SheetEndReached(true, 100, 99));
    EXPECT_TRUE(SheetEndReached(true, 100, 100));
    EXPECT_TRUE(SheetEndReached(true, 100, 120));
}

// --- The scan block ---

namespace {

// The window and the areas below are counted in units of 1/1200 inch, so 10224 x 14032 is about
// 8.5 by 11.7 inches.
const LLDScanBlockInputs kInputs{.window = {0, 0, 10224, 14032}, .unitDpi = 1200};

// Builds an area that fits the window with 24 units to spare in width and 32 in length, so a test
// can change one value and know that a refusal comes from that value.
LLDScanParam Area(unsigned source, unsigned dpi, unsigned bits) {
    LLDScanParam param;
    param.xResolution = static_cast<std::uint16_t>(dpi);
    param.yResolution = static_cast<std::uint16_t>(dpi);
    param.left = 0;
    param.top = 0;
    param.width = 10200;
    param.length = 14000;
    param.source = static_cast<std::uint8_t>(source);
    param.bitsPerPixel = static_cast<std::uint8_t>(bits);
    param.scanMode = bits == 8 ? 2 : 4;
    return param;
}

}  // namespace

TEST(ScanBlock, AreasBeyondTheWindowAreRefused) {
    LLDScanParam param = Area(0, 300, 24);
    // One unit beyond the window's 14032; the exact length is accepted below, so the limit is
    // inclusive.
    param.length = 14033;
    EXPECT_FALSE(DeriveScanBlock(param, kInputs));
    param.length = 14032;
    EXPECT_TRUE(DeriveScanBlock(param, kInputs));

    param = Area(1, 300, 24);
    // 100 + 10200 is 10300, past the right edge at 10224, although the width alone would fit. Raw
    // mode lifts this limit, whether the parameter asks for it or the inputs say it is already on.
    param.left = 100;
    param.width = 10200;
    EXPECT_FALSE(DeriveScanBlock(param, kInputs));
    param.specialFlags = LLDScanParam::kRawModeBit;
    EXPECT_TRUE(DeriveScanBlock(param, kInputs));
    param.specialFlags = 0;
    LLDScanBlockInputs rawOn = kInputs;
    rawOn.rawModeOn = true;
    EXPECT_TRUE(DeriveScanBlock(param, rawOn));
}

TEST(ScanBlock, BadArgumentsAreRefused) {
    struct Case {
        const char* what;
        void (*change)(LLDScanParam&);
    };
    // Each case spoils one value of an area that is otherwise accepted. The lambdas capture
    // nothing, which is what lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"zero X resolution", [](LLDScanParam& p) { p.xResolution = 0; }},
        {"zero Y resolution", [](LLDScanParam& p) { p.yResolution = 0; }},
        {"zero width", [](LLDScanParam& p) { p.width = 0; }},
        {"depth 12", [](LLDScanParam& p) { p.bitsPerPixel = 12; }},
    };
    for (const Case& c : cases) {
        LLDScanParam param = Area(0, 300, 24);
        c.change(param);
        EXPECT_FALSE(DeriveScanBlock(param, kInputs)) << c.what;
    }
    LLDScanBlockInputs noUnit = kInputs;
    // The unit resolution divides every size of the area, so zero cannot be worked with.
    noUnit.unitDpi = 0;
    EXPECT_FALSE(DeriveScanBlock(Area(0, 300, 24), noUnit));
    LLDScanBlockInputs origin = kInputs;
    origin.flatbedOrigin[0] = 10;  // left 0 lies before the origin
    EXPECT_FALSE(DeriveScanBlock(Area(0, 300, 24), origin));
}

TEST(ScanBlock, SourcesShapeLengthResolutionAndLineBytes) {
    const auto flatbed = DeriveScanBlock(Area(0, 300, 24), kInputs);
    ASSERT_TRUE(flatbed);
    EXPECT_TRUE(flatbed->flatbed);
    // 10200 units at 300 dpi are 2550 pixels, three bytes each in colour, and 14000 units are 3500
    // lines.
    EXPECT_EQ(flatbed->pixels, 10200u * 300 / 1200);
    EXPECT_EQ(flatbed->bytesPerLine, 2550u * 3);
    EXPECT_EQ(flatbed->lines, 14000u * 300 / 1200);

    const auto feeder = DeriveScanBlock(Area(1, 300, 24), kInputs);
    ASSERT_TRUE(feeder);
    EXPECT_FALSE(feeder->flatbed);
    // The feeder does not keep the 14000 asked for: the length becomes 60000, the value that
    // stands for the end of the sheet, since the sheet's own length is found while it runs. That
    // allows up to 15000 lines.
    EXPECT_EQ(feeder->length, 60000);
    EXPECT_EQ(feeder->lines, 60000u * 300 / 1200);

    for (unsigned source : {3u, 6u}) {
        const auto duplex = DeriveScanBlock(Area(source, 300, 24), kInputs);
        ASSERT_TRUE(duplex) << source;
        EXPECT_TRUE(duplex->duplex);
        // A duplex line carries both sides, so it has twice the bytes. The Y resolution is doubled
        // with it: 300 becomes 600, and 60000 units give 30000 lines.
        EXPECT_EQ(duplex->bytesPerLine, 2 * flatbed->bytesPerLine) << source;
        EXPECT_EQ(duplex->yResolution, 600u);
        EXPECT_EQ(duplex->lines, 60000u * 600 / 1200);
        EXPECT_EQ(duplex->businessCard, source == 6);
    }
}

TEST(ScanBlock, FlatbedAt75DpiReadsTwiceTheLines) {
    const auto block = DeriveScanBlock(Area(0, 75, 24), kInputs);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->skip75Lines);
    EXPECT_EQ(block->yResolution, 150u);
    // The scanner reads 150-dpi lines; the caller gets every second one.
    EXPECT_EQ(block->lines, 2 * (14000u * 75 / 1200));
    const auto feeder = DeriveScanBlock(Area(1, 75, 24), kInputs);
    ASSERT_TRUE(feeder);
    EXPECT_FALSE(feeder->skip75Lines);
}

TEST(ScanBlock, GreyOnTwoChannelsHalvesThePixelsNotTheBytes) {
    const auto one = DeriveScanBlock(Area(0, 300, 8), kInputs);
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->oneChannelGrey);
    EXPECT_EQ(one->pixels, 2550u);
    const auto two = DeriveScanBlock(Area(0, 600, 8), kInputs);
    ASSERT_TRUE(two);
    EXPECT_FALSE(two->oneChannelGrey);
    // Two channels deliver two pixels per clock, so 5100 pixels need 2550 clocks. The line is
    // still 5100 bytes, one for each grey pixel, which is why bytes must not be worked out from
    // the pixel field here.
    EXPECT_EQ(two->pixels, 5100u / 2);
    EXPECT_EQ(two->bytesPerLine, 5100u);
    // Duplex at 200 dpi: no one-channel grey.
    const auto duplex = DeriveScanBlock(Area(3, 200, 8), kInputs);
    ASSERT_TRUE(duplex);
    EXPECT_FALSE(duplex->oneChannelGrey);
}

// --- Motor tables ---

namespace {

// The first two figures shape the acceleration and must not be zero; the refusal cases below try a
// zero in each place. The last two are speeds in steps per second.
constexpr LLDMotorTableValues kScanTable{230, 500, 7000, 7000};  // FBMotor1
constexpr LLDMotorTableValues kMoveTable{200, 200, 3500, 3500};  // FBMotor4

// T = 6000, one channel, no dummy lines, m 1, g 1, P = Q = 12, q 1; step type 5 in 0x60/0x63.
void ScanRegisters(LLDMainRegisterImage& registers) {
    registers.SetShadow(0x38, 6000 >> 8);
    registers.SetShadow(0x39, 6000 & 0xFF);
    registers.SetShadow(0x60, 0x00);
    registers.SetShadow(0x63, 0xA0);
    // The 3 here and the 4 in register 0x22 come back in the expected sums below, each less one,
    // as further steps at the final speed.
    registers.SetShadow(0x3F, 3);  // feed steps
    registers.SetShadow(0x22, 4);
    registers.SetShadow(0x02, 0x08);
}

}  // namespace

TEST(ScanMotorTables, AccelerationUpToTheLineSpeed) {
    for (const bool feederMotor : {false, true}) {
        LLDMainRegisterImage registers;
        ScanRegisters(registers);
        // Bit 6 of register 0x02 selects the feeder motor, which uses no second table.
        if (feederMotor)
            registers.SetShadow(0x02, 0x48);
        const LLDScanMotorRequest request{.xResolution = 300,
                                          .yResolution = 300,
                                          .scanTable = kScanTable,
                                          .scanDecelerationStep = 25};
        LLDScanMotorTables tables;
        ASSERT_EQ(ComputeScanMotorTables(registers, request, kSensor, tables), FB_NO_ERROR);
        // v = 6000 x 300 / 600 x 12 / 12 = 3000: the slope rises until its timer value
        // reaches 3000 and stays there.
        ASSERT_EQ(tables.table1.size(), 255u);
        EXPECT_GT(tables.table1.front(), 3000);
        EXPECT_EQ(tables.table1.back(), 3000);
        // Register 0x21 counts the steps up to and including the first at full speed, so entry
        // count - 2 is still slower and entry count - 1 is exactly 3000. A larger timer value
        // means a slower step.
        const unsigned accelerating = registers.Shadow(0x21);
        ASSERT_GT(accelerating, 1u);
        EXPECT_GT(tables.table1[accelerating - 2], 3000);
        EXPECT_EQ(tables.table1[accelerating - 1], 3000);
        EXPECT_EQ(tables.table3, tables.table1);  // g 1: N / g = N
        EXPECT_EQ(registers.Shadow(0x69), 25);
        std::int64_t sum = 0;
        for (unsigned i = 0; i < accelerating; ++i)
            sum += tables.table1[i];
        // The time of the acceleration steps plus 3 - 1 = 2 more steps at 3000, taken modulo the
        // period of 6000, tells how far into a line the motor is. The result shares register 0x63
        // with the step type, whose bits 0xA0 must survive.
        EXPECT_EQ(Big(registers, 0x63, 3), 0xA00000u | ((3000 * 2 + sum) % 6000));
        if (feederMotor) {
            EXPECT_TRUE(tables.table2.empty());
            // The feeder motor has no use for the second remainder, so register 0x60 must not be
            // marked either.
            EXPECT_FALSE(registers.IsMarked(0x60));
        } else {
            EXPECT_EQ(tables.table2, tables.table1);
            EXPECT_EQ(registers.Shadow(0x24), accelerating);
            // The same sum with 4 - 1 = 3 further steps, from register 0x22.
            EXPECT_EQ(Big(registers, 0x60, 3), static_cast<std::uint32_t>((3000 * 3 + sum) % 6000));
        }
        // Bits 3-4 go from the 0x08 set at the start to 0x10.
        EXPECT_EQ(registers.Shadow(0x02) & 0x18, 0x10);
        EXPECT_EQ(tables.maximumSpeed, 7000);
    }
}

TEST(ScanMotorTables, GroupsAndTheNewerReleaseCountGroupSteps) {
    LLDMainRegisterImage registers;
    ScanRegisters(registers);
    // The table lengths follow from the group size: 255 x 2 = 510 entries for the first table, and
    // 510 / 2 = 255 for the third.
    registers.SetShadow(0x9D, 0x02);  // g 2: N = 510
    const LLDScanMotorRequest request{.xResolution = 300,
                                      .yResolution = 300,
                                      .stopHandled = true,
                                      .scanTable = kScanTable,
                                      .deviceRelease = 0x0500};
    LLDScanMotorTables tables;
    ASSERT_EQ(ComputeScanMotorTables(registers, request, kSensor, tables), FB_NO_ERROR);
    EXPECT_EQ(tables.table1.size(), 510u);
    EXPECT_EQ(tables.table3.size(), 255u);
    EXPECT_EQ(registers.Shadow(0x69), 1);  // a stop was handled
    // With this device release register 0x21 counts groups of two steps, so the steps to sum are
    // twice its value. Summing as many entries as the register says would cover half the
    // acceleration.
    const unsigned groups = registers.Shadow(0x21);
    std::int64_t sum = 0;
    for (unsigned i = 0; i < 2 * groups; ++i)
        sum += tables.table1[i];
    const std::int64_t last = tables.table1[2 * groups - 1];
    // Register 0x22 is counted in groups as well: 4 groups of 2 steps, less one, are 7 further
    // steps at the final speed.
    EXPECT_EQ(Big(registers, 0x60, 3),
              static_cast<std::uint32_t>((last * (4 * 2 - 1) + sum) % 6000));
}

TEST(ScanMotorTables, HighResolutionAtFullSpeedSplitsThePeriod) {
    struct Case {
        std::uint32_t y;
        unsigned divider;
        unsigned period;
    };
    // The period is divided by two to the power of the divider, so the line time stays the same:
    // 1500 x 4 and 3000 x 2 are both the original 6000.
    for (const Case& c : {Case{4800, 2, 1500}, Case{2400, 1, 3000}, Case{1200, 0, 6000}}) {
        LLDMainRegisterImage registers;
        ScanRegisters(registers);
        const LLDScanMotorRequest request{
            .xResolution = 2400, .yResolution = c.y, .highSpeed = false, .scanTable = kScanTable};
        LLDScanMotorTables tables;
        ASSERT_EQ(ComputeScanMotorTables(registers, request, kSensor, tables), FB_NO_ERROR);
        EXPECT_EQ(registers.Shadow(0x1C) & 7, c.divider) << c.y;
        EXPECT_EQ(LinePeriod(registers), c.period) << c.y;
    }
}

TEST(ScanMotorTables, MaximumSpeedFromTheWindowLength) {
    // x = 14032 / 1200 in, u = floor(7016 / (12 x x x 300 x d / 60 / 10^6)) + 1.
    struct Case {
        unsigned period;
        std::int32_t maximum;
    };
    // For a period of 6000 the divisor is 12 x 11.693 x 300 x 0.0001 = 4.21, and 7016 / 4.21 is
    // 1666 and a fraction, so u is 1667 and the maximum 3334. For 60000 u is 167, and the maximum
    // is the table's own 7000.
    for (const Case& c : {Case{6000, 2 * 1667}, Case{60000, 7000}}) {
        LLDMainRegisterImage registers;
        ScanRegisters(registers);
        registers.SetShadow(0x38, static_cast<std::uint8_t>(c.period >> 8));
        registers.SetShadow(0x39, static_cast<std::uint8_t>(c.period));
        const LLDScanMotorRequest request{.xResolution = 300,
                                          .yResolution = 300,
                                          .autoCalculateMaxSpeed = true,
                                          .windowLength = 14032,
                                          .unitDpi = 1200,
                                          .scanTable = kScanTable};
        LLDScanMotorTables tables;
        ASSERT_EQ(ComputeScanMotorTables(registers, request, kSensor, tables), FB_NO_ERROR);
        EXPECT_EQ(tables.maximumSpeed, c.maximum) << c.period;
    }
}

TEST(ScanMotorTables, BadFiguresAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        unsigned period;
        LLDScanMotorRequest request;
        LLDSensorFigures figures;
    };
    // Each case spoils one figure that the tables depend on. The unit resolution matters because
    // autoCalculateMaxSpeed turns the window length into inches with it; requests without that
    // option leave it out and are accepted.
    const Case cases[] = {
        {"zero period", 0, {.yResolution = 300, .scanTable = kScanTable}, kSensor},
        {"zero Y resolution", 6000, {.yResolution = 0, .scanTable = kScanTable}, kSensor},
        {"zero motor dpi",
         6000,
         {.yResolution = 300, .scanTable = kScanTable},
         {.sensorDpi = 1200, .sensorSpeed = 1, .systemClock = 60, .motorDpi = 0}},
        {"gamma 0", 6000, {.yResolution = 300, .scanTable = {0, 500, 7000, 7000}}, kSensor},
        {"no UnitDpi",
         6000,
         {.yResolution = 300,
          .autoCalculateMaxSpeed = true,
          .windowLength = 14032,
          .scanTable = kScanTable},
         kSensor},
    };
    for (const Case& c : cases) {
        LLDMainRegisterImage registers;
        registers.SetShadow(0x38, static_cast<std::uint8_t>(c.period >> 8));
        registers.SetShadow(0x39, static_cast<std::uint8_t>(c.period));
        LLDScanMotorTables tables;
        EXPECT_EQ(ComputeScanMotorTables(registers, c.request, c.figures, tables),
                  LLD_INVALID_PARAMETER)
            << c.what;
        EXPECT_TRUE(registers.NothingMarked()) << c.what;
        // The caller's tables stay empty along with the registers, so a refused request cannot
        // leave half a motor profile behind.
        EXPECT_TRUE(tables.table1.empty()) << c.what;
    }
}

TEST(ConstantSpeedTable, OneSpeedAndNoAcceleration) {
    LLDMainRegisterImage registers;
    registers.SetShadow(0x38, 0x08);  // T 2048
    registers.SetShadow(0x63, 0xE5);
    registers.SetShadow(0x02, 0xFF);
    registers.SetShadow(0x1E, 0xFF);
    std::vector<std::uint16_t> table;
    ASSERT_EQ(ComputeConstantSpeedTable(registers, 300, true, kSensor, table), FB_NO_ERROR);
    // Each step lasts 2048 x 300 / 600 = 1024, from the first entry to the last, so the motor
    // starts at its final speed.
    EXPECT_EQ(table, std::vector<std::uint16_t>(255, 2048 * 300 / 600));
    EXPECT_EQ(registers.Shadow(0x21), 1);
    EXPECT_EQ(registers.Shadow(0x69), 1);
    // With no acceleration there is no remainder: the lower 21 bits are cleared, including the 5
    // set before, and the step type in the top three bits stays.
    EXPECT_EQ(Big(registers, 0x63, 3), 0xE00000u);
    // Bits 3-5 are cleared and the others kept. In register 0x1E below the dummy lines go to zero
    // and the high half stays.
    EXPECT_EQ(registers.Shadow(0x02), 0xC7);
    EXPECT_EQ(registers.Shadow(0x1E), 0xF0);
    EXPECT_EQ(registers.Shadow(0x08), 0x20);

    // An untouched image has a period of zero, which gives no step time to fill the table with.
    LLDMainRegisterImage empty;
    EXPECT_EQ(ComputeConstantSpeedTable(empty, 300, false, kSensor, table), LLD_INVALID_PARAMETER);
    EXPECT_TRUE(empty.NothingMarked());
}

TEST(FastReturnTable, MoveTableAtItsDefaultSpeed) {
    LLDMainRegisterImage registers;
    registers.SetShadow(0x9D, 0x02);  // g 2
    std::vector<std::uint16_t> table;
    ASSERT_EQ(ComputeFastReturnTable(registers, kMoveTable, kSensor, table), FB_NO_ERROR);
    ASSERT_EQ(table.size(), 510u);
    // 60 MHz / (3500 steps/s x Q 12 x m 1 x q 1) = 1428.
    EXPECT_EQ(table.back(), 1428);
    EXPECT_GT(table.front(), 1428);
    EXPECT_GE(registers.Shadow(0x6A), 1);
    const unsigned firstAtSpeed =
        static_cast<unsigned>(std::find(table.begin(), table.end(), 1428) - table.begin());
    // The steps before the first one at full speed, rounded up to whole groups of two, and at
    // least one: 7 steps would count as 4 groups. The register cannot hold single steps once the
    // group size is above 1.
    EXPECT_EQ(registers.Shadow(0x6A), std::max(1u, (firstAtSpeed + 1) / 2));
    EXPECT_EQ(registers.Shadow(0x02), 0x10);
    // A zero second figure is refused, though the gamma and both speeds are usable.
    EXPECT_EQ(ComputeFastReturnTable(registers, {100, 0, 3500, 3500}, kSensor, table),
              LLD_INVALID_PARAMETER);
}
