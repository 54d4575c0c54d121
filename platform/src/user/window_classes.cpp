// Window classes: registering, unregistering and describing them.
#include <cstring>

#include "base/TextCopy.h"
#include "user/WindowClass.h"
#include "user/WindowDirectory.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "winerror.h"
#include "winuser.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform::user;

namespace {

// Window class names are at most this long, as on Windows.
constexpr size_t kMaxClassName = 255;

// The common path of RegisterClassA and RegisterClassExA: checks the description, turns it into a
// WindowClass and hands that to the registry. Returns the atom, or 0 with the last error set.
ATOM Register(const WNDCLASSEXA& description) {
    // The order matters. A null pointer, or a small integer passed in place of a name, must be
    // ruled out before the name is read as a string. A name of 255 characters passes and one of
    // 256 does not.
    if (description.lpszClassName == nullptr || IS_INTRESOURCE(description.lpszClassName) ||
        *description.lpszClassName == '\0' ||
        std::strlen(description.lpszClassName) > kMaxClassName ||
        description.lpfnWndProc == nullptr || description.cbClsExtra < 0 ||
        description.cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowClass windowClass;
    windowClass.name = description.lpszClassName;
    windowClass.style = description.style;
    windowClass.procedure = description.lpfnWndProc;
    windowClass.classExtraBytes = description.cbClsExtra;
    windowClass.windowExtraBytes = description.cbWndExtra;
    windowClass.instance = description.hInstance;
    windowClass.icon = description.hIcon;
    windowClass.smallIcon = description.hIconSm;
    windowClass.cursor = description.hCursor;
    windowClass.background = description.hbrBackground;
    windowClass.menuName = description.lpszMenuName;
    DWORD error = ERROR_SUCCESS;
    // The registry reports its reason through the error argument, which reaches the last error
    // only when the atom is 0, so this function leaves the last error alone on success.
    // windowClass is moved from and must not be used afterwards.
    const ATOM atom = WindowClassRegistry::Instance().Register(std::move(windowClass), error);
    if (atom == 0)
        SetLastError(error);
    return atom;
}

// Copies a name into a caller's buffer as Windows does: cut to fit, always terminated;
// returns the characters copied.
int CopyName(const std::string& name, LPSTR buffer, int size) {
    // Negative sizes have to stop here, since the cast to size_t below would turn -1 into a huge
    // length.
    if (buffer == nullptr || size <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(tovex::base::CopyText(buffer, static_cast<size_t>(size), name));
}

}  // namespace

// Widens the older structure to a WNDCLASSEXA so that both entry points share the same checks in
// Register.
ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) try {
    if (lpWndClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Zeroing leaves hIconSm null, the one handle that WNDCLASSA has no field for.
    WNDCLASSEXA description{};
    description.cbSize = sizeof(description);
    description.style = lpWndClass->style;
    description.lpfnWndProc = lpWndClass->lpfnWndProc;
    description.cbClsExtra = lpWndClass->cbClsExtra;
    description.cbWndExtra = lpWndClass->cbWndExtra;
    description.hInstance = lpWndClass->hInstance;
    description.hIcon = lpWndClass->hIcon;
    description.hCursor = lpWndClass->hCursor;
    description.hbrBackground = lpWndClass->hbrBackground;
    description.lpszMenuName = lpWndClass->lpszMenuName;
    description.lpszClassName = lpWndClass->lpszClassName;
    return Register(description);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<ATOM>(0), ERROR_NOT_ENOUGH_MEMORY)

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpWndClass) try {
    // The null test comes first because cbSize is read through the pointer. The caller must have
    // set cbSize to the exact size of the structure.
    if (lpWndClass == nullptr || lpWndClass->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*lpWndClass);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<ATOM>(0), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) try {
    if (lpClassName == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Unlike Register, the registry returns the error code itself here, with ERROR_SUCCESS for a
    // class that was removed.
    const DWORD error = WindowClassRegistry::Instance().Unregister(lpClassName, hInstance);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx) try {
    if (lpwcx == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller's structure is filled only after the class was found, so a failed call leaves it
    // as it was.
    auto windowClass = WindowClassRegistry::Instance().Find(lpszClass, hInstance);
    if (!windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    lpwcx->style = windowClass->style;
    lpwcx->lpfnWndProc = windowClass->procedure;
    lpwcx->cbClsExtra = windowClass->classExtraBytes;
    lpwcx->cbWndExtra = windowClass->windowExtraBytes;
    lpwcx->hInstance = windowClass->instance;
    lpwcx->hIcon = windowClass->icon;
    lpwcx->hIconSm = windowClass->smallIcon;
    lpwcx->hCursor = windowClass->cursor;
    lpwcx->hbrBackground = windowClass->background;
    lpwcx->lpszMenuName = windowClass->menuName;
    // Hands back the caller's own pointer, not the registry's name, so it is valid only as long as
    // the caller keeps that string.
    lpwcx->lpszClassName = lpszClass;
    // As on Windows, the answer is the class atom.
    return windowClass->atom;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) try {
    if (lpWndClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WNDCLASSEXA description{};
    // GetClassInfoExA sets the last error itself on failure, so a zero answer is simply passed on,
    // with lpWndClass untouched.
    const BOOL atom = GetClassInfoExA(hInstance, lpClassName, &description);
    if (!atom)
        return FALSE;
    lpWndClass->style = description.style;
    lpWndClass->lpfnWndProc = description.lpfnWndProc;
    lpWndClass->cbClsExtra = description.cbClsExtra;
    lpWndClass->cbWndExtra = description.cbWndExtra;
    lpWndClass->hInstance = description.hInstance;
    lpWndClass->hIcon = description.hIcon;
    lpWndClass->hCursor = description.hCursor;
    lpWndClass->hbrBackground = description.hbrBackground;
    lpWndClass->lpszMenuName = description.lpszMenuName;
    lpWndClass->lpszClassName = description.lpszClassName;
    // Passes on the class atom, so a caller gets the same non-zero value from both functions.
    return atom;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    // Filled inside the callback, so that the record is not used after With has returned.
    std::string name;
    if (!WindowTable::Instance().With(
            hWnd, [&](WindowRecord& record) { name = record.windowClass->name; })) {
        // A window without a record in the table can still be listed in the directory. Only when
        // both lookups fail is the handle reported as invalid.
        auto remote = WindowDirectory::Lookup(hWnd);
        if (!remote) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        name = remote->className;
    }
    // The buffer is checked only now, so a bad handle is reported ahead of a bad buffer.
    return CopyName(name, lpClassName, nMaxCount);
}
