// The scan panel's window-less half over the panel library stand-in: the model's panel class
// made at the open and its window created once at the start, the items sent to the panel (one
// table of when they go), the items applied from it (one table), the window shown again after a
// visible destruction, the busy settings exchange while the page-size list is rebuilt, and the
// hand-over of the panel's settings during a panel prescan and to the batch that runs (the scan
// thread takes them at its next page start).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisTagNumbers.h"
#include "ModelTestSupport.h"
#include "QorPanelInterface.h"
#include "QorPanelTesting.h"
#include "model/ModelScanPanel.h"
#include "object/CurrentWindowGuard.h"
#include "panel/QorPanelC.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"
#include "model/OperationPanel.h"

namespace {

class ScanPanel : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        const std::string path = InstallShared("qorpanel.dll", "qorpanel.dll");
        m_hPanelLibrary = LoadLibraryA(path.c_str());
        ASSERT_NE(m_hPanelLibrary, nullptr);
        testing = QorPanelTesting::Of(m_hPanelLibrary);
        ASSERT_NE(testing, nullptr);
    }
    void TearDown() override {
        ModelTest::TearDown();
        if (m_hPanelLibrary != nullptr)
            FreeLibrary(m_hPanelLibrary);
    }
    // The items the panel was sent since the record was last cleared.
    std::vector<DWORD> SentItems() const {
        std::vector<DWORD> items;
        for (const RecordedNotice& notice : testing->Record().notices) {
            if (notice.code == kNoticeItemBlock && notice.hasItem)
                items.push_back(notice.item.itemId);
        }
        return items;
    }
    // An item block handed to the driver as the panel library does it (call-back 6).
    LONG ApplyItem(TestVob& driver, DWORD itemId, LONG value, DWORD size = sizeof(PanelItemBlock),
                   const char* text = nullptr) {
        PanelItemBlock block{};
        block.dwSize = size;
        block.dwItemId = itemId;
        block.lValue = value;
        block.lpText = text;
        return testing->CallPanel(&driver.m_Panel.m_PanelLink, driver.GetPanelWindowHandle(),
                                  kCallbackItem, 0, reinterpret_cast<LPARAM>(&block));
    }

    QorPanelTesting* testing = nullptr;

private:
    HMODULE m_hPanelLibrary = nullptr;
};

TEST_F(ScanPanel, TheStartCreatesTheModelsPanelOnce) {
    DriverLogCapture log;
    TestVob& driver = StartVob();
    ASSERT_NE(dynamic_cast<ModelScanPanel*>(driver.m_Panel.m_pQorPanel), nullptr);
    const QorPanelRecord record = testing->Record();
    ASSERT_EQ(record.created.size(), 1u);
    EXPECT_EQ(record.created[0].name, std::string(driver.GetModuleBaseNameText()) + ".DLG");
    EXPECT_EQ(record.created[0].flags, 0x0Au);
    EXPECT_NE(driver.GetPanelWindowHandle(), nullptr);
    EXPECT_EQ(record.scannerInfos.size(), 1u);
    // The creation's last notice: the item block 0.
    bool itemNoticeZero = false;
    for (const RecordedNotice& notice : record.notices)
        itemNoticeZero = itemNoticeZero || (notice.code == kNoticeItemBlock && notice.lParam == 0);
    EXPECT_TRUE(itemNoticeZero);
    EXPECT_TRUE(log.HasLine("CreateScanPanel"));
    for (const char* step : {"CreateScanPanel", "SetPanelMessage", "SendSettingsToPanel"})
        EXPECT_EQ(log.CountLinesWith(std::string(step) + ": passed over"), 0) << step;
    // A window that exists is not made again.
    driver.CreateScanPanel(0);
    EXPECT_EQ(testing->Record().created.size(), 1u);
}

struct SendCase {
    const char* title;
    DWORD features;
    LONG window;
    bool prescan;
    LONG tagId;
    std::vector<DWORD> items;
};

const std::vector<DWORD> AllItems = {1004, 1005, 1009, 1010, 1011, 1012,
                                     1013, 1014, 1006, 1007, 1008, 1015};

class ScanPanelSends : public ScanPanel, public ::testing::WithParamInterface<SendCase> {};

