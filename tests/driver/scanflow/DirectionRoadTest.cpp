// Text-direction recognition through the whole road in this process, as an application scans:
// the model's driver over the built virtual scanner, the low-level driver and the image
// libraries (the direction recogniser among them), the simulated scanner plugged into a port of
// the test process, on the auto-advancing clock. The sheet printed upside down is re-scanned for
// the recogniser, recognised as turned half round (RecognizedAngle 3, which the application
// hears with the page), and comes out upright at 100 dpi grey: its ink lies where the sheet's
// turned rendering has it, not where the sheet has it. The page's end releases the page the
// scanner kept for the re-scans. In a two-sided batch each side is re-scanned and recognised on
// its own: the back's page, which comes with the sheet's one scan, is the back's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ScanGeometry.h"
#include "SimulatedRoad.h"
#include "support/ParameterNames.h"

namespace direction_road_test {

constexpr WORD RecognizeDirectionTag = 0x0730;
constexpr WORD ScanAheadTag = 0x050D;
constexpr LONG PageResolution = 100;

using tovex::test::RoadPage;

// Which quarter-inch cells of a grey page (brightness, 0 black) hold ink: at least 4 of their
// 625 pixels darker than half.
constexpr std::uint32_t Cell = 25;
std::vector<bool> InkCells(const std::vector<std::uint8_t>& grey, std::uint32_t width,
                           std::uint32_t length) {
    const std::uint32_t columns = width / Cell;
    const std::uint32_t rows = length / Cell;
    std::vector<bool> cells(std::size_t{columns} * rows);
    for (std::uint32_t row = 0; row < rows; ++row)
        for (std::uint32_t column = 0; column < columns; ++column) {
            int dark = 0;
            for (std::uint32_t y = row * Cell; y < (row + 1) * Cell; ++y)
                for (std::uint32_t x = column * Cell; x < (column + 1) * Cell; ++x)
                    dark += grey[std::size_t{y} * width + x] < 128 ? 1 : 0;
            cells[std::size_t{row} * columns + column] = dark >= 4;
        }
    return cells;
}

std::size_t Differing(const std::vector<bool>& a, const std::vector<bool>& b) {
    std::size_t count = 0;
    for (std::size_t index = 0; index < a.size(); ++index)
        count += a[index] != b[index] ? 1 : 0;
    return count;
}

class DirectionRoad : public tovex::test::SimulatedRoadTest {
protected:
    void SetUp() override {
        SimulatedRoadTest::SetUp();
        // The page filter and the recogniser.
        InstallLibraries({"Vantrel.dll", "Orvand.dll"});
    }
    // One page of a one-sided batch.
    RoadPage ScanOnePage() {
        RoadPage page;
        BeginBatch(page);
        ReadPage(page);
        EXPECT_EQ(page.end, PIX_ERR_ENDZONE);
        EndBatch();
        return page;
    }
};

TEST_F(DirectionRoad, TheUpsideDownSheetIsRecognisedAndComesOutUpright) {
    std::string error;
    const std::optional<tovex::sim::Sheet> sheet =
        tovex::sim::MakeNamedSheet("upside-down", 1, error);
    ASSERT_TRUE(sheet) << error;
    scanner->Controller().LoadNumberedSheet([&](unsigned) { return *sheet; });
    StartVob();
    const LONG resolution[2] = {PageResolution, 1};
    for (WORD tag : {WORD{282}, WORD{283}})
        ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(resolution)), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, 277, 1), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 8), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, RecognizeDirectionTag, 1), 0);
    TraceOn();

    const RoadPage page = ScanOnePage();
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    // The recogniser read the sheet as turned half round, once, and the application heard its
    // code with the page, after the side (the front).
    EXPECT_EQ(LogLinesWith("CRecognizeDirection return 0 (direction=180)").size(), 1u);
    const std::vector<std::pair<WORD, LONG>> endTags = {{IsisTag::LastPageSide, 0},
                                                        {IsisTag::RecognizedAngle, 3}};
    EXPECT_EQ(page.endTags, endTags);
    // The page the scanner kept for the re-scans was released once, at the page's end, and
    // nothing of the batch stays with the driver.
    EXPECT_EQ(LogLinesWith("ReSampling Front Counter Clear").size(), 1u);
    EXPECT_EQ(vob->m_Commands.m_lReSamplingFrontCounter, 0);
    ExpectNothingLeft();
    ASSERT_EQ(page.bits, 8);
    ASSERT_GT(page.width, 0);
    ASSERT_GT(page.length, 0);
    const auto width = static_cast<std::uint32_t>(page.width);
    const auto length = static_cast<std::uint32_t>(page.length);
    ASSERT_EQ(page.pixels.size(), std::size_t{width} * length);
    const std::vector<std::uint8_t> brightness = page.Brightness();

    // The sheet as the feeder's sensor sees it at the page's size, and that rendering turned half
    // round: the page must match the turned one.
    tovex::sim::ScanGeometry geometry;
    geometry.flatbed = false;
    geometry.bits = 8;
    geometry.channels = 1;
    geometry.xDpi = PageResolution;
    geometry.yDpi = PageResolution;
    geometry.windowPixels = width;
    std::vector<std::uint8_t> scanned(std::size_t{width} * length);
    for (std::uint32_t line = 0; line < length; ++line)
        geometry.RenderLine(*sheet->front, nullptr, sheet->width, sheet->length, line,
                            std::span(scanned).subspan(std::size_t{line} * width, width));
    std::vector<std::uint8_t> turned(scanned.rbegin(), scanned.rend());
    const std::vector<bool> cells = InkCells(brightness, width, length);
    const std::vector<bool> upright = InkCells(turned, width, length);
    const std::vector<bool> asFed = InkCells(scanned, width, length);
    ASSERT_FALSE(cells.empty());
    const std::size_t fromUpright = Differing(cells, upright);
    const std::size_t fromFed = Differing(cells, asFed);
    EXPECT_LE(fromUpright * 50, cells.size()) << fromUpright << " of " << cells.size();
    EXPECT_GT(fromFed, 4 * fromUpright) << fromFed << " of " << cells.size();
}

