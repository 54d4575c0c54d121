// The page's end through the whole road in this process, as an application scans (the model's
// driver over the built virtual scanner, the low-level driver and the simulated scanner plugged
// into the test process, on the auto-advancing clock; 100 dpi grey): every page of a duplex
// batch tells the application its side with the page itself, once (0 the front, 1 the back, the
// sheet's last side), and the page start that finds the feeder empty tells none.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SimulatedRoad.h"

namespace page_end_road_test {

using tovex::test::RoadPage;
using EndTags = std::vector<std::pair<WORD, LONG>>;

class PageEndRoad : public tovex::test::SimulatedRoadTest {};

TEST_F(PageEndRoad, EachPageOfADuplexBatchTellsItsSideWithThePage) {
    Obey("sheets 2");
    StartGrey(ScanTypeDuplex, 100);
    RoadPage page;
    BeginBatch(page);
    std::vector<std::string> pages;
    std::vector<EndTags> ends;
    for (int index = 0; index < 4; ++index) {
        ReadPage(page);
        ASSERT_TRUE(page.IsWhole()) << "page " << index << " ended with " << page.end;
        pages.push_back(tovex::test::RoadSheetAndSide(page));
        ends.push_back(page.endTags);
        if (index < 3)
            ASSERT_EQ(PageLoaded(), PageLoadedPage) << "after page " << index;
    }
    EXPECT_NE(PageLoaded(), PageLoadedPage);
    // The start after the last sheet finds no page, and no page end is heard for it.
    ReadPage(page);
    EXPECT_EQ(page.end, PIX_ERR_NOPAGE);
    EXPECT_EQ(page.endTags, EndTags{});
    EndBatch();

    EXPECT_EQ(pages, (std::vector<std::string>{"F1", "B1", "F2", "B2"}));
    const EndTags front = {{IsisTag::LastPageSide, 0}};
    const EndTags back = {{IsisTag::LastPageSide, 1}};
    EXPECT_EQ(ends, (std::vector<EndTags>{front, back, front, back}));
    ExpectNothingLeft();
}

}  // namespace page_end_road_test
