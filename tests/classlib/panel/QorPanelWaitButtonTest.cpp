// The panel's button wait: what ends it (the panel's buttons, the driver's cancel and stop
// requests, the driver's keys once released, the keyboard for the simulated scanner), what
// happens after Start, and when it cannot wait at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "tovex/ui_testing.h"
#include "support/ParameterNames.h"

namespace {

// The keys the driver's call-back reports, one per pass (the last one stays), and a cancel
// request it makes on a given pass.
struct KeyScript {
    std::vector<DWORD> keys;
    size_t cancelOnPass = 0;  // 0: never
    // Counted up before it is compared, so the first call is pass 1 and cancelOnPass uses the same
    // numbering. The tests read it afterwards to see how many passes the wait took.
    size_t passes = 0;
};

// The call-back gets no more than a PanelDriver pointer, so it reaches the test's script and fake
// driver through these two. SetUp points them at the fixture's members; ScriptedKeys must not run
// outside that time, since it follows both without a check.
KeyScript* activeScript = nullptr;
FakePanelDriver* activeDriver = nullptr;

DWORD WINAPI ScriptedKeys(PanelDriver*) {
    KeyScript& script = *activeScript;
    ++script.passes;
    if (script.passes == script.cancelOnPass) {
        activeDriver->cancelRequested = true;
    }
    // Needed before the index below: with no keys, min(passes, 0) - 1 would wrap round to a huge
    // size_t.
    if (script.keys.empty()) {
        return 0;
    }
    // With two keys, pass 1 reads index 0, pass 2 reads index 1, and pass 5 still reads index 1.
    const size_t index = std::min(script.passes, script.keys.size()) - 1;
    return script.keys[index];
}

class ButtonWait : public PanelMachine {
protected:
    void SetUp() override {
        PanelMachine::SetUp();
        testing_ = InstallPanelLibrary();
        ASSERT_NE(testing_, nullptr);
        activeDriver = &driver_;
        activeScript = &script_;
    }
    void TearDown() override {
        activeScript = nullptr;
        activeDriver = nullptr;
        // Releases a key that a case pressed with SetKeyPressed, which would otherwise still be
        // held when the next simulated case runs.
        tovex::platform::ResetUserInterface();
        PanelMachine::TearDown();
    }

    QorPanelTesting* testing_ = nullptr;
    KeyScript script_;
};

struct WaitCase {
    const char* title;
    std::vector<DWORD> panelStates;  // GetPanelState(1), one per pass, the last one stays
    std::vector<DWORD> callbackKeys;
    size_t cancelOnPass;
    DWORD capabilities;
    bool simulated;
    int heldKey;  // 0: none
    LONG result;
    // Calls of the key call-back up to and including the pass that ended the wait; it tells an
    // early end from a late one with the same result.
    size_t passes;
};

// In the held-key row the passes see Start, Start, 0, Start: the first two do not count because
// the key has not been up yet, pass 3 sees the release, and pass 4 ends the wait. The row with the
// immediate keys capability ends on pass 1 with the same held key. The cancel row raises its
// request during pass 2, and pass 3 turns it into a stop.
const WaitCase kWaitCases[] = {
    {"panel start", {0, 0, kStartButton}, {0}, 0, 0, false, 0, LONG{kStartButton}, 3},
    {"panel stop", {0, kStopButton}, {0}, 0, 0, false, 0, LONG{kStopButton}, 2},
    {"key held from before is ignored until released",
     {0},
     {kStartButton, kStartButton, 0, kStartButton},
     0,
     0,
     false,
     0,
     LONG{kStartButton},
     4},
    {"stop held from before is ignored too",
     {0},
     {kStopButton, 0, kStartButton},
     0,
     0,
     false,
     0,
     LONG{kStartButton},
     3},
    {"immediate keys capability takes a held key at once",
     {0},
     {kStartButton},
     0,
     kImmediateKeysCapability,
     false,
     0,
     LONG{kStartButton},
     1},
    {"third key comes with start",
     {0},
     {0, kThirdButton | kStartButton},
     0,
     0,
     false,
     0,
     LONG{kThirdButton | kStartButton},
     2},
    {"cancel request is a stop at the next pass", {0}, {0}, 2, 0, false, 0, LONG{kStopButton}, 3},
    {"shift stops the simulated scanner", {0}, {0}, 0, 0, true, VK_SHIFT, LONG{kStopButton}, 1},
    {"ctrl starts the simulated scanner", {0}, {0}, 0, 0, true, VK_CONTROL, LONG{kStartButton}, 1},
    {"keyboard is ignored for a real scanner",
     {0, 0, kStopButton},
     {0},
     0,
     0,
     false,
     VK_CONTROL,
     LONG{kStopButton},
     3},
};

class ButtonWaitCases : public ButtonWait, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ButtonWaitCases, EndsOnStartOrStop) {
    const WaitCase& wait = GetParam();
    RecordingPanel panel(&driver_, "Tovex");
    // Keeps the rows that end on Start to the wait itself; reading the panel back has tests of its
    // own below.
    panel.SetFlags(kPanelNoReadBackOnStart);
    ASSERT_NE(panel.CreatePanel(nullptr, 0), nullptr);
    testing_->ScriptButtons(wait.panelStates);
    script_.keys = wait.callbackKeys;
    script_.cancelOnPass = wait.cancelOnPass;
    driver_.capabilityFlags = wait.capabilities;
    driver_.simulated = wait.simulated;
    driver_.cancelRequested = true;  // left from before: the wait clears it first
    if (wait.heldKey != 0) {
        tovex::platform::SetKeyPressed(wait.heldKey, true);
    }
    EXPECT_EQ(panel.WaitButton(ScriptedKeys, 2, 1), wait.result);
    EXPECT_EQ(script_.passes, wait.passes);
    EXPECT_EQ(driver_.clearedRequests, 1);
}

