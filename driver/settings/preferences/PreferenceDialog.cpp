// The user-preference buttons and the naming dialog's hooks.
#include "settings/preferences/PreferenceDialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "IsisErrorCodes.h"
#include "helpers/TrimSpaces.h"
#include "object/SDK_DRIVERC.h"
#include "settings/behaviours/DialogButtonExport.h"
#include "runtime/UnexpectedException.h"
#include "settings/preferences/PreferenceValues.h"
#include "tovex/export.h"

namespace {

// Used untranslated as the naming dialog's title and translated as the caption of EndNaming's
// message boxes.
constexpr const char* SaveCaption = "Save User Preference";

using Preferences::Filled;
using Preferences::Translated;

int Ask(HWND owner, const std::string& text, const char* caption, UINT buttons) {
    return MessageBoxA(owner, text.c_str(), caption, buttons | MB_ICONWARNING);
}

// The user's locale compares the names without regard to case.
bool SameNameIgnoringCase(const char* first, const char* second) {
    return lstrcmpiA(first, second) == 0;
}

// The naming dialog, as an in-memory template: a label, the name field, OK and Cancel.
class TemplateWriter {
public:
    void Word(WORD value) { m_Words.push_back(value); }
    void Dword(DWORD value) {
        Word(static_cast<WORD>(value & 0xFFFF));
        Word(static_cast<WORD>(value >> 16));
    }
    void Text(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            // Each byte becomes one 16-bit character, which is right for the plain ASCII texts
            // used here. The cast through BYTE keeps a byte above 0x7F from being sign-extended.
            Word(static_cast<BYTE>(*c));
        }
        Word(0);
    }
    void Align() {
        // Windows expects each item of a dialog template on a DWORD boundary, which here means an
        // even number of words. The header written by NamingDialog takes 47 words (11 up to the
        // title, 21 for the title, 1 for the font size, 14 for the font name), so one is added
        // before the first item.
        if (m_Words.size() % 2 != 0) {
            Word(0);
        }
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
              const char* text) {
        Align();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (short value : {x, y, cx, cy}) {
            Word(static_cast<WORD>(value));
        }
        Word(id);
        // 0xFFFF announces a predefined class given by number: 0x0080 button, 0x0081 edit, 0x0082
        // static. The 0 after the text says there is no creation data.
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_Words.data()); }

private:
    std::vector<WORD> m_Words;
};

TemplateWriter NamingDialog() {
    TemplateWriter writer;
    writer.Dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    writer.Dword(0);
    // The item count must match the Item calls below. The point size and font name after the title
    // are there because of DS_SETFONT.
    writer.Word(4);
    for (short value : {0, 0, 240, 55}) {
        writer.Word(static_cast<WORD>(value));
    }
    writer.Word(0);
    writer.Word(0);
    writer.Text(SaveCaption);
    writer.Word(8);
    writer.Text("MS Sans Serif");
    // The label stands directly before the edit field, so its Alt+S mnemonic moves the focus to
    // that field.
    writer.Item(SS_LEFT, 9, 7, 184, 8, 0xFFFF, 0x0082, "&Save user preference as :");
    writer.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 9, 18, 222, 13, PreferenceNameControl,
                0x0081, "");
    writer.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 127, 36, 50, 14, IDOK, 0x0080, "OK");
    writer.Item(BS_PUSHBUTTON | WS_TABSTOP, 181, 36, 50, 14, IDCANCEL, 0x0080, "Cancel");
    return writer;
}

INT_PTR CALLBACK NamingDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto driver = static_cast<LONG_PTR>(GetWindowLongPtrA(dialog, DWLP_USER));
    const auto window = reinterpret_cast<LONG_PTR>(dialog);
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            // The driver read above is still 0 during this message, so lParam is passed on; later
            // messages find it in DWLP_USER.
            PREFERENCEDIALOG_start(static_cast<LONG_PTR>(lParam), window);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                // Only PIX_ERR_CANCEL keeps the dialog open. EndNaming answers 0 after a failed
                // save too, so the dialog then closes once the message was shown.
                if (PREFERENCEDIALOG_exit(driver, window) != PIX_ERR_CANCEL) {
                    EndDialog(dialog, IDOK);
                }
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                PREFERENCEDIALOG_exitcancel(driver, window);
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

LONG AddPreference(SDK_DRIVERC& driver, HWND button) {
    const TemplateWriter dialog = NamingDialog();
    DialogBoxIndirectParamA(nullptr, dialog.Get(), GetActiveWindow(), NamingDialogProcedure,
                            reinterpret_cast<LPARAM>(&driver));
    // The dialog's result is not looked at: the tag's state after the dialog decides. While
    // another preference may be saved the button stays enabled and the focus is left alone.
    if (driver.AddUserPreferenceEnabled.IsEnabled()) {
        return 0;
    }
    if (button != nullptr) {
        HWND next = GetNextDlgTabItem(GetParent(button), button, FALSE);
        if (next != nullptr) {
            SetFocus(next);
        }
    }
    return 0;
}

