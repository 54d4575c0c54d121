// One-bit pages through the maker's driver in this process, as an application scans them: the
// model's driver over the built virtual scanner, the low-level driver's wrapper and library and
// the image library, the simulated scanner plugged into a port of the test process, on the
// auto-advancing clock. A page is read as its photometric interpretation says (0: 1 is black;
// 1: 1 is white): the simulator's blank sheet must come out as white paper, and a printed chart
// sheet with its marks dark, where the chart's marks tell its sheet and side.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SimulatedRoad.h"
#include "support/ParameterNames.h"

namespace bitonal_road {

using tovex::test::ChartSheetPage;
using tovex::test::SheetAndSide;

using tovex::test::RoadPage;

// A one-bit page as the application sees it, turned into brightness (0 black, 255 white) as
// its photometric interpretation says, and its count of black pixels.
struct SeenPage {
    ChartSheetPage page;
    std::size_t black = 0;
    std::string fault;  // why the page could not be read, or empty
};

SeenPage See(const RoadPage& tags) {
    const std::vector<BYTE>& data = tags.pixels;
    SeenPage seen;
    if (tags.bits != 1 || (tags.photometric != 0 && tags.photometric != 1)) {
        seen.fault = "bits " + std::to_string(tags.bits) + ", photometric " +
                     std::to_string(tags.photometric);
        return seen;
    }
    const std::size_t lineBytes = (static_cast<std::size_t>(tags.width) + 7) / 8;
    if (tags.width <= 0 || data.size() % lineBytes != 0) {
        seen.fault = "not whole lines";
        return seen;
    }
    // Photometric 0 (white is zero): a set bit is black.
    const bool setIsBlack = tags.photometric == 0;
    seen.page.width = static_cast<std::uint32_t>(tags.width);
    seen.page.length = static_cast<std::uint32_t>(data.size() / lineBytes);
    seen.page.pixels.reserve(static_cast<std::size_t>(seen.page.width) * seen.page.length);
    for (std::uint32_t y = 0; y < seen.page.length; ++y)
        for (std::uint32_t x = 0; x < seen.page.width; ++x) {
            const bool set = (data[y * lineBytes + x / 8] >> (7 - x % 8) & 1) != 0;
            const bool black = set == setIsBlack;
            seen.black += black ? 1 : 0;
            seen.page.pixels.push_back(black ? 0 : 255);
        }
    return seen;
}

class BitonalRoad : public tovex::test::SimulatedRoadTest {
protected:
    // The driver started for one-sided feeder pages at 100 dpi, one bit.
    void StartFeederBitonal() {
        StartGrey(ScanTypeFeeder, 100);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 1), 0);
    }
    // The first page of a batch as the application receives it.
    SeenPage ScanOnePage() {
        RoadPage page;
        BeginBatch(page);
        ReadPage(page);
        SeenPage seen;
        if (!page.IsWhole())
            seen.fault = "the page ended with " + std::to_string(page.end);
        else
            seen = See(page);
        EndBatch();
        return seen;
    }
};

// The sheet in the feeder and what its one-bit page must show: its sheet and side by the chart's
// marks ("no side mark" for a blank sheet), and at most this share of black pixels (in
// thousandths): none for the blank sheet, whose faint specks are light, and less than half for
// the chart (its page of inverted bits is seven tenths black, a blank sheet's all black).
struct BitonalRow {
    std::string title;
    const char* named;  // a named sheet of the simulator, or null for chart sheet 1
    std::string tell;
    std::size_t blackPerMille;
};

void PrintTo(const BitonalRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class BitonalRows : public BitonalRoad, public ::testing::WithParamInterface<BitonalRow> {};

TEST_P(BitonalRows, TheOneBitPageShowsPaperWhiteAndInkDarkUnderItsPhotometricInterpretation) {
    const BitonalRow& row = GetParam();
    if (row.named != nullptr)
        LoadNamedSheets(row.named);
    else
        Obey("sheets 1");
    StartFeederBitonal();
    const SeenPage seen = ScanOnePage();
    ASSERT_EQ(seen.fault, "");
    const std::size_t pixels = seen.page.pixels.size();
    ASSERT_GT(pixels, 0u);
    EXPECT_EQ(SheetAndSide(seen.page), row.tell);
    EXPECT_LE(seen.black * 1000, row.blackPerMille * pixels)
        << seen.black << " black pixels of " << pixels;
}

const BitonalRow BitonalRowsTable[] = {
    {"blank sheet", "blank", "no side mark", 0},
    {"chart sheet", nullptr, "F1", 500},
};

INSTANTIATE_TEST_SUITE_P(Rows, BitonalRows, ::testing::ValuesIn(BitonalRowsTable),
                         tovex::test::TitleName());

}  // namespace bitonal_road
