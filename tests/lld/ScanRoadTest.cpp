// The scan road on the engine against the simulated scanner: whole pages set up, started, read
// and stopped, each compared byte for byte with the chart rendered at the scan's resolution
// (flatbed in every depth, feeder simplex and duplex with the page end), and the failures of a
// scan on virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EngineTestBench.h"
#include "ChartPages.h"
#include "SheetImage.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"

namespace tovex::test {
namespace {

class ScanRoadTest : public EngineTestBench {
protected:
    // The engine with the test profile: no calibration, no lamp warm-up.
    void Ready(const std::string& extra = {},
               std::pair<std::string, std::string> change = {"Version=", "Version="},
               bool continuousFeeding = false) {
        std::string text(lld::BuiltInProfileText());
        text.replace(text.find(change.first), change.first.size(), change.second);
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"CalibrationSwitch=1", "CalibrationSwitch=0"},
              {"WarmUpSwitch=1", "WarmUpSwitch=0"},
              {"ContinueScan=1", continuousFeeding ? "ContinueScan=1" : "ContinueScan=0"}})
            text.replace(text.find(from), from.size(), to);
        Engine().Profile().LoadText(text + extra);
        Engine().Profile().ApplyInit();
        ASSERT_EQ(Engine().InitializeScannerCore(), 1);
    }

    // Reads the running scan `linesPerCall` lines at a time until the page ends.
    Bytes ReadPage(std::uint32_t lineBytes, std::uint32_t linesPerCall, std::uint32_t most) {
        Bytes page;
        Bytes chunk(std::size_t{lineBytes} * linesPerCall);
        while (page.size() < std::size_t{most} * lineBytes) {
            std::fill(chunk.begin(), chunk.end(), std::uint8_t{0xA5});
            const std::uint32_t before = Engine().ScanRoad().linesHanded;
            if (Engine().ReadScan(chunk.data(), static_cast<std::uint32_t>(chunk.size())) != 1) {
                ADD_FAILURE() << "ReadScan failed with status " << int(Engine().Status());
                break;
            }
            const std::uint32_t got = Engine().ScanRoad().linesHanded - before;
            page.insert(page.end(), chunk.begin(), chunk.begin() + std::size_t{got} * lineBytes);
            // Nothing is written past the lines handed out (the page may end within a call).
            EXPECT_TRUE(std::all_of(chunk.begin() + std::size_t{got} * lineBytes, chunk.end(),
                                    [](std::uint8_t byte) { return byte == 0xA5; }));
            if (Engine().Status() == lld::LLD_END_OF_SHEET)
                break;
        }
        return page;
    }

    struct DuplexPage {
        Bytes front;
        Bytes back;
        bool sawTwo = false;    // a front line was held back (its lead)
        bool sawThree = false;  // a back line was held back
    };

    // Reads the running duplex scan a line of each side at a time until the page ends.
    DuplexPage ReadDuplexPage(std::uint32_t side) {
        DuplexPage page;
        Bytes frontLine(side);
        Bytes backLine(side);
        for (int guard = 0; guard < 1000; ++guard) {
            const int result = Engine().DuplexReadScan(frontLine.data(), side, backLine.data());
            if (result == 0) {
                ADD_FAILURE() << "DuplexReadScan failed with status " << int(Engine().Status());
                break;
            }
            page.sawTwo = page.sawTwo || result == 2;
            page.sawThree = page.sawThree || result == 3;
            if (result != 2)
                page.front.insert(page.front.end(), frontLine.begin(), frontLine.end());
            if (result != 3)
                page.back.insert(page.back.end(), backLine.begin(), backLine.end());
            if (Engine().Status() == lld::LLD_END_OF_SHEET)
                break;
        }
        return page;
    }
};

struct FlatbedCase {
    const char* title;
    unsigned bits;
    unsigned dpi;
    std::uint32_t linesPerCall;
    std::uint16_t left = 0;  // the area's offsets on the glass, in 1/1200 inch
    std::uint16_t top = 0;
    std::uint16_t width = 1280;  // 16/15 inch: whole bytes at 1 bit
};

