// The named user preferences: the registry store, the load and the selection.
#include "settings/preferences/UserPreferenceC.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/CRegistryKey.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "settings/paper/PaperPathRules.h"
#include "settings/preferences/PreferenceValues.h"
#include "settings/profile/SetupProfileC.h"
#include "settings/windows/WindowAssignment.h"
#include "tags/values/SDKChoiceListC.h"

namespace {

// Stores snapshots of the driver's tags as registry keys, one key per preference, and loads, lists
// and deletes them. Setting the tag's text starts Load, which has ReadTags store the raw values
// and LoadStoredSettings then run the few setters whose effects are wanted; Save goes through
// WriteTags. InitRegistryKey has to come first, because with an empty key path Save, Load and
// Delete return InvalidNameCode and no names are built. Two flags guard a load: m_bLoading stops a
// nested one, and m_bClearAllowed keeps the selection while tags are being read.
constexpr LONG DefaultMaxCount = 100;

// The text of a REG_SZ value of at most `limit` characters (up to its first terminator);
// false for a value that is missing, of another type or longer.
bool ReadText(HKEY key, const std::string& name, size_t limit, std::string& text) {
    DWORD type = 0;
    DWORD size = 0;
    // The first query asks only for type and size. The size of a REG_SZ normally counts its
    // terminator, hence limit + 1.
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ || size > limit + 1) {
        return false;
    }
    std::string data(size, '\0');
    DWORD read = size;
    // The value can change between the two queries. One that has grown past the buffer makes this
    // call fail, and the type is checked again for the same reason.
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &read) != ERROR_SUCCESS ||
        type != REG_SZ || read > size) {
        return false;
    }
    data.resize(read);
    // Registry text may lack a terminator or hold several. The string's own terminator bounds
    // strlen, and everything from the first zero on is dropped.
    data.resize(std::strlen(data.c_str()));
    // An unterminated value gets past the size check with one character too many: with a limit of
    // 255, 256 bytes without a zero are refused only here.
    if (data.size() > limit) {
        return false;
    }
    text = std::move(data);
    return true;
}

