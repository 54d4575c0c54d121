// The monitor's application object: the start-up checks in their order, the message loop and
// the end. Every "end" of the start-up returns without a message loop. The program's entry hands
// it the first argument and the program's folder; tests run it over a folder of their machine.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/CMainWnd.h"
#include "windows.h"

namespace vellmon {

struct VellmonStart {
    std::optional<std::string> firstArgument;  // none without arguments
    std::string programFolder;                 // a Windows path
    std::string programBaseName = "Vellmon";   // the program's file name without extension
    HINSTANCE instance = nullptr;              // carries bitmap resource 129
};

class CVellmonApp {
public:
    explicit CVellmonApp(VellmonStart start);
    ~CVellmonApp();
    CVellmonApp(const CVellmonApp&) = delete;
    CVellmonApp& operator=(const CVellmonApp&) = delete;

    // The start-up; true when the message loop is to run.
    bool InitInstance();
    // The message loop on this thread; its result (the quit message's code).
    int Run();
    // The end: logs, uninitialises COM; gives the program's exit code.
    int ExitInstance(int loopResult);

    CMainWnd* MainWindow() { return m_window.get(); }

private:
    bool StartUp();
    bool DisabledByProfile() const;
    void RemoveRunValue() const;
    std::string CaptureWindowName() const;
    bool DriverHoldsScanner() const;

    VellmonStart m_start;
    HANDLE m_mutex = nullptr;
    bool m_comInitialized = false;
    std::unique_ptr<CMainWnd> m_window;
};

// The whole program: start-up, message loop when it started, end; the exit code.
int RunVellmon(const VellmonStart& start);

}  // namespace vellmon
