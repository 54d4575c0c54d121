// The dialog manager on the fixture library's templates (fixtures/DialogFixture.rc, through
// windres): creation order, base units, the modal loop and its owner, Enter, Escape, Tab and
// arrows through IsDialogMessageA, EndDialog from WM_INITDIALOG, a missing template, the
// message results of DWLP_MSGRESULT, the Escape at the end of a script, and dialogs destroyed
// inside their own messages.
#include <cstdio>
#include <functional>
#include <string>

#include "WindowTestMachine.h"
#include "tovex/resources.h"
#include "tovex/ui_testing.h"

namespace {

constexpr int kCheck = 11, kOne = 12, kTwo = 13, kDisabled = 16;

// What the dialog procedure saw, and what it does on a message.
struct DialogScript {
    std::vector<UINT> seen;
    std::vector<std::pair<UINT, WPARAM>> commands;
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> on;
};
DialogScript* current = nullptr;

// The messages recorded (those the dialog Parts look at, not activation or painting).
bool Recorded(UINT message) {
    switch (message) {
        case WM_SETFONT:
        case WM_INITDIALOG:
        case WM_COMMAND:
        case DM_GETDEFID:
        case WM_CLOSE:
        case WM_DESTROY:
        case WM_NOTIFY:
            return true;
        default:
            return false;
    }
}

INT_PTR CALLBACK ScriptedDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (current == nullptr)
        return FALSE;
    if (Recorded(message))
        current->seen.push_back(message);
    if (message == WM_COMMAND)
        current->commands.emplace_back(message, wParam);
    if (current->on)
        return current->on(dialog, message, wParam, lParam);
    return FALSE;
}

// Ends the dialog with the command's id on IDOK and IDCANCEL.
INT_PTR EndOnOkOrCancel(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class DialogManager : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        tovex::platform::ResetUserInterface();
        SetEnvironment("TOVEX_LIBRARY_PATH",
                       std::filesystem::path(TOVEX_PLATFORM_FIXTURES).string());
        library_ = LoadLibraryA("DialogFixture.dll");
        ASSERT_NE(library_, nullptr);
        current = &script_;
    }

    void TearDown() override {
        current = nullptr;
        EXPECT_EQ(tovex::platform::InputScriptFailures(), std::vector<std::string>{});
        tovex::platform::ResetUserInterface();
        if (library_ != nullptr)
            FreeLibrary(library_);
        WindowMachine::TearDown();
    }

    INT_PTR RunModal(LPCSTR name, HWND owner = nullptr, LPARAM parameter = 0) {
        return DialogBoxParamA(library_, name, owner, ScriptedDialog, parameter);
    }

    HMODULE library_ = nullptr;
    DialogScript script_;
};

TEST_F(DialogManager, ADialogGetsItsFontBeforeItsControlsThenInitDialogAndFocus) {
    bool controlsAtFont = true;
    HWND focusAtInit = reinterpret_cast<HWND>(1);
    LPARAM parameter = 0;
    script_.on = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_SETFONT)
            controlsAtFont = GetDlgItem(dialog, IDOK) != nullptr;
        if (message == WM_INITDIALOG) {
            focusAtInit = reinterpret_cast<HWND>(wParam);
            parameter = lParam;
            return TRUE;
        }
        return FALSE;
    };
    HWND dialog = CreateDialogParamA(library_, "SIMPLE", nullptr, ScriptedDialog, 0x5A);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(script_.seen, (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG}));
    EXPECT_FALSE(controlsAtFont);
    EXPECT_EQ(parameter, 0x5A);
    // The first tab stop: the check box (the label is none).
    EXPECT_EQ(focusAtInit, GetDlgItem(dialog, kCheck));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kCheck));
    // Every control has the dialog's font; the class names are Windows'.
    const auto font = SendMessageA(dialog, WM_GETFONT, 0, 0);
    EXPECT_NE(font, 0);
    char name[32] = "";
    GetClassNameA(dialog, name, sizeof name);
    EXPECT_STREQ(name, "#32770");
    for (int id : {10, kCheck, kOne, 15, IDOK}) {
        SCOPED_TRACE(id);
        HWND control = GetDlgItem(dialog, id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(SendMessageA(control, WM_GETFONT, 0, 0), font);
        GetClassNameA(control, name, sizeof name);
        EXPECT_STREQ(name, id == 10 || id == 15 ? "Static" : "Button");
        EXPECT_NE(GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY, 0);
    }
    // Controls in template order.
    EXPECT_EQ(GetWindow(dialog, GW_CHILD), GetDlgItem(dialog, 10));
    EXPECT_EQ(GetWindow(GetDlgItem(dialog, 10), GW_HWNDNEXT), GetDlgItem(dialog, kCheck));
    EXPECT_TRUE(DestroyWindow(dialog));
}

