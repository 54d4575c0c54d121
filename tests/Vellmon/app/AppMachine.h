// The monitor's application object in the test's own thread: a machine with the monitor's folder,
// the application made on demand, and the thread's message queue emptied after each test (a
// window destroyed at the end posts its quit message).
#pragma once

#include "MonitorMachine.h"
#include "app/CVellmonApp.h"
#include "app/VellmonNames.h"
#include "tovex/wait_testing.h"

namespace monitortest {

class AppMachine : public MonitorMachine {
protected:
    void SetUp() override {
        MonitorMachine::SetUp();
        clock_.emplace();
    }
    void TearDown() override {
        apps_.clear();
        for (HWND window : windows_)
            DestroyWindow(window);
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        clock_.reset();
        MonitorMachine::TearDown();
    }

    vellmon::CVellmonApp& MakeApp(const char* argument = nullptr) {
        vellmon::VellmonStart start;
        if (argument != nullptr)
            start.firstArgument = argument;
        start.programFolder = kFolder;
        start.instance = GetModuleHandleA(nullptr);
        apps_.push_back(std::make_unique<vellmon::CVellmonApp>(start));
        return *apps_.back();
    }
    // A top-level window of this thread with `title`, gone after the test.
    HWND OpenWindow(const std::string& title) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "MonitorTestWindow";
        RegisterClassA(&windowClass);
        const HWND window =
            CreateWindowExA(0, "MonitorTestWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 10,
                            10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(window, nullptr);
        windows_.push_back(window);
        return window;
    }
    // Dispatches what the thread's queue holds now.
    static void Pump() {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                break;
            DispatchMessageA(&message);
        }
    }

    std::optional<tovex::platform::AutoAdvancingClock> clock_;
    std::vector<std::unique_ptr<vellmon::CVellmonApp>> apps_;
    std::vector<HWND> windows_;
};

}  // namespace monitortest
