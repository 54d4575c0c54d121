// The panel library binding: the set-up requests of the binding, the scanner record, the panel
// window's life, the prescan, the panel state and the foreground window, the requests' codes,
// and every operation's fixed result without the library or with an older library.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "panel/QorPanelCallback.h"
#include "tovex/wait_testing.h"

namespace {

// Checks what the binding sends to the panel library and what it hands back to its callers. A test
// installs a library whose record of calls can be read, builds a RecordingPanel over driver_,
// calls an operation and compares the record with the result. The library has to be installed
// before the panel is built, because the set-up requests are already recorded when the constructor
// returns. Record() shows the calls so far, so it is read again after each step, and ClearRecord
// drops earlier calls where only the next one counts. Two tables drive the loops over many
// operations.
class PanelBinding : public PanelMachine {};

// One request the library should have received. For a request that carries a text, the text is
// compared and lParam is not, so the 0 in those rows is only a filler.
struct ExpectedNotice {
    UINT code;
    WPARAM wParam;
    LPARAM lParam;  // compared when `name` is null
    const char* name;
};

TEST_F(PanelBinding, BindingSendsTheSetupRequestsInOrder) {
    QorPanelTesting* testing = InstallPanelLibrary();
    ASSERT_NE(testing, nullptr);
    // Set before the panel is built, since the first set-up request carries the driver's language
    // and is sent during construction.
    driver_.language = 0x0411;
    RecordingPanel panel(&driver_, "Tovex");
    ASSERT_TRUE(panel.IsLibraryLoaded());

    // wParam packs two values. For buttons the low word is the button and the high word the
    // colour's index: 1000 + 0x20000 is colour 2 of button 1000. For window names 0x100 is added
    // for the icon's name, so 0x101 is the icon of window type 1 and plain 1 is its dialog.
    const ExpectedNotice expected[] = {
        {kNoticeLanguage, 0, 0x0411, nullptr},
        {kNoticeWindowNames, 0, 0, "NORMALDIALOG"},
        {kNoticeWindowNames, 0x100, 0, "NORMALICON"},
        {kNoticeWindowNames, 1, 0, "PRESCANDIALOG"},
        {kNoticeWindowNames, 0x101, 0, "PRESCANICON"},
        {kNoticeButtons, 0, 1, nullptr},
        {kNoticeButtons, 1000, 0, "STARTBUTTON"},
        {kNoticeButtons, 1000 + 0x10000, 0x007F00, nullptr},
        {kNoticeButtons, 1000 + 0x20000, 0x0000FF, nullptr},
        {kNoticeButtons, 1000 + 0x30000, 0x00FF00, nullptr},
        {kNoticeButtons, 1000 + 0x40000, 0xFFFF00, nullptr},
        {kNoticeButtons, 1001, 0, "STOPBUTTON"},
        {kNoticeButtons, 1001 + 0x10000, 0xFFFFFF, nullptr},
        {kNoticeButtons, 1001 + 0x20000, 0xFFFFFF, nullptr},
        {kNoticeButtons, 1001 + 0x30000, 0x0000FF, nullptr},
        {kNoticeButtons, 1001 + 0x40000, 0xC0C0C0, nullptr},
        {kNoticeSetupDone, 0, 0, nullptr},
    };
    const auto notices = testing->Record().notices;
    // Stops the test on a difference, because the loop below uses the notice's index in expected
    // and one notice too many would read past the array.
    ASSERT_EQ(notices.size(), std::size(expected));
    for (size_t index = 0; index < notices.size(); ++index) {
        SCOPED_TRACE(index);
        // The set-up requests go out before there is a panel window, so they carry none.
        EXPECT_EQ(notices[index].window, nullptr);
        EXPECT_EQ(notices[index].code, expected[index].code);
        EXPECT_EQ(notices[index].wParam, expected[index].wParam);
        // A row with a name is compared by its text; the rows without one compare the plain number
        // in lParam.
        if (expected[index].name != nullptr) {
            EXPECT_EQ(notices[index].name, expected[index].name);
        } else {
            EXPECT_EQ(notices[index].lParam, expected[index].lParam);
        }
    }
    // The class's own version text is static and needs no panel, while GetVersion below gives the
    // text that the library reports.
    EXPECT_STREQ(QorPanelC::GetClassVersion(), "QorPanelC Version DEBUG 0.008");
    ASSERT_NE(panel.GetVersion(), nullptr);
    EXPECT_STREQ(panel.GetVersion(), "qorpanel stand-in 1.0");
}

TEST_F(PanelBinding, BindingFindsThePanelsHelpFileInTheUsersLanguage) {
    InstallPanelLibrary();
    SetMachineString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                     "C:\\Program Files");
    // The path is built from the program folder in the registry, the language as four hexadecimal
    // digits and the panel's name: language 0x0407 gives the folder 0407, and the panel Tovex
    // gives Tovex.HLP.
    const std::string help = "C:\\Program Files\\Varkon Electronics\\Help\\0407\\Tovex.HLP";
    // Host turns the Windows path into one on the test machine's file system; folder and file are
    // there before the panel is built, which is when the name is looked up.
    std::filesystem::create_directories(Host(help).parent_path());
    std::ofstream(Host(help)) << "help";
    driver_.language = 0x0407;
    RecordingPanel panel(&driver_, "Tovex");
    EXPECT_STREQ(panel.GetHelpFile(), help.c_str());

