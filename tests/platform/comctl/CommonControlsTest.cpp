// The common controls: trackbar ticks and positions (automatic ticks, TBM_SETTIC,
// TBM_CLEARTICS, clamping, a reversed range), its keys, page presses and thumb drag with
// their TB_ codes; the up-down control's buddy (UDS_AUTOBUDDY, UDS_ALIGNRIGHT,
// UDS_ARROWKEYS, UDS_SETBUDDYINT), its range packing, UDN_DELTAPOS before WM_VSCROLL and a
// refused step; the tab control's TCM_ADJUSTRECT round trip, its items and a refused
// TCN_SELCHANGING; image lists of masked images drawn transparent; InitCommonControlsEx and
// the library's entries found by name.
#include <string>
#include <vector>

#include "WindowTestMachine.h"
#include "commctrl.h"
#include "controls/ControlTestSupport.h"
#include "support/ParameterNames.h"
#include "tovex/ui_testing.h"

namespace {

// What the parent of the controls saw, one line a message: "H code@position" and
// "V code@position" for WM_HSCROLL/WM_VSCROLL (the position the control reports then),
// "N code" for WM_NOTIFY (with "pos,delta" for UDN_DELTAPOS).
struct ControlLog {
    std::vector<std::string> lines;
    // What the parent returns to UDN_DELTAPOS and TCN_SELCHANGING. Zero lets the step or the
    // change go on, and a test sets 1 to refuse it.
    LRESULT deltaAnswer = 0;
    LRESULT selChangingAnswer = 0;
};
// A window procedure has no access to the fixture, so the log reaches it through this global. It
// is null outside a test, and ControlParent then leaves messages to the default handling.
ControlLog* controlLog = nullptr;

std::string NotifyName(UINT code) {
    switch (code) {
        case UDN_DELTAPOS:
            return "UDN_DELTAPOS";
        case TCN_SELCHANGING:
            return "TCN_SELCHANGING";
        case TCN_SELCHANGE:
            return "TCN_SELCHANGE";
        case NM_CLICK:
            return "NM_CLICK";
        case NM_SETFOCUS:
            return "NM_SETFOCUS";
        case NM_KILLFOCUS:
            return "NM_KILLFOCUS";
        default:
            // Notification codes are negative numbers kept in a UINT; the cast writes an unnamed
            // one as a short negative number.
            return std::to_string(static_cast<int>(code));
    }
}

LRESULT CALLBACK ControlParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (controlLog == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
        auto sender = reinterpret_cast<HWND>(lParam);
        char className[64]{};
        GetClassNameA(sender, className, sizeof className);
        // A trackbar fills the high word only for the two thumb codes, so it is asked for its
        // position. For other senders the high word is read as signed, so that a position such as
        // -5 does not become 65531.
        const LRESULT position = std::string(className) == TRACKBAR_CLASSA
                                     ? SendMessageA(sender, TBM_GETPOS, 0, 0)
                                     : static_cast<SHORT>(HIWORD(wParam));
        controlLog->lines.push_back(std::string(message == WM_HSCROLL ? "H " : "V ") +
                                    std::to_string(LOWORD(wParam)) + "@" +
                                    std::to_string(position));
        return 0;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        std::string line = "N " + NotifyName(header->code);
        if (header->code == UDN_DELTAPOS) {
            // NMUPDOWN starts with the NMHDR read above, so the same pointer can be read as the
            // larger record once the code is known. iPos is the position before the step.
            const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
            line += " " + std::to_string(step->iPos) + "," + std::to_string(step->iDelta);
            controlLog->lines.push_back(line);
            return controlLog->deltaAnswer;
        }
        // Focus changes are left out of the log, so a test can call SetFocus without extra lines
        // in what it expects.
        if (header->code == NM_SETFOCUS || header->code == NM_KILLFOCUS)
            return 0;
        controlLog->lines.push_back(line);
        // Logged before it is answered, so a refused change still leaves its TCN_SELCHANGING line.
        return header->code == TCN_SELCHANGING ? controlLog->selChangingAnswer : 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class CommonControls : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        tovex::platform::ResetUserInterface();
        // Set before the parent exists, so ControlParent has a log from the window's first
        // message. log_ starts empty for every test, as GoogleTest builds a new fixture object for
        // each.
        controlLog = &log_;
        parent_ = CreateTopLevel(RegisterTestClass(ControlParent));
        ASSERT_NE(parent_, nullptr);
        ShowWindow(parent_, SW_SHOW);
        tovex::platform::MarkWindowActive(parent_);
    }

