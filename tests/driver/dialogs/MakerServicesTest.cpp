// The driver's services around the maker's helper programs and libraries: the scanner utility
// started by its full path from the shared folder (and not at all without one), Pradlet.dll
// asked only when it is loaded already and loaded for the crash handler only from the shared
// folder, the dialog library's colour conversions, and the text services.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "PradletTesting.h"
#include "UtilityRunNotice.h"
#include "dialogs/ScannerUtility.h"
#include "dialogs/TextServices.h"
#include "runtime/IsisRuntime.h"
#include "runtime/ModuleBaseName.h"
#include "files/MakerFolder.h"
#include "helpers/TextHelpers.h"
#include "object/libraries/QorDlgLibrary.h"
#include "tovex/process_testing.h"

namespace {

// The path comes back with a trailing backslash, so a file name can be appended to it directly.
// WindowsFolder returns its path without one, and its callers add the separator.
std::string TemporaryFolder() {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    return folder;
}

std::string WindowsFolder() {
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof folder);
    return folder;
}

class MakerServices : public MakerDriverTest {
protected:
    void TearDown() override {
        // The driver goes first, so that it no longer exists when the library it may have used is
        // unloaded below.
        driver.reset();
        // Whatever this test loaded of Pradlet.dll goes, so that the next test starts without.
        while (HMODULE loaded = GetModuleHandleA("Pradlet.dll")) {
            // GetModuleHandleA adds no reference and each FreeLibrary drops one, so the loop ends
            // when the last reference is gone, however often the test or the driver loaded the
            // library.
            FreeLibrary(loaded);
        }
        MakerDriverTest::TearDown();
    }
    // Returns one entry for each line of the runs file. If the file does not exist the stream
    // fails to open and the list is empty, which is how a test sees that nothing was started.
    std::vector<std::string> UtilityRuns() {
        std::vector<std::string> runs;
        std::ifstream file(Host(TemporaryFolder() + kUtilityRunsFile));
        for (std::string line; std::getline(file, line);) {
            runs.push_back(line);
        }
        return runs;
    }
    // Has to be called before Build, because the crash handler is loaded, or left out, while the
    // driver is being built.
    void ExceptionHandlerSetting(const char* value) {
        ASSERT_TRUE(WritePrivateProfileStringA("Options", "ExceptionHandler", value,
                                               (WindowsFolder() + "\\setscan.ini").c_str()));
    }
};

TEST_F(MakerServices, TheUtilityRunsOnceByItsFullPath) {
    const std::string program = InstallShared("utility", "utility.exe");
    // The event is created before the utility starts, so its signal cannot be missed, and it is a
    // manual-reset one, so it stays set until the wait below sees it.
    HANDLE ran = CreateEventA(nullptr, TRUE, FALSE, UtilityRanEventName(TemporaryFolder()).c_str());
    ASSERT_NE(ran, nullptr);
    // The result is 0 even when there is nothing to start, as the next test shows, so the proof of
    // a run is the event and the runs file.
    EXPECT_EQ(SDKRunScannerUtility(0, 0), 0);
    EXPECT_EQ(WaitForSingleObject(ran, 20000), WAIT_OBJECT_0);
    CloseHandle(ran);
    // The utility ends by itself, before the test's machine goes.
    EXPECT_TRUE(tovex::platform::WaitForStartedPrograms(20000));
    EXPECT_EQ(UtilityRuns(), std::vector<std::string>{program});
    // The path contains a space, so the check above also shows that it was not split at one.
    EXPECT_NE(program.find(' '), std::string::npos);
}

TEST_F(MakerServices, WithoutASharedFolderNothingIsStarted) {
    char folder[MAX_PATH] = {};
    // A result other than 0 means that there is no shared folder, which is the condition this test
    // rests on.
    ASSERT_NE(GetMakerFolder(folder, sizeof folder, kSharedFilesFolderKind, 0), 0);
    EXPECT_EQ(SDKRunScannerUtility(0, 0), 0);
    EXPECT_TRUE(UtilityRuns().empty());
}

TEST_F(MakerServices, WithoutPradletTheDriverAnswersForIt) {
    ASSERT_EQ(GetModuleHandleA("Pradlet.dll"), nullptr);
    TestMakerDriver& maker = Build();
    // Without the library the question is answered with TRUE, and saving and restoring report 0
    // for nothing done.
    EXPECT_EQ(maker.SuIsMultiStartChecked(), TRUE);
    EXPECT_EQ(maker.SuSaveBuffer(), 0);
    EXPECT_EQ(maker.SuRestoreBuffer(), 0);
}

