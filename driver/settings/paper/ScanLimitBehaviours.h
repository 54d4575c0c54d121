// The behaviour classes of the resolutions: the resolutions offered are the driver's
// (GetResolutionChoice) for both axes, and a changed horizontal or vertical resolution moves
// the scan limits the driver checks the scan area against (UpdateScanLimits), clears the
// selected preference and tells the scan panel. A driver dialog can withhold both (DisableTags'
// resolution group); they keep one value per window only while the driver scans several windows
// on a side.
#pragma once

#include "settings/members/DriverBehaviourC.h"
#include "standardtags/StandardResolutionTags.h"

class XResolutionC : public DriverBehaviourC<20, SDKTagXResolutionC> {
public:
    // The driver's resolution choice, with the application's modifications of this tag.
    SDKChoicePtrC GetChoice() override;
    // "<n> dpi" of the entry's whole value (the vertical resolution shows the kit's texts).
    const char* GetChoiceText(LONG entry, LONG mask) override;
    bool IsSticky() override { return false; }
    bool IsEnabled() override;
    // Window while the driver is multi-window, else none.
    const char* const* GetIndexTags(LONG* count) override;
    // Element 0 as it is stored: a withheld resolution keeps showing its value.
    SDKRatC GetDisabledValue() override;
    void SetRational(LONG element, const SDKRatC& value) override;
    void RestoreValue() override;
    // The width limits at the current resolution (the length limits with the page rotated),
    // then the vertical resolution's where it follows this one.
    void UpdateScanLimits();
};

class YResolutionC : public DriverBehaviourC<21, SDKTagYResolutionC> {
public:
    // XResolution's choice: the vertical resolution follows the horizontal one. A model whose
    // vertical resolution kind for the current image type is not "follows" (2) is a set-up this
    // driver does not serve: the log says so and the horizontal choice is offered all the same.
    SDKChoicePtrC GetChoice() override;
    bool IsSticky() override { return false; }
    bool IsEnabled() override;
    // Window while the driver is multi-window, else none.
    const char* const* GetIndexTags(LONG* count) override;
    // Element 0 as it is stored: a withheld resolution keeps showing its value.
    SDKRatC GetDisabledValue() override;
    void SetRational(LONG element, const SDKRatC& value) override;
    void RestoreValue() override;
    // The length limits at the current resolution (the width limits with the page rotated).
    void UpdateScanLimits();
};