    void TearDown() override {
        // Destroying the parent destroys its child controls too, which is why tests do not destroy
        // what Make returns. The log stays set until the windows are gone, then the global is
        // cleared because log_ ends with the fixture.
        DestroyWindow(parent_);
        controlLog = nullptr;
        // Read before the reset below, so that trouble with the queued input fails the test it
        // belongs to.
        EXPECT_EQ(tovex::platform::InputScriptFailures(), std::vector<std::string>{});
        tovex::platform::ResetUserInterface();
        WindowMachine::TearDown();
    }

    // Takes edges in the parent's client coordinates and turns them into a size: {10, 10, 210, 40}
    // gives a control 200 wide and 30 high. For a child window the menu argument carries the
    // control's id.
    HWND Make(const char* className, DWORD style, RECT place, int id, DWORD exStyle = 0) {
        HWND control =
            CreateWindowExA(exStyle, className, "", WS_CHILD | WS_VISIBLE | style, place.left,
                            place.top, place.right - place.left, place.bottom - place.top, parent_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(control, nullptr) << className;
        return control;
    }

    HWND parent_ = nullptr;
    ControlLog log_;
};

// --- Trackbar ---

struct TicCase {
    const char* title;
    DWORD style;
    int minimum, maximum;                        // set with TBM_SETRANGE when not 0-100
    WPARAM frequency;                            // TBM_SETTICFREQ when not 0
    std::vector<std::pair<LONG, BOOL>> setTics;  // value and TBM_SETTIC's answer
    bool clear;
    // Includes the ticks at the two ends, while wantFirstTics starts at the first tick between
    // them.
    LRESULT wantCount;
    std::vector<LONG> wantFirstTics;  // TBM_GETTIC from 0
};

// The counts are the ticks between the ends plus two. Over 0-255 every 16 the inner ticks run from
// 16 to 240, which is 15, so 17 in all. Over 0-100 every 25 they are 25, 50 and 75, so 5: the step
// that lands on 100 is not counted a second time.
const TicCase kTicCases[] = {
    {"automatic ticks mark every step of 0-100",
     TBS_AUTOTICKS,
     0,
     100,
     0,
     {},
     false,
     101,
     {1, 2, 3}},
    {"0-255 every 16 has 15 ticks between the ends",
     TBS_AUTOTICKS,
     0,
     255,
     16,
     {},
     false,
     17,
     {16, 32, 48}},
    {"a frequency that divides the range leaves the end to its own tick",
     TBS_AUTOTICKS,
     0,
     100,
     25,
     {},
     false,
     5,
     {25, 50, 75}},
    {"TBM_SETTIC keeps the ticks in order and refuses one outside the range",
     0,
     0,
     100,
     0,
     {{70, TRUE}, {30, TRUE}, {200, FALSE}, {-1, FALSE}},
     false,
     4,
     {30, 70}},
    {"TBM_CLEARTICS leaves the two ends", TBS_AUTOTICKS, 0, 100, 10, {}, true, 2, {}},
    {"TBS_NOTICKS counts none and takes none", TBS_NOTICKS, 0, 100, 0, {{50, FALSE}}, false, 0, {}},
    {"TBM_SETTICFREQ without TBS_AUTOTICKS makes none", 0, 0, 100, 10, {}, false, 2, {}},
};

// GoogleTest finds this by argument lookup and prints the title in a failure in place of the
// struct's raw bytes.
void PrintTo(const TicCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

class TrackbarTics : public CommonControls, public ::testing::WithParamInterface<TicCase> {};

TEST_P(TrackbarTics, CountsAndValuesOfTheTicks) {
    const TicCase& test = GetParam();
    HWND bar = Make(TRACKBAR_CLASSA, test.style, RECT{10, 10, 210, 40}, 1);
    // Skipped for 0-100 so that those cases run on the control's own default range. The range goes
    // before the ticks because TBM_SETTIC accepts or refuses a value by it.
    if (test.minimum != 0 || test.maximum != 100)
        SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(test.minimum, test.maximum));
    if (test.frequency != 0)
        SendMessageA(bar, TBM_SETTICFREQ, test.frequency, 0);
    for (const auto& [value, answer] : test.setTics)
        EXPECT_EQ(SendMessageA(bar, TBM_SETTIC, 0, value), answer) << value;
    if (test.clear)
        SendMessageA(bar, TBM_CLEARTICS, TRUE, 0);
    const LRESULT count = SendMessageA(bar, TBM_GETNUMTICS, 0, 0);
    EXPECT_EQ(count, test.wantCount);
    for (std::size_t index = 0; index < test.wantFirstTics.size(); ++index)
        EXPECT_EQ(SendMessageA(bar, TBM_GETTIC, index, 0), test.wantFirstTics[index]) << index;
    // The ticks between the ends lie left to right; none past the last.
    const LRESULT between = count >= 2 ? count - 2 : 0;
    LRESULT previous = -1;
    for (LRESULT index = 0; index < between; ++index) {
        // The start value of -1 does two jobs: a first tick at pixel 0 passes, and a failure
        // answer of -1 does not. With a count of 17, indexes 0 to 14 are walked here and 15 must
        // be refused below.
        const LRESULT at = SendMessageA(bar, TBM_GETTICPOS, static_cast<WPARAM>(index), 0);
        EXPECT_GT(at, previous) << index;
        previous = at;
    }
    EXPECT_EQ(SendMessageA(bar, TBM_GETTIC, static_cast<WPARAM>(between), 0), -1);
    EXPECT_EQ(SendMessageA(bar, TBM_GETTICPOS, static_cast<WPARAM>(between), 0), -1);
}

INSTANTIATE_TEST_SUITE_P(Table, TrackbarTics, ::testing::ValuesIn(kTicCases),
                         tovex::test::TitleName{});

TEST_F(CommonControls, TrackbarPositionsStayInsideTheRangeAsWindowsKeepsThem) {
    HWND bar = Make(TRACKBAR_CLASSA, 0, RECT{10, 10, 210, 40}, 1);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 100);
    // With no page size set it is a fifth of the range: 20 for 0-100, and 10 once the range below
    // shrinks to 0-50.
    EXPECT_EQ(SendMessageA(bar, TBM_GETPAGESIZE, 0, 0), 20);
    SendMessageA(bar, TBM_SETPOS, TRUE, 500);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 100);
    SendMessageA(bar, TBM_SETPOS, TRUE, -5);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 0);
    SendMessageA(bar, TBM_SETPOS, TRUE, 70);
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 50);  // the range moved under it
    EXPECT_EQ(SendMessageA(bar, TBM_GETPAGESIZE, 0, 0), 10);
    // A reversed range is kept as given; the position ends at its maximum.
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(50, 10));
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), 50);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 10);
    // The position was 50. Holding it to the minimum of 50 changes nothing, and holding it to the
    // maximum of 10 last gives 10; the opposite order would end at 50.
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 10);
    // No message of the program is announced.
    EXPECT_EQ(log_.lines, std::vector<std::string>{});
    // The channel lies inside the control and the thumb on it.
    RECT channel{}, thumb{};
    SendMessageA(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    EXPECT_GT(channel.right - channel.left, 150);
    // The thumb is taller than the channel and sticks out on both sides of it.
    EXPECT_LT(thumb.top, channel.top);
    EXPECT_GT(thumb.bottom, channel.bottom);
}

