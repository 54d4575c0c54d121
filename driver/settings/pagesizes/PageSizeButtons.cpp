// The page-size dialog's Delete button.
#include "settings/pagesizes/PageSizeButtons.h"

#include <string>

#include "object/SDK_DRIVERC.h"
#include "runtime/UnexpectedException.h"
#include "settings/preferences/PreferenceValues.h"
#include "tovex/export.h"

namespace {

constexpr const char* DeleteCaption = "Confirm Page Size Deletion";

int AskPageSize(HWND owner, const std::string& text, const char* caption, UINT buttons) {
    return MessageBoxA(owner, text.c_str(), caption, buttons | MB_ICONWARNING);
}

std::string Trimmed(const char* text) {
    std::string value = text != nullptr ? text : "";
    const size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1).substr(0, 255);
}

LONG DeletePageSize(SDK_DRIVERC& driver, HWND button) {
    if (!driver.DeletePageSizeEnabled.IsEnabled()) {
        return 0;
    }
    PageSizeC& pageSize = driver.PageSize;
    const std::string caption = Preferences::Translated(driver, DeleteCaption);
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
            driver.PageSizeEx.LoadChoiceItems();
        }
    } else {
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
    if (button != nullptr && !driver.DeletePageSizeEnabled.IsEnabled()) {
        HWND previous = GetNextDlgTabItem(GetParent(button), button, TRUE);
        if (previous != nullptr) {
            SetFocus(previous);
        }
    }
    return 0;
}

}  // namespace

extern "C" TOVEX_EXPORT LONG SDKDeletePageSize(LONG_PTR driver, LONG_PTR button) noexcept {
    try {
        auto* owner = dynamic_cast<SDK_DRIVERC*>(reinterpret_cast<SDKDriverBaseC*>(driver));
        if (owner == nullptr) {
            return 0;
        }
        return DeletePageSize(*owner, reinterpret_cast<HWND>(button));
    } catch (...) {
        return SDKAnswerCurrentException("SDKDeletePageSize");
    }
}
