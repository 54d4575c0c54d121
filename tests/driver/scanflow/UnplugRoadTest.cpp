// The scanner's cable pulled as sheet 2 is fed, through the maker's driver in this process as an
// application scans (100 dpi grey duplex, the scan panel's library installed as the installation
// lays it): the pages finished before the pull come once, no page of sheet 2 comes whole, and the
// batch ends with the cable's error. The pull's and the plug's device-change notices reach the
// driver through the scan panel's window, on its own thread, and the plug re-opens the driver's
// device once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <dbt.h>

#include "SimulatedRoad.h"

namespace {

using tovex::test::RoadPage;

constexpr LONG CablePulled = -4432;

// What a batch gave: the sheet and side of each whole page, and the code that ended it.
struct UnplugBatch {
    std::vector<std::string> pages;
    LONG end = 0;
};

class UnplugRoad : public tovex::test::SimulatedRoadTest {
protected:
    void SetUp() override {
        SimulatedRoadTest::SetUp();
        InstallScanPanel();
    }
    // One batch: pages until one does not come whole or none waits, then the feeder asked.
    UnplugBatch RunBatch() {
        UnplugBatch batch;
        RoadPage page;
        BeginBatch(page);
        for (int index = 0; index < 20 && batch.end == 0; ++index) {
            ReadPage(page);
            if (!page.IsWhole()) {
                batch.end = page.end;
                break;
            }
            batch.pages.push_back(tovex::test::RoadSheetAndSide(page));
            if (PageLoaded() != PageLoadedPage)
                batch.end = IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0));
        }
        EndBatch();
        return batch;
    }
};

TEST_F(UnplugRoad, PagesBeforeThePullComeOnceAndThePlugReopensTheDriversDevice) {
    Obey("sheets 3");
    Obey("unplug@2");
    StartGrey(ScanTypeDuplex, 100);
    TraceOn();
    const UnplugBatch pulled = RunBatch();
    EXPECT_EQ(pulled.pages, (std::vector<std::string>{"F1", "B1"}));
    EXPECT_EQ(pulled.end, CablePulled);
    EXPECT_EQ(vob->m_ScanFlow.m_ScanHookBusy.load(), 0u);
    // The pull's notice, then the plug's, each answered on the panel window's own thread.
    WaitForDeviceChangeAnswers(1);
    EXPECT_EQ(LogLinesWith("RestartDriver connect start"), std::vector<std::string>{});
    Obey("plug");
    WaitForDeviceChangeAnswers(2);
    const HWND panel = vob->GetPanelWindowHandle();
    ASSERT_NE(panel, nullptr);
    const std::vector<RecordedDeviceChange> answers = DeviceChangeAnswers();
    EXPECT_EQ(answers.size(), 2u);
    for (const RecordedDeviceChange& answer : answers) {
        EXPECT_EQ(answer.window, panel);
        EXPECT_EQ(answer.event, WPARAM{DBT_DEVNODES_CHANGED});
        EXPECT_EQ(answer.threadId, GetWindowThreadProcessId(panel, nullptr));
        EXPECT_EQ(answer.result, 0);
    }
    EXPECT_EQ(LogLinesWith("RestartDriver connect start").size(), 1u);
    EXPECT_EQ(LogLinesWith("RestartDriver success").size(), 1u);
    EXPECT_EQ(LogLinesWith("RestartDriver fail"), std::vector<std::string>{});
    // The sheet the pull caught in the feeder is taken out by hand; the next batch brings the
    // one left in the tray, once and whole, and ends with an empty feeder.
    Obey("jam off");
    const UnplugBatch next = RunBatch();
    EXPECT_EQ(next.pages, (std::vector<std::string>{"F3", "B3"}));
    EXPECT_EQ(next.end, PIX_ERR_NOPAGE);
    ExpectNothingLeft();
}

}  // namespace
