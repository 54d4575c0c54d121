// DisableTags: the tag groups the driver's dialogs must not offer.
#include "settings/behaviours/DisableTagsBehaviour.h"

#include "object/SDK_DRIVERC.h"

bool DisableTagsC::IsDialogOpen() {
    const HWND dialog = pDriver->DialogWindow();
    // IsWindow turns down a handle whose window is already destroyed, so a leftover handle does
    // not count as open.
    return dialog != nullptr && IsWindow(dialog);
}

bool DisableTagsC::AllowsGroup(LONG bit) {
    // With a dialog open and 5 stored, groups 1 and 4 are refused and group 2 is allowed.
    return !IsDialogOpen() || (SDKTagLongC::GetLong(0) & bit) == 0;
}

void DisableTagsC::SetLong(LONG element, LONG value) {
    if (!IsDialogOpen()) {
        SDKTagLongC::SetLong(element, value);
    }
}

void DisableTagsC::UserSetLong(LONG element, LONG value) {
    if (!IsDialogOpen()) {
        SDKTagLongC::UserSetLong(element, value);
    }
}

LONG DisableTagsC::GetTwainInfo() {
    return 0x8064;
}
