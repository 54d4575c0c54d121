// The driver library unloaded while a driver on the virtual scanner is still open: a program
// loads Tovex.pxn, starts a driver (the virtual scanner runs a thread of its own), unloads the
// library without ending the driver and returns from main. Through the loader the library's
// detach destroys the virtual scanner and frees it before the static destructors; through
// dlopen nothing waits for a thread under the system's lock, the virtual scanner stays loaded
// and the driver log says so. Either way the process ends within its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "MakerDriverMachine.h"
#include "support/HelperProcess.h"
#include "tovex/paths.h"
#include "windows.h"

namespace {

class DriverUnload : public tovex::test::MakerDriverMachine {
protected:
    void SetUp() override {
        MakerDriverMachine::SetUp();
        // The Windows folder's settings file: the model on the simulated connection, with the
        // driver log.
        for (const auto& [key, value] :
             {std::pair{"Model", "Varkon Tovex"}, std::pair{"Connection", "None"},
              std::pair{"WriteLog", "1"}}) {
            ASSERT_TRUE(WritePrivateProfileStringA("Tovex", key, value, "setscan.ini"));
        }
        // The helper leaves its driver open on purpose, so what the driver's object holds stays
        // behind: the leak check is off for it. The program's own default says so, but options
        // given in the environment (the test command gives detect_leaks=1) come before it.
        const char* options = std::getenv("ASAN_OPTIONS");
        SetEnvironment("ASAN_OPTIONS",
                       std::string(options != nullptr ? options : "") + ":detect_leaks=0");
    }

    static std::string DriverLog() {
        char folder[MAX_PATH + 1] = {};
        GetTempPathA(sizeof folder, folder);
        const auto file = tovex::platform::HostPath(std::string(folder) + "Tovex_Driver.LOG");
        if (!file) {
            return {};
        }
        std::ifstream stream(*file, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }
};

TEST_F(DriverUnload, TheLoadersDetachClosesTheVirtualScannerBeforeTheStaticDestructors) {
    const auto run =
        tovex::test::RunProgram("driver_unload_helper", {"loader"}, std::chrono::seconds(30));
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "started\nunloaded; QorVSTarsin.dll gone\n") << run.errors;
    const std::string log = DriverLog();
    EXPECT_NE(log.find("SDK_VobC: the library's detach closes the virtual scanner"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("~SDK_VobC: DestroyVirtualScan"), std::string::npos) << log;
    EXPECT_EQ(log.find("left loaded"), std::string::npos) << log;
}

TEST_F(DriverUnload, ACopyLoadedByDlopenLeavesTheVirtualScannerLoadedAndSaysSo) {
    const auto run =
        tovex::test::RunProgram("driver_unload_helper", {"dlopen"}, std::chrono::seconds(30));
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "started\nunloaded; QorVSTarsin.dll loaded\n") << run.errors;
    const std::string log = DriverLog();
    EXPECT_NE(log.find("SDK_VobC: QorVSTarsin.dll is left loaded at the unload"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("DestroyVirtualScan"), std::string::npos) << log;
}

}  // namespace
