// The "Edit" class: typed keys and messages give the text, the selection and the
// notifications Windows gives (the limit stops typing with EN_MAXTEXT, EN_UPDATE comes before
// EN_CHANGE, WM_SETTEXT announces itself only in a single-line edit, a read-only edit ignores
// typing, there is no clipboard), a read-only edit asks for the static colours, a multi-line
// edit wraps at a word, and the dialog manager's Tab selects an edit's whole text.
#include <cstring>
#include <filesystem>
#include <functional>

#include "WindowTestMachine.h"
#include "controls/ControlTestSupport.h"
#include "support/ParameterNames.h"
#include "tovex/ui_testing.h"

namespace {

using tovex::platform::kModifierControl;
using tovex::platform::kModifierShift;
using tovex::platform::QueueKey;
using tovex::platform::QueueStep;
using tovex::platform::QueueText;

// Every edit made by the fixture carries this id, so the notifications of two edits in one test
// land in the same log.
constexpr int kEditId = 40;

// What the parent heard, in order of arrival. Colour requests are kept apart from notifications
// because painting can bring them at any time.
struct EditLog {
    std::vector<WORD> codes;  // EN_UPDATE, EN_CHANGE, EN_MAXTEXT of the edit
    std::vector<UINT> colours;
};
// Links the plain window procedure to the running test's log_. It is null between tests, which
// turns recording off.
EditLog* editLog = nullptr;

// Only the three text notifications are logged; others, such as those for focus, are skipped so
// that the expected lists stay short. Messages are recorded and then still passed on, since the
// default answer to a colour request supplies the brush the edit is painted with.
LRESULT CALLBACK EditParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (editLog != nullptr) {
        if (message == WM_COMMAND && LOWORD(wParam) == kEditId) {
            const WORD code = HIWORD(wParam);
            if (code == EN_UPDATE || code == EN_CHANGE || code == EN_MAXTEXT)
                editLog->codes.push_back(code);
        }
        if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC)
            editLog->colours.push_back(message);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Reads at most 255 characters and the terminator, so longer texts would come back cut.
std::string TextOf(HWND window) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Uses the pointer form of EM_GETSEL, which gives full 32-bit positions where the packed return
// value has 16 bits for each. The start is the smaller position, so the caret's side cannot be
// told from the pair.
std::pair<DWORD, DWORD> SelectionOf(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

class EditControl : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        tovex::platform::ResetUserInterface();
        editLog = &log_;
        parent_ = CreateTopLevel(RegisterTestClass(EditParent));
        ASSERT_NE(parent_, nullptr);
        ShowWindow(parent_, SW_SHOW);
        tovex::platform::MarkWindowActive(parent_);
    }

    // The parent takes its edits with it, and the log is disconnected only afterwards. Script
    // failures are read before the reset, so they cannot be lost in it.
    void TearDown() override {
        DestroyWindow(parent_);
        editLog = nullptr;
        EXPECT_EQ(tovex::platform::InputScriptFailures(), std::vector<std::string>{});
        tovex::platform::ResetUserInterface();
        WindowMachine::TearDown();
    }

