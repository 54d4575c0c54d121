// The panel library's call-backs into the driver: finding the driver's panel, the closing
// protocol, and the dispatch of the request codes to the panel and the driver.
//
// A driver value from the library is only ever used when a panel in the panel list holds it:
// a stale or made-up value finds no panel and is never dereferenced.
#include "panel/QorPanelCallback.h"
#include "IsisErrorCodes.h"

#include <new>
#include <string>
#include <vector>

#include "helpers/CSectionLock.h"
#include "panel/QorPanelC.h"
#include "panel/QorPanelList.h"

// Counts one call-back into the driver's panel for as long as it lives, unless the panel is
// closing; the count goes down however the call-back ends.
class PanelCallbackScope {
public:
    // The lookup, the closing test and the count share one hold of the list's lock, as
    // BeginCallback requires. Splitting them would let another thread act on the panel between the
    // test and the count.
    explicit PanelCallbackScope(const void* driver) {
        CSectionLock lock(&QorPanelList::Lock());
        m_panel = QorPanelList::Find(driver);
        // An unknown driver leaves Refused() false, so a null Panel() alone means "no such panel",
        // while null with Refused() true means "closing".
        if (m_panel == nullptr) {
            return;
        }
        if (m_panel->IsClosing()) {
            m_refused = true;
            // Cleared so that the destructor does not call EndCallback for a call-back that was
            // never counted.
            m_panel = nullptr;
            return;
        }
        m_panel->BeginCallback();
    }
    // The lock is taken again just to lower the count. It is not held while the call-back runs, so
    // call-backs can overlap and the count can exceed one.
    ~PanelCallbackScope() {
        if (m_panel != nullptr) {
            CSectionLock lock(&QorPanelList::Lock());
            m_panel->EndCallback();
        }
    }
    PanelCallbackScope(const PanelCallbackScope&) = delete;
    PanelCallbackScope& operator=(const PanelCallbackScope&) = delete;

    QorPanelC* Panel() const { return m_panel; }
    bool Refused() const { return m_refused; }

private:
    QorPanelC* m_panel = nullptr;
    bool m_refused = false;
};

