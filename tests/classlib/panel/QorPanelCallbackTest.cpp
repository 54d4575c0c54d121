// The panel library's call-backs into the driver: refused while the panel is closing or not
// yet started, vetoed by the model layer, served by code (with AfterCallback after every one),
// the text requests, two drivers in one process, errors thrown by the driver, the closing
// protocol against call-backs running on other threads, and the device-change notice that the
// panel's window turns into a call-back on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <dbt.h>

#include "PanelTestSupport.h"
#include "panel/QorPanelCallback.h"
#include "tovex/wait_testing.h"

namespace {

// Plays the library's part and calls into the driver side, then checks the answer and what the
// panel and driver_ recorded. A call-back names a driver, which leads to its panel; a closing
// panel refuses it, BeforeCallback may veto it, the code is served, and AfterCallback runs last. A
// panel must have sent its scanner record and been unlocked before it serves anything.
// LockNotificationMessage turns it back to refusing and waits for call-backs still inside, which
// the tests at the end try with several threads.
class PanelCallbacks : public PanelMachine {
protected:
    void SetUp() override {
        // The base class prepares the machine first, as the library is installed into it.
        PanelMachine::SetUp();
        testing_ = InstallPanelLibrary();
        // A fatal failure in SetUp keeps the test body from running, so the tests use testing_
        // without checking it.
        ASSERT_NE(testing_, nullptr);
    }

    // A panel whose record the library has, serving call-backs.
    std::unique_ptr<RecordingPanel> StartedPanel(PanelDriver* driver) {
        auto panel = std::make_unique<RecordingPanel>(driver, "Tovex");
        panel->SetScannerInfo();
        // Comes last: up to here the panel answers each call-back with kPanelResultClosing.
        panel->UnlockNotificationMessage();
        return panel;
    }

    // Speaks for driver_ only. Tests with another driver, or with none, call CallPanel directly.
    LONG Call(UINT code, WPARAM wParam = 0, LPARAM lParam = 0, HWND window = nullptr) {
        return testing_->CallPanel(&driver_, window, code, wParam, lParam);
    }

