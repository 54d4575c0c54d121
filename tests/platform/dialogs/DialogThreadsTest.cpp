// Dialogs on threads of their own: a modeless dialog made on a second thread belongs to it,
// pumps that thread's loop through IsDialogMessageA and closes on a WM_CLOSE posted from the
// first thread; a dialog its thread leaves open when it ends goes with the thread, its record
// and its font too.
#include <atomic>
#include <mutex>

#include "WindowTestMachine.h"
#include "tovex/drawing.h"
#include "tovex/ui_testing.h"
#include "tovex/wait_testing.h"

namespace {

// What the dialog of the second thread saw, in order.
std::mutex dialogSeenLock;
std::vector<std::pair<UINT, WPARAM>> dialogSeen;

INT_PTR CALLBACK ClosingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_CLOSE || message == WM_COMMAND || message == WM_DESTROY) {
        std::lock_guard lock(dialogSeenLock);
        dialogSeen.emplace_back(message, message == WM_COMMAND ? wParam : 0);
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(dialog);
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class DialogThreads : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        SetEnvironment("TOVEX_LIBRARY_PATH",
                       std::filesystem::path(TOVEX_PLATFORM_FIXTURES).string());
        library_ = LoadLibraryA("DialogFixture.dll");
        ASSERT_NE(library_, nullptr);
        std::lock_guard lock(dialogSeenLock);
        dialogSeen.clear();
    }

    void TearDown() override {
        if (library_ != nullptr)
            FreeLibrary(library_);
        WindowMachine::TearDown();
    }

    HMODULE library_ = nullptr;
};

}  // namespace

TEST_F(DialogThreads, AModelessDialogOnItsOwnThreadClosesOnAWmClosePostedFromAnother) {
    HANDLE created = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(created, nullptr);
    std::atomic<HWND> dialog{nullptr};
    std::atomic<int> turns{0};
    tovex::platform::TestThread thread([&] {
        HWND made = CreateDialogParamA(library_, "SIMPLE", nullptr, ClosingDialog, 0);
        dialog = made;
        SetEvent(created);
        MSG message;
        while (IsWindow(made) && GetMessageA(&message, nullptr, 0, 0) > 0) {
            ++turns;
            if (!IsDialogMessageA(made, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    });
    ASSERT_EQ(WaitForSingleObject(created, 10000), WAIT_OBJECT_0);
    CloseHandle(created);
    ASSERT_NE(dialog.load(), nullptr);
    // The dialog is the second thread's.
    EXPECT_EQ(GetWindowThreadProcessId(dialog, nullptr), thread.Id());
    EXPECT_NE(thread.Id(), GetCurrentThreadId());
    EXPECT_TRUE(PostMessageA(dialog, WM_CLOSE, 0, 0));
    thread.join();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_GE(turns.load(), 2);  // WM_CLOSE, then the WM_COMMAND it posted
    std::lock_guard lock(dialogSeenLock);
    EXPECT_EQ(dialogSeen, (std::vector<std::pair<UINT, WPARAM>>{
                              {WM_CLOSE, 0}, {WM_COMMAND, IDCANCEL}, {WM_DESTROY, 0}}));
}

TEST_F(DialogThreads, ADialogLeftOpenWhenItsThreadEndsGoesWithItsFont) {
    const std::size_t objectsBefore = tovex::platform::DrawingObjectsInUse();
    HWND left = nullptr;
    HWND parent = nullptr;
    std::size_t objectsWhileOpen = 0;
    tovex::platform::TestThread thread([&] {
        // A modeless dialog of its own, and one owned by a window of the thread.
        left = CreateDialogParamA(library_, "SIMPLE", nullptr, ClosingDialog, 0);
        parent = CreateWindowExA(0, "Static", "parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        CreateDialogParamA(library_, "SIMPLE", parent, ClosingDialog, 0);
        objectsWhileOpen = tovex::platform::DrawingObjectsInUse();
    });
    thread.join();
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(IsWindow(left));
    EXPECT_FALSE(IsWindow(parent));
    // Both dialogs' fonts were made for them; they went with the thread.
    EXPECT_GE(objectsWhileOpen, objectsBefore + 2);
    EXPECT_EQ(tovex::platform::DrawingObjectsInUse(), objectsBefore);
}
