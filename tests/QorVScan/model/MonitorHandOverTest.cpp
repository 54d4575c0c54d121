// The model takes the scanner over from the monitor program and gives it back: a running monitor
// (a fixture with the monitor's window title) is asked to close and waited for; on the way out
// the monitor is started by its full path as the application name, so that a program at the
// first word of a path with a blank ("C:\Program.exe") is never started in its place.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/CQorVSTarsin.h"
#include "support/HelperProcess.h"
#include "support/Installation.h"
#include "support/TemporaryMachine.h"

using tovex::test::MachineTest;

namespace {

class MonitorTarsin : public CQorVSTarsin {
public:
    using CQorVSTarsin::DefaultMonitorPath;
    explicit MonitorTarsin(std::string monitor) { m_monitorPath = std::move(monitor); }
};

class MonitorHandOver : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        log_ = std::filesystem::temp_directory_path() /
               ("monitor-starts-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::remove(log_);
        ::setenv("TOVEX_MONITOR_FIXTURE_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("TOVEX_MONITOR_FIXTURE_LOG");
        std::filesystem::remove(log_);
        MachineTest::TearDown();
    }
    std::vector<std::string> Starts() const {
        std::vector<std::string> lines;
        std::ifstream file(log_);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    // Waits (bounded) until a monitor's window exists.
    static bool MonitorWindowShows() {
        const auto deadline = std::chrono::steady_clock::now() + tovex::test::kHelperPatience;
        while (FindWindowA(nullptr, CQorVSTarsin::kMonitorWindowTitle) == nullptr) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Sleep(10);
        }
        return true;
    }

    std::filesystem::path log_;
};

TEST_F(MonitorHandOver, ARunningMonitorIsClosedBeforeTheModelGoesOn) {
    tovex::test::HelperProcess monitor(QORVSCAN_MONITOR_FIXTURE, {});
    ASSERT_EQ(monitor.ReadLine(), "ready");
    {
        MonitorTarsin model("");
        // The constructor waited for the monitor's end.
        EXPECT_EQ(FindWindowA(nullptr, CQorVSTarsin::kMonitorWindowTitle), nullptr);
    }
    EXPECT_EQ(monitor.Wait(), 0);
}

TEST_F(MonitorHandOver, TheMonitorIsStartedByItsFullPathAlone) {
    const std::string path = "C:\\Program Files\\Varkon\\Tovex\\MonitorFixture.exe";
    ASSERT_TRUE(tovex::test::InstallBuilt(QORVSCAN_MONITOR_FIXTURE, path));
    // A program where the path's first word ends: the old command line alone would start it.
    ASSERT_TRUE(tovex::test::InstallBuilt(QORVSCAN_MONITOR_FIXTURE, "C:\\Program.exe"));
    { MonitorTarsin model(path); }
    ASSERT_TRUE(MonitorWindowShows());
    // The next model takes the scanner over again: the started monitor ends.
    { MonitorTarsin model(""); }
    EXPECT_EQ(FindWindowA(nullptr, CQorVSTarsin::kMonitorWindowTitle), nullptr);
    EXPECT_EQ(Starts(), std::vector<std::string>{path + "|1"});
}

TEST_F(MonitorHandOver, WithoutAMonitorTheModelIsMadeAtOnceAndAFailedStartIsIgnored) {
    const DWORD start = GetTickCount();
    { MonitorTarsin model("C:\\Program Files\\Varkon\\Tovex\\Missing.exe"); }
    EXPECT_LT(GetTickCount() - start, CQorVSTarsin::kMonitorEndWaitMs);
    EXPECT_TRUE(Starts().empty());
    // The monitor beside the library, by its full path.
    const std::string monitor = MonitorTarsin::DefaultMonitorPath();
    EXPECT_EQ(monitor.substr(monitor.size() - 12), "\\Vellmon.exe");
    EXPECT_EQ(monitor.substr(1, 2), ":\\");
}

}  // namespace