    // The text is given at creation, so an edit starts filled without a later WM_SETTEXT. The
    // default size holds one line; multi-line tests pass their own.
    HWND MakeEdit(DWORD style, const char* text, int width = 120, int height = 24) {
        HWND edit = CreateWindowExA(
            0, "Edit", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, width, height,
            parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
        EXPECT_NE(edit, nullptr);
        return edit;
    }

    HWND parent_ = nullptr;
    EditLog log_;
};

// One row of the table. Messages that act sends take effect at once, while the keys it queues run
// later in the pump, so all direct sends in a row come before its first key.
struct EditCase {
    const char* title;
    DWORD style;
    const char* text;
    std::function<void(HWND)> act;  // queues keys or sends messages
    const char* wantText;
    std::pair<DWORD, DWORD> wantSelection;
    std::vector<WORD> wantCodes;
};

// Short names keep the rows readable. A change to the text shows as U, C; a refused character
// shows as M alone.
constexpr WORD U = EN_UPDATE, C = EN_CHANGE, M = EN_MAXTEXT;

const EditCase kEditCases[] = {
    {"typing past a limit of 3 stops at 3 with EN_MAXTEXT",
     ES_AUTOHSCROLL,
     "",
     [](HWND edit) {
         // Three characters fit, each with its own U, C. The fourth changes nothing and gives only
         // M.
         SendMessageA(edit, EM_LIMITTEXT, 3, 0);
         QueueText("abcd");
     },
     "abc",
     {3, 3},
     {U, C, U, C, U, C, M}},
    {"a replaced selection counts against the limit",
     ES_AUTOHSCROLL,
     "abc",
     [](HWND edit) {
         // X replaces the selected b, so the length stays 3 - 1 + 1 = 3 and it is accepted. Y
         // would make it 4 and is refused, which leaves the caret at 2.
         SendMessageA(edit, EM_LIMITTEXT, 3, 0);
         SendMessageA(edit, EM_SETSEL, 1, 2);
         QueueText("XY");
     },
     "aXc",
     {2, 2},
     {U, C, M}},
    {"Home, Delete, End and Backspace",
     ES_AUTOHSCROLL,
     "hello",
     [](HWND) {
         // "hello" loses its first letter and becomes "ello", then its last and becomes "ell".
         // Home and End announce nothing, so two pairs remain.
         QueueKey(VK_HOME);
         QueueKey(VK_DELETE);
         QueueKey(VK_END);
         QueueKey(VK_BACK);
     },
     "ell",
     {3, 3},
     {U, C, U, C}},
    {"Shift+Left selects and typing replaces the selection",
     ES_AUTOHSCROLL,
     "abcdef",
     [](HWND) {
         // From the end at 6 the two steps select 4 to 6. Replacing "ef" with X counts as one
         // change, not as a deletion and an insertion, so there is one pair.
         QueueKey(VK_END);
         QueueKey(VK_LEFT, kModifierShift);
         QueueKey(VK_LEFT, kModifierShift);
         QueueText("X");
     },
     "abcdX",
     {5, 5},
     {U, C}},
    {"Left without Shift ends a selection at its start",
     ES_AUTOHSCROLL,
     "abcdef",
     [](HWND edit) {
         // The caret goes to 2, the start of the selection, and not one character further left.
         SendMessageA(edit, EM_SETSEL, 2, 4);
         QueueKey(VK_LEFT);
     },
     "abcdef",
     {2, 2},
     {}},
    {"a read-only edit ignores typing, Backspace and Delete but moves its caret",
     ES_READONLY | ES_AUTOHSCROLL,
     "abc",
     [](HWND) {
         QueueText("xy");
         QueueKey(VK_BACK);
         QueueKey(VK_DELETE);
         QueueKey(VK_LEFT);
     },
     "abc",
     {0, 0},
     {}},
    {"Ctrl+X, Ctrl+V and Shift+Delete do nothing: there is no clipboard",
     ES_AUTOHSCROLL,
     "abc",
     [](HWND edit) {
         // An end of -1 selects to the end of the text. The selection must still be 0 to 3
         // afterwards, which shows that neither the cut nor the paste touched it.
         SendMessageA(edit, EM_SETSEL, 0, -1);
         QueueKey('X', kModifierControl);
         QueueKey('V', kModifierControl);
         QueueKey(VK_DELETE, kModifierShift);
     },
     "abc",
     {0, 3},
     {}},
    {"WM_SETTEXT in a single-line edit: EN_UPDATE then EN_CHANGE, past the limit",
     ES_AUTOHSCROLL,
     "",
     [](HWND edit) {
         // The limit binds typing only: six characters set by the program pass a limit of 2, and
         // no EN_MAXTEXT follows.
         SendMessageA(edit, EM_LIMITTEXT, 2, 0);
         SetWindowTextA(edit, "longer");
     },
     "longer",
     {0, 0},
     {U, C}},
    {"WM_SETTEXT in a multi-line edit announces nothing",
     ES_MULTILINE,
     "",
     [](HWND edit) { SetWindowTextA(edit, "two\r\nlines"); },
     "two\r\nlines",
     {0, 0},
     {}},
    {"Enter starts a line in a multi-line edit outside a dialog",
     ES_MULTILINE,
     "ab",
     [](HWND) {
         // The line break counts as two characters, so c is typed at 4 and the caret stands at 5.
         // Up then brings it to 1, after the a. Enter and c each give one pair.
         QueueKey(VK_END, kModifierControl);
         QueueKey(VK_RETURN);
         QueueText("c");
         QueueKey(VK_UP);
     },
     "ab\r\nc",
     {1, 1},
     {U, C, U, C}},
    {"EM_SETSEL -1 removes the selection and keeps the caret; a reversed range keeps its caret",
     ES_AUTOHSCROLL,
     "abcdef",
     [](HWND edit) {
         // The reversed range puts the anchor at 5 and the caret at 1. Shift+Right moves the caret
         // to 2 and leaves 2 to 5 selected, so removing the selection must end at 2 and not at 5.
         SendMessageA(edit, EM_SETSEL, 5, 1);
         QueueKey(VK_RIGHT, kModifierShift);
         // Sent directly, this message would overtake the queued key, so it takes its place in the
         // script as a step.
         QueueStep([edit] { SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0); });
     },
     "abcdef",
     {2, 2},
     {}},
    {"EM_REPLACESEL drops a line break in a single-line edit",
     ES_AUTOHSCROLL,
     "ab",
     [](HWND edit) {
         // The text is cut at the line break, so "ef" is lost along with the break. The insertion
         // is one change and leaves the caret at 4.
         SendMessageA(edit, EM_SETSEL, 2, 2);
         SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("cd\r\nef"));
     },
     "abcd",
     {4, 4},
     {U, C}},
};

