// The driver's answers to the panel binding.
#include "object/panel/DriverPanelLink.h"

#include <dbt.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "IsisDefinitions.h"
#include "capabilities/SDKPropertyTableC.h"
#include "runtime/IsisRuntime.h"
#include "runtime/SDKDriverContextGuardC.h"
#include "logs/DriverLog.h"
#include "object/panel/PanelButtonCaption.h"
#include "QorPanelInterface.h"
#include "object/SDK_DRIVERC.h"

// Questions and requests from the panel are passed on to the one driver held by reference, which
// must outlive this link; the link keeps no other state. Calls that translate text or a window
// first set the driver's context with a guard. Polling, captions and device changes also depend on
// IsOpenAndStarted, and a LONG thrown by the poll or the restart ends in the log.
LONG DriverPanelLink::GetModelNumber() {
    return m_Driver.CapabilitySection();
}

bool DriverPanelLink::IsScannerOpened() {
    return m_Driver.IsStarted();
}

DWORD DriverPanelLink::GetCapabilityFlags() {
    return 0;
}

bool DriverPanelLink::IsSimulatedDevice() {
    return m_Driver.IsSimulated();
}

LONG DriverPanelLink::GetImageType() {
    return m_Driver.GetImageType();
}

// A key is present when the table has a pair for it in the model's section.
bool DriverPanelLink::GetModelProperty(LONG key, LONG* value) {
    const SDKPropertyTableC table(m_Driver.GetCapabilityTable(), m_Driver.CapabilitySection());
    // Presence is tested with Find because GetLong answers its default of 0 for a missing key,
    // which would look the same as a stored 0.
    if (table.Find(m_Driver.CapabilitySection(), key) == nullptr) {
        return false;
    }
    // A null value pointer makes the call a plain presence test; for a missing key the caller's
    // value stays as it was.
    if (value != nullptr) {
        *value = table.GetLong(key, 0);
    }
    return true;
}

void DriverPanelLink::ClearScanRequests() {
    m_Driver.ClearScanRequests();
}

bool DriverPanelLink::IsScanCancelOrStopRequested() {
    return m_Driver.IsScanCancelled() || m_Driver.IsScanStopped() || m_Driver.IsPanelWaitEnding();
}

void DriverPanelLink::RefreshControls(BOOL) {}

void DriverPanelLink::TagSaveFile(LPCSTR section, LPCSTR file) {
    m_Driver.TagSaveFile(section, file);
}

void DriverPanelLink::TagRestoreFile(LPCSTR section, LPCSTR file) {
    m_Driver.TagRestoreFile(section, file);
}

std::string DriverPanelLink::GetDriverKeyName() {
    // Zero-filled, so the name is an empty string if the driver writes nothing into it.
    char name[MAX_PATH] = {};
    m_Driver.GetDriverKeyName(name, sizeof name);
    return name;
}

std::string DriverPanelLink::GetModuleBaseName() {
    return m_Driver.GetModuleBaseNameText();
}

bool DriverPanelLink::GetString(LONG stringId, LPSTR text, DWORD size) {
    return m_Driver.GetString(stringId, text, size);
}

WORD DriverPanelLink::GetCurrentLanguage() {
    return IsisRuntime::CurrentLanguage();
}

std::string DriverPanelLink::TranslateText(LPCSTR text) {
    // The guard lives until the returned string has been built, so the whole translation runs in
    // this driver's context.
    SDKDriverContextGuardC guard(&m_Driver);
    return IsisRuntime::Translate(text);
}

bool DriverPanelLink::TranslateWideText(LPCWSTR, std::basic_string<WCHAR>*) {
    return false;
}

void DriverPanelLink::LocalizeWindow(HWND window) {
    SDKDriverContextGuardC guard(&m_Driver);
    auto translate =
        IsisRuntime::Entry<IsisTranslateDialogFunction>(IsisRuntimeOrdinal::TranslateDialog);
    // The run-time entry may be absent; the window then keeps its texts as they are.
    if (translate != nullptr && window != nullptr) {
        translate(window);
    }
}

void DriverPanelLink::ShowAbout(HWND owner) {
    m_Driver.DoAboutDialog(owner);
}

// The open-and-started test comes first, so a driver that is not open answers kPanelResultNoPanel
// even while it is terminating.
LONG DriverPanelLink::PollScannerPanel(QorPanelC*, HWND) {
    if (!IsOpenAndStarted()) {
        return kPanelResultNoPanel;
    }
    // A driver dialog shown as the scan dialog reads the panel itself.
    if (m_Driver.IsTerminating() ||
        (m_Driver.IsScanDialogMode() && m_Driver.IsDriverDialogOpen())) {
        return 0;
    }
    // Nothing leaves the panel's call-back but its result.
    try {
        m_Driver.PollScannerPanel();
    } catch (LONG code) {
        DriverLogPrintf("PollScannerPanel throw %d", static_cast<int>(code));
    }
    return 0;
}

// The caption of a panel item with its mnemonic as "(Alt+X)", translated in the driver's
// run-time context, into the panel's text buffer (PanelCaptionBufferSize bytes).
LONG DriverPanelLink::ButtonCaption(QorPanelC*, HWND, WPARAM itemId, LPARAM text) {
    // The caption is looked up before the driver's state is tested, so an unknown item gets
    // PIX_ERR_SOFTWARE even when the driver is closed.
    const char* caption = PanelButtonCaptionText(itemId);
    if (caption == nullptr) {
        return PIX_ERR_SOFTWARE;
    }
    if (!IsOpenAndStarted()) {
        return kPanelResultNoPanel;
    }
    auto* buffer = reinterpret_cast<char*>(text);
    if (buffer == nullptr) {
        return PIX_ERR_PARAM;
    }
    // Declared outside the block so that the text outlives the guard, which is needed only for the
    // two translations.
    std::string formatted;
    {
        SDKDriverContextGuardC guard(&m_Driver);
        formatted =
            FormatAltCaption(IsisRuntime::Translate(caption), IsisRuntime::Translate("(Alt+%s)"));
    }
    // One byte is kept for the terminator: a text of 300 bytes is copied as 255, with the null at
    // index 255.
    const size_t length = std::min(formatted.size(), PanelCaptionBufferSize - 1);
    std::memcpy(buffer, formatted.data(), length);
    buffer[length] = '\0';
    return 0;
}

// A device added or removed restarts the open and started driver: its connection is checked
// again. Nothing leaves the panel's call-back.
void DriverPanelLink::DeviceChange(QorPanelC*, WPARAM event, LPARAM) {
    // DBT_DEVNODES_CHANGED does not say which device changed, so a change to any device on the
    // system leads to the restart.
    if (!IsOpenAndStarted() || event != DBT_DEVNODES_CHANGED) {
        return;
    }
    DriverLogPrintf("DBT_DEVNODES_CHANGED");
    try {
        m_Driver.RestartDriver();
    } catch (LONG code) {
        DriverLogPrintf("RestartDriver throw %d at DeviceChange", static_cast<int>(code));
    }
}

// Both conditions are needed here, whereas IsScannerOpened reports the started state alone.
bool DriverPanelLink::IsOpenAndStarted() const {
    return m_Driver.IsCountedOpen() && m_Driver.IsStarted();
}
