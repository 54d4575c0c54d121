// Dialogs made from templates: the dialog class "#32770", base units from the template's font,
// the controls in template order, WM_INITDIALOG, the modal loop with its owner disabled, and
// the records the dialog manager keeps.
#include "dialogs/DialogManager.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "dialogs/DialogTemplate.h"
#include "input/InputScript.h"
#include "process/ModuleResources.h"
#include "system/CallFailure.h"
#include "winbase.h"
#include "winerror.h"
#include "wingdi.h"

namespace tovex::platform::user {
namespace {

constexpr const char* kDialogClass = "#32770";
constexpr int kLargestSide = 32767;

struct DialogTable {
    std::mutex lock;
    std::map<HWND, std::shared_ptr<DialogRecord>> dialogs;
};

DialogTable& Dialogs() {
    static auto* table = new DialogTable;
    return *table;
}

void ForgetDialog(HWND window) {
    auto& table = Dialogs();
    std::lock_guard lock(table.lock);
    table.dialogs.erase(window);
}

// The dialog class, registered once per process as Windows registers it.
bool RegisterDialogClass() {
    static const bool registered = [] {
        WNDCLASSA dialogClass{};
        dialogClass.style = CS_DBLCLKS | CS_SAVEBITS;
        dialogClass.lpfnWndProc = DefDlgProcA;
        dialogClass.cbWndExtra = DLGWINDOWEXTRA;
        dialogClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        dialogClass.lpszClassName = kDialogClass;
        return RegisterClassA(&dialogClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// A pixel size from dialog units, clamped to what a window can have.
int ToPixels(int units, int base, int divisor) {
    return std::clamp(MulDiv(units, base, divisor), -kLargestSide, kLargestSide);
}

// Base units of a font: the average width by the dialogs' rule and the cell height.
void BaseUnitsOf(HFONT font, int& baseX, int& baseY) {
    HDC surface = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(surface, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA metrics{};
    if (GetTextMetricsA(surface, &metrics) && metrics.tmAveCharWidth > 0) {
        baseX = metrics.tmAveCharWidth;
        baseY = metrics.tmHeight;
    } else {
        baseX = 8;
        baseY = 16;
    }
    SelectObject(surface, old);
    DeleteDC(surface);
}

HFONT FontOf(const DialogTemplate& dialog) {
    if ((dialog.style & DS_SETFONT) == 0)
        return nullptr;
    HDC screen = GetDC(nullptr);
    const int pixels = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const int height = -MulDiv(dialog.pointSize, pixels != 0 ? pixels : 96, 72);
    return CreateFontA(height, 0, 0, 0, dialog.weight != 0 ? dialog.weight : FW_NORMAL,
                       dialog.italic ? TRUE : FALSE, FALSE, FALSE, dialog.charSet, 0, 0, 0, 0,
                       dialog.faceName.c_str());
}

LPCSTR NameOf(const TemplateName& name) {
    if (name.numbered)
        return MAKEINTRESOURCEA(name.number);
    return name.text.c_str();
}

// The first control that takes the focus from Tab: visible, enabled, WS_TABSTOP.
HWND FirstTabStop(HWND dialog) {
    return GetNextDlgTabItem(dialog, nullptr, FALSE);
}

void SetDialogLong(HWND dialog, int index, LONG_PTR value) {
    SetWindowLongPtrA(dialog, index, value);
}

}  // namespace

std::shared_ptr<DialogRecord> FindDialog(HWND window) {
    auto& table = Dialogs();
    std::lock_guard lock(table.lock);
    const auto it = table.dialogs.find(window);
    if (it == table.dialogs.end() || !IsWindow(window))
        return nullptr;
    return it->second;
}

HWND CreateDialogFromTemplate(HINSTANCE instance, std::span<const BYTE> bytes, HWND owner,
                              DLGPROC procedure, LPARAM parameter, bool modal) {
    const auto dialog = ReadDialogTemplate(bytes);
    if (!dialog)
        return FailWith<HWND>(ERROR_INVALID_DATA);
    if (!RegisterDialogClass())
        return nullptr;
    auto record = std::make_shared<DialogRecord>();
    record->modal = modal;
    record->font = FontOf(*dialog);
    BaseUnitsOf(record->font, record->baseX, record->baseY);

    DWORD style = dialog->style;
    DWORD exStyle = dialog->exStyle;
    if ((style & DS_MODALFRAME) != 0)
        exStyle |= WS_EX_DLGMODALFRAME;
    if ((style & DS_CONTROL) != 0) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    if ((style & DS_CONTEXTHELP) != 0)
        exStyle |= WS_EX_CONTEXTHELP;
    // The template's size is the client area's; the frame goes round it.
    RECT place{0, 0, ToPixels(dialog->cx, record->baseX, 4),
               ToPixels(dialog->cy, record->baseY, 8)};
    AdjustWindowRectEx(&place, style & ~WS_VISIBLE, FALSE, exStyle);
    int x = ToPixels(dialog->x, record->baseX, 4);
    int y = ToPixels(dialog->y, record->baseY, 8);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    if ((style & WS_CHILD) == 0) {
        if ((style & DS_CENTER) != 0) {
            RECT area{};
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
            x = area.left + (area.right - area.left - width) / 2;
            y = area.top + (area.bottom - area.top - height) / 2;
        } else if (owner != nullptr && (style & DS_ABSALIGN) == 0) {
            POINT origin{0, 0};
            ClientToScreen(owner, &origin);
            x += origin.x;
            y += origin.y;
        }
    }
    const char* className = dialog->className.present ? NameOf(dialog->className) : kDialogClass;
    HWND window = CreateWindowExA(exStyle, className, dialog->caption.c_str(), style & ~WS_VISIBLE,
                                  x, y, width, height, owner, nullptr, instance, nullptr);
    if (window == nullptr) {
        if (record->font != nullptr)
            DeleteObject(record->font);
        return nullptr;
    }
    record->window = window;
    // A modal dialog's owner takes no input while it runs.
    if (modal && owner != nullptr && IsWindowEnabled(owner)) {
        record->owner = owner;
        record->ownerDisabled = true;
        EnableWindow(owner, FALSE);
    }
    {
        auto& table = Dialogs();
        std::lock_guard lock(table.lock);
        table.dialogs[window] = record;
    }
    SetDialogLong(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    if (record->font != nullptr)
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(record->font), FALSE);

    for (const DialogItemTemplate& item : dialog->items) {
        if (!IsWindow(window))
            return FailWith<HWND>(ERROR_INVALID_WINDOW_HANDLE);
        // The place and the size each from dialog units, as Windows converts them (so the
        // right edge may lie a pixel off MapDialogRect's of the template's right edge).
        const int left = ToPixels(item.x, record->baseX, 4);
        const int top = ToPixels(item.y, record->baseY, 8);
        const int right = left + ToPixels(item.cx, record->baseX, 4);
        const int bottom = top + ToPixels(item.cy, record->baseY, 8);
        LPCSTR text = item.text.present ? NameOf(item.text) : "";
        void* creation =
            item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data());
        HWND control = CreateWindowExA(
            item.exStyle | WS_EX_NOPARENTNOTIFY, NameOf(item.className), text,
            item.style | WS_CHILD, left, top, right - left, bottom - top, window,
            reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)), instance, creation);
        if (control == nullptr) {
            if ((dialog->style & DS_NOFAILCREATE) != 0)
                continue;
            const DWORD error = GetLastError();
            if (record->ownerDisabled) {
                EnableWindow(record->owner, TRUE);
                record->ownerDisabled = false;
            }
            DestroyWindow(window);
            return FailWith<HWND>(error != 0 ? error : ERROR_CANNOT_FIND_WND_CLASS);
        }
        if (record->font != nullptr)
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(record->font), FALSE);
        // The default push button of the template is the dialog's default.
        if (record->defaultId == 0 &&
            (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0)
            record->defaultId = static_cast<int>(item.id);
    }
    if (!IsWindow(window))
        return FailWith<HWND>(ERROR_INVALID_WINDOW_HANDLE);
    HWND first = FirstTabStop(window);
    if (SendMessageA(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), parameter) != 0 &&
        IsWindow(window) && !record->ended) {
        first = FirstTabStop(window);
        if (first != nullptr)
            FocusDialogControl(window, first);
    }
    if (!IsWindow(window))
        return nullptr;
    if ((dialog->style & WS_VISIBLE) != 0 && !record->ended) {
        ShowWindow(window, SW_SHOWNORMAL);
        if (GetFocus() == nullptr || !IsChild(window, GetFocus())) {
            if (HWND again = FirstTabStop(window))
                FocusDialogControl(window, again);
        }
    }
    return window;
}

void FocusDialogControl(HWND dialog, HWND control) {
    const auto record = FindDialog(dialog);
    if (control == nullptr || !IsWindow(control))
        return;
    const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
    // The default push button follows the focus among push buttons; elsewhere it is the
    // dialog's default id.
    if (record) {
        const bool pushButton = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
        HWND defaultButton = pushButton ? control : GetDlgItem(dialog, record->defaultId);
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            const LRESULT childCode = SendMessageA(child, WM_GETDLGCODE, 0, 0);
            if ((childCode & DLGC_DEFPUSHBUTTON) != 0 && child != defaultButton)
                SendMessageA(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            else if ((childCode & DLGC_UNDEFPUSHBUTTON) != 0 && child == defaultButton)
                SendMessageA(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
    }
    // A control that keeps a selection (an edit) has all of it selected as the dialog moves
    // the focus there.
    if ((code & DLGC_HASSETSEL) != 0)
        SendMessageA(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

std::span<const BYTE> TemplateBytesAt(const void* start, bool* bounded) {
    constexpr std::size_t kLongestUnknownTemplate = 1u << 20;
    const auto locked = LockedResourceFrom(start);
    if (bounded != nullptr)
        *bounded = locked.has_value();
    if (locked)
        return *locked;
    return std::span<const BYTE>(static_cast<const BYTE*>(start), kLongestUnknownTemplate);
}

HWND ModalOwnerOf(HWND parent) {
    while (parent != nullptr && (GetWindowLongA(parent, GWL_STYLE) & WS_CHILD) != 0)
        parent = GetParent(parent);
    return parent;
}

INT_PTR RunModalLoop(HWND dialog, const std::function<bool(MSG*)>& dialogMessage) {
    auto record = FindDialog(dialog);
    if (!record)
        return -1;
    bool escapePressed = false;
    while (!record->ended && IsWindow(dialog)) {
        MSG message{};
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            // Nothing to do: the script of input may have ended with the dialog still open.
            if (InputScriptUsedUp()) {
                if (!escapePressed) {
                    escapePressed = true;
                    NoteScriptEndEscape(dialog, false);
                    PostMessageA(
                        GetFocus() != nullptr && IsChild(dialog, GetFocus()) ? GetFocus() : dialog,
                        WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                    continue;
                }
                NoteScriptEndEscape(dialog, true);
                EndDialog(dialog, -1);
                break;
            }
        }
        if (!GetMessageA(&message, nullptr, 0, 0)) {
            // A quit ends the loop; it stays for the loop outside.
            PostQuitMessage(static_cast<int>(message.wParam));
            EndDialog(dialog, 0);
            break;
        }
        const bool taken =
            dialogMessage ? dialogMessage(&message) : IsDialogMessageA(dialog, &message) != FALSE;
        if (!taken) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    const INT_PTR result = record->result;
    // The owner is enabled before the dialog goes, so that the activation falls back to it.
    if (record->ownerDisabled && record->owner != nullptr) {
        EnableWindow(record->owner, TRUE);
        record->ownerDisabled = false;
    }
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

// Called on WM_NCDESTROY of a dialog: its font and record go.
void DialogDestroyed(HWND dialog) {
    auto record = FindDialog(dialog);
    ForgetDialog(dialog);
    if (record && record->font != nullptr) {
        DeleteObject(record->font);
        record->font = nullptr;
    }
}

LRESULT DefaultControlColour(UINT message, HDC dc) {
    const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    const int background = window ? COLOR_WINDOW : COLOR_3DFACE;
    if (dc != nullptr) {
        SetBkColor(dc, GetSysColor(background));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

}  // namespace tovex::platform::user
