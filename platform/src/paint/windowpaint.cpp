// Painting: InvalidateRect, ValidateRect, GetUpdateRect, UpdateWindow, BeginPaint and
// EndPaint, and the DCs of windows outside WM_PAINT (GetDC, GetWindowDC, ReleaseDC).
#include <algorithm>

#include "gdi/GdiObjects.h"
#include "paint/Painting.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "winerror.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::user;

namespace {

// Keeps each window's invalid area in its WindowRecord and hands it to painting code. Invalidate
// and Validate change that area, GetUpdateRect reads it without clearing it, and BeginPaint takes
// it out of the record, sends the frame and background messages and returns a DC. A DC from
// BeginPaint goes back through EndPaint, one from GetDC or GetWindowDC through ReleaseDC; both end
// in the same release call.
bool IsKnownWindow(HWND window) {
    return WindowTable::Instance().Exists(window);
}

RECT BoundsOf(const std::vector<RECT>& rects) {
    RECT bounds{};
    for (const RECT& rect : rects) {
        // Bounds without area are replaced, not widened, so the zero rectangle of the start does
        // not pull the result to (0, 0). {5, 5, 10, 10} and {20, 0, 30, 8} give {5, 0, 30, 10}; an
        // empty list gives all zeros.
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

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) try {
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
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) try {
    if (!IsKnownWindow(hWnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    Validate(hWnd, lpRect);
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL /*bErase*/) try {
    std::vector<RECT> update;
    // The list is copied, not moved: asking for the update area must leave it in place for the
    // next BeginPaint.
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) { update = record.update; }))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    const RECT bounds = BoundsOf(update);
    // A null lpRect is allowed and asks only whether anything is invalid.
    if (lpRect != nullptr)
        *lpRect = bounds;
    return update.empty() ? FALSE : TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI UpdateWindow(HWND hWnd) try {
    if (!IsKnownWindow(hWnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    PaintNow(hWnd);
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) try {
    if (lpPaint == nullptr)
        return FailWith<HDC>(ERROR_INVALID_PARAMETER);
    std::vector<RECT> update;
    bool erase = false;
    bool frame = false;
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            // List and flags are taken in one visit to the record. Whatever becomes invalid after
            // it collects in the record for the next paint and is not lost with this one.
            update = std::move(record.update);
            // A moved-from vector has no guaranteed content, so it is emptied explicitly.
            record.update.clear();
            erase = record.eraseBackground;
            frame = record.frameInvalid;
            record.eraseBackground = false;
            record.frameInvalid = false;
        }))
        return FailWith<HDC>(ERROR_INVALID_WINDOW_HANDLE);
    HDC dc = nullptr;
    try {
        // Runs after the record was emptied, because the pending state has to follow the record's
        // new content.
        RefreshPaintPending(hWnd);
        // The frame first, then the background, as Windows sends them.
        if (frame)
            SendMessageA(hWnd, WM_NCPAINT, 1, 0);
        dc = MakeWindowDc(hWnd, false, &update);
    } catch (...) {
        // Without its DC nothing is painted: the window stays as invalid as it was.
        WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            // The WM_NCPAINT handler may have invalidated more in the meantime, so the taken
            // rectangles are added to whatever the record holds now.
            if (record.update.empty())
                record.update = std::move(update);
            else
                record.update.insert(record.update.end(), update.begin(), update.end());
            // Or-ing keeps a flag that was raised since the record was emptied.
            record.eraseBackground = record.eraseBackground || erase;
            record.frameInvalid = record.frameInvalid || frame;
        });
        RefreshPaintPending(hWnd);
        // The outer try block of the function turns the exception into the failure answer.
        throw;
    }
    if (dc == nullptr)
        return nullptr;
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = dc;
    lpPaint->rcPaint = BoundsOf(update);
    lpPaint->fErase = FALSE;
    // Sent only now because the message carries the DC. A handler that returns 0 has not erased
    // the background, so fErase becomes TRUE and leaves that to the painter.
    if (erase && !update.empty())
        lpPaint->fErase = SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HDC>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI EndPaint(HWND /*hWnd*/, const PAINTSTRUCT* lpPaint) {
    if (lpPaint == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    // The window argument is ignored; the DC stored by BeginPaint is what identifies the surface,
    // so the caller must hand back the same structure.
    gdi::ReleaseWindowSurface(lpPaint->hdc);
    return TRUE;
}

// The flag separates this from GetWindowDC, which passes true; the null pointer means no update
// list, as these DCs are made outside BeginPaint.
HDC WINAPI GetDC(HWND hWnd) try { return MakeWindowDc(hWnd, false, nullptr); }
TOVEX_FAILS_AT_BOUNDARY(static_cast<HDC>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HDC WINAPI GetWindowDC(HWND hWnd) try { return MakeWindowDc(hWnd, true, nullptr); }
TOVEX_FAILS_AT_BOUNDARY(static_cast<HDC>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

int WINAPI ReleaseDC(HWND /*hWnd*/, HDC hDC) {
    return gdi::ReleaseWindowSurface(hDC) ? 1 : 0;
}