namespace {

constexpr LONG kOutOfMemory = PIX_ERR_NOMEM;
constexpr WPARAM kPanelModeOne = 1;
constexpr WPARAM kPanelModeTwo = 2;

LONG ApplyItem(QorPanelC& panel, PanelDriver& driver, LPARAM lParam) {
    if (QorPanelC::IsCreatingPanel()) {
        return 0;
    }
    const LONG result = panel.ReceiveSettings(reinterpret_cast<const PanelItemBlock*>(lParam));
    // The controls are refreshed only after the item was applied with result 0, and only when the
    // panel's state has the refresh bit set.
    if (result == 0 && (panel.GetPanelState(kStateSelector) & kStateRefreshControls) != 0) {
        driver.RefreshControls(TRUE);
    }
    return result;
}

std::string PanelSettingsFile(PanelDriver& driver) {
    char file[MAX_PATH];
    // The buffer starts uninitialised and may stay unwritten on failure, so it is read only after
    // ERROR_SUCCESS.
    return GetPanelSettingsFile(&driver, file, sizeof file) == ERROR_SUCCESS ? file : "";
}

LONG SaveSettings(QorPanelC& panel, PanelDriver& driver) {
    // The update goes out before the file is written. The result comes from OnSaveSettings alone,
    // which runs even when there is no file path.
    panel.SendSettings(0, kItemFlagsUpdate);
    const std::string file = PanelSettingsFile(driver);
    if (!file.empty()) {
        driver.TagSaveFile(driver.GetDriverKeyName().c_str(), file.c_str());
    }
    return panel.OnSaveSettings();
}

LONG LoadSettings(QorPanelC& panel, PanelDriver& driver, WPARAM wParam) {
    // With a non-zero wParam the stored tags are restored first, so that OnLoadSettings and the
    // send after it work on the restored values. With zero no file is read, and
    // PutSettingToNextPage runs last.
    if (wParam != 0) {
        const std::string file = PanelSettingsFile(driver);
        if (!file.empty()) {
            driver.TagRestoreFile(driver.GetDriverKeyName().c_str(), file.c_str());
        }
    }
    const LONG result = panel.OnLoadSettings(wParam);
    panel.SendSettings(0, kItemFlagsUpdate);
    if (wParam == 0) {
        panel.PutSettingToNextPage();
    }
    return result;
}

LONG RecordPanelMode(QorPanelC& panel, WPARAM wParam) {
    // Any other value leaves the recorded mode as it was, and the answer is still 0.
    if (wParam == kPanelModeOne || wParam == kPanelModeTwo) {
        panel.SetPanelMode(static_cast<LONG>(wParam));
    }
    return 0;
}

// Without a panel object the driver value is unknown and never used: the codes that need no
// panel do nothing.
LONG ServeWithoutPanel(UINT code) {
    switch (code) {
        case kCallbackLocalize:
        case kCallbackItem:
        case kCallbackAbout:
            return 0;
        case kCallbackHelp:
        case kCallbackSaveSettings:
        case kCallbackLoadSettings:
        case kCallbackPanelMode:
        case kCallbackQuery:
        case kCallbackSliderIcons:
        case kCallbackPollKeys:
        case kCallbackButtonCaption:
        case kCallbackDeviceChange:
            return kPanelResultNoPanel;
        default:
            return kPanelResultNotServed;
    }
}

LONG ServeWithPanel(QorPanelC& panel, HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    // Needs a panel that holds a driver, because the pointer is dereferenced without a test.
    PanelDriver& driver = *panel.GetDriver();
    switch (code) {
        case kCallbackLocalize:
            if (lParam != 0) {
                driver.LocalizeWindow(window);
            }
            return 0;
        case kCallbackHelp:
            return panel.ShowHelp(window, wParam);
        case kCallbackItem:
            return ApplyItem(panel, driver, lParam);
        case kCallbackSaveSettings:
            return SaveSettings(panel, driver);
        case kCallbackLoadSettings:
            return LoadSettings(panel, driver, wParam);
        case kCallbackAbout:
            driver.ShowAbout(window);
            return 0;
        case kCallbackPanelMode:
            return RecordPanelMode(panel, wParam);
        case kCallbackQuery:
            // The value travels back through the pointer in lParam; the method's own result is
            // dropped and the library gets 0.
            panel.QueryCallback(reinterpret_cast<DWORD*>(lParam));
            return 0;
        case kCallbackSliderIcons:
            panel.AttachSliderIcons(reinterpret_cast<HWND>(lParam));
            return 0;
        case kCallbackPollKeys:
            return driver.PollScannerPanel(&panel, window);
        case kCallbackButtonCaption:
            return driver.ButtonCaption(&panel, window, wParam, lParam);
        case kCallbackDeviceChange:
            driver.DeviceChange(&panel, wParam, lParam);
            return 0;
        default:
            return kPanelResultNotServed;
    }
}

LONG Dispatch(QorPanelC* panel, HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    if (panel == nullptr) {
        return ServeWithoutPanel(code);
    }
    // A veto skips both the serving and AfterCallback. AfterCallback also does not run when
    // serving throws, so it cannot be relied on to undo what BeforeCallback did.
    if (!panel->BeforeCallback(window, code, wParam, lParam)) {
        return kPanelResultVetoed;
    }
    const LONG result = ServeWithPanel(*panel, window, code, wParam, lParam);
    panel->AfterCallback(window, code, wParam, lParam);
    return result;
}

// Copies at most size - 1 characters up to the text's end and terminates.
void CopyWideCut(LPWSTR output, DWORD size, LPCWSTR text) {
    // Sizes count WCHARs and must be at least 1, because the terminator is written in any case.
    // With size 4, "Start" becomes "Sta" plus the terminator.
    DWORD length = 0;
    while (length + 1 < size && text[length] != u'\0') {
        output[length] = text[length];
        ++length;
    }
    output[length] = u'\0';
}

LONG TranslateInto(PanelDriver& driver, const PanelStringRequest& request) {
    if (request.lpText == nullptr) {
        return 0;
    }
    std::basic_string<WCHAR> translation;
    const bool translated = driver.TranslateWideText(request.lpText, &translation);
    // Text without a translation is copied unchanged and still counts as success; only a null
    // source gives 0.
    CopyWideCut(request.lpOutput, request.dwOutputSize,
                translated ? translation.c_str() : request.lpText);
    return 1;
}

LONG FetchStringInto(PanelDriver& driver, const PanelStringRequest& request) {
    // Allows two ANSI bytes for each requested WCHAR, plus two spare: a request for 10 gives 22
    // bytes. The cast comes before the multiplication so that a 64-bit build does not wrap at 32
    // bits.
    std::vector<char> text(static_cast<size_t>(request.dwOutputSize) * 2 + 2, '\0');
    if (!driver.GetString(static_cast<LONG>(request.dwStringId), text.data(),
                          static_cast<DWORD>(text.size()))) {
        return 0;
    }
    // The conversion below is given length -1 and reads up to a null, so one is forced into the
    // last byte.
    text.back() = '\0';
    // One WCHAR per ANSI byte is enough, since a byte never converts to more than one. CopyWideCut
    // then cuts the text to the caller's size.
    std::vector<WCHAR> wide(text.size(), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), -1, wide.data(), static_cast<int>(wide.size()));
    CopyWideCut(request.lpOutput, request.dwOutputSize, wide.data());
    return 1;
}

}  // namespace

LONG WINAPI QorPanelCallback(LPVOID driver, HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    // Declared outside the try block, so the panel stays counted until the handlers have finished
    // and the function returns.
    PanelCallbackScope scope(driver);
    if (scope.Refused()) {
        return kPanelResultClosing;
    }
    try {
        return Dispatch(scope.Panel(), window, code, wParam, lParam);
    } catch (LONG error) {
        // A thrown LONG becomes the call-back's result, which keeps the exception from unwinding
        // into the library.
        return error;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

LONG WINAPI QorPanelStringCallback(PanelStringRequest* request) {
    // The order matters: null is ruled out before any field is read, and dwSize before the later
    // fields, so a shorter structure is not read past its end. A larger one is accepted. A zero
    // output size is refused because CopyWideCut always writes a terminator.
    if (request == nullptr || request->dwSize < sizeof(PanelStringRequest) ||
        request->lpDriver == nullptr || request->lpOutput == nullptr ||
        request->dwOutputSize == 0) {
        return 0;
    }
    PanelCallbackScope scope(request->lpDriver);
    // A closing panel and an unknown driver get the same answer here, 0 for "no text".
    if (scope.Panel() == nullptr) {
        return 0;
    }
    PanelDriver& driver = *scope.Panel()->GetDriver();
    try {
        // Translation wins when both flags are set, and its failure does not fall back to the
        // string id.
        if (request->dwFlags & kStringRequestTranslate) {
            return TranslateInto(driver, *request);
        }
        if (request->dwFlags & kStringRequestById) {
            return FetchStringInto(driver, *request);
        }
    } catch (LONG) {
        // Error codes are not passed on, because this call-back's result only tells whether text
        // was delivered: 1 or 0.
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 0;
}
