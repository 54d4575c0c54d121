// The page-size dialog's buttons and the hooks of the dialog that names a custom size.
#include "settings/pagesizes/PageSizeButtons.h"

#include <string>
#include <utility>

#include "IsisErrorCodes.h"

#include "object/SDK_DRIVERC.h"
#include "settings/behaviours/DialogButtonExport.h"
#include "runtime/UnexpectedException.h"
#include "settings/pagesizes/PageSizeStore.h"
#include "settings/preferences/PreferenceValues.h"
#include "tovex/export.h"

namespace {

constexpr const char* DeleteCaption = "Confirm Page Size Deletion";
constexpr const char* DialogCaption = "Custom Page Size";
// The longest name the dialog takes.
constexpr size_t DialogNameLength = 32;

// Returns the id of the pressed button. The callers act only on IDYES, so No, or a box that could
// not be shown (0), leaves the sizes as they are. A null caption gives the system's own error
// title.
int AskPageSize(HWND owner, const std::string& text, const char* caption, UINT buttons) {
    return MessageBoxA(owner, text.c_str(), caption, buttons | MB_ICONWARNING);
}

// Strips blanks, tabs and line ends from both ends; null or all-blank text gives an empty string.
// For " A4 " first is 1 and last is 2, so substr(1, 2) yields "A4". The cut to 255 characters
// comes after the trimming.
std::string Trimmed(const char* text) {
    std::string value = text != nullptr ? text : "";
    const size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1).substr(0, 255);
}

// Deletes the current size, or all stored sizes when Shift is held, after a question either way.
// Errors are reported here in a message box, so the caller gets 0 whatever happened.
LONG DeletePageSize(SDK_DRIVERC& driver, HWND button) {
    if (!driver.DeletePageSizeEnabled.IsEnabled()) {
        return 0;
    }
    PageSizeC& pageSize = driver.PageSize;
    const std::string caption = Preferences::Translated(driver, DeleteCaption);
    // GetKeyState sets the high bit while the key is down, which makes the SHORT negative.
    if (GetKeyState(VK_SHIFT) < 0) {
        const std::string question =
            Preferences::Translated(driver, "Are you sure you want to reset all page sizes?");
        if (AskPageSize(button, question, caption.c_str(), MB_YESNO) == IDYES) {
            const LONG result = pageSize.ResetCustomPageSizes();
            if (result != 0) {
                AskPageSize(button,
                            Preferences::Filled(driver, "Could not reset page sizes. (Code %d)",
                                                std::to_string(result)),
                            nullptr, MB_OK);
            }
            // Runs after a failed reset too, so the choices are loaded again from whatever the
            // store then holds.
            driver.PageSizeEx.LoadChoiceItems();
        }
    } else {
        // The name is copied before the delete, because deleting the current size moves the tag's
        // value to another size.
        const std::string name = Trimmed(pageSize.SDKTagAsciiC::GetAscii());
        const std::string question =
            Preferences::Filled(driver, "Are you sure you want to delete '%s'?", name);
        if (AskPageSize(button, question, caption.c_str(), MB_YESNO) == IDYES) {
            const LONG result = pageSize.DeleteCustomPageSize(name.c_str());
            if (result != 0) {
                AskPageSize(button,
                            Preferences::Filled(
                                driver, "Could not delete the specified page size. (Code %d)",
                                std::to_string(result)),
                            nullptr, MB_OK);
            }
            driver.PageSizeEx.LoadChoiceItems();
        }
    }
    // The size that becomes current may not be custom, which disables this button. Focus then
    // moves to the previous tab stop, since a disabled control that keeps the focus leaves the
    // dialog without keyboard input.
    if (button != nullptr && !driver.DeletePageSizeEnabled.IsEnabled()) {
        HWND previous = GetNextDlgTabItem(GetParent(button), button, TRUE);
        if (previous != nullptr) {
            SetFocus(previous);
        }
    }
    return 0;
}