    QorPanelTesting* testing_ = nullptr;
};

TEST_F(PanelCallbacks, RefusedBeforeStartAndAfterClosingWithoutRunningAHook) {
    RecordingPanel panel(&driver_, "Tovex");
    panel.SetScannerInfo();
    // A panel that was never started is in the same state as one being closed, so a single check
    // covers both ends of its life.
    EXPECT_TRUE(panel.IsClosing());
    EXPECT_EQ(Call(kCallbackPanelMode, 2), kPanelResultClosing);

    panel.UnlockNotificationMessage();
    EXPECT_FALSE(panel.IsClosing());
    EXPECT_EQ(Call(kCallbackPanelMode, 2), 0);
    EXPECT_EQ(panel.GetPanelMode(), 2);

    // The first lock answers 0; the one at the end of this test, on a panel already locked,
    // answers 1.
    EXPECT_EQ(panel.LockNotificationMessage(), 0);
    EXPECT_EQ(Call(kCallbackPanelMode, 1), kPanelResultClosing);
    EXPECT_EQ(panel.GetPanelMode(), 2);
    // Three call-backs were made but only the middle one got as far as the hook, so refusal comes
    // before BeforeCallback. Model code in the hook never sees a panel that is not ready.
    EXPECT_EQ(panel.beforeCodes, std::vector<UINT>{kCallbackPanelMode});
    EXPECT_EQ(panel.afterCalls.size(), 1u);
    EXPECT_EQ(panel.LockNotificationMessage(), 1);
}

TEST_F(PanelCallbacks, VetoedCallbackRunsNothingElse) {
    auto panel = StartedPanel(&driver_);
    panel->allowCallbacks = false;
    EXPECT_EQ(Call(kCallbackPanelMode, 2), kPanelResultVetoed);
    EXPECT_EQ(Call(kCallbackAbout), kPanelResultVetoed);
    // 1 is the mode a panel starts with, so the vetoed request for mode 2 left no trace.
    EXPECT_EQ(panel->GetPanelMode(), 1);
    EXPECT_TRUE(driver_.aboutOwners.empty());
    // A veto skips AfterCallback too; it is not a matching end for each BeforeCallback.
    EXPECT_TRUE(panel->afterCalls.empty());
}

TEST_F(PanelCallbacks, UnservedCodeStillReachesAfterCallback) {
    auto panel = StartedPanel(&driver_);
    // A made-up handle is enough, because it is only passed on and compared.
    HWND window = reinterpret_cast<HWND>(0x1234);
    // The start button has a code of its own but is not served here; like the unknown code 99 it
    // is left to AfterCallback, which gets all four arguments unchanged.
    EXPECT_EQ(Call(kCallbackStartButton, 1000, 7, window), kPanelResultNotServed);
    EXPECT_EQ(Call(99), kPanelResultNotServed);
    ASSERT_EQ(panel->afterCalls.size(), 2u);
    EXPECT_EQ(panel->afterCalls[0].window, window);
    EXPECT_EQ(panel->afterCalls[0].code, kCallbackStartButton);
    EXPECT_EQ(panel->afterCalls[0].wParam, 1000u);
    EXPECT_EQ(panel->afterCalls[0].lParam, 7);
    EXPECT_EQ(panel->afterCalls[1].code, 99u);
}

// A driver value that no panel holds (null, stale or made up) is never used.
TEST_F(PanelCallbacks, DriverWithoutAPanelIsNeverUsed) {
    auto panel = StartedPanel(&driver_);
    // A real driver object that has no panel, so that any use of it would leave marks in its
    // lists.
    FakePanelDriver stranger;
    for (LPVOID driver : {static_cast<LPVOID>(nullptr), static_cast<LPVOID>(&stranger)}) {
        for (UINT code : {kCallbackHelp, kCallbackSaveSettings, kCallbackLoadSettings,
                          kCallbackPanelMode, kCallbackQuery, kCallbackSliderIcons,
                          kCallbackPollKeys, kCallbackButtonCaption, kCallbackDeviceChange}) {
            // The 1 passed as lParam is no valid address, so a handler that went on to read or
            // write through it would crash instead of answering.
            EXPECT_EQ(testing_->CallPanel(driver, nullptr, code, 1, 1), kPanelResultNoPanel)
                << code;
        }
        // These three codes answer 0 when no panel is found, where the group above answers
        // kPanelResultNoPanel. The library cannot tell from the 0 that nothing was done.
        for (UINT code : {kCallbackLocalize, kCallbackItem, kCallbackAbout}) {
            EXPECT_EQ(testing_->CallPanel(driver, nullptr, code, 1, 1), 0) << code;
        }
        // A code that is not served gives the same answer with or without a panel.
        EXPECT_EQ(testing_->CallPanel(driver, nullptr, kCallbackStartButton, 0, 0),
                  kPanelResultNotServed);
    }
    EXPECT_TRUE(stranger.localized.empty());
    EXPECT_TRUE(stranger.aboutOwners.empty());
    // The one panel that does exist must not be picked in place of the missing one.
    EXPECT_TRUE(panel->beforeCodes.empty());
}

TEST_F(PanelCallbacks, LocalizeHelpAboutAndModeReachTheirTargets) {
    auto panel = StartedPanel(&driver_);
    HWND window = reinterpret_cast<HWND>(0x5678);
    EXPECT_EQ(Call(kCallbackLocalize, 0, 0, window), 0);
    // lParam decides: with 0 the dialog is left as it is, and with 1 the driver gets the window to
    // localize. Both answer 0.
    EXPECT_TRUE(driver_.localized.empty());
    EXPECT_EQ(Call(kCallbackLocalize, 0, 1, window), 0);
    EXPECT_EQ(driver_.localized, std::vector<HWND>{window});

    panel->helpResult = 77;
    // The panel's own help result goes back to the library unchanged.
    EXPECT_EQ(Call(kCallbackHelp, 3, 0, window), 77);
    EXPECT_EQ(panel->helps, (std::vector<std::pair<HWND, WPARAM>>{{window, 3}}));

    EXPECT_EQ(Call(kCallbackAbout, 0, 0, window), 0);
    EXPECT_EQ(driver_.aboutOwners, std::vector<HWND>{window});

    EXPECT_EQ(Call(kCallbackPanelMode, 2), 0);
    EXPECT_EQ(panel->GetPanelMode(), 2);
    // Mode 5 is answered with 0 like the valid modes, but the panel keeps mode 2.
    EXPECT_EQ(Call(kCallbackPanelMode, 5), 0);
    EXPECT_EQ(panel->GetPanelMode(), 2);
    EXPECT_EQ(Call(kCallbackPanelMode, 1), 0);
    EXPECT_EQ(panel->GetPanelMode(), 1);

    // Here the window comes in lParam, not in the window argument, which is null in this call.
    EXPECT_EQ(Call(kCallbackSliderIcons, 0, reinterpret_cast<LPARAM>(window)), 0);
    EXPECT_EQ(panel->sliderWindows, std::vector<HWND>{window});
}

TEST_F(PanelCallbacks, ItemIsAppliedAndRefreshesTheDialogWhenThePanelAsks) {
    auto panel = StartedPanel(&driver_);
    ASSERT_NE(panel->CreatePanel(nullptr, 0), nullptr);
    // Item 1011 with the value 4, as the checks on the received block at the end show.
    PanelItemBlock block{sizeof(PanelItemBlock), 1011, 0, 4, nullptr, 1, 0, nullptr};
    const LPARAM address = reinterpret_cast<LPARAM>(&block);

    EXPECT_EQ(Call(kCallbackItem, 0, address), 0);
    // The item was applied, but the panel's state does not ask for a refresh, so the driver is
    // left alone.
    EXPECT_TRUE(driver_.refreshes.empty());
    testing_->SetStateBits(kStateRefreshControls);
    EXPECT_EQ(Call(kCallbackItem, 0, address), 0);
    EXPECT_EQ(driver_.refreshes, std::vector<BOOL>{TRUE});
    // The refresh bit is still set for this third call. A failed item is reported as the result
    // and must not refresh the dialog.
    panel->receiveResult = kPanelResultUnbound;
    EXPECT_EQ(Call(kCallbackItem, 0, address), kPanelResultUnbound);
    EXPECT_EQ(driver_.refreshes.size(), 1u);
    // All three calls reached the panel, including the one that failed.
    ASSERT_EQ(panel->received.size(), 3u);
    EXPECT_EQ(panel->received[0].dwItemId, 1011u);
    EXPECT_EQ(panel->received[0].lValue, 4);
}

TEST_F(PanelCallbacks, SaveAndLoadGoThroughThePanelSettingsFile) {
    auto panel = StartedPanel(&driver_);
    char file[MAX_PATH];
    ASSERT_EQ(GetPanelSettingsFile(&driver_, file, sizeof file), ERROR_SUCCESS);
    // Saving and restoring must name the same pair of text and file, or what was saved would not
    // be found again.
    const std::pair<std::string, std::string> expected{"Tovex-Desk 300", file};

    panel->saveResult = 11;
    EXPECT_EQ(Call(kCallbackSaveSettings), 11);
    EXPECT_EQ(driver_.saved, (std::vector<std::pair<std::string, std::string>>{expected}));
    // A save is followed by sending the items to the panel with the update flags.
    EXPECT_EQ(panel->sentSettings, (std::vector<std::pair<DWORD, DWORD>>{{0, kItemFlagsUpdate}}));

    panel->loadResult = 12;
    // wParam 1 restores from the file. wParam 0 leaves the file alone and moves to the next page,
    // which is why restored stays at one entry while nextPageCount goes from 0 to 1.
    EXPECT_EQ(Call(kCallbackLoadSettings, 1), 12);
    EXPECT_EQ(driver_.restored, (std::vector<std::pair<std::string, std::string>>{expected}));
    EXPECT_EQ(panel->nextPageCount, 0);
    EXPECT_EQ(Call(kCallbackLoadSettings, 0), 12);
    EXPECT_EQ(driver_.restored.size(), 1u);
    EXPECT_EQ(panel->nextPageCount, 1);
    EXPECT_EQ(panel->loads, (std::vector<WPARAM>{1, 0}));
    // One sending for the save and one for each of the two loads.
    EXPECT_EQ(panel->sentSettings.size(), 3u);
}

// Ignores both arguments and gives a value other than 0, so the test can see it arrive in the
// answer.
DWORD WINAPI QueryAnswer(QorPanelC*, PanelDriver*) {
    return 0xBEEF;
}

TEST_F(PanelCallbacks, ModelLayerCodesReachTheDriver) {
    auto panel = StartedPanel(&driver_);
    HWND window = reinterpret_cast<HWND>(0x42);
    driver_.pollResult = -4519;
    // A negative result from the driver passes through as it is and is not replaced by one of the
    // panel's own results.
    EXPECT_EQ(Call(kCallbackPollKeys, 0, 0, window), -4519);
    EXPECT_EQ(driver_.polls, (std::vector<std::pair<QorPanelC*, HWND>>{{panel.get(), window}}));

    char caption[32] = {};
    EXPECT_EQ(Call(kCallbackButtonCaption, 1003, reinterpret_cast<LPARAM>(caption), window), 0);
    ASSERT_EQ(driver_.captions.size(), 1u);
    // The driver gets the button and the address of the caption buffer just as the library passed
    // them.
    EXPECT_EQ(driver_.captions[0].second,
              std::make_pair(WPARAM{1003}, reinterpret_cast<LPARAM>(caption)));

    EXPECT_EQ(Call(kCallbackDeviceChange, 0x8004, 0), 0);
    EXPECT_EQ(driver_.deviceChanges,
              (std::vector<std::pair<QorPanelC*, WPARAM>>{{panel.get(), 0x8004}}));

    DWORD answer = 0;
    // Without a query function the code still succeeds and the answer reads 0. Once one is set,
    // its return value is written to the DWORD that lParam points to.
    EXPECT_EQ(Call(kCallbackQuery, 0, reinterpret_cast<LPARAM>(&answer)), 0);
    EXPECT_EQ(answer, 0u);
    panel->SetQueryCallback(QueryAnswer);
    EXPECT_EQ(Call(kCallbackQuery, 0, reinterpret_cast<LPARAM>(&answer)), 0);
    EXPECT_EQ(answer, 0xBEEFu);
}

TEST_F(PanelCallbacks, EachDriversCallbackReachesItsOwnPanel) {
    FakePanelDriver second;
    auto firstPanel = StartedPanel(&driver_);
    auto secondPanel = StartedPanel(&second);
    // The driver named in the call selects the panel, so mode 2 lands in the second panel and the
    // first one keeps mode 1.
    EXPECT_EQ(testing_->CallPanel(&second, nullptr, kCallbackPanelMode, 2, 0), 0);
    EXPECT_EQ(secondPanel->GetPanelMode(), 2);
    EXPECT_EQ(firstPanel->GetPanelMode(), 1);
    EXPECT_EQ(Call(kCallbackAbout), 0);
    EXPECT_EQ(driver_.aboutOwners.size(), 1u);
    EXPECT_TRUE(second.aboutOwners.empty());
    // The second panel is closing; the first is not.
    secondPanel->LockNotificationMessage();
    EXPECT_EQ(testing_->CallPanel(&second, nullptr, kCallbackPanelMode, 1, 0), kPanelResultClosing);
    // Closing belongs to one panel; were the state shared in the process, this call would be
    // refused as well.
    EXPECT_EQ(Call(kCallbackPanelMode, 2), 0);
}

// An error the driver throws comes back as the call-back's result, and the panel can still
// close: the running count went down.
TEST_F(PanelCallbacks, ThrownErrorIsTheResultAndThePanelCanStillClose) {
    auto panel = StartedPanel(&driver_);
    driver_.saveError = -4515;
    EXPECT_EQ(Call(kCallbackSaveSettings), -4515);
    // Closing runs on a thread of its own so that the wait can have a limit. If the thrown error
    // had skipped the count's decrement, LockNotificationMessage would wait for a call-back that
    // no longer exists.
    auto closed = std::async(std::launch::async, [&] { return panel->LockNotificationMessage(); });
    ASSERT_EQ(closed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(closed.get(), 0);
}

// The panel's window lives on a thread of its own: made for a thread that has ended since, it
// still turns the system's device-change notice into the driver's call-back, on the window's
// thread; while the panel closes the call-back is refused, and once the panel is destroyed its
// window is gone.
TEST_F(PanelCallbacks, ThePanelWindowCallsBackOnItsOwnThreadForADeviceChange) {
    tovex::platform::AutoAdvancingClock clock;
    auto panel = StartedPanel(&driver_);
    HWND window = nullptr;
    tovex::platform::TestThread maker([&] { window = panel->CreatePanel(nullptr, 0); });
    // Windows destroys a thread's windows when the thread ends, so a window made directly on this
    // thread would be gone by the next line.
    maker.join();
    ASSERT_NE(window, nullptr);
    const DWORD windowThread = GetWindowThreadProcessId(window, nullptr);
    // Neither the thread that asked for the panel nor the test's own thread may own the window.
    EXPECT_NE(windowThread, maker.Id());
    EXPECT_NE(windowThread, GetCurrentThreadId());

    ASSERT_TRUE(PostMessageA(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
    // Posting returns before the message is handled. The record is read only once the window's
    // thread is waiting again, which means it has finished with the message.
    ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(windowThread));
    std::vector<RecordedDeviceChange> changes = testing_->Record().deviceChanges;
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].window, window);
    EXPECT_EQ(changes[0].event, WPARAM{DBT_DEVNODES_CHANGED});
    EXPECT_EQ(changes[0].threadId, windowThread);
    EXPECT_EQ(changes[0].result, 0);
    EXPECT_EQ(driver_.deviceChanges,
              (std::vector<std::pair<QorPanelC*, WPARAM>>{{panel.get(), DBT_DEVNODES_CHANGED}}));

    // The window still exists after this, so the next notice reaches the library and is turned
    // into a call-back, but the driver side refuses it.
    panel->LockNotificationMessage();
    ASSERT_TRUE(PostMessageA(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
    ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(windowThread));
    changes = testing_->Record().deviceChanges;
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].result, kPanelResultClosing);
    // Two notices were seen by the library, and only the first of them by the driver.
    EXPECT_EQ(driver_.deviceChanges.size(), 1u);

