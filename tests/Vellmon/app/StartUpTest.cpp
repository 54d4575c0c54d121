// The monitor's start-up, one machine prepared per case: the disable switch, "CLOSE", a second
// copy, the Run value and its pause, a missing capture program, a running capture application,
// the driver's busy mutex and a stale last error; the outcome is either no window or the hidden
// window with its title and a running timer, with the start-up's log lines.
#include "app/AppMachine.h"
#include "support/ParameterNames.h"

namespace {

using monitortest::AppMachine;

// StartCase takes a StartUp& in its prepare function while StartUp derives from a template over
// StartCase; this declaration breaks the circle.
class StartUp;

// One start-up scenario. prepare is a plain function pointer, so only lambdas without captures
// fit, and they reach the machine through the fixture passed in. A null argument leaves
// firstArgument at its default.
struct StartCase {
    const char* title;
    const char* argument;
    void (*prepare)(StartUp& test);
    bool starts;
    const char* logged;  // an entry the log must hold, or null
    ULONGLONG pause;     // milliseconds the start-up waits
};
// googletest finds this overload by argument-dependent lookup and uses it to print the case by its
// title.
void PrintTo(const StartCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// The preparation steps are public because the lambdas in the case table call them from outside
// the class.
class StartUp : public AppMachine, public ::testing::WithParamInterface<StartCase> {
public:
    void Disable() { SetDword(HKEY_CURRENT_USER, vellmon::kProfileKey, vellmon::kDisableValue, 1); }
    // Stores the same value name as Disable but as REG_SZ; the matching case expects the monitor
    // to start regardless.
    void DisableAsText() {
        SetText(HKEY_CURRENT_USER, vellmon::kProfileKey, vellmon::kDisableValue, "1");
    }
    void AddRunValue() {
        SetText(HKEY_LOCAL_MACHINE, vellmon::kRunKey, "Vellmon", "C:\\Vellmon.exe");
    }
    // Deletes the file on the host, under the folder that stands for the monitor's folder on the
    // machine.
    void RemoveCaptureProgram() {
        std::filesystem::remove(tovex::test::TemporaryMachine::MachineFolder(monitortest::kFolder) /
                                "Pemblik.exe");
    }
    void OpenDefaultCaptureWindow() { OpenWindow("Pictoro Tovex Sorvelta"); }
    void OpenNamedCaptureWindow() {
        // The name written is 8 + 70 = 78 characters, while the window's title is 8 + 55 = 63. The
        // start-up finds the window only if it looks for the name cut to 63.
        WriteCaptureName("Capture " + std::string(70, 'w'));
        OpenWindow("Capture " + std::string(55, 'w'));  // cut at 63 characters
    }
    // A window with the default title is open, but the settings file names another. The start must
    // go on, which shows that the configured name replaces the default instead of adding to it.
    void OpenOtherWindowOnly() {
        WriteCaptureName("Elsewhere");
        OpenWindow("Pictoro Tovex Sorvelta");
    }
    void HoldDriverMutex() {
        // The mutex is created without being owned; its existence is what the start-up detects. It
        // lasts as long as a handle is open, so busy_ keeps it until TearDown.
        busy_ = CreateMutexA(nullptr, FALSE, vellmon::kDriverBusyMutex);
        ASSERT_NE(busy_, nullptr);
    }
    // CreateMutexA reports an existing name through this same error code, so a leftover one must
    // not be mistaken for a second copy.
    void LeaveStaleError() { SetLastError(ERROR_ALREADY_EXISTS); }

    void TearDown() override {
        if (busy_ != nullptr)
            CloseHandle(busy_);
        AppMachine::TearDown();
    }

private:
    static void WriteCaptureName(const std::string& name) {
        // The full path matters: given a bare file name, WritePrivateProfileStringA would use the
        // Windows folder.
        const std::string file = std::string(monitortest::kFolder) + "\\Tovex_ScannerCtrl.ini";
        ASSERT_TRUE(WritePrivateProfileStringA("EventCtrl", "WindowNameForVellmon", name.c_str(),
                                               file.c_str()));
    }
    HANDLE busy_ = nullptr;
};

TEST_P(StartUp, EndsOrOpensTheHiddenWindow) {
    const StartCase& entry = GetParam();
    // Runs before the application is made, so the start-up sees the registry, files, windows and
    // last error of this case.
    entry.prepare(*this);
    vellmon::CVellmonApp& app = MakeApp(entry.argument);
    const ULONGLONG before = GetTickCount64();
    EXPECT_EQ(app.InitInstance(), entry.starts);
    // An exact comparison is possible because the fixture's test clock is in place: 5000 ms for
    // the Run value case and 0 for the others.
    EXPECT_EQ(GetTickCount64() - before, entry.pause);
    EXPECT_TRUE(Logged("CVellmonApp::InitInstance() start"));
    EXPECT_TRUE(Logged("//                 Vellmon.exe log result                 //"));
    if (entry.logged != nullptr) {
        EXPECT_TRUE(Logged(entry.logged)) << entry.logged;
    }
    // FindWindowA also finds hidden windows, so null means that no window was made, not that it is
    // merely invisible.
    const HWND window = FindWindowA(nullptr, vellmon::kWindowTitle);
    EXPECT_EQ(window != nullptr, entry.starts);
    EXPECT_EQ(Logged("CVellmonApp::InitInstance() end"), entry.starts);
    if (entry.starts) {
        ASSERT_NE(app.MainWindow(), nullptr);
        EXPECT_EQ(window, app.MainWindow()->Handle());
        EXPECT_FALSE(IsWindowVisible(window));
        // Lets the timer fall due. The peek leaves the message in the queue; had there been none,
        // tick would stay zeroed and the id check against 1 would fail too.
        Sleep(500);
        MSG tick{};
        EXPECT_TRUE(PeekMessageA(&tick, window, WM_TIMER, WM_TIMER, PM_NOREMOVE));
        EXPECT_EQ(tick.wParam, 1u);
    }
    // Called after refused starts as well, so ExitInstance must cope with an application that
    // never opened its window.
    EXPECT_EQ(app.ExitInstance(0), 0);
    EXPECT_TRUE(Logged("CVellmonApp::ExitInstance() end"));
}

// A null log entry means the case checks only the outcome and the pause. The argument is given as
// "CLOSE" and "close" here and as "Close" in CloseEndsTheRunningCopy, so its letter case must not
// matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUp,
    ::testing::Values(
        StartCase{"starts", nullptr, [](StartUp&) {}, true, "Sorvelta is not running.", 0},
        StartCase{"another first argument starts", "open", [](StartUp&) {}, true,
                  "CheckMutex return false", 0},
        StartCase{"disable ends", nullptr, [](StartUp& fixture) { fixture.Disable(); }, false,
                  nullptr, 0},
        StartCase{"disable ends before CLOSE", "CLOSE", [](StartUp& fixture) { fixture.Disable(); },
                  false, nullptr, 0},
        StartCase{"disable as text reads as 0", nullptr,
                  [](StartUp& fixture) { fixture.DisableAsText(); }, true, nullptr, 0},
        StartCase{"CLOSE without a running copy", "close", [](StartUp&) {}, false, nullptr, 0},
        StartCase{"Run value deleted then a pause", nullptr,
                  [](StartUp& fixture) { fixture.AddRunValue(); }, true, nullptr, 5000},
        StartCase{"capture program missing", nullptr,
                  [](StartUp& fixture) { fixture.RemoveCaptureProgram(); }, false,
                  "Sorvelta is not installed.", 0},
        StartCase{"capture window with the default title", nullptr,
                  [](StartUp& fixture) { fixture.OpenDefaultCaptureWindow(); }, false,
                  "Sorvelta is running.", 0},
        StartCase{"capture window with the settings file title", nullptr,
                  [](StartUp& fixture) { fixture.OpenNamedCaptureWindow(); }, false,
                  "Sorvelta is running.", 0},
        StartCase{"a window of another title", nullptr,
                  [](StartUp& fixture) { fixture.OpenOtherWindowOnly(); }, true,
                  "event ctrl window name is Elsewhere", 0},
        StartCase{"driver holds the scanner", nullptr,
                  [](StartUp& fixture) { fixture.HoldDriverMutex(); }, false,
                  "Tovex Driver is already loaded.", 0},
        StartCase{"a stale last error", nullptr,
                  [](StartUp& fixture) { fixture.LeaveStaleError(); }, true,
                  "CheckMutex \"QOR_MUTEX_Tovex-Varkon Tovex\"", 0}),
    tovex::test::TitleName());

TEST_F(AppMachine, TheRunValueIsDeletedOnce) {
    SetText(HKEY_LOCAL_MACHINE, vellmon::kRunKey, "Vellmon", "C:\\Vellmon.exe");
    SetText(HKEY_LOCAL_MACHINE, vellmon::kRunKey, "Other", "C:\\Other.exe");
    EXPECT_TRUE(MakeApp().InitInstance());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, vellmon::kRunKey, 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // With null buffers the query only asks whether the value exists. "Other" must survive, so
    // deleting the whole key would fail the test.
    EXPECT_EQ(RegQueryValueExA(key, "Vellmon", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExA(key, "Other", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(AppMachine, ASecondCopyEndsAtTheMutex) {
    vellmon::CVellmonApp& first = MakeApp();
    ASSERT_TRUE(first.InitInstance());
    vellmon::CVellmonApp& second = MakeApp();
    // Both copies live in one process and thread. That is enough, because a named mutex reports
    // that it already exists within the same process too.
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.MainWindow(), nullptr);
    EXPECT_NE(IsWindow(first.MainWindow()->Handle()), FALSE) << "the first copy is untouched";
}

TEST_F(AppMachine, CloseEndsTheRunningCopy) {
    vellmon::CVellmonApp& running = MakeApp();
    ASSERT_TRUE(running.InitInstance());
    const HWND window = running.MainWindow()->Handle();
    EXPECT_FALSE(MakeApp("Close").InitInstance());
    // The closing copy returns without starting. Run can come back only because that copy caused
    // the first window to close; otherwise the loop would go on waiting for messages.
    EXPECT_EQ(running.Run(), 0) << "WM_CLOSE ends the loop";
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
