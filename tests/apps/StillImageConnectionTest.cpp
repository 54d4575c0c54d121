// tovexscan on the still-image road: with the machine installed (tovexinstall) and the
// simulated scanner served to all processes (ScannerDevice), the test scanner opens the
// scanner's still-image device as "STI - 0000"; a still-image name that no listed device ends
// with fails the start with the parameter error. The maker's driver lists the device and sees
// it go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <shlobj.h>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"

namespace {

std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str();
}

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

// The maker's driver lists the still-image device among its device list's choices, and its
// ScannerConnected tag (0x1728) follows the scanner: 1 while it is served, 0 once it is gone.
TEST_F(StillImageConnection, TheMakersDriverListsTheStillImageDeviceAndSeesItGo) {
    const tovex::test::ProgramRun installed = tovex::test::RunProgram("tovexinstall", {});
    ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    const std::vector<std::string> driver = {"--driver",     "Tovex.pxn",    "--model",
                                             "Varkon Tovex", "--connection", "None"};
    auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), driver.begin(), driver.end());
        return tovex::test::RunProgram("tovexscan", arguments);
    };
    {
        tovex::test::HelperProcess scanner("ScannerDevice", {});
        ASSERT_EQ(scanner.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
        const tovex::test::ProgramRun listed = run({"list"});
        EXPECT_EQ(listed.exitCode, 0) << listed.errors;
        EXPECT_NE(listed.output.find("\"Varkon Tovex on STI - 0000\""), std::string::npos)
            << listed.output;
        const tovex::test::ProgramRun connected = run({"get", "0x1728"});
        EXPECT_EQ(connected.exitCode, 0) << connected.errors;
        EXPECT_EQ(connected.output, "0x1728 = 1\n");
        scanner.CloseInput();
        scanner.Kill();
        scanner.Wait();
    }
    const tovex::test::ProgramRun gone = run({"get", "0x1728"});
    EXPECT_EQ(gone.exitCode, 0) << gone.errors;
    EXPECT_EQ(gone.output, "0x1728 = 0\n");
}

// Reading tags never changes the stored settings: the ScannerConnected check, which finds the
// scanner's still-image device, leaves setscan.ini byte for byte; and a model the driver does
// not offer is refused on a still-image connection as on None, with nothing saved.
TEST_F(StillImageConnection, ReadsAndRefusedModelsLeaveTheSettingsFileAsItWas) {
    const tovex::test::ProgramRun installed = tovex::test::RunProgram("tovexinstall", {});
    ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    tovex::test::HelperProcess scanner("ScannerDevice", {});
    ASSERT_EQ(scanner.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    const tovex::test::ProgramRun configured = tovex::test::RunProgram(
        "tovexscan",
        {"--driver", "Tovex.pxn", "--model", "Varkon Tovex", "--connection", "None", "list"});
    ASSERT_EQ(configured.exitCode, 0) << configured.errors;
    char folder[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder), 0);
    const auto settings =
        tovex::platform::HostPath(std::string(folder) + "\\ISIS Drivers\\setscan.ini");
    ASSERT_TRUE(settings);
    const std::string before = FileBytes(*settings);
    ASSERT_NE(before.find("Connection=None"), std::string::npos) << before;

    const tovex::test::ProgramRun connected =
        tovex::test::RunProgram("tovexscan", {"--driver", "Tovex.pxn", "get", "ScannerConnected"});
    EXPECT_EQ(connected.exitCode, 0) << connected.errors;
    EXPECT_EQ(connected.output, "ScannerConnected = 1\n");
    EXPECT_EQ(FileBytes(*settings), before);

    const tovex::test::ProgramRun bogus =
        tovex::test::RunProgram("tovexscan", {"--driver", "Tovex.pxn", "--model", "Bogus",
                                              "--connection", "STI - 0000", "get", "ScannerID"});
    EXPECT_EQ(bogus.exitCode, 1);
    EXPECT_NE(bogus.errors.find("unknown model Bogus; the scanner on STI - 0000 is Varkon Tovex"),
              std::string::npos)
        << bogus.errors;
    EXPECT_EQ(FileBytes(*settings), before);
    scanner.CloseInput();
    scanner.Kill();
    scanner.Wait();
}

}  // namespace