    // Without a driver there is no language to look under, so the help file's name starts out
    // empty rather than null.
    RecordingPanel driverless(nullptr, "Tovex");
    EXPECT_STREQ(driverless.GetHelpFile(), "");
    // Only the extension is exchanged: Other.dll becomes Other.HLP, with no folder added, and the
    // call succeeds although the test has made no such file.
    EXPECT_EQ(driverless.LoadHelpFile("Other.dll"), 1);
    EXPECT_STREQ(driverless.GetHelpFile(), "Other.HLP");
}

// Every operation's result when its entry point is missing.
struct UnboundCase {
    const char* operation;
    // Each call casts its handle, pointer, BOOL or LONG to LONG_PTR, so that one field can hold
    // every expected result. The tag is used only by the two operations that send an item.
    std::function<LONG_PTR(QorPanelC&, PanelTag&)> call;
    LONG_PTR result;
};

// The fixed results fall into groups. NotifyPanel, Prescan and the two item senders give
// kPanelResultUnbound, WaitButton gives -1, and SetScannerInfo gives 1 although nothing could be
// sent. The rest give 0, which for handles and pointers means null. A caller can therefore not
// take 0 or 1 alone as proof that the library did something.
const UnboundCase kUnboundCases[] = {
    {"NotifyPanel", [](QorPanelC& p, PanelTag&) { return p.NotifyPanel(nullptr, 16, 1, 0); },
     kPanelResultUnbound},
    {"SetWindowTypeName",
     [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.SetWindowTypeName(0, "X")}; }, 0},
    {"GetPanelState", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.GetPanelState(1)}; }, 0},
    {"CreatePanel",
     [](QorPanelC& p, PanelTag&) { return reinterpret_cast<LONG_PTR>(p.CreatePanel(nullptr, 2)); },
     0},
    {"WaitButton",
     [](QorPanelC& p, PanelTag&) {
         return LONG_PTR{p.WaitButton([](PanelDriver*) { return kStartButton; }, 2, 1)};
     },
     -1},
    {"Prescan", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.Prescan(nullptr, TRUE)}; },
     kPanelResultUnbound},
    {"DestroyPanel", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.DestroyPanel()}; }, 0},
    {"ShowPanel", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.ShowPanel(1)}; }, 0},
    {"SetPanelState", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.SetPanelState(2, TRUE)}; },
     0},
    {"CancelPrescan", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.CancelPrescan()}; }, 0},
    {"GetWindowHandle",
     [](QorPanelC& p, PanelTag&) { return reinterpret_cast<LONG_PTR>(p.GetWindowHandle(1)); }, 0},
    {"GetWindowType", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.GetWindowType(1)}; }, 0},
    {"SetScrollMode", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.SetScrollMode(1)}; }, 0},
    {"MemoryAlloc",
     [](QorPanelC& p, PanelTag&) { return reinterpret_cast<LONG_PTR>(p.MemoryAlloc(16)); }, 0},
    {"MemoryFree", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.MemoryFree(nullptr)}; }, 0},
    {"GetVersion",
     [](QorPanelC& p, PanelTag&) { return reinterpret_cast<LONG_PTR>(p.GetVersion()); }, 0},
    {"SetScannerInfo", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.SetScannerInfo()}; }, 1},
    {"ReceiveAllSettings", [](QorPanelC& p, PanelTag&) { return LONG_PTR{p.ReceiveAllSettings()}; },
     0},
    {"SendCheckItem",
     [](QorPanelC& p, PanelTag& t) { return LONG_PTR{p.SendCheckItem(t, 1009, 23, 0, 1, TRUE)}; },
     kPanelResultUnbound},
    {"SendListItem",
     [](QorPanelC& p, PanelTag& t) { return LONG_PTR{p.SendListItem(t, 1008, 31, 0, TRUE)}; },
     kPanelResultUnbound},
};