// Where Windows places a control of a template: its corner and its size each converted from
// dialog units (MapDialogRect's conversion), the size added to the corner.
RECT Placed(HWND dialog, RECT units) {
    RECT corner{units.left, units.top, units.left, units.top};
    MapDialogRect(dialog, &corner);
    RECT size{0, 0, units.right - units.left, units.bottom - units.top};
    MapDialogRect(dialog, &size);
    return RECT{corner.left, corner.top, corner.left + size.right, corner.top + size.bottom};
}

TEST_F(DialogManager, ControlsLieWhereMapDialogRectPutsTheirTemplateRectangles) {
    HWND dialog = CreateDialogParamA(library_, "SIMPLE", nullptr, ScriptedDialog, 0);
    ASSERT_NE(dialog, nullptr);
    // Base units from the dialog's font by the average-width rule.
    HDC surface = CreateCompatibleDC(nullptr);
    SelectObject(surface, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(surface, &metrics));
    DeleteDC(surface);
    RECT unit{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(dialog, &unit));
    EXPECT_EQ(unit.right, metrics.tmAveCharWidth);
    EXPECT_EQ(unit.bottom, metrics.tmHeight);
    struct Row {
        int id;
        RECT units;  // left, top, right, bottom in dialog units
    };
    const Row rows[] = {
        {kCheck, {6, 18, 66, 28}}, {kOne, {76, 16, 116, 26}}, {IDOK, {6, 66, 50, 80}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const RECT expected = Placed(dialog, row.units);
        RECT actual{};
        GetWindowRect(GetDlgItem(dialog, row.id), &actual);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right, expected.right);
        EXPECT_EQ(actual.bottom, expected.bottom);
    }
    // The client area is the template's size.
    RECT client{};
    GetClientRect(dialog, &client);
    RECT size{0, 0, 160, 90};
    MapDialogRect(dialog, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    DestroyWindow(dialog);
}

TEST_F(DialogManager, KeysOfTheScriptGoThroughTheModalLoop) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        INT_PTR result;
        std::vector<UINT> tail;  // the last messages the procedure saw
    };
    const Case cases[] = {
        {"Enter: DM_GETDEFID, then the default's command",
         {VK_RETURN},
         IDOK,
         {DM_GETDEFID, WM_COMMAND, WM_DESTROY}},
        {"Escape: IDCANCEL", {VK_ESCAPE}, IDCANCEL, {WM_COMMAND, WM_DESTROY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_ = DialogScript{};
        script_.on = EndOnOkOrCancel;
        for (int key : c.keys)
            tovex::platform::QueueKey(key);
        EXPECT_EQ(RunModal("SIMPLE"), c.result);
        ASSERT_GE(script_.seen.size(), c.tail.size());
        EXPECT_EQ(std::vector<UINT>(script_.seen.end() - static_cast<std::ptrdiff_t>(c.tail.size()),
                                    script_.seen.end()),
                  c.tail);
        EXPECT_EQ(tovex::platform::EscapesAtScriptEnd(), 0);
    }
}

TEST_F(DialogManager, TabArrowsAndMnemonicsMoveTheFocusAsWindowsDoes) {
    std::vector<int> focus;
    std::vector<bool> twoChecked;
    HWND shown = nullptr;
    script_.on = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            shown = dialog;
            return TRUE;
        }
        if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    };
    const auto note = [&] {
        focus.push_back(GetDlgCtrlID(GetFocus()));
        twoChecked.push_back(IsDlgButtonChecked(shown, kTwo) == BST_CHECKED);
    };
    using tovex::platform::kModifierAlt;
    using tovex::platform::kModifierShift;
    tovex::platform::QueueStep(note);   // the first tab stop
    tovex::platform::QueueKey(VK_TAB);  // the radio group
    tovex::platform::QueueStep(note);
    tovex::platform::QueueKey(VK_DOWN);  // the next radio button, checked
    tovex::platform::QueueStep(note);
    tovex::platform::QueueKey(VK_TAB);  // OK: the disabled button is skipped later
    tovex::platform::QueueStep(note);
    tovex::platform::QueueKey(VK_TAB);
    tovex::platform::QueueStep(note);
    tovex::platform::QueueKey(VK_TAB);  // wraps round
    tovex::platform::QueueStep(note);
    tovex::platform::QueueKey(VK_TAB, kModifierShift);  // and back
    tovex::platform::QueueStep(note);
    tovex::platform::QueueKey('C', kModifierAlt);  // Alt+C: the check box, clicked
    tovex::platform::QueueStep(note);
    tovex::platform::QueueKey(VK_ESCAPE);
    EXPECT_EQ(RunModal("SIMPLE"), IDCANCEL);
    EXPECT_EQ(focus,
              (std::vector<int>{kCheck, kOne, kTwo, IDOK, IDCANCEL, kCheck, IDCANCEL, kCheck}));
    EXPECT_EQ(twoChecked, (std::vector<bool>{false, false, true, true, true, true, true, true}));
    // The disabled button was never reached.
    EXPECT_EQ(std::count(focus.begin(), focus.end(), kDisabled), 0);
}