void PrintTo(const FlatbedCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class FlatbedPage : public ScanRoadTest, public ::testing::WithParamInterface<FlatbedCase> {};

// A flatbed page: stagger undone, lines turned round, the chart upright and in place (an area
// away from the glass's corner reads the chart from the area's offsets).
TEST_P(FlatbedPage, MatchesTheChart) {
    const FlatbedCase& c = GetParam();
    Ready();
    const std::uint16_t width = c.width;
    const std::uint16_t length = 480;  // 0.4 inch
    lld::LLDScanParam param = Param(0, c.bits, c.dpi, width, length);
    param.left = c.left;
    param.top = c.top;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    const std::uint32_t pixels = width * c.dpi / 1200;
    ASSERT_EQ(status.bytesPerLine, (pixels * c.bits + 7) / 8);
    ASSERT_EQ(status.lines, length * c.dpi / 1200u);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    const Bytes page = ReadPage(status.bytesPerLine, c.linesPerCall, status.lines);
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
    const sim::TestChart chart(1, sim::TestChart::Side::Front);
    const Bytes want = RenderExpected(chart, c.bits, c.dpi, c.dpi, c.left * c.dpi / 1200,
                                      c.top * c.dpi / 1200, pixels, status.lines);
    EXPECT_TRUE(page == want) << FirstDifference(page, want, status.bytesPerLine);
    // The carriage is back at its lock position.
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, FlatbedPage,
    ::testing::Values(
        FlatbedCase{"Colour24At300", 24, 300, 16},
        FlatbedCase{"Colour24At300OneLineAtATime", 24, 300, 1},
        FlatbedCase{"Colour48At300", 48, 300, 25}, FlatbedCase{"Colour24At150", 24, 150, 37},
        FlatbedCase{"Grey8At300", 8, 300, 40}, FlatbedCase{"Grey8At600TwoChannels", 8, 600, 40},
        FlatbedCase{"Grey8At1200OneChannel", 8, 1200, 64}, FlatbedCase{"Grey16At150", 16, 150, 7},
        FlatbedCase{"Bilevel1At300", 1, 300, 30},
        FlatbedCase{"Colour24At300AnInchIn", 24, 300, 16, 1200},
        FlatbedCase{"Grey8At300AnInchIn", 8, 300, 40, 1200},
        FlatbedCase{"Grey8At600TwoChannelsAnInchIn", 8, 600, 40, 1200},
        FlatbedCase{"Colour24At300AwayFromTheCorner", 24, 300, 16, 600, 600},
        FlatbedCase{"Grey8At300BelowTheTop", 8, 300, 40, 0, 1200},
        FlatbedCase{"Colour48At150NearTheRightEdge", 48, 150, 25, 8900, 240},
        FlatbedCase{"Bilevel1At300AnInchIn", 1, 300, 30, 1200}),
    TitleName());

// Grey on two channels at 16 bits (its window counts the glass in clocks, as at 8 bits, and
// stays on the glass) and with odd left offsets, and 400 dpi, where the window's start and
// width are cut to whole sensor dots (1.5 a pixel).
INSTANTIATE_TEST_SUITE_P(
    TwoChannelsAnd400Dpi, FlatbedPage,
    ::testing::Values(FlatbedCase{"Grey16At600TwoChannels", 16, 600, 20},
                      FlatbedCase{"Grey16At600TwoChannelsAnInchIn", 16, 600, 20, 1200},
                      FlatbedCase{"Grey8At600TwoChannelsOddOffset", 8, 600, 40, 1202},
                      FlatbedCase{"Colour24At400", 24, 400, 16},
                      FlatbedCase{"Colour24At400OddOffset", 24, 400, 16, 1203, 600},
                      FlatbedCase{"Grey8At400TwoChannels", 8, 400, 40},
                      FlatbedCase{"Grey8At400TwoChannelsOddOffset", 8, 400, 40, 1203},
                      FlatbedCase{"Grey16At400TwoChannelsOddOffset", 16, 400, 20, 603, 120}),
    TitleName());

// Odd pixel counts (161 pixels at 150 dpi, 639 across the whole glass at 75), in the glass's
// middle and up to its right edge: the page is the area's pixels, none shifted.
INSTANTIATE_TEST_SUITE_P(
    OddPixelCounts, FlatbedPage,
    ::testing::Values(
        FlatbedCase{"Colour24At150OddPixels", 24, 150, 16, 1200, 0, 1288},
        FlatbedCase{"Grey8At150OddPixels", 8, 150, 16, 1200, 0, 1288},
        FlatbedCase{"Grey16At150OddPixels", 16, 150, 16, 1200, 0, 1288},
        FlatbedCase{"Colour24At150OddPixelsToTheRightEdge", 24, 150, 16, 8936, 0, 1288},
        FlatbedCase{"Grey8At300OddPixelsToTheRightEdge", 8, 300, 16, 8940, 0, 1284},
        FlatbedCase{"Grey8At600TwoChannelsOddPixels", 8, 600, 16, 1200, 0, 1282},
        // 1 bit, the last byte part pixels and part zero bits: 161 pixels, 159
        // (the device's extra pixel and the area's last byte share no byte of
        // the caller's), and 321 up to the right edge.
        FlatbedCase{"Bilevel1At150OddPixels", 1, 150, 16, 1200, 0, 1288},
        FlatbedCase{"Bilevel1At150SevenPixelsInTheLastByte", 1, 150, 16, 1200, 0, 1272},
        FlatbedCase{"Bilevel1At300OddPixelsToTheRightEdge", 1, 300, 16, 8940, 0, 1284}),
    TitleName());

// 16-bit grey on two channels across the whole glass: the window starts at the glass's first
// dot and its clocks, two pixels each, cover the glass and no more; the page is the chart.
TEST_F(ScanRoadTest, GreyOnTwoChannelsAt16BitsKeepsItsWindowOnTheGlass) {
    Ready();
    const std::uint16_t width = 10224;
    const std::uint16_t length = 120;
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 16, 600, width, length)), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    const std::uint32_t pixels = width * 600 / 1200;
    ASSERT_EQ(status.bytesPerLine, pixels * 2);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    auto big = [&](std::uint8_t first) {
        return unsigned{Device().MainRegister(first)} << 8 |
               Device().MainRegister(static_cast<std::uint8_t>(first + 1));
    };
    const unsigned e = (Device().MainRegister(0x17) & 0x3Fu) << (Device().MainRegister(0x9E) & 7);
    const unsigned d = (Device().MainRegister(0x1D) & 0x1Fu)
                       << ((Device().MainRegister(0x9E) >> 3) & 7);
    EXPECT_EQ(big(0x30), e + 2 * d);
    // 600 dpi at sensor speed 2: a dot a pixel, so the window is half the glass in clocks.
    EXPECT_EQ(Device().MainRegister(protocol::kRegisterSensorSpeed) & 0x0F, 2);
    EXPECT_EQ(big(0x32) - big(0x30), pixels / 2);
    const Bytes page = ReadPage(status.bytesPerLine, 20, status.lines);
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
    const sim::TestChart chart(1, sim::TestChart::Side::Front);
    const Bytes want = RenderExpected(chart, 16, 600, 600, 0, 0, pixels, status.lines);
    EXPECT_TRUE(page == want) << FirstDifference(page, want, status.bytesPerLine);
}

struct LowResolutionCase {
    const char* title;
    unsigned bits;
    unsigned dpi;        // asked for
    unsigned deviceDpi;  // the Y resolution the carriage scans at
    std::uint16_t top = 0;
    std::uint16_t width = 1920;   // units
    std::uint16_t length = 2400;  // units
    std::uint16_t left = 0;       // units
    std::uint32_t linesPerCall = 64;
};

