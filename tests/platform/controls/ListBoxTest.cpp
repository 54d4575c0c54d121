// The "ListBox" class: mouse and keyboard choices in the three selection kinds give the
// selection and LBN_SELCHANGE notifications Windows gives, a double click LBN_DBLCLK, Delete
// reaches the parent as WM_VKEYTOITEM with LBS_WANTKEYBOARDINPUT, LB_GETTEXT writes exactly
// the item and its terminator after LB_GETTEXTLEN, indexes out of range answer LB_ERR, sorted
// lists keep their order, the height holds whole items, and WM_CTLCOLORLISTBOX is asked.
#include <functional>

#include "WindowTestMachine.h"
#include "controls/ControlTestSupport.h"
#include "support/ParameterNames.h"
#include "tovex/ui_testing.h"

namespace {

using tovex::platform::kModifierControl;
using tovex::platform::kModifierShift;
using tovex::platform::MouseButton;
using tovex::platform::QueueClickAt;
using tovex::platform::QueueKey;

// Shared by every list a test makes; the parent accepts LBN codes from this id alone.
constexpr int kListId = 50;

// Collects what the parent hears and holds one switch that changes how it answers.
struct ListLog {
    std::vector<WORD> codes;   // LBN_SELCHANGE, LBN_DBLCLK of the list
    std::vector<WPARAM> keys;  // WM_VKEYTOITEM
    int colourAsks = 0;
    // When set, the parent itself deletes the item on Delete, as a program with its own key
    // handling would.
    bool deleteOnDeleteKey = false;
};
// Gives the window procedure access to the running test's log_, and is null while no test is set
// up.
ListLog* listLog = nullptr;

// Logs the list's messages. WM_VKEYTOITEM is answered here and never reaches DefWindowProcA,
// because its return value tells the list what to do with the key.
LRESULT CALLBACK ListParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (listLog != nullptr) {
        if (message == WM_COMMAND && LOWORD(wParam) == kListId &&
            (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_DBLCLK))
            listLog->codes.push_back(HIWORD(wParam));
        if (message == WM_CTLCOLORLISTBOX)
            ++listLog->colourAsks;
        if (message == WM_VKEYTOITEM) {
            listLog->keys.push_back(wParam);
            if (listLog->deleteOnDeleteKey && LOWORD(wParam) == VK_DELETE) {
                // The low word of wParam is the key and the high word the caret's item; lParam is
                // the list itself. The item is deleted while the list is still waiting for the
                // answer.
                SendMessageA(reinterpret_cast<HWND>(lParam), LB_DELETESTRING, HIWORD(wParam), 0);
                return -2;  // handled
            }
            // -1 lets the list carry out its own action for the key.
            return -1;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Asks item by item, which works for all three selection kinds, while LB_GETSELITEMS refuses a
// one-item list. Testing for more than 0 leaves out both unselected items and LB_ERR, which is
// negative.
std::vector<int> Selected(HWND list) {
    std::vector<int> selected;
    const auto count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0)
            selected.push_back(index);
    }
    return selected;
}

// A click on the middle of an item.
void ClickListItem(HWND list, int index, UINT modifiers = 0) {
    const auto height = static_cast<LONG>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    QueueClickAt(list, POINT{20, index * height + height / 2}, MouseButton::Left, modifiers);
}

class ListBoxControl : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        tovex::platform::ResetUserInterface();
        listLog = &log_;
        parent_ = CreateTopLevel(RegisterTestClass(ListParent));
        ASSERT_NE(parent_, nullptr);
        ShowWindow(parent_, SW_SHOW);
        tovex::platform::MarkWindowActive(parent_);
    }

    // Destroys the windows while the log is still connected, then disconnects it. The script's
    // failures are checked before the reset can clear them.
    void TearDown() override {
        DestroyWindow(parent_);
        listLog = nullptr;
        EXPECT_EQ(tovex::platform::InputScriptFailures(), std::vector<std::string>{});
        tovex::platform::ResetUserInterface();
        WindowMachine::TearDown();
    }

    // Adds "Item 0", "Item 1" and so on, so a text shows an item's original index even after
    // others are deleted. The style alone decides whether LBN codes are sent.
    HWND MakeList(DWORD style, int items, int height = 150) {
        HWND list = CreateWindowExA(
            0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 150, height,
            parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
        EXPECT_NE(list, nullptr);
        for (int item = 0; item < items; ++item) {
            const std::string text = "Item " + std::to_string(item);
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        return list;
    }

    HWND parent_ = nullptr;
    ListLog log_;
};

// One row of the table: what to do with a list of eight items, and the selection, caret and number
// of changes that must follow.
struct ChoiceCase {
    const char* title;
    DWORD style;
    std::function<void(HWND)> act;
    std::vector<int> wantSelected;
    LRESULT wantCurrent;  // LB_GETCURSEL
    size_t wantChanges;   // LBN_SELCHANGE
};

const ChoiceCase kChoiceCases[] = {
    {"one item: a click, then Down",
     LBS_NOTIFY,
     [](HWND list) {
         // The click chooses 2 and gives the list the focus that Down needs; Down then chooses 3.
         ClickListItem(list, 2);
         QueueKey(VK_DOWN);
     },
     {3},
     3,
     2},
    {"one item: End and Home",
     LBS_NOTIFY,
     [](HWND list) {
         // End goes to the last of eight items, 7, and Home back to 0. The click makes the third
         // change.
         ClickListItem(list, 2);
         QueueKey(VK_END);
         QueueKey(VK_HOME);
     },
     {0},
     0,
     3},
    {"multiple: clicks turn items on and off",
     LBS_NOTIFY | LBS_MULTIPLESEL,
     [](HWND list) {
         // The third click turns item 1 off again and still counts as a change. The current item
         // is the caret's, so it is 1 although only 3 is selected.
         ClickListItem(list, 1);
         ClickListItem(list, 3);
         ClickListItem(list, 1);
     },
     {3},
     1,
     3},
    {"multiple: arrows move the caret, Space turns its item",
     LBS_NOTIFY | LBS_MULTIPLESEL,
     [](HWND list) {
         // The two arrows move the caret to 2 in silence. Only the click and Space change the
         // selection, hence two notifications.
         ClickListItem(list, 0);
         QueueKey(VK_DOWN);
         QueueKey(VK_DOWN);
         QueueKey(VK_SPACE);
     },
     {0, 2},
     2,
     2},
    {"extended: Shift and Ctrl clicks",
     LBS_NOTIFY | LBS_EXTENDEDSEL,
     [](HWND list) {
         // The selection grows from {1} to {1, 2, 3} with Shift and to {1, 2, 3, 5} with Ctrl. The
         // last Ctrl click takes 2 out but leaves the caret there.
         ClickListItem(list, 1);
         ClickListItem(list, 3, kModifierShift);
         ClickListItem(list, 5, kModifierControl);
         ClickListItem(list, 2, kModifierControl);
     },
     {1, 3, 5},
     2,
     4},
    {"extended: a plain click starts again",
     LBS_NOTIFY | LBS_EXTENDEDSEL,
     [](HWND list) {
         // Shift selects 1 to 4; the click without a modifier drops all of it and leaves item 0
         // alone.
         ClickListItem(list, 1);
         ClickListItem(list, 4, kModifierShift);
         ClickListItem(list, 0);
     },
     {0},
     0,
     3},
    {"extended: Shift+Down extends, Down alone starts again",
     LBS_NOTIFY | LBS_EXTENDEDSEL,
     [](HWND list) {
         // The anchor stays at 1 while the caret goes to 2, to 3 and back to 2, so the range
         // shrinks again to {1, 2}. The click and the three keys give four changes.
         ClickListItem(list, 1);
         QueueKey(VK_DOWN, kModifierShift);
         QueueKey(VK_DOWN, kModifierShift);
         QueueKey(VK_UP, kModifierShift);
     },
     {1, 2},
     2,
     4},
    {"extended: Ctrl+Down moves the caret alone, Ctrl+Space adds its item",
     LBS_NOTIFY | LBS_EXTENDEDSEL,
     [](HWND list) {
         // Ctrl with an arrow moves the caret from 1 to 3 without touching the selection.
         // Ctrl+Space then adds 3 and keeps 1.
         ClickListItem(list, 1);
         QueueKey(VK_DOWN, kModifierControl);
         QueueKey(VK_DOWN, kModifierControl);
         QueueKey(VK_SPACE, kModifierControl);
     },
     {1, 3},
     3,
     2},
    {"without LBS_NOTIFY nothing is announced",
     LBS_EXTENDEDSEL,
     [](HWND list) {
         // The selection changes as usual; only the notifications are missing.
         ClickListItem(list, 1);
         QueueKey(VK_DOWN, kModifierShift);
     },
     {1, 2},
     2,
     0},
};

// GoogleTest prints a failing row through this function, which it finds because it shares the
// namespace of ChoiceCase.
void PrintTo(const ChoiceCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

class ListChoices : public ListBoxControl, public ::testing::WithParamInterface<ChoiceCase> {};

// Runs one row on a fresh list and checks the outcome through several messages that must agree
// with each other.
TEST_P(ListChoices, MouseAndKeysChooseAsWindowsDoes) {
    const ChoiceCase& test = GetParam();
    HWND list = MakeList(test.style, 8);
    test.act(list);
    PumpControlMessages();
    EXPECT_TRUE(tovex::platform::InputScriptDone());
    EXPECT_EQ(Selected(list), test.wantSelected);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), test.wantCurrent);
    // Builds as many copies of LBN_SELCHANGE as expected, so both a missing change and a stray
    // LBN_DBLCLK fail.
    EXPECT_EQ(log_.codes, std::vector<WORD>(test.wantChanges, LBN_SELCHANGE));
    // These messages are for lists that allow several choices; a one-item list answers LB_ERR.
    if (test.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
        // LB_GETSELITEMS gives the same, within the room given.
        int indexes[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0),
                  static_cast<LRESULT>(test.wantSelected.size()));
        const LRESULT got =
            SendMessageA(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(indexes));
        EXPECT_EQ(std::vector<int>(indexes, indexes + got), test.wantSelected);
        EXPECT_EQ(SendMessageA(list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(indexes)), 1);
        // With room for one index, the second entry must be as the earlier call left it: the
        // second selected item, or -7 where only one was selected.
        EXPECT_EQ(indexes[1], test.wantSelected.size() > 1 ? test.wantSelected[1] : -7);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ListChoices, ::testing::ValuesIn(kChoiceCases),
                         tovex::test::TitleName{});

