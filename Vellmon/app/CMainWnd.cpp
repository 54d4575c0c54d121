// The monitor's hidden window (CMainWnd.h): its class, its procedure and the handlers of the
// timer, device-change and console notifications.
#include "app/CMainWnd.h"

#include "app/VellmonNames.h"
#include "dbt.h"
#include "log/LogPrint.h"
#include "wtsapi32.h"

namespace vellmon {
namespace {

// Runs a hidden window that turns Windows notifications into calls on the scanner watch it owns.
// Create makes the window and hands over the object pointer, which Dispatch stores on WM_NCCREATE
// and uses to route later messages to the handlers. Device-node changes and a console connect
// attach the watch, and a console disconnect releases it. The timer polls the scanner's button,
// and a press starts the capture program, releases the scanner and posts WM_CLOSE. Destruction
// runs in two steps: WM_DESTROY unregisters and ends the message loop, then WM_NCDESTROY detaches
// the object and unloads the session library.
const char* DeviceEventName(WPARAM eventType) {
    switch (eventType) {
        case 0x7:
            return "DBT_DEVNODES_CHANGED";
        case 0x17:
            return "DBT_QUERYCHANGECONFIG";
        case 0x18:
            return "DBT_CONFIGCHANGED";
        case 0x19:
            return "DBT_CONFIGCHANGECANCELED";
        case 0x8000:
            return "DBT_DEVICEARRIVAL";
        case 0x8001:
            return "DBT_DEVICEQUERYREMOVE";
        case 0x8002:
            return "DBT_DEVICEQUERYREMOVEFAILED";
        case 0x8003:
            return "DBT_DEVICEREMOVEPENDING";
        case 0x8004:
            return "DBT_DEVICEREMOVECOMPLETE";
        case 0x8005:
            return "DBT_DEVICETYPESPECIFIC";
        case 0x8006:
            return "DBT_CUSTOMEVENT";
        case 0xFFFF:
            return "DBT_USERDEFINED";
        default:
            return "unknown nEventType";
    }
}

bool RegisterWindowClass(HINSTANCE instance, WNDPROC WindowProcedure) {
    WNDCLASSA windowClass{};
    // Registering a name twice for one instance fails, so a class that is already there counts as
    // success. This lets a second window be created in the same process.
    if (GetClassInfoA(instance, kWindowClass, &windowClass))
        return true;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassA(&windowClass) != 0;
}

}  // namespace

// The folder is copied into m_folder first and moved into the watch afterwards. That relies on
// m_folder being declared before m_monitor, since members are initialised in the order of their
// declaration.
CMainWnd::CMainWnd(std::string programFolder, HINSTANCE instance)
    : m_folder(programFolder),
      m_instance(instance),
      m_monitor(std::move(programFolder), instance) {}

CMainWnd::~CMainWnd() {
    // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, while the members they
    // use still exist. It must run on the thread that created the window. After an ordinary close
    // m_hwnd is already null and nothing is left to do.
    if (m_hwnd != nullptr)
        DestroyWindow(m_hwnd);
}

bool CMainWnd::Create() {
    if (!RegisterWindowClass(m_instance, &WindowProcedure))
        return false;
    // The last argument carries this object to WM_NCCREATE, where Dispatch also sets m_hwnd. The
    // handlers can therefore rely on the handle before this call returns.
    const HWND window = CreateWindowExA(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                        nullptr, nullptr, m_instance, this);
    if (window == nullptr)
        return false;
    ShowWindow(window, SW_HIDE);
    m_monitor.attach();
    SetTimer(window, kTimerId, kTimerMilliseconds, nullptr);
    // Session notifications are optional. If the library or its function is missing, this is only
    // logged and Create still succeeds; the watch then reacts to the timer and device changes
    // alone.
    const DWORD code = m_wts.load();
    if (code != 0)
        LogPrint("m_wts.load error 0x%x", static_cast<unsigned>(code));
    const BOOL registered =
        m_wts.WTSRegisterSessionNotification != nullptr
            ? m_wts.WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION)
            : FALSE;
    LogPrint("m_wts.WTSRegisterSessionNotification %d", registered);
    return true;
}

