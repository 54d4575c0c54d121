// Painting a dialog of the size of the driver's largest settings dialog (385 x 190 dialog
// units) with 40 buttons, statics and group boxes, on the window system without a screen: the
// whole dialog invalidated and painted, one control invalidated and painted, a PNG picture of
// it, and making and destroying it. Then the common controls: a two-page property sheet (a
// trackbar, an edit with its up-down and a drop-down list; a list box and a disabled edit)
// turned from one page to the other and repainted; a list box and a drop-down list filled with
// 500 items each and painted; a list view's report of 500 rows filled and painted. A
// user-interface benchmark: times only.
#include <windows.h>

#include <commctrl.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMachine.h"
#include "tovex/ui_testing.h"

namespace {

constexpr int kControls = 40;

// The words of a DLGTEMPLATE: four group boxes, each with two check boxes, two radio buttons
// and two statics, and outside them eight push buttons, four of them with a label: 40 controls.
class TemplateWriter {
public:
    void Word(WORD value) { words_.push_back(value); }
    void Long(DWORD value) {
        Word(static_cast<WORD>(value & 0xFFFF));
        Word(static_cast<WORD>(value >> 16));
    }
    void Text(const char* text) {
        for (; *text != '\0'; ++text)
            Word(static_cast<WORD>(*text));
        Word(0);
    }
    void Align() {
        if (words_.size() % 2 != 0)
            Word(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
              const char* text) {
        Align();
        Long(style | WS_CHILD | WS_VISIBLE);
        Long(0);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(id);
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);  // no creation data
        ++items_;
    }
    // An item of a class given by name.
    void NamedItem(DWORD style, short x, short y, short cx, short cy, WORD id,
                   const char* className) {
        Align();
        Long(style | WS_CHILD | WS_VISIBLE);
        Long(0);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(id);
        Text(className);
        Text("");
        Word(0);
        ++items_;
    }
    // The header of a template with a font; its item count is set by Finish.
    void Header(DWORD style, short cx, short cy, const char* caption) {
        Long(style | DS_SETFONT);
        Long(0);
        Word(0);
        Word(0);
        Word(0);
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(0);  // no menu
        Word(0);  // the dialog class
        Text(caption);
        Word(8);
        Text("MS Shell Dlg");
    }
    // The words, with the item count put in the header's cdit.
    std::vector<WORD> Finish() {
        words_[4] = static_cast<WORD>(items_);
        return words_;
    }

private:
    std::vector<WORD> words_;
    int items_ = 0;
};

constexpr WORD kButton = 0x0080;
constexpr WORD kEdit = 0x0081;
constexpr WORD kStatic = 0x0082;
constexpr WORD kListBox = 0x0083;
constexpr WORD kComboBox = 0x0085;

std::vector<WORD> DialogTemplate() {
    TemplateWriter items;
    items.Long(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    items.Long(0);
    items.Word(0);  // cdit, set at the end
    items.Word(0);
    items.Word(0);
    items.Word(385);
    items.Word(190);
    items.Word(0);  // no menu
    items.Word(0);  // the dialog class
    items.Text("Settings");
    items.Word(8);
    items.Text("MS Shell Dlg");
    WORD id = 100;
    for (int group = 0; group < 4; ++group) {
        const short left = static_cast<short>(6 + group * 94);
        items.Item(BS_GROUPBOX, left, 4, 90, 120, id++, kButton, "Group");
        items.Item(BS_AUTOCHECKBOX | WS_TABSTOP, left + 6, 16, 78, 10, id++, kButton, "&Check");
        items.Item(BS_AUTOCHECKBOX | WS_TABSTOP, left + 6, 30, 78, 10, id++, kButton, "C&heck");
        items.Item(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, left + 6, 44, 78, 10, id++, kButton,
                   "&One");
        items.Item(BS_AUTORADIOBUTTON, left + 6, 58, 78, 10, id++, kButton, "T&wo");
        for (int label = 0; label < 2; ++label)
            items.Item(SS_LEFT, left + 6, static_cast<short>(72 + label * 10), 78, 8, id++, kStatic,
                       "A label of text");
    }
    for (int button = 0; button < 8; ++button) {
        const short left = static_cast<short>(6 + (button % 4) * 94);
        const short top = static_cast<short>(130 + (button / 4) * 28);
        if (button < 4)
            items.Item(SS_LEFT, left, top, 90, 8, id++, kStatic, "Label");
        items.Item((button == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, left,
                   static_cast<short>(top + 10), 58, 14, id++, kButton, "Button");
    }
    return items.Finish();
}

const std::vector<WORD>& Template() {
    static const std::vector<WORD> words = DialogTemplate();
    return words;
}

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

HWND MakeDialog() {
    HWND dialog = CreateDialogIndirectParamA(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(Template().data()), nullptr, PlainDialog, 0);
    if (dialog == nullptr)
        std::abort();
    return dialog;
}

// Everything waiting on this thread is handled, painting included.
void Drain() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

BenchMachine& Machine() {
    static BenchMachine machine;
    return machine;
}

HWND ShownDialog() {
    Machine();
    HWND dialog = MakeDialog();
    ShowWindow(dialog, SW_SHOWNORMAL);
    Drain();
    return dialog;
}

void BM_DialogPaintWhole(benchmark::State& state) {
    HWND dialog = ShownDialog();
    std::vector<HWND> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(child);
    if (controls.size() != kControls)
        state.SkipWithError("the dialog lacks controls");
    for (auto _ : state) {
        InvalidateRect(dialog, nullptr, TRUE);
        for (HWND control : controls)
            InvalidateRect(control, nullptr, TRUE);
        Drain();
    }
    DestroyWindow(dialog);
}
BENCHMARK(BM_DialogPaintWhole)->Unit(benchmark::kMillisecond);

void BM_DialogPaintOneControl(benchmark::State& state) {
    HWND dialog = ShownDialog();
    HWND control = GetDlgItem(dialog, 101);  // a check box
    for (auto _ : state) {
        InvalidateRect(control, nullptr, TRUE);
        Drain();
    }
    DestroyWindow(dialog);
}
BENCHMARK(BM_DialogPaintOneControl)->Unit(benchmark::kMicrosecond);

void BM_DialogPicturePng(benchmark::State& state) {
    HWND dialog = ShownDialog();
    for (auto _ : state) {
        if (!tovex::platform::SaveWindowPicture(dialog,
                                                (Machine().Folder() / "dialog.png").string()))
            state.SkipWithError("the picture was not written");
    }
    DestroyWindow(dialog);
}
BENCHMARK(BM_DialogPicturePng)->Unit(benchmark::kMillisecond);

void BM_DialogCreateDestroy(benchmark::State& state) {
    Machine();
    for (auto _ : state) {
        HWND dialog = MakeDialog();
        DestroyWindow(dialog);
        Drain();
    }
}
BENCHMARK(BM_DialogCreateDestroy)->Unit(benchmark::kMillisecond);

// --- The common controls. ---

// The golden sheet's pages: a trackbar with ticks, an edit with its up-down buddy and a
// drop-down list; a list box and a disabled edit.
std::vector<WORD> FirstPage() {
    TemplateWriter page;
    page.Header(WS_CHILD | WS_CAPTION, 150, 70, "Paper");
    page.Item(SS_LEFT, 4, 6, 24, 8, 19, kStatic, "Option");
    page.NamedItem(TBS_AUTOTICKS | WS_TABSTOP, 30, 2, 110, 20, 20, "msctls_trackbar32");
    page.Item(WS_BORDER | WS_TABSTOP, 30, 26, 50, 12, 21, kEdit, "");
    page.NamedItem(UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT, 0, 0, 0, 0, 22,
                   "msctls_updown32");
    page.Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 30, 44, 80, 50, 23, kComboBox, "");
    return page.Finish();
}

std::vector<WORD> SecondPage() {
    TemplateWriter page;
    page.Header(WS_CHILD | WS_CAPTION, 120, 60, "Scan");
    page.Item(LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 4, 4, 80, 36, 30, kListBox,
              "");
    page.Item(WS_BORDER | WS_DISABLED, 4, 44, 80, 12, 31, kEdit, "");
    return page.Finish();
}

INT_PTR CALLBACK PlainPage(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

void BM_SheetPageSwitch(benchmark::State& state) {
    Machine();
    static const std::vector<WORD> first = FirstPage();
    static const std::vector<WORD> second = SecondPage();
    PROPSHEETPAGEA pages[2]{};
    for (PROPSHEETPAGEA& page : pages) {
        page.dwSize = sizeof page;
        page.dwFlags = PSP_DLGINDIRECT;
        page.pfnDlgProc = PlainPage;
    }
    pages[0].pResource = reinterpret_cast<LPCDLGTEMPLATEA>(first.data());
    pages[1].pResource = reinterpret_cast<LPCDLGTEMPLATEA>(second.data());
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    header.pszCaption = "Settings";
    header.nPages = 2;
    header.ppsp = pages;
    auto frame = reinterpret_cast<HWND>(PropertySheetA(&header));
    if (frame == nullptr || !IsWindow(frame)) {
        state.SkipWithError("the sheet was not made");
        return;
    }
    Drain();
    // Both pages made once before timing: the switch, not the first creation, is measured.
    const LRESULT firstPage = SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0);
    SendMessageA(frame, PSM_SETCURSEL, 1, 0);
    Drain();
    if (SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0) == firstPage)
        state.SkipWithError("the sheet did not turn its page");
    WPARAM page = 0;
    for (auto _ : state) {
        SendMessageA(frame, PSM_SETCURSEL, page, 0);
        Drain();
        page ^= 1;
    }
    DestroyWindow(frame);
    Drain();
}
BENCHMARK(BM_SheetPageSwitch)->Unit(benchmark::kMillisecond);

constexpr int kListItems = 500;

// A dialog of one list box and one drop-down list, or of one list view in report view.
HWND ListDialog(bool listView) {
    static const std::vector<WORD> lists = [] {
        TemplateWriter dialog;
        dialog.Header(DS_MODALFRAME | WS_POPUP | WS_CAPTION, 200, 120, "Lists");
        dialog.Item(LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 4, 4, 90, 100, 10, kListBox,
                    "");
        dialog.Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 100, 4, 90, 100, 11, kComboBox, "");
        return dialog.Finish();
    }();
    static const std::vector<WORD> report = [] {
        TemplateWriter dialog;
        dialog.Header(DS_MODALFRAME | WS_POPUP | WS_CAPTION, 200, 120, "Report");
        dialog.NamedItem(LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 4, 4, 190, 110,
                         12, "SysListView32");
        return dialog.Finish();
    }();
    const std::vector<WORD>& words = listView ? report : lists;
    HWND dialog = CreateDialogIndirectParamA(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), nullptr, PlainDialog, 0);
    if (dialog == nullptr)
        std::abort();
    ShowWindow(dialog, SW_SHOWNORMAL);
    Drain();
    return dialog;
}

