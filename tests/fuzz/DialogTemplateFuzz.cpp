// Fuzz target: a dialog template as a module's resource holds it, which is outside input to the
// dialog manager. The bytes are held as a locked resource of exactly their length, and a dialog
// is made from them with CreateDialogIndirectParamA and a recording procedure, in a window of
// the target's own (so that a property sheet page's template, a WS_CHILD one, is made too); its
// controls are walked and it is destroyed. Every text read back must fit in what the template held
// (a text of n characters takes 2n bytes), no procedure may throw, and no window may be left.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzMachine.h"
#include "tovex/resources.h"
#include "tovex/ui_testing.h"

namespace {

int initDialogs = 0;

INT_PTR CALLBACK RecordingDialog(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        ++initDialogs;
        return TRUE;
    }
    return FALSE;
}

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// The window the dialogs are made in: the parent of a child template, the owner of another.
HWND Parent() {
    static HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 400, 300, nullptr,
                                         nullptr, nullptr, nullptr);
    return parent;
}

int TopLevelWindows() {
    int count = 0;
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

void CheckText(HWND window, std::size_t size) {
    char text[4096];
    const int length = GetWindowTextA(window, text, sizeof text);
    if (length < 0 || static_cast<std::size_t>(length) * 2 > size ||
        std::strlen(text) != static_cast<std::size_t>(length))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tovex::fuzz::FuzzMachine machine;
    if (size == 0 || size > 1 << 16)
        return 0;
    // Exactly the input's bytes: a read beyond them is a read beyond the heap block.
    std::vector<BYTE> bytes(data, data + size);
    const TovexResourceEntry entry{RT_DIALOG, "FUZZ", bytes.data(), static_cast<DWORD>(size)};
    const void* locked = LockResource(
        LoadResource(nullptr, reinterpret_cast<HRSRC>(const_cast<TovexResourceEntry*>(&entry))));
    HWND parent = Parent();
    const int windowsBefore = TopLevelWindows();
    HWND dialog = CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATEA>(locked), parent,
                                             RecordingDialog, 0);
    if (dialog != nullptr) {
        CheckText(dialog, size);
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT))
            CheckText(child, size);
        DestroyWindow(dialog);
        if (IsWindow(dialog))
            std::abort();
    }
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (TopLevelWindows() != windowsBefore || tovex::platform::ProceduresThatThrew() != 0)
        std::abort();
    return 0;
}
