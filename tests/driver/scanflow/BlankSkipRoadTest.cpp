// The blank-page skip through the maker's driver in this process, as an application scans: the
// model's driver over the built virtual scanner, the low-level driver's wrapper and library and
// the image library, the simulated scanner plugged into a port of the test process, on the
// auto-advancing clock. The feeder holds the simulator's blank sheets (faint specks on white
// paper, the black backing past their edges) and a printed chart sheet; one-sided pages at
// 100 dpi grey are told by the chart's marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimulatedRoad.h"
#include "support/ParameterNames.h"

namespace blank_skip_road {

using tovex::test::RoadPage;

constexpr WORD BlankSkipTag = 0x1540;

struct Batch {
    std::vector<std::string> pages;  // each whole page's sheet and side ("F4")
    LONG end = 0;                    // the code that ended the batch
};

class BlankSkipRoad : public tovex::test::SimulatedRoadTest {
protected:
    // One batch as an application scans it: pages until the feeder holds none or a message
    // fails; a page counts once its data have ended.
    Batch RunBatch() {
        Batch batch;
        RoadPage page;
        BeginBatch(page);
        for (int index = 0; index < 10; ++index) {
            ReadPage(page);
            if (!page.IsWhole()) {
                batch.end = page.end;
                break;
            }
            EXPECT_EQ(page.bits, 8);
            batch.pages.push_back(tovex::test::RoadSheetAndSide(page));
            if (PageLoaded() != PageLoadedPage) {
                batch.end = IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0));
                break;
            }
        }
        EndBatch();
        return batch;
    }
};

// The feeder holds three blank sheets and then a printed one (chart 4). With blank skip the
// scanner's own image of each blank sheet is judged by the driver, dropped, and the next sheet
// taken: the batch gives the printed sheet's page alone. Without it every sheet is a page.
struct BlankSkipRow {
    std::string title;
    LONG blankSkip;                  // TagBlankSkip
    std::vector<std::string> pages;  // the batch's pages
    std::size_t dropped;             // pages judged blank and dropped
};

void PrintTo(const BlankSkipRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class BlankSkipRows : public BlankSkipRoad, public ::testing::WithParamInterface<BlankSkipRow> {};

TEST_P(BlankSkipRows, TheBlankSheetsBeforeAPrintedOneAreDroppedWhileTheSkipIsOn) {
    const BlankSkipRow& row = GetParam();
    LoadNamedSheets("blank", 3);
    Obey("sheets 1");
    StartGrey(ScanTypeFeeder, 100);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, BlankSkipTag, row.blankSkip), 0);
    TraceOn();
    const Batch batch = RunBatch();
    EXPECT_EQ(batch.pages, row.pages);
    EXPECT_EQ(batch.end, PIX_ERR_NOPAGE);
    EXPECT_EQ(LogLinesWith("WhitePaperSkip return blank page").size(), row.dropped);
    EXPECT_EQ(LogLinesWith("WhitePaperSkip return not blank page").size(),
              row.blankSkip != 0 ? 1u : 0u);
    // Nothing of the dropped sheets stays with the driver.
    for (PageImageBuffer* buffer : {&vob->m_ScanSupport.m_pPageFrontImageBuffer,
                                    &vob->m_ScanSupport.m_pPageBackImageBuffer}) {
        EXPECT_FALSE(buffer->IsPagePresent());
        EXPECT_EQ(buffer->Buffer().GetSize(), 0u);
        EXPECT_EQ(buffer->GetImage(), nullptr);
    }
}

const BlankSkipRow BlankSkipRowsTable[] = {
    {"blank skip on", 1, {"F4"}, 3},
    {"blank skip off", 0, {"no side mark", "no side mark", "no side mark", "F4"}, 0},
};

INSTANTIATE_TEST_SUITE_P(Rows, BlankSkipRows, ::testing::ValuesIn(BlankSkipRowsTable),
                         tovex::test::TitleName());

}  // namespace blank_skip_road
