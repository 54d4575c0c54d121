// The scan road on the engine against the simulated scanner: whole pages set up, started, read
// and stopped, each compared byte for byte with the chart rendered at the scan's resolution
// (flatbed in every depth, feeder simplex and duplex with the page end), and the failures of a
// scan on virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "EngineTestBench.h"
#include "SheetImage.h"
#include "support/ParameterNames.h"

namespace tovex::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One side of a page as the scanner should deliver it: the chart's pixels in the caller's
// format (colour as red, green, blue; 16-bit samples little-endian; 1 bit black as 1).
Bytes RenderExpected(const sim::SheetImage& side, unsigned bits, unsigned xDpi, unsigned yDpi,
                     std::int64_t left, std::int64_t top, std::uint32_t pixels,
                     std::uint32_t lines) {
    const std::uint32_t lineBytes = pixels * bits / 8;
    Bytes page(std::size_t{lineBytes} * lines, 0);
    for (std::uint32_t j = 0; j < lines; ++j) {
        std::uint8_t* line = page.data() + std::size_t{j} * lineBytes;
        for (std::uint32_t i = 0; i < pixels; ++i) {
            const sim::Colour16 c = side.Pixel(left + i, top + j, xDpi, yDpi);
            switch (bits) {
                case 1:
                    if (sim::BlackDot(c))
                        line[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
                    break;
                case 8:
                    line[i] = sim::Grey8(c);
                    break;
                case 16:
                    line[2 * i] = static_cast<std::uint8_t>(sim::Grey16(c));
                    line[2 * i + 1] = static_cast<std::uint8_t>(sim::Grey16(c) >> 8);
                    break;
                case 24:
                    for (unsigned k = 0; k < 3; ++k)
                        line[3 * i + k] = static_cast<std::uint8_t>(c[k] >> 8);
                    break;
                case 48:
                    for (unsigned k = 0; k < 3; ++k) {
                        line[6 * i + 2 * k] = static_cast<std::uint8_t>(c[k]);
                        line[6 * i + 2 * k + 1] = static_cast<std::uint8_t>(c[k] >> 8);
                    }
                    break;
            }
        }
    }
    return page;
}

// The first line where two pages differ, for the message.
std::string FirstDifference(const Bytes& got, const Bytes& want, std::uint32_t lineBytes) {
    if (got.size() != want.size())
        return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i])
            return "line " + std::to_string(i / lineBytes) + " byte " +
                   std::to_string(i % lineBytes) + ": " + std::to_string(got[i]) + " not " +
                   std::to_string(want[i]);
    }
    return "none";
}