TEST_F(DialogManager, TheOwnerIsDisabledWhileTheDialogRunsAndEnabledBeforeItGoes) {
    const std::string ownerClass = RegisterTestClass();
    HWND owner = CreateTopLevel(ownerClass);
    ASSERT_NE(owner, nullptr);
    bool enabledAtInit = true;
    bool enabledAtDestroy = false;
    script_.on = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            enabledAtInit = IsWindowEnabled(owner) != FALSE;
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kCheck, BN_CLICKED), 0);
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == kCheck) {
            EndDialog(dialog, 7);
            return TRUE;
        }
        if (message == WM_DESTROY)
            enabledAtDestroy = IsWindowEnabled(owner) != FALSE;
        return FALSE;
    };
    EXPECT_EQ(RunModal("SIMPLE", owner), 7);
    EXPECT_FALSE(enabledAtInit);
    EXPECT_TRUE(enabledAtDestroy);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST_F(DialogManager, EndDialogInInitDialogShowsNothing) {
    bool shown = false;
    script_.on = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            EndDialog(dialog, 3);
            return TRUE;
        }
        if (message == WM_SHOWWINDOW)
            shown = true;
        return FALSE;
    };
    EXPECT_EQ(RunModal("SIMPLE"), 3);
    EXPECT_FALSE(shown);
}

TEST_F(DialogManager, AMissingTemplateGivesMinusOneAndThePlainNameThenOpens) {
    SetLastError(0);
    EXPECT_EQ(RunModal("SIMPLE_VARIANT"), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    script_.on = EndOnOkOrCancel;
    tovex::platform::QueueKey(VK_RETURN);
    EXPECT_EQ(RunModal("SIMPLE"), IDOK);
}

TEST_F(DialogManager, TheCloseBoxAndWmCloseGiveIdCancel) {
    script_.on = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            PostMessageA(dialog, WM_CLOSE, 0, 0);
            return TRUE;
        }
        return EndOnOkOrCancel(dialog, message, wParam, lParam);
    };
    EXPECT_EQ(RunModal("SIMPLE"), IDCANCEL);
    EXPECT_EQ(script_.commands.size(), 1u);
}

