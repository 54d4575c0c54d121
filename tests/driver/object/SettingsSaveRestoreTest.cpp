// Settings save and restore through the application's own reader and writer: nothing before
// the start; the keys the application record names are answered with nothing; restored keys
// that need more than their value (a window's brightness, the page size, ...) are applied, and a
// malformed one ends the restore with -4501; values are logged cut to 255 characters; the window
// counts are forced to 1 unless the record says otherwise; a TWAIN bridge in scan-dialog mode
// gets its program's own file; and the application's functions belong to the driver, so two
// drivers of one process never use each other's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "runtime/ModuleBaseName.h"
#include "logs/DriverLog.h"
#include "object/CurrentWindowGuard.h"
#include "object/messages/SettingsSaveRestore.h"
#include "shlobj.h"
#include "tovex/wait_testing.h"

namespace {

// An application's settings store: the values it answers, the keys it was asked or given, the
// file named and the threads it ran on. One per template argument, since the driver takes plain
// functions.
template <int Store>
struct ApplicationStore {
    static inline std::map<std::string, std::string> values;
    static inline std::vector<std::string> asked;
    static inline std::map<std::string, std::string> written;
    static inline std::string file;
    static inline std::vector<DWORD> threads;

    static void Reset() {
        values.clear();
        asked.clear();
        written.clear();
        file.clear();
        threads.clear();
    }
    static DWORD WINAPI Read(LPCSTR, LPCSTR key, LPCSTR defaultText, LPSTR buffer, DWORD size,
                             LPCSTR fileName) {
        asked.push_back(key);
        file = fileName != nullptr ? fileName : "";
        threads.push_back(GetCurrentThreadId());
        const auto found = values.find(key);
        const std::string value =
            found != values.end() ? found->second : (defaultText != nullptr ? defaultText : "");
        const size_t count = std::min<size_t>(value.size(), size - 1);
        std::memcpy(buffer, value.data(), count);
        buffer[count] = '\0';
        return static_cast<DWORD>(count);
    }
    static BOOL WINAPI Write(LPCSTR, LPCSTR key, LPCSTR value, LPCSTR fileName) {
        written[key] = value;
        file = fileName != nullptr ? fileName : "";
        threads.push_back(GetCurrentThreadId());
        return TRUE;
    }
    static LONG_PTR Reader() { return reinterpret_cast<LONG_PTR>(&Read); }
    static LONG_PTR Writer() { return reinterpret_cast<LONG_PTR>(&Write); }
};
using StoreA = ApplicationStore<1>;
using StoreB = ApplicationStore<2>;

bool Asked(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string SettingsSectionName() {
    char section[MAX_PATH] = {};
    SDKGetModuleBaseName(section, sizeof section);
    return section;
}

class SettingsSaveRestore : public MakerDriverTest {
protected:
    void SetUp() override {
        MakerDriverTest::SetUp();
        StoreA::Reset();
        StoreB::Reset();
    }
    // The driver's reader hook for one key, with a buffer of `size`; the value read.
    static std::string ReadKey(TestMakerDriver& maker, const char* key, DWORD size = 64) {
        std::vector<char> buffer(size, 'x');
        maker.ReadRestoredKey(nullptr, key, "", buffer.data(), size, nullptr);
        return std::string(buffer.data(), strnlen(buffer.data(), size));
    }
};

TEST_F(SettingsSaveRestore, BeforeTheStartOnlyTheSkipLineIsWritten) {
    TestMakerDriver& opened = Build();
    opened.ApplicationOpen();
    DriverLogCapture log;
    opened.TagRestoreFileEx(StoreA::Reader(), 0);
    opened.TagSaveFileEx(StoreA::Writer(), 0);
    EXPECT_TRUE(StoreA::asked.empty());
    EXPECT_TRUE(StoreA::written.empty());
    EXPECT_EQ(log.CountLinesWith("TagRestoreFileEx"), 1);
    EXPECT_EQ(log.CountLinesWith("Skip TagRestoreFileEx because of not DriverStarted"), 1);
    EXPECT_EQ(log.CountLinesWith("TagSaveFileEx"), 1);
    EXPECT_EQ(log.CountLinesWith("Skip TagSaveFileEx because of not DriverStarted"), 1);
    opened.ApplicationClose();
}

// The driver's own settings files (presets, the settings the start restores) are no
// application's: the framework walks them without the hooks and the steps after a restore.
TEST_F(SettingsSaveRestore, TheDriversOwnSettingsFilesPassTheHooksBy) {
    TestMakerDriver& started = Start(TestModel(), 3, 1);
    const std::string section = SettingsSectionName();
    DriverLogCapture log;
    started.TagBlankSkip.SetLong(0, 1);
    started.WindowCountFront.SetLong(0, 2);
    started.TagSaveFile(section.c_str(), "own.ini");
    started.TagBlankSkip.SetLong(0, 0);
    started.TagRestoreFile(section.c_str(), "own.ini");
    EXPECT_EQ(started.TagBlankSkip.GetLong(0), 1);
    EXPECT_EQ(started.WindowCountFront.GetLong(0), 2);
    EXPECT_FALSE(started.m_SaveRestore.m_bSettingsFileRestored);
    EXPECT_EQ(log.CountLinesWith("lpfnCallback"), 0);
    started.ApplicationClose();
}

TEST_F(SettingsSaveRestore, SavedValuesComeBackAndAreLogged) {
    TestMakerDriver& started = Start();
    started.TagBlankSkip.SetLong(0, 1);
    DriverLogCapture log;
    started.TagSaveFileEx(StoreA::Writer(), reinterpret_cast<LONG_PTR>("app.ini"));
    ASSERT_EQ(StoreA::written.count("TagBlankSkip"), 1u);
    EXPECT_EQ(StoreA::written["TagBlankSkip"], "1");
    EXPECT_EQ(StoreA::file, "app.ini");
    EXPECT_TRUE(log.HasLine("  TagBlankSkip=1"));
    started.TagBlankSkip.SetLong(0, 0);
    StoreA::values = StoreA::written;
    started.TagRestoreFileEx(StoreA::Reader(), reinterpret_cast<LONG_PTR>("app.ini"));
    EXPECT_EQ(started.TagBlankSkip.GetLong(0), 1);
    EXPECT_TRUE(started.m_SaveRestore.m_bSettingsFileRestored);
    EXPECT_TRUE(log.HasLine("  TagBlankSkip=1 (default=)"));
    started.ApplicationClose();
}

// Record switch 1 (offset 552): the feed keys are answered with nothing, ManualFeedEx is read.
TEST_F(SettingsSaveRestore, KeysTheRecordNamesAreAnsweredWithNothing) {
    TestMakerDriver& started = Start();
    started.m_Libraries.m_AppInfo.lTwainSettings = 1;
    // Panel feeding (2): this model offers no manual feeding (1).
    StoreA::values = {{"ManualFeed", "1"}, {"NotSeparateButton", "1"}, {"ManualFeedEx", "2"}};
    started.TagRestoreFileEx(StoreA::Reader(), 0);
    EXPECT_FALSE(Asked(StoreA::asked, "NotSeparateButton"));
    EXPECT_FALSE(Asked(StoreA::asked, "ManualFeed"));
    StoreA::asked.clear();
    EXPECT_EQ(ReadKey(started, "ManualFeed"), std::string(64, 'x'));
    EXPECT_EQ(ReadKey(started, "feedoption"), std::string(64, 'x'));
    EXPECT_TRUE(StoreA::asked.empty());
    EXPECT_EQ(ReadKey(started, "ManualFeedEx"), "2");
    EXPECT_EQ(StoreA::asked, std::vector<std::string>{"ManualFeedEx"});
    EXPECT_EQ(started.ManualFeedEx.UserGetLong(0), 2);
    started.ManualFeedEx.UserSetLong(0, 0);
    // Other switches, other keys.
    started.m_Libraries.m_AppInfo.lTwainSettings = 2 | 8;
    StoreA::asked.clear();
    ReadKey(started, "TagBlankSkip");
    ReadKey(started, "FeederJamless");
    ReadKey(started, "ManualFeed");
    EXPECT_EQ(StoreA::asked, std::vector<std::string>{"ManualFeed"});
    started.m_Libraries.m_AppInfo.lTwainSettings = 0;
    started.ApplicationClose();
}

TEST_F(SettingsSaveRestore, ARestoredBrightnessSetsItsWindowAndKeepsWindow) {
    TestMakerDriver& started = Start(TestModel(), 3, 1);
    started.m_SaveRestore.m_lpfnRestoreReader = &StoreA::Read;
    CurrentWindowGuard current(started, 1);
    StoreA::values = {{"BrightnessAuto(2)", "37"}};
    ReadKey(started, "BrightnessAuto(2)");
    EXPECT_EQ(started.Window.GetLong(0), 1);
    {
        CurrentWindowGuard second(started, 2);
        EXPECT_EQ(started.BrightnessAuto.UserGetLong(0), 37);
    }
    started.ApplicationClose();
}

TEST_F(SettingsSaveRestore, TheWindowCountsAreForcedToOneUnlessTheRecordSaysOtherwise) {
    TestMakerDriver& started = Start(TestModel(), 3, 2);
    for (LONG keep : {1, 0}) {
        SCOPED_TRACE(keep);
        started.m_Libraries.m_AppInfo.lSettingsLoad516 = keep;
        started.WindowCountFront.SetLong(0, 2);
        started.WindowCountBack.SetLong(0, 2);
        started.TagRestoreFileEx(StoreA::Reader(), 0);
        EXPECT_EQ(started.WindowCountFront.GetLong(0), keep != 0 ? 2 : 1);
        EXPECT_EQ(started.WindowCountBack.GetLong(0), keep != 0 ? 2 : 1);
    }
    started.ApplicationClose();
}

// A value that is not a number ends the restore with -4501 before the steps after the walk.
TEST_F(SettingsSaveRestore, AMalformedRestoredValueEndsTheRestore) {
    TestMakerDriver& started = Start();
    StoreA::values = {{"ScanType", "2x"}};
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { started.TagRestoreFileEx(StoreA::Reader(), 0); });
    EXPECT_FALSE(started.m_SaveRestore.m_bSettingsFileRestored);
    started.m_SaveRestore.m_lpfnRestoreReader = &StoreA::Read;
    StoreA::values = {{"BrightnessManual(1)", "bright"}};
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { ReadKey(started, "BrightnessManual(1)"); });
    // A missing reader or writer is refused.
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { started.TagRestoreFileEx(0, 0); });
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { started.TagSaveFileEx(0, 0); });
    started.ApplicationClose();
}