LONG DeletePreference(SDK_DRIVERC& driver, HWND button) {
    UserPreferenceC& preference = driver.UserPreference;
    if (preference.GetStoredCount() < 1) {
        return 0;
    }
    char name[UserPreferenceC::MaxNameLength + 2] = {};
    // A copy is taken because the name is needed again for the question and for Delete. The
    // qualified call reads the tag through the base class, past any override.
    std::snprintf(name, sizeof name, "%s", preference.SDKTagAsciiC::GetAscii());
    if (name[0] != '\0') {
        HWND owner = button != nullptr ? GetParent(button) : nullptr;
        const std::string question = Filled(driver, "Are you sure you want to delete '%s'?", name);
        const std::string caption = Translated(driver, "Confirm User Preference Deletion");
        if (Ask(owner, question, caption.c_str(), MB_YESNO) == IDYES) {
            const LONG result = preference.Delete(name);
            if (result != 0) {
                Ask(button,
                    Filled(driver, "Could not delete the specified setting. (Code %d)",
                           std::to_string(result)),
                    nullptr, MB_OK);
            }
            // Reached after a failed Delete as well; answering No leaves the selection alone.
            preference.ClearSelection();
        }
    }
    if (button != nullptr) {
        // TRUE asks for the previous tab stop. The focus moves here after No and with nothing
        // selected too, but not when no preference is stored.
        HWND previous = GetNextDlgTabItem(GetParent(button), button, TRUE);
        if (previous != nullptr) {
            SetFocus(previous);
        }
    }
    return 0;
}

LONG StartNaming(SDK_DRIVERC&, HWND dialog) {
    SendDlgItemMessageA(dialog, PreferenceNameControl, EM_LIMITTEXT, UserPreferenceC::MaxNameLength,
                        0);
    SetDlgItemTextA(dialog, PreferenceNameControl, "");
    return 0;
}

LONG EndNaming(SDK_DRIVERC& driver, HWND dialog) {
    char name[UserPreferenceC::MaxNameLength + 1] = {};
    GetDlgItemTextA(dialog, PreferenceNameControl, name, sizeof name);
    // Trimmed before the check and the search, so a name of spaces becomes empty and " Invoice "
    // is compared as "Invoice".
    TrimLeftSpaces(name);
    TrimRightSpaces(name);
    const std::string caption = Translated(driver, SaveCaption);
    if (!UserPreferenceC::IsValidName(name)) {
        Ask(dialog, Translated(driver, "Invalid name."), caption.c_str(), MB_OK);
        return PIX_ERR_CANCEL;
    }
    UserPreferenceC& preference = driver.UserPreference;
    SDKChoicePtrC names = preference.GetChoice();
    const LONG count = names ? names->GetCount() : 0;
    for (LONG index = 0; index < count; ++index) {
        const std::string stored = names->GetAscii(index);
        if (!SameNameIgnoringCase(stored.c_str(), name)) {
            continue;
        }
        const std::string question = Filled(
            driver, "The '%s' setting already exists.\n\nDo you want to overwrite it?", name);
        if (Ask(dialog, question, caption.c_str(), MB_YESNO) != IDYES) {
            return PIX_ERR_CANCEL;
        }
        // The stored spelling is deleted, because the match ignores case: typing "invoice" over
        // "Invoice" removes "Invoice" and then saves "invoice".
        preference.Delete(stored.c_str());
        break;
    }
    const LONG result = preference.Save(name);
    if (result != 0) {
        Ask(dialog,
            Filled(driver, "Could not save user preference. (Code %d)", std::to_string(result)),
            caption.c_str(), MB_OK);
        return 0;
    }
    // The list is asked for again, since the first one was taken before Save.
    SDKChoicePtrC saved = preference.GetChoice();
    const LONG savedCount = saved ? saved->GetCount() : 0;
    for (LONG index = 1; index < savedCount; ++index) {
        if (std::strcmp(saved->GetAscii(index), name) == 0) {
            // The guard has to live while SetAscii runs: it keeps the selection from loading the
            // preference, whose settings are the ones just saved.
            UserPreferenceC::Inactive inactive(preference);
            driver.UserPreference.SetAscii(name);
            break;
        }
    }
    return 0;
}

}  // namespace

extern "C" TOVEX_EXPORT LONG SDKAddPreference(LONG_PTR driver, LONG_PTR button) noexcept {
    return RunDialogButtonExport("SDKAddPreference", driver, button, AddPreference);
}

extern "C" TOVEX_EXPORT LONG SDKDeletePreference(LONG_PTR driver, LONG_PTR button) noexcept {
    return RunDialogButtonExport("SDKDeletePreference", driver, button, DeletePreference);
}

extern "C" TOVEX_EXPORT LONG PREFERENCEDIALOG_start(LONG_PTR driver, LONG_PTR dialog) noexcept {
    return RunDialogButtonExport("PREFERENCEDIALOG_start", driver, dialog, StartNaming);
}

extern "C" TOVEX_EXPORT LONG PREFERENCEDIALOG_exit(LONG_PTR driver, LONG_PTR dialog) noexcept {
    return RunDialogButtonExport("PREFERENCEDIALOG_exit", driver, dialog, EndNaming);
}

extern "C" TOVEX_EXPORT LONG PREFERENCEDIALOG_exitcancel(LONG_PTR driver,
                                                         LONG_PTR dialog) noexcept {
    // Cancel has nothing to undo, because nothing is stored before EndNaming.
    return RunDialogButtonExport("PREFERENCEDIALOG_exitcancel", driver, dialog,
                                 [](SDK_DRIVERC&, HWND) -> LONG { return 0; });
}