TEST_F(DialogManager, MessageResultsComeFromDwlpMsgResult) {
    script_.on = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_NOTIFY) {
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 42);
            return TRUE;
        }
        if (message == WM_CTLCOLORDLG)
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        return message == WM_INITDIALOG ? TRUE : FALSE;
    };
    HWND dialog = CreateDialogParamA(library_, "EXTENDED", nullptr, ScriptedDialog, 0);
    ASSERT_NE(dialog, nullptr);
    NMHDR header{dialog, 1, 0};
    EXPECT_EQ(SendMessageA(dialog, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 42);
    // A colour message's answer is the procedure's own.
    EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORDLG, 0, 0),
              reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
    // The procedure is reached through DWLP_DLGPROC.
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(ScriptedDialog));
    // The extended template's icon static took its icon.
    EXPECT_NE(SendDlgItemMessageA(dialog, 20, STM_GETICON, 0, 0), 0);
    EXPECT_TRUE(DestroyWindow(dialog));
}

TEST_F(DialogManager, TheScriptsEndPressesEscapeOnceAndADialogThatStaysFailsTheTest) {
    script_.on = EndOnOkOrCancel;
    tovex::platform::QueueStep([] {});
    EXPECT_EQ(RunModal("SIMPLE"), IDCANCEL);
    EXPECT_EQ(tovex::platform::EscapesAtScriptEnd(), 1);
    EXPECT_TRUE(tovex::platform::InputScriptFailures().empty());

    // A dialog that ignores Escape is ended with -1 and the script records the failure.
    tovex::platform::ResetUserInterface();
    script_.on = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
        return message == WM_INITDIALOG || message == WM_COMMAND ? TRUE : FALSE;
    };
    tovex::platform::QueueStep([] {});
    EXPECT_EQ(RunModal("SIMPLE"), -1);
    EXPECT_EQ(tovex::platform::InputScriptFailures().size(), 1u);
    tovex::platform::ResetUserInterface();
}

TEST_F(DialogManager, ADialogDestroyedInsideItsOwnMessagesIsNotFreedUnderItsCaller) {
    struct Case {
        const char* what;
        UINT message;  // where the dialog destroys itself
        bool created;
    };
    const Case cases[] = {
        {"in WM_INITDIALOG", WM_INITDIALOG, false},
        {"in a button's BN_CLICKED", WM_COMMAND, true},
        {"in a sent notification", WM_NOTIFY, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_ = DialogScript{};
        script_.on = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
            if (message == c.message) {
                DestroyWindow(dialog);
                // Calls on it now fail as on any destroyed window.
                EXPECT_FALSE(EndDialog(dialog, 1));
                EXPECT_FALSE(IsWindow(dialog));
                return TRUE;
            }
            return message == WM_INITDIALOG ? TRUE : FALSE;
        };
        HWND dialog = CreateDialogParamA(library_, "SIMPLE", nullptr, ScriptedDialog, 0);
        EXPECT_EQ(dialog != nullptr, c.created);
        if (dialog == nullptr)
            continue;
        if (c.message == WM_COMMAND) {
            SendDlgItemMessageA(dialog, kCheck, BM_CLICK, 0, 0);
        } else {
            NMHDR header{dialog, 1, 0};
            SendMessageA(dialog, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header));
        }
        EXPECT_FALSE(IsWindow(dialog));
    }
}

