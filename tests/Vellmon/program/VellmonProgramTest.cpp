// The monitor program itself, across processes: installed beside the low-level driver with
// ScannerDevice serving the scanner, it shows Ready on the display, a key press starts the
// capture program and the monitor lets the scanner go and ends with 0, after which lldtool takes
// the scanner; "CLOSE" ends a running copy. Every wait is bounded and waits for an event.
#include <png.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "MonitorMachine.h"
#include "app/VellmonNames.h"
#include "support/HelperProcess.h"

namespace {

using monitortest::MonitorMachine;
using tovex::test::HelperProcess;
using tovex::test::ProgramRun;
using tovex::test::RunProgram;

class VellmonProgram : public MonitorMachine {
protected:
    void SetUp() override {
        MonitorMachine::SetUp();
        ASSERT_TRUE(tovex::test::InstallBuilt("Vellmon",
                                              std::string(monitortest::kFolder) + "\\Vellmon.exe"));
        Register();
    }
    static std::filesystem::path Installed(const char* name) {
        return tovex::test::TemporaryMachine::MachineFolder(monitortest::kFolder) / name;
    }
    // Waits (at most the helpers' patience) until `condition` holds.
    template <class Condition>
    static bool Eventually(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + tovex::test::kHelperPatience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Closes the capture program's window and waits for its process to end.
    static void CloseCaptureProgram(HWND window) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
        ASSERT_NE(process, nullptr);
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
        CloseHandle(process);
    }
    // The display picture ScannerDevice wrote (4 x 4 pixels a dot, dark = ink), as rows of '#'
    // for dark and '.' for light dots; empty when it cannot be read.
    static std::vector<std::string> DisplayRows(const std::filesystem::path& file) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, file.c_str()))
            return {};
        image.format = PNG_FORMAT_GRAY;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) ||
            image.width != 160 * 4 || image.height != 32 * 4)
            return {};
        std::vector<std::string> rows(32, std::string(160, '.'));
        for (unsigned y = 0; y < 32; ++y) {
            for (unsigned x = 0; x < 160; ++x) {
                if (pixels[(y * 4 + 1) * image.width + x * 4 + 1] < 128)
                    rows[y][x] = '#';
            }
        }
        return rows;
    }
};

TEST_F(VellmonProgram, AKeyPressHandsTheScannerOverAndTheMonitorEnds) {
    const auto display = Scratch() / "display.png";
    HelperProcess device("ScannerDevice",
                         {"--port", "0", "--commands", "--display-png", display.string()});
    ASSERT_EQ(device.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    HelperProcess monitor(Installed("Vellmon.exe"), {});
    ASSERT_TRUE(monitor.Started());

    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(display); }));
    const std::vector<std::string> shown = DisplayRows(display);
    ASSERT_EQ(shown.size(), 32u);
    for (unsigned y = 0; y < 32; ++y) {
        std::string expected = monitortest::ReadyPictureRows()[y].substr(0, 160);
        for (char& dot : expected)
            dot = dot == '.' ? '#' : '.';  // white in the picture is ink on the display
        EXPECT_EQ(shown[y], expected) << "row " << y;
    }
    ASSERT_TRUE(Eventually([] { return Logged("CVellmonApp::InitInstance() end"); }));

    ASSERT_TRUE(device.WriteLine("press 3"));
    EXPECT_EQ(device.ReadLine(), "pressed 3");
    EXPECT_EQ(monitor.Wait(), 0);
    EXPECT_TRUE(Logged("scanner is released."));
    EXPECT_TRUE(Logged("CVellmonApp::ExitInstance() end"));

    HWND capture = nullptr;
    ASSERT_TRUE(Eventually([&] {
        capture = FindWindowA(nullptr, "Pictoro Tovex Sorvelta");
        return capture != nullptr;
    }));
    std::ifstream log(TemporaryFile("Pemblik.log"));
    std::string line;
    EXPECT_TRUE(std::getline(log, line));
    EXPECT_NE(line.find("started:"), std::string::npos) << line;
    CloseCaptureProgram(capture);

    const ProgramRun init =
        RunProgram("lldtool", {"--library", "KLDV3150.dll", "--port", "0", "init"});
    EXPECT_EQ(init.exitCode, 0) << init.errors;
}

