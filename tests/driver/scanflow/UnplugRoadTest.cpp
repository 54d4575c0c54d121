// The scanner's cable pulled as sheet 2 is fed, through the maker's driver in this process as an
// application scans (100 dpi grey duplex, the scan panel's library installed as the installation
// lays it): the pages finished before the pull come once, no page of sheet 2 comes whole, and the
// batch ends with the cable's error. The pull's and the plug's device-change notices reach the
// driver through the scan panel's window, on its own thread, and the plug re-opens the driver's
// device once. Fed continuously, the pull ends the batch with the cable's error whatever read it
// cuts short: the pick of the sheet behind, the front or the back the application reads, the
// sheet read ahead.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <dbt.h>

#include "SimulatedRoad.h"
#include "support/ParameterNames.h"

namespace {

using tovex::test::RoadPage;

constexpr LONG CablePulled = -4432;

// What a batch gave: the sheet and side of each whole page, and the code that ended it.
struct UnplugBatch {
    std::vector<std::string> pages;
    LONG end = 0;
};

// Where in a batch a person pulls the cable by hand: as the application has read `blocks`
// blocks of the batch's page `page` (counted from 0; no blocks: before the page's start).
struct HandPull {
    int page = -1;
    int blocks = 0;
};

class UnplugRoad : public tovex::test::SimulatedRoadTest {
protected:
    void SetUp() override {
        SimulatedRoadTest::SetUp();
        InstallScanPanel();
    }
    // One batch: pages until one does not come whole or none waits, then the feeder asked; the
    // cable pulled by hand where `pull` says. A fault the page-loaded question finds (fed
    // continuously, on a sheet behind the page; a scanner lost between pages) is its answer.
    UnplugBatch RunBatch(HandPull pull = {}) {
        UnplugBatch batch;
        RoadPage page;
        BeginBatch(page);
        for (int index = 0; index < 20 && batch.end == 0; ++index) {
            if (index == pull.page && pull.blocks == 0)
                Obey("unplug");
            if (index == pull.page && pull.blocks > 0) {
                ReadPage(page, pull.blocks);
                Obey("unplug");
                ReadRestOfPage(page);
            } else {
                ReadPage(page);
            }
            if (!page.IsWhole()) {
                batch.end = page.end;
                break;
            }
            batch.pages.push_back(tovex::test::RoadSheetAndSide(page));
            LONG loaded = 0;
            if (const LONG asked = Send(PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&loaded));
                asked != 0) {
                batch.end = IsisCodeOf(asked);
                break;
            }
            if (loaded != PageLoadedPage)
                batch.end = IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0));
        }
        EndBatch();
        return batch;
    }
    // The page's data from where ReadPage stopped until the page ends.
    void ReadRestOfPage(RoadPage& page) {
        if (page.end != 0)
            return;
        std::vector<BYTE> block(0xFFFF);
        LONG result = 1;
        while (result > 0) {
            result = Send(PIX_DRV_DATA, 0xFFFF, reinterpret_cast<LONG_PTR>(block.data()));
            if (result > 0)
                page.pixels.insert(page.pixels.end(), block.begin(), block.begin() + result);
        }
        page.end = IsisCodeOf(result);
    }
    // Three sheets, the cable pulled as sheet 2 is fed: the batch brings sheet 1 and ends with
    // the cable's error, no scan hook left busy; the pull's notice is answered.
    void PullAsSheetTwoIsFed() {
        Obey("sheets 3");
        Obey("unplug@2");
        StartGrey(ScanTypeDuplex, 100);
        TraceOn();
        const UnplugBatch pulled = RunBatch();
        EXPECT_EQ(pulled.pages, (std::vector<std::string>{"F1", "B1"}));
        EXPECT_EQ(pulled.end, CablePulled);
        EXPECT_EQ(vob->m_ScanFlow.m_ScanHookBusy.load(), 0u);
        WaitForDeviceChangeAnswers(1);
    }
    // Batches fed continuously: the scan-ahead tag set to 1.
    void FeedContinuously() {
        constexpr WORD ScanAheadTag = 0x050D;
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanAheadTag, 1), 0);
    }
};