TEST_F(MakerServices, ALoadedPradletKeepsTheExchangeRecordAndAnswersTheQuestion) {
    const std::string path = InstallShared("Pradlet.dll", "Pradlet.dll");
    HMODULE pradlet = LoadLibraryA(path.c_str());
    ASSERT_NE(pradlet, nullptr);
    PradletTesting* testing = PradletTesting::Of(pradlet);
    ASSERT_NE(testing, nullptr);
    TestMakerDriver& maker = Build();
    maker.m_Libraries.m_PradletRecord[1] = 42;
    EXPECT_EQ(maker.SuSaveBuffer(), 1);
    EXPECT_EQ(testing->SavedRecord(), (std::vector<DWORD>{8, 42}));
    // The record is cleared so that the 42 found after the restore can only have come from the
    // library.
    maker.m_Libraries.m_PradletRecord = {};
    EXPECT_EQ(maker.SuRestoreBuffer(), 1);
    EXPECT_EQ(maker.m_Libraries.m_PradletRecord[1], 42u);
    // FALSE is chosen because the driver's own answer without the library is TRUE.
    testing->SetMultiStartChecked(FALSE);
    EXPECT_EQ(maker.SuIsMultiStartChecked(), FALSE);
    // The exact list also shows that building the driver made no call to install the crash
    // handler.
    EXPECT_EQ(testing->Calls(), (std::vector<std::string>{"SuSaveBuffer", "SuRestoreBuffer",
                                                          "SuIsMultiStartChecked"}));
}

TEST_F(MakerServices, TheCrashHandlerIsNotLoadedUnlessAskedFor) {
    // The library lies where the driver may load it from, so only the setting of 0 keeps it out.
    InstallShared("Pradlet.dll", "Pradlet.dll");
    ExceptionHandlerSetting("0");
    Build();
    EXPECT_EQ(GetModuleHandleA("Pradlet.dll"), nullptr);
}

TEST_F(MakerServices, TheCrashHandlerComesFromTheSharedFolder) {
    const std::string path = InstallShared("Pradlet.dll", "Pradlet.dll");
    ExceptionHandlerSetting("1");
    Build();
    HMODULE loaded = GetModuleHandleA("Pradlet.dll");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ModulePath(loaded), path);
    EXPECT_EQ(PradletTesting::Of(loaded)->Calls(),
              std::vector<std::string>{"SuSetExceptionHandler 1 1 1"});
}

// A Pradlet.dll lies beside the test program, where the system's search order would find it.
TEST_F(MakerServices, ACrashHandlerOutsideTheSharedFolderIsNeverLoaded) {
    // The handler is asked for but nothing is installed in the shared folder, so neither Build nor
    // the direct call below may fall back on another copy.
    ExceptionHandlerSetting("1");
    TestMakerDriver& maker = Build();
    EXPECT_EQ(GetModuleHandleA("Pradlet.dll"), nullptr);
    EXPECT_EQ(maker.InstallExceptionHandler(), 0);
}

// Hue counts in degrees, with 120 for green and 240 for blue, while saturation and value run up to
// 255. A grey has no hue of its own, so its row uses 0, the value the way back must return.
struct ColourCase {
    QorHsvColour hsv;
    COLORREF rgb;
};

TEST_F(MakerServices, TheDialogLibraryConvertsColoursBothWays) {
    InstallShared("qordlg.dll", "qordlg.dll");
    const QorDlgLibrary library;
    ASSERT_NE(library.GetModule(), nullptr);
    for (const ColourCase& entry :
         {ColourCase{{0, 255, 255}, RGB(255, 0, 0)}, ColourCase{{120, 255, 255}, RGB(0, 255, 0)},
          ColourCase{{240, 255, 128}, RGB(0, 0, 128)}, ColourCase{{60, 255, 255}, RGB(255, 255, 0)},
          ColourCase{{0, 0, 200}, RGB(200, 200, 200)}}) {
        COLORREF rgb = 0;
        EXPECT_EQ(library.ColorHSVtoRGB(&entry.hsv, &rgb), 0);
        EXPECT_EQ(rgb, entry.rgb) << entry.hsv.lHue;
        QorHsvColour hsv{};
        EXPECT_EQ(library.ColorRGBtoHSV(entry.rgb, &hsv), 0);
        EXPECT_EQ(hsv.lHue, entry.hsv.lHue);
        EXPECT_EQ(hsv.lSaturation, entry.hsv.lSaturation);
        EXPECT_EQ(hsv.lValue, entry.hsv.lValue);
    }
}

