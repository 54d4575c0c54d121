// tovexscan as a user runs it: configured for the test driver's model on the simulated device
// it lists every tag with its type, value and choices, sets tags from its options and from the
// set command and reads them back; every failure ends with a clear message (the driver's own
// ISIS error text where the driver failed) and an exit code; the configuration it writes into
// the settings file stays one value per key whatever the user typed.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <shlobj.h>

#include "support/BuildFolder.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"

namespace {

using Outcome = tovex::test::ProgramRun;

std::string ContentOf(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str();
}

class HostApplication : public tovex::test::MachineTest {
protected:
    // Runs the program on the test driver's library unless the arguments name a driver.
    Outcome Run(std::vector<std::string> arguments) {
        if (std::find(arguments.begin(), arguments.end(), "--driver") == arguments.end()) {
            arguments.insert(arguments.begin(), {"--driver", "TestScanner.pxn"});
        }
        return tovex::test::RunProgram("tovexscan", arguments);
    }
    // Runs configured for the test driver's model on the simulated device.
    Outcome RunConfigured(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--model", "TestScanner"});
        return Run(arguments);
    }
    std::string SettingsFileText() {
        char folder[MAX_PATH] = {};
        EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder), 0);
        const auto path =
            tovex::platform::HostPath(std::string(folder) + "\\ISIS Drivers\\setscan.ini");
        return path ? ContentOf(*path) : "";
    }
};

// The line of the listing that describes `tag` ("0x0514 ScanType ..."), or empty.
std::string LineOf(const std::string& listing, const std::string& tag) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(tag + " ")) {
            return line;
        }
    }
    return {};
}