TEST_F(ListBoxControl, ADoubleClickSendsLbnDblClkAfterTheChoice) {
    HWND list = MakeList(LBS_NOTIFY, 4);
    ClickListItem(list, 1);
    // Both clicks are queued at the same point with nothing between them, so the second press
    // counts as a double click.
    ClickListItem(list, 1);
    PumpControlMessages();
    // The second press is the double click: no choice of its own, as in Wine.
    EXPECT_EQ(log_.codes, (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(ListBoxControl, DeleteReachesTheParentAsWmVKeyToItem) {
    log_.deleteOnDeleteKey = true;
    HWND list = MakeList(LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, 4);
    // The click sets both the focus and the caret, and item 2 is then reported with the Delete
    // key.
    ClickListItem(list, 2);
    QueueKey(VK_DELETE);
    QueueKey(VK_DOWN);  // the parent answers -1: the list moves on
    PumpControlMessages();
    ASSERT_EQ(log_.keys.size(), 2u);
    // The high word is the caret's item at the time of the key, before the parent deleted it.
    EXPECT_EQ(log_.keys[0], MAKEWPARAM(VK_DELETE, 2));
    EXPECT_EQ(LOWORD(log_.keys[1]), VK_DOWN);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    char text[16] = "";
    // Deleting item 2 moved the last item up into its place, so index 2 now reads "Item 3".
    SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Item 3");
    // Without the style the parent hears nothing.
    log_.keys.clear();
    HWND plain = MakeList(LBS_NOTIFY, 2);
    // No click gives this list the focus, so it is set directly. The delete switch is still on, so
    // a message sent by mistake would also change the count.
    SetFocus(plain);
    QueueKey(VK_DELETE);
    PumpControlMessages();
    EXPECT_TRUE(log_.keys.empty());
    EXPECT_EQ(SendMessageA(plain, LB_GETCOUNT, 0, 0), 2);
}

TEST_F(ListBoxControl, GetTextWritesExactlyTheItemAndItsTerminatorAfterGetTextLen) {
    HWND list = MakeList(0, 0);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("A longer item text"));
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("short"));
    for (WPARAM index = 0; index < 2; ++index) {
        const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
        ASSERT_GT(length, 0);
        // Room for the text, its terminator and eight guard characters; for "short" that is 5 + 1
        // + 8 = 14.
        std::vector<char> buffer(static_cast<size_t>(length) + 1 + 8, '#');
        EXPECT_EQ(SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer.data())),
                  length);
        EXPECT_EQ(buffer[static_cast<size_t>(length)], '\0');
        // Nothing past the terminator is touched.
        EXPECT_EQ(std::string(buffer.begin() + length + 1, buffer.end()), std::string(8, '#'));
    }
    char text[32] = "";
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "short");
}

