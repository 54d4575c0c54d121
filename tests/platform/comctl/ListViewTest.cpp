// The list view's report view: selection by mouse, key and message with LVN_ITEMCHANGING
// before and LVN_ITEMCHANGED after (a non-zero answer refusing), state images set with
// LVM_SETITEMSTATE, drawn at the row's left and found by LVM_HITTEST; owner-drawn rows
// (WM_MEASUREITEM once, WM_DRAWITEM per row); columns, texts, the next item, deletion and
// scrolling with their answers to indexes out of range.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "WindowTestMachine.h"
#include "commctrl.h"
#include "controls/ControlTestSupport.h"
#include "support/ParameterNames.h"
#include "tovex/ui_testing.h"

namespace listviewtest {

// What the list's parent saw: "CHANGING row new/old", "CHANGED row new/old" (states in hex),
// "CLICK row", "DBLCLK row", "KEY vk", "INSERT row", "DELETE row", "DELETEALL",
// "DRAW row itemState".
struct ListLog {
    // Entries stay in arrival order, and the tests compare the whole vector, so a notification
    // that is added, dropped or reordered fails them.
    std::vector<std::string> lines;
    // Returned for LVN_ITEMCHANGING only. Zero lets the change go on and any other value refuses
    // it.
    LRESULT changingAnswer = 0;
    // Height in pixels given in answer to WM_MEASUREITEM. Zero leaves the height that the control
    // proposed.
    UINT measuredHeight = 0;
    int measures = 0;  // WM_MEASUREITEM, counted apart from the lines
};
// A window procedure has no access to the fixture, so it reaches the running test's log through
// this pointer. SetUp points it at the fixture's member and TearDown clears it, so it must not be
// used outside that span.
ListLog* listLog = nullptr;

// Gives lower-case digits without a 0x prefix, so a selected and focused state (2 | 1) reads "3"
// and second state image bits read "2000".
std::string Hex(UINT value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

// Turns the messages a list view sends to its parent into log lines. Owner-draw requests arrive as
// messages of their own, everything else logged here arrives inside WM_NOTIFY, and the rest goes
// to DefWindowProcA.
LRESULT CALLBACK ListParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // With no log set, as after TearDown has cleared the pointer, the window behaves like a plain
    // one instead of writing through a null pointer.
    if (listLog == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        EXPECT_EQ(measure->CtlType, static_cast<UINT>(ODT_LISTVIEW));
        ++listLog->measures;
        // The structure comes in with a height already filled in, so it is overwritten only when a
        // test asked for a particular one.
        if (listLog->measuredHeight != 0)
            measure->itemHeight = listLog->measuredHeight;
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        EXPECT_EQ(draw->CtlType, static_cast<UINT>(ODT_LISTVIEW));
        listLog->lines.push_back("DRAW " + std::to_string(draw->itemID) + " " +
                                 Hex(draw->itemState));
        return TRUE;
    }
    if (message != WM_NOTIFY)
        return DefWindowProcA(window, message, wParam, lParam);
    // Each notification structure starts with an NMHDR, so the same lParam can be viewed in
    // several ways. Only the code says which view is valid: NMLISTVIEW for item changes, insertion
    // and deletion, NMITEMACTIVATE for clicks. The other views must not be read.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
    const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
    switch (header->code) {
        case LVN_ITEMCHANGING:
        case LVN_ITEMCHANGED:
            // The new state comes before the old one. "CHANGED 0 1/3" therefore says that row 0
            // went from selected and focused (3) to focused only (1).
            listLog->lines.push_back(
                std::string(header->code == LVN_ITEMCHANGING ? "CHANGING " : "CHANGED ") +
                std::to_string(change->iItem) + " " + Hex(change->uNewState) + "/" +
                Hex(change->uOldState));
            // The answer counts only before the change. LVN_ITEMCHANGED reports something already
            // done, so it gets 0 even in the refusing case.
            return header->code == LVN_ITEMCHANGING ? listLog->changingAnswer : 0;
        case NM_CLICK:
            listLog->lines.push_back("CLICK " + std::to_string(activate->iItem));
            return 0;
        case NM_DBLCLK:
            listLog->lines.push_back("DBLCLK " + std::to_string(activate->iItem));
            return 0;
        case LVN_KEYDOWN:
            // The key code is written in decimal, unlike the states, so VK_DOWN (0x28) appears as
            // "KEY 40".
            listLog->lines.push_back(
                "KEY " + std::to_string(reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey));
            return 0;
        case LVN_INSERTITEM:
            listLog->lines.push_back("INSERT " + std::to_string(change->iItem));
            return 0;
        case LVN_DELETEITEM:
            // The item data is logged as well, because row numbers shift during deletion while the
            // data still tells which row went.
            listLog->lines.push_back("DELETE " + std::to_string(change->iItem) + " data " +
                                     std::to_string(change->lParam));
            return 0;
        case LVN_DELETEALLITEMS:
            // Returning 0 here lets the control go on to send LVN_DELETEITEM for the single rows.
            // A TRUE answer would suppress those.
            listLog->lines.push_back("DELETEALL");
            return 0;
        default:
            return 0;
    }
}

// Gives each test a shown parent window whose procedure writes to this fixture's log. Tests build
// their own list with MakeList, act on it, and compare log_ and the control's answers.
class ListView : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        tovex::platform::ResetUserInterface();
        // Set before the parent is created, so that ListParent already has a log when the first
        // messages reach it.
        listLog = &log_;
        parent_ = CreateTopLevel(RegisterTestClass(ListParent));
        ASSERT_NE(parent_, nullptr);
        ShowWindow(parent_, SW_SHOW);
        tovex::platform::MarkWindowActive(parent_);
    }

    void TearDown() override {
        // The parent goes first, taking any remaining child list with it, while the log is still
        // reachable. Only then is the pointer cleared, since log_ dies with the fixture.
        DestroyWindow(parent_);
        listLog = nullptr;
        // Queued input that could not be carried out fails the test here, even when its other
        // expectations held. This is read before the interface is reset.
        EXPECT_EQ(tovex::platform::InputScriptFailures(), std::vector<std::string>{});
        tovex::platform::ResetUserInterface();
        WindowMachine::TearDown();
    }

    // A report list 200 x 100 at (10, 10) with one column of 150 pixels and these rows (item
    // data 100 + row).
    HWND MakeList(DWORD style, std::initializer_list<const char*> rows) {
        HWND list = CreateWindowExA(
            0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, 10, 10, 200, 100,
            parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
        EXPECT_NE(list, nullptr);
        LVCOLUMNA column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT;
        column.cx = 150;
        column.pszText = const_cast<char*>("Name");
        // LVM_INSERTCOLUMNA answers with the index of the new column. The column has to exist
        // before the rows, whose text is shown in column 0.
        EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)), 0);
        int index = 0;
        for (const char* text : rows) {
            LVITEMA item{};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = index;
            item.pszText = const_cast<char*>(text);
            item.lParam = 100 + index;
            // The answer is the row's final index. Equality with the requested one shows that rows
            // are appended in the order given and not sorted.
            EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)),
                      index);
            ++index;
        }
        // Drops the INSERT lines of the setup, so a test starts with an empty log. The count in
        // measures is kept, because a measurement made while the list is built must still be
        // counted.
        log_.lines.clear();
        return list;
    }

    // The mask names the bits to change, and bits outside it keep their value. LVM_SETITEMSTATE
    // takes the row from wParam and reads only state and stateMask from the item, so mask and
    // iItem stay zero.
    static BOOL SetState(HWND list, int row, UINT state, UINT mask) {
        LVITEMA item{};
        item.state = state;
        item.stateMask = mask;
        return static_cast<BOOL>(SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                                              reinterpret_cast<LPARAM>(&item)));
    }

    static POINT MiddleOfRow(HWND list, int row) {
        RECT rect{};
        // LVM_GETITEMRECT reads the wanted part of the row from the left field and then overwrites
        // the rectangle with the result. The code must therefore be set again before the rectangle
        // is reused.
        rect.left = LVIR_LABEL;
        EXPECT_TRUE(SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                                 reinterpret_cast<LPARAM>(&rect)));
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    HWND parent_ = nullptr;
    ListLog log_;
};

