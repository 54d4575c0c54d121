// The warm-up window the virtual scanner asks for while the lamp warms up: kind 1 shows it
// (once), kind 2 closes it. It lives on the thread that asked for it; a close asked from another
// thread is posted to it.
#include "logs/DriverLog.h"
#include "helpers/CSectionLock.h"
#include "model/SDK_VobC.h"

namespace {

constexpr const char* WarmUpClassName = "QorProgressAnimationClass";
constexpr const char* WarmUpCaption = "Warming up...";
// 201 x 15 dialog units at 8 points.
constexpr int WarmUpWidth = 302;
constexpr int WarmUpHeight = 45;

// The class is registered once per process; a class registered by someone else serves too.
bool RegisterWarmUpClass() {
    WNDCLASSA windowClass{};
    if (GetClassInfoA(nullptr, WarmUpClassName, &windowClass))
        return true;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = WarmUpClassName;
    return RegisterClassA(&windowClass) != 0 ||
           GetClassInfoA(nullptr, WarmUpClassName, &windowClass);
}

}  // namespace

void WINAPI SDK_VobC::VirtualScanWarmUpCallback(int kind, void* context) {
    auto* driver = static_cast<SDK_VobC*>(context);
    if (driver == nullptr)
        return;
    VirtualScannerState& state = driver->m_VirtualScan;
    CSectionLock lock(&state.m_csWarmUp);
    if (kind == 1) {
        if (state.m_hWarmUpWindow != nullptr && IsWindow(state.m_hWarmUpWindow))
            return;
        state.m_hWarmUpWindow = nullptr;
        if (!RegisterWarmUpClass())
            return;
        state.m_hWarmUpWindow = CreateWindowExA(WS_EX_TOPMOST, WarmUpClassName, WarmUpCaption,
                                                WS_POPUP | WS_VISIBLE | WS_CAPTION, CW_USEDEFAULT,
                                                CW_USEDEFAULT, WarmUpWidth, WarmUpHeight,
                                                GetActiveWindow(), nullptr, nullptr, nullptr);
    } else if (kind == 2) {
        HWND window = state.m_hWarmUpWindow;
        state.m_hWarmUpWindow = nullptr;
        if (window == nullptr || !IsWindow(window))
            return;
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
            DestroyWindow(window);
        else
            PostMessageA(window, WM_CLOSE, 0, 0);
    } else {
        DriverLogPrintf("VirtualScanWarmUpCallback: dwFlag is invalid (%d)", kind);
    }
}

HWND SDK_VobC::WarmUpWindow() {
    CSectionLock lock(&m_VirtualScan.m_csWarmUp);
    return m_VirtualScan.m_hWarmUpWindow;
}
