// Property sheet cases: a page record of the 32-bit size, the ids and classes of
// a modeless sheet's own children, the pages' notifications for OK and for Cancel pressed with
// PSM_PRESSBUTTON (both pages made first), and a page whose template is missing.
#include <commctrl.h>
#include <prsht.h>

#include "Win32Cases.h"

namespace {

// Opens real property sheets, pokes at them with PSM messages and turns what is seen into answer
// lines for the table at the end. Page fills the records and OpenSheet makes a modeless sheet of
// them, so the case keeps control and can pump messages itself. While a sheet lives, PageProcedure
// appends the notifications it knows to this shared string. Pressed clears it just before the
// button and copies it after the pump, so the order of those steps decides what the answer holds.
// The string needs no lock because page procedures run on the thread that made the sheet.
std::string heard;  // "page:notification" in order

// A null result means the code is not recorded, so other notifications leave no trace in the
// answer.
const char* NotificationName(UINT code) {
    switch (code) {
        case PSN_SETACTIVE:
            return "setactive";
        case PSN_KILLACTIVE:
            return "killactive";
        case PSN_APPLY:
            return "apply";
        case PSN_QUERYCANCEL:
            return "querycancel";
        case PSN_RESET:
            return "reset";
        default:
            return nullptr;
    }
}

INT_PTR CALLBACK PageProcedure(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // For a sheet page, WM_INITDIALOG carries the page's own record. Its number is moved to
        // the window's user data because later messages do not bring the record along.
        const auto* record = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        SetWindowLongPtrA(page, GWLP_USERDATA, record->lParam);
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (const char* name = NotificationName(header->code)) {
            if (!heard.empty())
                heard += ',';
            // Page 1 losing activation adds "1:killactive"; the number tells the pages apart in
            // one common list.
            heard += std::to_string(GetWindowLongPtrA(page, GWLP_USERDATA)) + ':' + name;
        }
        // A dialog procedure's return value only says that the message was handled; the sheet
        // reads the real reply from DWLP_MSGRESULT. Zero lets the change of page, the apply or the
        // cancel go ahead.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    return FALSE;
}

PROPSHEETPAGEA Page(const char* templateName, LPARAM number) {
    PROPSHEETPAGEA page{};
    page.dwSize = sizeof page;
    page.hInstance = GetModuleHandleA(nullptr);
    // No flags are set, so this is taken as the name of a dialog template in the module given by
    // hInstance.
    page.pszTemplate = templateName;
    page.pfnDlgProc = PageProcedure;
    page.lParam = number;
    return page;
}

HWND OpenSheet(PROPSHEETPAGEA* pages, UINT count) {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes the header use the ppsp array rather than page handles. PSH_MODELESS
    // makes PropertySheetA return at once with the window; without it the cast below would not be
    // of a handle.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    header.hInstance = GetModuleHandleA(nullptr);
    header.pszCaption = "Cases";
    header.nPages = count;
    header.ppsp = pages;
    return reinterpret_cast<HWND>(PropertySheetA(&header));
}

// Runs the thread's messages until the sheet has ended (bounded).
void RunUntilEnded(HWND sheet) {
    // A modeless sheet does not destroy itself after OK or Cancel. It answers
    // PSM_GETCURRENTPAGEHWND with null instead, so the loop watches for that as well as for a
    // vanished window.
    for (int round = 0;
         round < 200 && IsWindow(sheet) && SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
         ++round) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // The sheet gets the first look for its keyboard handling. A message it has taken must
            // not be dispatched a second time.
            if (!SendMessageA(sheet, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&message))) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    }
}

// A page record of the 32-bit size (48 bytes). The 52-byte header is left out: Wine reads such
// a header as a whole one and crashes on it.
std::string PageRecordSize() {
    PROPSHEETPAGEA page = Page("SHEETPAGE1", 1);
    // Only the size differs from a record that Page would normally hand over, so a refusal can be
    // put down to it.
    page.dwSize = 48;
    HPROPSHEETPAGE made = CreatePropertySheetPageA(&page);
    const bool refused = made == nullptr;
    // No sheet has taken this page over, so it has to be freed here.
    if (made != nullptr)
        DestroyPropertySheetPage(made);
    return Answer("page_48", refused ? "refused" : "made");
}

std::string FrameChildren() {
    PROPSHEETPAGEA pages[] = {Page("SHEETPAGE1", 1), Page("SHEETPAGE2", 2)};
    HWND sheet = OpenSheet(pages, 2);
    std::string children;
    // The walk starts at the top of the z-order and goes down, so the list shows stacking order,
    // not ids in sequence.
    for (HWND child = GetWindow(sheet, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = "";
        GetClassNameA(child, name, sizeof name);
        const int id = GetDlgCtrlID(child);
        if (std::string(name) == "#32770")
            continue;  // the pages
        if (!children.empty())
            children += ',';
        children += std::to_string(id) + ':' + name;
    }
    const bool applyEnabled = IsWindowEnabled(GetDlgItem(sheet, 0x3021)) != FALSE;
    DestroyWindow(sheet);
    return Answer("children", children, "apply_enabled", applyEnabled ? "yes" : "no");
}

std::string Pressed(int button) {
    // A page's dialog is made when it is first shown. Going to the second page and back makes
    // both, and clearing the string afterwards drops the notifications of that round trip.
    PROPSHEETPAGEA pages[] = {Page("SHEETPAGE1", 1), Page("SHEETPAGE2", 2)};
    HWND sheet = OpenSheet(pages, 2);
    SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
    SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
    heard.clear();
    SendMessageA(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
    RunUntilEnded(sheet);
    // Worked out before the cleanup below, which would make it true in any event.
    const bool ended = !IsWindow(sheet) || SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) == 0;
    std::string got = heard;
    heard.clear();
    if (IsWindow(sheet))
        DestroyWindow(sheet);
    return Answer("heard", got, "ended", ended ? "yes" : "no");
}

std::string PressOk() {
    return Pressed(PSBTN_OK);
}

std::string PressCancel() {
    return Pressed(PSBTN_CANCEL);
}

std::string MissingPage() {
    PROPSHEETPAGEA pages[] = {Page("SHEETPAGE1", 1), Page("NOSUCHPAGE", 2), Page("SHEETPAGE2", 3)};
    HWND sheet = OpenSheet(pages, 3);
    // Stays -1 when there is no sheet, which keeps a refusal apart from a sheet with no tabs. With
    // three records, 3 means the bad page kept its tab and 2 means it was dropped.
    LRESULT tabs = -1;
    if (sheet != nullptr) {
        HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
        tabs = SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0);
        DestroyWindow(sheet);
    }
    return Answer("sheet", sheet != nullptr ? "made" : "refused", "tabs", tabs);
}

}  // namespace

std::vector<Win32Case> SheetCases() {
    return {
        {"sheet.page_record_size", PageRecordSize},
        {"sheet.frame_children", FrameChildren},
        {"sheet.press_ok", PressOk},
        {"sheet.press_cancel", PressCancel},
        {"sheet.missing_page", MissingPage},
    };
}
