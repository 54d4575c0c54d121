// An exception leaving a window or timer procedure ends where the window system called the
// procedure: SendMessageA and DispatchMessageA answer 0, the caller goes on, and the count of
// procedures that threw tells the test.
#include <stdexcept>

#include "WindowTestMachine.h"

namespace {

using ProcedureExceptions = WindowMachine;

LRESULT CALLBACK ThrowingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP)
        throw std::runtime_error("procedure failed");
    if (message == WM_APP + 1)
        throw 42;
    return DefWindowProcA(window, message, wParam, lParam);
}

VOID CALLBACK ThrowingTimer(HWND, UINT, UINT_PTR, DWORD) {
    throw std::logic_error("timer failed");
}

}  // namespace

TEST_F(ProcedureExceptions, AreCaughtWhereTheWindowSystemCalledTheProcedure) {
    const std::string name = RegisterTestClass(ThrowingProcedure);
    HWND window = CreateTopLevel(name);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageA(window, WM_APP, 0, 0), 0);
    EXPECT_EQ(SendMessageA(window, WM_APP + 1, 0, 0), 0);
    ASSERT_TRUE(PostMessageA(window, WM_APP, 0, 0));
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, window, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&message), 0);
    const MSG timer{window, WM_TIMER, 9, reinterpret_cast<LPARAM>(ThrowingTimer), 0, {}};
    ASSERT_NE(SetTimer(window, 9, 1000, ThrowingTimer), 0u);
    EXPECT_EQ(DispatchMessageA(&timer), 0);
    KillTimer(window, 9);
    EXPECT_EQ(tovex::platform::ProceduresThatThrew(), 4);
    // The window still works.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(SetWindowTextA(window, "still here"));
    DestroyWindow(window);
    tovex::platform::ResetUserInterface();
    EXPECT_EQ(tovex::platform::ProceduresThatThrew(), 0);
}
