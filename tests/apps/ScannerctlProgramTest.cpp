// scannerctl as a person runs it against a running ScannerDevice: every line of the control
// grammar is answered (the words given apart are one line), a line the grammar or the device
// refuses is named with exit code 2, and without a device it says so with exit code 1.
#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

using tovex::test::ProgramRun;
using tovex::test::RunProgram;

// Runs scannerctl as a separate process and checks its exit code, standard output and standard
// error. The tests that need a device first start ScannerDevice on port 11 and wait for its ready
// line, then run scannerctl once per table row, and at the end stop the device with SIGTERM and
// expect it to exit with 0. The rows of one table share that device, so what one line changes is
// still in force for the next. The last two tests start no device.
class ScannerctlProgram : public tovex::test::MachineTest {};

// scannerctl --port N and the line's words as separate arguments.
ProgramRun Scannerctl(unsigned port, const std::string& line) {
    std::vector<std::string> arguments = {"--port", std::to_string(port)};
    std::istringstream words(line);
    // Splits at whitespace only, with no quoting: "press 3" on port 11 becomes --port 11 press 3.
    for (std::string word; words >> word;) {
        arguments.push_back(word);
    }
    return RunProgram("scannerctl", arguments);
}

TEST_F(ScannerctlProgram, EveryLineIsAnswered) {
    tovex::test::HelperProcess device("ScannerDevice", {"--port", "11", "--sheets", "3"});
    // The ready line shows that the port is being served. An ASSERT, because without the device
    // each row below would fail for the same reason.
    ASSERT_EQ(device.ReadLine(), "ScannerDevice: \\\\.\\usbscan11 ready");
    struct Case {
        const char* line;
        const char* answer;
    };
    // An answer isn't always the line repeated: key names come back as numbers ("press start"
    // gives 12, "press Ez1" gives 1), and a bare "jam@2" is answered with its implied "on". Order
    // matters, as the rows act on one device: "plug" comes last to follow "unplug".
    const Case cases[] = {
        {"press 3", "pressed 3"},
        {"press start", "pressed 12"},
        {"press Ez1", "pressed 1"},
        {"press stop", "pressed stop"},
        {"stop on", "stop on"},
        {"stop off", "stop off"},
        {"jam on", "jam on"},
        {"jam off", "jam off"},
        {"cover open", "cover open"},
        {"cover close", "cover close"},
        {"stall 2", "stall 2"},
        {"lamp dark", "lamp dark"},
        {"lamp dead", "lamp dead"},
        {"lamp ok", "lamp ok"},
        {"carriage lock", "carriage lock"},
        {"carriage free", "carriage free"},
        {"double-feed", "double-feed"},
        {"feeder off", "feeder off"},
        {"feeder on", "feeder on"},
        {"sheets 2", "sheets 2"},
        {"empty", "empty"},
        {"chute open", "chute open"},
        {"chute close", "chute close"},
        {"jam@2", "jam on@2"},
        {"cover open@3", "cover open@3"},
        {"stall 1@2", "stall 1@2"},
        {"lamp dark@1", "lamp dark@1"},
        {"lamp dead@4", "lamp dead@4"},
        {"carriage lock@1", "carriage lock@1"},
        {"double-feed@2", "double-feed@2"},
        {"press stop@2", "press stop@2"},
        {"unplug@5", "unplug@5"},
        {"unplug", "unplug"},
        {"plug", "plug"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.line);
        const ProgramRun run = Scannerctl(11, entry.line);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output, std::string(entry.answer) + "\n");
        EXPECT_EQ(run.errors, "");
    }
    // Exit code 0 after SIGTERM means the device catches the signal and ends in its own way; a
    // process killed by it would have no such exit code.
    kill(device.Id(), SIGTERM);
    EXPECT_EQ(device.Wait(), 0);
}

TEST_F(ScannerctlProgram, ABadLineNamesItselfWithExitCode2) {
    // One sheet below the limit of 100000, so that "sheets 2" would make 100001 and only the
    // device, which knows its count, can refuse it.
    tovex::test::HelperProcess device("ScannerDevice", {"--port", "11", "--sheets", "99999"});
    ASSERT_EQ(device.ReadLine(), "ScannerDevice: \\\\.\\usbscan11 ready");
    struct Case {
        std::vector<std::string> arguments;
        const char* errors;
    };
    // Whole argument lists rather than lines, since the last rows test a missing line and a port
    // out of range, which Scannerctl() could not express as clearly.
    const Case cases[] = {
        // Refused by the grammar, device or not.
        {{"--port", "11", "jam", "sideways"},
         "scannerctl: refused \"jam sideways\": say jam on|off\n"},
        {{"--port", "11", "press", "11"},
         "scannerctl: refused \"press 11\": the panel has no key 11\n"},
        {{"--port", "11", "jam", "off@2"},
         "scannerctl: refused \"jam off@2\": only a fault waits for a sheet (jam, cover open, "
         "unplug, stall N, lamp dark|dead, carriage lock, double-feed, press stop)\n"},
        // Refused by the device.
        {{"--port", "11", "sheets", "2"},
         "scannerctl: refused \"sheets 2\": the tray holds at most 100000 sheets\n"},
        // A bad command line.
        {{"--port", "11"}, "scannerctl: say a line (scannerctl --help lists them)\n"},
        {{"--port", "128", "jam", "on"}, "scannerctl: --port takes a port from 0 to 127\n"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.errors);
        const ProgramRun run = RunProgram("scannerctl", entry.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errors, entry.errors);
        EXPECT_EQ(run.output, "");
    }
    kill(device.Id(), SIGTERM);
    EXPECT_EQ(device.Wait(), 0);
}

TEST_F(ScannerctlProgram, WithoutADeviceItSaysSo) {
    const ProgramRun run = Scannerctl(12, "jam on");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.starts_with("scannerctl: no ScannerDevice serves usbscan12"))
        << run.errors;
    // The first line break is also the last character, so the message is exactly one line. An
    // empty text would pass here, as size() - 1 wraps round to npos, but the check above already
    // fails it.
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1);
}

TEST_F(ScannerctlProgram, HelpNamesTheLines) {
    const ProgramRun run = RunProgram("scannerctl", {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* word : {"--port N", "press N|NAME", "jam on|off", "stall N", "@N"}) {
        EXPECT_NE(run.output.find(word), std::string::npos) << word;
    }
}

}  // namespace