TEST_F(CommonControls, TrackbarKeysStepAndEndTheirTrack) {
    HWND bar = Make(TRACKBAR_CLASSA, WS_TABSTOP, RECT{10, 10, 210, 40}, 1);
    // A start in the middle leaves room to step both ways. Setting it by message adds no line to
    // the log.
    SendMessageA(bar, TBM_SETPOS, TRUE, 50);
    SetFocus(bar);
    for (int key : {VK_RIGHT, VK_NEXT, VK_END, VK_HOME, VK_LEFT})
        tovex::platform::QueueKey(key);
    PumpControlMessages();
    // A key that moves the thumb gives two lines, its own code and then 8 for the end of the
    // track. From 50, Right gives 51 and Page Down adds the page of 20 for 71. The last key has no
    // code line because the position is already 0.
    const std::vector<std::string> want = {
        "H 1@51",  "H 8@51",   // Right: TB_LINEDOWN
        "H 3@71",  "H 8@71",   // Page Down: TB_PAGEDOWN by the page size
        "H 7@100", "H 8@100",  // End: TB_BOTTOM
        "H 6@0",   "H 8@0",    // Home: TB_TOP
        "H 8@0",               // Left at the minimum moves nothing
    };
    EXPECT_EQ(log_.lines, want);
}

TEST_F(CommonControls, TrackbarPagePressAndThumbDrag) {
    // The vertical style makes the control send WM_VSCROLL, hence the V lines below.
    HWND bar = Make(TRACKBAR_CLASSA, TBS_VERT, RECT{10, 10, 40, 210}, 1);
    RECT thumb{};
    SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const LONG middle = (thumb.left + thumb.right) / 2;
    // A press below the thumb pages down once; the release ends the track.
    tovex::platform::QueueClickAt(bar, POINT{middle, 150});
    PumpControlMessages();
    // The thumb starts at 0, above the press at y 150, so one page of 20 is added.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"V 3@20", "V 8@20"}));
    log_.lines.clear();
    // The thumb dragged 90 pixels down: tracked, then its position and the end.
    SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The page press has moved the thumb, so it is measured again; the drag must begin on it to
    // count as a drag and not as another page press.
    const LONG centre = (thumb.top + thumb.bottom) / 2;
    tovex::platform::QueueDrag(bar, POINT{middle, centre}, POINT{middle, centre + 90});
    PumpControlMessages();
    // How many tracking lines come first depends on the moves that make up the drag, so only the
    // last three are compared.
    ASSERT_GE(log_.lines.size(), 3u);
    // The final position is read back and not written as a fixed number. 90 * 100 / 173 is 52, so
    // from 20 it should be near 72, and the check below allows 2 either way.
    const std::string at = "@" + std::to_string(SendMessageA(bar, TBM_GETPOS, 0, 0));
    EXPECT_EQ(log_.lines[log_.lines.size() - 3], "V 5" + at);
    EXPECT_EQ(log_.lines[log_.lines.size() - 2], "V 4" + at);
    EXPECT_EQ(log_.lines.back(), "V 8" + at);
    // 90 of the 173 pixels the thumb travels over 100 positions, from 20.
    EXPECT_NEAR(SendMessageA(bar, TBM_GETPOS, 0, 0), 20 + 90 * 100 / 173, 2);
}

// --- Up-down ---

TEST_F(CommonControls, UpDownTakesThePreviousSiblingAsBuddyAndNarrowsIt) {
    // Must be created before the up-down control, because UDS_AUTOBUDDY takes the sibling that
    // precedes it.
    HWND edit = Make("Edit", WS_TABSTOP, RECT{10, 10, 110, 34}, 1, WS_EX_CLIENTEDGE);
    // The empty rectangle is enough: with a buddy and an alignment style, the control takes its
    // place and height from the buddy.
    HWND updown = Make(UPDOWN_CLASSA, UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS, RECT{}, 2);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(updown, UDM_GETBUDDY, 0, 0)), edit);
    RECT buddy{}, arrows{};
    GetWindowRect(edit, &buddy);
    GetWindowRect(updown, &arrows);
    // The edit gives up the arrows' width and shrinks from 100 to 84. Counted from its left edge,
    // the arrows then run from 82 to 98, since they overlap its border by 2.
    EXPECT_EQ(buddy.right - buddy.left, 100 - 16);
    EXPECT_EQ(arrows.right - arrows.left, 16);
    EXPECT_EQ(arrows.left, buddy.right - 2);  // over the edit's client edge
    EXPECT_EQ(arrows.top, buddy.top);
    EXPECT_EQ(arrows.bottom, buddy.bottom);
}

TEST_F(CommonControls, UpDownRangePackingAndPositions) {
    HWND updown = Make(UPDOWN_CLASSA, 0, RECT{10, 10, 26, 34}, 2);
    // Windows' default range runs from 100 down to 0.
    EXPECT_EQ(SendMessageA(updown, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
    // UDM_SETRANGE takes the upper end in the low word.
    SendMessageA(updown, UDM_SETRANGE, 0, MAKELPARAM(10, -5));
    // The 32-bit form writes both ends through pointers, so a negative end comes back without
    // being packed into a word.
    int lower = 0, upper = 0;
    SendMessageA(updown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                 reinterpret_cast<LPARAM>(&upper));
    EXPECT_EQ(lower, -5);
    EXPECT_EQ(upper, 10);
    // The upper end 10 is in the low word, and -5 is in the high word as 0xFFFB.
    EXPECT_EQ(SendMessageA(updown, UDM_GETRANGE, 0, 0),
              MAKELONG(static_cast<WORD>(10), static_cast<WORD>(-5)));
    EXPECT_EQ(SendMessageA(updown, UDM_SETPOS, 0, MAKELPARAM(20, 0)), 0);  // the old value
    EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, 0), 10);               // clamped
    // The position travels in the low word and must be read as signed: -9 arrives as 0xFFF7, which
    // would otherwise be 65527 and stop at the upper end.
    SendMessageA(updown, UDM_SETPOS, 0, MAKELPARAM(-9, 0));
    EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, 0), -5);
    // A reversed range is kept; a value between its ends stays.
    SendMessageA(updown, UDM_SETRANGE32, 50, 0);
    // 30 lies between 50 and 0 although the lower end is the larger number, so the ends have to be
    // put in order before a value is held between them.
    SendMessageA(updown, UDM_SETPOS32, 0, 30);
    EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, 0), 30);
    // The old value is answered as the range set since holds it.
    SendMessageA(updown, UDM_SETRANGE32, 40, 45);
    // The position was 30, which is below the new lower end, so the answer is 40 and not 30.
    EXPECT_EQ(SendMessageA(updown, UDM_SETPOS32, 0, 42), 40);
    EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, 0), 42);
}

