// Automatic size through the whole road in this process: the model's driver over the built
// virtual scanner, the low-level driver and the image library, the simulated scanner plugged
// into a port of the test process, on the auto-advancing clock. A named sheet smaller than the
// feeder's width lies on the black backing; with TagAutoSize on its page comes at the sheet's
// own size, the backing cut away at every border. Scanned on both sides, the back's page, which
// comes with the sheet's one scan, is cut to the sheet as the front's is.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SimulatedRoad.h"
#include "support/ParameterNames.h"

namespace auto_size_road_test {

using tovex::test::RoadPage;
using tovex::test::SimulatedRoadTest;

constexpr WORD AutoSizeTag = 0x057B;
constexpr double MillimetresPerInch = 25.4;
// Below this a grey pixel is the backing, not the white paper.
constexpr int BackingLevel = 96;
// The scan types of the feeder's front alone and of both sides.
constexpr LONG FeederFront = 3;
constexpr LONG BothSides = 4;

struct SizeRow {
    std::string title;
    std::string sheet;  // the named sheet in the feeder
    LONG resolution;
    double widthMm;   // the sheet across the path
    double lengthMm;  // and along it
    double slackMm;   // how far the page may be off the sheet's size (with the margin)
    std::vector<std::pair<WORD, LONG>> settings;  // besides TagAutoSize
    LONG scanType = FeederFront;
    std::vector<std::string> sides;  // the pages' sheets and sides by their marks, when read
};

void PrintTo(const SizeRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

// The page at the sheet's own size, its margin (Marginmm on every side) and a little more
// apart; every line and column at the borders is the paper's, none the backing's.
void ExpectTheSheetAlone(const RoadPage& page, const SizeRow& row, LONG marginMm) {
    ASSERT_EQ(page.bits, 8);
    ASSERT_GT(page.width, 0);
    ASSERT_EQ(page.pixels.size(),
              static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.length));
    const auto pixels = [&row](double mm) { return mm * row.resolution / MillimetresPerInch; };
    const double slack = pixels(row.slackMm + 2.0 * marginMm);
    EXPECT_NEAR(page.width, pixels(row.widthMm), slack);
    EXPECT_NEAR(page.length, pixels(row.lengthMm), slack);
    // The dark pixels of each border line (top, bottom, left, right): the paper's own ink is a
    // few (the sheet's ruler ticks, a tenth of an inch apart along its top edge, one at its
    // left edge), a strip of backing left would be the whole line.
    std::vector<int> dark(4, 0);
    for (LONG x = 0; x < page.width; ++x) {
        dark[0] += page.At(x, 0) < BackingLevel ? 1 : 0;
        dark[1] += page.At(x, page.length - 1) < BackingLevel ? 1 : 0;
    }
    for (LONG y = 0; y < page.length; ++y) {
        dark[2] += page.At(0, y) < BackingLevel ? 1 : 0;
        dark[3] += page.At(page.width - 1, y) < BackingLevel ? 1 : 0;
    }
    const std::vector<LONG> extent = {page.width, page.width, page.length, page.length};
    for (std::size_t border = 0; border < dark.size(); ++border)
        EXPECT_LT(dark[border] * 4, extent[border]) << "border " << border;
}

class AutoSizeRoad : public SimulatedRoadTest, public ::testing::WithParamInterface<SizeRow> {
protected:
    // The batch's pages of its one sheet (one side or both), each read whole; the batch then
    // ends with the feeder empty.
    std::vector<RoadPage> ScanOneSheet(std::size_t count) {
        std::vector<RoadPage> pages;
        RoadPage page;
        BeginBatch(page);
        for (std::size_t index = 0; index < count; ++index) {
            ReadPage(page);
            EXPECT_EQ(page.end, PIX_ERR_ENDZONE) << "page " << index;
            pages.push_back(page);
            const LONG loaded = PageLoaded();
            if (index + 1 < count)
                EXPECT_EQ(loaded, PageLoadedPage) << "after page " << index;
        }
        EXPECT_EQ(IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0)), PIX_ERR_NOPAGE);
        EndBatch();
        return pages;
    }
};

// Each page of the sheet (its front, or front and back) at the sheet's own size with no backing
// at its borders, each side once, and nothing of the batch left with the driver.
TEST_P(AutoSizeRoad, ThePageIsTheSheetWithNoBackingAtItsBorders) {
    const SizeRow& row = GetParam();
    LoadNamedSheets(row.sheet);
    StartGrey(row.scanType, row.resolution);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, AutoSizeTag, 1), 0);
    for (const auto& [tag, value] : row.settings)
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, tag, value), 0) << tag;
    TraceOn();
    const LONG marginMm = vob->Marginmm.GetLong(0);
    const std::size_t count = row.scanType == BothSides ? 2 : 1;
    const std::vector<RoadPage> pages = ScanOneSheet(count);
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    ASSERT_EQ(pages.size(), count);
    std::vector<std::string> sides;
    for (std::size_t index = 0; index < count; ++index) {
        SCOPED_TRACE("page " + std::to_string(index));
        const RoadPage& page = pages[index];
        ExpectTheSheetAlone(page, row, marginMm);
        sides.push_back(tovex::test::RoadSheetAndSide(page));
    }
    if (!row.sides.empty())
        EXPECT_EQ(sides, row.sides);
    ExpectNothingLeft();
}

// The A5 sheet at the smallest resolution that shows its size within 2 mm; the card at 300 dpi,
// where it is 602 x 1051 pixels, within 2 pixels; the A5 sheet on both sides as on one.
const SizeRow SizeRows[] = {
    {"A5 sheet at 100 dpi", "size=A5", 100, 148, 210, 2.0, {}, FeederFront, {"F1"}},
    {"A5 sheet duplex at 100 dpi", "size=A5", 100, 148, 210, 2.0, {}, BothSides, {"F1", "B1"}},
    {"card at 300 dpi",
     "size=card",
     300,
     51,
     89,
     2 * MillimetresPerInch / 300,
     {},
     FeederFront,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Sheets, AutoSizeRoad, ::testing::ValuesIn(SizeRows),
                         tovex::test::TitleName());

}  // namespace auto_size_road_test
