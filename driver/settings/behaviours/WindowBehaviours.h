// The behaviour classes of the scan-window members: Window selects the window that
// window-indexed settings address (0 both sides, n the n-th front window, -n the n-th back
// window) within the driver's window maxima, and WindowCountFront and WindowCountBack offer the
// window counts up to those maxima.
#pragma once

#include "settings/members/DriverBehaviourC.h"
#include "standardtags/StandardWindowTags.h"

class WindowC : public DriverBehaviourC<14, SDKTagWindowC> {
public:
    // The model's number of the tag whatever its sides (the kit's class answers it only for
    // models that scan back sides).
    WORD GetTagID() override;
    // -m_nWindowCountBackMax .. m_nWindowCountFrontMax (default 0) when the model scans duplex
    // (capability 11100 bit 0x80) or offers several front windows; else only 0.
    SDKChoicePtrC GetChoice() override;
    // Windows are shown without texts: a single space each.
    const char* GetChoiceText(LONG entry, LONG mask) override;
    LONG GetTwainInfo() override;
};

class WindowCountFrontC : public DriverBehaviourC<17, SDKTagWindowCountFrontC> {
public:
    // 1 .. m_nWindowCountFrontMax, default 1, without the application's choice modifications.
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
    LONG GetTwainInfo() override;
};

class WindowCountBackC : public DriverBehaviourC<18, SDKTagWindowCountBackC> {
public:
    // 1 .. m_nWindowCountBackMax, default 1, without the application's choice modifications.
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
    LONG GetTwainInfo() override;
};
