// The "ComboBox" class: scripted choices by mouse and keyboard, a dismissal and typing in the
// edit of CBS_DROPDOWN give the notifications in the order Wine shows for Windows; the closed
// box is lower than its dropped rectangle; the open list is a pop-up seen in the parent's
// picture; CB_GETLBTEXT writes exactly the item and its terminator.
#include <cstring>
#include <functional>

#include "WindowTestMachine.h"
#include "controls/ControlTestSupport.h"
#include "support/ParameterNames.h"
#include "tovex/ui_testing.h"

namespace {

using tovex::platform::kModifierAlt;
using tovex::platform::MouseButton;
using tovex::platform::QueueClick;
using tovex::platform::QueueClickAt;
using tovex::platform::QueueKey;
using tovex::platform::QueueStep;
using tovex::platform::QueueText;

// This child id is used twice: the parent filters WM_COMMAND by it, and the scripted clicks find
// the combo box by it.
constexpr int kComboId = 60;

// A window procedure gets no fixture pointer, so it reaches the running test's codes_ through this
// global. It is null outside SetUp and TearDown, and then nothing is recorded.
std::vector<WORD>* comboCodes = nullptr;

// Records the notification code, the high word of wParam, in order of arrival. The focus codes are
// left out because focus moves with the setup and with clicks, and would otherwise appear in the
// expected sequences.
LRESULT CALLBACK ComboParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (comboCodes != nullptr && message == WM_COMMAND && LOWORD(wParam) == kComboId &&
        HIWORD(wParam) != CBN_SETFOCUS && HIWORD(wParam) != CBN_KILLFOCUS)
        comboCodes->push_back(HIWORD(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

// The open list is a top-level window and no child of the box, so it is looked up by class name
// alone. Only one box should have a list when this is called, since the class name cannot tell two
// apart.
HWND DroppedList() {
    return FindWindowA("ComboLBox", nullptr);
}

// A click on the middle of an item of the open list, found when the step comes.
void ClickDroppedItem(int index) {
    // The list may not be open yet while the script is being written, so finding and measuring it
    // waits for the step. The index is captured by value because this function has returned by
    // then.
    QueueStep([index] {
        HWND list = DroppedList();
        const auto height = static_cast<LONG>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        // With an item height of 16, item 2 is clicked at y = 2 * 16 + 8 = 40. This holds only
        // while the list is not scrolled.
        QueueClickAt(list, POINT{10, index * height + height / 2});
    });
}

class ComboBoxControl : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        tovex::platform::ResetUserInterface();
        // The recorder is connected before any window exists, so no notification can come before
        // it.
        comboCodes = &codes_;
        parent_ = CreateTopLevel(RegisterTestClass(ComboParent));
        ASSERT_NE(parent_, nullptr);
        ShowWindow(parent_, SW_SHOW);
        tovex::platform::MarkWindowActive(parent_);
    }

    // The window goes first, while codes_ can still take what its destruction sends; then the
    // global is cleared. Script failures are read before the interface is reset, so the reset
    // cannot discard them.
    void TearDown() override {
        DestroyWindow(parent_);
        comboCodes = nullptr;
        EXPECT_EQ(tovex::platform::InputScriptFailures(), std::vector<std::string>{});
        tovex::platform::ResetUserInterface();
        WindowMachine::TearDown();
    }

    // The height of 150 is that of the dropped rectangle, not of the closed box. Without CBS_SORT
    // the items keep the order of adding: Red 0, Green 1, Blue 2, Black 3. The tests rely on these
    // indexes.
    HWND MakeCombo(DWORD type) {
        HWND combo = CreateWindowExA(
            0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | type, 10, 10, 120,
            150, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboId)), nullptr,
            nullptr);
        EXPECT_NE(combo, nullptr);
        for (const char* text : {"Red", "Green", "Blue", "Black"})
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        return combo;
    }

    HWND parent_ = nullptr;
    std::vector<WORD> codes_;
};

// One row of the table: act only queues input, and the want fields describe the box after the
// queue has run. wantCodes must match completely, in order and in number.
struct ComboCase {
    const char* title;
    DWORD type;
    std::function<void(HWND)> act;
    std::vector<WORD> wantCodes;
    LRESULT wantCurrent;
    const char* wantText;
};