TEST_F(ListBoxControl, IndexesOutOfRangeAnswerLbErrAndSortedListsKeepTheirOrder) {
    HWND list = MakeList(LBS_SORT, 0);
    // Added out of order and in mixed case. The sort ignores case, so Apple comes before apricot
    // because p precedes r.
    for (const char* text : {"pear", "Apple", "fig", "apricot"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    const char* order[] = {"Apple", "apricot", "fig", "pear"};
    for (WPARAM index = 0; index < 4; ++index) {
        char text[16] = "";
        SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, order[index]);
    }
    char text[16] = "untouched";
    // The last valid index is 3. The refused call must not write into the buffer.
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 4, reinterpret_cast<LPARAM>(text)), LB_ERR);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 2, 0), 2);
    // -1 clears the selection and answers LB_ERR, as Windows does.
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), LB_ERR);  // one-item lists have none
    EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 1), LB_ERR);
    // With four items, 4 would still be the end of the list, but 6 is beyond it and is refused.
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 6, reinterpret_cast<LPARAM>("x")), LB_ERR);
    // As an index, -1 appends. LB_INSERTSTRING does not sort even with LBS_SORT, so the new item
    // gets index 4.
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("zz last")),
              4);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 7, 0), LB_ERR);
    // The answer is the number of items left, 5 - 1 = 4. All later indexes move down by one: fig
    // is now 1 and pear 2, which the searches below rely on.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 4);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 9, 5), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 9, 0), LB_ERR);
    SendMessageA(list, LB_SETITEMDATA, 1, 0x1234);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 0x1234);
    // A start of -1 searches the whole list from the top, and case is ignored. LB_FINDSTRING needs
    // only a prefix, so "pe" finds pear.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("FIG")),
              1);
    EXPECT_EQ(
        SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("pe")),
        2);
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("none")),
              LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