// --- Selection: who changes it, and what the parent is told ---

enum class Act { Click, KeyDown, Message };

// One way of changing the selection, starting from three rows with row 0 selected, focused and
// marked, together with the full expected log and the end state.
struct SelectionCase {
    const char* title;
    DWORD style;
    Act act;
    LRESULT changingAnswer;
    // The complete log in order, including the lines for the row that loses its state.
    std::vector<std::string> wantLines;
    int wantSelected;  // the one selected row afterwards
    // The selection mark is held apart from the selected state. After LVM_SETITEMSTATE selects row
    // 2, the mark is still expected on row 0.
    int wantMark;
};

// States are 1 for focused, 2 for selected and 3 for both. In the accepted click, row 0 first
// drops its selection (3 to 1). Row 2 is then asked about 3, and row 0 loses the focus (1 to 0)
// before row 2 is reported as changed, so one row's pair of lines nests inside the other's. In the
// refused click both questions are still asked, no CHANGED follows, and NM_CLICK is sent all the
// same.
const SelectionCase kSelectionCases[] = {
    {"a click on another row moves selection and focus there, then NM_CLICK",
     LVS_SINGLESEL,
     Act::Click,
     0,
     {"CHANGING 0 1/3", "CHANGED 0 1/3", "CHANGING 2 3/0", "CHANGING 0 0/1", "CHANGED 0 0/1",
      "CHANGED 2 3/0", "CLICK 2"},
     2,
     2},
    {"a refused change keeps the selection where it was",
     LVS_SINGLESEL,
     Act::Click,
     1,
     {"CHANGING 0 1/3", "CHANGING 2 3/0", "CLICK 2"},
     0,
     0},
    {"the Down key tells the parent first, then moves to the next row",
     LVS_SINGLESEL,
     Act::KeyDown,
     0,
     {"KEY 40", "CHANGING 0 1/3", "CHANGED 0 1/3", "CHANGING 1 3/0", "CHANGING 0 0/1",
      "CHANGED 0 0/1", "CHANGED 1 3/0"},
     1,
     1},
    {"LVM_SETITEMSTATE selecting in a single-selection list takes it from the other row",
     LVS_SINGLESEL,
     Act::Message,
     0,
     {"CHANGING 2 2/0", "CHANGING 0 1/3", "CHANGED 0 1/3", "CHANGED 2 2/0"},
     2,
     0},
    {"LVM_SETITEMSTATE in a list of several adds to the selection",
     0,
     Act::Message,
     0,
     {"CHANGING 2 2/0", "CHANGED 2 2/0"},
     -1,
     0},
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so a failing case
// shows its title instead of raw bytes.
void PrintTo(const SelectionCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

class ListViewSelection : public ListView, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(ListViewSelection, IsAskedAndToldInOrder) {
    const SelectionCase& test = GetParam();
    HWND list = MakeList(test.style | LVS_SHOWSELALWAYS, {"Red", "Green", "Blue"});
    // Selecting and focusing together is what leaves the mark on row 0, as the next check
    // confirms. The cases that expect a mark of 0 afterwards rely on it.
    ASSERT_TRUE(SetState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0), 0);
    SetFocus(list);
    // Cleared after SetFocus, so neither the starting selection nor the focus change shows up in
    // the expected lines.
    log_.lines.clear();
    // Set only now. A refusing answer given earlier would also have blocked the starting selection
    // of row 0.
    log_.changingAnswer = test.changingAnswer;
    // Clicks and keys are only queued here and take effect in PumpControlMessages, while
    // LVM_SETITEMSTATE acts before SendMessageA returns.
    switch (test.act) {
        case Act::Click:
            tovex::platform::QueueClickAt(list, MiddleOfRow(list, 2));
            break;
        case Act::KeyDown:
            tovex::platform::QueueKey(VK_DOWN);
            break;
        case Act::Message:
            EXPECT_TRUE(SetState(list, 2, LVIS_SELECTED, LVIS_SELECTED));
            break;
    }
    PumpControlMessages();
    EXPECT_EQ(log_.lines, test.wantLines);
    // A row number of 0 or more stands for exactly one selected row. The -1 case is the
    // multiple-selection list, where row 0 stays selected beside row 2 and the count must be 2.
    if (test.wantSelected >= 0) {
        EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
        // A start of -1 makes the search begin before row 0, so the first selected row is found
        // even when it is row 0.
        EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED),
                  test.wantSelected);
    } else {
        EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    }
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0), test.wantMark);
}

