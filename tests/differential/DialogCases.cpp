// Dialog cases: a dialog of this program's resource script (DialogCases.rc) run modally, with
// the messages its procedure receives recorded (a fixed list, leaving out activation, painting
// and the messages that depend on the desktop), for creation, Enter, Escape and Tab posted to
// the focus window as WM_KEYDOWN so that the modal loop's IsDialogMessageA handles them,
// WM_CLOSE, EndDialog in WM_INITDIALOG and a missing template; the class names of the
// template's controls; whether each control lies where MapDialogRect's conversion puts its
// template corner and size (yes or no, since the fonts differ); and strings of the script's
// string table.
#include <cstdio>

#include "Win32Cases.h"

namespace {

// What the procedure saw, as names; what it does on WM_INITDIALOG; the key it posts to the
// focus window once the dialog is made (the focus is set after WM_INITDIALOG), and whether it
// reads the focus after it.
constexpr UINT kPostKey = WM_APP + 1;
std::string seen;
void (*atInit)(HWND dialog) = nullptr;
UINT keyToPost = 0;
bool readFocus = false;

const char* NameOf(UINT message) {
    switch (message) {
        case WM_SETFONT:
            return "WM_SETFONT";
        case WM_INITDIALOG:
            return "WM_INITDIALOG";
        case WM_COMMAND:
            return "WM_COMMAND";
        case DM_GETDEFID:
            return "DM_GETDEFID";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_DESTROY:
            return "WM_DESTROY";
        case WM_APP:
            return "WM_APP";
        default:
            return nullptr;
    }
}

INT_PTR CALLBACK RecordingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (const char* name = NameOf(message)) {
        if (!seen.empty())
            seen += ',';
        seen += name;
        if (message == WM_COMMAND)
            seen += '(' + std::to_string(LOWORD(wParam)) + ')';
        if (message == WM_APP) {
            // The focus control's id, where a key moved it.
            seen += '(' + std::to_string(GetDlgCtrlID(GetFocus())) + ')';
            PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
        }
    }
    if (message == WM_INITDIALOG) {
        if (keyToPost != 0)
            PostMessageA(dialog, kPostKey, 0, 0);
        if (atInit != nullptr)
            atInit(dialog);
        return TRUE;
    }
    if (message == kPostKey) {
        PostMessageA(GetFocus(), WM_KEYDOWN, keyToPost, 0);
        if (readFocus)
            PostMessageA(dialog, WM_APP, 0, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Runs the dialog with `init` run at WM_INITDIALOG and `key` posted to the focus window once
// it is made; the result and what the procedure saw.
std::string RunCase(void (*init)(HWND), UINT key = 0, bool thenReadFocus = false) {
    seen.clear();
    atInit = init;
    keyToPost = key;
    readFocus = thenReadFocus;
    const INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), "CASES", nullptr, RecordingDialog, 0);
    atInit = nullptr;
    keyToPost = 0;
    readFocus = false;
    return Answer("result", static_cast<long long>(result), "seen", seen);
}

std::string Enter() {
    return RunCase(nullptr, VK_RETURN);
}

std::string Escape() {
    return RunCase(nullptr, VK_ESCAPE);
}

std::string Tab() {
    // From the check box, the first tab stop, to the checked-or-first radio button; the focus
    // is read there and Escape ends the dialog.
    return RunCase(nullptr, VK_TAB, true);
}

std::string Close() {
    return RunCase([](HWND dialog) { PostMessageA(dialog, WM_CLOSE, 0, 0); });
}

std::string EndInInitDialog() {
    return RunCase([](HWND dialog) { EndDialog(dialog, 7); });
}

std::string MissingTemplate() {
    SetLastError(0);
    const INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), "NO_SUCH_DIALOG", nullptr, RecordingDialog, 0);
    return Answer("result", static_cast<long long>(result), "error", GetLastError());
}

std::string ClassesAndPlaces() {
    seen.clear();
    HWND dialog =
        CreateDialogParamA(GetModuleHandleA(nullptr), "CASES", nullptr, RecordingDialog, 0);
    if (dialog == nullptr)
        return Answer("dialog", "none", "error", GetLastError());
    struct Item {
        int id;
        RECT units;
    };
    const Item items[] = {{10, {6, 6, 46, 14}},          {11, {6, 18, 66, 28}},
                          {14, {70, 4, 154, 48}},        {12, {76, 16, 116, 26}},
                          {13, {76, 30, 116, 40}},       {IDOK, {6, 66, 50, 80}},
                          {IDCANCEL, {56, 66, 100, 80}}, {16, {106, 66, 154, 80}}};
    char name[64] = "";
    GetClassNameA(dialog, name, sizeof name);
    std::string classes = name;
    std::string placed;
    for (const Item& item : items) {
        HWND control = GetDlgItem(dialog, item.id);
        GetClassNameA(control, name, sizeof name);
        classes += std::string(",") + name;
        // Windows converts the corner and the size each (MapDialogRect's conversion).
        RECT corner{item.units.left, item.units.top, item.units.left, item.units.top};
        MapDialogRect(dialog, &corner);
        RECT size{0, 0, item.units.right - item.units.left, item.units.bottom - item.units.top};
        MapDialogRect(dialog, &size);
        const RECT expected{corner.left, corner.top, corner.left + size.right,
                            corner.top + size.bottom};
        RECT actual{};
        GetWindowRect(control, &actual);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        const bool same = actual.left == expected.left && actual.top == expected.top &&
                          actual.right == expected.right && actual.bottom == expected.bottom;
        placed += same ? 'y' : 'n';
    }
    DestroyWindow(dialog);
    return Answer("classes", classes, "placed", placed, "seen", seen);
}

std::string Strings() {
    HINSTANCE self = GetModuleHandleA(nullptr);
    char first[32] = "";
    char second[32] = "";
    char small[6] = "";
    const int firstLength = LoadStringA(self, 3, first, sizeof first);
    const int secondLength = LoadStringA(self, 17, second, sizeof second);
    const int cut = LoadStringA(self, 17, small, sizeof small);
    const int missing = LoadStringA(self, 4, first + 20, 8);
    return Answer("first", first, "length", firstLength, "second", second, "length", secondLength,
                  "cut", small, "length", cut, "missing", missing);
}

}  // namespace

std::vector<Win32Case> DialogCases() {
    return {
        {"dialog.enter", Enter},
        {"dialog.escape", Escape},
        {"dialog.tab", Tab},
        {"dialog.close", Close},
        {"dialog.end_in_init", EndInInitDialog},
        {"dialog.missing_template", MissingTemplate},
        {"dialog.classes_and_places", ClassesAndPlaces},
        {"dialog.strings", Strings},
    };
}