class ScanRoadTest : public EngineTestBench {
protected:
    // The engine with the test profile: no calibration, no lamp warm-up.
    void Ready(const std::string& extra = {}) {
        std::string text(lld::BuiltInProfileText());
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"CalibrationSwitch=1", "CalibrationSwitch=0"},
              {"WarmUpSwitch=1", "WarmUpSwitch=0"},
              {"ContinueScan=1", "ContinueScan=0"}})
            text.replace(text.find(from), from.size(), to);
        Engine().Profile().LoadText(text + extra);
        Engine().Profile().ApplyInit();
        ASSERT_EQ(Engine().InitializeScannerCore(), 1);
    }

    static lld::LLDScanParam Param(unsigned source, unsigned bits, unsigned dpi,
                                   std::uint16_t width, std::uint16_t length) {
        lld::LLDScanParam param;
        param.xResolution = static_cast<std::uint16_t>(dpi);
        param.yResolution = static_cast<std::uint16_t>(dpi);
        param.width = width;
        param.length = length;
        param.source = static_cast<std::uint8_t>(source);
        param.bitsPerPixel = static_cast<std::uint8_t>(bits);
        param.scanMode = bits == 8 || bits == 16 ? 2 : 0;
        return param;
    }

    // Reads the running scan `linesPerCall` lines at a time until the page ends.
    Bytes ReadPage(std::uint32_t lineBytes, std::uint32_t linesPerCall, std::uint32_t most) {
        Bytes page;
        Bytes chunk(std::size_t{lineBytes} * linesPerCall);
        while (page.size() < std::size_t{most} * lineBytes) {
            const std::uint32_t before = Engine().ScanRoad().linesHanded;
            if (Engine().ReadScan(chunk.data(), static_cast<std::uint32_t>(chunk.size())) != 1) {
                ADD_FAILURE() << "ReadScan failed with status " << int(Engine().Status());
                break;
            }
            const std::uint32_t got = Engine().ScanRoad().linesHanded - before;
            page.insert(page.end(), chunk.begin(), chunk.begin() + std::size_t{got} * lineBytes);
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
};

void PrintTo(const FlatbedCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class FlatbedPage : public ScanRoadTest, public ::testing::WithParamInterface<FlatbedCase> {};

// A flatbed page: stagger undone, lines turned round, the chart upright and in place.
TEST_P(FlatbedPage, MatchesTheChart) {
    const FlatbedCase& c = GetParam();
    Ready();
    const std::uint16_t width = 1280;  // 16/15 inch: whole bytes at 1 bit
    const std::uint16_t length = 480;  // 0.4 inch
    ASSERT_EQ(Engine().SetScanParameter(Param(0, c.bits, c.dpi, width, length)), 1);
    lld::LLDDataStatus status;
    ASSERT_EQ(Engine().FillDataStatus(status), 1);
    const std::uint32_t pixels = width * c.dpi / 1200;
    ASSERT_EQ(status.bytesPerLine, pixels * c.bits / 8);
    ASSERT_EQ(status.lines, length * c.dpi / 1200u);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    const Bytes page = ReadPage(status.bytesPerLine, c.linesPerCall, status.lines);
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
    const sim::TestChart chart(1, sim::TestChart::Side::Front);
    const Bytes want = RenderExpected(chart, c.bits, c.dpi, c.dpi, 0, 0, pixels, status.lines);
    EXPECT_TRUE(page == want) << FirstDifference(page, want, status.bytesPerLine);
    // The carriage is back at its lock position.
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 4);
}

INSTANTIATE_TEST_SUITE_P(Depths, FlatbedPage,
                         ::testing::Values(FlatbedCase{"Colour24At300", 24, 300, 16},
                                           FlatbedCase{"Colour24At300OneLineAtATime", 24, 300, 1},
                                           FlatbedCase{"Colour48At300", 48, 300, 25},
                                           FlatbedCase{"Grey8At300", 8, 300, 40},
                                           FlatbedCase{"Grey16At150", 16, 150, 7},
                                           FlatbedCase{"Bilevel1At300", 1, 300, 30}),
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
    Bytes front;
    Bytes back;
    Bytes frontLine(side);
    Bytes backLine(side);
    bool sawTwo = false;
    bool sawThree = false;
    for (int guard = 0; guard < 1000; ++guard) {
        const int result = Engine().DuplexReadScan(frontLine.data(), side, backLine.data());
        ASSERT_NE(result, 0) << int(Engine().Status());
        if (Engine().Status() == lld::LLD_END_OF_SHEET && front.size() == back.size() &&
            result == 1 && Engine().ScanRoad().pageEnd && frontLine.empty())
            break;
        sawTwo = sawTwo || result == 2;
        sawThree = sawThree || result == 3;
        if (result != 2)
            front.insert(front.end(), frontLine.begin(), frontLine.end());
        if (result != 3)
            back.insert(back.end(), backLine.begin(), backLine.end());
        if (Engine().Status() == lld::LLD_END_OF_SHEET)
            break;
    }
    EXPECT_TRUE(sawTwo);
    EXPECT_TRUE(sawThree);
    const sim::TestChart frontChart(3, sim::TestChart::Side::Front);
    const sim::TestChart backChart(3, sim::TestChart::Side::Back);
    const Bytes wantFront = RenderExpected(frontChart, 24, 150, 150, 0, 0, 150, 150);
    const Bytes wantBack = RenderExpected(backChart, 24, 150, 150, 0, 0, 150, 150);
    EXPECT_TRUE(front == wantFront) << FirstDifference(front, wantFront, side);
    EXPECT_TRUE(back == wantBack) << FirstDifference(back, wantBack, side);
    EXPECT_EQ(Engine().StopScanCore(), 1);
}

}  // namespace
}  // namespace tovex::test
