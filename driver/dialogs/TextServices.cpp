// The dialog code's text services.
#include "dialogs/TextServices.h"

#include <cstdlib>
#include <string>

#include "base/TextCopy.h"
#include "runtime/IsisRuntime.h"
#include "runtime/SDKDriverContextGuardC.h"
#include "helpers/TextHelpers.h"
#include "object/libraries/QorDlgLibrary.h"

namespace {
// Serves dialogs with translated texts and takes apart names that carry a number. Both translation
// routes go through the run-time module, one for a whole window and one for a single string, while
// the split works on the text alone.
constexpr size_t LongestText = 259;
}  // namespace

LRESULT LocalizeDialogHook(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        auto translate =
            IsisRuntime::Entry<IsisTranslateDialogFunction>(IsisRuntimeOrdinal::TranslateDialog);
        if (translate != nullptr) {
            translate(window);
        }
    }
    return 0;
}

LONG GetLocalizedString(LPCSTR text, LPSTR buffer, LONG size, SDKDriverBaseC* driver) {
    if (text == nullptr) {
        return 0;
    }
    std::string translation;
    {
        // The guard's scope ends right after the translation, so the driver's context isn't held
        // during the copy.
        SDKDriverContextGuardC guard(driver);
        translation = IsisRuntime::Translate(text);
    }
    const auto length = static_cast<LONG>(translation.size());
    if (buffer == nullptr) {
        return length + 1;
    }
    if (size > 0) {
        tovex::base::CopyText(buffer, static_cast<size_t>(size), translation);
    }
    // The full length even after a cut: 10 characters into a buffer of 5 still answer 10, so a
    // result of `size` or more means truncation.
    return length;
}

LONG SplitTrailingNumber(LPCSTR text, LPSTR name, DWORD nameSize) {
    if (text == nullptr) {
        return 0;
    }
    const std::string copy = std::string(text).substr(0, LongestText);
    const char* slash = FindLastChar(copy.c_str(), '/');
    if (slash == nullptr) {
        return 0;
    }
    if (name != nullptr && nameSize > 0) {
        tovex::base::CopyText(name, nameSize,
                              copy.substr(0, static_cast<size_t>(slash - copy.c_str())));
    }
    // The last slash counts: "A/B/3" gives 3 and "A/B". "Letter/" gives 0, as a missing slash
    // does, but fills `name`.
    return static_cast<LONG>(std::strtol(slash + 1, nullptr, 10));
}