INSTANTIATE_TEST_SUITE_P(Table, ListViewSelection, ::testing::ValuesIn(kSelectionCases),
                         tovex::test::TitleName{});

TEST_F(ListView, ADoubleClickIsToldWithItsRowAndAPressBelowTheRowsSelectsNothing) {
    HWND list = MakeList(LVS_SINGLESEL, {"Red", "Green"});
    const POINT second = MiddleOfRow(list, 1);
    tovex::platform::QueueClickAt(list, second);
    // The second click at the same point is what makes the pair a double click. The other lines
    // around it are left open, and only the presence of "DBLCLK 1" is checked.
    tovex::platform::QueueClickAt(list, second);
    PumpControlMessages();
    ASSERT_FALSE(log_.lines.empty());
    EXPECT_NE(std::find(log_.lines.begin(), log_.lines.end(), "DBLCLK 1"), log_.lines.end())
        << ::testing::PrintToString(log_.lines);

    log_.lines.clear();
    tovex::platform::QueueClickAt(list, POINT{20, 90});
    PumpControlMessages();
    // Row 1 loses its selection but keeps the focus (3 to 1). The click is still reported, with -1
    // because no row was hit.
    EXPECT_EQ(log_.lines,
              (std::vector<std::string>{"CHANGING 1 1/3", "CHANGED 1 1/3", "CLICK -1"}));
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

// --- State images ---

TEST_F(ListView, StateImagesAreSetByMessageDrawnAtTheLeftAndHitAsTheStateIcon) {
    // Two 16 x 16 state images: red and green squares on a magenta ground.
    std::vector<std::uint32_t> pixels(32 * 16, 0x00FF00FF);
    // Each square covers pixels 4 to 11 of its image, leaving a four-pixel magenta border. The
    // second image starts 16 pixels further right in the same 32-pixel scan line.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) {
            pixels[static_cast<std::size_t>(y * 32 + x)] = 0x00FF0000;
            pixels[static_cast<std::size_t>(y * 32 + 16 + x)] = 0x0000FF00;
        }
    HBITMAP strip = CreateBitmap(32, 16, 1, 32, pixels.data());
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
    // Magenta becomes transparent. The answer 0 is the index of the first image added. The image
    // list holds its own copy of the pixels, so the bitmap can be deleted straight afterwards.
    ASSERT_EQ(ImageList_AddMasked(images, strip, RGB(255, 0, 255)), 0);
    DeleteObject(strip);

    HWND list = MakeList(LVS_SINGLESEL | LVS_NOCOLUMNHEADER, {"One", "Two", "Three"});
    // The answer is the previous image list, and 0 means there was none.
    EXPECT_EQ(SendMessageA(list, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(images)),
              0);
    EXPECT_EQ(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_STATE, 0),
              reinterpret_cast<LRESULT>(images));
    // State images are counted from 1, with 0 meaning none, and are kept in bits 12 to 15. Index 2
    // gives 2 << 12 = 0x2000 and picks the second image, the green one. Row 0 is left without an
    // image for comparison.
    EXPECT_TRUE(SetState(list, 1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK));
    EXPECT_TRUE(SetState(list, 2, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK));
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"CHANGING 1 2000/0", "CHANGED 1 2000/0",
                                                    "CHANGING 2 1000/0", "CHANGED 2 1000/0"}));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK),
              INDEXTOSTATEIMAGEMASK(2));
    // The same state again changes nothing and tells nothing.
    log_.lines.clear();
    EXPECT_TRUE(SetState(list, 1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK));
    EXPECT_EQ(log_.lines, std::vector<std::string>{});

    // Rows are as high as the images (and a pixel); the state image lies at their left.
    RECT row{};
    row.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row)));
    // A 16-pixel image plus one pixel makes rows 17 high. Without a header row 0 starts at 0, so
    // row 1 covers 17 up to but not including 34.
    EXPECT_EQ(row.top, 17);
    EXPECT_EQ(row.bottom, 34);
    EXPECT_EQ(row.right, 150);
    const tovex::platform::WindowPicture picture = tovex::platform::TakeWindowPicture(list);
    ASSERT_EQ(picture.width, 200);
    // Sample points lie 8 pixels into the image, inside the coloured square: y is 17 + 8 = 25 for
    // row 1 and 34 + 8 = 42 for row 2. The point at (1, 18) falls in the magenta border, where the
    // window colour must show through.
    EXPECT_EQ(picture.At(8, row.top + 8), 0x0000FF00u);              // row 1: the second image
    EXPECT_EQ(picture.At(8, 2 * 17 + 8), 0x00FF0000u);               // row 2: the first
    EXPECT_EQ(picture.At(8, 8), PixelOfSystemColour(COLOR_WINDOW));  // row 0: none
    EXPECT_EQ(picture.At(1, row.top + 1), PixelOfSystemColour(COLOR_WINDOW));  // masked

    struct Hit {
        POINT at;
        int wantRow;
        UINT wantFlags;
    };
    // The three rows end at y = 51 and the column at x = 150, inside a control of 200 x 100.
    // Points in the empty part of the client area give LVHT_NOWHERE, and y = 150 is outside the
    // control and gives LVHT_BELOW.
    const Hit hits[] = {
        {{5, 20}, 1, LVHT_ONITEMSTATEICON}, {{60, 20}, 1, LVHT_ONITEMLABEL},
        {{170, 20}, -1, LVHT_NOWHERE},  // beyond the column without full-row selection
        {{60, 80}, -1, LVHT_NOWHERE},   // below the rows
        {{60, 150}, -1, LVHT_BELOW},    // below the control
    };
    for (const Hit& hit : hits) {
        LVHITTESTINFO info{};
        info.pt = hit.at;
        EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), hit.wantRow)
            << hit.at.x << "," << hit.at.y;
        EXPECT_EQ(info.iItem, hit.wantRow);
        EXPECT_EQ(info.flags, hit.wantFlags) << hit.at.x << "," << hit.at.y;
    }
    // The first value is the mask of style bits to change and the second their new value, so other
    // extended styles would be left alone.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    LVHITTESTINFO wide{};
    wide.pt = POINT{149, 20};
    EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&wide)), 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);

    // The list destroys its image lists with it unless it shares them.
    DestroyWindow(list);
    EXPECT_FALSE(ImageList_Destroy(images));
}

