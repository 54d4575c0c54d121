// tovexscan on the still-image road: with the machine installed (tovexinstall) and the
// simulated scanner served to all processes (ScannerDevice), the test scanner opens the
// scanner's still-image device as "STI - 0000"; a still-image name that no listed device ends
// with fails the start with the parameter error.
#include <gtest/gtest.h>

#include <string>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

class StillImageConnection : public tovex::test::MachineTest {};

TEST_F(StillImageConnection, TheTestScannerOpensTheSimulatedScannersStillImageDevice) {
    const tovex::test::ProgramRun installed = tovex::test::RunProgram("tovexinstall", {});
    ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    tovex::test::HelperProcess scanner("ScannerDevice", {});
    ASSERT_EQ(scanner.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");

    const tovex::test::ProgramRun opened = tovex::test::RunProgram(
        "tovexscan", {"--driver", "TestScanner.pxn", "--model", "TestScanner", "--connection",
                      "STI - 0000", "get", "ScannerID"});
    EXPECT_EQ(opened.exitCode, 0) << opened.errors;
    EXPECT_EQ(opened.output, "ScannerID = \"TestScanner\"\n");

    const tovex::test::ProgramRun refused = tovex::test::RunProgram(
        "tovexscan", {"--driver", "TestScanner.pxn", "--model", "TestScanner", "--connection",
                      "STI - 0003", "get", "ScannerID"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("(-4501)"), std::string::npos) << refused.errors;
    scanner.CloseInput();
    scanner.Kill();
    scanner.Wait();
}

}  // namespace