void PrintTo(const LowResolutionCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class LowResolutionFlatbedPage : public ScanRoadTest,
                                 public ::testing::WithParamInterface<LowResolutionCase> {};

// Below 150 dpi the scan motor needs a long way to reach its speed. The page still starts at
// the glass's first row (or the area's top), with the line count GetDataStatus announced: a
// page scanned at a finer Y keeps the last of each group of device lines.
TEST_P(LowResolutionFlatbedPage, StartsAtTheAreasTopWithTheAnnouncedLines) {
    const LowResolutionCase& c = GetParam();
    Ready();
    const std::uint16_t width = c.width;
    const std::uint16_t length = c.length;
    lld::LLDScanParam param = Param(0, c.bits, c.dpi, width, length);
    param.left = c.left;
    param.top = c.top;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    const std::uint32_t pixels = width * c.dpi / 1200;
    const std::uint32_t lines = length * c.dpi / 1200u;
    ASSERT_EQ(status.bytesPerLine, (pixels * c.bits + 7) / 8);
    EXPECT_EQ(status.lines, lines);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    // The scanner is programmed for the area's lines at its own Y resolution, `every` of them
    // a page line.
    const unsigned every = c.deviceDpi / c.dpi;
    const unsigned deviceLines = unsigned{Device().MainRegister(0x25)} << 16 |
                                 unsigned{Device().MainRegister(0x26)} << 8 |
                                 Device().MainRegister(0x27);
    EXPECT_EQ(deviceLines - Engine().ScanRoad().span, length * c.deviceDpi / 1200u);
    const Bytes page = ReadPage(status.bytesPerLine, c.linesPerCall, 2 * lines);
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
    const sim::TestChart chart(1, sim::TestChart::Side::Front);
    const Bytes device = RenderExpected(chart, c.bits, c.dpi, c.deviceDpi, c.left * c.dpi / 1200,
                                        c.top * c.deviceDpi / 1200, pixels, lines * every);
    Bytes want;
    for (std::uint32_t j = 0; j < lines; ++j) {
        const auto row =
            device.begin() + std::ptrdiff_t{j * every + every - 1} * status.bytesPerLine;
        want.insert(want.end(), row, row + status.bytesPerLine);
    }
    EXPECT_TRUE(page == want) << FirstDifference(page, want, status.bytesPerLine);
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Resolutions, LowResolutionFlatbedPage,
    ::testing::Values(
        LowResolutionCase{"Colour24At100", 24, 100, 100},
        LowResolutionCase{"Grey8At100", 8, 100, 100},
        LowResolutionCase{"Grey8At100BelowTheTop", 8, 100, 100, 1200},
        LowResolutionCase{"Colour24At75SkippingLines", 24, 75, 150},
        LowResolutionCase{"Grey8At75SkippingLines", 8, 75, 150},
        LowResolutionCase{"Grey8At75SkippingLinesBelowTheTop", 8, 75, 150, 600},
        // The whole glass, and an A4 page.
        LowResolutionCase{"Colour24At100WholeGlass", 24, 100, 100, 0, 10224, 14032},
        LowResolutionCase{"Grey8At75SkippingLinesA4", 8, 75, 150, 0, 9921, 14031},
        // Read seven lines a call, across the pairs of device lines.
        LowResolutionCase{"Grey16At75", 16, 75, 150, 0, 1280, 480, 0, 7},
        LowResolutionCase{"Grey16At75TwoInchesDown", 16, 75, 150, 2400, 1280, 480, 0, 7},
        LowResolutionCase{"Colour24At75AwayFromTheCorner", 24, 75, 150, 600, 1280, 480, 600, 7},
        // The whole glass at 75 dpi is 639 pixels: an odd count, read whole with nothing past
        // the glass.
        LowResolutionCase{"Grey8At75WholeGlassOddPixels", 8, 75, 150, 0, 10224},
        LowResolutionCase{"Grey16At75WholeGlassOddPixels", 16, 75, 150, 0, 10224},
        LowResolutionCase{"Colour24At75WholeGlassOddPixels", 24, 75, 150, 0, 10224},
        LowResolutionCase{"Bilevel1At75WholeGlassOddPixels", 1, 75, 150, 0, 10224}),
    TitleName());

// A simplex feeder page: every line of the sheet, then status 112 and nothing more.
TEST_F(ScanRoadTest, FeederPageEndsWithTheSheet) {
    Ready();
    Device().LoadSheet(sim::Sheet::Chart(7, 1500, 1200));  // 1.25 by 1 inch
    ASSERT_EQ(Engine().SetScanParameter(Param(1, 24, 150, 1200, 1200)), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    const Bytes page = ReadPage(status.bytesPerLine, 20, status.lines);
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    const std::uint32_t lines = 150;  // one inch at 150 dpi
    const sim::TestChart chart(7, sim::TestChart::Side::Front);
    const Bytes want = RenderExpected(chart, 24, 150, 150, 0, 0, 150, lines);
    EXPECT_TRUE(page == want) << FirstDifference(page, want, status.bytesPerLine);
    // After the end a read gives nothing more and still succeeds with 112.
    Bytes more(status.bytesPerLine);
    EXPECT_EQ(Engine().ReadScan(more.data(), status.bytesPerLine), 1);
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
}

// A double feed is one sheet to the driver: the page runs on past the first sheet's end to the
// second sheet's, 3800 units further down, and holds both as the simulator lays them.
TEST_F(ScanRoadTest, ADoubleFeedIsOneLongPage) {
    Ready();
    Device().LoadSheet(sim::Sheet::Chart(7, 1500, 1200));  // 1.25 by 1 inch
    Device().LoadSheet(sim::Sheet::Chart(8, 1500, 1200));
    Device().LoadSheet(sim::Sheet::Chart(9, 1500, 1200));
    Device().DoubleFeedNext();
    ASSERT_EQ(Engine().SetScanParameter(Param(1, 24, 150, 1200, 6000)), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    const Bytes page = ReadPage(status.bytesPerLine, 20, status.lines);
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    const sim::Sheet pair =
        sim::Sheet::DoubleFeed(sim::Sheet::Chart(7, 1500, 1200), sim::Sheet::Chart(8, 1500, 1200));
    const std::uint32_t lines = 625;  // 5000 units at 150 dpi
    const Bytes want = RenderExpected(*pair.front, 24, 150, 150, 0, 0, 150, lines);
    EXPECT_TRUE(page == want) << FirstDifference(page, want, status.bytesPerLine);
    EXPECT_EQ(Engine().StopScanCore(), 1);
    EXPECT_EQ(Device().SheetsInTray(), 1u);
}

// A duplex page: front and back each come whole, the leads held back with 2 and 3.
TEST_F(ScanRoadTest, DuplexPageGivesBothSides) {
    Ready();
    Device().LoadSheet(sim::Sheet::Chart(3, 1500, 1200));
    ASSERT_EQ(Engine().SetScanParameter(Param(3, 24, 150, 1200, 1200)), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    const std::uint32_t side = status.bytesPerLine / 2;
    ASSERT_EQ(side, 150u * 3);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    const DuplexPage page = ReadDuplexPage(side);
    EXPECT_TRUE(page.sawTwo);
    EXPECT_TRUE(page.sawThree);
    const Bytes& front = page.front;
    const Bytes& back = page.back;
    const sim::TestChart frontChart(3, sim::TestChart::Side::Front);
    const sim::TestChart backChart(3, sim::TestChart::Side::Back);
    const Bytes wantFront = RenderExpected(frontChart, 24, 150, 150, 0, 0, 150, 150);
    const Bytes wantBack = RenderExpected(backChart, 24, 150, 150, 0, 0, 150, 150);
    EXPECT_TRUE(front == wantFront) << FirstDifference(front, wantFront, side);
    EXPECT_TRUE(back == wantBack) << FirstDifference(back, wantBack, side);
    EXPECT_EQ(Engine().StopScanCore(), 1);
}

// A grey 1200-dpi flatbed scan runs the sensor at the pace of colour at 1200: the line period
// (in pixel clocks) holds the window up to its last sensor dot.
TEST_F(ScanRoadTest, Grey1200LinePeriodHoldsTheWindow) {
    Ready();
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 8, 1200, 1200, 120)), 1);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    auto word = [&](std::uint8_t reg) {
        return Device().MainRegister(reg) * 256u + Device().MainRegister(reg + 1);
    };
    EXPECT_GE(word(0x38), word(0x32));
    EXPECT_EQ(word(0x38), 12000u);  // Speed1's period
    ReadPage(Engine().ScanRoad().current.bytesPerLine, 20, 200);
    EXPECT_EQ(Engine().StopScanCore(), 1);
}

// A profile whose mode leaves the line period at zero is refused with 151 before anything
// divides by it; nothing was started and the next stop has nothing to do.
TEST_F(ScanRoadTest, AZeroLinePeriodIsRefused) {
    Ready({}, {"Regx=05,00,04,04", "Regx=05,00,38,00,39,00,04,04"});
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 8, 1200, 1200, 120)), 1);
    Device().ClearTraffic();
    EXPECT_EQ(Engine().StartScanCore(false), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_INVALID_PARAMETER);
    for (const auto& pairs : RegisterRequests())
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
            EXPECT_FALSE(pairs[i] == protocol::kRegisterStart &&
                         pairs[i + 1] == protocol::kTriggerValue);
    EXPECT_EQ(Device().MainRegister(protocol::kRegisterControl) & protocol::kScanEnableBit, 0);
}

// A scan whose size (bytes per line times lines, as GetDataStatus announces it) does not fit
// 32 bits is refused at set-up with 151: duplex colour at 1200 dpi across the glass, to the end
// of the sheet (120000 lines of 61344 bytes). Grey at the same resolution fits and is set up.
TEST_F(ScanRoadTest, ASizeBeyond32BitsIsRefusedAtSetUp) {
    Ready();
    EXPECT_EQ(Engine().SetScanParameter(Param(3, 24, 1200, 10224, 1200)), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_INVALID_PARAMETER);
    lld::LLDDataStatus status;
    EXPECT_EQ(Engine().FillDataStatus(status), 0);
    EXPECT_FALSE(Engine().ScanRoad().block);
    ASSERT_EQ(Engine().SetScanParameter(Param(3, 8, 1200, 10224, 1200)), 1);
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    EXPECT_EQ(status.bytesPerLine, 2u * 10224);
    EXPECT_EQ(status.lines, 120000u);
    EXPECT_EQ(status.TotalBytes(), 2u * 10224 * 120000);
}

