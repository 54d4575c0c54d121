// The behaviour of ModeLimit.
#include "settings/geometry/ModeLimitBehaviour.h"

#include "object/SDK_DRIVERC.h"

// Keeps the current limit while the dialog handle names an existing window, else applies the kit's
// defaults.
void ModeLimitC::SetDefault() {
    const HWND dialog = pDriver->DialogWindow();
    if (dialog != nullptr && IsWindow(dialog)) {
        return;
    }
    SDKTagModeLimitC::SetDefault();
}
