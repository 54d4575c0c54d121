// The behaviour classes of two members that the driver's start prepares: WindowIndexedTags,
// filled once with the ISIS numbers of the window-indexed tags and fixed from then on, and
// UserPreference, whose registry key path the start builds from the driver's key name.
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

class UserPreferenceC : public DriverBehaviourC<226, SDKTagAsciiC> {
public:
    // "Software\Varkon Electronics Inc.\<key name>\UserPreference" under the current user;
    // makes the preferences active.
    void InitRegistryKey();
    const char* GetRegistryKeyPath() const { return m_szKeyPath; }
    bool IsActive() const { return m_bActive; }
    // A changed setting no longer matches the selected preference: the tag is set to the empty
    // text through the member (nothing while a preference loads).
    void ClearSelection();
    // Whether ClearSelection clears (off while a preference loads or the settings restore
    // walks the tags).
    void SetFlag(bool allowClear) { m_bClearAllowed = allowClear; }
    bool IsClearAllowed() const { return m_bClearAllowed; }

private:
    bool m_bActive = false;
    bool m_bClearAllowed = true;
    char m_szKeyPath[MAX_PATH] = {};
};
