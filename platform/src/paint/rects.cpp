// Rectangle arithmetic of user32: moving, growing and hit-testing rectangles.
#include "system/CallFailure.h"
#include "winerror.h"
#include "winuser.h"

using tovex::platform::FailWith;

// Changes the caller's rectangle in place or tests a point against it, keeping no state. Right and
// bottom edges are exclusive. A negative dx or dy shrinks the rectangle here.
BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
    if (lprc == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    lprc->left -= dx;
    lprc->top -= dy;
    lprc->right += dx;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
    if (lprc == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    lprc->left += dx;
    lprc->top += dy;
    lprc->right += dx;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) {
    // Unlike the two functions above, a null rectangle sets no error.
    if (lprc == nullptr)
        return FALSE;
    // {0, 0, 10, 10} holds (9, 9) but not (10, 9).
    return pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom
               ? TRUE
               : FALSE;
}
