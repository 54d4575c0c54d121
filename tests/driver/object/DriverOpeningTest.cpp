// The driver's opening and end: the open count covers exactly the objects between a successful
// open and their end; without setscan.ini the open takes the defaults (log and dumps off, 64 MB
// page buffers); BufferSize is counted without overflow and bounded; the language setting is
// applied, checked against qorlang.lst and given back at the end.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "FailingAllocation.h"
#include "MakerDriverTestSupport.h"
#include "TrellvaneTesting.h"
#include "runtime/IsisRuntime.h"
#include "runtime/ModuleBaseName.h"
#include "logs/DriverLogSwitches.h"
#include "object/lifecycle/DriverLibrary.h"
#include "panel/QorPanelC.h"
#include "tovex/paths.h"

namespace {

// Unsigned 32-bit on purpose: 2048 * Megabyte is 2147483648, one more than a signed LONG can hold,
// and 4095 * Megabyte (4293918720) is the last whole megabyte count that fits. At 4096 the product
// wraps to 0.
constexpr DWORD Megabyte = 1048576;

// Builds the full path, because the same string goes both to the profile calls and to HostPath,
// which has to find the very file the driver reads its settings from.
std::string WindowsSettingsFile() {
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\setscan.ini";
}

// A driver whose framework open fails, as it fails when the help set-up cannot be made.
class FailingOpenDriver : public TestMakerDriver {
public:
    FailingOpenDriver() : TestMakerDriver(TestModel()) {}
    // Throws out of the middle of NewDriver. EXPECT_THROW below catches a LONG, and a handler for
    // an arithmetic type matches only that exact type, so the thrown constant has to stay a LONG.
    void HelpInitialized() override { throw PIX_ERR_NOMEM; }
};

// Opens the runtime around each test and starts it in English (1033), so a language seen after an
// open or an end can be traced to what the test itself set.
class DriverOpening : public MakerDriverTest {
protected:
    void SetUp() override {
        MakerDriverTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(IsisRuntime::Open());
        IsisRuntime::SetLanguage(1033);
    }
    void TearDown() override {
        // The driver goes first, while the runtime is still open; its destructor would otherwise
        // run after Close.
        driver.reset();
        // Some tests end with 1031 or 1036 as the current language, so English is put back before
        // the runtime closes.
        IsisRuntime::SetLanguage(1033);
        IsisRuntime::Close();
        // The log switches are read through free functions rather than through the driver object,
        // so they are reset here separately from the driver's deletion.
        SetDriverLogSwitches(0, 0, false);
        MakerDriverTest::TearDown();
    }
    // Writes one key into the section named after the module, which is where the driver looks.
    // Call it before ApplicationOpen, since the open reads the settings. The ASSERT leaves only
    // this helper: after a failed write the test is marked failed but runs on.
    void Setting(const char* key, const char* value) {
        char section[MAX_PATH] = {};
        SDKGetModuleBaseName(section, sizeof section);
        ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, WindowsSettingsFile().c_str()));
    }
};

TEST_F(DriverOpening, TheOpenCountCoversSuccessfulOpensUntilTheirEnd) {
    // Compared as a difference from this starting value, so the test does not depend on the
    // counter being zero when it begins.
    const LONG before = g_nOpenDrivers;
    Build();
    // Construction alone does not count; only the open raises the counter, and IsCountedOpen keeps
    // that fact per object.
    EXPECT_EQ(g_nOpenDrivers, before);
    driver->ApplicationOpen();
    EXPECT_EQ(g_nOpenDrivers, before + 1);
    EXPECT_TRUE(driver->IsCountedOpen());
    driver->ApplicationClose();
    EXPECT_EQ(g_nOpenDrivers, before);
    // A second end lowers nothing.
    driver->ApplicationClose();
    // The object's own counted mark is what stops the second end: a plain decrement would leave
    // the counter at before - 1.
    EXPECT_EQ(g_nOpenDrivers, before);
}

