// A fresh machine for each test of the window system: its own root and runtime folders (so
// windows announced by one test never meet another's), no message box answers or held keys
// left from before, the clock at real speed, and the test's window classes and queued
// messages gone afterwards. Also a window procedure that records what it is sent.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TemporaryMachine.h"
#include "tovex/clock.h"
#include "tovex/ui_testing.h"
#include "windows.h"

// What recording windows were sent, in order, from any thread.
class MessageRecord {
public:
    static MessageRecord& Instance() {
        static MessageRecord record;
        return record;
    }
    void Add(HWND window, UINT message) {
        std::lock_guard lock(lock_);
        entries_.emplace_back(window, message);
    }
    std::vector<std::pair<HWND, UINT>> Entries() {
        std::lock_guard lock(lock_);
        return entries_;
    }
    // The messages in `wanted`, in the order they came, with their windows.
    std::vector<std::pair<HWND, UINT>> Only(std::vector<UINT> wanted) {
        std::vector<std::pair<HWND, UINT>> picked;
        for (const auto& entry : Entries()) {
            if (std::find(wanted.begin(), wanted.end(), entry.second) != wanted.end())
                picked.push_back(entry);
        }
        return picked;
    }
    void Clear() {
        std::lock_guard lock(lock_);
        entries_.clear();
    }

private:
    std::mutex lock_;
    std::vector<std::pair<HWND, UINT>> entries_;
};

inline LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    MessageRecord::Instance().Add(window, message);
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowMachine : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        MessageRecord::Instance().Clear();
    }

    void TearDown() override {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        // No procedure may end in an exception unnoticed.
        EXPECT_EQ(tovex::platform::ProceduresThatThrew(), 0);
        for (const std::string& name : classes_)
            UnregisterClassA(name.c_str(), nullptr);
    }

    // Registers a class of this test's own (unregistered after the test); returns its name.
    std::string RegisterTestClass(WNDPROC procedure = RecordingProcedure, int extraBytes = 0) {
        const std::string name =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(classes_.size());
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.cbWndExtra = extraBytes;
        windowClass.lpszClassName = name.c_str();
        EXPECT_NE(RegisterClassA(&windowClass), 0) << "error " << GetLastError();
        classes_.push_back(name);
        return name;
    }

    static HWND CreateTopLevel(const std::string& className, const char* title = "",
                               LPVOID parameter = nullptr) {
        return CreateWindowExA(0, className.c_str(), title, WS_OVERLAPPEDWINDOW, 10, 20, 300, 200,
                               nullptr, nullptr, nullptr, parameter);
    }

    static HWND CreateChild(const std::string& className, HWND parent, int id, int x = 0,
                            int y = 0) {
        return CreateWindowExA(0, className.c_str(), "", WS_CHILD | WS_VISIBLE, x, y, 50, 40,
                               parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                               nullptr);
    }

private:
    std::vector<std::string> classes_;
};