    panel->DestroyPanel();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(testing_->Record().destroyed, std::vector<HWND>{window});
}

// outputSize counts characters and includes the terminating zero.
struct StringCase {
    const char* title;
    DWORD flags;
    const char16_t* text;
    DWORD stringId;
    DWORD outputSize;
    LONG result;
    const char16_t* output;
};

// With room for 5, Commencer is cut to Comm, four characters and the zero. A text without a
// translation comes back itself and still counts as success. Text 150 is stored as narrow
// characters and arrives as UTF-16. An unknown id, or flags that ask for nothing, give 0.
const StringCase kStringCases[] = {
    {"translated", kStringRequestTranslate, u"Start", 0, 16, 1, u"Commencer"},
    {"translation cut", kStringRequestTranslate, u"Start", 0, 5, 1, u"Comm"},
    {"no translation", kStringRequestTranslate, u"Stop", 0, 16, 1, u"Stop"},
    {"text cut", kStringRequestTranslate, u"Stop", 0, 3, 1, u"St"},
    {"by id", kStringRequestById, nullptr, 150, 16, 1, u"Desk \u00e9"},
    {"by id cut", kStringRequestById, nullptr, 150, 4, 1, u"Des"},
    {"unknown id", kStringRequestById, nullptr, 151, 16, 0, u""},
    {"no request", 0, u"Start", 0, 16, 0, u""},
};

