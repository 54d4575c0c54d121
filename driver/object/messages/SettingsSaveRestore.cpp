// Settings save and restore through the application (PIX_TAG_SAVE_FILEEX and
// PIX_TAG_RESTORE_FILEEX): the framework walks the tags and hands their keys to the driver's
// hooks, which log them and call the application's writer or reader; the reader hook answers
// some keys itself and applies the restored keys that need more than their own value. Before
// the start nothing is saved or restored.
//
// The hooks find their driver through the calling thread's save or restore, and the
// application's functions are the driver's members: two drivers of one process never use each
// other's.
#include "object/messages/SettingsSaveRestore.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <shlobj.h>
#include <strings.h>

#include "IsisErrorCodes.h"
#include "helpers/CSectionLock.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "object/CurrentWindowGuard.h"
#include "object/SDK_DRIVERC.h"
#include "settings/profile/SetupProfileC.h"
#include "tags/values/TagNumberText.h"

namespace {

// The driver whose restore or save runs on this thread.
thread_local SDK_DRIVERC* t_pRestoringDriver = nullptr;
thread_local SDK_DRIVERC* t_pSavingDriver = nullptr;

// Names the driver of this thread's restore or save for a scope; a nested one gives the outer
// one back.
class SaveRestoreHookScope {
public:
    SaveRestoreHookScope(SDK_DRIVERC*& slot, SDK_DRIVERC* driver) : m_Slot(slot), m_pBefore(slot) {
        m_Slot = driver;
    }
    ~SaveRestoreHookScope() { m_Slot = m_pBefore; }
    SaveRestoreHookScope(const SaveRestoreHookScope&) = delete;
    SaveRestoreHookScope& operator=(const SaveRestoreHookScope&) = delete;

private:
    SDK_DRIVERC*& m_Slot;
    SDK_DRIVERC* m_pBefore;
};

// Makes the user preference inactive while the restore walks the tags, so that the stored
// name is taken without loading the preference over the restored settings; active again on
// every way out.
class PreferenceInactive {
public:
    explicit PreferenceInactive(UserPreferenceC& preference) : m_Preference(preference) {
        m_Preference.SetFlag(false);
    }
    ~PreferenceInactive() { m_Preference.SetFlag(true); }
    PreferenceInactive(const PreferenceInactive&) = delete;
    PreferenceInactive& operator=(const PreferenceInactive&) = delete;

private:
    UserPreferenceC& m_Preference;
};

// Bits of the application record's restore switches (offset 552): keys the reader hook answers
// with "nothing read".
constexpr LONG SkipFeedKeys = 0x1;
constexpr LONG SkipBlankSkipKey = 0x2;
constexpr LONG SkipPreScanKey = 0x4;
constexpr LONG SkipJamlessKey = 0x8;

bool SameText(const char* first, const char* second) {
    return strcasecmp(first, second) == 0;
}

bool IsSkippedKey(LONG switches, const char* key) {
    struct SkippedKey {
        LONG bit;
        const char* key;
    };
    static constexpr SkippedKey Keys[] = {
        {SkipFeedKeys, "ManualFeed"},        {SkipFeedKeys, "FeedOption"},
        {SkipFeedKeys, "NotSeparateButton"}, {SkipBlankSkipKey, "TagBlankSkip"},
        {SkipPreScanKey, "TagPreScan"},      {SkipJamlessKey, "FeederJamless"},
    };
    for (const SkippedKey& skipped : Keys) {
        if ((switches & skipped.bit) != 0 && SameText(key, skipped.key)) {
            return true;
        }
    }
    return false;
}

// A restored value as a number; a value that is not wholly one ends the restore.
LONG RestoredNumber(const char* value) {
    LONG number = 0;
    if (!SDKParseLongText(value, number)) {
        DriverLogPrintf("SettingsSaveRestore(%d) : throw %d", __LINE__,
                        static_cast<int>(PIX_ERR_PARAM));
        throw PIX_ERR_PARAM;
    }
    return number;
}

unsigned CallbackAddressText(const void* address) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(address));
}

// The text after the last folder separator of a path.
const char* FileNameOf(const char* path) {
    const char* name = path;
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '\\' || *at == '/') {
            name = at + 1;
        }
    }
    return name;
}

void CreateFolder(const std::string& folder) {
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        // An existing folder is what is wanted; any other failure shows when the file is used.
        (void)GetLastError();
    }
}

}  // namespace

const char* ParseProfileKey(const char* key, char* baseName, size_t size, LONG* window,
                            bool* lengthKey) {
    if (window != nullptr) {
        *window = 0;
    }
    if (lengthKey != nullptr) {
        *lengthKey = false;
    }
    if (baseName == nullptr || size == 0) {
        return baseName;
    }
    baseName[0] = '\0';
    if (key == nullptr) {
        return baseName;
    }
    const char* parenthesis = std::strchr(key, '(');
    const char* dot = std::strchr(key, '.');
    size_t length = std::strlen(key);
    if (parenthesis != nullptr) {
        length = static_cast<size_t>(parenthesis - key);
        if (window != nullptr) {
            *window = static_cast<LONG>(std::strtol(parenthesis + 1, nullptr, 10));
        }
    } else if (dot != nullptr) {
        length = static_cast<size_t>(dot - key);
    }
    if (length >= size) {
        length = size - 1;
    }
    std::memcpy(baseName, key, length);
    baseName[length] = '\0';
    if (lengthKey != nullptr && dot != nullptr) {
        *lengthKey = SameText(dot, ".Length");
    }
    return baseName;
}

