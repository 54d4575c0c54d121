// The driver's tags in a settings file. TagSaveFile writes every saveable tag as one section
// (by default the section named by the driver's key name, in the user's setscan.ini), replacing
// the section's old lines; TagRestoreFile reads them back. Both go through TagSaveFileEx and
// TagRestoreFileEx with call-backs that reach the driver's section writer and reader: while the
// driver's own save or restore runs, the call-backs receive the driver itself in place of the
// section name. An application may call the Ex forms with call-backs of its own.
#include <atomic>
#include <cstring>
#include <string>

#include "driverbase/SDKDriverBaseC.h"
#include "runtime/KitText.h"
#include "debuglog/SDKDebugLogC.h"
#include "tags/SDKTagRefC.h"
#include "SettingsFile.h"

namespace {

// Size of the driver key name used as the default section, terminator included.
constexpr DWORD SectionNameSize = 2 * MAX_PATH;

// Raises a flag of the driver for a scope and puts back what it was, also when a tag throws.
// `Flag` is a bool or, for a flag other threads read, an atomic bool.
template <class Flag>
class FlagScope {
public:
    FlagScope(Flag& flag, bool value) : m_Flag(flag), m_bWas(flag) { m_Flag = value; }
    ~FlagScope() { m_Flag = m_bWas; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    Flag& m_Flag;
    bool m_bWas;
};

// The driver that the driver's own save or restore hands to its call-backs as their "section".
SDKDriverBaseC* DriverOf(LPCSTR section) {
    return reinterpret_cast<SDKDriverBaseC*>(const_cast<char*>(section));
}

BOOL WINAPI AddIniValueCallback(LPCSTR driver, LPCSTR key, LPCSTR value, LPCSTR) {
    if (driver == nullptr) {
        return 0;
    }
    DriverOf(driver)->WriteSettingsSection(key, value);
    return 0;
}

DWORD WINAPI FindIniValueCallback(LPCSTR driver, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                                  DWORD size, LPCSTR) {
    if (driver == nullptr || buffer == nullptr || size == 0) {
        return 0;
    }
    if (!DriverOf(driver)->FindIniValue(key, buffer, static_cast<LONG>(size))) {
        SDKStrCopyN(buffer, defaultText, size);
    }
    return static_cast<DWORD>(std::strlen(buffer));
}

const char* TextOrNull(const char* text) {
    return text != nullptr ? text : "null";
}

}  // namespace

void SDKDriverBaseC::WriteSettingsSection(const char* section, const char* text) {
    m_SettingsFile.m_SectionWriter.Add(section, text);
}

bool SDKDriverBaseC::FindIniValue(const char* key, char* value, LONG size) {
    const char* found = m_SettingsFile.m_SectionReader.Find(key);
    if (found == nullptr) {
        return false;
    }
    SDKStrCopyN(value, found, static_cast<DWORD>(size));
    return true;
}

void SDKDriverBaseC::TagSaveFile(const char* section, const char* file) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSaveFile: Enter");
    char keyName[SectionNameSize] = {};
    if (section == nullptr) {
        GetDriverKeyName(keyName, sizeof keyName);
    }
    const std::string sectionName = section != nullptr ? section : keyName;
    const std::string fileName = file != nullptr ? file : SDKUserSettingsFilePath();
    {
        FlagScope<bool> ownSettings(m_SettingsFile.m_bOwnSettings, true);
        m_SettingsFile.m_SettingsSection = sectionName;
        m_SettingsFile.m_SectionWriter.Reset();
        try {
            TagSaveFileEx(reinterpret_cast<LONG_PTR>(&AddIniValueCallback),
                          reinterpret_cast<LONG_PTR>(fileName.c_str()));
        } catch (...) {
            m_SettingsFile.m_SectionWriter.Reset();
            m_SettingsFile.m_SettingsSection.clear();
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSaveFile throwing error.");
            throw;
        }
        m_SettingsFile.m_SettingsSection.clear();
    }
    m_SettingsFile.m_SectionWriter.Write(sectionName.c_str(), fileName.c_str());
    m_SettingsFile.m_SectionWriter.Reset();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSaveFile: Exit");
}

void SDKDriverBaseC::TagRestoreFile(const char* section, const char* file) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagRestoreFile: Enter");
    char keyName[SectionNameSize] = {};
    if (section == nullptr) {
        GetDriverKeyName(keyName, sizeof keyName);
    }
    const std::string sectionName = section != nullptr ? section : keyName;
    const std::string fileName = file != nullptr ? file : SDKUserSettingsFilePath();
    FlagScope<bool> ownSettings(m_SettingsFile.m_bOwnSettings, true);
    m_SettingsFile.m_SettingsSection = sectionName;
    try {
        m_SettingsFile.m_SectionReader.Load(sectionName.c_str(), fileName.c_str());
        TagRestoreFileEx(reinterpret_cast<LONG_PTR>(&FindIniValueCallback),
                         reinterpret_cast<LONG_PTR>(fileName.c_str()));
    } catch (...) {
        m_SettingsFile.m_SettingsSection.clear();
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagRestoreFile throwing error.");
        throw;
    }
    m_SettingsFile.m_SettingsSection.clear();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagRestoreFile: Exit");
}

template <class Visit>
void SDKDriverBaseC::ForEachSaveableTag(const char* operation, LPCSTR text, Visit visit) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "%s: (%s) section=[%s]\n", operation, TextOrNull(text),
                  m_SettingsFile.m_SettingsSection.empty()
                      ? "null"
                      : m_SettingsFile.m_SettingsSection.c_str());
    char keyName[SectionNameSize] = {};
    GetDriverKeyName(keyName, sizeof keyName);
    const LPCSTR section = m_SettingsFile.m_bOwnSettings ? reinterpret_cast<LPCSTR>(this) : keyName;
    FlagScope<std::atomic<bool>> bulkSetting(m_TagRegistry.m_bBulkSetting, true);
    for (const TagListEntry& entry : m_TagRegistry.m_TagList) {
        if (entry.tag->IsSaveable()) {
            visit(entry.tag, section);
        }
    }
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "%s: Exiting!", operation);
}

void SDKDriverBaseC::TagSaveFileEx(LONG_PTR parameter1, LONG_PTR parameter2) {
    const auto writer = reinterpret_cast<SDKProfileWriteCallback>(parameter1);
    const auto file = reinterpret_cast<LPCSTR>(parameter2);
    if (writer == nullptr) {
        throw PIX_ERR_PARAM;
    }
    ForEachSaveableTag("TagSaveFileEx", file, [&](SDKTagBaseC* tag, LPCSTR section) {
        SDKTagRefC(tag, SDKTagRefC::Every).WriteProfile(writer, section, file);
    });
}

void SDKDriverBaseC::TagRestoreFileEx(LONG_PTR parameter1, LONG_PTR parameter2) {
    const auto reader = reinterpret_cast<SDKProfileReadCallback>(parameter1);
    const auto userValue = reinterpret_cast<LPCSTR>(parameter2);
    if (reader == nullptr) {
        throw PIX_ERR_PARAM;
    }
    ForEachSaveableTag("TagRestoreFileEx", userValue, [&](SDKTagBaseC* tag, LPCSTR section) {
        SDKTagRefC(tag, SDKTagRefC::Every).ReadProfile(reader, section, userValue);
    });
}
