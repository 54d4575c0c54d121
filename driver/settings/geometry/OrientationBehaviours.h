// The behaviour classes of the orientation members: ScanOrientation (how the scanner reads the
// page), DataOrientation (how the image is delivered: 1 to 4 for 0, 90, 180 and 270 degrees) and
// PageOrientation, the view of DataOrientation that knows portrait and landscape only.
// FeedOrientation and TotalOrientation keep the kit's views.
#pragma once

#include "settings/members/DriverBehaviourC.h"
#include "standardtags/StandardOrientationTags.h"

class ScanOrientationC : public DriverBehaviourC<22, SDKTagScanOrientationC> {
public:
    bool IsSticky() override { return false; }
    // With the orientation capability (13000) and the model's scan-orientation choices: the
    // kit's list (at most four) with the model's default; else the one value 1.
    SDKChoicePtrC GetChoice() override;
    // "0 degrees" ... "270 degrees", "unknown" for any other value.
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // Unless the model keeps the page orientation, a change to 1 or 3 makes the page portrait
    // and a change to 2 or 4 landscape (with the rotation unit the page size's largest page is
    // laid out again first, for the page turned unless it is the rotated variant); then the
    // value is stored.
    void SetLong(LONG element, LONG value) override;
    // A restore that changes the value clears the selected preference.
    void RestoreValue() override;

private:
    // Set while this set changes PageOrientation, whose set comes back here.
    bool m_bSetting = false;
};

class DataOrientationC : public DriverBehaviourC<23, SDKTagDataOrientationC> {
public:
    bool IsSticky() override { return false; }
    bool IsEnabled() override { return true; }
    // With the orientation capability and the model's data-orientation choices: 1, 2, 3, 4
    // with the model's default, built from this driver's fields on every call; else only 1.
    SDKChoicePtrC GetChoice() override;
    // The stored value; on the scan thread over the tags' working copies and while the panel's
    // prescan runs, as the back side's orientation adjustment gives it.
    LONG GetLong(LONG element) override;
    SDKLongC GetDisabledValue() override;
    // A restore that changes the value clears the selected preference.
    void RestoreValue() override;
    LONG GetTwainInfo() override { return 0x8069; }
};

class PageOrientationC : public DriverBehaviourC<24, SDKTagPageOrientationC> {
public:
    // DataOrientation's value, where 4 (270 degrees) is landscape, 2.
    LONG GetLong(LONG element) override;
};