TEST_F(MakerServices, WithoutTheDialogLibraryAColourConversionFails) {
    const QorDlgLibrary library;
    ASSERT_EQ(library.GetModule(), nullptr);
    const QorHsvColour hsv{0, 255, 255};
    COLORREF rgb = 0;
    ExpectIsisFailure(-4538, [&] { library.ColorHSVtoRGB(&hsv, &rgb); });
    // The null target is never reached, since the missing library raises the error first.
    ExpectIsisFailure(-4538, [&] { library.ColorRGBtoHSV(rgb, nullptr); });
}

// The name "unchanged" stands for a buffer that the call must leave as it was, because the text
// has no number to split off.
struct SplitCase {
    const char* text;
    LONG number;
    const char* name;
};

TEST(TextServices, ANameSplitsFromItsTrailingNumber) {
    for (const SplitCase& entry :
         {SplitCase{"Letter/3", 3, "Letter"}, SplitCase{"A/B/12", 12, "A/B"},
          SplitCase{"Letter", 0, "unchanged"}}) {
        char name[32] = "unchanged";
        EXPECT_EQ(SplitTrailingNumber(entry.text, name, sizeof name), entry.number) << entry.text;
        EXPECT_STREQ(name, entry.name) << entry.text;
    }
    char small[4] = {};
    // A small buffer cuts the name to three characters and the terminator, but the number is still
    // read in full.
    EXPECT_EQ(SplitTrailingNumber("Executive/7", small, sizeof small), 7);
    EXPECT_STREQ(small, "Exe");
    // Only the first 259 characters count: a number beyond them is not seen.
    const std::string text = std::string(300, 'x') + "/5";
    // The slash stands at index 300, past the part that is searched, so the text counts as having
    // no number.
    char name[32] = "unchanged";
    EXPECT_EQ(SplitTrailingNumber(text.c_str(), name, sizeof name), 0);
    EXPECT_EQ(SplitTrailingNumber(nullptr, name, sizeof name), 0);
}

TEST(TextServices, TheLastCharacterIsFound) {
    const char* text = "a/b/c";
    EXPECT_EQ(FindLastChar(text, '/'), text + 3);
    EXPECT_EQ(FindLastChar(text, '#'), nullptr);
    EXPECT_EQ(FindLastChar(nullptr, '/'), nullptr);
    EXPECT_EQ(DriverLogCallback("a line of the memory map"), 0);
}

TEST_F(MakerServices, ALocalizedStringIsItsTranslationCutToTheBuffer) {
    ASSERT_TRUE(IsisRuntime::Open());
    char baseName[MAX_PATH] = {};
    SDKGetModuleBaseName(baseName, sizeof baseName);
    const auto file = Host(WindowsFolder() + "\\" + baseName + ".loc");
    std::filesystem::create_directories(file.parent_path());
    // Each line holds the original text, a tab and the translation. The file is in place before
    // the driver is built and opened.
    std::ofstream(file) << "Paper size\tFolio\r\n";
    TestMakerDriver& maker = Build();
    maker.ApplicationOpen();
    // Without a buffer the result is the size needed, 5 characters of "Folio" and the terminator.
    // With a buffer it is the full length of 5, even when only "Fol" fits.
    EXPECT_EQ(GetLocalizedString("Paper size", nullptr, 0, &maker), 6);
    char buffer[4] = {};
    EXPECT_EQ(GetLocalizedString("Paper size", buffer, sizeof buffer, &maker), 5);
    EXPECT_STREQ(buffer, "Fol");
    char untranslated[64] = {};
    // A text without an entry in the file comes back as it is.
    EXPECT_EQ(GetLocalizedString("Scan", untranslated, sizeof untranslated, &maker), 4);
    EXPECT_STREQ(untranslated, "Scan");
    EXPECT_EQ(GetLocalizedString(nullptr, buffer, sizeof buffer, &maker), 0);
    maker.ApplicationClose();
    IsisRuntime::Close();
}

}  // namespace