TEST_F(DialogManager, TemplatesThatRunPastTheirBytesAreRefused) {
    // Held as a locked resource would be: the dialog manager reads within its bounds.
    HRSRC resource = FindResourceA(library_, "SIMPLE", RT_DIALOG);
    ASSERT_NE(resource, nullptr);
    const auto* simple = static_cast<const BYTE*>(LockResource(LoadResource(library_, resource)));
    const DWORD size = SizeofResource(library_, resource);
    ASSERT_GT(size, 40u);
    for (DWORD cut : {DWORD{2}, DWORD{20}, size / 2, size - 2}) {
        SCOPED_TRACE(cut);
        // A copy of the first `cut` bytes, locked as a resource of that length.
        std::vector<BYTE> part(simple, simple + cut);
        TovexResourceEntry entry{RT_DIALOG, "PART", part.data(), cut};
        const void* locked = LockResource(LoadResource(library_, reinterpret_cast<HRSRC>(&entry)));
        SetLastError(0);
        EXPECT_EQ(CreateDialogIndirectParamA(library_, static_cast<LPCDLGTEMPLATEA>(locked),
                                             nullptr, ScriptedDialog, 0),
                  nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
}

// A template whose font is 10,504 points (an input the fuzz target found,
// tests/fuzz/corpus/dialog_template/giant-font) made the dialog manager draw every letter at some
// 14,000 pixels to measure its base units. Measuring a font draws none of its glyphs.
TEST_F(DialogManager, AGiantFontIsMeasuredWithoutDrawingIt) {
    HFONT giant = CreateFontA(-14005, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0,
                              0, 0, "MS Shell Dlg");
    ASSERT_NE(giant, nullptr);
    HDC surface = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(surface, giant);
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(surface, &metrics));
    EXPECT_GT(metrics.tmAveCharWidth, 1000);
    EXPECT_GE(metrics.tmMaxCharWidth, metrics.tmAveCharWidth);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(surface, "Wide", 4, &extent));
    EXPECT_GT(extent.cx, 4000);
    SelectObject(surface, old);
    DeleteDC(surface);
    DeleteObject(giant);
}

// A dialog opened from a handler of another (a sub-dialog) runs a loop inside the outer one's:
// the outer dialog is its owner, disabled while it runs and enabled again when it ends, and
// the script's keys reach the dialog that is open at the time.
TEST_F(DialogManager, ADialogOpenedFromAnotherDialogsHandlerNestsTheLoops) {
    INT_PTR inner = 0;
    bool outerEnabledInside = true;
    bool outerEnabledAfter = false;
    HWND outer = nullptr;
    HWND check = nullptr;
    static std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> innerOn;
    innerOn = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            outerEnabledInside = IsWindowEnabled(outer) != FALSE;
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            EndDialog(dialog, 5);
            return TRUE;
        }
        return FALSE;
    };
    const DLGPROC innerProcedure = [](HWND dialog, UINT message, WPARAM wParam,
                                      LPARAM lParam) -> INT_PTR {
        return innerOn(dialog, message, wParam, lParam);
    };
    script_.on = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            outer = dialog;
            check = GetDlgItem(dialog, kCheck);
        }
        if (message == WM_COMMAND && LOWORD(wParam) == kCheck) {
            inner = DialogBoxParamA(library_, "NOFONT", dialog, innerProcedure, 0);
            outerEnabledAfter = IsWindowEnabled(dialog) != FALSE;
            return TRUE;
        }
        return EndOnOkOrCancel(dialog, message, wParam, lParam);
    };
    tovex::platform::QueueClick(nullptr, kCheck);  // opens the inner dialog
    tovex::platform::QueueKey(VK_RETURN);          // its OK: 5
    HWND activeAfter = nullptr;
    HWND focusAfter = nullptr;
    tovex::platform::QueueStep([&] {
        activeAfter = GetActiveWindow();
        focusAfter = GetFocus();
    });
    tovex::platform::QueueKey(VK_ESCAPE);  // then the outer one's Cancel
    EXPECT_EQ(RunModal("SIMPLE"), IDCANCEL);
    EXPECT_EQ(inner, 5);
    EXPECT_FALSE(outerEnabledInside);
    EXPECT_TRUE(outerEnabledAfter);
    // The inner dialog handed the activation back to the outer one, whose focus is where it was.
    EXPECT_EQ(activeAfter, outer);
    EXPECT_EQ(focusAfter, check);  // clicked before the inner dialog opened
    EXPECT_EQ(tovex::platform::EscapesAtScriptEnd(), 0);
    innerOn = nullptr;
}