struct BuddyTextCase {
    const char* title;
    DWORD style;
    WPARAM base;
    int value;
    const char* wantText;
};

// The separators count digits from the right and leave the sign out, so -1234 becomes -1,234. Base
// 16 fills up to four digits behind its prefix, so 255 becomes 0x00FF.
const BuddyTextCase kBuddyTextCases[] = {
    {"thousands separated", UDS_SETBUDDYINT, 10, 12345, "12,345"},
    {"UDS_NOTHOUSANDS keeps the digits together", UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 10, 12345,
     "12345"},
    {"a negative value", UDS_SETBUDDYINT, 10, -1234, "-1,234"},
    {"base 16", UDS_SETBUDDYINT, 16, 255, "0x00FF"},
    {"without UDS_SETBUDDYINT the buddy keeps its text", 0, 10, 12345, "start"},
};

void PrintTo(const BuddyTextCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

class UpDownBuddyText : public CommonControls,
                        public ::testing::WithParamInterface<BuddyTextCase> {};

TEST_P(UpDownBuddyText, TheValueIsWrittenIntoTheBuddy) {
    const BuddyTextCase& test = GetParam();
    HWND edit = Make("Edit", 0, RECT{10, 10, 110, 34}, 1);
    // A known text in the edit lets the case without UDS_SETBUDDYINT show that nothing was
    // written.
    SetWindowTextA(edit, "start");
    HWND updown = Make(UPDOWN_CLASSA, UDS_AUTOBUDDY | test.style, RECT{110, 10, 126, 34}, 2);
    // The range comes before the position because the default one ends at 100 and would cut 12345
    // down. The base is also set first, so that the value is written in it.
    SendMessageA(updown, UDM_SETRANGE32, static_cast<WPARAM>(-100000), 100000);
    SendMessageA(updown, UDM_SETBASE, test.base, 0);
    SendMessageA(updown, UDM_SETPOS32, 0, test.value);
    char text[32]{};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, test.wantText);
}

INSTANTIATE_TEST_SUITE_P(Table, UpDownBuddyText, ::testing::ValuesIn(kBuddyTextCases),
                         tovex::test::TitleName{});

TEST_F(CommonControls, AnUpKeyInTheBuddyAsksFirstThenScrolls) {
    HWND edit = Make("Edit", WS_TABSTOP, RECT{10, 10, 110, 34}, 1);
    HWND updown = Make(UPDOWN_CLASSA, UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_SETBUDDYINT, RECT{}, 2);
    SendMessageA(updown, UDM_SETRANGE32, 0, 10);
    SendMessageA(updown, UDM_SETPOS32, 0, 5);
    // The focus goes to the edit and not to the arrows: UDS_ARROWKEYS makes the up-down control
    // act on keys pressed in its buddy.
    SetFocus(edit);
    tovex::platform::QueueKey(VK_UP);
    PumpControlMessages();
    // The parent is asked with the old position 5 and the step 1. Then come the scroll with code 4
    // at the new position 6 and code 8 as the end.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"N UDN_DELTAPOS 5,1", "V 4@6", "V 8@6"}));
    char text[16]{};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "6");

    // A non-zero answer cancels the step; the scroll message comes all the same.
    log_.lines.clear();
    log_.deltaAnswer = 1;
    tovex::platform::QueueKey(VK_DOWN);
    PumpControlMessages();
    // The step of -1 is refused, so both scroll lines still carry 6.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"N UDN_DELTAPOS 6,-1", "V 4@6", "V 8@6"}));
    EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, 0), 6);

    // A number typed into the buddy is where the next step starts; the end stops it.
    log_.lines.clear();
    log_.deltaAnswer = 0;
    // The control itself still holds 6, so the 10 in the next notice can only have come from the
    // edit's text.
    SetWindowTextA(edit, "10");
    tovex::platform::QueueKey(VK_UP);
    PumpControlMessages();
    // The notice carries the step as asked, 10 and 1, before the range is applied; the position
    // then stays at the upper end of 10.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"N UDN_DELTAPOS 10,1", "V 4@10", "V 8@10"}));
}

TEST_F(CommonControls, UpDownArrowsUnderTheMouse) {
    // There is no buddy here. The control is 40 high, so the arrows meet near y 20, and the
    // presses at 5 and 35 fall on different ones.
    HWND updown = Make(UPDOWN_CLASSA, 0, RECT{10, 10, 26, 50}, 2);
    // Replaces the default range, which runs from 100 down to 0. With 0 as the lower end, the
    // upper arrow can go to 1 and the lower one back to 0.
    SendMessageA(updown, UDM_SETRANGE32, 0, 10);
    tovex::platform::QueueClickAt(updown, POINT{8, 5});   // the upper arrow
    tovex::platform::QueueClickAt(updown, POINT{8, 35});  // the lower one
    PumpControlMessages();
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"N UDN_DELTAPOS 0,1", "V 4@1", "V 8@1",
                                                    "N UDN_DELTAPOS 1,-1", "V 4@0", "V 8@0"}));
}