const std::vector<std::string>& ItemTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (int item = 0; item < kListItems; ++item)
            made.push_back("Paper size " + std::to_string(item + 1));
        return made;
    }();
    return texts;
}

void BM_ListAndComboFillAndPaint(benchmark::State& state) {
    Machine();
    HWND dialog = ListDialog(false);
    HWND list = GetDlgItem(dialog, 10);
    HWND combo = GetDlgItem(dialog, 11);
    for (auto _ : state) {
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        for (const std::string& text : ItemTexts()) {
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        SendMessageA(combo, CB_SETCURSEL, kListItems / 2, 0);
        InvalidateRect(list, nullptr, TRUE);
        InvalidateRect(combo, nullptr, TRUE);
        Drain();
    }
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) != kListItems ||
        SendMessageA(combo, CB_GETCOUNT, 0, 0) != kListItems)
        state.SkipWithError("the lists lack items");
    DestroyWindow(dialog);
    Drain();
}
BENCHMARK(BM_ListAndComboFillAndPaint)->Unit(benchmark::kMillisecond);

void BM_ListViewFillAndPaint(benchmark::State& state) {
    Machine();
    HWND dialog = ListDialog(true);
    HWND view = GetDlgItem(dialog, 12);
    LVCOLUMNA column{};
    char caption[] = "Name";
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = caption;
    column.cx = 200;
    SendMessageA(view, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    for (auto _ : state) {
        SendMessageA(view, LVM_DELETEALLITEMS, 0, 0);
        int index = 0;
        for (const std::string& text : ItemTexts()) {
            LVITEMA row{};
            row.mask = LVIF_TEXT;
            row.iItem = index++;
            row.pszText = const_cast<char*>(text.c_str());
            SendMessageA(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
        }
        InvalidateRect(view, nullptr, TRUE);
        Drain();
    }
    if (SendMessageA(view, LVM_GETITEMCOUNT, 0, 0) != kListItems)
        state.SkipWithError("the list view lacks rows");
    DestroyWindow(dialog);
    Drain();
}
BENCHMARK(BM_ListViewFillAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace
