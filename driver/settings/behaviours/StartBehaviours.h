// The behaviour class of a member that the driver's start prepares: WindowIndexedTags, filled
// once with the ISIS numbers of the window-indexed tags and fixed from then on. (The start also
// builds UserPreference's key path: settings/preferences/UserPreferenceC.h.)
#pragma once

#include <windows.h>

#include "settings/members/DriverBehaviourC.h"

class WindowIndexedTagsC : public DriverBehaviourC<268, SDKTagLongC> {
public:
    // Once: the ISIS numbers of the driver's numbered, window-indexed tags in registration
    // order (length 1 and value 0 when there is none).
    void FillTagList();
    bool IsFilled() const { return m_bFilled; }
    // Ignored once the list is filled.
    void SetLong(LONG element, LONG value) override;
    void UserSetLong(LONG element, LONG value) override;
    void SetLength(LONG count) override;

private:
    bool m_bFilled = false;
};
