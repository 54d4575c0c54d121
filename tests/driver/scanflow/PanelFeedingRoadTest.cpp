// Feeding from the scan panel (ManualFeedEx 2) through the maker's driver in this process, as an
// application scans: the batch starts on an empty feeder and waits for the operator at the
// panel, with the scan panel's library installed as the installation lays it; once the sheets
// put in are scanned, the page-loaded question waits at the panel again. What the operator does
// at each wait (sheets put into the tray, the scanner's Start or Stop key, through the simulated
// scanner's control desk) decides the batch. Pages are 100 dpi grey, told by the chart's marks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "SimulatedRoad.h"
#include "support/ParameterNames.h"

namespace {

using tovex::test::RoadPage;

constexpr WORD ManualFeedExTag = 0x1061;
// ManualFeedEx: the feed starts from the panel.
constexpr LONG ManualFeedFromPanel = 2;
// The page set-up's error step logs this once as it sends the batch to wait at the panel, and
// the wait's every step sets the panel's waiting state.
const std::string EnteringTheWait = "ScanErrProc catch ManualFeedEx == TAG_MANUALFEED_BUTTON";
const std::string WaitingState = "SetPanelState(0x00000004)";

struct PanelFeedingRow {
    std::string title;
    // What the operator does at each wait, in turn (control lines of the simulated scanner).
    std::vector<std::vector<std::string>> waits;
    std::vector<std::string> pages;
    // What ended the batch: the failed page start's code, or, once the page-loaded question
    // answered no page, what the next page start answered.
    LONG end;
};

void PrintTo(const PanelFeedingRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class PanelFeedingRoad : public tovex::test::SimulatedRoadTest,
                         public ::testing::WithParamInterface<PanelFeedingRow> {
protected:
    void SetUp() override {
        SimulatedRoadTest::SetUp();
        // The scan panel the batch waits at.
        InstallScanPanel();
    }
    // Whether the batch waits at the panel for the `wait`-th time (from 0): the error step has
    // sent it there that often and the wait has begun its steps since.
    bool IsWaiting(std::size_t wait) const {
        std::size_t entered = 0;
        bool waiting = false;
        for (const std::string& line : LogLines()) {
            if (line.find(EnteringTheWait) != std::string::npos) {
                ++entered;
                waiting = false;
            } else if (line.find(WaitingState) != std::string::npos) {
                waiting = true;
            }
        }
        return entered == wait + 1 && waiting;
    }
};

TEST_P(PanelFeedingRoad, TheOperatorsKeyAtThePanelDecidesTheBatch) {
    const PanelFeedingRow& row = GetParam();
    StartGrey(ScanTypeDuplex, 100);
    TraceOn();
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, ManualFeedExTag, ManualFeedFromPanel), 0);
    ASSERT_EQ(vob->ManualFeedEx.GetLong(0), ManualFeedFromPanel);
    // The operator looks at the panel every half second of the test's clock, at most a minute
    // a wait; a wait never seen leaves the rest undone. A batch still not over a minute after
    // the operator's last key is cancelled as the application cancels it, so that a wait the
    // key did not end fails the row instead of hanging it.
    std::vector<std::size_t> seen;
    std::vector<std::string> refused;
    std::atomic<bool> over{false};
    bool cancelled = false;
    tovex::platform::TestThread operatorAtThePanel([&] {
        for (std::size_t wait = 0; wait < row.waits.size(); ++wait) {
            bool waiting = false;
            for (int look = 0; look < 120 && !waiting && !over; ++look) {
                Sleep(500);
                waiting = IsWaiting(wait);
            }
            if (!waiting)
                break;
            seen.push_back(wait);
            for (const std::string& line : row.waits[wait])
                if (!desk->Obey(line).accepted)
                    refused.push_back(line);
        }
        for (int look = 0; look < 120 && !over; ++look)
            Sleep(500);
        if (!over) {
            cancelled = true;
            vob->m_Batch.m_bScanCancel = true;
        }
    });
    std::vector<std::string> pages;
    RoadPage page;
    BeginBatch(page);
    LONG end = 0;
    for (std::size_t index = 0; index < 8 && end == 0; ++index) {
        ReadPage(page);
        if (!page.IsWhole()) {
            end = page.end;
            break;
        }
        pages.push_back(tovex::test::RoadSheetAndSide(page));
        // After the last sheet put in, the question waits at the panel for the next one.
        if (PageLoaded() != PageLoadedPage)
            end = IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0));
    }
    over = true;
    operatorAtThePanel.join();
    EndBatch();
    std::vector<std::size_t> every;
    for (std::size_t wait = 0; wait < row.waits.size(); ++wait)
        every.push_back(wait);
    EXPECT_EQ(seen, every);
    EXPECT_EQ(refused, std::vector<std::string>{});
    EXPECT_FALSE(cancelled) << "the last wait did not end on the operator's key";
    EXPECT_EQ(LogLinesWith("the panel cannot wait"), std::vector<std::string>{});
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    EXPECT_EQ(pages, row.pages);
    EXPECT_EQ(end, row.end);
    // The keys the operator pressed were taken: none stays latched, and no stop or cancel
    // request is left for the next batch.
    for (unsigned latch : {PanelKeyLatches::StartOnButton, PanelKeyLatches::KeepStopOnButton,
                           PanelKeyLatches::NextStopOnButton})
        EXPECT_FALSE(vob->KeyLatches().IsSet(latch)) << latch;
    EXPECT_FALSE(vob->IsScanStopped());
    EXPECT_FALSE(vob->IsScanCancelled());
    EXPECT_EQ(vob->m_ScanFlow.m_ScanHookBusy.load(), 0u);
    ExpectNothingLeft();
}

const PanelFeedingRow PanelFeedingRows[] = {
    {"sheets put in and the start key, then the stop key at the next wait",
     {{"sheets 2", "press start"}, {"press stop"}},
     {"F1", "B1", "F2", "B2"},
     PIX_ERR_NOPAGE},
    {"the stop key", {{"press stop"}}, {}, PIX_ERR_NOPAGE},
};

INSTANTIATE_TEST_SUITE_P(Rows, PanelFeedingRoad, ::testing::ValuesIn(PanelFeedingRows),
                         tovex::test::TitleName());

}  // namespace