// The reader of an application that notes, at each key, whether setting the user preference
// would load it.
TestMakerDriver* g_pObserved = nullptr;
std::vector<bool> g_PreferenceActive;
DWORD WINAPI ObservingRead(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, DWORD size,
                           LPCSTR fileName) {
    g_PreferenceActive.push_back(g_pObserved->UserPreference.IsActive());
    return StoreA::Read(section, key, defaultText, buffer, size, fileName);
}

// The preference is inactive while the restore walks the tags (a restored name is taken without
// loading it), and active again afterwards, also when the walk ends with -4501.
TEST_F(SettingsSaveRestore, ThePreferenceIsInactiveDuringTheWalk) {
    TestMakerDriver& started = Start();
    g_pObserved = &started;
    for (const char* scanType : {"3", "2x"}) {
        SCOPED_TRACE(scanType);
        g_PreferenceActive.clear();
        StoreA::values = {{"ScanType", scanType}};
        try {
            started.TagRestoreFileEx(reinterpret_cast<LONG_PTR>(&ObservingRead), 0);
        } catch (LONG code) {
            EXPECT_EQ(code, PIX_ERR_PARAM);
        }
        ASSERT_FALSE(g_PreferenceActive.empty());
        EXPECT_EQ(std::count(g_PreferenceActive.begin(), g_PreferenceActive.end(), true), 0);
        EXPECT_TRUE(started.UserPreference.IsActive());
    }
    g_pObserved = nullptr;
    started.ApplicationClose();
}

