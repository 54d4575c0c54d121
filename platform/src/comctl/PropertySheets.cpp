// Property sheets (PropertySheetA, CreatePropertySheetPageA, DestroyPropertySheetPage).
//
// The frame is a "#32770" dialog made through the dialog manager from a template of our own
// (the first page's font): the tab control (id 0x3020), OK (1, the default), Cancel (2), Apply
// (0x3021, disabled until PSM_CHANGED; not with PSH_NOAPPLYNOW) and Help (9, shown with
// PSH_HASHELP, enabled while the current page has PSP_HASHELP). In dialog units of that font:
// the tab control 4 from the left and top, its display area as large as the largest page; the
// buttons 50 x 14, 4 apart, right-aligned under it 4 lower; 4 round the edges. Pages are
// dialogs made from their templates (as DS_CONTROL children, WS_POPUP, the caption and frame
// taken away, when the template's length is known) when first shown, inside the display
// area; WM_INITDIALOG gets the sheet's own copy of the page record.
//
// Notifications go to a page as WM_NOTIFY with a PSHNOTIFY from the frame with id 0, answered
// through the page's DWLP_MSGRESULT: PSN_SETACTIVE (-1 refuses, a page's template id moves
// there), PSN_KILLACTIVE (TRUE keeps the page), PSN_APPLY to every page made so far in order on
// OK (lParam TRUE) and Apply (FALSE) after the current page's PSN_KILLACTIVE (PSNRET_INVALID
// shows that page and keeps the sheet, PSNRET_INVALID_NOCHANGEPAGE keeps it as it is),
// PSN_QUERYCANCEL to the current page (TRUE refuses), then PSN_RESET to every page made, and
// PSN_HELP. A modal sheet returns 1 once OK or an Apply succeeded, 0 after a cancel without
// one, -1 when it could not be made; a modeless one returns its frame at once, and once ended
// answers PSM_GETCURRENTPAGEHWND with null, leaving the frame to the caller to destroy. The
// sheet's state is held by every call working on it, so a frame destroyed from inside a
// notification keeps it until the outermost call returns.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "comctl/CommonControls.h"
#include "controls/ControlState.h"
#include "dialogs/DialogManager.h"
#include "dialogs/DialogTemplate.h"
#include "process/ModuleResources.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "wingdi.h"

namespace tovex::platform::user {
namespace sheets {
namespace {

constexpr int kTabId = 0x3020;
constexpr int kApplyId = 0x3021;
constexpr DWORD kLongestPageRecord = 64 * 1024;

}  // namespace

// A page made by CreatePropertySheetPageA: its own copy of the caller's record (all of its
// dwSize bytes, so that data a caller keeps after the record comes along).
struct PageObject {
    std::vector<std::uint64_t> storage;  // aligned for the record