TEST_F(PanelBinding, WithoutTheLibraryEveryOperationGivesItsFixedResult) {
    RecordingPanel panel(&driver_, "Tovex");
    ASSERT_FALSE(panel.IsLibraryLoaded());
    // A new panel counts as closing until it is unlocked. Unlocking it makes sure that the results
    // below come from the missing library and not from that state.
    panel.UnlockNotificationMessage();
    FakePanelTag tag(kPanelTagLong, "Resolution", 300);
    for (const auto& unbound : kUnboundCases) {
        // The operation's name is added to a failure, since the loop's line alone would not tell
        // which row went wrong.
        EXPECT_EQ(unbound.call(panel, tag), unbound.result) << unbound.operation;
    }
    // After CreatePanel, DestroyPanel and the others have run without a library, no window may be
    // remembered.
    EXPECT_EQ(panel.GetPanelWindow(), nullptr);
}

// An older library without CreatePanelExA, QorMemoryFree and GetVersionA.
TEST_F(PanelBinding, OlderLibraryIsUsedThroughWhatItHas) {
    QorPanelTesting* testing = InstallPanelLibrary("qorpanel_minimal.dll");
    ASSERT_NE(testing, nullptr);
    RecordingPanel panel(&driver_, "Tovex");
    ASSERT_TRUE(panel.IsLibraryLoaded());
    panel.SetFlags(kPanelNoReadBackOnStart);
    // With the extended entry point missing, creation falls back to the plain one: the panel still
    // gets a window, and the record below shows a call that was not extended.
    ASSERT_NE(panel.CreatePanel("Tovex.DLG", 0), nullptr);
    const auto created = testing->Record().created;
    // Has to hold before created[0] is read.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_FALSE(created[0].extended);
    EXPECT_EQ(created[0].name, "Tovex.DLG");
    // Memory needs both of its entry points.
    EXPECT_EQ(panel.MemoryAlloc(16), nullptr);
    // No block is outstanding, so the refusal left nothing allocated in a library that offers no
    // way to free it.
    EXPECT_EQ(testing->Record().memoryBlocks, 0);
    // Freeing null gives 0 here because the operation is unbound; with both entry points present
    // the same call gives 1.
    EXPECT_EQ(panel.MemoryFree(nullptr), 0);
    EXPECT_EQ(panel.GetVersion(), nullptr);
}

TEST_F(PanelBinding, MemoryComesFromTheLibrary) {
    QorPanelTesting* testing = InstallPanelLibrary();
    RecordingPanel panel(&driver_, "Tovex");
    LPVOID block = panel.MemoryAlloc(64);
    ASSERT_NE(block, nullptr);
    // memoryBlocks counts the blocks still held: 1 after the allocation and 0 again after the
    // free, so a block that bypassed the library would show.
    EXPECT_EQ(testing->Record().memoryBlocks, 1);
    EXPECT_EQ(panel.MemoryFree(block), 1);
    EXPECT_EQ(testing->Record().memoryBlocks, 0);
    // Null counts as freed when the library can free memory.
    EXPECT_EQ(panel.MemoryFree(nullptr), 1);
}