TEST_F(DriverOpening, AFailedOpenGivesTheCountBackAndItsEndLowersNothing) {
    const LONG before = g_nOpenDrivers;
    // A local object instead of the fixture's driver, because the fixture's slot is needed for the
    // second, successful open.
    FailingOpenDriver failing;
    EXPECT_THROW(failing.NewDriver(), LONG);
    EXPECT_EQ(g_nOpenDrivers, before);
    EXPECT_FALSE(failing.IsCountedOpen());
    // The end is still called after the failed open. It must see that this object is not counted;
    // otherwise the counter would drop to before - 1 and the next open would bring it only to
    // before.
    failing.EndDriver();
    EXPECT_EQ(g_nOpenDrivers, before);
    // A later open counts as the only one again.
    Build().ApplicationOpen();
    EXPECT_EQ(g_nOpenDrivers, before + 1);
    driver->ApplicationClose();
}

TEST_F(DriverOpening, WithoutSettingsTheOpenTakesTheDefaults) {
    // Guards the premise: a settings file left over from another test would supply values, and the
    // checks below would no longer be about defaults. HostPath turns the Windows path into one
    // that std::filesystem can look up.
    ASSERT_FALSE(std::filesystem::exists(*tovex::platform::HostPath(WindowsSettingsFile())));
    Build().ApplicationOpen();
    EXPECT_EQ(GetWriteLog(), 0);
    EXPECT_EQ(GetLogTimeMode(), 0);
    EXPECT_FALSE(IsWriteImageOn());
    EXPECT_FALSE(driver->m_Libraries.m_QorLog.IsEnabled());
    // 64 * 1048576 = 67108864 bytes, for the front and the back buffer separately.
    EXPECT_EQ(driver->m_ScanSupport.m_pPageFrontImageBuffer.GetMemoryLimit(), 64 * Megabyte);
    EXPECT_EQ(driver->m_ScanSupport.m_pPageBackImageBuffer.GetMemoryLimit(), 64 * Megabyte);
    EXPECT_EQ(driver->m_Caps.m_lTextEnhancedBrightness, 128);
    EXPECT_EQ(IsisRuntime::CurrentLanguage(), 1033);
    driver->ApplicationClose();
}

TEST_F(DriverOpening, TheOpenCreatesTheScanPanelObjectAndTheEndDeletesIt) {
    // Installed before the open, because the open is what creates the panel object and the test
    // expects its library to be loaded straight afterwards.
    InstallShared("qorpanel.dll", "qorpanel.dll");
    Build();
    EXPECT_EQ(driver->m_Panel.m_pQorPanel, nullptr);
    driver->ApplicationOpen();
    // ASSERT rather than EXPECT, since the next lines dereference the pointer.
    ASSERT_NE(driver->m_Panel.m_pQorPanel, nullptr);
    EXPECT_TRUE(driver->m_Panel.m_pQorPanel->IsLibraryLoaded());
    // The panel binding sees the driver through its link: the driver's texts and names.
    EXPECT_EQ(driver->m_Panel.m_PanelLink.GetModuleBaseName(), driver->GetModuleBaseNameText());
    EXPECT_EQ(driver->m_Panel.m_PanelLink.GetCurrentLanguage(), 1033);
    LONG value = 0;
    // The section is chosen on the driver, yet the lookup goes through the link, which shows that
    // the link reads the driver's current state and keeps no copy of its own.
    driver->SetCapabilitySection(150);
    ASSERT_TRUE(driver->m_Panel.m_PanelLink.GetModelProperty(11100, &value));
    EXPECT_EQ(value, 0xDCBD);
    // A property that is not found is reported by the return value, so callers have to test that
    // before they use the output.
    EXPECT_FALSE(driver->m_Panel.m_PanelLink.GetModelProperty(1005, &value));
    driver->ApplicationClose();
    EXPECT_EQ(driver->m_Panel.m_pQorPanel, nullptr);
}

// Counterpart of the defaults test: the same four readings, each turned on by a setting. WriteLog
// shows up twice, in the global switch and in the driver's own log object.
TEST_F(DriverOpening, TheLogSwitchesComeFromTheDriversSection) {
    Setting("WriteLog", "1");
    Setting("LogTimeMode", "1");
    Setting("WriteImage", "1");
    Build().ApplicationOpen();
    EXPECT_EQ(GetWriteLog(), 1);
    EXPECT_EQ(GetLogTimeMode(), 1);
    EXPECT_TRUE(IsWriteImageOn());
    EXPECT_TRUE(driver->m_Libraries.m_QorLog.IsEnabled());
    driver->ApplicationClose();
}

