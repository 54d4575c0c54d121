// The copies between the user's side brightness and contrast tags and the window-wide ones:
// the dialogs' front and back values into every window, and the first front window's stored
// values back into the front tags.
#include "object/SDK_DRIVERC.h"
#include "settings/windows/WindowAssignment.h"

void SDK_DRIVERC::ApplyFrontBackBrightness() {
    const LONG manualFront = BrightnessManualFront.UserGetLong(0);
    const LONG automaticFront = BrightnessAutoFront.UserGetLong(0);
    const LONG manualContrast = ContrastManualUser.UserGetLong(0);
    const LONG automaticContrast = ContrastAutoUser.UserGetLong(0);
    LONG manualBack = manualFront;
    LONG automaticBack = automaticFront;
    if (BrightnessBackEnabled.GetLong(0) != 0) {
        manualBack = BrightnessManualBack.UserGetLong(0);
        automaticBack = BrightnessAutoBack.UserGetLong(0);
    }
    const LONG backCount = WindowCountBack.GetChoice()->GetLong(0xFFFE);
    const LONG frontCount = WindowCountFront.GetChoice()->GetLong(0xFFFE);
    WindowAssignment window(Window);
    for (LONG number = -backCount; number <= frontCount; ++number) {
        window.Assign(number);
        const bool back = number < 0;
        BrightnessManual.UserSetLong(0, back ? manualBack : manualFront);
        if (m_Caps.m_AEAdjustment.bOffered) {
            BrightnessAuto.UserSetLong(0, back ? automaticBack : automaticFront);
        }
        ContrastManual.UserSetLong(0, manualContrast);
        ContrastAuto.UserSetLong(0, automaticContrast);
    }
    window.Restore();
}

// The first front window's value set where the tag keeps one per window; a tag that keeps one
// value set for all windows has it as its only set, 0.
void SDK_DRIVERC::CopyWindowBrightnessToFront() {
    const LONG firstFrontWindow = m_Caps.m_nWindowCountBackMax + 1;
    const LONG brightnessVersion =
        (m_Caps.m_bBrightnessBackSupported || IsMultiWindow()) && BrightnessManual.IsPerWindow()
            ? firstFrontWindow
            : 0;
    BrightnessManualFront.UserSetLong(0, BrightnessManual.StoredValue(brightnessVersion, 0));
    const LONG contrastVersion =
        (m_Caps.m_bContrastBackSupported || IsMultiWindow()) && ContrastManual.IsPerWindow()
            ? firstFrontWindow
            : 0;
    ContrastManualUser.UserSetLong(0, ContrastManual.StoredValue(contrastVersion, 0));
}