// Two lists of the same outer height differ only in LBS_NOINTEGRALHEIGHT, so the rounding can be
// compared with the plain size.
TEST_F(ListBoxControl, TheHeightHoldsWholeItemsUnlessNoIntegralHeight) {
    HWND whole = MakeList(WS_BORDER, 3, 107);
    HWND exact = MakeList(WS_BORDER | LBS_NOINTEGRALHEIGHT, 3, 107);
    const auto height = static_cast<LONG>(SendMessageA(whole, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(height, 0);
    RECT client{};
    GetClientRect(whole, &client);
    EXPECT_EQ(client.bottom % height, 0);
    // The border takes 2 of the 107 pixels. With an item height of 16 the remaining 105 shrink to
    // 96, which is above 105 - 16 = 89: the list gives up less than one item.
    EXPECT_GT(client.bottom, 107 - 2 - height);
    GetClientRect(exact, &client);
    EXPECT_EQ(client.bottom, 107 - 2);
}

TEST_F(ListBoxControl, PaintingAsksWmCtlColorListBoxAndShowsTheSelection) {
    HWND list = MakeList(0, 3);
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    UpdateWindow(list);
    EXPECT_GE(log_.colourAsks, 1);
    const auto picture = tovex::platform::TakeWindowPicture(list);
    ASSERT_GT(picture.width, 0);
    const auto height = static_cast<LONG>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    const std::uint32_t want = PixelOfSystemColour(COLOR_HIGHLIGHT);
    // The column near the right edge lies beyond the text, so the pixel shows the item's
    // background. Row height + 1 is in the chosen second item, and row 1 is in the first, which
    // must not be highlighted.
    EXPECT_EQ(picture.At(picture.width - 3, height + 1) & 0xFFFFFF, want);
    EXPECT_NE(picture.At(picture.width - 3, 1) & 0xFFFFFF, want);
}

TEST_F(ListBoxControl, AVerticalBarShowsWhileTheItemsOverflowAndScrollsTheList) {
    // Without rounding the list keeps its height of exactly 100, and the page sizes below are
    // computed from that.
    HWND list = MakeList(WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 3, 100);
    // Three items fit: no bar, the client area as wide as the list.
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL, 0);
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, 150);
    // Adds items 3 to 19, which makes twenty and more than the list can show.
    for (int item = 3; item < 20; ++item)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("more"));
    EXPECT_NE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL, 0);
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, 150 - GetSystemMetrics(SM_CXVSCROLL));
    const auto height = static_cast<UINT>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    // The range runs over item indexes, so its end is the last index, 19, and the page is the
    // number of whole items that fit. With a height of 16 that is 6.
    EXPECT_EQ(info.nMax, 19);
    EXPECT_EQ(info.nPage, 100 / height);
    // Showing an item below moves the bar's thumb; WM_VSCROLL moves the list.
    SendMessageA(list, LB_SETCURSEL, 19, 0);
    const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    // Item 19 has to become the last whole row: with six rows the top item is 20 - 6 = 14.
    EXPECT_EQ(top, 20 - static_cast<LRESULT>(100 / height));
    EXPECT_EQ(GetScrollPos(list, SB_VERT), top);
    SendMessageA(list, WM_VSCROLL, SB_TOP, 0);
    // Scrolling by message moves the top item and the thumb together and leaves the choice of item
    // 19 out of view.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    SendMessageA(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
    // Emptied: the bar goes.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL, 0);
}

}  // namespace