TEST_F(PanelCallbacks, TextRequestsFillTheOutputCutAndTerminated) {
    auto panel = StartedPanel(&driver_);
    driver_.wideTranslations[u"Start"] = u"Commencer";
    driver_.strings[150] = "Desk \xE9";
    for (const auto& stringCase : kStringCases) {
        // Twenty fill characters are more than the largest size in the table, 16, so the position
        // just behind the output can be checked in each case.
        std::u16string output(20, u'#');
        PanelStringRequest request{sizeof(PanelStringRequest),
                                   stringCase.flags,
                                   &driver_,
                                   stringCase.text,
                                   stringCase.stringId,
                                   output.data(),
                                   stringCase.outputSize};
        EXPECT_EQ(testing_->CallString(&request), stringCase.result) << stringCase.title;
        if (stringCase.result == 1) {
            // c_str ends at the first zero. Were the terminator missing, the text would run on
            // into the fill characters and differ.
            EXPECT_EQ(std::u16string(output.c_str()), stringCase.output) << stringCase.title;
        }
        // With size 5 the output may use positions 0 to 4, so position 5 must still hold the fill
        // character.
        EXPECT_EQ(output[stringCase.outputSize], u'#') << stringCase.title;
    }
}

TEST_F(PanelCallbacks, TextRequestsThatNameNoPanelOrAreTooSmallAreRefused) {
    auto panel = StartedPanel(&driver_);
    FakePanelDriver stranger;
    WCHAR output[8] = {};
    PanelStringRequest request{
        sizeof(PanelStringRequest), kStringRequestTranslate, &driver_, u"Start", 0, output, 8};
    // The unchanged request has to work first; each copy below then differs in one field, which
    // must be the reason for its refusal.
    ASSERT_EQ(testing_->CallString(&request), 1);
    PanelStringRequest small = request;
    // With 8-byte pointers the fields alone take 40 bytes, so a request of 28 cannot hold them all
    // and is refused.
    small.dwSize = 28;
    EXPECT_EQ(testing_->CallString(&small), 0);
    PanelStringRequest unknown = request;
    unknown.lpDriver = &stranger;
    EXPECT_EQ(testing_->CallString(&unknown), 0);
    PanelStringRequest driverless = request;
    driverless.lpDriver = nullptr;
    EXPECT_EQ(testing_->CallString(&driverless), 0);
    EXPECT_EQ(testing_->CallString(nullptr), 0);
}