// After the walk the scan limits follow the resolutions, changed or not.
TEST_F(SettingsSaveRestore, TheScanLimitsFollowTheRestoredResolutions) {
    TestMakerDriver& started =
        Start(TestModel({{3101, 64}, {3103, 10205}, {3105, 64}, {3107, 16800}, {8000, 2}}));
    started.m_Lifecycle.m_lMaxXResolution = 1200;
    started.m_Lifecycle.m_lMaxYResolution = 1200;
    started.XResolution.SetRational(0, SDKRatC(200, 1));
    started.TagSaveFileEx(StoreA::Writer(), 0);
    StoreA::values = StoreA::written;
    started.SetExtentLimits(false, SDKRatC(1, 1), SDKRatC(2, 1));
    started.SetExtentLimits(true, SDKRatC(1, 1), SDKRatC(2, 1));
    started.TagRestoreFileEx(StoreA::Reader(), 0);
    EXPECT_EQ(started.XResolution.GetRational(0), SDKRatC(200, 1));
    EXPECT_EQ(started.Capabilities().m_MinWidth, SDKRatC(64, 200));
    EXPECT_EQ(started.Capabilities().m_MaxWidth, SDKRatC(10205, 1200));
    EXPECT_EQ(started.Capabilities().m_MaxLength, SDKRatC(14, 1));
    started.ApplicationClose();
}

