// The monitor's start-up, message loop and end (CVellmonApp.h).
#include "app/CVellmonApp.h"

#include <new>

#include "app/VellmonNames.h"
#include "bindings/CDll.h"
#include "log/LogPrint.h"
#include "objbase.h"

namespace vellmon {
namespace {

// The common controls' initialisation, bound at run time from the system folder as the kit
// binds that library; skipped where the system offers no comctl32.dll. The monitor creates no
// common control.
void InitialiseCommonControls() {
    // The search flag limits the load to the system folder, so a file of the same name beside the
    // program is not picked up.
    const HMODULE library = LoadLibraryExA("comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr)
        return;
    struct InitCommonControlsExRecord {
        DWORD dwSize;
        DWORD dwICC;
    };
    using InitProc = BOOL(WINAPI*)(const InitCommonControlsExRecord*);
    const FARPROC address = GetProcAddress(library, "InitCommonControlsEx");
    if (address != nullptr) {
        const InitCommonControlsExRecord record{sizeof(InitCommonControlsExRecord), 0xFF};
        reinterpret_cast<InitProc>(reinterpret_cast<void (*)()>(address))(&record);
    }
    // Kept loaded for the program's life, as a linked library would be.
}

bool IsCloseArgument(const std::optional<std::string>& argument) {
    // The size of the constant counts its terminating zero, hence the minus one. Equal lengths
    // also keep the index below within both texts.
    if (!argument || argument->size() != sizeof kCloseArgument - 1)
        return false;
    for (std::size_t index = 0; index < argument->size(); ++index) {
        char c = (*argument)[index];
        // Only the argument is raised to upper case, and only the letters a to z. The constant
        // must therefore be written in capitals, or it could never match.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != kCloseArgument[index])
            return false;
    }
    return true;
}

}  // namespace

CVellmonApp::CVellmonApp(VellmonStart start) : m_start(std::move(start)) {}

CVellmonApp::~CVellmonApp() {
    // The window goes before the mutex, so another copy cannot pass the mutex test while this one
    // still holds the scanner.
    m_window.reset();
    if (m_mutex != nullptr) {
        // When StartUp found another copy, m_mutex is a handle to that copy's mutex without
        // ownership. ReleaseMutex then merely fails, and CloseHandle drops the handle.
        ReleaseMutex(m_mutex);
        CloseHandle(m_mutex);
    }
}

// Only a readable REG_DWORD other than zero disables the monitor. A missing key or value, another
// type or another size all count as enabled; the text "1", for example, fails the type test.
bool CVellmonApp::DisabledByProfile() const {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProfileKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    const LONG result = RegQueryValueExA(key, kDisableValue, nullptr, &type,
                                         reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value != 0;
}

void CVellmonApp::RemoveRunValue() const {
    HKEY key = nullptr;
    // Opening the machine-wide key for writing needs rights an ordinary user may lack. The method
    // then returns quietly and the start goes on.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                      &key) != ERROR_SUCCESS)
        return;
    // The value is looked up under the program's base name. The pause follows only a real
    // deletion, so starts without such a value are not delayed.
    if (RegQueryValueExA(key, m_start.programBaseName.c_str(), nullptr, nullptr, nullptr,
                         nullptr) == ERROR_SUCCESS &&
        RegDeleteValueA(key, m_start.programBaseName.c_str()) == ERROR_SUCCESS)
        Sleep(kRunValuePauseMilliseconds);
    RegCloseKey(key);
}

std::string CVellmonApp::CaptureWindowName() const {
    // The full path matters: given a bare file name, GetPrivateProfileStringA looks in the Windows
    // folder. A missing file, section or key gives the default name, and a longer one is cut to
    // kCaptureWindowLimit characters.
    const std::string settingsFile = m_start.programFolder + "\\" + kSettingsFile;
    char name[kCaptureWindowLimit + 1] = {};
    GetPrivateProfileStringA(kSettingsSection, kSettingsWindowKey, kDefaultCaptureWindow, name,
                             sizeof name, settingsFile.c_str());
    return name;
}

// Tests only that the named mutex exists. It neither waits for it nor takes it, and closes the
// handle at once so that this program does not keep the mutex alive.
bool CVellmonApp::DriverHoldsScanner() const {
    LogPrint("CheckMutex \"%s\"", kDriverBusyMutex);
    const HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kDriverBusyMutex);
    if (mutex != nullptr) {
        CloseHandle(mutex);
        return true;
    }
    LogPrint("CheckMutex return false");
    return false;
}

bool CVellmonApp::InitInstance() {
    InitialiseCommonControls();
    // SUCCEEDED also accepts S_FALSE, the answer when COM was already initialised on this thread.
    // That call needs its CoUninitialize as well, so the flag is set for both.
    m_comInitialized = SUCCEEDED(CoInitialize(nullptr));
    LogPrint("////////////////////////////////////////////////////////////");
    LogPrint("//                                                        //");
    LogPrint("//                 Vellmon.exe log result                 //");
    LogPrint("//                                                        //");
    LogPrint("////////////////////////////////////////////////////////////");
    LogPrint("CVellmonApp::InitInstance() start");
    try {
        return StartUp();
    } catch (const std::bad_alloc&) {
        // 0x8007000E is E_OUTOFMEMORY. Both handlers fall through to the false below, so a failed
        // start leads to ExitInstance without a message loop.
        LogPrint("throw error:0x%x", 0x8007000Eu);
    } catch (...) {
        LogPrint("throw error(2):%s", "unexpected failure");
    }
    return false;
}

// The checks run in a fixed order, and each may end the start. The close argument is handled
// before the mutex is taken, because that copy only passes on a request. The run value is removed
// after the mutex test, so only the first copy does it, but before the capture program is looked
// for.
bool CVellmonApp::StartUp() {
    if (DisabledByProfile())
        return false;
    if (IsCloseArgument(m_start.firstArgument)) {
        if (const HWND running = FindWindowA(nullptr, kWindowTitle))
            PostMessageA(running, WM_CLOSE, 0, 0);
        return false;
    }
    // The error the creation itself reports: a stale one must not read as another copy.
    SetLastError(ERROR_SUCCESS);
    m_mutex = CreateMutexA(nullptr, TRUE, kMutexName);
    // For an existing mutex CreateMutexA returns a valid handle and sets ERROR_ALREADY_EXISTS, so
    // the handle alone would not reveal a second copy.
    if (GetLastError() != ERROR_SUCCESS || m_mutex == nullptr)
        return false;
    RemoveRunValue();
    const std::string captureProgram = m_start.programFolder + "\\" + kCaptureProgram;
    if (GetFileAttributesA(captureProgram.c_str()) == INVALID_FILE_ATTRIBUTES) {
        LogPrint("Sorvelta is not installed.");
        return false;
    }
    const std::string captureWindow = CaptureWindowName();
    LogPrint("event ctrl window name is %s", captureWindow.c_str());
    if (FindWindowA(nullptr, captureWindow.c_str()) != nullptr) {
        LogPrint("Sorvelta is running.");
        return false;
    }
    if (DriverHoldsScanner()) {
        LogPrint("Tovex Driver is already loaded.");
        return false;
    }
    LogPrint("Sorvelta is not running.");
    m_window = std::make_unique<CMainWnd>(m_start.programFolder, m_start.instance);
    if (!m_window->Create()) {
        LogPrint("throw error(2):%s", "CWnd::CreateEx failed");
        m_window.reset();
        return false;
    }
    LogPrint("CVellmonApp::InitInstance() end");
    return true;
}

int CVellmonApp::Run() {
    MSG message{};
    for (;;) {
        const BOOL result = GetMessageA(&message, nullptr, 0, 0);
        // GetMessageA gives 0 for WM_QUIT and -1 for an error. Used as a plain truth value, -1
        // would keep the loop running on a message that was never filled in.
        if (result == 0)
            return static_cast<int>(message.wParam);
        if (result == -1)
            return -1;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Also runs after a failed start, when there may be no window. The window and its watch go before
// COM is closed, and the flag is cleared so that COM is closed only once.
int CVellmonApp::ExitInstance(int loopResult) {
    LogPrint("CVellmonApp::ExitInstance() start");
    m_window.reset();  // releases the scanner, if the window did not already
    if (m_comInitialized) {
        CoUninitialize();
        m_comInitialized = false;
    }
    LogPrint("CVellmonApp::ExitInstance() end");
    return loopResult;
}

int RunVellmon(const VellmonStart& start) {
    CVellmonApp app(start);
    // A start that ends early for any reason gives exit code 0, the same as a normal close. The
    // mutex is held until app is destroyed on return, after ExitInstance has finished.
    const int loopResult = app.InitInstance() ? app.Run() : 0;
    return app.ExitInstance(loopResult);
}

}  // namespace vellmon