    PROPSHEETPAGEA* Record() { return reinterpret_cast<PROPSHEETPAGEA*>(storage.data()); }
};

namespace {

struct PageTable {
    std::mutex lock;
    std::unordered_set<PageObject*> live;
};

PageTable& Pages() {
    static auto* table = new PageTable;  // outlives every static destructor
    return *table;
}

bool IsLivePage(HPROPSHEETPAGE handle) {
    PageTable& table = Pages();
    std::lock_guard lock(table.lock);
    return table.live.count(reinterpret_cast<PageObject*>(handle)) != 0;
}

bool AcceptedPageSize(DWORD size) {
    return size >= PROPSHEETPAGEA_V1_SIZE && size <= kLongestPageRecord;
}

HPROPSHEETPAGE MakePage(const PROPSHEETPAGEA& from) {
    auto* page = new PageObject;
    page->storage.assign((from.dwSize + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    std::memcpy(page->storage.data(), &from, from.dwSize);
    {
        PageTable& table = Pages();
        std::lock_guard lock(table.lock);
        table.live.insert(page);
    }
    PROPSHEETPAGEA* record = page->Record();
    if ((record->dwFlags & PSP_USECALLBACK) != 0 && record->pfnCallback != nullptr)
        record->pfnCallback(nullptr, PSPCB_ADDREF, record);
    return reinterpret_cast<HPROPSHEETPAGE>(page);
}

BOOL DestroyPage(HPROPSHEETPAGE handle) {
    auto* page = reinterpret_cast<PageObject*>(handle);
    {
        PageTable& table = Pages();
        std::lock_guard lock(table.lock);
        if (table.live.erase(page) == 0)
            return FALSE;
    }
    PROPSHEETPAGEA* record = page->Record();
    if ((record->dwFlags & PSP_USECALLBACK) != 0 && record->pfnCallback != nullptr)
        record->pfnCallback(nullptr, PSPCB_RELEASE, record);
    delete page;
    return TRUE;
}

// A page's template: its bytes (a copy that can be made a child when their length is known)
// and what the template says.
struct PageTemplate {
    std::vector<BYTE> copy;  // empty: `bytes` used as they are
    std::span<const BYTE> bytes;
    DialogTemplate parsed;
};

std::optional<PageTemplate> TemplateOf(PROPSHEETPAGEA& record) {
    PageTemplate found;
    bool known = true;
    if ((record.dwFlags & PSP_DLGINDIRECT) != 0) {
        if (record.pResource == nullptr)
            return std::nullopt;
        found.bytes = TemplateBytesAt(record.pResource, &known);
    } else {
        auto bytes = FindModuleResource(record.hInstance, RT_DIALOG, record.pszTemplate);
        if (!bytes)
            return std::nullopt;
        found.bytes = *bytes;
    }
    auto parsed = ReadDialogTemplate(found.bytes);
    if (!parsed)
        return std::nullopt;
    found.parsed = std::move(*parsed);
    if (known) {
        // A page is a control child of the frame, whatever its template says.
        found.copy.assign(found.bytes.begin(), found.bytes.end());
        const std::size_t styleAt = found.parsed.extended ? 12 : 0;
        const std::size_t exStyleAt = found.parsed.extended ? 8 : 4;
        if (found.copy.size() >= styleAt + 4 && found.copy.size() >= exStyleAt + 4) {
            DWORD style = 0, exStyle = 0;
            std::memcpy(&style, found.copy.data() + styleAt, 4);
            std::memcpy(&exStyle, found.copy.data() + exStyleAt, 4);
            style &= ~static_cast<DWORD>(DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_POPUP |
                                         WS_DISABLED | WS_VISIBLE | WS_THICKFRAME);
            style |= WS_CHILD | WS_TABSTOP | DS_CONTROL;
            exStyle |= WS_EX_CONTROLPARENT;
            std::memcpy(found.copy.data() + styleAt, &style, 4);
            std::memcpy(found.copy.data() + exStyleAt, &exStyle, 4);
        }
        found.bytes = found.copy;
    }
    return found;
}

struct SheetPage {
    HPROPSHEETPAGE handle = nullptr;
    PageTemplate layout;
    std::string title;
    HWND window = nullptr;
};

struct SheetState {
    static constexpr char kKind = 0;
    SheetState() = default;
    SheetState(const SheetState&) = delete;
    SheetState& operator=(const SheetState&) = delete;
    // The pages belong to the sheet: they go with it (for a modeless sheet, with its frame).
    ~SheetState() {
        for (SheetPage& page : pages)
            DestroyPage(page.handle);
    }
    PROPSHEETHEADERA header{};
    std::vector<SheetPage> pages;
    int start = 0;
    int current = -1;
    bool modeless = false;
    bool active = true;  // false once a modeless sheet has ended
    INT_PTR result = 0;
    HWND frame = nullptr;
    SIZE largestPage{};  // in dialog units
};

// The frame's template, built in memory: DLGTEMPLATE, its font, the tab control and buttons.
class TemplateWriter {
public:
    void Word(WORD value) {
        bytes_.push_back(static_cast<BYTE>(value & 0xFF));
        bytes_.push_back(static_cast<BYTE>(value >> 8));
    }
    void Dword(DWORD value) {
        Word(static_cast<WORD>(value & 0xFFFF));
        Word(static_cast<WORD>(value >> 16));
    }
    void Text(const std::string& text) {
        for (char c : text)
            Word(static_cast<BYTE>(c));
        Word(0);
    }
    void Align() {
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, const char* className,
              WORD atom, const char* text) {
        Align();
        Dword(style);
        Dword(0);
        for (short value : {x, y, cx, cy})
            Word(static_cast<WORD>(value));
        Word(id);
        if (className != nullptr) {
            Text(className);
        } else {
            Word(0xFFFF);
            Word(atom);
        }
        Text(text);
        Word(0);  // no creation data
    }
    std::vector<BYTE>& Bytes() { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

std::vector<BYTE> FrameTemplate(const SheetState& sheet, const DialogTemplate* font) {
    const bool apply = (sheet.header.dwFlags & PSH_NOAPPLYNOW) == 0;
    const bool help = (sheet.header.dwFlags & PSH_HASHELP) != 0;
    TemplateWriter out;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | WS_CLIPSIBLINGS;
    const bool hasFont = font != nullptr && (font->style & DS_SETFONT) != 0;
    if (hasFont)
        style |= DS_SETFONT;
    out.Dword(style);
    out.Dword(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME);
    out.Word(static_cast<WORD>(4 + (apply ? 1 : 0)));
    for (short value : {short{0}, short{0}, short{220}, short{140}})
        out.Word(static_cast<WORD>(value));
    out.Word(0);  // no menu
    out.Word(0);  // the dialog class
    out.Text("");
    if (hasFont) {
        out.Word(font->pointSize);
        out.Text(font->faceName);
    }
    // Windows' order: the buttons, then the tab control; Help is always made, hidden unless
    // PSH_HASHELP.
    out.Item(WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 120, 50, 14, IDOK,
             nullptr, 0x80, "OK");
    out.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 58, 120, 50, 14, IDCANCEL, nullptr,
             0x80, "Cancel");
    if (apply)
        out.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 112, 120, 50, 14,
                 kApplyId, nullptr, 0x80, "&Apply");
    out.Item(WS_CHILD | (help ? WS_VISIBLE : 0u) | WS_TABSTOP | BS_PUSHBUTTON, 166, 120, 50, 14,
             IDHELP, nullptr, 0x80, "Help");
    out.Item(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_GROUP | WS_TABSTOP, 4, 4, 212, 112,
             kTabId, WC_TABCONTROLA, 0, "");
    return std::move(out.Bytes());
}

std::shared_ptr<SheetState> SheetOf(HWND frame) {
    return StateOf<SheetState>(frame);
}

LRESULT NotifyPage(const SheetState& sheet, int index, UINT code, LPARAM lParam = 0) {
    if (index < 0 || index >= static_cast<int>(sheet.pages.size()))
        return 0;
    HWND page = sheet.pages[static_cast<std::size_t>(index)].window;
    if (page == nullptr || !IsWindow(page))
        return 0;
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = sheet.frame;
    notify.hdr.idFrom = 0;
    notify.hdr.code = code;
    notify.lParam = lParam;
    return SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

RECT DisplayArea(const SheetState& sheet) {
    HWND tab = GetDlgItem(sheet.frame, kTabId);
    RECT area{};
    GetClientRect(tab, &area);
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    MapWindowPoints(tab, sheet.frame, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

// Makes a page's dialog when it is first needed; false when it cannot be made.
bool MakePageWindow(SheetState& sheet, int index) {
    SheetPage& page = sheet.pages[static_cast<std::size_t>(index)];
    if (page.window != nullptr)
        return IsWindow(page.window) != FALSE;
    auto* object = reinterpret_cast<PageObject*>(page.handle);
    PROPSHEETPAGEA* record = object->Record();
    if ((record->dwFlags & PSP_USECALLBACK) != 0 && record->pfnCallback != nullptr &&
        record->pfnCallback(nullptr, PSPCB_CREATE, record) == 0)
        return false;
    HWND window =
        CreateDialogFromTemplate(record->hInstance, page.layout.bytes, sheet.frame,
                                 record->pfnDlgProc, reinterpret_cast<LPARAM>(record), false);
    if (window == nullptr || !IsWindow(sheet.frame))
        return false;
    page.window = window;
    const RECT area = DisplayArea(sheet);
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOACTIVATE);
    return true;
}

void UpdateHelp(const SheetState& sheet) {
    HWND help = GetDlgItem(sheet.frame, IDHELP);
    if (help == nullptr || sheet.current < 0)
        return;
    auto* object =
        reinterpret_cast<PageObject*>(sheet.pages[static_cast<std::size_t>(sheet.current)].handle);
    EnableWindow(help, (object->Record()->dwFlags & PSP_HASHELP) != 0);
}

int IndexOfTemplate(const SheetState& sheet, LRESULT id) {
    for (std::size_t index = 0; index < sheet.pages.size(); ++index) {
        auto* object = reinterpret_cast<PageObject*>(sheet.pages[index].handle);
        const PROPSHEETPAGEA* record = object->Record();
        if ((record->dwFlags & PSP_DLGINDIRECT) == 0 && IS_INTRESOURCE(record->pszTemplate) &&
            reinterpret_cast<ULONG_PTR>(record->pszTemplate) == static_cast<ULONG_PTR>(id))
            return static_cast<int>(index);
    }
    return -1;
}

// Shows a page after its PSN_SETACTIVE agrees; false when it refuses or cannot be made.
bool ShowPage(SheetState& sheet, int index, int depth = 0) {
    if (index < 0 || index >= static_cast<int>(sheet.pages.size()))
        return false;
    if (index == sheet.current)
        return true;
    if (!MakePageWindow(sheet, index))
        return false;
    const LRESULT answer = NotifyPage(sheet, index, PSN_SETACTIVE);
    if (!IsWindow(sheet.frame))
        return false;
    if (answer == -1)
        return false;
    if (answer != 0 && depth == 0) {
        const int moved = IndexOfTemplate(sheet, answer);
        if (moved >= 0 && moved != index)
            return ShowPage(sheet, moved, 1);
    }
    if (sheet.current >= 0) {
        HWND old = sheet.pages[static_cast<std::size_t>(sheet.current)].window;
        if (old != nullptr)
            ShowWindow(old, SW_HIDE);
    }
    sheet.current = index;
    HWND page = sheet.pages[static_cast<std::size_t>(index)].window;
    ShowWindow(page, SW_SHOW);
    SendMessageA(GetDlgItem(sheet.frame, kTabId), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    UpdateHelp(sheet);
    return true;
}

// A change of page the user asked for: the current page may keep it (PSN_KILLACTIVE).
bool ChangePage(SheetState& sheet, int index) {
    if (index == sheet.current)
        return true;
    if (sheet.current >= 0 && NotifyPage(sheet, sheet.current, PSN_KILLACTIVE) != 0)
        return false;
    if (!IsWindow(sheet.frame))
        return false;
    return ShowPage(sheet, index);
}

void End(SheetState& sheet) {
    if (sheet.modeless)
        sheet.active = false;
    else
        EndDialog(sheet.frame, sheet.result);
}

// OK (`closing`) or Apply; false when a page kept the sheet open.
bool Apply(SheetState& sheet, bool closing) {
    if (sheet.current >= 0 && NotifyPage(sheet, sheet.current, PSN_KILLACTIVE) != 0)
        return false;
    for (std::size_t index = 0; index < sheet.pages.size(); ++index) {
        if (!IsWindow(sheet.frame))
            return false;
        if (sheet.pages[index].window == nullptr)
            continue;
        const LRESULT answer =
            NotifyPage(sheet, static_cast<int>(index), PSN_APPLY, closing ? TRUE : FALSE);
        if (answer == PSNRET_INVALID) {
            ShowPage(sheet, static_cast<int>(index));
            return false;
        }
        if (answer == PSNRET_INVALID_NOCHANGEPAGE)
            return false;
    }
    if (!IsWindow(sheet.frame))
        return false;
    sheet.result = 1;
    EnableWindow(GetDlgItem(sheet.frame, kApplyId), FALSE);
    return true;
}

void Cancel(SheetState& sheet) {
    if (sheet.current >= 0 && NotifyPage(sheet, sheet.current, PSN_QUERYCANCEL) != 0)
        return;
    for (std::size_t index = 0; index < sheet.pages.size(); ++index) {
        if (!IsWindow(sheet.frame))
            return;
        NotifyPage(sheet, static_cast<int>(index), PSN_RESET);
    }
    if (IsWindow(sheet.frame))
        End(sheet);
}

void Command(SheetState& sheet, int id) {
    switch (id) {
        case IDOK:
            if (Apply(sheet, true) && IsWindow(sheet.frame))
                End(sheet);
            return;
        case kApplyId:
            Apply(sheet, false);
            return;
        case IDCANCEL:
            Cancel(sheet);
            return;
        case IDHELP:
            NotifyPage(sheet, sheet.current, PSN_HELP);
            return;
        default:
            return;
    }
}

// Sizes the frame to the largest page and lays out the tab control and the buttons.
void Layout(SheetState& sheet) {
    HWND frame = sheet.frame;
    auto units = [&](LONG x, LONG y) {
        RECT rect{0, 0, x, y};
        MapDialogRect(frame, &rect);
        return SIZE{rect.right, rect.bottom};
    };
    const SIZE margin = units(4, 4);
    const SIZE button = units(50, 14);
    const SIZE page = units(sheet.largestPage.cx, sheet.largestPage.cy);
    HWND tab = GetDlgItem(frame, kTabId);
    RECT tabRect{0, 0, page.cx, page.cy};
    SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabRect));
    const LONG tabWidth = tabRect.right - tabRect.left;
    const LONG tabHeight = tabRect.bottom - tabRect.top;
    std::vector<int> buttons = {IDOK, IDCANCEL};
    if (GetDlgItem(frame, kApplyId) != nullptr)
        buttons.push_back(kApplyId);
    if ((GetWindowLongA(GetDlgItem(frame, IDHELP), GWL_STYLE) & WS_VISIBLE) != 0)
        buttons.push_back(IDHELP);
    const auto count = static_cast<LONG>(buttons.size());
    const LONG rowWidth = count * button.cx + (count - 1) * margin.cx;
    const LONG width = std::max(tabWidth, rowWidth);
    SetWindowPos(tab, nullptr, margin.cx, margin.cy, width, tabHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    const LONG buttonTop = margin.cy + tabHeight + margin.cy;
    LONG x = margin.cx + width - rowWidth;
    for (int id : buttons) {
        SetWindowPos(GetDlgItem(frame, id), nullptr, x, buttonTop, button.cx, button.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        x += button.cx + margin.cx;
    }
    RECT outer{0, 0, margin.cx + width + margin.cx, buttonTop + button.cy + margin.cy};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(frame, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(frame, GWL_EXSTYLE)));
    SetWindowPos(frame, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A text given as itself or as the id of a string resource of `instance`.
std::string TextOrString(HINSTANCE instance, LPCSTR given) {
    if (given == nullptr)
        return std::string();
    if (!IS_INTRESOURCE(given))
        return given;
    char text[256]{};
    LoadStringA(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(given)), text, sizeof text);
    return text;
}

std::string Caption(const PROPSHEETHEADERA& header) {
    std::string caption = TextOrString(header.hInstance, header.pszCaption);
    if ((header.dwFlags & PSH_PROPTITLE) != 0)
        caption = "Properties for " + caption;
    return caption;
}

std::string TitleOf(PROPSHEETPAGEA& record, const PageTemplate& layout) {
    if ((record.dwFlags & PSP_USETITLE) != 0 && record.pszTitle != nullptr)
        return TextOrString(record.hInstance, record.pszTitle);
    return layout.parsed.caption;
}

void Initialise(HWND frame, const std::shared_ptr<SheetState>& sheet) {
    sheet->frame = frame;
    SetWindowTextA(frame, Caption(sheet->header).c_str());
    HWND tab = GetDlgItem(frame, kTabId);
    for (std::size_t index = 0; index < sheet->pages.size(); ++index) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = sheet->pages[index].title.data();
        SendMessageA(tab, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
    }
    Layout(*sheet);
    if ((sheet->header.dwFlags & PSH_USECALLBACK) != 0 && sheet->header.pfnCallback != nullptr)
        sheet->header.pfnCallback(frame, PSCB_INITIALIZED, 0);
    if (!IsWindow(frame))
        return;
    // The start page, else the first that agrees to be shown.
    if (!ShowPage(*sheet, sheet->start)) {
        for (int index = 0; index < static_cast<int>(sheet->pages.size()); ++index)
            if (IsWindow(frame) && index != sheet->start && ShowPage(*sheet, index))
                break;
    }
}

bool SheetDialogMessage(SheetState& sheet, MSG* message) {
    if (message == nullptr)
        return false;
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages.
    if (message->message == WM_KEYDOWN && message->wParam == VK_TAB &&
        GetKeyState(VK_CONTROL) < 0 && IsChild(sheet.frame, message->hwnd) != FALSE) {
        const int count = static_cast<int>(sheet.pages.size());
        if (count > 0) {
            const int step = GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1;
            ChangePage(sheet, (sheet.current + step) % count);
        }
        return true;
    }
    return IsDialogMessageA(sheet.frame, message) != FALSE;
}

INT_PTR CALLBACK FrameProcedure(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* made = reinterpret_cast<std::shared_ptr<SheetState>*>(lParam);
        AttachControlState(frame, &SheetState::kKind, *made);
        Initialise(frame, *made);
        return FALSE;  // the focus is the page's
    }
    auto sheet = SheetOf(frame);  // held while the message is handled
    if (!sheet)
        return FALSE;
    auto answer = [&](LRESULT value) {
        SetWindowLongPtrA(frame, DWLP_MSGRESULT, value);
        return TRUE;
    };
    switch (message) {
        case WM_NCDESTROY:
            DetachControlState(frame);
            return FALSE;
        case WM_COMMAND:
            if (lParam == 0 || HIWORD(wParam) == BN_CLICKED)
                Command(*sheet, LOWORD(wParam));
            return TRUE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header == nullptr || header->idFrom != static_cast<UINT_PTR>(kTabId))
                return FALSE;
            if (header->code == TCN_SELCHANGING) {
                const bool keep =
                    sheet->current >= 0 && NotifyPage(*sheet, sheet->current, PSN_KILLACTIVE) != 0;
                return answer(keep ? TRUE : FALSE);
            }
            if (header->code == TCN_SELCHANGE) {
                const auto chosen =
                    static_cast<int>(SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0));
                if (!ShowPage(*sheet, chosen) && IsWindow(frame))
                    SendMessageA(header->hwndFrom, TCM_SETCURSEL,
                                 static_cast<WPARAM>(sheet->current), 0);
                return answer(0);
            }
            return FALSE;
        }
        case PSM_CHANGED:
            EnableWindow(GetDlgItem(frame, kApplyId), TRUE);
            return answer(0);
        case PSM_UNCHANGED:
            EnableWindow(GetDlgItem(frame, kApplyId), FALSE);
            return answer(0);
        case PSM_APPLY:
            return answer(Apply(*sheet, false) ? TRUE : FALSE);
        case PSM_GETTABCONTROL:
            return answer(reinterpret_cast<LRESULT>(GetDlgItem(frame, kTabId)));
        case PSM_GETCURRENTPAGEHWND:
            if (!sheet->active || sheet->current < 0)
                return answer(0);
            return answer(reinterpret_cast<LRESULT>(
                sheet->pages[static_cast<std::size_t>(sheet->current)].window));
        case PSM_ISDIALOGMESSAGE:
            return answer(SheetDialogMessage(*sheet, reinterpret_cast<MSG*>(lParam)) ? TRUE
                                                                                     : FALSE);
        case PSM_SETCURSEL: {
            int index = static_cast<int>(wParam);
            if (lParam != 0) {
                index = -1;
                for (std::size_t at = 0; at < sheet->pages.size(); ++at)
                    if (sheet->pages[at].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam))
                        index = static_cast<int>(at);
            }
            if (index < 0 || index >= static_cast<int>(sheet->pages.size()))
                return answer(FALSE);
            return answer(ChangePage(*sheet, index) ? TRUE : FALSE);
        }
        case PSM_PRESSBUTTON: {
            int id = 0;
            switch (wParam) {
                case PSBTN_OK:
                    id = IDOK;
                    break;
                case PSBTN_APPLYNOW:
                    id = kApplyId;
                    break;
                case PSBTN_CANCEL:
                    id = IDCANCEL;
                    break;
                case PSBTN_HELP:
                    id = IDHELP;
                    break;
                default:
                    return answer(FALSE);
            }
            HWND button = GetDlgItem(frame, id);
            if (button == nullptr || !IsWindowEnabled(button) ||
                (GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE) == 0)
                return answer(FALSE);
            Command(*sheet, id);
            return answer(TRUE);
        }
        default:
            return FALSE;
    }
}

// The pages of the header (records walked by each one's own size, or handles); every page
// made here or handed over belongs to the sheet from now on. Nothing on a bad header.
std::optional<std::vector<HPROPSHEETPAGE>> CollectPages(const PROPSHEETHEADERA& header) {
    std::vector<HPROPSHEETPAGE> pages;
    if ((header.dwFlags & PSH_PROPSHEETPAGE) != 0) {
        const auto* at = reinterpret_cast<const BYTE*>(header.ppsp);
        for (UINT index = 0; index < header.nPages; ++index) {
            const auto* record = reinterpret_cast<const PROPSHEETPAGEA*>(at);
            if (!AcceptedPageSize(record->dwSize)) {
                for (HPROPSHEETPAGE made : pages)
                    DestroyPage(made);
                return std::nullopt;
            }
            pages.push_back(MakePage(*record));
            at += record->dwSize;
        }
    } else {
        for (UINT index = 0; index < header.nPages; ++index)
            if (IsLivePage(header.phpage[index]))
                pages.push_back(header.phpage[index]);
    }
    return pages;
}

INT_PTR RunSheet(const PROPSHEETHEADERA& given) {
    auto sheet = std::make_shared<SheetState>();
    std::memcpy(&sheet->header, &given, std::min<std::size_t>(given.dwSize, sizeof(given)));
    sheet->modeless = (given.dwFlags & PSH_MODELESS) != 0;
    auto handles = CollectPages(given);
    if (!handles)
        return FailWith<INT_PTR>(ERROR_INVALID_PARAMETER, -1);
    // A page whose template cannot be found or read is left out, as Wine leaves it.
    for (HPROPSHEETPAGE handle : *handles) {
        auto* object = reinterpret_cast<PageObject*>(handle);
        auto layout = TemplateOf(*object->Record());
        if (!layout) {
            DestroyPage(handle);
            continue;
        }
        SheetPage page;
        page.handle = handle;
        page.title = TitleOf(*object->Record(), *layout);
        sheet->largestPage.cx = std::max<LONG>(sheet->largestPage.cx, layout->parsed.cx);
        sheet->largestPage.cy = std::max<LONG>(sheet->largestPage.cy, layout->parsed.cy);
        page.layout = std::move(*layout);
        sheet->pages.push_back(std::move(page));
    }
    if (sheet->pages.empty())
        return FailWith<INT_PTR>(ERROR_RESOURCE_NAME_NOT_FOUND, -1);
    const UINT start = (given.dwFlags & PSH_USEPSTARTPAGE) != 0 ? 0u : given.nStartPage;
    sheet->start = start < sheet->pages.size() ? static_cast<int>(start) : 0;
    std::vector<BYTE> frameTemplate = FrameTemplate(*sheet, &sheet->pages.front().layout.parsed);
    if ((given.dwFlags & PSH_USECALLBACK) != 0 && given.pfnCallback != nullptr)
        given.pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(frameTemplate.data()));
    std::shared_ptr<SheetState> handOver = sheet;
    HWND frame = CreateDialogFromTemplate(given.hInstance, frameTemplate,
                                          ModalOwnerOf(given.hwndParent), FrameProcedure,
                                          reinterpret_cast<LPARAM>(&handOver), !sheet->modeless);
    INT_PTR result = -1;
    if (frame != nullptr) {
        if (sheet->modeless) {
            ShowWindow(frame, SW_SHOW);
            return reinterpret_cast<INT_PTR>(frame);
        }
        const auto record = FindDialog(frame);
        if (record && !record->ended && !IsWindowVisible(frame))
            ShowWindow(frame, SW_SHOWNORMAL);
        // The sheet's own keys (Ctrl+Tab) work in its modal loop too.
        RunModalLoop(frame, [&sheet](MSG* message) { return SheetDialogMessage(*sheet, message); });
        result = sheet->result;
    }
    return result;
}

}  // namespace
}  // namespace sheets

}  // namespace tovex::platform::user

using namespace tovex::platform::user;
using tovex::platform::FailWith;

HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA constPropSheetPagePointer) try {
    if (constPropSheetPagePointer == nullptr ||
        !sheets::AcceptedPageSize(constPropSheetPagePointer->dwSize))
        return FailWith<HPROPSHEETPAGE>(ERROR_INVALID_PARAMETER, nullptr);
    return sheets::MakePage(*constPropSheetPagePointer);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HPROPSHEETPAGE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) try {
    return sheets::DestroyPage(page) ? TRUE : FailWith(ERROR_INVALID_HANDLE, FALSE);
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header) try {
    // The documented 64-bit sizes only: a 32-bit record is never read as one of ours.
    if (header == nullptr ||
        (header->dwSize != PROPSHEETHEADERA_V1_SIZE && header->dwSize != sizeof(PROPSHEETHEADERA)))
        return FailWith<INT_PTR>(ERROR_INVALID_PARAMETER, -1);
    if (header->nPages == 0 || header->nPages > MAXPROPPAGES || header->ppsp == nullptr)
        return FailWith<INT_PTR>(ERROR_INVALID_PARAMETER, -1);
    return sheets::RunSheet(*header);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<INT_PTR>(-1), ERROR_NOT_ENOUGH_MEMORY)