// The setting is the text as it stands in the ini file; the expected limit is in bytes, not
// megabytes.
struct BufferSizeCase {
    const char* setting;
    DWORD expected;
};

// DriverOpening already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class BufferSizes : public DriverOpening, public testing::WithParamInterface<BufferSizeCase> {};

TEST_P(BufferSizes, EachPageBufferKeepsThatManyMegabytesInMemory) {
    // Written before the open, which reads it once and sizes both page buffers from it.
    Setting("BufferSize", GetParam().setting);
    Build().ApplicationOpen();
    EXPECT_EQ(driver->m_ScanSupport.m_pPageFrontImageBuffer.GetMemoryLimit(), GetParam().expected);
    EXPECT_EQ(driver->m_ScanSupport.m_pPageBackImageBuffer.GetMemoryLimit(), GetParam().expected);
    driver->ApplicationClose();
}

// A negative number takes the 64 MB default, and 4095 is the ceiling. 70000 shows why the product
// must not wrap: in 32 bits it would leave 70000 - 17 * 4096 = 368 MB, a plausible but wrong
// limit, instead of the bounded 4095 MB.
INSTANTIATE_TEST_SUITE_P(Settings, BufferSizes,
                         testing::Values(BufferSizeCase{"-5", 64 * Megabyte},
                                         BufferSizeCase{"16", 16 * Megabyte},
                                         BufferSizeCase{"2048", 2048 * Megabyte},
                                         BufferSizeCase{"4095", 4095 * Megabyte},
                                         BufferSizeCase{"70000", 4095 * Megabyte}));

// A plain TEST, as the function works on its argument alone and needs neither runtime nor driver.
TEST(PageBufferMemoryLimit, IsCountedInSixtyFourBits) {
    EXPECT_EQ(PageBufferMemoryLimit(-1), 64 * Megabyte);
    // Zero is a valid setting and means no bytes in memory; only a negative number selects the
    // default.
    EXPECT_EQ(PageBufferMemoryLimit(0), 0u);
    // The telling case for the width: 4096 * 1048576 is exactly 2^32, which is 0 in 32 bits. The
    // largest LONG below would come out as 4095 MB even after wrapping.
    EXPECT_EQ(PageBufferMemoryLimit(4096), 4095 * Megabyte);
    EXPECT_EQ(PageBufferMemoryLimit(0x7FFFFFFF), 4095 * Megabyte);
}

// qorlang.lst in the shared folder: German (1031) is refused by the driver's own section
// although [Common] allows it; French (1036) only [Common] allows.
class LanguageList : public DriverOpening {
protected:
    void SetUp() override {
        // The base set-up comes first, since it opens the runtime and sets English.
        DriverOpening::SetUp();
        SetMachineString("SOFTWARE\\Varkon Electronics Inc.\\Shared Files", nullptr,
                         kTestSharedFolder);
        const auto file =
            tovex::platform::HostPath(std::string(kTestSharedFolder) + "\\qorlang.lst");
        // HostPath can come back empty, and the lines below dereference it.
        ASSERT_TRUE(file.has_value());
        std::filesystem::create_directories(file->parent_path());
        char section[MAX_PATH] = {};
        // The section name is asked for instead of written out, so the refusal always lands in the
        // section that belongs to the module under test.
        SDKGetModuleBaseName(section, sizeof section);
        // A language is looked up in two steps: [Languages] turns the id into a name, and the name
        // is then the key in the other sections. 1031 is 0x0407, whose low ten bits are 7, so both
        // ids name German. The temporary stream is closed at the end of this statement, so the
        // file is complete before a driver reads it.
        std::ofstream(*file) << "[Languages]\r\n1031=German\r\n7=German\r\n1036=French\r\n"
                             << "[" << section << "]\r\nGerman=0\r\n"
                             << "[Common]\r\nGerman=1\r\nFrench=1\r\nEnglish=1\r\n";
    }
};

TEST_F(LanguageList, TheDriversSectionWinsOverCommon) {
    Build();
    // 1031 becomes German, and German=0 in the driver's section decides before German=1 in
    // [Common] is considered. 1036 becomes French, which the driver's section does not mention, so
    // French=1 in [Common] counts.
    EXPECT_FALSE(driver->IsLanguageSupported(1031));
    EXPECT_TRUE(driver->IsLanguageSupported(1036));
    // Neither named nor allowed: the id's own text is looked up and not found.
    EXPECT_FALSE(driver->IsLanguageSupported(1041));
}