// Lets GoogleTest name a failing case by its title, since WaitCase has no printing of its own.
void PrintTo(const WaitCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonWaitCases, ::testing::ValuesIn(kWaitCases),
                         tovex::test::TitleName());

TEST_F(ButtonWait, StartReadsThePanelBackAndSetsTheStateAfterStart) {
    RecordingPanel panel(&driver_, "Tovex");
    HWND window = panel.CreatePanel(nullptr, 0);
    ASSERT_NE(window, nullptr);
    testing_->ClearRecord();
    // Creating the panel may already have sent settings; the lists compared below must hold the
    // wait's own.
    panel.sentSettings.clear();
    testing_->ScriptButtons({0, kStartButton});
    testing_->ScriptItems({{0, 1006, 1, ""}});

    EXPECT_EQ(panel.WaitButton(nullptr, 2, 1), LONG{kStartButton});
    const auto record = testing_->Record();
    // An ASSERT, because the next lines index both entries. State 4 is set for the waiting and
    // then 2, the second argument of WaitButton, once Start has come.
    ASSERT_EQ(record.statesSet.size(), 2u);
    EXPECT_EQ(record.statesSet[0], std::make_pair(window, DWORD{4}));
    EXPECT_EQ(record.statesSet[1], std::make_pair(window, DWORD{2}));
    EXPECT_EQ(panel.received.size(), 1u);
    EXPECT_EQ(panel.nextPageCount, 1);
    EXPECT_EQ(panel.sentSettings,
              (std::vector<std::pair<DWORD, DWORD>>{{0, kItemFlagsUpdate}, {0, kItemFlagsUpdate}}));
}

TEST_F(ButtonWait, StartWithoutReadBackOnlySetsTheState) {
    RecordingPanel panel(&driver_, "Tovex");
    panel.SetFlags(kPanelNoReadBackOnStart);
    HWND window = panel.CreatePanel(nullptr, 0);
    ASSERT_NE(window, nullptr);
    testing_->ScriptButtons({kStartButton});
    // Scripted so that an unwanted read-back would have something to fetch and would show up as a
    // request.
    testing_->ScriptItems({{0, 1006, 1, ""}});
    EXPECT_EQ(panel.WaitButton(nullptr, 6, 1), LONG{kStartButton});
    EXPECT_TRUE(NoticesOf(testing_, kNoticeNextItem).empty());
    EXPECT_EQ(panel.nextPageCount, 0);
    EXPECT_EQ(testing_->Record().statesSet.back(), std::make_pair(window, DWORD{6}));
}

TEST_F(ButtonWait, StopLeavesThePanelWaiting) {
    RecordingPanel panel(&driver_, "Tovex");
    HWND window = panel.CreatePanel(nullptr, 0);
    ASSERT_NE(window, nullptr);
    testing_->ScriptButtons({kStopButton});
    // The panel's flags would allow a read-back here, yet Stop must not cause one. The last state
    // stays 4, so the 2 meant for after Start is not set.
    EXPECT_EQ(panel.WaitButton(nullptr, 2, 1), LONG{kStopButton});
    EXPECT_TRUE(NoticesOf(testing_, kNoticeNextItem).empty());
    EXPECT_EQ(testing_->Record().statesSet.back(), std::make_pair(window, DWORD{4}));
}

TEST_F(ButtonWait, WithoutAWindowOrWindowlessWithoutKeysItCannotWait) {
    RecordingPanel panel(&driver_, "Tovex");
    // With neither a window nor the windowless flag the wait gives up at once, even though a
    // call-back is at hand; the pass count of 0 below shows that it was not called.
    EXPECT_EQ(panel.WaitButton(ScriptedKeys, 2, 1), -1);
    panel.SetFlags(kPanelWithoutWindow);
    EXPECT_EQ(panel.WaitButton(nullptr, 2, 1), -1);
    EXPECT_EQ(script_.passes, 0u);

    // Windowless, the driver's keys alone end the wait.
    script_.keys = {0, kStartButton};
    EXPECT_EQ(panel.WaitButton(ScriptedKeys, 2, 1), LONG{kStartButton});
    EXPECT_EQ(script_.passes, 2u);
}

}  // namespace