TEST_P(ScanPanelSends, SettingsGoToThePanelOnlyWhenAllowed) {
    const SendCase& entry = GetParam();
    TestVob& driver = StartVob();
    driver.m_Caps.m_dwPanelOptions = entry.features;
    driver.Window.SetLong(0, entry.window);
    driver.m_SaveRestore.m_bPanelPrescanRunning = entry.prescan;
    testing->ClearRecord();
    driver.SendSettingsToPanel(entry.tagId, kItemFlagsUpdate);
    driver.m_SaveRestore.m_bPanelPrescanRunning = false;
    driver.Window.SetLong(0, 0);
    EXPECT_EQ(SentItems(), entry.items);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanPanelSends,
    ::testing::Values(
        SendCase{"the model's features outside a prescan", 0x0A, 0, false, 0, {}},
        SendCase{"the model's features during a prescan", 0x0A, 0, true, 0, AllItems},
        SendCase{"no features", 0, 0, false, 0, AllItems},
        SendCase{"window 1", 0, 1, false, 0, AllItems},
        SendCase{"a back window", 0, -1, false, 0, {}},
        SendCase{"brightness", 0, 0, false, IsisTag::Brightness, {1004, 1005, 1009, 1010}},
        SendCase{"contrast", 0, 0, false, IsisTag::Contrast, {1011, 1012, 1013, 1014}},
        SendCase{"the page size", 0, 0, false, IsisTag::PageSize, {1007}},
        SendCase{"the read page", 0, 0, false, IsisTag::DriverReadPage, {1006}},
        SendCase{"an item-less setting", 0, 0, false, IsisTag::YResolution, {}}),
    tovex::test::TitleName());

void PrintTo(const SendCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

TEST_F(ScanPanel, TheSendsWaitForTheOpenAndStartedDriver) {
    BuildVob();
    vob->ApplicationOpen();
    vob->m_Caps.m_dwPanelOptions = 0;
    vob->SendSettingsToPanel(0, kItemFlagsUpdate);
    EXPECT_TRUE(SentItems().empty());
    // The panel's own send before the start: the binding still refuses call-backs.
    EXPECT_EQ(vob->m_Panel.m_pQorPanel->SendSettings(0, kItemFlagsUpdate), -4539);
}

struct ApplyCase {
    const char* title;
    DWORD itemId;
    LONG value;
    DWORD size;
    DWORD features;
    LONG result;
    LONG brightnessAutoBefore;
    LONG brightnessAutoAfter;
};

class ScanPanelItems : public ScanPanel, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ScanPanelItems, AnItemFromThePanelSetsItsSetting) {
    const ApplyCase& entry = GetParam();
    TestVob& driver = StartVob();
    driver.m_Caps.m_dwPanelOptions = entry.features;
    driver.SetLongAllWindows(&driver.BrightnessAuto, 0, entry.brightnessAutoBefore,
                             SDK_DRIVERC::AllWindows);
    driver.m_Panel.m_bPanelSettingsChanged = false;
    EXPECT_EQ(ApplyItem(driver, entry.itemId, entry.value, entry.size), entry.result);
    EXPECT_EQ(driver.BrightnessAuto.GetLong(0), entry.brightnessAutoAfter);
    // Only an item the driver applied (or tried to) marks the settings changed.
    const bool applied = entry.size >= 32 && (entry.features & 0x0A) == 0;
    EXPECT_EQ(driver.m_Panel.m_bPanelSettingsChanged.load(), applied);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanPanelItems,
    ::testing::Values(ApplyCase{"manual brightness checked", 1009, 1, 48, 0, 0, 1, 0},
                      ApplyCase{"manual brightness unchecked", 1009, 0, 48, 0, 0, 0, 1},
                      ApplyCase{"automatic brightness checked", 1010, 1, 48, 0, 0, 0, 1},
                      ApplyCase{"a block of 28 bytes", 1010, 1, 28, 0, -4501, 0, 0},
                      ApplyCase{"a custom-drawn item", 1016, 1, 48, 0, -4501, 0, 0},
                      ApplyCase{"the model's features outside a prescan", 1010, 1, 48, 0x0A, 0, 0,
                                0}),
    tovex::test::TitleName());