// The hook's buffers: a value longer than the reader's buffer ends inside it and is not acted on
// (the walk asks again with a larger one); the log shows at most 255 characters.
TEST_F(SettingsSaveRestore, ValuesLongerThanTheHookBuffersAreCut) {
    TestMakerDriver& started = Start();
    started.m_SaveRestore.m_lpfnRestoreReader = &StoreA::Read;
    DriverLogCapture log;
    StoreA::values = {{"Comment", std::string(300, 'A')}, {"ScanType", "123456789"}};
    EXPECT_EQ(ReadKey(started, "Comment", 512), std::string(300, 'A'));
    EXPECT_TRUE(log.HasLine("  Comment=" + std::string(255, 'A') + " (default=)"));
    EXPECT_EQ(ReadKey(started, "Comment", 16), std::string(15, 'A'));
    const LONG scanType = started.ScanType.UserGetLong(0);
    EXPECT_EQ(ReadKey(started, "ScanType", 4), "123");
    EXPECT_EQ(started.ScanType.UserGetLong(0), scanType);

    char name[8] = {};
    LONG window = -1;
    bool lengthKey = true;
    EXPECT_STREQ(ParseProfileKey("BrightnessAutoFront(3)", name, sizeof name, &window, &lengthKey),
                 "Brightn");
    EXPECT_EQ(window, 3);
    EXPECT_FALSE(lengthKey);
    started.ApplicationClose();
}

TEST(ProfileKeyGrammar, BaseNameWindowAndLengthKey) {
    struct Case {
        const char* key;
        const char* base;
        LONG window;
        bool lengthKey;
    };
    for (const Case& each :
         {Case{"XResolution(2)", "XResolution", 2, false},
          Case{"Gamma(1)(0).length", "Gamma", 1, true},
          Case{"PageSize.Length", "PageSize", 0, true},
          Case{"PageSize.Lengths", "PageSize", 0, false}, Case{"ScanType", "ScanType", 0, false},
          Case{"Window(-1)", "Window", -1, false}}) {
        SCOPED_TRACE(each.key);
        char name[ProfileKeyNameSize] = {};
        LONG window = 99;
        bool lengthKey = !each.lengthKey;
        EXPECT_STREQ(ParseProfileKey(each.key, name, sizeof name, &window, &lengthKey), each.base);
        EXPECT_EQ(window, each.window);
        EXPECT_EQ(lengthKey, each.lengthKey);
    }
}

