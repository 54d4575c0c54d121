// The system menu, as far as the caption needs it: GetSystemMenu gives a window's menu as a
// handle of its own (the window's handle plus one: window handles are even), DeleteMenu takes
// commands out of it by command, and without SC_CLOSE the close box is drawn grey and does
// nothing. Menus are not drawn; DrawMenuBar draws the frame again.
#include <array>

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

// The commands of a window's system menu, one bit each in the window record.
constexpr std::array<UINT, 6> kSystemMenuCommands = {SC_RESTORE,  SC_MOVE,     SC_SIZE,
                                                     SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};

HWND WindowOfMenu(HMENU menu) {
    const auto value = reinterpret_cast<UINT_PTR>(menu);
    if ((value & 1u) == 0)
        return nullptr;
    return reinterpret_cast<HWND>(value - 1);
}

void RedrawFrame(HWND window) {
    WindowTable::Instance().With(window, [](WindowRecord& record) { record.frameInvalid = true; });
    RefreshPaintPending(window);
}

}  // namespace

HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
    DWORD style = 0;
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            style = record.style;
            if (bRevert)
                record.systemMenu = (1u << kSystemMenuCommands.size()) - 1;
        }))
        return FailWith<HMENU>(ERROR_INVALID_WINDOW_HANDLE);
    if (bRevert) {
        RedrawFrame(hWnd);
        return nullptr;
    }
    if ((style & WS_SYSMENU) == 0)
        return nullptr;
    return reinterpret_cast<HMENU>(reinterpret_cast<UINT_PTR>(hWnd) + 1);
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    HWND window = WindowOfMenu(hMenu);
    if (window == nullptr || !IsWindow(window))
        return FailWith(ERROR_INVALID_MENU_HANDLE);
    if (uFlags & MF_BYPOSITION)
        return FailWith(ERROR_NOT_SUPPORTED);  // only by command, as the drivers delete
    bool found = false;
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        for (std::size_t bit = 0; bit < kSystemMenuCommands.size(); ++bit) {
            if (kSystemMenuCommands[bit] == uPosition && (record.systemMenu & (1u << bit))) {
                record.systemMenu &= ~(1u << bit);
                found = true;
            }
        }
    });
    if (!found)
        return FailWith(ERROR_MENU_ITEM_NOT_FOUND);
    return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hWnd) try {
    if (!IsWindow(hWnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    RedrawFrame(hWnd);
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

namespace tovex::platform::user {

bool SystemMenuCanClose(HWND window) {
    bool canClose = true;
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        canClose = (record.systemMenu & (1u << (kSystemMenuCommands.size() - 1))) != 0;
    });
    return canClose;
}

}  // namespace tovex::platform::user