// --- Tab control ---

class TabControl : public CommonControls {
protected:
    // Inserts the texts in order and gives each tab the value 100 plus its index, so that a later
    // read can tell which tab it got. The checks are EXPECT and not ASSERT, because ASSERT cannot
    // be used in a function that returns a value.
    HWND MakeTabs(std::initializer_list<const char*> texts) {
        HWND tabs = Make(WC_TABCONTROLA, WS_TABSTOP, RECT{10, 10, 290, 190}, 5);
        int index = 0;
        for (const char* text : texts) {
            TCITEMA item{};
            item.mask = TCIF_TEXT | TCIF_PARAM;
            // The record is shared with reading, so its text pointer is not const; an insertion
            // only reads through it.
            item.pszText = const_cast<char*>(text);
            item.lParam = 100 + index;
            EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(&item)),
                      index);
            ++index;
        }
        return tabs;
    }

    // Gives the point in the control's client coordinates, which both the queued clicks and
    // TCM_HITTEST take.
    static POINT MiddleOfTab(HWND tabs, int index) {
        RECT rect{};
        EXPECT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index),
                                 reinterpret_cast<LPARAM>(&rect)));
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
};

TEST_F(TabControl, AdjustRectGoesBothWaysAndLiesInsideTheControl) {
    HWND tabs = MakeTabs({"General", "Scan"});
    RECT window{0, 0, 280, 180};
    RECT display = window;
    // FALSE turns the window rectangle into the display area inside it, and TRUE below goes back.
    // The rectangle is rewritten in place, so the originals are kept in their own variables for
    // comparing.
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    RECT tab{};
    SendMessageA(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
    EXPECT_GT(display.left, window.left);
    EXPECT_GE(display.top, tab.bottom);  // below the tabs
    EXPECT_LT(display.right, window.right);
    EXPECT_LT(display.bottom, window.bottom);
    RECT back = display;
    SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(back.left, window.left);
    EXPECT_EQ(back.top, window.top);
    EXPECT_EQ(back.right, window.right);
    EXPECT_EQ(back.bottom, window.bottom);
}

TEST_F(TabControl, ItemsAndTheCurrentTab) {
    HWND tabs = MakeTabs({"General", "Scan"});
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);  // the first tab inserted
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>("Paper");
    // An index past the count appends.
    EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&item)), 2);
    // Minus one is refused and does not mean "at the end", unlike 9 above; the count stays at 3.
    EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(&item)),
              -1);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    // Room for three characters and the terminator, one short of what "Scan" needs.
    char text[4]{};
    TCITEMA read{};
    read.mask = TCIF_TEXT | TCIF_PARAM;
    read.pszText = text;
    read.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&read)));
    EXPECT_STREQ(text, "Sca");  // cut to the buffer
    // The 100 plus index that MakeTabs stored, so this is tab 1.
    EXPECT_EQ(read.lParam, 101);
    // Index 3 equals the count and is the first one that does not exist.
    EXPECT_FALSE(SendMessageA(tabs, TCM_GETITEMA, 3, reinterpret_cast<LPARAM>(&read)));
    EXPECT_FALSE(SendMessageA(tabs, TCM_SETITEMA, 3, reinterpret_cast<LPARAM>(&item)));
    RECT rect{};
    EXPECT_FALSE(SendMessageA(tabs, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&rect)));
    EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 3, 0), -1);
    // The answer is the tab that was current before. It is still 0, which also shows that the
    // failed call above changed nothing.
    EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2);
    // Messages announce nothing.
    EXPECT_EQ(log_.lines, std::vector<std::string>{});
    // Tabs lie side by side, left to right.
    RECT first{}, second{};
    SendMessageA(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(first.right, second.left);
    // The point is given, and the flags are filled in by the control.
    TCHITTESTINFO hit{MiddleOfTab(tabs, 1), 0};
    EXPECT_EQ(SendMessageA(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEM));
}

