// The panel window's own thread (PanelWindowThread.h). The window's class keeps the system's
// DefWindowProcA, so a class left behind by an unloaded copy of the library never points into
// it; each window gets the library's procedure when its thread has made it, and the window goes
// with that thread before the library can be unloaded.
#include "PanelWindowThread.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PanelLibraryState.h"

namespace qorpanel {

namespace {

constexpr LPCSTR kPanelWindowClass = "QorPanelWindow";
// Posted to a panel window by StopPanelWindow: destroy yourself and end your thread.
constexpr UINT kClosePanelMessage = WM_APP + 0x33;

using Lock = std::lock_guard<std::mutex>;

PanelLibraryState& State() {
    return PanelLibraryState::Instance();
}

void RegisterPanelClass() {
    WNDCLASSA panelClass{};
    panelClass.lpfnWndProc = DefWindowProcA;
    panelClass.lpszClassName = kPanelWindowClass;
    RegisterClassA(&panelClass);
}

// The notice becomes the call-back of the driver the window was made for, outside the
// library's lock (the driver calls back into the library). Nothing is called once the driver's
// scanner record is deleted.
void CallBackOnDeviceChange(HWND window, WPARAM event, LPARAM data) {
    LPVOID driver = nullptr;
    QorPanelCallbackFunction callback = nullptr;
    {
        Lock lock(State().lock);
        auto found = State().windows.find(window);
        if (found != State().windows.end()) {
            driver = found->second.driver;
        }
        callback = State().callback;
    }
    if (driver == nullptr || callback == nullptr) {
        return;
    }
    const LONG result = callback(driver, window, kCallbackDeviceChange, event, data);
    Lock lock(State().lock);
    State().record.deviceChanges.push_back({window, event, GetCurrentThreadId(), result});
}

LRESULT WINAPI PanelWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DEVICECHANGE:
            CallBackOnDeviceChange(window, wParam, lParam);
            return TRUE;
        case kClosePanelMessage:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            // However the window goes, its thread ends with it.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// What the thread that asks for a window and the window's thread share; the last of the two
// frees it.
struct WindowStart {
    std::string name;
    HANDLE ready = nullptr;  // set once the window exists or cannot be made
    HWND window = nullptr;   // written before `ready` is set
    DWORD error = ERROR_SUCCESS;

    ~WindowStart() {
        if (ready != nullptr) {
            CloseHandle(ready);
        }
    }
};

DWORD WINAPI PanelWindowBody(LPVOID parameter) {
    std::unique_ptr<std::shared_ptr<WindowStart>> held(
        static_cast<std::shared_ptr<WindowStart>*>(parameter));
    const std::shared_ptr<WindowStart> start = *held;
    held.reset();
    HWND window = nullptr;
    try {
        RegisterPanelClass();
        window = CreateWindowExA(0, kPanelWindowClass, start->name.c_str(), WS_POPUP, 0, 0, 400,
                                 300, nullptr, nullptr, nullptr, nullptr);
        if (window != nullptr) {
            SetWindowLongPtrA(window, GWLP_WNDPROC,
                              reinterpret_cast<LONG_PTR>(&PanelWindowProcedure));
            // Known before any notice can reach it; the thread's handle comes from the caller.
            Lock lock(State().lock);
            State().windows[window] = {nullptr, GetCurrentThreadId(), State().scannerInfoDriver};
        } else {
            start->error = GetLastError();
        }
    } catch (...) {
        if (window != nullptr) {
            DestroyWindow(window);
        }
        window = nullptr;
        start->error = ERROR_NOT_ENOUGH_MEMORY;
    }
    start->window = window;
    SetEvent(start->ready);
    if (window == nullptr) {
        return 1;
    }
    // The procedures run inside the window system, which lets no exception out of them.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
    return 0;
}

// Asks a window thread that has not answered to end, waits for it, and closes its handle; the
// handle stays open (and is returned false) while the thread runs on.
bool EndThread(HANDLE thread, DWORD threadId) {
    PostThreadMessageA(threadId, WM_QUIT, 0, 0);
    if (WaitForSingleObject(thread, kWindowThreadPatience) != WAIT_OBJECT_0) {
        return false;
    }
    CloseHandle(thread);
    return true;
}

}  // namespace

HWND StartPanelWindow(LPCSTR name) {
    std::shared_ptr<WindowStart> start;
    std::unique_ptr<std::shared_ptr<WindowStart>> handedOver;
    try {
        start = std::make_shared<WindowStart>();
        start->name = name != nullptr ? name : "";
        handedOver = std::make_unique<std::shared_ptr<WindowStart>>(start);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    start->ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (start->ready == nullptr) {
        return nullptr;
    }
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, &PanelWindowBody, handedOver.get(), 0, &threadId);
    if (thread == nullptr) {
        return nullptr;
    }
    handedOver.release();
    if (WaitForSingleObject(start->ready, kWindowThreadPatience) != WAIT_OBJECT_0) {
        // Too slow: whatever it makes goes with it.
        const bool ended = EndThread(thread, threadId);
        Lock lock(State().lock);
        std::erase_if(State().windows,
                      [threadId](const auto& entry) { return entry.second.threadId == threadId; });
        if (!ended) {
            State().endingThreads.push_back(thread);
        }
        SetLastError(ERROR_TIMEOUT);
        return nullptr;
    }
    HWND window = start->window;
    if (window == nullptr) {
        WaitForSingleObject(thread, kWindowThreadPatience);
        CloseHandle(thread);
        SetLastError(start->error);
        return nullptr;
    }
    Lock lock(State().lock);
    State().windows[window].thread = thread;
    return window;
}

std::optional<bool> StopPanelWindow(HWND window) {
    PanelWindowRecord panel;
    {
        Lock lock(State().lock);
        auto found = State().windows.find(window);
        if (found == State().windows.end()) {
            return std::nullopt;
        }
        panel = found->second;
        // A call-back of the window's own thread destroys it: the thread ends once the
        // call-back has returned, and is waited for at the unload.
        if (panel.threadId == GetCurrentThreadId()) {
            State().windows.erase(found);
            State().endingThreads.push_back(panel.thread);
        }
    }
    if (panel.threadId == GetCurrentThreadId()) {
        return DestroyWindow(window) != FALSE;
    }
    PostMessageA(window, kClosePanelMessage, 0, 0);
    if (WaitForSingleObject(panel.thread, kWindowThreadPatience) != WAIT_OBJECT_0) {
        return false;
    }
    Lock lock(State().lock);
    auto found = State().windows.find(window);
    if (found != State().windows.end() && found->second.thread == panel.thread) {
        CloseHandle(panel.thread);
        State().windows.erase(found);
    }
    return true;
}

void StopAllPanelWindows(PanelLibraryState& state) {
    std::vector<std::pair<HANDLE, DWORD>> running;
    std::vector<HANDLE> ending;
    {
        Lock lock(state.lock);
        for (const auto& [window, panel] : state.windows) {
            running.emplace_back(panel.thread, panel.threadId);
        }
        state.windows.clear();
        ending.swap(state.endingThreads);
    }
    for (const auto& [thread, threadId] : running) {
        EndThread(thread, threadId);
    }
    for (HANDLE thread : ending) {
        WaitForSingleObject(thread, kWindowThreadPatience);
        CloseHandle(thread);
    }
}

}  // namespace qorpanel