// Must be in the namespace of EditCase for GoogleTest to find it; a failure then shows the row's
// title.
void PrintTo(const EditCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

class EditCases : public EditControl, public ::testing::WithParamInterface<EditCase> {};

// Brings the edit to a fixed start, runs the row, and compares text, selection and notifications
// after the queue is empty.
TEST_P(EditCases, KeysAndMessagesGiveTextSelectionAndNotifications) {
    const EditCase& test = GetParam();
    // A multi-line edit gets a height of 60 so that more than one line is visible.
    HWND edit = MakeEdit(test.style, test.text, 200, test.style & ES_MULTILINE ? 60 : 24);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, 0);
    PumpControlMessages();
    // Creation, focus and the caret move are setup, so whatever they announced is dropped before
    // the row acts.
    log_.codes.clear();
    test.act(edit);
    PumpControlMessages();
    EXPECT_TRUE(tovex::platform::InputScriptDone());
    EXPECT_EQ(TextOf(edit), test.wantText);
    EXPECT_EQ(SelectionOf(edit), test.wantSelection);
    EXPECT_EQ(log_.codes, test.wantCodes);
}

INSTANTIATE_TEST_SUITE_P(Table, EditCases, ::testing::ValuesIn(kEditCases),
                         tovex::test::TitleName{});

TEST_F(EditControl, AReadOnlyOrDisabledEditAsksForTheStaticColours) {
    HWND normal = MakeEdit(ES_AUTOHSCROLL, "text");
    UpdateWindow(normal);
    EXPECT_EQ(log_.colours, (std::vector<UINT>{WM_CTLCOLOREDIT}));
    log_.colours.clear();
    SendMessageA(normal, EM_SETREADONLY, TRUE, 0);
    // UpdateWindow paints only what is marked as out of date, so a second request also shows that
    // EM_SETREADONLY asked for a repaint.
    UpdateWindow(normal);
    EXPECT_EQ(log_.colours, (std::vector<UINT>{WM_CTLCOLORSTATIC}));
    EXPECT_NE(GetWindowLongA(normal, GWL_STYLE) & ES_READONLY, 0);
    // The read-only edit is drawn in the face colour the default answer gives.
    const auto picture = tovex::platform::TakeWindowPicture(normal);
    ASSERT_GT(picture.width, 0);
    // The pixel near the lower right corner lies away from the short text and shows plain
    // background. The mask drops the top byte, which is no part of the colour.
    EXPECT_EQ(picture.At(picture.width - 2, picture.height - 2) & 0xFFFFFF,
              PixelOfSystemColour(COLOR_BTNFACE));
}