// A nonzero result of the dialog goes straight back to the caller. After a success the new entry
// may have brought the list to GetMaxCount, which disables Add, so the focus moves on to the next
// tab stop.
LONG AddPageSize(SDK_DRIVERC& driver, HWND button) {
    const LONG result = driver.RunPageSizeDialog(GetActiveWindow());
    if (result != 0) {
        return result;
    }
    if (button != nullptr && !driver.AddPageSizeEnabled.IsEnabled()) {
        HWND next = GetNextDlgTabItem(GetParent(button), button, FALSE);
        if (next != nullptr) {
            SetFocus(next);
        }
    }
    return 0;
}

// Asks before a stored size of that name (or its rotated variant) is replaced, and deletes what
// is replaced with its partner's note of it; PIX_ERR_CANCEL when the user declines.
LONG ConfirmOverwritePageSize(SDK_DRIVERC& driver, HWND owner, const std::string& name,
                              const std::string& caption) {
    PageSizeC& pageSize = driver.PageSize;
    const auto ask = [&](const std::string& stored) {
        const std::string question = Preferences::Filled(
            driver, "The '%s' page size already exists.\n\nDo you want to overwrite it?", stored);
        return AskPageSize(owner, question, caption.c_str(), MB_YESNO);
    };
    bool replace = false;
    // The null pointers ask only whether the name is stored.
    if (pageSize.ReadCustomPageSize(name.c_str(), nullptr, nullptr)) {
        if (ask(name) != IDYES) {
            return PIX_ERR_CANCEL;
        }
        replace = true;
    }
    const std::string rotated = pageSize.MakeRotatedName(name.c_str());
    // Asked only when the name itself is not stored, so the user sees one question at most; a yes
    // to either covers both names.
    if (!replace && pageSize.ReadCustomPageSize(rotated.c_str(), nullptr, nullptr)) {
        if (ask(rotated) != IDYES) {
            return PIX_ERR_CANCEL;
        }
        replace = true;
    }
    if (replace) {
        for (const std::string& stored : {name, rotated}) {
            std::string partner;
            // The partner has to be read before the delete, as it is kept with the entry being
            // removed.
            if (pageSize.ReadCustomPageSize(stored.c_str(), nullptr, &partner) &&
                !partner.empty()) {
                pageSize.SetVsPageSize(partner.c_str(), nullptr);
            }
            pageSize.DeleteCustomPageSize(stored.c_str());
        }
    }
    return 0;
}

// The dialog's start: the upright size, the bounds of the two dimensions and the current area
// (exchanged for a rotated page) as the dimensions.
LONG StartPageSizeDialog(SDK_DRIVERC& driver, HWND) {
    // Comes before the area is read below, so that the dimensions are those of the upright size.
    driver.PageSize.SelectRotation(false);
    CustomPageSizeLimits width;
    CustomPageSizeLimits length;
    driver.GetCustomPageSizeLimits(&width, &length);
    // The bounds must be set before the dimensions, because SetRational holds a value to the
    // bounds in force at that moment.
    driver.CustomPageWidthInch.SetLimits(width);
    driver.CustomPageLengthInch.SetLimits(length);
    SDKRatC across = driver.ImageWidthInch.GetRational(0);
    SDKRatC along = driver.ImageLengthInch.GetRational(0);
    // For example, an area 11 across and 8.5 along is shown as 8.5 by 11.
    if (driver.TagRotationPage.GetLong(0) == 1) {
        std::swap(across, along);
    }
    driver.CustomPageWidthInch.SetRational(0, across);
    driver.CustomPageLengthInch.SetRational(0, along);
    return 0;
}

