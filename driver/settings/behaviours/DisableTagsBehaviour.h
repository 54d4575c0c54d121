// The behaviour class of DisableTags: a bit set of tag groups that the driver's dialogs must not
// offer (1 the combined scan mode, 2 the resolutions, 4 the colour effect). The bits count only
// while a driver dialog is open, and a dialog that is open keeps the set it was opened with.
#pragma once

#include <windows.h>

#include "settings/members/DriverBehaviourC.h"

class DisableTagsC : public DriverBehaviourC<269, SDKTagLongC> {
public:
    // Group bits asked by the behaviour classes whose IsEnabled the set can turn off.
    static constexpr LONG GroupScanMode = 1;
    static constexpr LONG GroupResolution = 2;
    static constexpr LONG GroupColorEffect = 4;

    // False exactly while a driver dialog is open and the bit is set in element 0.
    bool AllowsGroup(LONG bit);
    // Ignored while a driver dialog is open; else stored.
    void SetLong(LONG element, LONG value) override;
    void UserSetLong(LONG element, LONG value) override;
    LONG GetTwainInfo() override;

private:
    bool IsDialogOpen();
};