// The first paragraph fills offsets 0 to 13, the line break takes 14 and 15, and the first W is at
// 16. Offsets 14 and 16 must therefore lie on neighbouring lines, wherever the words wrapped.
TEST_F(EditControl, AMultiLineEditWrapsAtAWord) {
    HWND edit = MakeEdit(ES_MULTILINE, "", 60, 80);
    // A stock font is set before the text, so the wrapping does not hang on the edit's default
    // font.
    HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Words that fit a line each, then one too long for a line.
    SetWindowTextA(edit, "aaaa bbbb cccc\r\nWWWWWWWWWWWWWWWWWWWW");
    const LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
    // Each paragraph is too wide for 60 pixels and needs at least two lines.
    EXPECT_GE(lines, 4);
    // The second line starts at a word, after the first line's space.
    const LRESULT second = SendMessageA(edit, EM_LINEINDEX, 1, 0);
    // The first line holds either "aaaa " or "aaaa bbbb ", depending on the font's widths, so the
    // second can start at 5 or at 10.
    EXPECT_TRUE(second == 5 || second == 10) << second;
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, 6, 0), second == 5 ? 1 : 0);
    // The paragraph break starts a line of its own.
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, 16, 0),
              SendMessageA(edit, EM_LINEFROMCHAR, 14, 0) + 1);
    // EM_GETLINE copies the line without a terminator, up to the size in the first word.
    char buffer[16] = {};
    // The caller passes the buffer's size in its own first word, which the copied text then
    // overwrites. The z just after the three characters would be lost if a terminator were
    // written.
    const WORD size = 3;
    std::memcpy(buffer, &size, sizeof size);
    buffer[3] = 'z';
    EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 4), "aaaz");
    // Without wrapping (ES_AUTOHSCROLL) the lines are the paragraphs.
    HWND wide = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL, "aaaa bbbb cccc\r\nWWWWWWWWW", 60, 80);
    // The same long first paragraph stays on one line here, so only the line break counts.
    EXPECT_EQ(SendMessageA(wide, EM_GETLINECOUNT, 0, 0), 2);
}

