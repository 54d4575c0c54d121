// tovexscan on the maker's driver through the virtual scanner on the simulated scanner
// (ScannerDevice), driven from outside with scannerctl: an open business-card chute makes the
// page size the business card (its whole name, the length asked first included) and a closed
// one the size it was again; the Start key pressed before a session is read once through the
// ScannerButton tag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

using tovex::test::ProgramRun;
using tovex::test::RunProgram;

class ModelPanelProgram : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        tovex::test::MachineTest::SetUp();
        const ProgramRun installed = RunProgram("tovexinstall", {});
        ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    }
    static ProgramRun Scan(const std::vector<std::string>& words) {
        std::vector<std::string> arguments = {"--driver",     "Tovex.pxn",    "--model",
                                              "Varkon Tovex", "--connection", "STI - 0000"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return RunProgram("tovexscan", arguments);
    }
    static void Control(const std::vector<std::string>& words, const std::string& answer) {
        const ProgramRun run = RunProgram("scannerctl", words);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output, answer + "\n");
    }
};

TEST_F(ModelPanelProgram, TheChuteSwitchesThePageSize) {
    tovex::test::HelperProcess scanner("ScannerDevice", {});
    ASSERT_EQ(scanner.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    const ProgramRun before = Scan({"get", "PageSize"});
    ASSERT_EQ(before.exitCode, 0) << before.errors;
    Control({"chute", "open"}, "chute open");
    const ProgramRun open = Scan({"get", "PageSize"});
    EXPECT_EQ(open.exitCode, 0) << open.errors;
    EXPECT_EQ(open.output, "PageSize = \"Business Card (Europe and US) - 51 x 89 mm\"\n");
    Control({"chute", "close"}, "chute close");
    const ProgramRun closed = Scan({"get", "PageSize"});
    EXPECT_EQ(closed.exitCode, 0) << closed.errors;
    EXPECT_EQ(closed.output, before.output);
    EXPECT_NE(closed.output, open.output);
    scanner.CloseInput();
    scanner.Kill();
    scanner.Wait();
}

// The Start key pressed on the scanner before a session that reads the keys as it starts: the
// low-level driver's key poll takes the press as the scanner is found, and that session shows
// the Start bit (0x1); the next one shows 0, the press reported once.
TEST_F(ModelPanelProgram, TheStartKeyIsReadOnceThroughTheScannerButtonTag) {
    tovex::test::HelperProcess scanner("ScannerDevice", {});
    ASSERT_EQ(scanner.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    Control({"press", "start"}, "pressed 12");
    const ProgramRun pressed = Scan({"get", "0x071A"});
    EXPECT_EQ(pressed.exitCode, 0) << pressed.errors;
    EXPECT_EQ(pressed.output, "0x071A = 1\n");
    const ProgramRun again = Scan({"get", "0x071A"});
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(again.output, "0x071A = 0\n");
    scanner.CloseInput();
    scanner.Kill();
    scanner.Wait();
}

}  // namespace
