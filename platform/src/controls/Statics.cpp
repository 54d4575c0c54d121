// The "Static" class in the plain look of the system colours: text left, centred or right
// (word-wrapped, prefixes underlined unless SS_NOPREFIX), etched lines and frames, icons and
// bitmaps (SS_CENTERIMAGE, SS_REALSIZEIMAGE), clicks reported with SS_NOTIFY and let through
// (HTTRANSPARENT) without it; WM_CTLCOLORSTATIC to the parent before drawing.
#include <cstring>

#include "controls/SystemClasses.h"
#include "wingdi.h"

namespace tovex::platform::user {
namespace {

// The low bits of the style hold one number, not separate flags, so a kind is compared for
// equality. SS_ICON is 3, which as bits would also look like SS_CENTER (1) and SS_RIGHT (2)
// together.
UINT KindOf(HWND window) {
    return static_cast<UINT>(GetWindowLongA(window, GWL_STYLE)) & SS_TYPEMASK;
}

// Null until SetImage stores a handle, since a window's extra bytes start as zero.
HANDLE Image(HWND window) {
    return reinterpret_cast<HANDLE>(GetWindowLongPtrA(window, kControlImageSlot));
}

// The image's size: an icon's from its colour bitmap, a bitmap's own.
SIZE ImageSize(HANDLE image, bool icon) {
    SIZE size{0, 0};
    if (image == nullptr)
        return size;
    // GetIconInfo makes new bitmaps for the caller, so both are deleted here once measured; the
    // icon itself is left alone.
    if (icon) {
        ICONINFO info{};
        if (GetIconInfo(static_cast<HICON>(image), &info)) {
            BITMAP mask{};
            GetObjectA(info.hbmMask, sizeof mask, &mask);
            // An icon without a colour bitmap keeps its two masks stacked in one bitmap, so only
            // half the height counts: a 32 x 64 mask means a 32 x 32 icon.
            size = SIZE{mask.bmWidth, info.hbmColor != nullptr ? mask.bmHeight : mask.bmHeight / 2};
            DeleteObject(info.hbmMask);
            if (info.hbmColor != nullptr)
                DeleteObject(info.hbmColor);
        }
        return size;
    }
    BITMAP picture{};
    // A handle GetObjectA can't read leaves the size at 0 x 0, which SetImage takes as a reason
    // not to resize.
    if (GetObjectA(image, sizeof picture, &picture) != 0)
        size = SIZE{picture.bmWidth, picture.bmHeight};
    return size;
}

// A new image: the old one is returned; without SS_CENTERIMAGE or SS_REALSIZEIMAGE the control
// takes the image's size, as Windows sizes it.
HANDLE SetImage(HWND window, HANDLE image) {
    // The slot is written before any resizing, so a paint that follows from the new size already
    // finds the new image. The old handle isn't destroyed here; it goes back to the caller of
    // STM_SETIMAGE or STM_SETICON.
    const auto old = reinterpret_cast<HANDLE>(
        SetWindowLongPtrA(window, kControlImageSlot, reinterpret_cast<LONG_PTR>(image)));
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    // A null image only clears the slot: the control keeps its size and is repainted empty.
    if (image != nullptr && (style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) == 0) {
        const SIZE size = ImageSize(image, KindOf(window) == SS_ICON);
        if (size.cx > 0 && size.cy > 0)
            SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(window, nullptr, TRUE);
    return old;
}

// Draws the whole control by its kind, with `client` unchanged throughout. Only the icon, bitmap
// and text kinds fill the background with the parent's brush; the line and frame kinds draw just
// their edges and leave the rest of the area as it was.
void PaintStatic(HWND window, HDC dc) {
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    const UINT kind = static_cast<UINT>(style) & SS_TYPEMASK;
    RECT client{};
    GetClientRect(window, &client);
    HWND parent = GetParent(window);
    auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(window, kControlFontSlot));
    // The font goes in before the parent is asked for its colours, so the parent gets a DC that
    // already has it. Without a stored font the DC's own one is used.
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    HBRUSH brush = nullptr;
    // The parent may set the text colour on the DC while it answers. The brush it returns stays
    // its own and isn't deleted here, nor is the system brush used when there is no parent or no
    // answer.
    if (parent != nullptr)
        brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORSTATIC,
                                                      reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(window)));
    if (brush == nullptr)
        brush = GetSysColorBrush(COLOR_BTNFACE);
    switch (kind) {
        case SS_ETCHEDHORZ:
            // Only the top edge is drawn, so the line lies at the top of the control however high
            // it is.
            DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP);
            break;
        case SS_ETCHEDVERT:
            DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT);
            break;
        case SS_ETCHEDFRAME:
            DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
            break;
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
            FillRect(dc, &client,
                     GetSysColorBrush(kind == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                                      : kind == SS_GRAYRECT ? COLOR_BTNSHADOW
                                                            : COLOR_WINDOW));
            break;
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
            FrameRect(dc, &client,
                      GetSysColorBrush(kind == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                                       : kind == SS_GRAYFRAME ? COLOR_BTNSHADOW
                                                              : COLOR_WINDOW));
            break;
        case SS_ICON:
        case SS_BITMAP: {
            FillRect(dc, &client, brush);
            HANDLE image = Image(window);
            if (image == nullptr)
                break;
            const SIZE size = ImageSize(image, kind == SS_ICON);
            int x = 0, y = 0;
            // Half the spare room goes before the image: a 32 wide icon in a 100 wide control
            // starts at 34. An image larger than the control gets a negative start (-6 in a width
            // of 20) and is cut on both sides. Without the style it starts at the top left corner.
            if ((style & SS_CENTERIMAGE) != 0) {
                x = (client.right - size.cx) / 2;
                y = (client.bottom - size.cy) / 2;
            }
            if (kind == SS_ICON) {
                DrawIconEx(dc, x, y, static_cast<HICON>(image), size.cx, size.cy, 0, nullptr,
                           DI_NORMAL);
            } else {
                HDC source = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(source, image);
                BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
                // The bitmap must leave the memory DC before that is deleted; it belongs to the
                // control's slot and will be drawn again at the next paint.
                SelectObject(source, old);
                DeleteDC(source);
            }
            break;
        }
        default: {
            FillRect(dc, &client, brush);
            // At most 1023 characters are drawn; GetWindowTextA cuts longer text and keeps the
            // final zero.
            char text[1024] = "";
            GetWindowTextA(window, text, sizeof text);
            // Kinds with no alignment of their own, such as SS_SIMPLE, are drawn from the left.
            UINT format = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
            if (kind != SS_SIMPLE && kind != SS_LEFTNOWORDWRAP)
                format |= DT_WORDBREAK;
            if ((style & SS_NOPREFIX) != 0)
                format |= DT_NOPREFIX;
            // DrawTextA centres vertically only together with DT_SINGLELINE, so word breaking is
            // taken out again even for kinds that got it above.
            if ((style & SS_CENTERIMAGE) != 0)
                format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
            SetBkMode(dc, TRANSPARENT);
            // This has to come after WM_CTLCOLORSTATIC, so that a disabled control is grey
            // whatever text colour the parent chose.
            if (!IsWindowEnabled(window))
                SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            DrawTextA(dc, text, -1, &client, format);
            break;
        }
    }
    // Drawn last, so that the fills and images above don't cover the edge.
    if ((style & SS_SUNKEN) != 0)
        DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
    if (oldFont != nullptr)
        SelectObject(dc, oldFont);
}

}  // namespace