// --- Owner-drawn rows ---

TEST_F(ListView, OwnerDrawnRowsAreMeasuredOnceAndDrawnByTheParent) {
    // Must be set before the list is made, because the height is asked for only once and a later
    // value would never be fetched.
    log_.measuredHeight = 20;
    HWND list =
        MakeList(LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER,
                 {"One", "Two", "Three"});
    SetState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    log_.lines.clear();
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    // Item states are in hex: 1 is ODS_SELECTED. Row 1 also holds the list's focus state, but
    // ODS_FOCUS is missing as long as the control has no keyboard focus.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"DRAW 0 0", "DRAW 1 1", "DRAW 2 0"}));
    RECT row{};
    row.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row)));
    // Row 2 starts at 2 * 20 = 40, which shows that the parent's height of 20 is in use.
    EXPECT_EQ(row.top, 40);
    EXPECT_EQ(row.bottom, 60);
    row.left = LVIR_BOUNDS;

    // Focused, the focus row says so; the measure is not asked again, not even for a new
    // font.
    SetFocus(list);
    log_.lines.clear();
    // Nothing is invalidated by hand here, so the three DRAW lines also show that gaining the
    // focus marks the rows for repainting. Row 1 now carries 11, that is ODS_SELECTED (1) with
    // ODS_FOCUS (10 hex).
    UpdateWindow(list);
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"DRAW 0 0", "DRAW 1 11", "DRAW 2 0"}));
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), TRUE);
    UpdateWindow(list);
    EXPECT_EQ(log_.measures, 1);
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row)));
    EXPECT_EQ(row.top, 40);
}

