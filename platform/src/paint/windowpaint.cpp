// Painting: InvalidateRect, ValidateRect, GetUpdateRect, UpdateWindow, BeginPaint and
// EndPaint, and the DCs of windows outside WM_PAINT (GetDC, GetWindowDC, ReleaseDC).
#include <algorithm>

#include "gdi/GdiObjects.h"
#include "paint/Painting.h"
#include "system/CallFailure.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "winerror.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::user;

namespace {

bool IsKnownWindow(HWND window) {
    return WindowTable::Instance().Exists(window);
}

RECT BoundsOf(const std::vector<RECT>& rects) {
    RECT bounds{};
    for (const RECT& rect : rects) {
        if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) {
            bounds = rect;
            continue;
        }
        bounds = RECT{std::min(bounds.left, rect.left), std::min(bounds.top, rect.top),
                      std::max(bounds.right, rect.right), std::max(bounds.bottom, rect.bottom)};
    }
    return bounds;
}

}  // namespace

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    if (hWnd == nullptr) {
        // The whole screen: every window of this process.
        for (HWND window : WindowTable::Instance().TopLevelWindows())
            Invalidate(window, nullptr, bErase != FALSE);
        return TRUE;
    }
    if (!IsKnownWindow(hWnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    Invalidate(hWnd, lpRect, bErase != FALSE);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
    if (!IsKnownWindow(hWnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    Validate(hWnd, lpRect);
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL /*bErase*/) {
    std::vector<RECT> update;
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) { update = record.update; }))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    const RECT bounds = BoundsOf(update);
    if (lpRect != nullptr)
        *lpRect = bounds;
    return update.empty() ? FALSE : TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    if (!IsKnownWindow(hWnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    PaintNow(hWnd);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    if (lpPaint == nullptr)
        return FailWith<HDC>(ERROR_INVALID_PARAMETER);
    std::vector<RECT> update;
    bool erase = false;
    bool frame = false;
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            update = std::move(record.update);
            record.update.clear();
            erase = record.eraseBackground;
            frame = record.frameInvalid;
            record.eraseBackground = false;
            record.frameInvalid = false;
        }))
        return FailWith<HDC>(ERROR_INVALID_WINDOW_HANDLE);
    RefreshPaintPending(hWnd);
    // The frame first, then the background, as Windows sends them.
    if (frame)
        SendMessageA(hWnd, WM_NCPAINT, 1, 0);
    const HDC dc = MakeWindowDc(hWnd, false, &update);
    if (dc == nullptr)
        return nullptr;
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = dc;
    lpPaint->rcPaint = BoundsOf(update);
    lpPaint->fErase = FALSE;
    if (erase && !update.empty())
        lpPaint->fErase = SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

BOOL WINAPI EndPaint(HWND /*hWnd*/, const PAINTSTRUCT* lpPaint) {
    if (lpPaint == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    gdi::ReleaseWindowSurface(lpPaint->hdc);
    return TRUE;
}

HDC WINAPI GetDC(HWND hWnd) {
    return MakeWindowDc(hWnd, false, nullptr);
}

HDC WINAPI GetWindowDC(HWND hWnd) {
    return MakeWindowDc(hWnd, true, nullptr);
}

int WINAPI ReleaseDC(HWND /*hWnd*/, HDC hDC) {
    return gdi::ReleaseWindowSurface(hDC) ? 1 : 0;
}