bool GetTwainSettingFile(SDK_DRIVERC& driver, char* path, DWORD size) {
    if (path == nullptr || SetupProfile().GetSetupProfileInt(driver.GetModuleBaseNameText(),
                                                             "TwainSettingFile", 0) == 0) {
        return false;
    }
    char program[MAX_PATH + 1] = {};
    const DWORD programLength = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (programLength == 0 || programLength >= MAX_PATH) {
        return false;
    }
    std::string fileName = FileNameOf(program);
    const size_t extension = fileName.rfind('.');
    if (extension != std::string::npos) {
        fileName.erase(extension);
    }
    fileName += ".ini";
    char localData[MAX_PATH + 1] = {};
    if (GetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, localData) != S_OK) {
        return false;
    }
    std::string folder = localData;
    CreateFolder(folder);
    folder += "\\Varkon Electronics";
    CreateFolder(folder);
    folder += "\\Twain";
    CreateFolder(folder);
    const std::string file = folder + "\\" + fileName;
    if (file.size() >= size) {
        return false;
    }
    std::memcpy(path, file.c_str(), file.size() + 1);
    return true;
}

DWORD WINAPI RestoreReaderHook(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                               DWORD size, LPCSTR file) {
    SDK_DRIVERC* driver = t_pRestoringDriver;
    if (driver == nullptr) {
        return 0;
    }
    return driver->ReadRestoredKey(section, key, defaultText, buffer, size, file);
}

BOOL WINAPI SaveWriterHook(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    SDK_DRIVERC* driver = t_pSavingDriver;
    if (driver == nullptr) {
        return FALSE;
    }
    return driver->WriteSavedKey(section, key, value, file);
}

// The framework's own settings files (TagRestoreFile: the settings restored at the start, the
// presets, default.ini) walk the tags without the application's hooks.
void SDK_DRIVERC::TagRestoreFileEx(LONG_PTR reader, LONG_PTR file) {
    if (m_SettingsFile.m_bOwnSettings) {
        SDKDeviceDriverC::TagRestoreFileEx(reader, file);
        return;
    }
    if (!IsStarted() || !IsDevicePrepared()) {
        DriverLogPrintf(
            "SettingsSaveRestore(%d) : Skip TagRestoreFileEx because of not "
            "DriverStarted",
            __LINE__);
        return;
    }
    const auto application = reinterpret_cast<SDKProfileReadCallback>(reader);
    DriverLogPrintf("TagRestoreFileEx: lpfnCallback=0x%08x",
                    CallbackAddressText(reinterpret_cast<const void*>(reader)));
    if (application == nullptr) {
        throw PIX_ERR_PARAM;
    }
    m_SaveRestore.m_lpfnRestoreReader = application;
    char twainFile[MAX_PATH + 1] = {};
    if (file == 0 && IsScanDialogMode() &&
        GetTwainSettingFile(*this, twainFile, sizeof twainFile)) {
        file = reinterpret_cast<LONG_PTR>(twainFile);
    }
    {
        SaveRestoreHookScope hook(t_pRestoringDriver, this);
        PreferenceInactive keepSelection(UserPreference);
        SDKDeviceDriverC::TagRestoreFileEx(reinterpret_cast<LONG_PTR>(&RestoreReaderHook), file);
    }
    SendSettingsToPanel(0, 23);
    const LONG rotation = TagRotationPage.GetLong(0);
    // The scan limits follow the restored resolutions.
    XResolution.UpdateScanLimits();
    YResolution.UpdateScanLimits();
    // Their set behaviour runs once more on the restored values.
    for (SDKTagBaseC* tag :
         {static_cast<SDKTagBaseC*>(&TwainScanModeEx), static_cast<SDKTagBaseC*>(&TagSpreadSize),
          static_cast<SDKTagBaseC*>(&DocumentPlace)}) {
        tag->SetLong(0, tag->GetLong(0));
    }
    m_SaveRestore.m_bSettingsFileRestored = true;
    TagRotationPage.SetLong(0, rotation);
    if (m_Libraries.m_AppInfo.lSettingsLoad516 == 0) {
        SetLongAllWindows(&WindowCountFront, 0, 1, AllWindows);
        SetLongAllWindows(&WindowCountBack, 0, 1, AllWindows);
    }
    if (IsScanDialogMode() && m_Libraries.m_AppInfo.lSettingsLoad520 == 0) {
        SetLongAllWindows(&DetectJobSep, 0, 0, AllWindows);
    }
}

