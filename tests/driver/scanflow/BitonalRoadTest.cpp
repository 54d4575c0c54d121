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

#include "BitonalPages.h"
#include "SimulatedRoad.h"
#include "support/ParameterNames.h"

namespace bitonal_road {

using tovex::test::RoadPage;
using tovex::test::See;
using tovex::test::SeenPage;
using tovex::test::SheetAndSide;

// Text enhancement on (the application's switch) in the mode that binarises through the
// background-estimating library, Tolmaric_Ex.dll.
constexpr WORD TextEnhancedTag = 0x1310;
constexpr WORD TextEnhancedModeTag = 0x0738;
constexpr LONG BackgroundBinarisation = 1;

class BitonalRoad : public tovex::test::SimulatedRoadTest {
protected:
    // The driver started for one-sided feeder pages at 100 dpi, one bit.
    void StartFeederBitonal() {
        StartGrey(ScanTypeFeeder, 100);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 1), 0);
    }
    // Text enhancement on: the driver binarises the scanner's grey page itself.
    void TextEnhanced() {
        InstallLibraries({"Tolmaric_Ex.dll"});
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, TextEnhancedTag, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, TextEnhancedModeTag, BackgroundBinarisation), 0);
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
// the chart (its page of inverted bits is seven tenths black, a blank sheet's all black). With
// text enhancement the same holds of the driver's own binarisation, the background-estimating
// one, which takes the blank sheet's last line, where the sheet's trailing edge meets the
// backing, for ink (one line of the page: under a thousandth of it).
struct BitonalRow {
    std::string title;
    const char* named;  // a named sheet of the simulator, or null for chart sheet 1
    bool textEnhanced;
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
    if (row.textEnhanced)
        TextEnhanced();
    const SeenPage seen = ScanOnePage();
    ASSERT_EQ(seen.fault, "");
    const std::size_t pixels = seen.page.pixels.size();
    ASSERT_GT(pixels, 0u);
    EXPECT_EQ(SheetAndSide(seen.page), row.tell);
    EXPECT_LE(seen.black * 1000, row.blackPerMille * pixels)
        << seen.black << " black pixels of " << pixels;
}

const BitonalRow BitonalRowsTable[] = {
    {"blank sheet", "blank", false, "no side mark", 0},
    {"chart sheet", nullptr, false, "F1", 500},
    {"blank sheet with text enhancement", "blank", true, "no side mark", 1},
    {"chart sheet with text enhancement", nullptr, true, "F1", 500},
};

INSTANTIATE_TEST_SUITE_P(Rows, BitonalRows, ::testing::ValuesIn(BitonalRowsTable),
                         tovex::test::TitleName());

// Text enhancement asks for the background-estimating library; where it is not installed the
// page fails for want of its binariser (-4500), and nothing of the failed page stays with the
// driver or leaks (the filter thread ends after the error; LeakSanitizer watches the process).
TEST_F(BitonalRoad, APageWhoseBinariserIsMissingFailsAndLeavesNothing) {
    Obey("sheets 1");
    StartFeederBitonal();
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, TextEnhancedTag, 1), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, TextEnhancedModeTag, BackgroundBinarisation), 0);
    RoadPage page;
    BeginBatch(page);
    ReadPage(page);
    EndBatch();
    EXPECT_EQ(page.end, PIX_ERR_NOMEM);
    ExpectNothingLeft();
}

}  // namespace bitonal_road