TEST_F(UnplugRoad, PagesBeforeThePullComeOnceAndThePlugReopensTheDriversDevice) {
    // The pull's notice, then the plug's, each answered on the panel window's own thread.
    PullAsSheetTwoIsFed();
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

struct PullRow {
    std::string title;
    bool continuous;                 // fed continuously (scan-ahead), else page by page
    std::string scheduled;           // a pull scheduled on a sheet, or none
    HandPull byHand;                 // else the pull by hand
    std::vector<std::string> pages;  // the pulled batch's whole pages
    // The sheets the pull left unfinished (taken from the tray without both pages in the
    // batch), put back in the order taken under those left, and the next batch's pages.
    std::vector<std::string> refeed;
    std::vector<std::string> next;
};

void PrintTo(const PullRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class PullMoments : public UnplugRoad, public ::testing::WithParamInterface<PullRow> {};

// Three sheets, the cable pulled at one moment of their reads: the batch ends
// with the cable's error (not the jam's, which a read cut short by the pull looked like), every
// page finished before the pull comes once, nothing of the batch stays with the driver; plugged
// in again, the driver's device is re-opened once, and with the sheet the pull caught taken out
// of the path and the unfinished sheets fed again the next batch brings them and the rest.
TEST_P(PullMoments, EndsTheBatchWithTheCablesErrorAndThePlugLetsTheNextBatchGoOn) {
    const PullRow& row = GetParam();
    Obey("sheets 3");
    if (!row.scheduled.empty())
        Obey(row.scheduled);
    StartGrey(ScanTypeDuplex, 100);
    if (row.continuous)
        FeedContinuously();
    TraceOn();
    const UnplugBatch pulled = RunBatch(row.byHand);
    EXPECT_EQ(pulled.pages, row.pages);
    EXPECT_EQ(pulled.end, CablePulled);
    ExpectNothingLeft();
    EXPECT_EQ(vob->m_ScanFlow.m_ScanHookBusy.load(), 0u);
    WaitForDeviceChangeAnswers(1);
    Obey("plug");
    WaitForDeviceChangeAnswers(2);
    EXPECT_EQ(LogLinesWith("RestartDriver success").size(), 1u);
    EXPECT_EQ(LogLinesWith("RestartDriver fail"), std::vector<std::string>{});
    Obey("jam off");
    for (const std::string& line : row.refeed)
        Obey(line);
    const UnplugBatch next = RunBatch();
    EXPECT_EQ(next.pages, row.next);
    EXPECT_EQ(next.end, PIX_ERR_NOPAGE);
    ExpectNothingLeft();
}

// Fed continuously, the sheet behind is picked as the last lines of the one before pass the
// scan line: a pull scheduled on a sheet cuts the read of the sheet before it short. Page by
// page, the pull between the sheets is found by the page-loaded question, whose feeder check
// the lost scanner answers.
const PullRow PullRows[] = {
    {"as sheet 2 is picked behind sheet 1",
     true,
     "unplug@2",
     {},
     {},
     {"refeed 1", "refeed 2"},
     {"F3", "B3", "F1", "B1", "F2", "B2"}},
    {"as sheet 3 is picked behind sheet 2",
     true,
     "unplug@3",
     {},
     {"F1", "B1"},
     {"refeed 2", "refeed 3"},
     {"F2", "B2", "F3", "B3"}},
    {"while the front of sheet 2 is read",
     true,
     "",
     {2, 1},
     {"F1", "B1", "F2"},
     {"refeed 2", "refeed 3"},
     {"F2", "B2", "F3", "B3"}},
    {"while the back of sheet 2 is read",
     true,
     "",
     {3, 1},
     {"F1", "B1", "F2", "B2"},
     {"refeed 3"},
     {"F3", "B3"}},
    {"while sheet 3 is read ahead",
     true,
     "",
     {4, 0},
     {"F1", "B1", "F2", "B2", "F3"},
     {"refeed 3"},
     {"F3", "B3"}},
    {"page by page, as the back of sheet 2 is asked for",
     false,
     "",
     {3, 0},
     {"F1", "B1", "F2", "B2"},
     {},
     {"F3", "B3"}},
};

// Plugged in again as the application starts the next batch: the plug's notice finds a scan
// setting up (here the test holds the set-up's lock while the notice is answered) and leaves the
// re-open to it. The batch re-opens the driver's device once before its first command and brings
// the sheet left in the tray.
TEST_F(UnplugRoad, ABatchStartedAsTheScannerComesBackReopensTheDeviceFirst) {
    PullAsSheetTwoIsFed();
    {
        const std::lock_guard<std::mutex> settingUp(vob->DeviceRestartLock());
        Obey("plug");
        WaitForDeviceChangeAnswers(2);
    }
    EXPECT_EQ(LogLinesWith("RestartDriver connect start"), std::vector<std::string>{});
    Obey("jam off");
    const UnplugBatch next = RunBatch();
    EXPECT_EQ(next.pages, (std::vector<std::string>{"F3", "B3"}));
    EXPECT_EQ(next.end, PIX_ERR_NOPAGE);
    EXPECT_EQ(LogLinesWith("RestartDriver at scan set-up").size(), 1u);
    EXPECT_EQ(LogLinesWith("RestartDriver connect start").size(), 1u);
    EXPECT_EQ(LogLinesWith("RestartDriver success").size(), 1u);
    EXPECT_EQ(LogLinesWith("RestartDriver fail"), std::vector<std::string>{});
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Rows, PullMoments, ::testing::ValuesIn(PullRows),
                         tovex::test::TitleName());

}  // namespace