// --- Business cards and the carrier ---

struct CardCase {
    const char* title;
    unsigned source;  // 4 carrier, 5 card, 6 card both sides, 7 card in the carrier
    unsigned bits;
    double sheetLength;  // units
    std::uint16_t top = 0;
};

void PrintTo(const CardCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class CardPage : public ScanRoadTest, public ::testing::WithParamInterface<CardCase> {};

// A business card (3.5 inches wide) or a sheet in the carrier, read whole: each side byte for
// byte its chart from the area's top to the sheet's end, then status 112; the card or sheet
// goes out and the carriage returns.
TEST_P(CardPage, MatchesTheChart) {
    const CardCase& c = GetParam();
    Ready();
    Device().LoadSheet(sim::Sheet::Chart(21, 4200, c.sheetLength));
    const unsigned dpi = 150;
    lld::LLDScanParam param = Param(c.source, c.bits, dpi, 1200, 2400);
    param.top = c.top;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    const bool duplex = c.source == 6;
    const std::uint32_t side = duplex ? status.bytesPerLine / 2 : status.bytesPerLine;
    ASSERT_EQ(side, 150u * c.bits / 8);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    // A card, once at sensor B, goes on without the pick-up roller; the carrier lights the
    // upper lamp and takes its path.
    if (c.source >= 5) {
        EXPECT_EQ(Device().MainRegister(protocol::kRegisterLampClutch) & 0x40, 0);
    }
    if (c.source == 4 || c.source == 7) {
        EXPECT_NE(Device().MainRegister(protocol::kRegisterMotorSelect) & 0x04, 0);
        EXPECT_EQ(Device().MainRegister(protocol::kRegisterFeedPath) & 0x02, 0);
    }
    const std::int64_t top = c.top * dpi / 1200;
    const auto lines = static_cast<std::uint32_t>(c.sheetLength * dpi / 1200 - top);
    const sim::TestChart front(21, sim::TestChart::Side::Front);
    const Bytes wantFront = RenderExpected(front, c.bits, dpi, dpi, 0, top, 150, lines);
    if (!duplex) {
        const Bytes page = ReadPage(side, 20, 4 * lines);
        EXPECT_TRUE(page == wantFront) << FirstDifference(page, wantFront, side);
    } else {
        const DuplexPage page = ReadDuplexPage(side);
        EXPECT_TRUE(page.sawTwo);
        EXPECT_TRUE(page.sawThree);
        const sim::TestChart back(21, sim::TestChart::Side::Back);
        const Bytes wantBack = RenderExpected(back, c.bits, dpi, dpi, 0, top, 150, lines);
        EXPECT_TRUE(page.front == wantFront) << FirstDifference(page.front, wantFront, side);
        EXPECT_TRUE(page.back == wantBack) << FirstDifference(page.back, wantBack, side);
    }
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
    EXPECT_FALSE(Device().SheetAtSensorB());
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 4);
}

INSTANTIATE_TEST_SUITE_P(Sources, CardPage,
                         ::testing::Values(CardCase{"BusinessCard", 5, 24, 2400},
                                           CardCase{"BusinessCardGrey", 5, 8, 2400},
                                           CardCase{"BusinessCardBothSides", 6, 24, 2400},
                                           CardCase{"BusinessCardBothSidesGrey", 6, 8, 2400},
                                           CardCase{"Carrier", 4, 24, 3000},
                                           CardCase{"CarrierBelowTheTop", 4, 24, 3000, 600},
                                           CardCase{"CardInTheCarrier", 7, 24, 2400}),
                         TitleName());

struct BilevelDuplexCase {
    const char* title;
    unsigned source;  // 3 sheet both sides, 6 card both sides
    unsigned dpi;
    std::uint16_t width;  // units
};