TEST_F(LanguageList, ARefusedLanguageFallsBackToEnglishAndTheEndRestoresIt) {
    Setting("iLanguage", "1031");
    Build().ApplicationOpen();
    EXPECT_EQ(IsisRuntime::CurrentLanguage(), 1033);
    // The saved language is the one from the setting, not the one in force before the open: the
    // fixture started at 1033, so 1031 can only have come from iLanguage. The end gives back this
    // value.
    EXPECT_EQ(driver->m_Lifecycle.m_wSavedLanguage, 1031);
    driver->ApplicationClose();
    EXPECT_EQ(IsisRuntime::CurrentLanguage(), 1031);
}

TEST_F(LanguageList, AnAllowedLanguageIsApplied) {
    Setting("iLanguage", "1036");
    Build().ApplicationOpen();
    EXPECT_EQ(IsisRuntime::CurrentLanguage(), 1036);
    driver->ApplicationClose();
    // No fallback took place, so the end has nothing to undo and the chosen language stays.
    EXPECT_EQ(IsisRuntime::CurrentLanguage(), 1036);
}

// The help library learns the driver's module and the language the open settled on; one that
// is merely installed is neither loaded nor told.
TEST_F(LanguageList, ALoadedHelpLibraryIsHandedTheModuleAndTheCheckedLanguage) {
    // The recording fixture is installed under the real library's file name, because the driver
    // finds the library by that name.
    const std::string path = InstallShared("qorhelp_fixture.dll", "qorhelp.dll");
    // The test loads the library itself: the open talks only to a copy that is already in the
    // process.
    HMODULE help = LoadLibraryA(path.c_str());
    ASSERT_NE(help, nullptr);
    using CallsEntry = void (*)(std::vector<std::string>*);
    // The cast goes through void (*)(), the generic function type that GCC accepts between
    // unrelated signatures without a cast warning.
    auto callsEntry = reinterpret_cast<CallsEntry>(
        reinterpret_cast<void (*)()>(GetProcAddress(help, "HelpLibraryFixtureCalls")));
    ASSERT_NE(callsEntry, nullptr);
    // The library fills a vector owned by the test, so both modules have to be built against the
    // same C++ runtime library.
    const auto calls = [callsEntry] {
        std::vector<std::string> recorded;
        callsEntry(&recorded);
        return recorded;
    };
    // A refused language on purpose: 1031 is asked for and 1033 is reported, which proves that the
    // library is told after the check and not before it.
    Setting("iLanguage", "1031");
    Build().ApplicationOpen();
    char handle[64] = {};
    // The %p text has to match what the fixture records; the cast is needed because %p takes a
    // void pointer.
    std::snprintf(handle, sizeof handle, "QorSetModuleHandle %p", static_cast<void*>(g_hModule));
    // Comparing the whole vector fixes the order, module first and language second, and rules out
    // further calls.
    EXPECT_EQ(calls(), (std::vector<std::string>{handle, "QorSetLanguageID 1033"}));
    driver->ApplicationClose();
    // Gives back the test's own reference; a library left loaded would upset the next test, which
    // expects none in the process.
    FreeLibrary(help);
}

TEST_F(DriverOpening, AnInstalledHelpLibraryIsNotLoadedByTheOpen) {
    InstallShared("qorhelp_fixture.dll", "qorhelp.dll");
    Build().ApplicationOpen();
    // GetModuleHandleA only looks for a loaded module and never loads one, so the question does
    // not change the answer.
    EXPECT_EQ(GetModuleHandleA("qorhelp.dll"), nullptr);
    driver->ApplicationClose();
}

