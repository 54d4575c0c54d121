// The named user preferences: a snapshot of every saveable setting of the driver, kept for the
// current user under "Software\Varkon Electronics Inc.\<key name>\UserPreference\<name>" (one
// REG_SZ per saved tag and window, in registration order, with a ".Length" REG_DWORD beside a
// value of several elements). Choosing a name loads it; a setting that changes afterwards
// clears the selection (ClearSelection), so that the tag names a preference only while the
// settings are the ones loaded. The two enabling members switch the dialog's "Save..." and
// "Delete" buttons.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "settings/members/DriverBehaviourC.h"

class UserPreferenceC : public DriverBehaviourC<226, SDKTagAsciiC> {
public:
    // The longest name the dialog takes and the registry lists.
    static constexpr size_t MaxNameLength = 32;
    // The most elements a stored value may give a tag: a gamma table's 256 entries.
    static constexpr LONG MaxElements = 256;
    // The longest stored text of a text tag.
    static constexpr size_t MaxTextLength = 255;
    // The code of a load or delete asked for with no name, or with one the dialog would refuse.
    static constexpr LONG InvalidNameCode = ERROR_INVALID_NAME;

    // "Software\Varkon Electronics Inc.\<key name>\UserPreference" under the current user;
    // makes the preferences active.
    void InitRegistryKey();
    const char* GetRegistryKeyPath() const { return m_KeyPath.c_str(); }
    bool IsActive() const { return m_bActive; }
    // Rebuilds the names offered from the registry (the empty name first).
    void LoadChoiceItems();
    // While inactive a set stores the name and loads nothing (a settings restore, the dialog
    // selecting a name it has just saved).
    void SetFlag(bool active) { m_bActive = active; }
    // Keeps the preferences inactive while it lives; active again on every way out.
    class Inactive {
    public:
        explicit Inactive(UserPreferenceC& preference) : m_Preference(preference) {
            m_Preference.SetFlag(false);
        }
        ~Inactive() { m_Preference.SetFlag(true); }
        Inactive(const Inactive&) = delete;
        Inactive& operator=(const Inactive&) = delete;

    private:
        UserPreferenceC& m_Preference;
    };
    // "UserPreferenceMaxCount" of the driver's setup section (100 unless set), read once.
    LONG GetMaxCount();
    // The number of stored preferences offered.
    LONG GetStoredCount();
    // Saves every saveable setting under `name`; 0 or the registry's error.
    LONG Save(const char* name);
    // Loads the preference `name`: 0, InvalidNameCode, or the registry's error of opening it
    // (nothing changed then).
    LONG Load(const char* name);
    // Removes the preference `name` and rebuilds the names offered; 0 or the registry's error.
    LONG Delete(const char* name);
    // A changed setting no longer matches the selected preference: the tag is set to the empty
    // text through the member (nothing while a preference loads).
    void ClearSelection();
    // Writes the tags' values (saveable ones, numbered ones only when asked) into `subKey`
    // of `root`; 0 or the registry's error of creating the key.
    LONG WriteTags(HKEY root, const char* subKey, bool saveableOnly, bool numberedOnly);
    // Reads them back; with a list, only the tags whose numbers it holds. Values that are
    // missing, malformed or too long are skipped one by one. 0 or the error of opening.
    LONG ReadTags(HKEY root, const char* subKey, bool saveableOnly, bool numberedOnly,
                  const WORD* tagNumbers, LONG tagCount);

    // Whether a name is one the dialog lets a user save (1 to 32 characters, no backslash),
    // the only names that are loaded, saved or deleted.
    static bool IsValidName(const char* name);

    // The tag's own operations.
    bool IsEnabled() override { return true; }
    const char* GetDisabledValue() override { return ""; }
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // Stores the name and, while active and no load runs, loads the preference; a failed load
    // clears the selection (with a message while a dialog of the driver is open).
    void SetAscii(const char* text) override;
    void SetDefaultOne() override { ClearSelection(); }

private:
    std::string SubKeyOf(const char* name) const;
    void LoadStoredSettings();

    bool m_bActive = false;
    bool m_bClearAllowed = true;
    // A load runs: a set of the tag made meanwhile stores its text and loads nothing.
    bool m_bLoading = false;
    std::string m_KeyPath;
    // The names offered, the empty name first; not built until asked for after the start.
    std::vector<std::string> m_Names;
    bool m_bNamesBuilt = false;
    LONG m_lMaxCount = 0;
};

// "Save...": enabled while fewer preferences are stored than the maximum.
class AddUserPreferenceEnabledC : public DriverBehaviourC<227, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
};

// "Delete": enabled while a preference is selected.
class UserPreferenceEnabledC : public DriverBehaviourC<228, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
};
