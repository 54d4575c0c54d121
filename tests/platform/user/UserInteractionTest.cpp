// The headless user: message boxes answer at once (scripted or with their default button)
// and are recorded, keys are up unless a test holds them, activation and focus follow our
// own windows, and the screen has fixed metrics.
#include <thread>
#include <vector>

#include "WindowTestMachine.h"

namespace {

using UserInteraction = WindowMachine;

}  // namespace

// With nothing queued, a box answers with the button that MB_DEFBUTTONn picks from the set its
// type names, counted from the left.
TEST_F(UserInteraction, MessageBoxesAnswerWithTheirDefaultButton) {
    struct Case {
        UINT type;
        int answer;
    };
    // MB_OKCANCEL shows OK then Cancel, so MB_DEFBUTTON2 gives IDCANCEL; MB_YESNOCANCEL with
    // MB_DEFBUTTON3 also ends on Cancel, its third button.
    const std::vector<Case> cases = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.type);
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", test.type), test.answer);
    }
    EXPECT_EQ(tovex::platform::MessageBoxesShown().size(), cases.size());
    // The type's low four bits choose the button set, and 0xF names none. The answer 0 is no
    // button id, so a caller can tell the refusal from a choice.
    SetLastError(0);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", 0x0000000Fu), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
}

TEST_F(UserInteraction, ScriptedAnswersComeInOrderAndEveryBoxIsRecorded) {
    // The answers form one queue for the whole process: the first box takes IDNO, and the box
    // shown on another thread takes IDCANCEL.
    tovex::platform::QueueMessageBoxAnswer(IDNO);
    tovex::platform::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Replace the file?", "Save", MB_YESNO), IDNO);
    int fromThread = 0;
    // Joining at once keeps the boxes in a known order and makes fromThread readable without a
    // lock.
    std::thread([&] {
        fromThread = MessageBoxA(nullptr, "Two\nlines", nullptr, MB_OKCANCEL);
    }).join();
    EXPECT_EQ(fromThread, IDCANCEL);
    // Both scripted answers are used up by now, so this box falls back to its default button.
    EXPECT_EQ(MessageBoxA(nullptr, "Done", "Scan", MB_OK | MB_ICONINFORMATION), IDOK);

    const auto shown = tovex::platform::MessageBoxesShown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "Save");
    EXPECT_EQ(shown[0].text, "Replace the file?");
    EXPECT_EQ(shown[0].type, MB_YESNO);
    EXPECT_EQ(shown[0].answer, IDNO);
    EXPECT_EQ(shown[1].caption, "Error");  // Windows' caption when none is given
    EXPECT_EQ(shown[1].text, "Two\nlines");
    EXPECT_EQ(shown[2].answer, IDOK);
    EXPECT_TRUE(MessageBeep(MB_OK));
}

TEST_F(UserInteraction, KeysAreUpUnlessHeld) {
    // -1 and 256 lie just outside the virtual-key range of 0 to 255 and read as up as well.
    for (int key : {VK_SHIFT, VK_CONTROL, VK_LBUTTON, static_cast<int>('A'), -1, 256}) {
        EXPECT_EQ(GetKeyState(key), 0);
        EXPECT_EQ(GetAsyncKeyState(key), 0);
    }
    tovex::platform::SetKeyPressed(VK_LSHIFT, true);
    tovex::platform::SetKeyPressed(VK_CONTROL, true);
    // Shift is down when either shift key is; the pressed-since bit shows once.
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0x8000);
    // Bit 15 means down and bit 0 pressed since the last look. The first read gives 0x8001 and
    // clears bit 0, so the second gives 0x8000. The result is a signed SHORT, and without the cast
    // these values would compare as negative numbers.
    EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_CONTROL)), 0x8001u);
    EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_CONTROL)), 0x8000u);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 1, 1);  // toggled by the press
    tovex::platform::SetKeyPressed(VK_CONTROL, false);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
    // Releasing the key clears the down bit but not the toggle bit, which only another press would
    // flip.
    EXPECT_EQ(GetKeyState(VK_CONTROL), 1);
}

TEST_F(UserInteraction, ActivationAndFocusFollowOurWindows) {
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    const std::string name = RegisterTestClass();
    HWND window = CreateTopLevel(name);
    HWND child = CreateChild(name, window, 1);

    // SetFocus answers the window that had the focus before, and there was none.
    EXPECT_EQ(SetFocus(child), nullptr);
    EXPECT_EQ(GetFocus(), child);
    EXPECT_EQ(GetActiveWindow(), window);  // focus activates the top-level window
    EXPECT_EQ(SetActiveWindow(window), window);
    EXPECT_TRUE(SetForegroundWindow(window));
    EXPECT_EQ(GetForegroundWindow(), window);

    // Starts as a real window so that the null seen later must come from the refused call. The
    // last error belongs to the calling thread, so it is read inside the lambda.
    HWND fromThread = window;
    DWORD error = 0;
    std::thread([&] {
        fromThread = SetActiveWindow(window);
        error = GetLastError();
    }).join();
    EXPECT_EQ(fromThread, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // The focus is on the child, which goes with its parent, so both the activation and the focus
    // must be cleared here.
    DestroyWindow(window);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);

    HWND other = CreateTopLevel(name);
    tovex::platform::MarkWindowActive(other);
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(GetFocus(), other);
    DestroyWindow(other);
}

// Bringing another thread's window forward does not wait for that thread: its activation
// messages wait in its queue (the owner here is blocked joining the caller).
TEST_F(UserInteraction, AnotherThreadsWindowComesForwardWithoutWaitingForItsOwner) {
    const std::string name = RegisterTestClass();
    HWND window = CreateTopLevel(name);
    BOOL brought = FALSE;
    std::thread([&] { brought = SetForegroundWindow(window); }).join();
    EXPECT_TRUE(brought);
    EXPECT_EQ(GetForegroundWindow(), window);

    // The owner finds both messages only now, when it looks in its queue. WM_NCACTIVATE comes
    // before WM_ACTIVATE, whose low word tells activation from deactivation.
    std::vector<UINT> activation;
    MSG message{};
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
        activation.push_back(message.message);
        if (message.message == WM_ACTIVATE)
            EXPECT_EQ(LOWORD(message.wParam), WA_ACTIVE);
    }
    EXPECT_EQ(activation, (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE}));
    DestroyWindow(window);
}

TEST_F(UserInteraction, TheScreenHasFixedMetricsAndCursorsAreTokens) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    EXPECT_EQ(GetSystemMetrics(-1), 0);
    HWND desktop = GetDesktopWindow();
    EXPECT_NE(desktop, nullptr);
    EXPECT_TRUE(IsWindow(desktop));
    EXPECT_EQ(GetDesktopWindow(), desktop);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    EXPECT_NE(arrow, nullptr);
    EXPECT_NE(arrow, wait);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    // SetCursor answers the cursor it replaces, so each call below checks the one before it. This
    // first answer is left unchecked because the earlier cursor is not known here.
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(SetCursor(nullptr), wait);
}