TEST_F(SettingsSaveRestore, ATwainBridgeInScanDialogModeUsesItsProgramsFile) {
    TestMakerDriver& started = Start();
    ASSERT_TRUE(WritePrivateProfileStringA(SettingsSectionName().c_str(), "TwainSettingFile", "1",
                                           "setscan.ini"));
    char localData[MAX_PATH] = {};
    ASSERT_EQ(GetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, localData), S_OK);
    char program[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
    std::string name = program;
    name = name.substr(name.find_last_of("\\/") + 1);
    name = name.substr(0, name.rfind('.')) + ".ini";
    const std::string folder = std::string(localData) + "\\Varkon Electronics\\Twain";
    // Outside scan-dialog mode the application's own default applies.
    started.TagRestoreFileEx(StoreA::Reader(), 0);
    EXPECT_EQ(StoreA::file, "");
    started.m_Lifecycle.m_bScanDialogMode = true;
    started.TagRestoreFileEx(StoreA::Reader(), 0);
    EXPECT_EQ(StoreA::file, folder + "\\" + name);
    EXPECT_EQ(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    StoreA::file.clear();
    started.TagSaveFileEx(StoreA::Writer(), 0);
    EXPECT_EQ(StoreA::file, folder + "\\" + name);
    // A file the application names wins.
    started.TagRestoreFileEx(StoreA::Reader(), reinterpret_cast<LONG_PTR>("own.ini"));
    EXPECT_EQ(StoreA::file, "own.ini");
    started.m_Lifecycle.m_bScanDialogMode = false;
    started.ApplicationClose();
}

// Each driver keeps the application functions of its own last restore and save, also while
// two drivers restore at the same time on two threads.
TEST_F(SettingsSaveRestore, TwoDriversNeverUseEachOthersFunctions) {
    TestMakerDriver first(TestModel());
    TestMakerDriver second(TestModel());
    first.ApplicationOpen();
    second.ApplicationOpen();
    first.ApplicationStart();
    second.ApplicationStart();
    {
        tovex::platform::TestThread restoreA([&] { first.TagRestoreFileEx(StoreA::Reader(), 0); });
        tovex::platform::TestThread restoreB([&] { second.TagRestoreFileEx(StoreB::Reader(), 0); });
        restoreA.join();
        restoreB.join();
        ASSERT_FALSE(StoreA::threads.empty());
        ASSERT_FALSE(StoreB::threads.empty());
        EXPECT_TRUE(std::all_of(StoreA::threads.begin(), StoreA::threads.end(),
                                [&](DWORD id) { return id == restoreA.Id(); }));
        EXPECT_TRUE(std::all_of(StoreB::threads.begin(), StoreB::threads.end(),
                                [&](DWORD id) { return id == restoreB.Id(); }));
    }
    StoreA::Reset();
    StoreB::Reset();
    StoreA::values = {{"Comment", "a"}};
    StoreB::values = {{"Comment", "b"}};
    EXPECT_EQ(ReadKey(first, "Comment"), "a");
    EXPECT_EQ(ReadKey(second, "Comment"), "b");
    first.TagSaveFileEx(StoreA::Writer(), 0);
    second.TagSaveFileEx(StoreB::Writer(), 0);
    EXPECT_TRUE(first.WriteSavedKey(nullptr, "Comment", "x", nullptr));
    EXPECT_EQ(StoreA::written["Comment"], "x");
    EXPECT_EQ(StoreB::written.count("Comment"), 0u);
    // Outside a save or restore of the calling thread the hooks reach no driver.
    char buffer[8] = "x";
    EXPECT_EQ(RestoreReaderHook(nullptr, "Comment", "", buffer, sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, "x");
    EXPECT_FALSE(SaveWriterHook(nullptr, "Comment", "y", nullptr));
    second.ApplicationClose();
    first.ApplicationClose();
}

}  // namespace
