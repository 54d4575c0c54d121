// Finding windows: by handle, parent, control id, class and title (in this process and in
// the user's other processes), and enumerating them.
#include "text/AnsiCodePage.h"
#include "user/WindowDirectory.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "winerror.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::user;

namespace {

// Does a window of class `className` titled `title` match FindWindowA's question? A null
// question matches anything; names compare without regard to case, as on Windows.
bool Matches(LPCSTR classQuestion, LPCSTR titleQuestion, const std::string& className,
             ATOM classAtom, const std::string& title) {
    if (classQuestion != nullptr) {
        // An atom is a number in the pointer's place, so it must be recognised before the value is
        // read as a string.
        if (IS_INTRESOURCE(classQuestion)) {
            if (classAtom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(classQuestion)))
                return false;
        } else if (!AnsiCodePage::EqualIgnoringCase(className, classQuestion)) {
            return false;
        }
    }
    return titleQuestion == nullptr || AnsiCodePage::EqualIgnoringCase(title, titleQuestion);
}

// Top-level windows of other processes.
std::vector<PublishedWindow> RemoteWindows() {
    // The directory lists this process's windows too. Dropping them keeps FindWindowA and
    // EnumWindows, which go through WindowTable first, from meeting a window twice.
    auto windows = WindowDirectory::List();
    std::erase_if(windows, [](const PublishedWindow& window) {
        return window.processId == GetCurrentProcessId();
    });
    return windows;
}

}  // namespace

BOOL WINAPI IsWindow(HWND hWnd) {
    if (hWnd == nullptr)
        return FALSE;
    if (WindowTable::Instance().Exists(hWnd))
        return TRUE;
    auto remote = WindowDirectory::Lookup(hWnd);
    // An entry of this process that the table does not hold is no window: Release removes the
    // record before it withdraws the announcement.
    return remote && remote->processId != GetCurrentProcessId() ? TRUE : FALSE;
}

HWND WINAPI GetDesktopWindow(void) {
    return WindowTable::Instance().Desktop();
}

HWND WINAPI GetParent(HWND hWnd) {
    HWND parent = nullptr;
    // Null alone does not tell a window without a parent from an unknown handle; the last error is
    // set just for the latter. An owned window without WS_POPUP also gives null, although its
    // owner is recorded.
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            // A pop-up window answers with its owner; other top-level windows have none.
            if (record.parent != nullptr)
                parent = record.parent;
            else if (record.style & WS_POPUP)
                parent = record.owner;
        }))
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return parent;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    auto& table = WindowTable::Instance();
    if (!table.Exists(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Looks at the children from Children, not at their own children, and the first one with the
    // id wins.
    for (HWND child : table.Children(hDlg)) {
        bool match = false;
        // If the child has gone in the meantime, With does not find it and `match` stays false, so
        // the search moves on.
        table.With(child, [&](WindowRecord& record) {
            match = static_cast<int>(record.id) == nIDDlgItem;
        });
        if (match)
            return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// 0 is also the id that CreateWindowExA gives a top-level window, so only the last error marks an
// unknown handle.
int WINAPI GetDlgCtrlID(HWND hWnd) {
    int id = 0;
    if (!WindowTable::Instance().With(
            hWnd, [&](WindowRecord& record) { id = static_cast<int>(record.id); }))
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return id;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    DWORD threadId = 0;
    DWORD processId = 0;
    // The callback does the work for a local window, so this branch is empty; the directory is
    // asked only when the table does not know the handle.
    if (WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            processId = GetCurrentProcessId();
            // The desktop has no thread here; the process's main thread stands for it.
            threadId = record.threadId != 0 ? record.threadId : processId;
        })) {
    } else if (auto remote = WindowDirectory::Lookup(hWnd)) {
        processId = remote->processId;
        threadId = remote->threadId;
    } else {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    // Written on failure as well: for an unknown window the caller's variable becomes 0.
    if (lpdwProcessId != nullptr)
        *lpdwProcessId = processId;
    return threadId;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    auto& table = WindowTable::Instance();
    // Local windows come first, so another process's window is found only when none here matches.
    // A window being destroyed is passed over, though it is still in the table.
    for (HWND window : table.TopLevelWindows()) {
        bool match = false;
        table.With(window, [&](WindowRecord& record) {
            match =
                !record.destroying && Matches(lpClassName, lpWindowName, record.windowClass->name,
                                              record.windowClass->atom, record.text);
        });
        if (match)
            return window;
    }
    // Another process's class atoms mean nothing here, so an atom finds only local windows.
    if (lpClassName != nullptr && IS_INTRESOURCE(lpClassName))
        return nullptr;
    for (const PublishedWindow& window : RemoteWindows()) {
        // The 0 for the class atom is never compared, since a question by atom has returned above.
        if (Matches(lpClassName, lpWindowName, window.className, 0, window.title))
            return window.handle;
    }
    return nullptr;
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (lpEnumFunc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& table = WindowTable::Instance();
    for (HWND window : table.TopLevelWindows()) {
        // The callback runs outside With and may destroy windows that are still to come, so each
        // is looked up again just before its turn. A callback that returns FALSE ends the whole
        // enumeration, remote windows included.
        if (table.Exists(window) && !lpEnumFunc(window, lParam))
            return FALSE;
    }
    for (const PublishedWindow& window : RemoteWindows()) {
        if (!lpEnumFunc(window.handle, lParam))
            return FALSE;
    }
    return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    auto& table = WindowTable::Instance();
    // Without a real parent this becomes a walk over the top-level windows, those of other
    // processes included. EnumWindows checks the callback itself, so the test below can wait.
    if (hWndParent == nullptr || hWndParent == table.Desktop())
        return EnumWindows(lpEnumFunc, lParam);
    if (lpEnumFunc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only a parent in this process will do; the directory is not asked.
    if (!table.Exists(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    for (HWND child : table.Descendants(hWndParent)) {
        // As in EnumWindows, an earlier callback may have destroyed this child.
        if (table.Exists(child) && !lpEnumFunc(child, lParam))
            return FALSE;
    }
    return TRUE;
}