// Every row starts with Red chosen and, where there is an edit, the caret after it. Typing "bb" is
// two searches, each going on from the current item: the first b finds Blue (2), the second Black
// (3). Typing "Bl" in the edit gives "RedBl" with one update and change pair per character, and
// item 0 stays current.
const ComboCase kComboCases[] = {
    {"a mouse choice",
     CBS_DROPDOWNLIST,
     [](HWND) {
         // The first click opens the list and the second takes item 2. With the mouse,
         // CBN_SELCHANGE comes last, after the list has closed.
         QueueClick(nullptr, kComboId);
         ClickDroppedItem(2);
     },
     {CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE},
     2,
     "Blue"},
    {"arrows in a closed drop-down list",
     CBS_DROPDOWNLIST,
     [](HWND) {
         // Each arrow is a complete choice while the box is closed, 0 to 1 and then 1 to 2, so the
         // pair of codes comes twice and no CBN_DROPDOWN appears.
         QueueKey(VK_DOWN);
         QueueKey(VK_DOWN);
     },
     {CBN_SELENDOK, CBN_SELCHANGE, CBN_SELENDOK, CBN_SELCHANGE},
     2,
     "Blue"},
    {"F4, an arrow in the open list, Escape",
     CBS_DROPDOWNLIST,
     [](HWND) {
         // The arrow already changes the current item in the open list. Escape reports a cancel
         // but does not take the change back, so Green stays.
         QueueKey(VK_F4);
         QueueKey(VK_DOWN);
         QueueKey(VK_ESCAPE);
     },
     {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP},
     1,
     "Green"},
    {"Alt+Down, an arrow, Enter",
     CBS_DROPDOWNLIST,
     [](HWND) {
         // Alt+Down only opens the list and leaves Red current, so the plain arrow moves from 0 to
         // 1. Enter then confirms without a second CBN_SELCHANGE.
         QueueKey(VK_DOWN, kModifierAlt);
         QueueKey(VK_DOWN);
         QueueKey(VK_RETURN);
     },
     {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP},
     1,
     "Green"},
    {"typing a prefix in a drop-down list",
     CBS_DROPDOWNLIST,
     [](HWND) { QueueText("bb"); },
     {CBN_SELENDOK, CBN_SELCHANGE, CBN_SELENDOK, CBN_SELCHANGE},
     3,
     "Black"},
    {"a click beside the open list dismisses it",
     CBS_DROPDOWNLIST,
     [](HWND) {
         // The box and its list end at x = 130, so x = 250 is clear of both. The target window is
         // asked for when the step runs, with the list already open.
         QueueClick(nullptr, kComboId);
         QueueStep([] { QueueClickAt(GetActiveWindow(), POINT{250, 150}); });
     },
     {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP},
     0,
     "Red"},
    {"typing in the edit of a drop-down",
     CBS_DROPDOWN | CBS_AUTOHSCROLL,
     [](HWND) { QueueText("Bl"); },
     {CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE},
     0,
     "RedBl"},
    {"an arrow in the edit of a drop-down chooses and selects the edit's text",
     CBS_DROPDOWN | CBS_AUTOHSCROLL,
     [](HWND) { QueueKey(VK_DOWN); },
     {CBN_SELENDOK, CBN_SELCHANGE},
     1,
     "Green"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ComboCase. Without it a failure would print the row as raw bytes.
void PrintTo(const ComboCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

class ComboChoices : public ComboBoxControl, public ::testing::WithParamInterface<ComboCase> {};

// Puts the box in a known state, drops what that announced, then lets the row queue its input and
// compares the result once the pump is empty.
TEST_P(ComboChoices, ScriptedChoicesGiveWindowsNotificationOrder) {
    const ComboCase& test = GetParam();
    HWND combo = MakeCombo(test.type);
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SetFocus(combo);
    // The edit inside a combo box has the id 1001. A drop-down list has no such child, so the
    // caret is set only for the other kind.
    if (HWND edit = GetDlgItem(combo, 1001))
        SendMessageA(edit, EM_SETSEL, 3, 3);  // the caret after "Red"
    PumpControlMessages();
    // Focus and selection setup must not count, so the log is emptied after the first pump and
    // before the row queues anything.
    codes_.clear();
    test.act(combo);
    PumpControlMessages();
    // Checks that the whole script was used up, as a row expecting few codes could otherwise pass
    // with input still waiting.
    EXPECT_TRUE(tovex::platform::InputScriptDone());
    EXPECT_EQ(codes_, test.wantCodes);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), test.wantCurrent);
    char text[32] = "";
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_STREQ(text, test.wantText);
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    HWND edit = GetDlgItem(combo, 1001);
    // The box kind is in the two lowest style bits. CBS_DROPDOWN | CBS_AUTOHSCROLL is 0x42, and
    // masked with 3 it gives 2, which is not CBS_DROPDOWNLIST (3), so an edit is expected.
    ASSERT_EQ(edit != nullptr, (test.type & 3u) != CBS_DROPDOWNLIST);  // a box with an edit
    // Only a row that ends with a choice selects the edit's text. The typing row ends with
    // CBN_EDITCHANGE and is passed over.
    if (edit != nullptr && !test.wantCodes.empty() && test.wantCodes.back() == CBN_SELCHANGE) {
        // Neither 9 is an expected answer, so a message that writes nothing is noticed. For
        // "Green" the selection runs from 0 to 5.
        DWORD start = 9, end = 9;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, std::strlen(test.wantText));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ComboChoices, ::testing::ValuesIn(kComboCases),
                         tovex::test::TitleName{});

TEST_F(ComboBoxControl, TheClosedBoxIsLowerThanItsDroppedRectangleAndTheOpenListIsInThePicture) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    RECT closed{}, dropped{};
    GetWindowRect(combo, &closed);
    ASSERT_EQ(SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)),
              CB_OKAY);
    EXPECT_EQ(dropped.left, closed.left);
    EXPECT_EQ(dropped.top, closed.top);
    EXPECT_EQ(dropped.right, closed.right);
    EXPECT_EQ(dropped.bottom - dropped.top, 150);
    // The closed height follows the font, so it is only bounded here, well below the 150 of the
    // dropped rectangle.
    EXPECT_LT(closed.bottom - closed.top, 40);
    // WS_VSCROLL is the list's: the box keeps no bar of its own, so its client area is whole.
    EXPECT_EQ(GetWindowLongA(combo, GWL_STYLE) & WS_VSCROLL, 0);
    RECT client{};
    GetClientRect(combo, &client);
    // The box is 120 wide, so the client area must exceed 110. That leaves room for thin borders
    // but not for a scroll bar.
    EXPECT_GT(client.right, closed.right - closed.left - 10);
    // A later size is the dropped height; the closed box keeps its own.
    MoveWindow(combo, 10, 10, 120, 200, TRUE);
    GetWindowRect(combo, &closed);
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 200);
    EXPECT_LT(closed.bottom - closed.top, 40);

    // Dropped: the list lies below the box, owned by the box's window, in its picture.
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // The log was never cleared in this test, so this also shows that filling, sizing and
    // CB_SETCURSEL announced nothing.
    EXPECT_EQ(codes_, std::vector<WORD>{CBN_DROPDOWN});
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetWindow(list, GW_OWNER), parent_);
    RECT listRect{};
    GetWindowRect(list, &listRect);
    EXPECT_EQ(listRect.top, closed.bottom);
    const auto picture = tovex::platform::TakeWindowPicture(parent_);
    ASSERT_GT(picture.width, 0);
    RECT parentRect{};
    GetWindowRect(parent_, &parentRect);
    const auto height = static_cast<LONG>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    // The chosen item, second in the list, in the highlight colour.
    const LONG x = listRect.right - 8 - parentRect.left;  // beyond the item's text
    // One pixel of border, the whole first item, then half of the second: with an item height of
    // 16 that is 25 below the list's top. Subtracting the parent's origin turns screen coordinates
    // into picture coordinates.
    const LONG y = listRect.top + 1 + height + height / 2 - parentRect.top;
    EXPECT_EQ(picture.At(x, y) & 0xFFFFFF, PixelOfSystemColour(COLOR_HIGHLIGHT));
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // Closing by message counts as a cancel. The list is then hidden but keeps its window, which
    // is why its handle can still be checked after the box is destroyed.
    EXPECT_EQ(codes_, (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_FALSE(IsWindowVisible(list));
    // The list goes with its box.
    DestroyWindow(combo);
    EXPECT_FALSE(IsWindow(list));
}

TEST_F(ComboBoxControl, GetLbTextWritesExactlyTheItemAndOutOfRangeAnswersCbErr) {
    HWND combo = MakeCombo(CBS_DROPDOWN);
    EXPECT_NE(GetDlgItem(combo, 1001), nullptr);
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, 1, 0);
    ASSERT_EQ(length, 5);
    // Room for five characters, the terminator and four guard characters. The guards must still be
    // there after the copy.
    std::vector<char> buffer(static_cast<size_t>(length) + 1 + 4, '#');
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer.data())), 5);
    EXPECT_EQ(std::string(buffer.data()), "Green");
    EXPECT_EQ(std::string(buffer.end() - 4, buffer.end()), "####");
    char text[16] = "same";
    // Four items make 4 the first index out of range, and the refused call must leave the caller's
    // buffer alone.
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 4, reinterpret_cast<LPARAM>(text)), CB_ERR);
    EXPECT_STREQ(text, "same");
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 9, 0), CB_ERR);
    // A start of -1 searches from the first item. The match ignores case, so "blue" finds Blue at
    // 2.
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("blue")),
              2);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 3, 0), 3);
    char shown[16] = "";
    GetWindowTextA(combo, shown, sizeof shown);
    EXPECT_STREQ(shown, "Black");
    // CB_SETEDITSEL with -1 as the end selects to the end.
    EXPECT_EQ(SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, -1)), TRUE);
    DWORD start = 0, end = 0;
    SendMessageA(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 5u);
    // Emptying the list also clears the text in the edit, as the check after the count shows.
    EXPECT_EQ(SendMessageA(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
    GetWindowTextA(combo, shown, sizeof shown);
    EXPECT_STREQ(shown, "");
    EXPECT_TRUE(codes_.empty());  // messages announce nothing
    // A drop-down list has no edit.
    HWND list = MakeCombo(CBS_DROPDOWNLIST);
    EXPECT_EQ(GetDlgItem(list, 1001), nullptr);
    EXPECT_EQ(SendMessageA(list, CB_SETEDITSEL, 0, 0), CB_ERR);
}

}  // namespace
