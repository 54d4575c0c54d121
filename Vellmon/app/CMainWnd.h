// The monitor's one window: hidden, never shown, with timer 1 every 500 ms, the device-change
// and console notifications, and the scanner watch it owns. WM_CLOSE destroys it and WM_DESTROY
// ends the message loop, as for a main frame window; the scanner is released when the window
// goes.
#pragma once

#include <string>

#include "bindings/Bindings.h"
#include "watch/CScannerMonitor.h"

namespace vellmon {

class CMainWnd {
public:
    CMainWnd(std::string programFolder, HINSTANCE instance);
    ~CMainWnd();
    CMainWnd(const CMainWnd&) = delete;
    CMainWnd& operator=(const CMainWnd&) = delete;

    // Creates the hidden window, attaches the watch, starts the timer and registers for the
    // console notifications. False, with "throw error(2):CWnd::CreateEx failed" logged, when the
    // window cannot be created.
    bool Create();

    HWND Handle() const { return m_hwnd; }
    CScannerMonitor& Monitor() { return m_monitor; }

    LRESULT OnDeviceChange(WPARAM eventType, LPARAM data);
    void OnTimer(UINT_PTR id);
    LRESULT OnSessionChange(WPARAM event, LPARAM session);
    void OnDestroy();

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    // The procedure's work; the procedure lets no exception out.
    static LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void StartCaptureProgram();

    std::string m_folder;
    HINSTANCE m_instance;
    HWND m_hwnd = nullptr;
    CScannerMonitor m_monitor;
    CWtsapi32Dll m_wts;
};

}  // namespace vellmon
