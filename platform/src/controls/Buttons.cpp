// The "Button" class in the plain look of the system colours: push buttons (default ones
// framed), check boxes, radio buttons (automatic ones unchecking their group), group boxes,
// owner-drawn buttons (WM_DRAWITEM to the parent), bitmaps and icons; presses by mouse and
// Space, counted when released over the button; BN_CLICKED always, BN_SETFOCUS/BN_KILLFOCUS
// with BS_NOTIFY; the colour message to the parent before drawing.
#include <algorithm>
#include <cstring>

#include "controls/SystemClasses.h"
#include "wingdi.h"

namespace tovex::platform::user {
namespace {

// Private state bits kept beside BST_CHECKED / BST_INDETERMINATE / BST_PUSHED / BST_FOCUS.
constexpr LONG_PTR kCaptured = 0x100;  // a mouse press is held
// Set by the first Space key-down and cleared by the key-up or by losing the focus. While it is
// set, repeated key-downs are ignored, and a key-up without it never clicks.
constexpr LONG_PTR kSpaceDown = 0x200;
// The offsets in DrawCheckMark are fixed pixels that fit a box of this side, so the two have to
// change together.
constexpr int kBoxSide = 13;
constexpr int kTextGap = 4;

// The type is a number held in the low style bits, not a set of flags, so it must be masked out
// and compared for equality.
UINT TypeOf(HWND button) {
    return static_cast<UINT>(GetWindowLongA(button, GWL_STYLE)) & BS_TYPEMASK;
}

LONG_PTR State(HWND button) {
    return GetWindowLongPtrA(button, kControlStateSlot);
}

// Stores the whole state word, so callers start from State() and change only their own bits; a bit
// left out is lost.
void SetState(HWND button, LONG_PTR state, bool redraw = true) {
    // An unchanged state causes no repaint. WM_MOUSEMOVE relies on this, as it calls here for
    // every move during a press.
    if (State(button) == state)
        return;
    SetWindowLongPtrA(button, kControlStateSlot, state);
    if (redraw)
        InvalidateRect(button, nullptr, FALSE);
}

bool IsCheckType(UINT type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsRadio(UINT type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsPushType(UINT type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON ||
           type == BS_OWNERDRAW;
}

// The other automatic radio buttons of the button's group lose their check.
void UncheckGroup(HWND button) {
    // GetNextDlgGroupItem goes round the group, so the walk ends when it comes back to the button
    // itself or finds nothing.
    HWND parent = GetParent(button);
    if (parent == nullptr)
        return;
    HWND dialog = parent;
    for (HWND other = GetNextDlgGroupItem(dialog, button, FALSE);
         other != nullptr && other != button; other = GetNextDlgGroupItem(dialog, other, FALSE)) {
        // Plain BS_RADIOBUTTON items keep their check, as do items under another parent. The
        // BST_UNCHECKED sent here does not start another walk, because BM_SETCHECK calls
        // UncheckGroup only for BST_CHECKED.
        if (TypeOf(other) == BS_AUTORADIOBUTTON && GetParent(other) == parent)
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// A press released over the button: automatic types change their check, the parent hears.
void Click(HWND button) {
    const UINT type = TypeOf(button);
    const LONG_PTR state = State(button);
    // The check is changed by message, so a procedure placed over this one sees it too.
    // BS_AUTO3STATE counts (state + 1) % 3: unchecked 0 becomes 1, checked 1 becomes 2,
    // indeterminate 2 becomes 0. The other types keep their check.
    if (type == BS_AUTOCHECKBOX)
        SendMessageA(button, BM_SETCHECK, (state & BST_CHECKED) != 0 ? BST_UNCHECKED : BST_CHECKED,
                     0);
    else if (type == BS_AUTO3STATE)
        SendMessageA(button, BM_SETCHECK, ((state & 3) + 1) % 3, 0);
    else if (type == BS_AUTORADIOBUTTON)
        SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
    // Sent after the check has changed, so a parent that asks BM_GETCHECK in its handler gets the
    // new value.
    NotifyParent(button, BN_CLICKED);
}

// LineTo leaves out its end point, so each row covers x 3 to 9. The three rows together cover y 3
// to 9, which leaves 3 pixels free on every side of a 13 pixel box.
void DrawCheckMark(HDC dc, RECT box, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    // A tick of three rows: down from the left third, up to the right.
    for (int row = 0; row < 3; ++row) {
        MoveToEx(dc, box.left + 3, box.top + 5 + row, nullptr);
        LineTo(dc, box.left + 5, box.top + 7 + row);
        LineTo(dc, box.left + 10, box.top + 2 + row);
    }
    // The pen has to leave the device context before it is deleted, since GDI does not free a
    // selected object properly.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Draws from the style and state bits alone and changes neither. Owner-drawn buttons leave early;
// the others ask the parent for colours and then take one of three looks: push, group box or
// check.
void PaintButton(HWND button, HDC dc) {
    const LONG style = GetWindowLongA(button, GWL_STYLE);
    const UINT type = static_cast<UINT>(style) & BS_TYPEMASK;
    const LONG_PTR state = State(button);
    const bool enabled = IsWindowEnabled(button) != FALSE;
    const bool pushed = (state & BST_PUSHED) != 0;
    const bool focused = (state & BST_FOCUS) != 0;
    RECT client{};
    GetClientRect(button, &client);
    HWND parent = GetParent(button);
    auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(button, kControlFontSlot));
    // Without a font in the slot the device context keeps its own, and the null oldFont skips the
    // restoring at the end.
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;

    // The parent does all the drawing here, with the button's font already selected. No background
    // is filled and no colour message is sent.
    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = (pushed ? ODS_SELECTED : 0u) | (focused ? ODS_FOCUS : 0u) |
                         (enabled ? 0u : ODS_DISABLED);
        item.hwndItem = button;
        item.hDC = dc;
        item.rcItem = client;
        if (parent != nullptr)
            SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        if (oldFont != nullptr)
            SelectObject(dc, oldFont);
        return;
    }

    // Tested before the check types, so a check box or radio button with BS_PUSHLIKE is drawn as a
    // push button.
    const bool pushLike = IsPushType(type) || (style & BS_PUSHLIKE) != 0;
    const UINT colourMessage = pushLike ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
    HBRUSH brush = nullptr;
    // The parent may set the text colour on dc while answering. The brush it returns stays its own
    // and is not deleted here.
    if (parent != nullptr)
        brush = reinterpret_cast<HBRUSH>(SendMessageA(
            parent, colourMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button)));
    if (brush == nullptr)
        brush = GetSysColorBrush(COLOR_BTNFACE);
    // A caption longer than 511 characters is drawn cut off.
    char text[512] = "";
    GetWindowTextA(button, text, sizeof text);
    // Both settings come after the colour message, so they win over what the parent set: the text
    // has no background, and a disabled button is grey in any case.
    SetBkMode(dc, TRANSPARENT);
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));

    // DT_VCENTER works only together with DT_SINGLELINE, so wrapped text starts at the top of its
    // rectangle instead.
    UINT format = DT_SINGLELINE | DT_VCENTER;
    if ((style & BS_MULTILINE) != 0)
        format = DT_WORDBREAK;
    // BS_CENTER is the BS_LEFT and BS_RIGHT bits together, so it serves as the mask for both. Only
    // the push look uses the result; check box labels are always left-aligned.
    const UINT horizontal = static_cast<UINT>(style) & BS_CENTER;

    if (pushLike) {
        // A push-like check box or radio button stays down for as long as it is checked, not only
        // during the press.
        const bool down = pushed || ((style & BS_PUSHLIKE) != 0 && (state & BST_CHECKED) != 0);
        // The parent's brush is not used for the push look; only the text colour it set has an
        // effect.
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = client;
        // The frame takes the outermost pixel, and the edge moves in by one to stay visible.
        if (type == BS_DEFPUSHBUTTON) {
            FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&edge, -1, -1);
        }
        if ((style & BS_FLAT) != 0)
            FrameRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
        else
            DrawEdge(dc, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        // Measured from the client area and not from the edge, so the content does not move when a
        // button gains or loses the default frame. It shifts by one pixel only when down.
        RECT inside = client;
        InflateRect(&inside, -4, -4);
        if (down)
            OffsetRect(&inside, 1, 1);
        const auto image = reinterpret_cast<HANDLE>(GetWindowLongPtrA(button, kControlImageSlot));
        // With the style but no image set, the text is drawn instead.
        if ((style & (BS_BITMAP | BS_ICON)) != 0 && image != nullptr) {
            if ((style & BS_ICON) != 0) {
                DrawIconEx(dc, (inside.left + inside.right - 32) / 2,
                           (inside.top + inside.bottom - 32) / 2, static_cast<HICON>(image), 0, 0,
                           0, nullptr, DI_NORMAL);
            } else {
                BITMAP picture{};
                GetObjectA(image, sizeof picture, &picture);
                // A bitmap can be copied only from a memory device context it is selected into. It
                // is taken out again before that context goes, and the image itself is left alive
                // for later paints.
                HDC source = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(source, image);
                BitBlt(dc, (inside.left + inside.right - picture.bmWidth) / 2,
                       (inside.top + inside.bottom - picture.bmHeight) / 2, picture.bmWidth,
                       picture.bmHeight, source, 0, 0, SRCCOPY);
                SelectObject(source, old);
                DeleteDC(source);
            }
        } else {
            const UINT align = horizontal == BS_LEFT    ? DT_LEFT
                               : horizontal == BS_RIGHT ? DT_RIGHT
                                                        : DT_CENTER;
            DrawTextA(dc, text, -1, &inside, format | align);
        }
        if (GetWindowLongPtrA(button, kControlFlagsSlot) != 0) {
            // The shield of BCM_SETSHIELD: a small yellow and blue square before the text.
            RECT shield{inside.left, (inside.top + inside.bottom) / 2 - 5, inside.left + 10,
                        (inside.top + inside.bottom) / 2 + 5};
            HBRUSH blue = CreateSolidBrush(RGB(0, 80, 200));
            FillRect(dc, &shield, blue);
            DeleteObject(blue);
        }
        if (focused) {
            // Based on the client area, so the focus rectangle stays still while the content
            // shifts with a press.
            RECT focus = client;
            InflateRect(&focus, -3, -3);
            DrawFocusRect(dc, &focus);
        }
    } else if (type == BS_GROUPBOX) {
        // Only the frame and the label's background: the controls inside a group box lie below
        // it in the z-order (a template lists the box first) and must show through it.
        SIZE extent{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
        RECT frame = client;
        // The top line runs through the middle of the label: with text 16 pixels high it starts 8
        // pixels down.
        frame.top += extent.cy / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (text[0] != '\0') {
            // The filled strip breaks the frame line behind the label with 2 pixels to spare on
            // each side. For text 40 wide at left 0 it spans 8 to 52, and the text 10 to 50. An
            // empty caption leaves the line whole.
            RECT label{client.left + 8, client.top, client.left + 8 + extent.cx + 4,
                       client.top + extent.cy};
            FillRect(dc, &label, brush);
            OffsetRect(&label, 2, 0);
            DrawTextA(dc, text, -1, &label, DT_SINGLELINE | DT_LEFT | DT_TOP);
        }
    } else if (IsCheckType(type)) {
        FillRect(dc, &client, brush);
        const bool leftText = (style & BS_LEFTTEXT) != 0;
        const int middle = (client.top + client.bottom) / 2;
        // The box is centred in height: a client area 20 high gives middle 10, top 4 and bottom
        // 17. BS_LEFTTEXT puts it at the right edge.
        RECT box{leftText ? client.right - kBoxSide : client.left, middle - kBoxSide / 2,
                 leftText ? client.right : client.left + kBoxSide,
                 middle - kBoxSide / 2 + kBoxSide};
        const COLORREF mark = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
        if (IsRadio(type)) {
            // The inside turns grey while pressed. System colour brushes belong to the system, so
            // only the pen and the dot are deleted below.
            HBRUSH fill = GetSysColorBrush(pushed ? COLOR_BTNFACE : COLOR_WINDOW);
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, fill);
            Ellipse(dc, box.left, box.top, box.right - 1, box.bottom - 1);
            if ((state & BST_CHECKED) != 0) {
                HBRUSH dot = CreateSolidBrush(mark);
                HPEN none = static_cast<HPEN>(GetStockObject(NULL_PEN));
                SelectObject(dc, dot);
                // Without this the dot would get an outline in the shadow colour of the ring.
                SelectObject(dc, none);
                Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
                // Puts another brush in place of the dot so that the dot can be deleted.
                SelectObject(dc, fill);
                DeleteObject(dot);
            }
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        } else {
            FillRect(dc, &box, GetSysColorBrush(pushed ? COLOR_BTNFACE : COLOR_WINDOW));
            RECT edge = box;
            DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
            // An indeterminate box shows the same tick in grey.
            if ((state & BST_CHECKED) != 0)
                DrawCheckMark(dc, box, mark);
            else if ((state & BST_INDETERMINATE) != 0)
                DrawCheckMark(dc, box, GetSysColor(COLOR_GRAYTEXT));
        }
        // For a client area 100 wide the label starts at 17, or ends at 83 with BS_LEFTTEXT.
        RECT label{leftText ? client.left : box.right + kTextGap, client.top,
                   leftText ? box.left - kTextGap : client.right, client.bottom};
        DrawTextA(dc, text, -1, &label, format | DT_LEFT);
        if (focused && text[0] != '\0') {
            RECT measure = label;
            // DT_CALCRECT draws nothing; it only fits the copied rectangle to the text.
            DrawTextA(dc, text, -1, &measure, format | DT_LEFT | DT_CALCRECT);
            measure.left -= 1;
            measure.right += 1;
            const int height = measure.bottom - measure.top;
            // Centres the rectangle on the box's middle line with one pixel to spare above and
            // below: height 15 at middle 20 gives 12 to 29.
            measure.top = middle - height / 2 - 1;
            measure.bottom = measure.top + height + 2;
            DrawFocusRect(dc, &measure);
        }
    }
    if (oldFont != nullptr)
        SelectObject(dc, oldFont);
}

bool Inside(HWND button, LPARAM position) {
    RECT client{};
    GetClientRect(button, &client);
    // The signed casts matter during capture, when the pointer may be left of or above the button:
    // 0xFFFF has to read as -1, not 65535. PtInRect leaves out the right and bottom edges, so in a
    // width of 75 x 74 is inside and 75 is not.
    const POINT at{static_cast<SHORT>(LOWORD(position)), static_cast<SHORT>(HIWORD(position))};
    return PtInRect(&client, at) != FALSE;
}

}  // namespace

// Mouse and Space presses both follow the same path: the press sets BST_PUSHED with a private bit
// that marks its source, and the release clears both and calls Click only if that bit was set. The
// type is read anew for each message, since BM_SETSTYLE can change it.
LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT type = TypeOf(window);
    switch (message) {
        case WM_GETDLGCODE:
            switch (type) {
                case BS_PUSHBUTTON:
                case BS_USERBUTTON:
                    // These answers tell the dialog manager which buttons it may make the default
                    // one and which it treats as radio buttons.
                    return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
                case BS_DEFPUSHBUTTON:
                    return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
                case BS_RADIOBUTTON:
                case BS_AUTORADIOBUTTON:
                    return DLGC_BUTTON | DLGC_RADIOBUTTON;
                case BS_GROUPBOX:
                    return DLGC_STATIC;
                default:
                    return DLGC_BUTTON;
            }
        case WM_NCHITTEST:
            // Lets the mouse through to the controls that the box surrounds.
            if (type == BS_GROUPBOX)
                return HTTRANSPARENT;
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(window, &paint);
            if (dc != nullptr)
                PaintButton(window, dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (type == BS_GROUPBOX)
                return 0;
            SetFocus(window);
            SetCapture(window);
            // State is read after SetFocus, because WM_SETFOCUS has stored BST_FOCUS by then and
            // an earlier copy would wipe it.
            SetState(window, State(window) | BST_PUSHED | kCaptured);
            return 0;
        case WM_MOUSEMOVE:
            if ((State(window) & kCaptured) != 0 && GetCapture() == window) {
                const LONG_PTR state = State(window);
                // Leaving the button only lifts it. kCaptured stays, so coming back presses it
                // again.
                SetState(window, Inside(window, lParam) ? state | BST_PUSHED : state & ~BST_PUSHED);
            }
            return 0;
        case WM_LBUTTONUP: {
            const LONG_PTR state = State(window);
            if ((state & kCaptured) == 0)
                return 0;
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case then
            // finds no press left to cancel.
            SetState(window, state & ~(BST_PUSHED | kCaptured));
            if (GetCapture() == window)
                ReleaseCapture();
            // The capture is already free when the parent hears of the click. The window is
            // checked again because the messages sent above may have destroyed it.
            if (Inside(window, lParam) && IsWindow(window))
                Click(window);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Capture taken away in the middle of a press drops it without a click.
            if ((State(window) & kCaptured) != 0)
                SetState(window, State(window) & ~(BST_PUSHED | kCaptured));
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && (State(window) & kSpaceDown) == 0 && type != BS_GROUPBOX)
                SetState(window, State(window) | BST_PUSHED | kSpaceDown);
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && (State(window) & kSpaceDown) != 0) {
                // The press is over before Click runs, so the parent's handler finds the button
                // up.
                SetState(window, State(window) & ~(BST_PUSHED | kSpaceDown));
                Click(window);
            }
            return 0;
        case WM_CHAR:
            return 0;  // Space is handled as a key
        case WM_SETFOCUS:
            SetState(window, State(window) | BST_FOCUS);
            if ((GetWindowLongA(window, GWL_STYLE) & BS_NOTIFY) != 0)
                NotifyParent(window, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Losing the focus cancels a Space press, so a later key-up does not click.
            SetState(window, State(window) & ~(BST_FOCUS | BST_PUSHED | kSpaceDown));
            if ((GetWindowLongA(window, GWL_STYLE) & BS_NOTIFY) != 0)
                NotifyParent(window, BN_KILLFOCUS);
            return 0;
        case BM_GETCHECK:
            return IsCheckType(type) ? (State(window) & (BST_CHECKED | BST_INDETERMINATE)) : 0;
        case BM_SETCHECK: {
            if (!IsCheckType(type) && (GetWindowLongA(window, GWL_STYLE) & BS_PUSHLIKE) == 0)
                return 0;
            LONG_PTR check = static_cast<LONG_PTR>(wParam) & (BST_CHECKED | BST_INDETERMINATE);
            // Two-state types cannot hold the third state: a 2 sent to BS_AUTOCHECKBOX is stored
            // as 1.
            if ((check & BST_INDETERMINATE) != 0 && type != BS_3STATE && type != BS_AUTO3STATE)
                check = BST_CHECKED;
            // Replaces the check bits only, so a press or the focus survives a change of check.
            SetState(window, (State(window) & ~(BST_CHECKED | BST_INDETERMINATE)) | check);
            if (type == BS_AUTORADIOBUTTON && check == BST_CHECKED)
                UncheckGroup(window);
            return 0;
        }
        case BM_GETSTATE:
            // The private press bits are masked out of the answer.
            return State(window) & (BST_CHECKED | BST_INDETERMINATE | BST_PUSHED | BST_FOCUS);
        case BM_SETSTATE:
            // Changes the look only; no click follows and the parent is not told.
            SetState(window,
                     wParam != 0 ? State(window) | BST_PUSHED : State(window) & ~BST_PUSHED);
            return 0;
        case BM_SETSTYLE: {
            const LONG style = GetWindowLongA(window, GWL_STYLE);
            // Only the type bits are replaced. Other style bits in wParam are ignored and the
            // window's own are kept.
            SetWindowLongA(window, GWL_STYLE,
                           static_cast<LONG>((static_cast<UINT>(style) & ~BS_TYPEMASK) |
                                             (static_cast<UINT>(wParam) & BS_TYPEMASK)));
            if (LOWORD(lParam) != 0)
                InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        case BM_CLICK:
            if (!IsWindowEnabled(window))
                return 0;
            // Runs the path of a real press, with focus, capture and notification. Position 0,0
            // counts as inside unless the client area is empty, in which case no click follows.
            SendMessageA(window, WM_LBUTTONDOWN, 0, 0);
            SendMessageA(window, WM_LBUTTONUP, 0, 0);
            return 0;
        case BM_GETIMAGE:
            return GetWindowLongPtrA(window, kControlImageSlot);
        case BM_SETIMAGE: {
            // The former image goes back to the caller and is not deleted here. The image type in
            // wParam is not looked at; PaintButton goes by BS_ICON and BS_BITMAP.
            const LONG_PTR old = SetWindowLongPtrA(window, kControlImageSlot, lParam);
            InvalidateRect(window, nullptr, TRUE);
            return old;
        }
        case BCM_SETSHIELD:
            SetWindowLongPtrA(window, kControlFlagsSlot, lParam != 0 ? 1 : 0);
            InvalidateRect(window, nullptr, TRUE);
            return 1;
        default:
            return ControlDefaultProcedure(window, message, wParam, lParam);
    }
}

}  // namespace tovex::platform::user
