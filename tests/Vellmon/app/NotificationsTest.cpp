// The monitor's window at work over the simulated scanner, on the test clock: device-tree changes
// release a scanner that went and attach one that came, other device events are only logged,
// console disconnects release and connects attach, and a key press hands the scanner over to the
// capture program, after which the monitor ends with 0.
#include <chrono>
#include <thread>

#include "app/AppMachine.h"
#include "dbt.h"
#include "support/HelperProcess.h"
#include "tovex/ui_testing.h"
#include "wtsapi32.h"

namespace {

using monitortest::AppMachine;

class MonitorWindow : public AppMachine {
protected:
    // Register and PlugInScanner must come before this call for the monitor to be attached on
    // return. The reference stays valid until TearDown, because apps_ holds the application
    // through a unique_ptr.
    vellmon::CVellmonApp& Start() {
        vellmon::CVellmonApp& app = MakeApp();
        EXPECT_TRUE(app.InitInstance());
        return app;
    }
    // SendMessageA returns only after the window procedure has handled the message, so a test can
    // check the monitor and the log on the next line without pumping the queue.
    static void Send(vellmon::CVellmonApp& app, UINT message, WPARAM wParam, LPARAM lParam = 0) {
        SendMessageA(app.MainWindow()->Handle(), message, wParam, lParam);
    }
};

TEST_F(MonitorWindow, DeviceTreeChangesReleaseAndAttach) {
    Register();
    PlugInScanner();
    vellmon::CVellmonApp& app = Start();
    vellmon::CScannerMonitor& monitor = app.MainWindow()->Monitor();
    ASSERT_TRUE(monitor.attached());
    EXPECT_TRUE(tovex::platform::IsRegisteredForSessionNotifications(app.MainWindow()->Handle()));
    EXPECT_TRUE(Logged("m_wts.WTSRegisterSessionNotification 1"));

    scanner_->Unplug();
    // The test never calls Pump, so the monitor is driven by the messages sent by hand.
    // DBT_DEVNODES_CHANGED is 7 and lParam is 0, hence "(7, 0x0)" in the log.
    Send(app, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_FALSE(monitor.attached());
    EXPECT_TRUE(Logged("CMainWnd::OnDeviceChange(7, 0x0) start"));
    EXPECT_TRUE(Logged("DBT_DEVNODES_CHANGED"));
    EXPECT_TRUE(Logged("OnDBT_DEVNODES_CHANGED() end"));

    ASSERT_TRUE(scanner_->Replug());
    // 0x8000 is DBT_DEVICEARRIVAL. The scanner is back by now, so a monitor that acted on this
    // event would attach and fail the next check.
    Send(app, WM_DEVICECHANGE, 0x8000);
    EXPECT_FALSE(monitor.attached()) << "only a device-tree change acts";
    EXPECT_TRUE(Logged("DBT_DEVICEARRIVAL"));
    Send(app, WM_DEVICECHANGE, 0x1234);
    EXPECT_TRUE(Logged("unknown nEventType"));
    // The same event that released the scanner now attaches it; the outcome depends on whether the
    // scanner is present.
    Send(app, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_TRUE(monitor.attached());
}

TEST_F(MonitorWindow, TheScannerGoingAndComingIsAnnouncedToTheWindow) {
    Register();
    PlugInScanner();
    vellmon::CVellmonApp& app = Start();
    vellmon::CScannerMonitor& monitor = app.MainWindow()->Monitor();
    ASSERT_TRUE(monitor.attached());
    scanner_->Unplug();
    // Nothing is sent by hand here: unplugging and replugging themselves must lead to the
    // device-change message, which is handled while the queue is pumped.
    Pump();
    EXPECT_FALSE(monitor.attached());
    EXPECT_TRUE(Logged("OnDBT_DEVNODES_CHANGED() start"));
    ASSERT_TRUE(scanner_->Replug());
    Pump();
    EXPECT_TRUE(monitor.attached()) << "attached again without a restart";
}

TEST_F(MonitorWindow, ConsoleDisconnectReleasesAndConnectAttaches) {
    Register();
    PlugInScanner();
    vellmon::CVellmonApp& app = Start();
    vellmon::CScannerMonitor& monitor = app.MainWindow()->Monitor();
    ASSERT_TRUE(monitor.attached());
    Send(app, WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT, 1);
    EXPECT_FALSE(monitor.attached());
    EXPECT_TRUE(Logged("WTS_CONSOLE_DISCONNECT end"));
    // A lock arriving while the scanner is released must leave it released; the event leaves only
    // its start and end lines in the log.
    Send(app, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1);
    EXPECT_FALSE(monitor.attached());
    EXPECT_TRUE(Logged("WTS_SESSION_LOCK start"));
    EXPECT_TRUE(Logged("WTS_SESSION_LOCK end"));
    Send(app, WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 1);
    EXPECT_TRUE(monitor.attached());
    EXPECT_TRUE(Logged("WTS_CONSOLE_CONNECT end"));
}

TEST_F(MonitorWindow, AKeyPressHandsTheScannerToTheCaptureProgram) {
    Register();
    PlugInScanner();
    vellmon::CVellmonApp& app = Start();
    ASSERT_TRUE(app.MainWindow()->Monitor().attached());
    // The handle is kept because the window is destroyed during Run and is still asked about
    // afterwards.
    const HWND window = app.MainWindow()->Handle();
    ASSERT_TRUE(Device().PressKey(3));
    EXPECT_EQ(app.Run(), 0);  // the timer sees the press, starts Pemblik and closes the window
    EXPECT_EQ(app.ExitInstance(0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(Logged("button is pressed."));
    EXPECT_TRUE(Logged("scanner is released."));
    EXPECT_TRUE(Logged("PostMessage(WM_CLOSE)"));
    EXPECT_FALSE(tovex::platform::IsRegisteredForSessionNotifications(window));

    // Another client takes the scanner at once.
    vellmon::CLLDDll other(monitortest::kFolder);
    // These calls show that the monitor really let go: finding and initialising the driver must
    // succeed while the monitor's application object still exists.
    ASSERT_EQ(other.load(), 0u);
    EXPECT_EQ(other.FindScannerEx("\\\\.\\usbscan0"), 1);
    EXPECT_EQ(other.InitializeDriver(), 1);
    // The binding terminates the driver in its destructor when this flag is set, so the test sets
    // it after its own successful InitializeDriver.
    other.m_driverInitialized = true;

    // The capture program started: its line in Pemblik.log and its window, which the test closes.
    clock_.reset();
    // The capture program is a separate process, so the wait runs on the steady clock, looking for
    // the window every 5 ms until kHelperPatience is used up.
    const auto deadline = std::chrono::steady_clock::now() + tovex::test::kHelperPatience;
    HWND capture = nullptr;
    while (capture == nullptr && std::chrono::steady_clock::now() < deadline) {
        capture = FindWindowA(nullptr, "Pictoro Tovex Sorvelta");
        if (capture == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(capture, nullptr);
    std::ifstream log(TemporaryFile("Pemblik.log"));
    std::string line;
    EXPECT_TRUE(std::getline(log, line));
    EXPECT_NE(line.find("started:"), std::string::npos) << line;
    DWORD processId = 0;
    GetWindowThreadProcessId(capture, &processId);
    // SYNCHRONIZE is the right needed for waiting. The handle is opened before WM_CLOSE is posted,
    // while the process is sure to have its window; afterwards it could already be gone.
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    ASSERT_NE(process, nullptr);
    PostMessageA(capture, WM_CLOSE, 0, 0);
    // Waits for the process itself to end, not just its window, so that it does not outlive the
    // test; a timeout would give WAIT_TIMEOUT and fail.
    EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
    CloseHandle(process);
}

}  // namespace