// The element count stored beside a value: 1 when there is none (or not a 4-byte DWORD), 0
// when it lies outside 1 .. limit (the value is then skipped).
LONG ReadCount(HKEY key, const std::string& valueName, LONG limit) {
    DWORD type = 0;
    DWORD count = 0;
    DWORD size = sizeof count;
    if (RegQueryValueExA(key, Preferences::LengthName(valueName).c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof count) {
        return 1;
    }
    // The comparison is unsigned, so a huge stored count cannot pass as a negative LONG. With a
    // limit of 256, 256 is kept and 257 gives 0.
    return count >= 1 && count <= static_cast<DWORD>(limit) ? static_cast<LONG>(count) : 0;
}

LSTATUS WriteText(HKEY key, const std::string& name, const std::string& text) {
    return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// Whether the Window tag offers more than one window, and the windows it offers.
struct WindowSpan {
    bool several = false;
    LONG first = 0;
    LONG last = 0;
};

WindowSpan WindowsOf(SDK_DRIVERC& driver) {
    WindowSpan span;
    SDKChoicePtrC choice = driver.Window.GetChoice();
    // Without a choice the driver counts as having one window, and the tags are stored under their
    // plain names.
    span.several = choice && choice->GetCount() > 1;
    // Back windows are numbered below 0 and front ones above: one of each gives the span -1 to 1.
    span.first = -driver.WindowCountBackMax();
    span.last = driver.WindowCountFrontMax();
    return span;
}

// Writes one tag's value for the current window under `valueName`.
void WriteValue(HKEY key, SDKTagBaseC& tag, const std::string& valueName) {
    const LONG type = tag.GetType();
    if (type == SDKTagTypeAscii) {
        const char* text = tag.UserGetAscii();
        std::string value = text != nullptr ? text : "";
        // ReadText refuses a text longer than this limit, so a longer one is cut here to remain
        // loadable.
        if (value.size() > UserPreferenceC::MaxTextLength) {
            value.resize(UserPreferenceC::MaxTextLength);
        }
        WriteText(key, valueName, value);
        return;
    }
    if (type != SDKTagTypeLong && type != SDKTagTypeRational) {
        return;
    }
    const LONG count = tag.GetLength();
    // A single element gets no ".Length" value, since ReadCount takes a missing one as 1.
    if (count > 1) {
        const DWORD length = static_cast<DWORD>(count);
        RegSetValueExA(key, Preferences::LengthName(valueName).c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&length), sizeof length);
    }
    if (type == SDKTagTypeLong) {
        std::vector<LONG> values;
        for (LONG element = 0; element < count; ++element) {
            values.push_back(tag.UserGetLong(element));
        }
        WriteText(key, valueName, Preferences::FormatLongs(values));
    } else {
        std::vector<SDKRatC> values;
        for (LONG element = 0; element < count; ++element) {
            values.push_back(tag.UserGetRational(element));
        }
        WriteText(key, valueName, Preferences::FormatRationals(values));
    }
}

// Reads one tag's value for the current window, storing it without any behaviour; a value
// that is missing, malformed, too long or of a count outside the tag's limit is skipped and
// the tag keeps what it held.
void ReadValue(HKEY key, SDKTagBaseC& tag, const std::string& valueName, bool isPageSize) {
    const LONG type = tag.GetType();
    if (type == SDKTagTypeAscii) {
        auto* text = dynamic_cast<SDKTagAsciiC*>(&tag);
        std::string value;
        if (text == nullptr || !ReadText(key, valueName, UserPreferenceC::MaxTextLength, value)) {
            return;
        }
        // The qualified call bypasses any override, so storing the text sets off nothing else in
        // the driver.
        text->SDKTagAsciiC::SetAscii(value.c_str());
        // The page size is then set again through the ordinary call, so its own setter runs as
        // well.
        if (isPageSize) {
            tag.SetAscii(value.c_str());
        }
        return;
    }
    const LONG count = ReadCount(key, valueName, UserPreferenceC::MaxElements);
    if (count == 0) {
        DriverLogPrintf("UserPreference: %s skipped (element count out of range)",
                        valueName.c_str());
        return;
    }
    std::string value;
    // The count is at most 256 by now, which bounds the text to 256 * 24 = 6144 characters.
    if (!ReadText(key, valueName, Preferences::LongestText(count), value)) {
        return;
    }
    if (type == SDKTagTypeLong) {
        auto* longTag = dynamic_cast<SDKTagLongC*>(&tag);
        std::vector<LONG> values;
        if (longTag == nullptr || !Preferences::ParseLongs(value, count, values)) {
            return;
        }
        // The length changes only after the whole text has parsed, so a malformed one leaves the
        // tag untouched. The text may hold fewer elements than the count: a count of 3 with "10
        // 20" sets the length to 3 and elements 0 and 1.
        tag.SetLength(count);
        for (size_t element = 0; element < values.size(); ++element) {
            longTag->SDKTagLongC::SetLong(static_cast<LONG>(element), values[element]);
        }
    } else if (type == SDKTagTypeRational) {
        auto* ratTag = dynamic_cast<SDKTagRatC*>(&tag);
        std::vector<SDKRatC> values;
        if (ratTag == nullptr || !Preferences::ParseRationals(value, count, values)) {
            return;
        }
        tag.SetLength(count);
        for (size_t element = 0; element < values.size(); ++element) {
            ratTag->SDKTagRatC::SetRational(static_cast<LONG>(element), values[element]);
        }
    }
}

}  // namespace

void UserPreferenceC::InitRegistryKey() {
    char keyName[MAX_PATH + 1] = {};
    pDriver->GetDriverKeyName(keyName, sizeof keyName);
    m_KeyPath = std::string("Software\\Varkon Electronics Inc.\\") + keyName + "\\UserPreference";
    m_bActive = true;
    m_bClearAllowed = true;
}

bool UserPreferenceC::IsValidName(const char* name) {
    if (name == nullptr) {
        return false;
    }
    const size_t length = std::strlen(name);
    // A backslash would make the registry functions read the name as a path to a deeper key once
    // SubKeyOf has appended it.
    return length >= 1 && length <= MaxNameLength && std::strchr(name, '\\') == nullptr;
}

std::string UserPreferenceC::SubKeyOf(const char* name) const {
    return m_KeyPath + '\\' + name;
}

