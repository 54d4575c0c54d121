// The behaviour classes of the resolutions: a changed horizontal or vertical resolution moves
// the scan limits the driver checks the scan area against (UpdateScanLimits), clears the
// selected preference and tells the scan panel.
#pragma once

#include "settings/members/DriverBehaviourC.h"
#include "standardtags/StandardResolutionTags.h"

class XResolutionC : public DriverBehaviourC<20, SDKTagXResolutionC> {
public:
    void SetRational(LONG element, const SDKRatC& value) override;
    void RestoreValue() override;
    // The width limits at the current resolution (the length limits with the page rotated),
    // then the vertical resolution's where it follows this one.
    virtual void UpdateScanLimits();
};

class YResolutionC : public DriverBehaviourC<21, SDKTagYResolutionC> {
public:
    void SetRational(LONG element, const SDKRatC& value) override;
    void RestoreValue() override;
    // The length limits at the current resolution (the width limits with the page rotated).
    virtual void UpdateScanLimits();
};