// A duplex batch of sheets whose fronts are printed upside down and whose backs carry the marks
// alone, fed one sheet a batch or continuously (scan-ahead: the scanner feeds the next sheet while
// the pages of this one are re-scanned).
struct DuplexRow {
    std::string title;
    LONG scanAhead;
    unsigned sheets;
};

void PrintTo(const DuplexRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class DirectionDuplex : public DirectionRoad, public ::testing::WithParamInterface<DuplexRow> {};

TEST_P(DirectionDuplex, EachPageOfADuplexBatchIsRecognisedOnItsOwnSide) {
    const DuplexRow& row = GetParam();
    LoadNamedSheets("upside-down", row.sheets);
    StartGrey(ScanTypeDuplex, PageResolution);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, RecognizeDirectionTag, 1), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanAheadTag, row.scanAhead), 0);
    TraceOn();
    RoadPage page;
    BeginBatch(page);
    std::vector<std::string> pages;
    std::vector<std::vector<std::pair<WORD, LONG>>> ends;
    const unsigned count = 2 * row.sheets;
    for (unsigned index = 0; index < count; ++index) {
        ReadPage(page);
        ASSERT_TRUE(page.IsWhole()) << "page " << index << " ended with " << page.end;
        ends.push_back(page.endTags);
        // A front comes out turned half round, its marks with it: turned back, they read again.
        if (index % 2 == 0)
            std::reverse(page.pixels.begin(), page.pixels.end());
        pages.push_back(tovex::test::RoadSheetAndSide(page));
        if (index + 1 < count)
            ASSERT_EQ(PageLoaded(), PageLoadedPage) << "after page " << index;
    }
    ReadPage(page);
    EXPECT_EQ(page.end, PIX_ERR_NOPAGE);
    EndBatch();

    std::vector<std::string> sides;
    for (unsigned sheet = 1; sheet <= row.sheets; ++sheet)
        for (const char* side : {"F", "B"})
            sides.push_back(side + std::to_string(sheet));
    EXPECT_EQ(pages, sides);
    // Each side was re-scanned for the recogniser on its own: the fronts read as turned half
    // round (3), the backs, which hold no text, as not recognised (0), not as their fronts.
    EXPECT_EQ(LogLinesWith("CRecognizeDirection return 0 (direction=180)").size(), row.sheets);
    EXPECT_EQ(LogLinesWith("CRecognizeDirection return").size(), count);
    using EndTags = std::vector<std::pair<WORD, LONG>>;
    const EndTags front = {{IsisTag::LastPageSide, 0}, {IsisTag::RecognizedAngle, 3}};
    const EndTags back = {{IsisTag::LastPageSide, 1}, {IsisTag::RecognizedAngle, 0}};
    std::vector<EndTags> expectedEnds;
    for (unsigned sheet = 0; sheet < row.sheets; ++sheet) {
        expectedEnds.push_back(front);
        expectedEnds.push_back(back);
    }
    EXPECT_EQ(ends, expectedEnds);
    // Each page's end released the page the scanner kept of its own side: every sheet's front
    // and back once each.
    EXPECT_EQ(LogLinesWith("ReSampling Front Counter Clear").size(), row.sheets);
    EXPECT_EQ(LogLinesWith("ReSampling Back Counter Clear").size(), row.sheets);
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    ExpectNothingLeft();
}

const DuplexRow DuplexRows[] = {
    {"one sheet a batch", 0, 2},
    {"fed continuously", 1, 3},
};

INSTANTIATE_TEST_SUITE_P(Rows, DirectionDuplex, ::testing::ValuesIn(DuplexRows),
                         tovex::test::TitleName());

}  // namespace direction_road_test