TEST_F(PanelBinding, ScannerRecordIsSentOnceWithTheDriversValues) {
    QorPanelTesting* testing = InstallPanelLibrary();
    // The driver's values are set before the record is sent; as it is sent only once, a later
    // change would not reach the library.
    driver_.modelNumber = 42;
    driver_.simulated = true;
    RecordingPanel panel(&driver_, "Tovex");
    // The arguments are host adapter, target, logical unit and the still image mark, as the fields
    // checked below show.
    panel.SetInfoBytes(1, 2, 3, 1);
    EXPECT_EQ(panel.SetScannerInfo(), 1);
    // The second call reports success too but sends nothing, which is why the library holds one
    // record and not two.
    EXPECT_EQ(panel.SetScannerInfo(), 1);
    const auto infos = testing->Record().scannerInfos;
    ASSERT_EQ(infos.size(), 1u);
    const PanelScannerInfo& info = infos[0];
    EXPECT_EQ(info.dwSize, sizeof(PanelScannerInfo));
    // The library gets the PanelDriver address of the object, so the comparison casts to that base
    // first.
    EXPECT_EQ(info.lpDriver, static_cast<PanelDriver*>(&driver_));
    // The panel's narrow name arrives in the record as UTF-16 text.
    EXPECT_EQ(std::u16string(info.szPanelFileName), u"Tovex");
    EXPECT_EQ(info.lModelNumber, 42);
    EXPECT_EQ(info.lpCallback, &QorPanelCallback);
    EXPECT_EQ(info.lpStringCallback, &QorPanelStringCallback);
    EXPECT_EQ(info.byHostAdapter, 1);
    EXPECT_EQ(info.byTarget, 2);
    EXPECT_EQ(info.byLogicalUnit, 3);
    EXPECT_EQ(info.dwSimulated, 1u);
    EXPECT_EQ(info.dwStillImage, 1u);
}

TEST_F(PanelBinding, ScannerRecordWithoutADriverCarriesNoDevice) {
    QorPanelTesting* testing = InstallPanelLibrary();
    RecordingPanel panel(nullptr, "Tovex");
    // These values must not show up in the record: without a driver the three addresses become
    // 0xFF and the still image mark 0, whatever was set here.
    panel.SetInfoBytes(1, 2, 3, 1);
    panel.SetScannerInfo();
    const auto infos = testing->Record().scannerInfos;
    // The record is sent even without a driver; only its contents differ.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].lpDriver, nullptr);
    EXPECT_EQ(infos[0].szPanelFileName[0], u'\0');
    EXPECT_EQ(infos[0].lModelNumber, 0);
    EXPECT_EQ(infos[0].byHostAdapter, 0xFF);
    EXPECT_EQ(infos[0].byTarget, 0xFF);
    EXPECT_EQ(infos[0].byLogicalUnit, 0xFF);
    EXPECT_EQ(infos[0].dwSimulated, 0u);
    EXPECT_EQ(infos[0].dwStillImage, 0u);
}