LRESULT CALLBACK CMainWnd::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    // A C++ exception must not pass through the system code that calls a window procedure. A
    // message whose handler throws gets the default treatment instead.
    try {
        return Dispatch(window, message, wParam, lParam);
    } catch (...) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CMainWnd::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<CMainWnd*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_hwnd = window;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    auto* self = reinterpret_cast<CMainWnd*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Windows sends some messages before WM_NCCREATE, such as WM_GETMINMAXINFO, and the pointer is
    // also cleared on WM_NCDESTROY. In both cases there is no object to call.
    if (self == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_DEVICECHANGE:
            return self->OnDeviceChange(wParam, lParam);
        case WM_TIMER:
            self->OnTimer(wParam);
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_WTSSESSION_CHANGE:
            return self->OnSessionChange(wParam, lParam);
        case WM_DESTROY:
            self->OnDestroy();
            return 0;
        case WM_NCDESTROY:
            // The window object goes with its window: the scanner and the session library
            // are let go now.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            // Keeps the destructor from destroying the window a second time. The session library
            // is unloaded only here because OnDestroy, which runs earlier, still calls its
            // unregister function.
            self->m_hwnd = nullptr;
            self->m_monitor.release();
            self->m_wts.unload();
            return DefWindowProcA(window, message, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CMainWnd::OnDeviceChange(WPARAM eventType, LPARAM data) {
    LogPrint("CMainWnd::OnDeviceChange(%d, 0x%x) start", static_cast<int>(eventType),
             static_cast<unsigned>(data));
    LogPrint("%s", DeviceEventName(eventType));
    // Only this event touches the scanner; the others are logged and passed on. It does not say
    // which device came or went, so attach is called each time, also when the watch was attached
    // before.
    if (eventType == DBT_DEVNODES_CHANGED) {
        LogPrint("OnDBT_DEVNODES_CHANGED() start");
        m_monitor.attach();
        LogPrint("OnDBT_DEVNODES_CHANGED() end");
    }
    const LRESULT result = DefWindowProcA(m_hwnd, WM_DEVICECHANGE, eventType, data);
    if (result != 0)
        LogPrint("CMainWnd::OnDeviceChange() end");
    else
        LogPrint(
            "CMainWnd::OnDeviceChange() end -> CFrameWnd::OnDeviceChange(nEventType, dwData) "
            "return FALSE");
    return result;
}

void CMainWnd::OnTimer(UINT_PTR id) {
    // The timer number is compared first, so the button is asked only on the monitor's own timer.
    if (id != kTimerId || !m_monitor.button_pressed())
        return;
    LogPrint("button is pressed.");
    StartCaptureProgram();
}

void CMainWnd::StartCaptureProgram() {
    // By its full path as the program's name, with no command line to search: a folder name
    // with a blank cannot start another program.
    const std::string program = m_folder + "\\" + kCaptureProgram;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // On failure the method returns with the watch and the timer untouched, so a later press of
    // the button tries again.
    if (!CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &process)) {
        LogPrint("CreateProcess (Sorvelta) error 0x%x",
                 static_cast<unsigned>(HResultOfLastError()));
        return;
    }
    // Closing the two handles does not end the new process; it only gives up this program's
    // references to it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    m_monitor.release();
    LogPrint("scanner is released.");
    // Posted rather than destroyed at once, so that the timer handler still running returns before
    // the window goes. The default handling of WM_CLOSE then destroys the window, and WM_NCDESTROY
    // calls release a second time.
    PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
    LogPrint("PostMessage(WM_CLOSE)");
}

// Only the console connect and disconnect change anything: the scanner is given up when the
// session leaves the console and taken again when it returns. Remote, logon and lock events are
// written to the log and have no other effect.
LRESULT CMainWnd::OnSessionChange(WPARAM event, LPARAM) {
    switch (event) {
        case WTS_CONSOLE_CONNECT:
            LogPrint("WTS_CONSOLE_CONNECT start");
            m_monitor.attach();
            LogPrint("WTS_CONSOLE_CONNECT end");
            break;
        case WTS_CONSOLE_DISCONNECT:
            LogPrint("WTS_CONSOLE_DISCONNECT start");
            m_monitor.release();
            LogPrint("WTS_CONSOLE_DISCONNECT end");
            break;
        case WTS_REMOTE_CONNECT:
            LogPrint("WTS_REMOTE_CONNECT");
            break;
        case WTS_REMOTE_DISCONNECT:
            LogPrint("WTS_REMOTE_DISCONNECT");
            break;
        case WTS_SESSION_LOGON:
            LogPrint("WTS_SESSION_LOGON");
            break;
        case WTS_SESSION_LOGOFF:
            LogPrint("WTS_SESSION_LOGOFF");
            break;
        case WTS_SESSION_LOCK:
            LogPrint("WTS_SESSION_LOCK start");
            LogPrint("WTS_SESSION_LOCK end");
            break;
        case WTS_SESSION_UNLOCK:
            LogPrint("WTS_SESSION_UNLOCK start");
            LogPrint("WTS_SESSION_UNLOCK end");
            break;
        case WTS_SESSION_REMOTE_CONTROL:
            LogPrint("WTS_SESSION_REMOTE_CONTROL");
            break;
        default:
            break;
    }
    return 0;
}

void CMainWnd::OnDestroy() {
    // The window handle is still valid at this point, as WM_NCDESTROY clears it later. The
    // function pointer is null when the library did not offer it.
    if (m_wts.WTSUnRegisterSessionNotification != nullptr && m_hwnd != nullptr)
        m_wts.WTSUnRegisterSessionNotification(m_hwnd);
    KillTimer(m_hwnd, kTimerId);
    // Puts WM_QUIT in the thread's queue, which makes CVellmonApp::Run return 0.
    PostQuitMessage(0);
}

}  // namespace vellmon
