// Painting a dialog of the size of the driver's largest settings dialog (385 x 190 dialog
// units) with 40 buttons, statics and group boxes, on the window system without a screen: the
// whole dialog invalidated and painted, one control invalidated and painted, a PNG picture of
// it, and making and destroying it. A user-interface benchmark: times only.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tovex/root.h"
#include "tovex/ui_testing.h"

namespace {

constexpr int kControls = 40;

// A machine of the benchmark's own under the temporary folder.
class BenchMachine {
public:
    BenchMachine() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tovex-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "root" / "drive_c");
        std::filesystem::create_directories(folder_ / "runtime");
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
        tovex::platform::SetRootFolder(folder_ / "root");
        tovex::platform::SetRuntimeFolder(folder_ / "runtime");
    }
    ~BenchMachine() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    BenchMachine(const BenchMachine&) = delete;
    // Where the pictures go.
    std::string Picture() const { return (folder_ / "dialog.png").string(); }
    BenchMachine& operator=(const BenchMachine&) = delete;

private:
    std::filesystem::path folder_;
};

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
constexpr WORD kStatic = 0x0082;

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
        if (!tovex::platform::SaveWindowPicture(dialog, Machine().Picture()))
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

}  // namespace