TEST_F(PanelBinding, PanelIsCreatedOnlyForAnOpenScanner) {
    QorPanelTesting* testing = InstallPanelLibrary();
    driver_.scannerOpened = false;
    RecordingPanel panel(&driver_, "Tovex");
    // A closed scanner gives null, and the empty list below shows that the library was not even
    // asked to create a window.
    EXPECT_EQ(panel.CreatePanel(nullptr, 0), nullptr);
    EXPECT_TRUE(testing->Record().created.empty());

    driver_.scannerOpened = true;
    panel.SetFlags(kPanelNoReadBackOnStart);
    // A null name stands for the panel's own name, so the library is asked for Tovex; the second
    // argument is the state that the new window is given, here 3.
    HWND first = panel.CreatePanel(nullptr, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(IsWindow(first));
    auto record = testing->Record();
    ASSERT_EQ(record.created.size(), 1u);
    EXPECT_EQ(record.created[0].name, "Tovex");
    // The flags set on the panel go with the creation request.
    EXPECT_EQ(record.created[0].flags, kPanelNoReadBackOnStart);
    EXPECT_TRUE(record.created[0].extended);
    ASSERT_EQ(record.statesSet.size(), 1u);
    EXPECT_EQ(record.statesSet[0], std::make_pair(first, DWORD{3}));
    // The state is set without sending; then every item is sent once.
    EXPECT_EQ(panel.sentSettings, (std::vector<std::pair<DWORD, DWORD>>{{0, kItemFlagsAll}}));

    // A second panel replaces the first.
    HWND second = panel.CreatePanel("Tovex.DLG", 0);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(IsWindow(first));
    record = testing->Record();
    // The list holds the first window once, so replacing a panel destroys the old window exactly
    // one time.
    EXPECT_EQ(record.destroyed, std::vector<HWND>{first});
    EXPECT_EQ(panel.GetPanelWindow(), second);
}

TEST_F(PanelBinding, ItemsSentBackWhileThePanelIsBeingCreatedAreNotApplied) {
    QorPanelTesting* testing = InstallPanelLibrary();
    RecordingPanel panel(&driver_, "Tovex");
    panel.SetScannerInfo();
    // Unlocked by hand, so that a call-back during creation is not turned away merely because the
    // panel has not started yet.
    panel.UnlockNotificationMessage();
    PanelItemBlock block{sizeof(PanelItemBlock), 1006, 0, 2, nullptr, 1, 0, nullptr};
    // Starts at 1, so that the 0 expected below can only come from a call-back that really ran.
    LONG duringCreation = 1;
    // The action runs inside the library's create call, when CreatePanel has not returned yet, and
    // sends an item back from there.
    testing->SetCreateAction([&] {
        duringCreation = testing->CallPanel(&driver_, nullptr, kCallbackItem, 0,
                                            reinterpret_cast<LPARAM>(&block));
    });
    ASSERT_NE(panel.CreatePanel(nullptr, 0), nullptr);
    // The action refers to local variables of this test, so it is taken out as soon as creation is
    // over.
    testing->SetCreateAction(nullptr);
    // The library is told 0, the same answer as for an applied item, so the dropped item does not
    // look like an error to it; only the empty list shows the difference.
    EXPECT_EQ(duringCreation, 0);
    EXPECT_TRUE(panel.received.empty());

    EXPECT_EQ(
        testing->CallPanel(&driver_, nullptr, kCallbackItem, 0, reinterpret_cast<LPARAM>(&block)),
        0);
    // The very same block is applied once creation has finished, which proves that the timing and
    // not the block caused it to be dropped.
    ASSERT_EQ(panel.received.size(), 1u);
    EXPECT_EQ(panel.received[0].dwItemId, 1006u);
}

TEST_F(PanelBinding, PrescanHidesThePanelMeanwhileAndSetsTheDoneState) {
    QorPanelTesting* testing = InstallPanelLibrary();
    RecordingPanel panel(&driver_, "Tovex");
    HWND window = panel.CreatePanel(nullptr, 0);
    ASSERT_NE(window, nullptr);
    panel.ShowPanel(1);
    ASSERT_TRUE(IsWindowVisible(window));
    // Drops what creation sent, so that the list compared below holds only what the prescan sends.
    panel.sentSettings.clear();

    // Both start with the value that would fail, so the test cannot pass if the library never runs
    // the prescan action.
    bool visibleDuring = true;
    bool flagDuring = false;
    testing->SetPrescanAction([&](HWND, QorPanelPrescanFunction) {
        visibleDuring = IsWindowVisible(window) != FALSE;
        flagDuring = panel.IsPrescanRunning();
        // An unusual result, chosen so that the check below can tell that Prescan hands back the
        // library's own answer.
        return kPanelResultVetoed;
    });
    EXPECT_EQ(panel.Prescan(nullptr, TRUE), kPanelResultVetoed);
    EXPECT_FALSE(visibleDuring);
    EXPECT_TRUE(flagDuring);
    EXPECT_FALSE(panel.IsPrescanRunning());
    // The panel comes back, the running mark is cleared and state 2 is set even though this
    // prescan did not end with success.
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(testing->Record().statesSet.back(), std::make_pair(window, DWORD{2}));
    EXPECT_EQ(panel.sentSettings, (std::vector<std::pair<DWORD, DWORD>>{{0, kItemFlagsUpdate}}));

    // Not asked to hide: the window is left alone.
    testing->ClearRecord();
    panel.Prescan(nullptr, FALSE);
    // No show or hide request at all, rather than a hide followed by a show.
    EXPECT_TRUE(testing->Record().shows.empty());
}

TEST_F(PanelBinding, PanelNeverKeepsTheForeground) {
    QorPanelTesting* testing = InstallPanelLibrary();
    RecordingPanel panel(&driver_, "Tovex");
    HWND window = panel.CreatePanel(nullptr, 0);
    ASSERT_NE(window, nullptr);
    WNDCLASSA appClass{};
    appClass.lpfnWndProc = DefWindowProcA;
    appClass.lpszClassName = "PanelBindingApplication";
    RegisterClassA(&appClass);
    HWND application = CreateWindowExA(0, "PanelBindingApplication", "Scan", WS_POPUP, 0, 0, 10, 10,
                                       nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(application, nullptr);
    // Makes the application's window the active one, so that there is a foreground window for the
    // panel to give back.
    tovex::platform::MarkWindowActive(application);

    EXPECT_NE(panel.SetPanelState(4, FALSE), 0);
    EXPECT_EQ(testing->Record().statesSet.back(), std::make_pair(window, DWORD{4}));
    // The state did reach the panel, yet the application is in front afterwards; a set that left
    // the panel active would fail here.
    EXPECT_EQ(GetForegroundWindow(), application);
    DestroyWindow(application);
}

// The scan thread sets the panel's state while the application's thread, whose window is the
// active one, waits for pages without taking messages: the set never waits for that thread.
TEST_F(PanelBinding, APanelStateSetOnAnotherThreadNeverWaitsForTheWindowsThread) {
    tovex::platform::AutoAdvancingClock clock;
    QorPanelTesting* testing = InstallPanelLibrary();
    RecordingPanel panel(&driver_, "Tovex");
    HWND window = panel.CreatePanel(nullptr, 0);
    ASSERT_NE(window, nullptr);
    WNDCLASSA appClass{};
    appClass.lpfnWndProc = DefWindowProcA;
    appClass.lpszClassName = "PanelBindingWaitingApplication";
    RegisterClassA(&appClass);
    HWND application = CreateWindowExA(0, "PanelBindingWaitingApplication", "Scan", WS_POPUP, 0, 0,
                                       10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(application, nullptr);
    tovex::platform::MarkWindowActive(application);
    // A manual-reset event stays signalled after a wait has seen it. The loop below tests it
    // again, and with an automatic reset the first wait would use up the signal and the loop would
    // never end.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(done, nullptr);
    LONG result = 0;
    tovex::platform::TestThread scan([&] {
        // The result is stored before the event is set, so it is complete by the time the waiting
        // thread goes on.
        result = panel.SetPanelState(4, FALSE);
        SetEvent(done);
    });
    // This thread owns the active window and handles no messages during the wait. A set that sent
    // a message to that window and waited for the answer would be stuck, and the wait would run
    // out after 5000 ms.
    EXPECT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
    // Were the set waiting for this thread, it is let go here.
    while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        // Wakes for a new message or for the event, and after 100 ms at the latest, so the loop
        // looks at both again.
        MsgWaitForMultipleObjects(1, &done, FALSE, 100, QS_ALLINPUT);
    }
    scan.join();
    EXPECT_NE(result, 0);
    EXPECT_EQ(testing->Record().statesSet.back(), std::make_pair(window, DWORD{4}));
    EXPECT_EQ(GetForegroundWindow(), application);
    CloseHandle(done);
    DestroyWindow(application);
}

// One request with the numbers it should put on the wire. The codes in the table are written as
// plain numbers, so a changed constant shows up as a failure.
struct RequestCase {
    const char* operation;
    std::function<void(QorPanelC&)> call;
    UINT code;
    WPARAM wParam;
    LPARAM lParam;
};

// Code 12 serves both button colours and the colour mode, told apart by wParam: 0 is the mode,
// while colour 3 of button 1001 is 1001 + 0x30000. The counter, message and status each have a
// code of their own and carry their value in wParam.
const RequestCase kRequestCases[] = {
    {"SetButtonColor", [](QorPanelC& p) { p.SetButtonColor(1001, 3, 0x0000FF); }, 12,
     1001 + 0x30000, 0xFF},
    {"SetColorMode", [](QorPanelC& p) { p.SetColorMode(FALSE); }, 12, 0, 0},
    {"SetPanelCounter", [](QorPanelC& p) { p.SetPanelCounter(17); }, 16, 17, 0},
    {"SetPanelMessage", [](QorPanelC& p) { p.SetPanelMessage(1); }, 18, 1, 0},
    {"SetPanelStatus", [](QorPanelC& p) { p.SetPanelStatus(9); }, 23, 9, 0},
};

TEST_F(PanelBinding, RequestsCarryTheirCodesAndParameters) {
    QorPanelTesting* testing = InstallPanelLibrary();
    RecordingPanel panel(&driver_, "Tovex");
    for (const auto& request : kRequestCases) {
        // Removes the set-up requests on the first pass and the previous row's request on the
        // later ones, so exactly one notice is left to compare.
        testing->ClearRecord();
        request.call(panel);
        const auto notices = testing->Record().notices;
        ASSERT_EQ(notices.size(), 1u) << request.operation;
        EXPECT_EQ(notices[0].code, request.code) << request.operation;
        EXPECT_EQ(notices[0].wParam, request.wParam) << request.operation;
        EXPECT_EQ(notices[0].lParam, request.lParam) << request.operation;
    }
    testing->ClearRecord();
    // Tested outside the table because it carries a text; window type 1 plus 0x100 for an icon
    // gives 0x101.
    panel.SetWindowIconName(1, "SCANICON");
    const auto notices = testing->Record().notices;
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, 0x101u);
    EXPECT_EQ(notices[0].name, "SCANICON");
}

TEST_F(PanelBinding, NameRequestsAreDoneOnlyWhenTheLibraryAnswersZero) {
    QorPanelTesting* testing = InstallPanelLibrary();
    RecordingPanel panel(&driver_, "Tovex");
    EXPECT_TRUE(panel.SetWindowTypeName(0, "NORMALDIALOG"));
    EXPECT_TRUE(panel.SetButtonName(1000, "GO"));
    // Answers are set per request code. Both a small positive number and the unbound result must
    // count as not done, as success is the answer 0 alone.
    testing->SetNotifyResult(kNoticeWindowNames, 1);
    testing->SetNotifyResult(kNoticeButtons, kPanelResultUnbound);
    EXPECT_FALSE(panel.SetWindowTypeName(0, "NORMALDIALOG"));
    EXPECT_FALSE(panel.SetButtonName(1000, "GO"));
    EXPECT_FALSE(panel.SetButtonColor(1000, 1, 0));
}

TEST_F(PanelBinding, DeletingThePanelReleasesTheDriversRecordAndWindow) {
    QorPanelTesting* testing = InstallPanelLibrary();
    // Declared outside the block so that the handle can still be checked after the panel is gone.
    HWND window = nullptr;
    {
        RecordingPanel panel(&driver_, "Tovex");
        panel.SetScannerInfo();
        window = panel.CreatePanel(nullptr, 0);
        ASSERT_NE(window, nullptr);
    }
    // Read after the block's end, because the panel's destructor is what deletes the record and
    // destroys the window.
    const auto record = testing->Record();
    // The library finds the record to delete by the driver's address, the same value the scanner
    // record carried.
    EXPECT_EQ(record.deletedScannerInfos, std::vector<LPVOID>{static_cast<PanelDriver*>(&driver_)});
    EXPECT_EQ(record.destroyed, std::vector<HWND>{window});
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(PanelBinding, PanelSettingsFileIsInTheTemporaryFolder) {
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    char file[MAX_PATH];
    EXPECT_EQ(GetPanelSettingsFile(&driver_, file, sizeof file), ERROR_SUCCESS);
    // The temporary folder's path already ends with a backslash, so the file name follows it
    // directly.
    EXPECT_EQ(std::string(file), std::string(folder) + "~Tovex_qorpanel.ini");
    // Eight bytes cannot hold the path. The call then leaves an empty text in the buffer, not a
    // cut path that might name some other file.
    EXPECT_EQ(GetPanelSettingsFile(&driver_, file, 8), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(file, "");
    EXPECT_EQ(GetPanelSettingsFile(nullptr, file, sizeof file), ERROR_INVALID_PARAMETER);
}

}  // namespace