TEST_F(EditControl, LimitsAndDialogCodesAreWindows) {
    HWND single = MakeEdit(ES_AUTOHSCROLL, "");
    HWND multi = MakeEdit(ES_MULTILINE, "");
    EXPECT_EQ(SendMessageA(single, EM_GETLIMITTEXT, 0, 0), 30000);
    // Zero does not forbid text but asks for the largest limit, which differs between the two
    // kinds of edit.
    SendMessageA(single, EM_LIMITTEXT, 0, 0);
    SendMessageA(multi, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageA(single, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    // The cast compares 32 unsigned bits, so the result does not depend on how LRESULT extends the
    // value.
    EXPECT_EQ(static_cast<DWORD>(SendMessageA(multi, EM_GETLIMITTEXT, 0, 0)), 0xFFFFFFFFu);
    // Both kinds ask the dialog manager for characters and arrows. Only the multi-line edit also
    // wants all keys.
    EXPECT_EQ(SendMessageA(single, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    EXPECT_EQ(SendMessageA(multi, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
}

TEST_F(EditControl, ASingleLineEditWithoutAutoScrollRefusesTextWiderThanItself) {
    HWND edit = MakeEdit(0, "", 30, 24);
    SetFocus(edit);
    QueueText("WWWWWWWWWWWW");
    PumpControlMessages();
    const std::string text = TextOf(edit);
    EXPECT_FALSE(text.empty());
    // Some of the twelve letters must fit and some must not; the exact number depends on the font.
    // The refusal for width is announced with the same EN_MAXTEXT as the one for length.
    EXPECT_LT(text.size(), 12u);
    EXPECT_EQ(log_.codes.back(), EN_MAXTEXT);
    // With ES_AUTOHSCROLL the text goes on and scrolls.
    HWND scrolling = MakeEdit(ES_AUTOHSCROLL, "", 30, 24);
    SetFocus(scrolling);
    QueueText("WWWWWWWWWWWW");
    PumpControlMessages();
    EXPECT_EQ(TextOf(scrolling), "WWWWWWWWWWWW");
    // In a single-line edit this message answers the index of the first visible character, so a
    // value above 0 means the text has scrolled.
    EXPECT_GT(SendMessageA(scrolling, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// Adds a module with dialog templates to the edit fixture. The search path must be set before the
// load that uses it.
class EditInDialog : public EditControl {
protected:
    void SetUp() override {
        EditControl::SetUp();
        SetEnvironment("TOVEX_LIBRARY_PATH",
                       std::filesystem::path(TOVEX_PLATFORM_FIXTURES).string());
        library_ = LoadLibraryA("DialogFixture.dll");
        ASSERT_NE(library_, nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so the module may never
        // have been loaded.
        if (library_ != nullptr)
            FreeLibrary(library_);
        EditControl::TearDown();
    }
    HMODULE library_ = nullptr;
};

// Ends the dialog with the id of the command, so the caller can tell OK from Cancel. TRUE for
// WM_INITDIALOG leaves the first focus to the dialog manager.
INT_PTR CALLBACK PlainDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// DialogBoxParamA does not return until the dialog ends, so the whole script is queued beforehand
// and runs in the dialog's own message loop. The steps store their findings in locals, which
// outlive that loop, and the checks follow.
TEST_F(EditInDialog, TabSelectsTheWholeTextAndEnterInAMultiLineEditWithWantReturnStartsALine) {
    std::pair<DWORD, DWORD> firstSelection, readOnlySelection;
    std::string multiText;
    HWND dialogSeen = nullptr;
    // The dialog exists only once the loop runs, so this first step fetches its handle for the
    // later ones.
    QueueStep([&] {
        dialogSeen = GetActiveWindow();
        SetDlgItemTextA(dialogSeen, 100, "first");
        SetDlgItemTextA(dialogSeen, 101, "fixed");
        SendDlgItemMessageA(dialogSeen, 100, EM_SETSEL, 0, 0);
    });
    QueueKey(VK_TAB);  // to the read-only edit: all of it selected
    QueueStep([&] {
        // Tab has just arrived at "fixed", so 0 to 5 is selected. The edit it left must keep the
        // empty selection set in the first step.
        readOnlySelection = SelectionOf(GetDlgItem(dialogSeen, 101));
        firstSelection = SelectionOf(GetDlgItem(dialogSeen, 100));
    });
    QueueKey(VK_TAB);  // to the multi-line edit
    QueueText("a");
    QueueKey(VK_RETURN);
    QueueText("b");
    QueueKey(VK_TAB);  // Tab leaves a multi-line edit in a dialog
    // The text must be read before Escape, because the control is gone when the dialog returns.
    QueueStep([&] { multiText = TextOf(GetDlgItem(dialogSeen, 102)); });
    QueueKey(VK_ESCAPE);
    EXPECT_EQ(DialogBoxParamA(library_, "CONTROLS", parent_, PlainDialog, 0), IDCANCEL);
    EXPECT_EQ(readOnlySelection, (std::pair<DWORD, DWORD>{0, 5}));
    EXPECT_EQ(firstSelection, (std::pair<DWORD, DWORD>{0, 0}));
    EXPECT_EQ(multiText, "a\r\nb");
}

TEST_F(EditInDialog, EscapeClosesAnOpenComboListBeforeItEndsTheDialog) {
    HWND dialogSeen = nullptr;
    // Each flag starts at the opposite of what is expected, so a step that never runs makes the
    // test fail.
    bool droppedAfterF4 = false, droppedAfterEscape = true, openAfterEscape = false;
    std::string chosen;
    QueueStep([&] {
        dialogSeen = GetActiveWindow();
        for (const char* text : {"One", "Two"})
            SendDlgItemMessageA(dialogSeen, 104, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // Keys go to the focused window, so the combo box needs the focus before F4.
        SetFocus(GetDlgItem(dialogSeen, 104));
    });
    QueueKey(VK_F4);
    QueueStep(
        [&] { droppedAfterF4 = SendDlgItemMessageA(dialogSeen, 104, CB_GETDROPPEDSTATE, 0, 0); });
    // Nothing is chosen yet, so the first arrow lands on item 0, "One", and not on the second
    // item.
    QueueKey(VK_DOWN);
    QueueKey(VK_RETURN);  // chooses in the list; the dialog's default button is not pressed
    QueueKey(VK_F4);
    // With the list open this Escape closes only the list. The step after it checks that the
    // dialog is still visible, and the next Escape ends it with IDCANCEL.
    QueueKey(VK_ESCAPE);
    QueueStep([&] {
        droppedAfterEscape = SendDlgItemMessageA(dialogSeen, 104, CB_GETDROPPEDSTATE, 0, 0);
        openAfterEscape = IsWindowVisible(dialogSeen) != FALSE;
        char text[16] = "";
        GetDlgItemTextA(dialogSeen, 104, text, sizeof text);
        chosen = text;
    });
    QueueKey(VK_ESCAPE);
    EXPECT_EQ(DialogBoxParamA(library_, "CONTROLS", parent_, PlainDialog, 0), IDCANCEL);
    EXPECT_TRUE(droppedAfterF4);
    EXPECT_FALSE(droppedAfterEscape);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(chosen, "One");
}

}  // namespace