TEST_F(VellmonProgram, WithoutTheCaptureProgramAPressKeepsTheMonitorWatching) {
    HelperProcess device("ScannerDevice", {"--port", "0", "--commands"});
    ASSERT_EQ(device.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    HelperProcess monitor(Installed("Vellmon.exe"), {});
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(Eventually([] { return Logged("CVellmonApp::InitInstance() end"); }));
    std::filesystem::remove(Installed("Pemblik.exe"));

    const std::string failed = "CreateProcess (Sorvelta) error 0x80070002";
    ASSERT_TRUE(device.WriteLine("press 3"));
    EXPECT_EQ(device.ReadLine(), "pressed 3");
    ASSERT_TRUE(Eventually([&] { return Logged(failed); }));
    // Still attached and watching: the next press is seen too.
    ASSERT_TRUE(device.WriteLine("press 4"));
    EXPECT_EQ(device.ReadLine(), "pressed 4");
    ASSERT_TRUE(Eventually([&] {
        int failures = 0;
        for (const std::string& entry : LogEntries())
            failures += entry == failed ? 1 : 0;
        return failures == 2;
    }));
    EXPECT_FALSE(Logged("scanner is released."));

    const ProgramRun close = RunProgram(Installed("Vellmon.exe"), {"CLOSE"});
    EXPECT_EQ(close.exitCode, 0) << close.errors;
    EXPECT_EQ(monitor.Wait(), 0);
}

TEST_F(VellmonProgram, ADeviceServerStoppingAndStartingMakesItReleaseAndAttach) {
    const auto display = Scratch() / "display.png";
    std::optional<HelperProcess> device;
    device.emplace("ScannerDevice",
                   std::vector<std::string>{"--port", "0", "--display-png", display.string()});
    ASSERT_EQ(device->ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    HelperProcess monitor(Installed("Vellmon.exe"), {});
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(display); }));

    // The server announces its end: the monitor lets the scanner go.
    ASSERT_EQ(kill(device->Id(), SIGTERM), 0);
    EXPECT_EQ(device->Wait(), 0);
    ASSERT_TRUE(
        Eventually([] { return Logged("CScannerMonitor::connected() end NOT connected)"); }));
    std::filesystem::remove(display);

    // And its start: the monitor takes the scanner again and shows its picture.
    device.emplace("ScannerDevice",
                   std::vector<std::string>{"--port", "0", "--display-png", display.string()});
    ASSERT_EQ(device->ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(display); }));

    const ProgramRun close = RunProgram(Installed("Vellmon.exe"), {"CLOSE"});
    EXPECT_EQ(close.exitCode, 0) << close.errors;
    EXPECT_EQ(monitor.Wait(), 0);
}

TEST_F(VellmonProgram, CloseEndsARunningCopy) {
    HelperProcess monitor(Installed("Vellmon.exe"), {});
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(Eventually([] { return FindWindowA(nullptr, vellmon::kWindowTitle) != nullptr; }));
    const ProgramRun close = RunProgram(Installed("Vellmon.exe"), {"CLOSE"});
    EXPECT_EQ(close.exitCode, 0) << close.errors;
    EXPECT_EQ(monitor.Wait(), 0);
    EXPECT_EQ(FindWindowA(nullptr, vellmon::kWindowTitle), nullptr);
}

TEST_F(VellmonProgram, ACopyInTheBuildFolderFindsNoCaptureProgram) {
    const ProgramRun run = RunProgram("Vellmon", {});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(Logged("Sorvelta is not installed."));
}

}  // namespace