void PrintTo(const ApplyCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// Applying the prescan switch tells the panel, whose library hands the driver another item at
// once: that nested item is dropped.
class NestingVob : public TestVob {
public:
    void SendSettingsToPanel(LONG tagId, LONG flags) override {
        if (tagId == IsisTag::TagPreScan && nested.empty()) {
            PanelItemBlock block{};
            block.dwSize = sizeof block;
            block.dwItemId = 1010;
            block.lValue = 1;
            nested.push_back(ReceivePanelItem(&block));
        }
        TestVob::SendSettingsToPanel(tagId, flags);
    }
    std::vector<LONG> nested;
};

TEST_F(ScanPanel, AnItemArrivingWhileOneIsAppliedIsDropped) {
    auto built = std::make_unique<NestingVob>();
    NestingVob& driver = *built;
    vob = std::move(built);
    driver.ApplicationOpen();
    driver.ApplicationStart();
    driver.m_Caps.m_dwPanelOptions = 0;
    driver.SetLongAllWindows(&driver.BrightnessAuto, 0, 0, SDK_DRIVERC::AllWindows);
    driver.SetLongAllWindows(&driver.TagPreScan, 0, 0, SDK_DRIVERC::AllWindows);
    EXPECT_EQ(ApplyItem(driver, 1015, 1), 0);
    EXPECT_EQ(driver.TagPreScan.GetLong(0), 1);
    EXPECT_EQ(driver.nested, std::vector<LONG>{0});
    EXPECT_EQ(driver.BrightnessAuto.GetLong(0), 0);
    // Once the first is applied, the next item is applied again.
    EXPECT_EQ(ApplyItem(driver, 1010, 1), 0);
    EXPECT_EQ(driver.BrightnessAuto.GetLong(0), 1);
}

TEST_F(ScanPanel, APageSizeFromThePanelIsChosenByItsNameAndNeverWithoutOne) {
    TestVob& driver = StartVob();
    driver.m_Caps.m_dwPanelOptions = 0;
    SDKChoicePtrC choice = driver.PageSizeEx.GetChoice();
    ASSERT_GE(choice->GetCount(), 2);
    const std::string before = driver.PageSizeEx.GetAscii();
    std::string other = choice->GetAscii(0);
    if (other == before)
        other = choice->GetAscii(1);
    EXPECT_EQ(ApplyItem(driver, 1007, 0, sizeof(PanelItemBlock), nullptr), -4501);
    EXPECT_EQ(driver.PageSizeEx.GetAscii(), before);
    EXPECT_EQ(ApplyItem(driver, 1007, 0, sizeof(PanelItemBlock), other.c_str()), 0);
    EXPECT_EQ(driver.PageSizeEx.GetAscii(), other);
}

// The panel library's load request without a file (call-back 8) hands the panel's settings on:
// during a panel prescan window 1's manual brightness reaches every window.
TEST_F(ScanPanel, ThePanelsLoadRequestHandsThePrescansSettingsOn) {
    TestVob& driver = StartVob();
    {
        CurrentWindowGuard window(driver, 1);
        driver.BrightnessManual.SetLong(0, 80);
    }
    {
        CurrentWindowGuard back(driver, -1);
        ASSERT_NE(driver.BrightnessManual.GetLong(0), 80);
    }
    driver.m_SaveRestore.m_bPanelPrescanRunning = true;
    testing->ClearRecord();
    EXPECT_EQ(testing->CallPanel(&driver.m_Panel.m_PanelLink, driver.GetPanelWindowHandle(),
                                 kCallbackLoadSettings, 0, 0),
              0);
    driver.m_SaveRestore.m_bPanelPrescanRunning = false;
    CurrentWindowGuard back(driver, -1);
    EXPECT_EQ(driver.BrightnessManual.GetLong(0), 80);
    // The request also sends the panel every item.
    EXPECT_EQ(SentItems(), AllItems);
}

// While one driver applies an item (here: its prescan switch, which tells its panel), a second
// driver's panel hands that driver an item on another thread: both are applied.
class CrossingVob : public TestVob {
public:
    void SendSettingsToPanel(LONG tagId, LONG flags) override {
        if (tagId == IsisTag::TagPreScan && other != nullptr && !crossed) {
            crossed = true;
            PanelItemBlock block{};
            block.dwSize = sizeof block;
            block.dwItemId = 1010;
            block.lValue = 1;
            tovex::platform::TestThread elsewhere(
                [this, &block] { otherResult = other->ReceivePanelItem(&block); });
            elsewhere.join();
        }
        TestVob::SendSettingsToPanel(tagId, flags);
    }
    TestVob* other = nullptr;
    bool crossed = false;
    LONG otherResult = -1;
};

TEST_F(ScanPanel, AnotherDriversItemOnAnotherThreadIsNotDropped) {
    tovex::platform::AutoAdvancingClock clock;
    auto built = std::make_unique<CrossingVob>();
    CrossingVob& first = *built;
    vob = std::move(built);
    TestVob second;
    first.ApplicationOpen();
    first.ApplicationStart();
    second.ApplicationOpen();
    second.ApplicationStart();
    ASSERT_NE(second.GetPanelWindowHandle(), nullptr);
    for (TestVob* driver : {static_cast<TestVob*>(&first), &second}) {
        driver->m_Caps.m_dwPanelOptions = 0;
        driver->SetLongAllWindows(&driver->BrightnessAuto, 0, 0, SDK_DRIVERC::AllWindows);
        driver->SetLongAllWindows(&driver->TagPreScan, 0, 0, SDK_DRIVERC::AllWindows);
    }
    first.other = &second;
    EXPECT_EQ(ApplyItem(first, 1015, 1), 0);
    EXPECT_TRUE(first.crossed);
    EXPECT_EQ(first.TagPreScan.GetLong(0), 1);
    EXPECT_EQ(first.otherResult, 0);
    EXPECT_EQ(second.BrightnessAuto.GetLong(0), 1);
    second.EndDriver();
}

TEST_F(ScanPanel, AnItemBeforeTheStartIsRefused) {
    BuildVob();
    vob->ApplicationOpen();
    PanelItemBlock block{};
    block.dwSize = sizeof block;
    block.dwItemId = 1010;
    EXPECT_EQ(vob->ReceivePanelItem(&block), 0);  // no window yet
    EXPECT_EQ(vob->ReceivePanelItem(nullptr), -4501);
}

TEST_F(ScanPanel, APanelDestroyedWhileVisibleIsShownAgainAtTheNextCreation) {
    TestVob& driver = StartVob();
    driver.ShowScanPanel(1, false);
    ASSERT_TRUE(IsWindowVisible(driver.GetPanelWindowHandle()));
    driver.DestroyScanPanel();
    EXPECT_EQ(driver.GetPanelWindowHandle(), nullptr);
    testing->ClearRecord();
    driver.CreateScanPanel(0);
    ASSERT_NE(driver.GetPanelWindowHandle(), nullptr);
    EXPECT_TRUE(IsWindowVisible(driver.GetPanelWindowHandle()));
    std::vector<LONG> shows;
    for (const auto& show : testing->Record().shows)
        shows.push_back(show.second);
    EXPECT_EQ(shows, std::vector<LONG>{8});
    // Hidden at its destruction: not shown at the next creation.
    driver.ShowScanPanel(0, false);
    driver.DestroyScanPanel();
    testing->ClearRecord();
    driver.CreateScanPanel(0);
    EXPECT_TRUE(testing->Record().shows.empty());
    EXPECT_FALSE(IsWindowVisible(driver.GetPanelWindowHandle()));
}

// The page-size list's rebuild reads the chute; while `recording`, the model's send made there
// is answered and kept (once: the send reads the page size, which reads the chute again).
class RebuildVob : public TestVob {
public:
    bool IsBizChuteOpened() override {
        if (recording) {
            recording = false;
            sendsDuringRebuild.push_back(SendPanelItems(0, kItemFlagsUpdate));
        }
        return false;
    }
    bool recording = false;
    std::vector<LONG> sendsDuringRebuild;
};

TEST_F(ScanPanel, TheSettingsExchangeIsBusyWhileThePageSizeListIsRebuilt) {
    auto built = std::make_unique<RebuildVob>();
    RebuildVob& driver = *built;
    vob = std::move(built);
    driver.ApplicationOpen();
    driver.ApplicationStart();
    driver.recording = true;
    driver.PageSizeEx.LoadChoiceItems();
    EXPECT_EQ(driver.sendsDuringRebuild, std::vector<LONG>{-4539});
    EXPECT_FALSE(driver.m_Panel.m_pQorPanel->IsSettingsBusy());
    EXPECT_EQ(driver.SendPanelItems(0, kItemFlagsUpdate), 0);
}

TEST_F(ScanPanel, APanelPrescanHandsWindowOnesManualValuesToEveryWindow) {
    TestVob& driver = StartVob();
    {
        CurrentWindowGuard window(driver, 1);
        driver.BrightnessManual.SetLong(0, 90);
    }
    const auto backWindow = [&driver] {
        CurrentWindowGuard select(driver, -1);
        return driver.BrightnessManual.GetLong(0);
    };
    ASSERT_NE(backWindow(), 90);
    // Outside a prescan nothing is handed over.
    driver.PutSettingToNextPage();
    EXPECT_NE(backWindow(), 90);
    driver.m_SaveRestore.m_bPanelPrescanRunning = true;
    driver.PutSettingToNextPage();
    driver.m_SaveRestore.m_bPanelPrescanRunning = false;
    EXPECT_EQ(driver.BrightnessManualFront.GetLong(0), 90);
    EXPECT_EQ(driver.BrightnessManualBack.GetLong(0), 90);
    for (LONG window : {0, 1, -1}) {
        CurrentWindowGuard select(driver, window);
        EXPECT_EQ(driver.BrightnessManual.GetLong(0), 90) << window;
    }
}

// A batch around the hand-over, as the framework runs one without its pages: the scan thread's
// copy of the settings made from the live values while the batch runs, a thread that is the
// scan thread for a while, its page start (cancelled at once after its first step) and its end.
class PanelHandOver : public ScanPanel {
protected:
    static void BeginBatch(TestVob& driver) {
        driver.CreateTagCopies();
        driver.m_Batch.m_bScanThreadRunning = true;
    }
    // On the scan thread, in the framework's order: the running flag, the thread's end, its
    // copy.
    static void EndBatch(TestVob& driver) {
        driver.m_Batch.m_bScanThreadRunning = false;
        driver.ScanThreadEnded();
        driver.DeleteTagCopies();
    }
    static void OnScanThread(TestVob& driver, const std::function<void()>& body) {
        tovex::platform::TestThread scan([&] {
            driver.SetScanThreadId(GetCurrentThreadId());
            body();
            driver.SetScanThreadId(0);
        });
        scan.join();
    }
    static LONG CancelledPageStart(TestVob& driver) {
        driver.SetScanCancel();
        try {
            driver.ScanPageStart(0);
        } catch (LONG code) {
            return code;
        }
        return 0;
    }
    // The panel's brightness and contrast as the calling thread reads them: BrightnessManual
    // and ContrastManual of the front and the back window, BrightnessManualBack.
    static std::vector<LONG> Values(TestVob& driver) {
        std::vector<LONG> values;
        for (LONG window : {1, -1}) {
            CurrentWindowGuard select(driver, window);
            values.push_back(driver.BrightnessManual.GetLong(0));
            values.push_back(driver.ContrastManual.GetLong(0));
        }
        values.push_back(driver.BrightnessManualBack.GetLong(0));
        return values;
    }
    // The application's change of the live values, and the panel's request to hand them on
    // (call-back 8 without a settings file).
    void ChangeAndHandOver(TestVob& driver, LONG brightness, LONG contrast) {
        SetLive(driver, brightness, contrast);
        testing->CallPanel(&driver.m_Panel.m_PanelLink, driver.GetPanelWindowHandle(),
                           kCallbackLoadSettings, 0, 0);
    }
    static void SetLive(TestVob& driver, LONG brightness, LONG contrast) {
        driver.SetLongAllWindows(&driver.BrightnessManual, 0, brightness, SDK_DRIVERC::AllWindows);
        driver.SetLongAllWindows(&driver.ContrastManual, 0, contrast, SDK_DRIVERC::AllWindows);
        driver.BrightnessManualBack.SetLong(0, brightness);
    }
};

TEST_F(PanelHandOver, TheLiveValuesReachTheBatchAtItsNextPageStart) {
    TestVob& driver = StartVob();
    SetLive(driver, 30, 2);
    ASSERT_EQ(Values(driver), (std::vector<LONG>{30, 2, 30, 2, 30}));
    BeginBatch(driver);
    ChangeAndHandOver(driver, 70, 5);
    EXPECT_EQ(Values(driver), (std::vector<LONG>{70, 5, 70, 5, 70}));
    OnScanThread(driver, [&] {
        // The copy stays as the batch began until the scan thread starts its next page.
        EXPECT_EQ(Values(driver), (std::vector<LONG>{30, 2, 30, 2, 30}));
        EXPECT_EQ(CancelledPageStart(driver), PIX_ERR_CANCEL);
        EXPECT_EQ(Values(driver), (std::vector<LONG>{70, 5, 70, 5, 70}));
    });
    // Taken once: the application's next change waits for the next hand-over.
    SetLive(driver, 50, 3);
    OnScanThread(driver, [&] {
        CancelledPageStart(driver);
        EXPECT_EQ(Values(driver), (std::vector<LONG>{70, 5, 70, 5, 70}));
    });
    // The scan thread's own request takes what waits at once.
    ChangeAndHandOver(driver, 40, 4);
    OnScanThread(driver, [&] {
        driver.PutSettingToNextPage();
        EXPECT_EQ(Values(driver), (std::vector<LONG>{40, 4, 40, 4, 40}));
        EndBatch(driver);
    });
    EXPECT_EQ(Values(driver), (std::vector<LONG>{40, 4, 40, 4, 40}));
}

TEST_F(PanelHandOver, AHandOverTheBatchDidNotTakeGoesWithItsEnd) {
    TestVob& driver = StartVob();
    SetLive(driver, 30, 2);
    BeginBatch(driver);
    ChangeAndHandOver(driver, 70, 5);
    OnScanThread(driver, [&] { EndBatch(driver); });
    // After the end nothing is handed over; the next batch copies the live values as they are.
    ChangeAndHandOver(driver, 90, 6);
    SetLive(driver, 20, 3);
    BeginBatch(driver);
    OnScanThread(driver, [&] {
        CancelledPageStart(driver);
        EXPECT_EQ(Values(driver), (std::vector<LONG>{20, 3, 20, 3, 20}));
        EndBatch(driver);
    });
}

// The application hands values over while the scan thread starts pages and reads its copy: each
// page reads one hand-over whole, never an older one after a newer, and the last one reaches the
// next page (ThreadSanitizer watches the copy).
TEST_F(PanelHandOver, HandOversWhileTheScanThreadReadsItsCopy) {
    TestVob& driver = StartVob();
    // Brightness b goes with contrast 1 + b % 6 (the contrast's range is small).
    const auto contrastOf = [](LONG brightness) { return 1 + brightness % 6; };
    SetLive(driver, 1, contrastOf(1));
    BeginBatch(driver);
    constexpr LONG HandOvers = 21;
    std::vector<std::vector<LONG>> seen;
    {
        tovex::platform::TestThread scan([&] {
            driver.SetScanThreadId(GetCurrentThreadId());
            for (LONG page = 0; page < HandOvers; ++page) {
                CancelledPageStart(driver);
                seen.push_back(Values(driver));
            }
            driver.SetScanThreadId(0);
        });
        for (LONG value = 2; value <= HandOvers; ++value)
            ChangeAndHandOver(driver, value, contrastOf(value));
        scan.join();
    }
    OnScanThread(driver, [&] {
        CancelledPageStart(driver);
        seen.push_back(Values(driver));
        EndBatch(driver);
    });
    LONG last = 1;
    for (const std::vector<LONG>& values : seen) {
        const LONG brightness = values[0];
        EXPECT_EQ(values, (std::vector<LONG>{brightness, contrastOf(brightness), brightness,
                                             contrastOf(brightness), brightness}));
        EXPECT_GE(brightness, last);
        last = brightness;
    }
    EXPECT_EQ(last, HandOvers);
}

// The scanner's keys as the panel polls see them (one answer per poll, the last one stays),
// with the chute closed and no paper seen.
class KeyVob : public TestVob {
public:
    LONG PollPanelEvent(LONG) override {
        ++polls;
        return keys.empty() ? 0 : keys[std::min(polls, keys.size()) - 1];
    }
    bool CheckBizChuteOpened() override { return false; }
    bool GetReadPaperCheck() override { return false; }
    std::vector<LONG> keys;
    size_t polls = 0;
};

struct KeyCase {
    const char* title;
    std::vector<LONG> keys;
    LONG result;
};

class ScanPanelKeys : public ScanPanel, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ScanPanelKeys, APanelFeedingWaitEndsWithTheScannersKey) {
    tovex::platform::AutoAdvancingClock clock;
    const KeyCase& entry = GetParam();
    auto built = std::make_unique<KeyVob>();
    KeyVob& driver = *built;
    vob = std::move(built);
    driver.ApplicationOpen();
    driver.ApplicationStart();
    ASSERT_NE(driver.GetPanelWindowHandle(), nullptr);
    driver.ManualFeedEx.SetLong(0, 2);
    driver.DocumentPlace.SetLong(0, 1);
    driver.keys = entry.keys;
    EXPECT_EQ(driver.PanelFeedingWait(&SDK_DRIVERC::PanelStartCheck, 2, 500), entry.result);
    EXPECT_GE(driver.polls, entry.keys.size());
    EXPECT_FALSE(driver.IsPanelFeedingWait());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanPanelKeys,
    ::testing::Values(KeyCase{"Start", {0, 0, PanelStartEvent}, PanelStartEvent},
                      KeyCase{"Stop", {0, PanelStopEvent}, PanelStopEvent}),
    tovex::test::TitleName());

void PrintTo(const KeyCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

}  // namespace