TEST_F(TabControl, APressOnATabAsksFirstAndIsRefusedByANonZeroAnswer) {
    HWND tabs = MakeTabs({"General", "Scan", "Paper"});
    log_.selChangingAnswer = 1;
    tovex::platform::QueueClickAt(tabs, MiddleOfTab(tabs, 2));
    PumpControlMessages();
    // The refusal stops TCN_SELCHANGE and the move, but the click is still reported.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"N TCN_SELCHANGING", "N NM_CLICK"}));
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);

    log_.lines.clear();
    log_.selChangingAnswer = 0;
    tovex::platform::QueueClickAt(tabs, MiddleOfTab(tabs, 2));
    PumpControlMessages();
    EXPECT_EQ(log_.lines,
              (std::vector<std::string>{"N TCN_SELCHANGING", "N TCN_SELCHANGE", "N NM_CLICK"}));
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2);

    // The arrows of a focused tab control move the same way.
    log_.lines.clear();
    SetFocus(tabs);
    tovex::platform::QueueKey(VK_LEFT);
    PumpControlMessages();
    // From tab 2 the Left key goes to tab 1. There is no NM_CLICK because no mouse was used.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"N TCN_SELCHANGING", "N TCN_SELCHANGE"}));
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
}

// --- The library ---

TEST_F(CommonControls, InitCommonControlsExChecksItsRecordAndTheEntriesAreFoundByName) {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_UPDOWN_CLASS};
    EXPECT_TRUE(InitCommonControlsEx(&init));
    // The record is two 32-bit values, 8 bytes, so a size of 12 does not match and is refused.
    init.dwSize = 12;
    // Cleared first so that the error read below must come from this call.
    SetLastError(0);
    EXPECT_FALSE(InitCommonControlsEx(&init));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
    HMODULE library = LoadLibraryA("comctl32.dll");
    ASSERT_NE(library, nullptr);
    // The entry found by name must be the very function the test is linked with, so both ways of
    // calling reach the same code.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")),
              reinterpret_cast<void*>(&InitCommonControlsEx));
    for (const char* entry : {"_TrackMouseEvent", "ImageList_Create", "ImageList_LoadImageA",
                              "ImageList_AddMasked", "ImageList_Draw", "ImageList_Destroy"})
        EXPECT_NE(GetProcAddress(library, entry), nullptr) << entry;
    FreeLibrary(library);
}

}  // namespace

// --- Image lists ---

namespace imagelisttest {

// Pixels of a 32-bit bitmap are written as 0x00RRGGBB, while a COLORREF has red in the low byte.
// Magenta reads the same in both orders, but the inks do not and go through ColourOf.
constexpr std::uint32_t kMagenta = 0x00FF00FF;
constexpr COLORREF kBlue = RGB(0, 0, 255);
const std::uint32_t kInks[] = {0x00FF0000, 0x0000FF00, 0x00FFFF00};  // red, green, yellow

// Three 8 x 8 images side by side: a magenta ground with a 4 x 4 square of each ink.
HBITMAP MakeStrip(int height = 8) {
    // The ground fills the whole strip first, and the squares are then drawn over it.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(24 * height), kMagenta);
    // Image 1 starts at column 8, so its square covers columns 10 to 13 and rows 2 to 5; its first
    // pixel has the index 2 * 24 + 8 + 2 = 58. The bound on height keeps a low strip inside the
    // vector.
    for (int image = 0; image < 3; ++image)
        for (int y = 2; y < 6 && y < height; ++y)
            for (int x = 2; x < 6; ++x)
                pixels[static_cast<std::size_t>(y * 24 + image * 8 + x)] = kInks[image];
    // CreateBitmap copies the pixels, so the vector may go. The caller owns the bitmap and deletes
    // it.
    return CreateBitmap(24, height, 1, 32, pixels.data());
}

// Swaps the order of red and blue: 0x00FF0000 becomes RGB(255, 0, 0), which is stored as
// 0x000000FF.
COLORREF ColourOf(std::uint32_t pixel) {
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

}  // namespace imagelisttest

TEST_F(CommonControls, AnImageListOfThreeMaskedImagesDrawsTransparent) {
    using namespace imagelisttest;
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 3, 1);
    ASSERT_NE(list, nullptr);
    HBITMAP strip = MakeStrip();
    // The strip's width of 24 is cut into three images of 8, and the answer is the index of the
    // first one added.
    EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    HBITMAP tall = MakeStrip(9);
    EXPECT_EQ(ImageList_AddMasked(list, tall, RGB(255, 0, 255)), -1);  // another height
    EXPECT_EQ(ImageList_GetImageCount(list), 3);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmap(40, 10, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 40, 10};
    HBRUSH blue = CreateSolidBrush(kBlue);
    // The bitmap was made without pixels, so its contents are undefined until this fill; blue is
    // in none of the images and shows where nothing was drawn.
    FillRect(dc, &all, blue);
    for (int image = 0; image < 3; ++image)
        EXPECT_TRUE(ImageList_Draw(list, image, dc, image * 10, 1, ILD_TRANSPARENT));
    EXPECT_FALSE(ImageList_Draw(list, 3, dc, 0, 0, ILD_TRANSPARENT));
    for (int image = 0; image < 3; ++image) {
        SCOPED_TRACE(image);
        // The images are drawn from row 1, so canvas row 4 is image row 3, inside the square. The
        // two ground checks are the image's corners (0, 0) and (7, 7).
        EXPECT_EQ(GetPixel(dc, image * 10 + 4, 4), ColourOf(kInks[image]));  // the square
        EXPECT_EQ(GetPixel(dc, image * 10 + 0, 1), kBlue);  // the ground lets the canvas show
        EXPECT_EQ(GetPixel(dc, image * 10 + 7, 8), kBlue);
    }
    // ILD_NORMAL with a background colour fills the masked pixels with it.
    EXPECT_EQ(ImageList_SetBkColor(list, RGB(0, 0, 0)), static_cast<COLORREF>(CLR_NONE));
    ImageList_Draw(list, 0, dc, 30, 1, ILD_NORMAL);
    // Drawn at x 30 and y 1, so this pixel is the image's top left corner, which was masked and
    // now takes the black background.
    EXPECT_EQ(GetPixel(dc, 30, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 34, 4), ColourOf(kInks[0]));