void PrintTo(const BilevelDuplexCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class BilevelDuplexPage : public ScanRoadTest,
                          public ::testing::WithParamInterface<BilevelDuplexCase> {};

// Both sides at 1 bit: the back sensor's shift (32 units, half a byte at 150 dpi) is cut in
// bits, each side has the sheet's lines, and each line is its chart's pixels
// byte for byte with the bits past the area's pixels zero.
TEST_P(BilevelDuplexPage, EachSideIsItsChartBitForBit) {
    const BilevelDuplexCase& c = GetParam();
    Ready();
    const double length = 1200;
    Device().LoadSheet(sim::Sheet::Chart(21, 4200, length));
    ASSERT_EQ(Engine().SetScanParameter(Param(c.source, 1, c.dpi, c.width, 1200)), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    const std::uint32_t pixels = c.width * c.dpi / 1200u;
    const std::uint32_t side = status.bytesPerLine / 2;
    ASSERT_EQ(side, (pixels + 7) / 8);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    const DuplexPage page = ReadDuplexPage(side);
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
    // A feeder page announces the longest sheet; it has the sheet's lines on each side.
    const auto lines = static_cast<std::uint32_t>(length * c.dpi / 1200);
    ASSERT_GE(status.lines, lines);
    EXPECT_EQ(page.front.size(), std::size_t{lines} * side);
    EXPECT_EQ(page.back.size(), std::size_t{lines} * side);
    const sim::TestChart front(21, sim::TestChart::Side::Front);
    const sim::TestChart back(21, sim::TestChart::Side::Back);
    const Bytes wantFront = RenderExpected(front, 1, c.dpi, c.dpi, 0, 0, pixels, lines);
    const Bytes wantBack = RenderExpected(back, 1, c.dpi, c.dpi, 0, 0, pixels, lines);
    EXPECT_TRUE(page.front == wantFront) << FirstDifference(page.front, wantFront, side);
    EXPECT_TRUE(page.back == wantBack) << FirstDifference(page.back, wantBack, side);
    if (pixels % 8 != 0) {
        const auto padding = static_cast<std::uint8_t>(0xFFu >> (pixels % 8));
        for (const Bytes* sidePage : {&page.front, &page.back})
            for (std::size_t end = side; end <= sidePage->size(); end += side)
                ASSERT_EQ((*sidePage)[end - 1] & padding, 0) << "line " << end / side - 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, BilevelDuplexPage,
    ::testing::Values(BilevelDuplexCase{"SheetAt150HalfByteShift", 3, 150, 1280},
                      BilevelDuplexCase{"SheetAt200", 3, 200, 1206},
                      BilevelDuplexCase{"SheetAt300OddPixels", 3, 300, 1284},
                      BilevelDuplexCase{"CardAt150HalfByteShift", 6, 150, 1280},
                      BilevelDuplexCase{"CardAt200", 6, 200, 1206},
                      BilevelDuplexCase{"CardAt300OddPixels", 6, 300, 1284}),
    TitleName());

// A card longer than 6 inches (MinADFScannedLengthmm's second value) is a jam once its length
// is known; with no card at all the start gives 105 after half the paper wait.
TEST_F(ScanRoadTest, ACardLongerThanSixInchesIsAJam) {
    Ready();
    Device().LoadSheet(sim::Sheet::Chart(22, 4200, 8400));  // 7 inches
    ASSERT_EQ(Engine().SetScanParameter(Param(5, 24, 150, 1200, 9600)), 1);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    Bytes lines(std::size_t{Engine().ScanRoad().current.bytesPerLine} * 100);
    int result = 1;
    for (int i = 0; i < 40 && result == 1 && Engine().Status() != lld::LLD_END_OF_SHEET; ++i)
        result = Engine().ReadScan(lines.data(), static_cast<std::uint32_t>(lines.size()));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_PAPER_JAM);
    EXPECT_TRUE(Engine().ScanRoad().jamMark);
    EXPECT_EQ(Engine().StopScanCore(), 0);
}

TEST_F(ScanRoadTest, NoBusinessCardGives105AfterHalfThePaperWait) {
    Ready("", {"ADFtimeout=100,20,", "ADFtimeout=100,4,"});
    ASSERT_EQ(Engine().SetScanParameter(Param(5, 24, 150, 1200, 2400)), 1);
    const std::uint64_t start = platform::Clock::NowMs();
    EXPECT_EQ(Engine().StartScanCore(false), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_NO_DOCUMENT);
    EXPECT_GE(platform::Clock::NowMs() - start, 2000u);
    EXPECT_LT(platform::Clock::NowMs() - start, 3500u);
    // The scan was stopped: nothing runs, scanning is off on the device too.
    EXPECT_FALSE(Engine().ScanRunning());
    EXPECT_EQ(Device().MainRegister(protocol::kRegisterControl) & protocol::kScanEnableBit, 0);
}

struct FeederAreaCase {
    const char* title;
    unsigned source;  // 1 simplex, 3 duplex
    unsigned bits;
    std::uint16_t left;  // units
};

void PrintTo(const FeederAreaCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class FeederArea : public ScanRoadTest, public ::testing::WithParamInterface<FeederAreaCase> {};

// A feeder area with a left offset reads the sheet from that offset, on each side.
TEST_P(FeederArea, ReadsTheSheetFromTheLeftOffset) {
    const FeederAreaCase& c = GetParam();
    Ready();
    Device().LoadSheet(sim::Sheet::Chart(9, 1500, 1200));  // 1.25 by 1 inch
    lld::LLDScanParam param = Param(c.source, c.bits, 150, 1200, 1200);
    param.left = c.left;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    const bool duplex = c.source == 3;
    const std::uint32_t side = duplex ? status.bytesPerLine / 2 : status.bytesPerLine;
    ASSERT_EQ(side, 150u * c.bits / 8);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    const std::int64_t left = c.left * 150 / 1200;
    const sim::TestChart front(9, sim::TestChart::Side::Front);
    const Bytes wantFront = RenderExpected(front, c.bits, 150, 150, left, 0, 150, 150);
    if (!duplex) {
        const Bytes page = ReadPage(side, 20, status.lines);
        EXPECT_TRUE(page == wantFront) << FirstDifference(page, wantFront, side);
    } else {
        const DuplexPage page = ReadDuplexPage(side);
        const sim::TestChart back(9, sim::TestChart::Side::Back);
        const Bytes wantBack = RenderExpected(back, c.bits, 150, 150, left, 0, 150, 150);
        EXPECT_TRUE(page.front == wantFront) << FirstDifference(page.front, wantFront, side);
        EXPECT_TRUE(page.back == wantBack) << FirstDifference(page.back, wantBack, side);
    }
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sources, FeederArea,
                         ::testing::Values(FeederAreaCase{"SimplexColour", 1, 24, 240},
                                           FeederAreaCase{"SimplexGrey", 1, 8, 240},
                                           FeederAreaCase{"DuplexColour", 3, 24, 240}),
                         TitleName());

struct FeederResolutionCase {
    const char* title;
    unsigned source;  // 1 simplex, 3 duplex
    unsigned bits;
    unsigned dpi;
    std::uint16_t left;          // units
    std::uint16_t width = 1200;  // units
};

void PrintTo(const FeederResolutionCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class FeederAreaAtResolution : public ScanRoadTest,
                               public ::testing::WithParamInterface<FeederResolutionCase> {};

// A feeder area an inch wide at the case's resolution, from its left offset, on each side: grey
// on two channels (600 and 400 dpi) starts at the offset in pixels, and at 400 dpi the window's
// start and width, cut to whole sensor dots, still read the area's pixels.
TEST_P(FeederAreaAtResolution, ReadsTheSheetFromTheLeftOffset) {
    const FeederResolutionCase& c = GetParam();
    Ready();
    Device().LoadSheet(sim::Sheet::Chart(9, 1500, 1200));  // 1.25 by 1 inch
    lld::LLDScanParam param = Param(c.source, c.bits, c.dpi, c.width, 1200);
    param.left = c.left;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    const bool duplex = c.source == 3;
    const std::uint32_t side = duplex ? status.bytesPerLine / 2 : status.bytesPerLine;
    const std::uint32_t pixels = c.width * c.dpi / 1200u;
    ASSERT_EQ(side, (pixels * c.bits + 7) / 8);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    const std::int64_t left = c.left * c.dpi / 1200;
    const sim::TestChart front(9, sim::TestChart::Side::Front);
    const Bytes wantFront = RenderExpected(front, c.bits, c.dpi, c.dpi, left, 0, pixels, c.dpi);
    if (!duplex) {
        const Bytes page = ReadPage(side, 50, 2 * c.dpi);
        EXPECT_TRUE(page == wantFront) << FirstDifference(page, wantFront, side);
    } else {
        const DuplexPage page = ReadDuplexPage(side);
        const sim::TestChart back(9, sim::TestChart::Side::Back);
        const Bytes wantBack = RenderExpected(back, c.bits, c.dpi, c.dpi, left, 0, pixels, c.dpi);
        EXPECT_TRUE(page.front == wantFront) << FirstDifference(page.front, wantFront, side);
        EXPECT_TRUE(page.back == wantBack) << FirstDifference(page.back, wantBack, side);
    }
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FeederAreaAtResolution,
    ::testing::Values(
        FeederResolutionCase{"SimplexGreyTwoChannelsAt600", 1, 8, 600, 240},
        FeederResolutionCase{"DuplexGreyTwoChannelsAt600", 3, 8, 600, 240},
        FeederResolutionCase{"SimplexGreyTwoChannelsAt400OddOffset", 1, 8, 400, 243},
        FeederResolutionCase{"DuplexGreyTwoChannelsAt400OddOffset", 3, 8, 400, 243},
        FeederResolutionCase{"SimplexColourAt400OddOffset", 1, 24, 400, 243},
        FeederResolutionCase{"SimplexGrey16TwoChannelsAt600", 1, 16, 600, 240},
        // Odd pixel counts (151 and 601): the line is the area's pixels.
        FeederResolutionCase{"SimplexColourAt150OddPixels", 1, 24, 150, 240, 1208},
        FeederResolutionCase{"DuplexColourAt150OddPixels", 3, 24, 150, 240, 1208},
        FeederResolutionCase{"SimplexGreyTwoChannelsAt600OddPixels", 1, 8, 600, 240, 1202},
        FeederResolutionCase{"DuplexGreyTwoChannelsAt600OddPixels", 3, 8, 600, 240, 1202},
        FeederResolutionCase{"SimplexBilevelAt150OddPixels", 1, 1, 150, 240, 1208}),
    TitleName());

// --- Feeder batches ---

struct BatchCase {
    const char* title;
    unsigned source;  // 1 simplex, 3 duplex
    unsigned bits;
    bool continuousFeeding;
    unsigned dpi = 150;
};

void PrintTo(const BatchCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class FeederBatch : public ScanRoadTest, public ::testing::WithParamInterface<BatchCase> {
protected:
    static constexpr unsigned kSheets = 3;

    // One page read to its end: the front (and for duplex the back) side.
    std::pair<Bytes, Bytes> ReadSheet(std::uint32_t bytesPerLine, bool duplex) {
        if (!duplex)
            return {ReadPage(bytesPerLine, 20, 10 * 2 * GetParam().dpi), {}};
        const std::uint32_t side = bytesPerLine / 2;
        Bytes front;
        Bytes back;
        Bytes frontLines(std::size_t{side} * 20);
        Bytes backLines(std::size_t{side} * 20);
        for (int guard = 0; guard < 1000; ++guard) {
            const std::uint32_t before = Engine().ScanRoad().linesHanded;
            const int result = Engine().DuplexReadScan(
                frontLines.data(), static_cast<std::uint32_t>(frontLines.size()), backLines.data());
            if (result == 0) {
                ADD_FAILURE() << "DuplexReadScan failed with status " << int(Engine().Status());
                break;
            }
            // The lines held back (results 2 and 3) are the side's leads: each side keeps the
            // lines it was given, in order.
            for (std::uint32_t j = 0; j < Engine().ScanRoad().linesHanded - before; ++j) {
                const std::uint32_t index = before + j;
                if (index >= Engine().ScanRoad().frontLeadLines)
                    front.insert(front.end(), frontLines.begin() + std::size_t{j} * side,
                                 frontLines.begin() + std::size_t{j + 1} * side);
                if (!Engine().ScanRoad().pageEndKnown ||
                    Engine().ScanRoad().pageLines - index > Engine().ScanRoad().frontLeadLines)
                    back.insert(back.end(), backLines.begin() + std::size_t{j} * side,
                                backLines.begin() + std::size_t{j + 1} * side);
            }
            if (Engine().Status() == lld::LLD_END_OF_SHEET)
                break;
        }
        return {front, back};
    }
};

// Three sheets in one batch, each page byte for byte its chart; with continuous feeding the
// scanner is started once and feeds the next sheets itself. The last sheet goes out.
TEST_P(FeederBatch, EveryPageIsItsSheet) {
    const BatchCase& c = GetParam();
    Ready({}, {"Version=", "Version="}, c.continuousFeeding);
    for (unsigned i = 0; i < kSheets; ++i)
        Device().LoadSheet(sim::Sheet::Chart(11 + i, 1500, 2400));  // 1.25 by 2 inches
    const unsigned dpi = c.dpi;
    const std::uint32_t sheetLines = 2 * dpi;  // 2 inches
    lld::LLDScanParam param = Param(c.source, c.bits, dpi, 1200, 1200);
    param.moreSheets = 1;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    const bool duplex = c.source == 3;
    const std::uint32_t pixels = dpi;  // one inch
    for (unsigned sheet = 0; sheet < kSheets; ++sheet) {
        ASSERT_EQ(Engine().StartScanCore(false), 1)
            << "sheet " << sheet << " status " << int(Engine().Status());
        if (sheet == 0) {
            // The carriage waits at the feeder's offset and the pick-up roller is down.
            EXPECT_NEAR(Device().CarriagePosition(), c.bits == 24 ? 110 : 95, 4);
            EXPECT_TRUE(Device().PickUpRollerDown());
            Device().ClearTraffic();
        }
        const auto [front, back] = ReadSheet(status.bytesPerLine, duplex);
        EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET) << "sheet " << sheet;
        const sim::TestChart frontChart(11 + sheet, sim::TestChart::Side::Front);
        const Bytes wantFront =
            RenderExpected(frontChart, c.bits, dpi, dpi, 0, 0, pixels, sheetLines);
        const std::uint32_t sideBytes = pixels * c.bits / 8;
        EXPECT_TRUE(front == wantFront)
            << "sheet " << sheet << ": " << FirstDifference(front, wantFront, sideBytes);
        if (duplex) {
            const sim::TestChart backChart(11 + sheet, sim::TestChart::Side::Back);
            const Bytes wantBack =
                RenderExpected(backChart, c.bits, dpi, dpi, 0, 0, pixels, sheetLines);
            EXPECT_TRUE(back == wantBack)
                << "sheet " << sheet << ": " << FirstDifference(back, wantBack, sideBytes);
        }
        if (sheet + 1 == kSheets && c.continuousFeeding) {
            // No start since the first sheet's.
            for (const auto& pairs : RegisterRequests())
                for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
                    EXPECT_FALSE(pairs[i] == protocol::kRegisterStart &&
                                 pairs[i + 1] == protocol::kTriggerValue);
        }
        ASSERT_EQ(Engine().StopScanCore(), 1) << "sheet " << sheet;
        // Under continuous feeding the scan runs on until the last sheet.
        EXPECT_EQ(Engine().ScanRunning(), c.continuousFeeding && sheet + 1 < kSheets);
    }
    // The last sheet is out, the pick-up roller up and the carriage back at its lock.
    EXPECT_FALSE(Device().SheetAtSensorB());
    EXPECT_EQ(Device().SheetsInTray(), 0u);
    EXPECT_FALSE(Device().PickUpRollerDown());
    EXPECT_EQ(Device().MainRegister(protocol::kRegisterControl) & protocol::kScanEnableBit, 0);
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 4);
}

INSTANTIATE_TEST_SUITE_P(Batches, FeederBatch,
                         ::testing::Values(BatchCase{"SimplexContinuous", 1, 24, true},
                                           BatchCase{"GreySimplexContinuous", 1, 8, true},
                                           BatchCase{"DuplexContinuous", 3, 24, true},
                                           BatchCase{"SimplexStartedPerSheet", 1, 24, false},
                                           BatchCase{"DuplexStartedPerSheet", 3, 8, false},
                                           // Grey on two channels.
                                           BatchCase{"GreySimplexAt600", 1, 8, false, 600},
                                           BatchCase{"GreyDuplexAt600", 3, 8, false, 600}),
                         TitleName());

// A stop asked for during a continuous batch: the clutch lets go, so no further sheet is
// picked, and the next page's start waits for one in vain (ADFtimeout's sixth value).
TEST_F(ScanRoadTest, AStopDuringAContinuousBatchEndsItAtTheNextPage) {
    Ready({}, {"Version=", "Version="}, true);
    for (unsigned i = 0; i < 3; ++i)
        Device().LoadSheet(sim::Sheet::Chart(1 + i, 1500, 2400));
    lld::LLDScanParam param = Param(1, 24, 150, 1200, 1200);
    param.moreSheets = 1;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    ASSERT_EQ(Engine().StartScanCore(false), 1);
    Engine().RequestStop();
    ReadPage(Engine().ScanRoad().current.bytesPerLine, 20, 3000);
    ASSERT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    ASSERT_EQ(Engine().StopScanCore(), 1);
    ASSERT_TRUE(Engine().ScanRunning());
    const std::uint64_t start = platform::Clock::NowMs();
    EXPECT_EQ(Engine().StartScanCore(false), 0);
    EXPECT_EQ(Engine().Status(), lld::FB_STOP_BUTTON_PRESSED);
    EXPECT_GE(platform::Clock::NowMs() - start, 5000u);
    EXPECT_LT(platform::Clock::NowMs() - start, 7000u);
    EXPECT_FALSE(Engine().StopRequested());
    EXPECT_EQ(Device().SheetsInTray(), 2u);
    EXPECT_EQ(Engine().StopScanCore(), 1);
    EXPECT_FALSE(Engine().ScanRunning());
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 4);
}

struct LastSheetCase {
    const char* title;
    std::uint8_t moreSheets;
    bool clutchAfterStart;
};

void PrintTo(const LastSheetCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class LastSheetClutch : public ScanRoadTest, public ::testing::WithParamInterface<LastSheetCase> {};

// On the last sheet, with no further sheet at the pick-up roller, the clutch lets go once the
// sheet has had the time to reach the feed roller; otherwise it stays on for the next sheet.
TEST_P(LastSheetClutch, LetsGoOnlyOnTheLastSheet) {
    const LastSheetCase& c = GetParam();
    Ready();
    Device().LoadSheet(sim::Sheet::Chart(5, 1500, 1200));
    lld::LLDScanParam param = Param(1, 24, 150, 1200, 1200);
    param.moreSheets = c.moreSheets;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    const std::uint64_t start = platform::Clock::NowMs();
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    const std::uint64_t took = platform::Clock::NowMs() - start;
    EXPECT_EQ((Device().MainRegister(protocol::kRegisterLampClutch) & 0x40) != 0,
              c.clutchAfterStart);
    if (!c.clutchAfterStart) {
        // 65 x 1.1 x 150 / 25.4 ms for each line of the line time.
        const unsigned lineTime = (Device().MainRegister(0x1E) & 0x0F) + 1u;
        EXPECT_GE(took, static_cast<std::uint64_t>(65 * 1.1 * 150 / 25.4 * lineTime));
    }
    ReadPage(Engine().ScanRoad().current.bytesPerLine, 50, 3000);
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sheets, LastSheetClutch,
                         ::testing::Values(LastSheetCase{"LastSheet", 0, false},
                                           LastSheetCase{"MoreSheetsFollow", 1, true}),
                         TitleName());

struct MoveCurrentCase {
    const char* title;
    bool scanSetUp;
    unsigned bits;
    unsigned dpi;
    unsigned goHome;  // the profile's value at the resolution's index
};

void PrintTo(const MoveCurrentCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class MoveCurrents : public ScanRoadTest, public ::testing::WithParamInterface<MoveCurrentCase> {};

// A move sends the motor currents of the scan's resolution (colour 1200, 600, 400, 300, 200,
// 150, then grey) to both current registers; before any scan, those of 1200-dpi colour.
TEST_P(MoveCurrents, FollowTheScanResolution) {
    const MoveCurrentCase& c = GetParam();
    Ready({}, {"FBGoHomeMotorCurrent=2,2,2,2,2,2,2,2,2,2,2,2",
               "FBGoHomeMotorCurrent=0,1,2,3,1,2,3,0,2,3,0,1"});
    if (c.scanSetUp) {
        ASSERT_EQ(Engine().SetScanParameter(Param(0, c.bits, c.dpi, 1200, 1200)), 1);
    }
    ASSERT_TRUE(Engine().MoveAndWait(600));
    // Go home, fast forward, backward, forward scan: 2 bits each, from the top.
    const auto want = static_cast<std::uint8_t>(c.goHome << 6 | 2 << 4 | 2 << 2 | 1);
    EXPECT_EQ(Device().MainRegister(0x80), want);
    EXPECT_EQ(Device().MainRegister(0xAC), want);
    EXPECT_EQ(Device().MainRegister(0x6B) & 0x70, 0x70);
    EXPECT_EQ(Device().MainRegister(0xAB) & 0x80, 0x80);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, MoveCurrents,
                         ::testing::Values(MoveCurrentCase{"NoScanYet", false, 24, 0, 0},
                                           MoveCurrentCase{"Colour300", true, 24, 300, 3},
                                           MoveCurrentCase{"Colour150", true, 24, 150, 2},
                                           MoveCurrentCase{"Grey150", true, 8, 150, 1}),
                         TitleName());

// --- Failures on virtual time ---

class ScanRoadFailures : public ScanRoadTest {
protected:
    // Until the device has answered `count` bulk reads.
    void WaitForBulkReads(std::size_t count) {
        for (int i = 0; i < 1000; ++i) {
            std::size_t served = 0;
            for (const sim::Transfer& transfer : Device().Traffic())
                served += transfer.kind == sim::TransferKind::BulkIn && transfer.completed ? 1 : 0;
            if (served >= count)
                return;
            Sleep(1);
        }
        FAIL() << "the device served fewer than " << count << " bulk reads";
    }
    void SetUpFeederScan(unsigned source = 1, std::uint8_t moreSheets = 0) {
        // The paper wait shortened to 2 s.
        Ready("", {"ADFtimeout=100,20,", "ADFtimeout=100,2,"});
        lld::LLDScanParam param = Param(source, 24, 150, 1200, 1200);
        param.moreSheets = moreSheets;
        ASSERT_EQ(Engine().SetScanParameter(param), 1);
    }
};

TEST_F(ScanRoadFailures, EmptyFeederIsAJamAfterThePaperWait) {
    SetUpFeederScan();
    const std::uint64_t start = platform::Clock::NowMs();
    EXPECT_EQ(Engine().StartScanCore(false), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_PAPER_JAM);
    // ADFtimeout's second value (here 2 s) on a high-speed link.
    EXPECT_GE(platform::Clock::NowMs() - start, 2000u);
    EXPECT_LT(platform::Clock::NowMs() - start, 4000u);
    // The stop after a failed start reports the failure and cleans up.
    EXPECT_EQ(Engine().StopScanCore(), 0);
    EXPECT_FALSE(Engine().ScanRunning());
}

TEST_F(ScanRoadFailures, OpenCoverDuringThePaperWaitGives104) {
    SetUpFeederScan();
    Device().SetCoverOpen(true);
    EXPECT_EQ(Engine().StartScanCore(false), 0);
    EXPECT_EQ(Engine().Status(), lld::FB_ADF_COVER_OPEN);
}

TEST_F(ScanRoadFailures, StopRequestDuringThePaperWaitGives113) {
    SetUpFeederScan();
    Engine().RequestStop();
    EXPECT_EQ(Engine().StartScanCore(false), 0);
    EXPECT_EQ(Engine().Status(), lld::FB_STOP_BUTTON_PRESSED);
}

// The stop switch held on the scanner during a sheet not already marked the last one: the
// polling thread asks for the stop.
TEST_F(ScanRoadFailures, StopSwitchOnAFeederScanGives113) {
    SetUpFeederScan(1, 1);
    Device().SetStopSwitch(true);
    EXPECT_EQ(Engine().StartScanCore(false), 0);
    EXPECT_EQ(Engine().Status(), lld::FB_STOP_BUTTON_PRESSED);
    EXPECT_TRUE(Engine().StopRequested());
}

TEST_F(ScanRoadFailures, AHungImageReadGives173) {
    Ready();
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 24, 150, 1200, 600)), 1);
    ASSERT_EQ(Engine().StartScanCore(false), 1);
    Device().HangNext(sim::TransferKind::BulkIn, 100);
    Bytes lines(std::size_t{Engine().ScanRoad().current.bytesPerLine} * 4);
    EXPECT_EQ(Engine().ReadScan(lines.data(), static_cast<std::uint32_t>(lines.size())), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_NO_IMAGE_DATA);
    EXPECT_EQ(Engine().StopScanCore(), 0);
    EXPECT_FALSE(Engine().Port().AsyncReadPending());
}

// A feeder read that brings nothing after the page's first lines, with or without continuous
// feeding: an open cover stopped the paper and is named as the paper waits name it; with the
// cover closed the data did not come; with the cable pulled the cover cannot be read either, and
// the scanner does not answer.
struct EmptyReadCase {
    enum class Cause { CoverOpen, ReadsHang, CablePulled };
    const char* title;
    bool continuousFeeding;
    Cause cause;
    std::uint8_t status;
};

void PrintTo(const EmptyReadCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class EmptyFeederRead : public ScanRoadFailures,
                        public ::testing::WithParamInterface<EmptyReadCase> {};

TEST_P(EmptyFeederRead, EndsWithTheCauseAndTheStopCleansUp) {
    using Cause = EmptyReadCase::Cause;
    const EmptyReadCase& c = GetParam();
    Ready({}, {"Version=", "Version="}, c.continuousFeeding);
    Device().LoadSheet(sim::Sheet::Chart(1, 1500, 2400));
    lld::LLDScanParam param = Param(1, 8, 150, 1200, 1200);
    param.moreSheets = 1;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    ASSERT_EQ(Engine().StartScanCore(false), 1);
    Bytes lines(std::size_t{Engine().ScanRoad().current.bytesPerLine} * 20);
    const auto size = static_cast<std::uint32_t>(lines.size());
    ASSERT_EQ(Engine().ReadScan(lines.data(), size), 1);
    switch (c.cause) {
        case Cause::CoverOpen:
            Device().SetCoverOpen(true);
            break;
        case Cause::ReadsHang:
            Device().HangNext(sim::TransferKind::BulkIn, 100);
            break;
        case Cause::CablePulled:
            Device().SetCablePulled(true);
            break;
    }
    // The lines already read ahead are handed out first; the sheet holds 300.
    int result = 1;
    for (int call = 0; call < 15 && result == 1; ++call)
        result = Engine().ReadScan(lines.data(), size);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Engine().Status(), c.status);
    EXPECT_EQ(Engine().StopScanCore(), 0);
    EXPECT_FALSE(Engine().Port().AsyncReadPending());
}

INSTANTIATE_TEST_SUITE_P(
    Reads, EmptyFeederRead,
    ::testing::Values(EmptyReadCase{"CoverOpenedFedContinuously", true,
                                    EmptyReadCase::Cause::CoverOpen, lld::FB_ADF_COVER_OPEN},
                      EmptyReadCase{"CoverOpenedStartedPerSheet", false,
                                    EmptyReadCase::Cause::CoverOpen, lld::FB_ADF_COVER_OPEN},
                      EmptyReadCase{"NoAnswerFedContinuously", true,
                                    EmptyReadCase::Cause::ReadsHang, lld::LLD_NO_IMAGE_DATA},
                      EmptyReadCase{"CablePulledFedContinuously", true,
                                    EmptyReadCase::Cause::CablePulled,
                                    lld::LLD_REGISTER_READ_FAILED},
                      EmptyReadCase{"CablePulledStartedPerSheet", false,
                                    EmptyReadCase::Cause::CablePulled,
                                    lld::LLD_REGISTER_READ_FAILED}),
    TitleName());

TEST_F(ScanRoadFailures, StopWhileAReadIsUnderWayCancelsItBeforeFreeingTheBuffers) {
    Ready();
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 8, 150, 1200, 600)), 1);
    ASSERT_EQ(Engine().StartScanCore(false), 1);
    Bytes lines(std::size_t{Engine().ScanRoad().current.bytesPerLine} * 4);
    // The first read fills both halves; once the device has served both, the next fill
    // (started by the second read) hangs.
    Device().ClearTraffic();
    ASSERT_EQ(Engine().ReadScan(lines.data(), static_cast<std::uint32_t>(lines.size())), 1);
    WaitForBulkReads(2);
    Device().HangNext(sim::TransferKind::BulkIn, 100);
    ASSERT_EQ(Engine().ReadScan(lines.data(), static_cast<std::uint32_t>(lines.size())), 1)
        << int(Engine().Status());
    ASSERT_TRUE(Engine().Port().AsyncReadPending());
    EXPECT_EQ(Engine().StopScanCore(), 1);
    EXPECT_FALSE(Engine().Port().AsyncReadPending());
    EXPECT_TRUE(Engine().ScanRoad().halves.empty());
}