// A panel whose BeforeCallback holds a call-back until the test lets it go.
class HoldingPanel : public RecordingPanel {
public:
    using RecordingPanel::RecordingPanel;
    // Has to lock here and not leave it to the base class: by the time the base destructor runs,
    // the atomics that BeforeCallback reads are already destroyed.
    ~HoldingPanel() override { LockNotificationMessage(); }
    bool BeforeCallback(HWND, UINT, WPARAM, LPARAM) override {
        // Tells the test that the call-back is counted as running and is now held inside.
        entered.store(true);
        while (!released.load()) {
            std::this_thread::yield();
        }
        return true;
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

TEST_F(PanelCallbacks, ClosingWaitsForTheRunningCallbackAndRefusesNewOnes) {
    HoldingPanel panel(&driver_, "Tovex");
    panel.SetScannerInfo();
    panel.UnlockNotificationMessage();
    // The call is made on another thread because it does not return until released is set.
    auto running = std::async(std::launch::async, [&] { return Call(kCallbackPanelMode, 2); });
    while (!panel.entered.load()) {
        std::this_thread::yield();
    }
    std::atomic<bool> closed{false};
    auto closing = std::async(std::launch::async, [&] {
        panel.LockNotificationMessage();
        closed.store(true);
    });
    // IsClosing turns true before LockNotificationMessage returns, which lets the test act while
    // closing is still waiting.
    while (!panel.IsClosing()) {
        std::this_thread::yield();
    }
    // Closing has begun: a new call-back is refused while the running one is still inside.
    EXPECT_EQ(Call(kCallbackPanelMode, 1), kPanelResultClosing);
    // The lock may not return while the first call-back is inside, even though new ones are
    // already refused.
    EXPECT_FALSE(closed.load());
    // Must come before the two get calls; both threads depend on it and would otherwise wait for
    // ever.
    panel.released.store(true);
    EXPECT_EQ(running.get(), 0);
    closing.get();
    EXPECT_TRUE(closed.load());
    // The call-back that was running when closing began still finished its work and set mode 2,
    // while the refused one did not set mode 1.
    EXPECT_EQ(panel.GetPanelMode(), 2);
}

// Many call-backs on other threads while the panel closes: once LockNotificationMessage has
// returned, none is inside and none gets in.
TEST_F(PanelCallbacks, NoCallbackIsInsideOnceClosingReturns) {
    class CountingPanel : public RecordingPanel {
    public:
        using RecordingPanel::RecordingPanel;
        // Waits for call-backs still inside before the counters they use are destroyed.
        ~CountingPanel() override { LockNotificationMessage(); }
        // inside is above 0 only while a thread is in the hook, and the yield makes it likelier
        // that threads overlap there. served goes up last, so it counts finished passes.
        bool BeforeCallback(HWND, UINT, WPARAM, LPARAM) override {
            inside.fetch_add(1);
            std::this_thread::yield();
            inside.fetch_sub(1);
            served.fetch_add(1);
            return true;
        }
        std::atomic<int> inside{0};
        std::atomic<int> served{0};
    };
    CountingPanel panel(&driver_, "Tovex");
    panel.SetScannerInfo();
    panel.UnlockNotificationMessage();
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int index = 0; index < 4; ++index) {
        callers.emplace_back([&] {
            while (!stop.load()) {
                Call(kCallbackPanelMode, 1);
            }
        });
    }
    // Closing starts only after 100 passes, so it meets call-backs that are really in progress.
    while (panel.served.load() < 100) {
        std::this_thread::yield();
    }
    panel.LockNotificationMessage();
    EXPECT_EQ(panel.inside.load(), 0);
    // The four threads go on calling until stop is set. Each call from now on is refused before
    // the hook, so this number must not change.
    const int servedAtClose = panel.served.load();
    // Gives the callers many chances to run, so that a call-back slipping in late would be counted
    // before the comparison.
    for (int pass = 0; pass < 1000; ++pass) {
        std::this_thread::yield();
    }
    EXPECT_EQ(panel.served.load(), servedAtClose);
    // Set before the joins, because the callers' loops end only on this flag. They use the panel
    // and the flag by reference and must have ended before either is destroyed.
    stop.store(true);
    for (auto& caller : callers) {
        caller.join();
    }
}

}  // namespace