// --- Items, columns and scrolling by message ---

TEST_F(ListView, TextsColumnsDeletionAndTheirAnswersOutOfRange) {
    HWND list = MakeList(LVS_SINGLESEL, {"Alpha", "Beta", "Gamma"});
    LVCOLUMNA second{};
    second.mask = LVCF_WIDTH | LVCF_TEXT;
    second.cx = 40;
    second.pszText = const_cast<char*>("Size");
    // Position 9 is past the end of a list with one column, so the new column is appended and the
    // answer is its real index, 1.
    EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, 9, reinterpret_cast<LPARAM>(&second)), 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 40);
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(60, 0)));
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 60);
    EXPECT_FALSE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(60, 0)));
    // The last column filled to the client's width.
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0)));
    RECT client{};
    GetClientRect(list, &client);
    // Column 0 keeps its 150 pixels and the last column takes what is left of the client width.
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), client.right - 150);

    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<char*>("12 KB");
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&sub)));
    sub.iSubItem = 2;  // no such column
    EXPECT_FALSE(SendMessageA(list, LVM_SETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&sub)));

    // Texts come back cut to the caller's buffer, with their terminator.
    char text[4]{};
    LVITEMA get{};
    get.mask = LVIF_TEXT | LVIF_PARAM;
    get.iItem = 2;
    get.pszText = text;
    // The size includes the terminator, so four bytes hold three characters and "Gamma" comes back
    // as "Gam".
    get.cchTextMax = sizeof text;
    EXPECT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_STREQ(text, "Gam");
    EXPECT_EQ(get.lParam, 102);
    char size[16]{};
    LVITEMA subGet{};
    subGet.iSubItem = 1;
    subGet.pszText = size;
    subGet.cchTextMax = sizeof size;
    // LVM_GETITEMTEXTA answers with the number of characters copied, without the terminator: five
    // for "12 KB".
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&subGet)), 5);
    EXPECT_STREQ(size, "12 KB");
    get.iItem = 3;
    EXPECT_FALSE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
    get.iItem = -1;
    EXPECT_FALSE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 5, LVIS_SELECTED), 0);
    EXPECT_FALSE(SetState(list, 5, LVIS_SELECTED, LVIS_SELECTED));
    RECT none{};
    EXPECT_FALSE(SendMessageA(list, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&none)));

    // A row inserted past the end is appended and told; the mark follows the rows it stood on.
    LVITEMA late{};
    late.mask = LVIF_TEXT;
    late.iItem = 50;
    late.pszText = const_cast<char*>("Delta");
    // The mark is put on row 1. Appending at the end leaves it there, and inserting at 0 pushes
    // its row down, so it must then read 2.
    SendMessageA(list, LVM_SETSELECTIONMARK, 0, 1);
    EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&late)), 3);
    late.iItem = 0;
    EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&late)), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0), 2);
    // Too large an index is clamped to the end, but a negative one is refused with -1 and adds no
    // INSERT line.
    late.iItem = -1;
    EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&late)), -1);
    // The log has not been cleared since MakeList, so this also shows that the column and text
    // changes and the refused calls above told the parent nothing.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"INSERT 3", "INSERT 0"}));

    // LVM_GETNEXTITEM walks from the start given, by state.
    SetState(list, 3, LVIS_SELECTED, LVIS_SELECTED);
    // The rows are now Delta, Alpha, Beta, Gamma, Delta. The start row itself is not considered:
    // from 3, the only selected row, the search for a selected one gives -1, and LVNI_ABOVE gives
    // 2.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_ALL), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 0, LVNI_ALL), 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 3);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 3, LVNI_SELECTED), -1);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 3, LVNI_ABOVE), 2);

    // Deletion tells each row with its data; LVM_DELETEALLITEMS first asks whether to.
    log_.lines.clear();
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
    EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 9, 0));
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    // Row 1 is Alpha with data 100. The remaining four rows are then told from last to first, so
    // each index is still valid when it is reported. Both Delta rows show data 0 because they were
    // inserted without LVIF_PARAM.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"DELETE 1 data 100", "DELETEALL",
                                                    "DELETE 3 data 0", "DELETE 2 data 102",
                                                    "DELETE 1 data 101", "DELETE 0 data 0"}));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0), -1);
}