// An engine that goes (TerminateDriver) or a scan started again while a read is under way
// first ends the read, so that nothing writes into the buffers that go.
TEST_F(ScanRoadFailures, ANewStartOrTheEngineEndingCancelsAReadUnderWay) {
    Ready();
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 8, 150, 1200, 600)), 1);
    ASSERT_EQ(Engine().StartScanCore(false), 1);
    Bytes lines(std::size_t{Engine().ScanRoad().current.bytesPerLine} * 4);
    ASSERT_EQ(Engine().ReadScan(lines.data(), static_cast<std::uint32_t>(lines.size())), 1);
    ASSERT_TRUE(Engine().Port().AsyncReadPending());
    ASSERT_EQ(Engine().StartScanCore(false), 1);
    EXPECT_FALSE(Engine().Port().AsyncReadPending());
    ASSERT_EQ(Engine().ReadScan(lines.data(), static_cast<std::uint32_t>(lines.size())), 1);
    ASSERT_TRUE(Engine().Port().AsyncReadPending());
    engine_.reset();
    EXPECT_FALSE(port_->AsyncReadPending());
}

TEST_F(ScanRoadFailures, BadReadsAreRefusedWith151) {
    Ready();
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 24, 150, 1200, 600)), 1);
    Bytes line(Engine().ScanRoad().block->bytesPerLine + 1);
    // Before the start, then half a line, nothing and no buffer.
    EXPECT_EQ(Engine().ReadScan(line.data(), static_cast<std::uint32_t>(line.size() - 1)), 0);
    ASSERT_EQ(Engine().StartScanCore(false), 1);
    EXPECT_EQ(Engine().ReadScan(line.data(), static_cast<std::uint32_t>(line.size())), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_INVALID_PARAMETER);
    EXPECT_EQ(Engine().ReadScan(line.data(), 0), 0);
    EXPECT_EQ(Engine().ReadScan(nullptr, static_cast<std::uint32_t>(line.size() - 1)), 0);
    // A flatbed scan has no sides.
    EXPECT_EQ(Engine().DuplexReadScan(line.data(), 3, line.data()), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_INVALID_PARAMETER);
    EXPECT_EQ(Engine().StopScanCore(), 1);
}

TEST_F(ScanRoadFailures, AJammedSheetStopsTheReadAtTheFeederLimit) {
    // A sheet longer than ADFDimension's jam limit (16 inches).
    SetUpFeederScan();
    Device().LoadSheet(sim::Sheet::Chart(1, 1500, 24000));
    ASSERT_EQ(Engine().SetScanParameter(Param(1, 8, 75, 1200, 1200)), 1);
    ASSERT_EQ(Engine().StartScanCore(false), 1);
    Bytes lines(std::size_t{Engine().ScanRoad().current.bytesPerLine} * 100);
    int result = 1;
    for (int i = 0; i < 40 && result == 1; ++i)
        result = Engine().ReadScan(lines.data(), static_cast<std::uint32_t>(lines.size()));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_PAPER_JAM);
    EXPECT_TRUE(Engine().ScanRoad().jamMark);
}

}  // namespace
}  // namespace tovex::test
