// The system colours: Windows 10's default values for the 31 colour indexes, and one solid
// brush of each that the system owns (GetSysColorBrush), made on first use.
#include <array>
#include <mutex>

#include "gdi/GdiObjects.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"
#include "winuser.h"

using namespace tovex::platform;

namespace {

// Index 25 has no colour (black, as Windows answers).
constexpr std::array<COLORREF, 31> kColours = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25: none
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 120, 215),    // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

bool HasColour(int index) {
    return index >= 0 && index < static_cast<int>(kColours.size()) && index != 25;
}

}  // namespace

DWORD WINAPI GetSysColor(int nIndex) {
    return HasColour(nIndex) ? kColours[static_cast<size_t>(nIndex)] : 0;
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) try {
    static std::array<HBRUSH, kColours.size()> brushes{};
    static std::once_flag made;
    if (!HasColour(nIndex))
        return nullptr;
    std::call_once(made, [] {
        for (size_t i = 0; i < kColours.size(); ++i)
            brushes[i] = tovex::platform::gdi::MakeSystemBrush(kColours[i]);
    });
    return brushes[static_cast<size_t>(nIndex)];
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HBRUSH>(nullptr), ERROR_NOT_ENOUGH_MEMORY)