TEST_F(ListView, EnsureVisibleScrollsWholeRowsIntoViewAndTheBarFollows) {
    HWND list = MakeList(LVS_SINGLESEL | LVS_NOCOLUMNHEADER, {});
    for (int index = 0; index < 30; ++index) {
        const std::string text = "Row " + std::to_string(index);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = const_cast<char*>(text.c_str());
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    const auto perPage = static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // The checks below need a page that holds more than one row but fewer than all 30, otherwise
    // nothing would scroll.
    ASSERT_GT(perPage, 1);
    ASSERT_LT(perPage, 30);
    // The rows overflow: the window's vertical bar is shown and spans them.
    EXPECT_NE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL, 0);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    // The bar counts rows, not pixels: its maximum is the last row's index, 29, and its page is
    // the number of rows that fit.
    EXPECT_EQ(info.nMax, 29);
    EXPECT_EQ(info.nPage, static_cast<UINT>(perPage));

    EXPECT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 20, FALSE));
    // Scrolling goes only as far as needed, so row 20 becomes the last full row. With a page of 5
    // the top would be 20 - 5 + 1 = 16, showing rows 16 to 20.
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 20 - perPage + 1);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 20 - perPage + 1);
    EXPECT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 3, FALSE));
    // Row 3 lies above the view, so it becomes the top row.
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 3);
    // Valid rows are 0 to 29. The refused call must not scroll either, since row 3 is expected at
    // y = 0 just below.
    EXPECT_FALSE(SendMessageA(list, LVM_ENSUREVISIBLE, 30, FALSE));
    // Rows above the top are above the client area; hit testing follows the scroll.
    RECT first{};
    first.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&first));
    EXPECT_EQ(first.top, 0);
    LVHITTESTINFO hit{};
    // One pixel past the bottom of row 3 is inside row 4, so the answer must include the scroll
    // offset. Without it the same point would give row 1.
    hit.pt = POINT{20, first.bottom + 1};
    EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 4);

    // End goes to the last row and brings it into view.
    SetFocus(list);
    tovex::platform::QueueKey(VK_END);
    PumpControlMessages();
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 29);
    // With the last row at the bottom, the top row is 30 - perPage, the furthest the list scrolls
    // while keeping the page full.
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 30 - perPage);
}

}  // namespace listviewtest