TEST_F(HostApplication, ListShowsEveryTagWithItsValueAndChoices) {
    const Outcome outcome = RunConfigured({"list"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors, "");
    struct Case {
        const char* tag;
        const char* type;
        const char* value;
        const char* choices;
    };
    const Case cases[] = {
        {"0x0514 ScanType", "long", " 0 ", "choices: list 0, 2, 3, 4"},
        {"0x011A XResolution", "rational", " 300 ", "choices: range 50 .. 600 step 1"},
        {"0x050E PageSize", "text", "\"Letter\"", "choices: list \"Letter\", \"A4\", \"Legal\""},
        {"0x050A ScannerID", "text", "\"TestScanner\"", "choices: list \"TestScanner\""},
        {"0x0502 Brightness", "long", " 128 ", "choices: range 0 .. 255 step 1"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.tag);
        const std::string line = LineOf(outcome.output, entry.tag);
        ASSERT_FALSE(line.empty()) << outcome.output;
        EXPECT_NE(line.find(entry.type), std::string::npos) << line;
        EXPECT_NE(line.find(entry.value), std::string::npos) << line;
        EXPECT_NE(line.find(entry.choices), std::string::npos) << line;
    }
    EXPECT_EQ(outcome.output.find('('), std::string::npos) << "a tag could not be read";
}

TEST_F(HostApplication, SetReadsTheValuesBack) {
    const Outcome outcome =
        RunConfigured({"set", "ScanType=3", "XResolution=300/2", "PageSize=A4", "0x0502=17"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, "ScanType = 3\nXResolution = 150\nPageSize = \"A4\"\n0x0502 = 17\n");
}

// Every value is checked against the tag's choices as the driver reports them: the edges of a
// range are in and just outside them out, a rational must fall on the range's step, a list
// takes only its values; a refusal lists the choices.
TEST_F(HostApplication, SetChecksEachValueAgainstItsChoices) {
    struct Case {
        const char* setting;
        const char* choices;  // nullptr: accepted
    };
    const Case cases[] = {
        {"XResolution=50", nullptr},
        {"XResolution=600", nullptr},
        {"XResolution=301/2", "range 50 .. 600 step 1"},
        {"XResolution=49", "range 50 .. 600 step 1"},
        {"XResolution=601", "range 50 .. 600 step 1"},
        {"XResolution=0", "range 50 .. 600 step 1"},
        {"XResolution=-1", "range 50 .. 600 step 1"},
        {"XResolution=99999", "range 50 .. 600 step 1"},
        {"ImageWidth=2550", nullptr},
        {"ImageWidth=2551", "range 1 .. 2550 step 1"},
        {"ImageLength=100000", "range 1 .. 4200 step 1"},
        {"Brightness=255", nullptr},
        {"Brightness=256", "range 0 .. 255 step 1"},
        {"ScanType=4", nullptr},
        {"ScanType=1", "list 0, 2, 3, 4"},
        {"PageSize=Legal", nullptr},
        {"PageSize=garbage", "list \"Letter\", \"A4\", \"Legal\""},
        {"Compression=6", "list 1"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.setting);
        const Outcome outcome = RunConfigured({"set", entry.setting});
        if (entry.choices == nullptr) {
            EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
            continue;
        }
        EXPECT_EQ(outcome.exitCode, 1);
        const std::string setting = entry.setting;
        const std::string expected = setting.substr(setting.find('=') + 1) +
                                     " is not one of its choices (" + entry.choices + ")";
        EXPECT_NE(outcome.errors.find(expected), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.output, "");
    }
}

TEST_F(HostApplication, OptionsSetTagsBeforeTheCommand) {
    const Outcome outcome = RunConfigured(
        {"--set", "ScanType=4", "--set", "scantype=2", "get", "ScanType", "PageSize"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, "ScanType = 2\nPageSize = \"Letter\"\n");
}

TEST_F(HostApplication, FailuresSayWhatWentWrong) {
    struct Case {
        std::vector<std::string> arguments;
        bool configured;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"list"},
         false,
         1,
         "cannot start the driver: Can't locate device; check cable and power. (-4536)"},
        {{"--model", "Another Scanner", "list"},
         false,
         1,
         "cannot start the driver: unknown model Another Scanner; the driver knows TestScanner"},
        {{"get", "0x4444"},
         true,
         1,
         "cannot read the type of 0x4444: The driver has no such tag. (-4502)"},
        {{"set", "ScanType=three"},
         true,
         1,
         "cannot set ScanType (0x0514): \"three\" is not a number"},
        {{"set", "XResolution=1/0"}, true, 1, "is not a number or a fraction n/d"},
        {{"get", "Nonsense"}, true, 1, "unknown tag Nonsense"},
        {{"set", "YieldProc=4096"},
         true,
         1,
         "cannot set YieldProc (0x0513): its value is the address of a call-back"},
        {{"--source", "tray", "scan"}, false, 2, "unknown source tray"},
        {{"--mode", "sepia", "scan"}, false, 2, "unknown mode sepia"},
        {{"--driver", "Missing.pxn", "list"},
         false,
         1,
         "cannot load the driver library Missing.pxn"},
        {{"print"}, false, 2, "unknown command print"},
        {{"set"}, false, 2, "set needs at least one tag"},
        {{"--set", "ScanType", "list"}, false, 2, "\"ScanType\" is not TAG=VALUE"},
        {{"--connection", "None", "list"}, false, 2, "--connection needs --model"},
        {{"--frobnicate"}, false, 2, "unknown option --frobnicate"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.message);
        const Outcome outcome =
            entry.configured ? RunConfigured(entry.arguments) : Run(entry.arguments);
        EXPECT_EQ(outcome.exitCode, entry.exitCode);
        EXPECT_NE(outcome.errors.find(entry.message), std::string::npos) << outcome.errors;
        EXPECT_TRUE(outcome.errors.starts_with("tovexscan: ")) << outcome.errors;
    }
}

// A driver named by a path of this machine loads as a bare name does: the build's full path, a
// path relative to the current folder, and its Windows form on drive Z:. A file that is there
// but is not a driver says so, with its name.
TEST_F(HostApplication, ADriverPathOfThisMachineLoads) {
    const std::filesystem::path full = tovex::test::BuildFolder() / "TestScanner.pxn";
    // "./TestScanner.pxn" when the test runs in the build folder: a path, not a bare name.
    const std::string relative = (std::filesystem::path(".") /
                                  std::filesystem::relative(full, std::filesystem::current_path()))
                                     .string();
    for (const std::string& driver :
         {full.string(), relative, tovex::platform::WindowsPath(full)}) {
        SCOPED_TRACE(driver);
        const Outcome outcome = RunConfigured({"--driver", driver, "get", "ScanType"});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
        EXPECT_EQ(outcome.output, "ScanType = 0\n");
    }
    const std::filesystem::path text = Scratch() / "notes.pxn";
    { std::ofstream(text) << "not a library"; }
    const Outcome outcome = Run({"--driver", text.string(), "list"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.errors, "tovexscan: cannot load the driver library " + text.string() + ": " +
                                  text.string() +
                                  " is not a valid Win32 application. (Windows error 193)\n");
}

// Parsing never surprises: an option's value is never the next option, commands refuse
// arguments they do not take, an output name and format that disagree are refused, and every
// such error is one line with a hint, before the driver is loaded.
TEST_F(HostApplication, UsageErrorsAreOneLineWithAHint) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--resolution", "--source", "flatbed", "scan"}, "--resolution needs a number"},
        {{"--resolution", "high", "scan"}, "--resolution needs a number (dots per inch), not"},
        {{"--output", "--multi-page", "scan"}, "--output needs a file name"},
        {{"--model", "-h", "list"}, "--model needs a model name"},
        {{"--mode"}, "--mode needs a mode"},
        {{"list", "ScanType"}, "list takes no arguments"},
        {{"get", "ScanType=2"}, "get takes tag names, not \"ScanType=2\""},
        {{"--output", "-", "scan"}, "--output - would mean standard output"},
        {{"--output", "x.png", "--format", "tiff", "scan"},
         "--output x.png names a png file but --format is tiff"},
        {{"--output", "x.TIF", "--format", "jpg", "scan"}, "names a tiff file"},
        {{"--multi-page", "--format", "png", "scan"}, "--multi-page needs TIFF"},
        {{"--multi-page", "--output", "b.jpeg", "scan"}, "--multi-page needs TIFF"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.message);
        const Outcome outcome = Run(entry.arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.errors.starts_with("tovexscan: ")) << outcome.errors;
        EXPECT_NE(outcome.errors.find(entry.message), std::string::npos) << outcome.errors;
        EXPECT_NE(outcome.errors.find("tovexscan --help"), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
        EXPECT_EQ(outcome.output, "");
    }
}

TEST_F(HostApplication, HelpNamesTheCommands) {
    const Outcome outcome = Run({"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    for (const char* command : {"list", "get TAG", "set TAG=VALUE", "--model", "--set"}) {
        EXPECT_NE(outcome.output.find(command), std::string::npos) << command;
    }
}

// A model name with line breaks cannot add keys or sections to the settings file: the driver
// does not know it, so nothing of it stays, not even the file, which was not there before.
TEST_F(HostApplication, ConfigurationCannotInjectSettingsLines) {
    const Outcome outcome =
        Run({"--model", "Evil\r\nConnection=Hacked\n[Scanner]\nSDKDebug=-1", "list"});
    EXPECT_EQ(outcome.exitCode, 1);
    std::vector<std::string> lines;
    std::istringstream settings(SettingsFileText());
    for (std::string line; std::getline(settings, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ(lines, std::vector<std::string>{});
}

// A model the driver does not start with is not saved: the configuration that worked before
// stays, later runs without --model still start, and the message names what was tried.
TEST_F(HostApplication, AWrongModelLeavesTheSettingsAsTheyWere) {
    ASSERT_EQ(RunConfigured({"get", "ScanType"}).exitCode, 0);
    const std::string before = SettingsFileText();
    ASSERT_NE(before.find("Model=TestScanner"), std::string::npos) << before;
    const Outcome wrong = Run({"--model", "Another Scanner", "get", "ScanType"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.errors.find("unknown model Another Scanner; the driver knows TestScanner (the "
                                "saved configuration is kept as it was)"),
              std::string::npos)
        << wrong.errors;
    EXPECT_EQ(wrong.errors.find('\n'), wrong.errors.size() - 1) << wrong.errors;
    EXPECT_EQ(SettingsFileText(), before);
    const Outcome later = Run({"get", "ScanType"});
    EXPECT_EQ(later.exitCode, 0) << later.errors;
}

// A settings file that names a model without a connection means the simulated device, as
// --help says; the connection is kept once the driver started with it. A saved model the driver
// does not know is named in the message with the models it knows, and the file stays as it was.
TEST_F(HostApplication, TheSavedConfigurationNeedsOnlyAModel) {
    char folder[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder), 0);
    const auto path =
        tovex::platform::HostPath(std::string(folder) + "\\ISIS Drivers\\setscan.ini");
    ASSERT_TRUE(path);
    std::filesystem::create_directories(path->parent_path());
    { std::ofstream(*path, std::ios::binary) << "[TestScanner]\r\nModel=TestScanner\r\n"; }
    const Outcome started = Run({"get", "ScannerID"});
    EXPECT_EQ(started.exitCode, 0) << started.errors;
    EXPECT_EQ(started.output, "ScannerID = \"TestScanner\"\n");
    EXPECT_NE(SettingsFileText().find("Connection=None"), std::string::npos) << SettingsFileText();

    { std::ofstream(*path, std::ios::binary) << "[TestScanner]\r\nModel=Nonesuch\r\n"; }
    const std::string unknown = SettingsFileText();
    const Outcome refused = Run({"get", "ScannerID"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("unknown model Nonesuch; the driver knows TestScanner (as "
                                  "configured in setscan.ini; --model NAME chooses another)"),
              std::string::npos)
        << refused.errors;
    EXPECT_EQ(SettingsFileText(), unknown);
}

TEST_F(HostApplication, WithoutAConfigurationTheMessageAsksForAModel) {
    const Outcome outcome = Run({"list"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.errors.find("no scanner is configured yet: give --model NAME"),
              std::string::npos)
        << outcome.errors;
}

}  // namespace