// The scan-option flags take their defaults and the correction records start empty, whatever
// an earlier scan left in them.
TEST_F(DriverOpening, TheOpenSetsTheScanOptionsAndEmptiesTheCorrectionRecords) {
    Build();
    // Every flag starts at 1, so the flags expected to be 0 show that the open clears them and
    // does not merely set the others.
    driver->m_Caps.m_ScanOptions.fill(1);
    WORD shading[4] = {};
    BYTE gamma[4] = {};
    // These records point at arrays on the stack, so the open must only forget the pointers.
    // Freeing them here would be an error.
    driver->m_ScanSupport.m_ShadingData.pbShadingDataGray = shading;
    driver->m_ScanSupport.m_ShadingData.lEntryCount = 4;
    driver->m_ScanSupport.m_GammaColorDataFront.pbGammaColorRed = gamma;
    driver->m_ScanSupport.m_GammaColorDataBack.pbGammaColorBlue = gamma;
    driver->ApplicationOpen();
    // Starts as all zeros; the loop then marks the nine options that are on by default, and the
    // rest have to be off.
    std::array<BYTE, ScanOptionCount> expected{};
    for (size_t flag : {1, 2, 15, 21, 23, 24, 25, 26, 30}) {
        expected[flag] = 1;
    }
    EXPECT_EQ(driver->m_Caps.m_ScanOptions, expected);
    EXPECT_EQ(driver->m_ScanSupport.m_ShadingData.pbShadingDataGray, nullptr);
    EXPECT_EQ(driver->m_ScanSupport.m_ShadingData.lEntryCount, 0);
    EXPECT_EQ(driver->m_ScanSupport.m_GammaColorDataFront.pbGammaColorRed, nullptr);
    EXPECT_EQ(driver->m_ScanSupport.m_GammaColorDataBack.pbGammaColorBlue, nullptr);
    driver->ApplicationClose();
}

// Every capability record in the form the settings read it: a range as {offered, minimum,
// maximum, default}, a rational range with each rational as numerator and denominator.
using Record = std::vector<LONG>;

Record Of(const RangeCapability& range) {
    return {range.bOffered ? 1 : 0, range.lMin, range.lMax, range.lDefault};
}

Record Of(const FlagValueCapability& flag) {
    return {flag.bOffered ? 1 : 0, flag.lValue};
}

// Flattens an array into one list: a range adds four numbers, a flag with value two, and a plain
// element one. Two ranges of {1, 0, 1, 0} therefore give eight numbers. The branch is chosen at
// compile time, because a record cannot be cast to LONG. The overloads for single records stand
// above, where the template can find them.
template <class Value, size_t N>
Record Of(const std::array<Value, N>& values) {
    Record record;
    for (const Value& value : values) {
        if constexpr (std::is_same_v<Value, RangeCapability> ||
                      std::is_same_v<Value, FlagValueCapability>) {
            const Record part = Of(value);
            record.insert(record.end(), part.begin(), part.end());
        } else {
            record.push_back(static_cast<LONG>(value));
        }
    }
    return record;
}

// Gives seven numbers. The blank-skip row {1, 0, 1, 1, 5, 1, 500} reads as offered, from 0/1 to
// 1/5, default 1/500. Numerators and denominators are compared one by one, not as quotients.
Record Of(const RationalCapability& range) {
    return {range.bOffered ? 1 : 0,     range.Min.Numerator(),   range.Min.Denominator(),
            range.Max.Numerator(),      range.Max.Denominator(), range.Default.Numerator(),
            range.Default.Denominator()};
}

// The test driver, whose parts the rows read.
using Driver = TestMakerDriver;

// One row per check: the name labels a failure, and read is a plain function pointer, so the
// lambdas in the table must not capture anything.
struct CapabilityRow {
    const char* name;
    Record (*read)(const Driver&);
    Record expected;
};