// OK: checks the name, asks before replacing, stores the size and selects it. PIX_ERR_CANCEL
// keeps the dialog open.
LONG EndPageSizeDialog(SDK_DRIVERC& driver, HWND dialog) {
    const char* typed = driver.CustomPageSize.GetAscii();
    // Cutting before trimming also removes a blank left at the end by the cut. A null text counts
    // as empty.
    const std::string name =
        Trimmed(std::string(typed != nullptr ? typed : "").substr(0, DialogNameLength).c_str());
    const std::string caption = Preferences::Translated(driver, DialogCaption);
    PageSizeC& pageSize = driver.PageSize;
    // IsNameUsed covers the built-in names and "Auto-detection" in any case. A stored custom name
    // passes here and leads to the overwrite question instead.
    if (!PageSizes::IsValidName(name.c_str()) || pageSize.IsNameUsed(name.c_str())) {
        AskPageSize(dialog, Preferences::Translated(driver, "Invalid name."), caption.c_str(),
                    MB_OK);
        return PIX_ERR_CANCEL;
    }
    if (ConfirmOverwritePageSize(driver, dialog, name, caption) == PIX_ERR_CANCEL) {
        return PIX_ERR_CANCEL;
    }
    SDKRatC width = driver.CustomPageWidthInch.GetRational(0);
    SDKRatC length = driver.CustomPageLengthInch.GetRational(0);
    driver.AdjustCustomPageSize(&width, &length);
    // Stored as a custom, unrotated size without a partner. Index -1 takes the next free place, so
    // a replaced size moves to the end of the stored ones.
    const LONG result = pageSize.WriteCustomPageSize(
        name.c_str(), nullptr, PageSizes::PackRational(width), PageSizes::PackRational(length),
        static_cast<DWORD>(driver.Units.GetLong(0)), 1, 0, -1);
    // Brings back the rotation that the dialog's start switched off, before the result is checked,
    // so a failed write restores it as well.
    pageSize.SelectRotation(driver.TagRotationPage.GetLong(0) != 0);
    if (result != 0) {
        AskPageSize(dialog,
                    Preferences::Filled(driver, "Could not save custom page size. (Code %d)",
                                        std::to_string(result)),
                    caption.c_str(), MB_OK);
        // Returning 0 rather than PIX_ERR_CANCEL lets the dialog close after the message, with the
        // new size not selected.
        return 0;
    }
    driver.PageSizeEx.LoadChoiceItems();
    driver.PageSize.SetAscii(name.c_str());
    return 0;
}

// Nothing is stored before OK, so only the rotation changed by the dialog's start has to be put
// back.
LONG CancelPageSizeDialog(SDK_DRIVERC& driver, HWND) {
    driver.PageSize.SelectRotation(driver.TagRotationPage.GetLong(0) != 0);
    return 0;
}

}  // namespace

// The entry points are noexcept, so an exception leaving one would end the process instead of
// reaching the caller.
extern "C" TOVEX_EXPORT LONG SDKAddPageSize(LONG_PTR driver, LONG_PTR button) noexcept {
    return RunDialogButtonExport("SDKAddPageSize", driver, button, AddPageSize);
}

extern "C" TOVEX_EXPORT LONG SDKDeletePageSize(LONG_PTR driver, LONG_PTR button) noexcept {
    return RunDialogButtonExport("SDKDeletePageSize", driver, button, DeletePageSize);
}

extern "C" TOVEX_EXPORT LONG PAGESIZEDIALOG_start(LONG_PTR driver, LONG_PTR dialog) noexcept {
    return RunDialogButtonExport("PAGESIZEDIALOG_start", driver, dialog, StartPageSizeDialog);
}

// After PIX_ERR_CANCEL the dialog stays open with rotation still off, until a later OK or Cancel
// restores it.
extern "C" TOVEX_EXPORT LONG PAGESIZEDIALOG_exit(LONG_PTR driver, LONG_PTR dialog) noexcept {
    return RunDialogButtonExport("PAGESIZEDIALOG_exit", driver, dialog, EndPageSizeDialog);
}

extern "C" TOVEX_EXPORT LONG PAGESIZEDIALOG_exitcancel(LONG_PTR driver, LONG_PTR dialog) noexcept {
    return RunDialogButtonExport("PAGESIZEDIALOG_exitcancel", driver, dialog, CancelPageSizeDialog);
}