void UserPreferenceC::LoadChoiceItems() {
    m_Names.clear();
    m_bNamesBuilt = false;
    if (m_KeyPath.empty()) {
        return;
    }
    // The empty name takes index 0 and the list counts as built before the key is opened, so a
    // user without stored preferences gets a list holding just that entry.
    m_Names.emplace_back();
    m_bNamesBuilt = true;
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, m_KeyPath.c_str(), KEY_READ) != ERROR_SUCCESS) {
        return;
    }
    // There is room for 33 characters and the terminator. A name of 33 is read and then refused by
    // IsValidName; a longer one reports ERROR_MORE_DATA.
    char name[MaxNameLength + 2] = {};
    for (DWORD index = 0;; ++index) {
        // The call overwrites length with the length of the name it found, so it must be reset for
        // each key.
        DWORD length = sizeof name;
        const LSTATUS status =
            RegEnumKeyExA(key.GetKey(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        // An overlong name is skipped; treating it as the end would hide the keys after it.
        if (status == ERROR_MORE_DATA) {
            continue;
        }
        if (status != ERROR_SUCCESS) {
            break;
        }
        if (IsValidName(name)) {
            m_Names.emplace_back(name, length);
        }
    }
}

LONG UserPreferenceC::GetMaxCount() {
    // Zero stands for not read yet; a nonzero result is kept for later calls.
    if (m_lMaxCount == 0) {
        m_lMaxCount = static_cast<LONG>(SetupProfile().GetSetupProfileInt(
            pDriver->GetModuleBaseNameText(), "UserPreferenceMaxCount", DefaultMaxCount));
    }
    return m_lMaxCount;
}

LONG UserPreferenceC::GetStoredCount() {
    if (!m_bNamesBuilt) {
        LoadChoiceItems();
    }
    // The empty name at the front is not a stored preference: four names mean three stored ones.
    return m_Names.empty() ? 0 : static_cast<LONG>(m_Names.size()) - 1;
}

LONG UserPreferenceC::Save(const char* name) {
    if (!IsValidName(name) || m_KeyPath.empty()) {
        return InvalidNameCode;
    }
    return WriteTags(HKEY_CURRENT_USER, SubKeyOf(name).c_str(), true, false);
}

LONG UserPreferenceC::Delete(const char* name) {
    if (!IsValidName(name) || m_KeyPath.empty()) {
        return InvalidNameCode;
    }
    // RegDeleteKeyA removes a key together with its values but fails if it has subkeys. WriteTags
    // puts only values into a preference's key.
    const LONG result = RegDeleteKeyA(HKEY_CURRENT_USER, SubKeyOf(name).c_str());
    if (result == ERROR_SUCCESS) {
        LoadChoiceItems();
    }
    return result;
}

void UserPreferenceC::ClearSelection() {
    if (m_bClearAllowed) {
        // The empty text passes through the SetAscii override, which stores it and returns before
        // any load.
        pDriver->UserPreference.SetAscii("");
    }
}

LONG UserPreferenceC::WriteTags(HKEY root, const char* subKey, bool saveableOnly,
                                bool numberedOnly) {
    CRegistryKey key;
    const LONG created =
        key.Create(root, subKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, nullptr);
    if (created != ERROR_SUCCESS) {
        return created;
    }
    SDK_DRIVERC& driver = *pDriver;
    // The loop below stores tag values as they stand, so this has to run before it.
    driver.ApplyFrontBackBrightness();
    const WindowSpan windows = WindowsOf(driver);
    WindowAssignment window(driver.Window);
    for (const auto& entry : driver.TagList()) {
        SDKTagBaseC* tag = entry.tag;
        if (tag == nullptr || (saveableOnly && !tag->IsSaveable()) ||
            (numberedOnly && tag->GetTagID() == 0)) {
            continue;
        }
        if (windows.several && tag->IsPerWindow()) {
            // The tag getters answer for the current window, so each side is made current before
            // its value is read. A span of -1 to 1 writes "Name(-1)", "Name(0)" and "Name(1)".
            for (LONG side = windows.first; side <= windows.last; ++side) {
                window.Assign(side);
                WriteValue(key.GetKey(), *tag, Preferences::ValueName(tag->GetName(), true, side));
            }
        } else {
            WriteValue(key.GetKey(), *tag, Preferences::ValueName(tag->GetName(), false, 0));
        }
    }
    window.Restore();
    // Rebuilding the names makes a newly saved preference show up in the list and in the stored
    // count.
    LoadChoiceItems();
    return ERROR_SUCCESS;
}

LONG UserPreferenceC::ReadTags(HKEY root, const char* subKey, bool saveableOnly, bool numberedOnly,
                               const WORD* tagNumbers, LONG tagCount) {
    CRegistryKey key;
    const LONG opened = key.Open(root, subKey, KEY_READ);
    if (opened != ERROR_SUCCESS) {
        return opened;
    }
    SDK_DRIVERC& driver = *pDriver;
    // Setters that run while values are read may call ClearSelection, which would drop the name
    // being loaded. The guard allows clearing again on every way out, exceptions included. It is
    // declared before window, so window is destroyed while clearing is still off.
    m_bClearAllowed = false;
    struct AllowClear {
        bool& flag;
        ~AllowClear() { flag = true; }
    } allowAgain{m_bClearAllowed};
    const WindowSpan windows = WindowsOf(driver);
    WindowAssignment window(driver.Window);
    for (const auto& entry : driver.TagList()) {
        SDKTagBaseC* tag = entry.tag;
        if (tag == nullptr) {
            continue;
        }
        const char* name = tag->GetName();
        DriverLogPrintf("%s", name != nullptr ? name : "");
        // The selection tag is passed over, by address and by name, so that a stored value cannot
        // replace the name now being loaded. A tag without a name has no value name to look up.
        if ((saveableOnly && !tag->IsSaveable()) || (numberedOnly && tag->GetTagID() == 0) ||
            tag == static_cast<SDKTagBaseC*>(this) || name == nullptr ||
            lstrcmpiA(name, "UserPreference") == 0) {
            continue;
        }
        // A null list means no filter, while a list with a count of 0 matches no tag and so reads
        // nothing.
        if (tagNumbers != nullptr) {
            bool listed = false;
            for (LONG index = 0; index < tagCount && !listed; ++index) {
                listed = tagNumbers[index] == tag->GetTagID();
            }
            if (!listed) {
                continue;
            }
        }
        const bool isPageSize = tag == static_cast<SDKTagBaseC*>(&driver.PageSize);
        if (windows.several && tag->IsPerWindow()) {
            for (LONG side = windows.first; side <= windows.last; ++side) {
                // WriteTags stores a value for window 0 too, but only the sides below and above 0
                // are read back.
                if (side == 0) {
                    continue;
                }
                window.Assign(side);
                ReadValue(key.GetKey(), *tag, Preferences::ValueName(name, true, side), isPageSize);
            }
        } else {
            ReadValue(key.GetKey(), *tag, Preferences::ValueName(name, false, 0), isPageSize);
        }
    }
    window.Restore();
    return ERROR_SUCCESS;
}

LONG UserPreferenceC::Load(const char* name) {
    if (!IsValidName(name) || m_KeyPath.empty()) {
        return InvalidNameCode;
    }
    const LONG result =
        ReadTags(HKEY_CURRENT_USER, SubKeyOf(name).c_str(), true, false, nullptr, 0);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    // ReadTags has allowed clearing again by now, so a setter in LoadStoredSettings may empty the
    // selection. The name is put aside here and put back afterwards, also when an exception passes
    // through.
    SaveValue();
    try {
        LoadStoredSettings();
    } catch (...) {
        SDKTagAsciiC::RestoreValue();
        throw;
    }
    SDKTagAsciiC::RestoreValue();
    SDK_DRIVERC& driver = *pDriver;
    // These assignments come after the stored values are in, so they override the window counts
    // the preference held.
    PaperPath::Assign(driver.WindowCountFront, 1);
    PaperPath::Assign(driver.WindowCountBack, 1);
    if (driver.IsScanDialogMode()) {
        PaperPath::Assign(driver.DetectJobSep, 0);
    }
    return ERROR_SUCCESS;
}

// What a load gives the behaviours: the front brightness from the windows, then the settings
// whose behaviours rewrite others set again, and the not-separate key on the panel.
void UserPreferenceC::LoadStoredSettings() {
    SDK_DRIVERC& driver = *pDriver;
    driver.CopyWindowBrightnessToFront();
    // All four values are copied before the first UserSetLong, because one setter can change the
    // settings another line still has to read.
    const LONG scanType = driver.ScanType.StoredValue(0, 0);
    const LONG blankSkip = driver.TagBlankSkip.StoredValue(0, 0);
    const LONG notSeparate = driver.NotSeparateButton.StoredValue(0, 0);
    const LONG preScan = driver.TagPreScan.StoredValue(0, 0);
    driver.ScanType.UserSetLong(0, scanType);
    driver.TagBlankSkip.UserSetLong(0, blankSkip);
    // A scanner without the key refuses the panel write; the preference still loads.
    try {
        driver.WriteManualFeedKey(notSeparate);
    } catch (LONG code) {
        DriverLogPrintf("UserPreference: the panel record was not written (%d)",
                        static_cast<int>(code));
    }
    driver.TagPreScan.UserSetLong(0, preScan);
}

void UserPreferenceC::SetAscii(const char* text) {
    // The name is stored before the load starts, so that Load's SaveValue keeps the new name and
    // not the previous one.
    SDKTagAsciiC::SetAscii(text);
    if (!m_bActive || m_bLoading) {
        return;
    }
    const std::string name = text != nullptr ? text : "";
    if (name.empty()) {
        return;
    }
    // Setting this tag again during the load then stores the text and returns above. The guard
    // resets the flag even if Load throws.
    m_bLoading = true;
    struct EndLoading {
        bool& flag;
        ~EndLoading() { flag = false; }
    } endLoading{m_bLoading};
    const LONG result = Load(name.c_str());
    if (result != ERROR_SUCCESS) {
        if (pDriver->DialogWindow() != nullptr) {
            // A name whose key does not exist gives error 2, so the untranslated message ends in
            // "(Code 2)".
            const std::string message =
                Preferences::Filled(*pDriver, "Could not load the specified setting. (Code %d)",
                                    std::to_string(result));
            MessageBoxA(GetActiveWindow(), message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        }
        // The flag m_bLoading is still set here and the text is empty, so clearing cannot start
        // another load.
        ClearSelection();
    }
}

SDKChoicePtrC UserPreferenceC::GetChoice() {
    if (!m_bNamesBuilt) {
        LoadChoiceItems();
    }
    // The names stay unbuilt only while there is no key path; the base class then supplies the
    // choice.
    if (!m_bNamesBuilt) {
        return SDKTagAsciiC::GetChoice();
    }
    std::vector<SDKAsciiChoiceItemC> items;
    items.reserve(m_Names.size());
    for (const std::string& name : m_Names) {
        items.emplace_back(name.c_str());
    }
    return new SDKChoiceListAsciiC(std::move(items), SDKAsciiChoiceItemC(""),
                                   GetChoiceModifications());
}

const char* UserPreferenceC::GetChoiceText(LONG entry, LONG) {
    if (!m_bNamesBuilt || entry < 0 || entry >= static_cast<LONG>(m_Names.size())) {
        return "";
    }
    // The pointer refers into m_Names and becomes invalid when LoadChoiceItems rebuilds the list,
    // as a save or delete does. Entries follow the order GetChoice offers, with the empty name at
    // 0.
    return m_Names[static_cast<size_t>(entry)].c_str();
}

bool AddUserPreferenceEnabledC::IsEnabled() {
    UserPreferenceC& preferences = pDriver->UserPreference;
    // With a maximum of 100, the button is on at 99 stored preferences and off at 100.
    return preferences.GetStoredCount() < preferences.GetMaxCount();
}

SDKChoicePtrC AddUserPreferenceEnabledC::GetChoice() {
    return new SDKChoiceListLongC({0, 1}, 0, GetChoiceModifications());
}

bool UserPreferenceEnabledC::IsEnabled() {
    const char* name = pDriver->UserPreference.GetAscii();
    // ClearSelection empties the name, so a setting changed after a load also switches this off.
    return name != nullptr && name[0] != '\0';
}

SDKChoicePtrC UserPreferenceEnabledC::GetChoice() {
    return new SDKChoiceListLongC({0, 1}, 0, GetChoiceModifications());
}