void SDK_DRIVERC::TagSaveFileEx(LONG_PTR writer, LONG_PTR file) {
    if (m_SettingsFile.m_bOwnSettings) {
        SDKDeviceDriverC::TagSaveFileEx(writer, file);
        return;
    }
    if (!IsStarted() || !IsDevicePrepared()) {
        DriverLogPrintf(
            "SettingsSaveRestore(%d) : Skip TagSaveFileEx because of not "
            "DriverStarted",
            __LINE__);
        return;
    }
    const auto application = reinterpret_cast<SDKProfileWriteCallback>(writer);
    DriverLogPrintf("TagSaveFileEx: lpfnCallback=0x%08x",
                    CallbackAddressText(reinterpret_cast<const void*>(writer)));
    if (application == nullptr) {
        throw PIX_ERR_PARAM;
    }
    if (!m_SaveRestore.m_bPanelPrescanRunning) {
        ScanReadPanel();
    }
    char twainFile[MAX_PATH + 1] = {};
    if (file == 0 && IsScanDialogMode() &&
        GetTwainSettingFile(*this, twainFile, sizeof twainFile)) {
        file = reinterpret_cast<LONG_PTR>(twainFile);
    }
    m_SaveRestore.m_lpfnSaveWriter = application;
    BizChuteStatus.UserSetLong(0, CheckBizChuteOpened() ? 2 : 3);
    SaveRestoreHookScope hook(t_pSavingDriver, this);
    SDKDeviceDriverC::TagSaveFileEx(reinterpret_cast<LONG_PTR>(&SaveWriterHook), file);
}

DWORD SDK_DRIVERC::ReadRestoredKey(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                                   DWORD size, LPCSTR file) {
    CSectionLock lock(&m_SaveRestore.m_csSaveRestore);
    if (key != nullptr && IsSkippedKey(m_Libraries.m_AppInfo.lTwainSettings, key)) {
        return 0;
    }
    if (m_SaveRestore.m_lpfnRestoreReader == nullptr) {
        return 0;
    }
    if (buffer != nullptr && size != 0) {
        buffer[0] = '\0';
    }
    const DWORD answer =
        m_SaveRestore.m_lpfnRestoreReader(section, key, defaultText, buffer, size, file);
    if (buffer == nullptr || size == 0 || key == nullptr) {
        return answer;
    }
    // Whatever the reader did, the value ends inside the buffer.
    buffer[size - 1] = '\0';
    if (GetWriteLog() != 0 && defaultText != nullptr) {
        DriverLogPrintf("  %s=%.255s (default=%s)", key, buffer, defaultText);
    }
    // A value cut by the buffer is asked for again with a larger one: only a whole one counts.
    if (static_cast<LONG>(answer) < 0 || answer >= size - 1) {
        return answer;
    }
    bool lengthKey = false;
    LONG window = 0;
    char baseName[ProfileKeyNameSize] = {};
    ParseProfileKey(key, baseName, sizeof baseName, &window, &lengthKey);
    if (!lengthKey) {
        ApplyRestoredKey(key, baseName, window, buffer);
    }
    return answer;
}

void SDK_DRIVERC::ApplyRestoredKey(const char* key, const char* baseName, LONG window,
                                   const char* value) {
    if (SameText(baseName, "TagPreScan")) {
        if (std::isdigit(static_cast<unsigned char>(value[0])) != 0) {
            TagPreScan.SetLong(0, RestoredNumber(value));
        }
        return;
    }
    for (SDKTagBaseC* tag :
         {static_cast<SDKTagBaseC*>(&BrightnessAuto), static_cast<SDKTagBaseC*>(&BrightnessManual),
          static_cast<SDKTagBaseC*>(&ContrastAuto), static_cast<SDKTagBaseC*>(&ContrastManual)}) {
        if (SameText(baseName, tag->GetName())) {
            if (value[0] != '\0') {
                const LONG number = RestoredNumber(value);
                CurrentWindowGuard guard(*this, window);
                tag->UserSetLong(0, number);
            }
            return;
        }
    }
    if (SameText(key, "XPositionInch(0)(0)")) {
        PageSize.ApplyPageSize();
        return;
    }
    if (SameText(baseName, "PageSize")) {
        PageSize.SetAscii(value);
        return;
    }
    if (SameText(baseName, "UserPreference")) {
        UserPreference.SetAscii(value);
        return;
    }
    for (SDKTagBaseC* tag :
         {static_cast<SDKTagBaseC*>(&ScanType), static_cast<SDKTagBaseC*>(&TagBlankSkip),
          static_cast<SDKTagBaseC*>(&ManualFeedEx),
          static_cast<SDKTagBaseC*>(&NotSeparateButton)}) {
        if (SameText(baseName, tag->GetName())) {
            // An empty value (a key the file does not hold) leaves the setting as it is.
            if (value[0] != '\0') {
                tag->SetLong(0, RestoredNumber(value));
            }
            return;
        }
    }
}

BOOL SDK_DRIVERC::WriteSavedKey(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (GetWriteLog() != 0 && key != nullptr && value != nullptr) {
        DriverLogPrintf("  %s=%.255s", key, value);
    }
    if (m_SaveRestore.m_lpfnSaveWriter == nullptr) {
        return FALSE;
    }
    return m_SaveRestore.m_lpfnSaveWriter(section, key, value, file);
}