// clang-format off
const CapabilityRow CapabilityRows[] = {
    {"edge emphasis", [](const Driver& d) { return Of(d.m_Caps.m_EdgeEmphasis); }, {1, 1, 5, 3}},
    {"edge emphasis value", [](const Driver& d) { return Record{d.m_Caps.m_lEdgeEmphasisValue}; }, {1}},
    {"scan wait", [](const Driver& d) { return Of(d.m_Caps.m_ScanWait); }, {1, 0, 60, 0}},
    {"brightness", [](const Driver& d) { return Of(d.m_Caps.m_BrightnessRange); }, {1, 1, 255, 128}},
    {"automatic brightness", [](const Driver& d) { return Of(d.m_Caps.m_AutoBrightness); },
     {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
    {"back brightness and contrast", [](const Driver& d) {
         return Record{d.m_Caps.m_bBrightnessBackSupported, d.m_Caps.m_bContrastBackSupported}; }, {0, 0}},
    {"panel switches", [](const Driver& d) { return Of(d.m_Caps.m_bPanelSwitches); }, {0, 0}},
    {"manual contrast", [](const Driver& d) { return Of(d.m_Caps.m_bContrastManual); }, {0, 1, 0}},
    {"automatic exposure", [](const Driver& d) { return Of(d.m_Caps.m_AEAdjustment); }, {0, 0, 0, 0}},
    {"ASC brightness", [](const Driver& d) { return Of(d.m_Caps.m_AscBrightness); }, {0, 0, 0, 0}},
    {"device brightness", [](const Driver& d) { return Of(d.m_Caps.m_DeviceBrightness); }, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"text enhancement", [](const Driver& d) { return Of(d.m_Caps.m_TextEnhanced); }, {1, 0, 1, 0}},
    {"text enhancement mode, choice, brightness, contrast", [](const Driver& d) {
         return Record{d.m_Caps.m_lTextEnhancedMode, d.m_Caps.m_bTextEnhancedModeOffered,
                       d.m_Caps.m_lTextEnhancedBrightness, d.m_Caps.m_lTextEnhancedContrast}; }, {1, 0, 128, 4}},
    {"extended mode", [](const Driver& d) { return Of(d.m_Caps.m_ExtendedMode); }, {1, 0}},
    {"enhanced colour", [](const Driver& d) { return Of(d.m_Caps.m_EnhancedColor); },
     {0, 0, 1, 0, 0, 0, 1, 0}},
    {"enhanced colour values", [](const Driver& d) { return Of(d.m_Caps.m_lEnhancedColorValues); }, {0, 0, 0}},
    {"margin", [](const Driver& d) { return Of(d.m_Caps.m_Margin); }, {0, -10, 10, 0}},
    {"margin value", [](const Driver& d) { return Record{d.m_Caps.m_lMarginValue}; }, {0}},
    {"border margin", [](const Driver& d) { return Of(d.m_Caps.m_BorderMargin); }, {0, 0, 0, 0}},
    {"blank skip", [](const Driver& d) { return Of(d.m_Caps.m_BlankSkip); }, {1, 0, 1, 1, 5, 1, 500}},
    {"blank-skip modes", [](const Driver& d) { return Of(d.m_Caps.m_bBlankSkipModes); }, {1, 0}},
    {"scanner margins", [](const Driver& d) { return Of(d.m_Commands.m_AmountOfMargin); }, {0, 0, 0, 0}},
    {"scanner button", [](const Driver& d) { return Record{d.m_Caps.m_bScannerButton}; }, {1}},
    {"colour drop-out", [](const Driver& d) {
         return Record{d.m_Caps.m_bDropOutFront, d.m_Caps.m_bDropOutBack, d.m_Caps.m_bDropOutRGB, d.m_Caps.m_lDropOutScanMode}; },
     {0, 0, 0, 0}},
    {"reverse scan, notch erase, deskew", [](const Driver& d) {
         return Record{d.m_Caps.m_bReverseScanType, d.m_Caps.m_bNotchErase, d.m_Caps.m_bDeskew}; }, {1, 1, 1}},
    {"thin line, automatic deskew", [](const Driver& d) {
         // Two records share this row; the thin-line numbers come first and the deskew numbers
         // follow.
         Record r = Of(d.m_Caps.m_IncreaseThinLine);
         const Record a = Of(d.m_Caps.m_AutoDeskew);
         r.insert(r.end(), a.begin(), a.end());
         return r; }, {0, 0, 0, 0}},
    {"colour emphasis", [](const Driver& d) {
         Record r = Of(d.m_Caps.m_bColorEmphasis);
         r.push_back(d.m_Caps.m_lColorEmphasisScanMode);
         r.push_back(d.m_Caps.m_lDropOutRangeFlag);
         return r; }, {0, 0, 0, 0, 0}},
    {"emboss", [](const Driver& d) { return Of(d.m_Caps.m_EmbossEnhance); }, {0, 0}},
    {"maximum time, transfer unit", [](const Driver& d) {
         // The cast is required: a DWORD in a braced list of LONG would be a narrowing conversion.
         return Record{d.m_Caps.m_lMaxTime, static_cast<LONG>(d.m_Caps.m_dwTransferUnit)}; }, {10, 1}},
    {"resolution scan limits", [](const Driver& d) { return Record{d.m_Caps.m_bResolutionScanLimits}; }, {1}},
    {"panel type choices", [](const Driver& d) { return Of(d.m_Caps.m_bPanelTypeChoices); }, {0, 1, 0}},
    {"panel mode choices", [](const Driver& d) { return Of(d.m_Caps.m_bPanelModeChoices); }, {1, 1, 1}},
    {"automatic size", [](const Driver& d) {
         // Order of the numbers: the offered flag, its values, the option's offered flag, the
         // option's values.
         Record r{d.m_Caps.m_bAutoSizeOffered};
         const Record v = Of(d.m_Caps.m_lAutoSizeValues);
         r.insert(r.end(), v.begin(), v.end());
         r.push_back(d.m_Caps.m_bAutoSizeOptionOffered);
         const Record o = Of(d.m_Caps.m_lAutoSizeOptionValues);
         r.insert(r.end(), o.begin(), o.end());
         return r; }, {0, 1, 2, 1, 1, 0, 0, 0}},
    {"duplex orientation", [](const Driver& d) {
         // {0, 1, 2, 1, 1} is the flag 0 followed by the values 1, 2, 1, 1: the values are filled
         // in even though the choice is not offered.
         Record r{d.m_Caps.m_bDuplexOrientationOffered};
         const Record v = Of(d.m_Caps.m_lDuplexOrientationValues);
         r.insert(r.end(), v.begin(), v.end());
         return r; }, {0, 1, 2, 1, 1}},
    {"staple, verify count", [](const Driver& d) {
         return Record{d.m_Caps.m_bDetectStaple, d.m_Caps.m_bVerifyCount}; }, {0, 0}},
    {"double feed", [](const Driver& d) { return Of(d.m_Caps.m_bDoubleFeedDetection); }, {1, 1, 1}},
    {"job number", [](const Driver& d) {
         // The range comes first, 0 to 99 with default 0, and the current value is appended as the
         // fifth number.
         Record r = Of(d.m_Caps.m_JobNumber);
         r.push_back(d.m_Caps.m_lJobNumberValue);
         return r; }, {1, 0, 99, 0, 0}},
    {"feeder alignment", [](const Driver& d) { return Of(d.m_Caps.m_lFeederAlignment); }, {0, 0, 0}},
    {"orientations", [](const Driver& d) {
         Record r{d.m_Caps.m_bScanOrientationSwitch, d.m_Caps.m_bScanOrientationChoices,
                  d.m_Caps.m_bDataOrientationChoices};
         const Record v = Of(d.m_Caps.m_lOrientationValues);
         r.insert(r.end(), v.begin(), v.end());
         return r; }, {0, 1, 1, 1, 1, 1}},
    {"panel counter", [](const Driver& d) {
         Record r = Of(d.m_Caps.m_PanelCounter);
         r.push_back(d.m_Caps.m_lPanelCounterValue);
         return r; }, {0, 0, 99999, 0, 0}},
    {"total counter", [](const Driver& d) {
         // The upper limit 2147483647 is the largest LONG, so the counter's range cannot be
         // widened without changing the type.
         Record r = Of(d.m_Caps.m_TotalCounter);
         r.push_back(d.m_Caps.m_lTotalCounterValue);
         return r; }, {1, 0, 2147483647, 0, 0}},
    {"TWAIN dialogs", [](const Driver& d) {
         return Record{d.m_Caps.m_bTwainBatchsepDlg, d.m_Caps.m_bTwainMultistream}; }, {0, 0}},
    {"mixed size", [](const Driver& d) {
         Record r{d.m_Caps.m_bScanMixtureOffered};
         const Record v = Of(d.m_Caps.m_lScanMixtureValues);
         r.insert(r.end(), v.begin(), v.end());
         return r; }, {0, 1, 1}},
    {"transfer mode, jam-less feeding, platen", [](const Driver& d) {
         // Only the numerator of the platen length is read; 0 there means a length of zero
         // whatever the denominator is.
         return Record{d.m_Caps.m_bTransferModeOffered, d.m_Caps.m_bFeederJamlessOffered,
                       d.m_Caps.m_PlatenLength.Numerator()}; }, {0, 0, 0}},
    {"feed options", [](const Driver& d) { return Of(d.m_Caps.m_bFeedOptions); }, {1, 1}},
    {"prescan, panel settings", [](const Driver& d) {
         return Record{d.m_Caps.m_bPreScanEnabled, d.m_Panel.m_bSendTagsToPanel.load()}; }, {1, 1}},
};
// clang-format on

// The open gives every capability record its starting value, whatever the object held before.
TEST_F(DriverOpening, TheOpenSetsEveryCapabilityRecord) {
    Build(TestModel(), 1, 1);
    TestMakerDriver& before = *driver;
    // The values put in here differ from the expected ones, so a record the open skipped would
    // show. Edge emphasis, for example, starts as not offered with nines and must become {1, 1, 5,
    // 3}. Records not changed here are checked only for their value after the open.
    before.m_Caps.m_EdgeEmphasis = {false, 9, 9, 9, 9};
    before.m_Caps.m_AutoBrightness.fill({});
    before.m_Caps.m_bPanelSwitches = {true, true};
    before.m_Caps.m_AscBrightness = {true, 1, 2, 3, 4};
    before.m_Caps.m_DeviceBrightness.fill({true, 5});
    before.m_Caps.m_lEnhancedColorValues = {7, 7, 7};
    // Emptied instead of filled, because the expected record is itself not empty.
    before.m_Caps.m_BlankSkip = {};
    before.m_Commands.m_AmountOfMargin.fill(3);
    before.m_Caps.m_bDropOutRGB = true;
    before.m_Caps.m_bColorEmphasis = {true, true, true};
    before.m_Caps.m_lAutoSizeOptionValues = {4, 4};
    before.m_Caps.m_bDetectStaple = true;
    before.m_Caps.m_lFeederAlignment = {2, 2, 2};
    before.m_Caps.m_bScanOrientationSwitch = true;
    before.m_Caps.m_bTransferModeOffered = true;
    before.m_Caps.m_bFeederJamlessOffered = true;
    before.m_Caps.m_PlatenLength = SDKRatC(6, 1);
    before.m_Panel.m_bSendTagsToPanel = false;
    driver->ApplicationOpen();
    // EXPECT with the row's name lets one run report every record that differs.
    for (const CapabilityRow& row : CapabilityRows) {
        EXPECT_EQ(row.read(*driver), row.expected) << row.name;
    }
    driver->ApplicationClose();
}

// A memory shortage inside a stand-in's export is the export's own failure: the notice is
// lost, the host goes on and the next notice is heard.
TEST_F(DriverOpening, AMemoryShortageInTheOneTouchLibraryLosesOnlyThatNotice) {
    const std::string path = InstallShared("Trellvane.dll", "Trellvane.dll");
    HMODULE trellvane = LoadLibraryA(path.c_str());
    ASSERT_NE(trellvane, nullptr);
    TrellvaneTesting* testing = TrellvaneTesting::Of(trellvane);
    ASSERT_NE(testing, nullptr);
    // The call record lives in the library, so it is emptied before the test counts on it.
    testing->Clear();
    using Notice = void(WINAPI*)(LPCSTR, BYTE);
    const auto notice = reinterpret_cast<Notice>(
        reinterpret_cast<void (*)()>(GetProcAddress(trellvane, "Trellvane3")));
    ASSERT_NE(notice, nullptr);
    // Armed directly before the call: any allocation in between would use up the failure and the
    // notice would go through.
    FailNextAllocation();
    notice("Tovex", 0);
    // False means the armed failure was used, so the notice really did reach an allocation. True
    // would make the next check worthless.
    EXPECT_FALSE(DisarmAllocationFailure()) << "the notice allocated nothing";
    EXPECT_TRUE(testing->Calls().empty());
    // The last argument differs from the lost notice's 0, so the recorded line can only come from
    // this second call.
    notice("Tovex", 1);
    EXPECT_EQ(testing->Calls(), std::vector<std::string>{"Trellvane3 Tovex 1"});
    FreeLibrary(trellvane);
}

// The base fixture writes no qorlang.lst. With the list in place the same two ids, 1031 and 1041,
// are refused, so here it is the missing list that allows them.
TEST_F(DriverOpening, WithoutALanguageListEveryLanguageMayBeShown) {
    Build();
    EXPECT_TRUE(driver->IsLanguageSupported(1031));
    EXPECT_TRUE(driver->IsLanguageSupported(1041));
}

}  // namespace