LRESULT CALLBACK StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            const UINT kind = KindOf(window);
            // For these kinds the window's title names a resource instead of text. It may be a
            // number in place of a pointer, so IS_INTRESOURCE has to be tested before the first
            // character is read. An empty title, or a failed load, still gives a control, just
            // without an image.
            if ((kind == SS_ICON || kind == SS_BITMAP) && create != nullptr &&
                create->lpszName != nullptr &&
                (IS_INTRESOURCE(create->lpszName) || create->lpszName[0] != '\0')) {
                HANDLE image =
                    kind == SS_ICON
                        ? static_cast<HANDLE>(LoadIconA(create->hInstance, create->lpszName))
                        : static_cast<HANDLE>(LoadBitmapA(create->hInstance, create->lpszName));
                if (image != nullptr)
                    SetImage(window, image);
            }
            return 0;
        }
        case WM_NCHITTEST:
            // HTTRANSPARENT passes the mouse on to the window beneath in the same thread, so a
            // label doesn't block what it covers.
            if ((GetWindowLongA(window, GWL_STYLE) & SS_NOTIFY) == 0)
                return HTTRANSPARENT;
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A double click reports twice: STN_CLICKED for the first press, then STN_DBLCLK for
            // the second, which arrives as its own message because the class is registered with
            // CS_DBLCLKS.
            if ((GetWindowLongA(window, GWL_STYLE) & SS_NOTIFY) != 0 &&
                GetParent(window) != nullptr)
                SendMessageA(GetParent(window), WM_COMMAND,
                             MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)),
                                        message == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK),
                             reinterpret_cast<LPARAM>(window));
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(window, &paint);
            if (dc != nullptr)
                PaintStatic(window, dc);
            EndPaint(window, &paint);
            return 0;
        }
        case STM_SETICON:
            // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. The image type in
            // the latter's wParam isn't read: the control's style decides whether the handle is
            // treated as an icon or a bitmap.
            return reinterpret_cast<LRESULT>(SetImage(window, reinterpret_cast<HANDLE>(wParam)));
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(Image(window));
        case STM_SETIMAGE:
            return reinterpret_cast<LRESULT>(SetImage(window, reinterpret_cast<HANDLE>(lParam)));
        case STM_GETIMAGE:
            return reinterpret_cast<LRESULT>(Image(window));
        default:
            return ControlDefaultProcedure(window, message, wParam, lParam);
    }
}

}  // namespace tovex::platform::user