    IMAGEINFO info{};
    ASSERT_TRUE(ImageList_GetImageInfo(list, 2, &info));
    EXPECT_NE(info.hbmImage, nullptr);
    EXPECT_NE(info.hbmMask, nullptr);
    // The images lie side by side in one bitmap, so image 2 starts at 2 * 8 = 16.
    EXPECT_EQ(info.rcImage.left, 16);
    EXPECT_EQ(info.rcImage.right, 24);
    EXPECT_FALSE(ImageList_GetImageInfo(list, 3, &info));

    // A bitmap or brush that is selected into a device context cannot be deleted, so the old one
    // goes back first.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteObject(blue);
    DeleteDC(dc);
    DeleteObject(strip);
    DeleteObject(tall);
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));  // once only
    // The handle is dead by now, and calls with it must answer with their failure values and not
    // touch freed memory.
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
}

TEST_F(CommonControls, TheDefaultMaskColourIsTheTopLeftPixelAndAMaskBitmapIsRead) {
    using namespace imagelisttest;
    // Created with room for one image, so adding three at once makes the list grow.
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
    HBITMAP strip = MakeStrip();
    // The strip's top left pixel is magenta, so the ground becomes transparent without the colour
    // being named.
    EXPECT_EQ(ImageList_AddMasked(list, strip, static_cast<COLORREF>(CLR_DEFAULT)), 0);
    // A mask bitmap of its own: white (set) pixels are transparent, here the left half.
    std::vector<std::uint32_t> maskPixels(24 * 8, 0);
    // Sets columns 0 to 3 of the whole strip, so just the first image has a masked half and the
    // other two stay fully opaque.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            maskPixels[static_cast<std::size_t>(y * 24 + x)] = 0x00FFFFFF;
    HBITMAP mask = CreateBitmap(24, 8, 1, 32, maskPixels.data());
    // The new images follow the first three, so the first of them has index 3.
    EXPECT_EQ(ImageList_Add(list, strip, mask), 3);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmap(20, 10, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 20, 10};
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(dc, &all, blue);
    ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);  // CLR_NONE background: transparent
    ImageList_Draw(list, 3, dc, 10, 0, ILD_TRANSPARENT);
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
    // Column 3 and row 3 lie in the square, which covers 2 to 5 both ways.
    EXPECT_EQ(GetPixel(dc, 3, 3), ColourOf(kInks[0]));
    // Image 3 is drawn from x 10, so this is its column 2: part of the square, but in the masked
    // half. Column 4, checked next, is in the square too and is drawn.
    EXPECT_EQ(GetPixel(dc, 12, 3), kBlue);               // masked by the bitmap
    EXPECT_EQ(GetPixel(dc, 14, 3), ColourOf(kInks[0]));  // not masked
    // With a mask bitmap given, the colour no longer decides: magenta in the unmasked half is
    // drawn like any other pixel.
    EXPECT_EQ(GetPixel(dc, 17, 0), ColourOf(kMagenta));  // the ground, kept
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteObject(blue);
    DeleteDC(dc);
    DeleteObject(strip);
    DeleteObject(mask);
    ImageList_Destroy(list);
    // An image without width is refused at creation, so there is no list to destroy.
    EXPECT_EQ(ImageList_Create(0, 8, ILC_COLOR, 1, 1), nullptr);
}