// DescribeWindowTree: one line a window, children indented in creation order, with their
// classes, ids, texts, styles by name, client rectangles in the dialog's client coordinates,
// and their visible, enabled, focus and checked states.
TEST_F(DialogManager, DescribeWindowTreeListsTheDialogAndItsControls) {
    script_.on = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
        return message == WM_INITDIALOG ? TRUE : FALSE;
    };
    HWND dialog = CreateDialogParamA(library_, "SIMPLE", nullptr, ScriptedDialog, 0);
    ASSERT_NE(dialog, nullptr);
    CheckDlgButton(dialog, kTwo, BST_CHECKED);
    const auto at = [&](RECT units) {
        units = Placed(dialog, units);
        char text[64];
        std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", static_cast<long>(units.left),
                      static_cast<long>(units.top), static_cast<long>(units.right),
                      static_cast<long>(units.bottom));
        return std::string(text);
    };
    RECT client{};
    GetClientRect(dialog, &client);
    const std::string expected =
        "#32770 id=0 \"Simple\" WS_CAPTION|WS_POPUP|WS_SYSMENU|DS_MODALFRAME|DS_SETFONT " +
        at(RECT{0, 0, 160, 90}) + " hidden enabled\n" +
        "  Static id=10 \"&Name:\" WS_CHILD|WS_VISIBLE|WS_GROUP|SS_LEFT " + at(RECT{6, 6, 46, 14}) +
        " hidden enabled\n" +
        "  Button id=11 \"&Check\" WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX " +
        at(RECT{6, 18, 66, 28}) + " hidden enabled focus unchecked\n" +
        "  Button id=14 \"Group\" WS_CHILD|WS_VISIBLE|BS_GROUPBOX " + at(RECT{70, 4, 154, 48}) +
        " hidden enabled\n" +
        "  Button id=12 \"&One\" WS_CHILD|WS_VISIBLE|WS_GROUP|WS_TABSTOP|BS_AUTORADIOBUTTON " +
        at(RECT{76, 16, 116, 26}) + " hidden enabled unchecked\n" +
        "  Button id=13 \"T&wo\" WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTORADIOBUTTON " +
        at(RECT{76, 30, 116, 40}) + " hidden enabled checked\n" +
        "  Static id=15 \"\" WS_CHILD|WS_VISIBLE|SS_ETCHEDHORZ " + at(RECT{6, 54, 154, 55}) +
        " hidden enabled\n" +
        "  Button id=1 \"OK\" WS_CHILD|WS_VISIBLE|WS_GROUP|WS_TABSTOP|BS_DEFPUSHBUTTON " +
        at(RECT{6, 66, 50, 80}) + " hidden enabled\n" +
        "  Button id=2 \"Cancel\" WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_PUSHBUTTON " +
        at(RECT{56, 66, 100, 80}) + " hidden enabled\n" +
        "  Button id=16 \"&Disabled\" WS_CHILD|WS_VISIBLE|WS_DISABLED|WS_TABSTOP|BS_PUSHBUTTON " +
        at(RECT{106, 66, 154, 80}) + " hidden disabled\n";
    EXPECT_EQ(tovex::platform::DescribeWindowTree(dialog), expected);
    // Shown, the dialog and its controls say so; a destroyed window has no tree.
    ShowWindow(dialog, SW_SHOWNORMAL);
    const std::string shown = tovex::platform::DescribeWindowTree(dialog);
    EXPECT_EQ(shown.find(" hidden "), std::string::npos) << shown;
    EXPECT_TRUE(DestroyWindow(dialog));
    SetLastError(0);
    EXPECT_EQ(tovex::platform::DescribeWindowTree(dialog), "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
