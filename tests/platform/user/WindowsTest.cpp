// Windows: classes register once, creation and destruction send their messages in Windows'
// order (and WM_NCCREATE FALSE or WM_CREATE -1 abort), window data, properties and text are
// kept, the tree answers parent and control-id questions, state is remembered, and top-level
// windows are found and reached from other processes, and forgotten when those end.
#include <unistd.h>

#include <cstring>
#include <future>
#include <set>

#include "WindowTestMachine.h"
#include "support/HelperProcess.h"

namespace {

using tovex::test::HelperProcess;
using Windows = WindowMachine;

// Answers WM_NCCREATE and WM_CREATE as a test says; records everything.
LRESULT nonClientCreateAnswer = TRUE;
// A window procedure gets no context of its own from the test, so the answers live at file scope.
// A test that changes them puts back TRUE and 0, or later creations with this procedure would
// fail.
LRESULT createAnswer = 0;
// The lpCreateParams of the latest WM_CREATE, kept so that a test can compare it with the pointer
// it passed in.
LPVOID createParameter = nullptr;
LRESULT CALLBACK ScriptedCreateProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageRecord::Instance().Add(window, message);
    // The default procedure still runs, as it is what stores the window's title, but its answer is
    // dropped in favour of the scripted one.
    if (message == WM_NCCREATE) {
        DefWindowProcA(window, message, wParam, lParam);
        return nonClientCreateAnswer;
    }
    if (message == WM_CREATE) {
        createParameter = reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
        return createAnswer;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A second procedure for subclassing: answers WM_APP itself and passes on the rest.
WNDPROC subclassedProcedure = nullptr;
// Needs subclassedProcedure to hold the replaced procedure before any message other than WM_APP
// arrives, since all the others are handed to it.
LRESULT CALLBACK SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP)
        return 1234;
    return CallWindowProcA(subclassedProcedure, window, message, wParam, lParam);
}

// Keeps its own text: WM_GETTEXT answers "custom".
LRESULT CALLBACK OwnTextProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // wParam is the buffer size with room for the final zero. "custom" needs 7 bytes, so a buffer
    // of 6 or fewer goes to the default procedure. The answer 6 leaves the zero out of the count.
    if (message == WM_GETTEXT && wParam > 6) {
        std::memcpy(reinterpret_cast<char*>(lParam), "custom", 7);
        return 6;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The LPARAM carries the address of the caller's vector, which must outlive the enumeration.
// Answering TRUE keeps the enumeration going; FALSE would end it early.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

}  // namespace

TEST_F(Windows, ClassesRegisterOnceAndGoOnlyWithoutWindows) {
    // The 16 extra bytes mark this registration: the second attempt asks for none and names
    // another procedure, so the stored record shows which of the two was kept.
    const std::string name = RegisterTestClass(RecordingProcedure, 16);
    WNDCLASSA again{};
    again.lpfnWndProc = DefWindowProcA;
    again.lpszClassName = name.c_str();
    SetLastError(0);
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    WNDCLASSA stored{};
    ASSERT_TRUE(GetClassInfoA(nullptr, name.c_str(), &stored));
    EXPECT_EQ(stored.lpfnWndProc, RecordingProcedure);  // the first registration stands
    EXPECT_EQ(stored.cbWndExtra, 16);

    HWND window = CreateTopLevel(name);
    ASSERT_NE(window, nullptr);
    SetLastError(0);
    // The class cannot go while a window still uses it. Other tests rely on this and unregister a
    // class to prove that none of its windows is left.
    EXPECT_FALSE(UnregisterClassA(name.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA(name.c_str(), nullptr));
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA(name.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_FALSE(GetClassInfoA(nullptr, name.c_str(), &stored));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(Windows, BadClassDescriptionsAreRefused) {
    struct Case {
        const char* what;
        UINT size;
        WNDPROC procedure;
        const char* name;
        int extraBytes;
    };
    // Each row is wrong in one respect only, so a refusal can be traced to that field. WNDCLASSA
    // lacks the cbSize and hIconSm members of WNDCLASSEXA, so its size is a plausible but wrong
    // cbSize.
    const std::vector<Case> cases = {
        {"no procedure", sizeof(WNDCLASSEXA), nullptr, "NoProcedure", 0},
        {"no name", sizeof(WNDCLASSEXA), DefWindowProcA, nullptr, 0},
        {"empty name", sizeof(WNDCLASSEXA), DefWindowProcA, "", 0},
        {"negative extra bytes", sizeof(WNDCLASSEXA), DefWindowProcA, "Negative", -4},
        {"wrong record size", sizeof(WNDCLASSA), DefWindowProcA, "WrongSize", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        WNDCLASSEXA description{};
        description.cbSize = test.size;
        description.lpfnWndProc = test.procedure;
        description.lpszClassName = test.name;
        description.cbWndExtra = test.extraBytes;
        SetLastError(0);
        EXPECT_EQ(RegisterClassExA(&description), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST_F(Windows, CreationSendsItsMessagesAndHandsOverTheParameter) {
    nonClientCreateAnswer = TRUE;
    createAnswer = 0;
    const std::string name = RegisterTestClass(ScriptedCreateProcedure);
    int parameter = 0;
    HWND window = CreateTopLevel(name, "Hello", &parameter);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(createParameter, &parameter);
    // Copied before the title is read below, because that call goes through the window procedure
    // too and would add to the record. The comparison covers the whole record, so an extra message
    // fails as much as a missing one.
    const auto record = MessageRecord::Instance().Entries();
    const std::vector<std::pair<HWND, UINT>> expected = {{window, WM_GETMINMAXINFO},
                                                         {window, WM_NCCREATE},
                                                         {window, WM_NCCALCSIZE},
                                                         {window, WM_CREATE}};
    EXPECT_EQ(record, expected);
    char title[16] = {};
    EXPECT_EQ(GetWindowTextA(window, title, sizeof(title)), 5);
    EXPECT_STREQ(title, "Hello");
    // The atom names the class as well as its name.
    WNDCLASSEXA description{};
    // GetClassInfoExA is declared to return BOOL, but the value on success is the class atom,
    // hence the cast. MAKEINTATOM then passes that number where a class name pointer is expected.
    const ATOM atom = static_cast<ATOM>(GetClassInfoExA(nullptr, name.c_str(), &description));
    ASSERT_NE(atom, 0);
    HWND byAtom = CreateWindowExA(0, MAKEINTATOM(atom), "", 0, 0, 0, 1, 1, nullptr, nullptr,
                                  nullptr, nullptr);
    EXPECT_NE(byAtom, nullptr);
    DestroyWindow(byAtom);
    DestroyWindow(window);
}

TEST_F(Windows, CreationAbortedByTheProcedureLeavesNoWindow) {
    struct Case {
        const char* what;
        LRESULT nonClientCreate;
        LRESULT create;
        std::vector<UINT> expected;
    };
    // A refusal at WM_NCCREATE comes before WM_CREATE was sent, so only WM_NCDESTROY follows.
    // After WM_CREATE the window counts as created, and its end sends WM_DESTROY as well.
    const std::vector<Case> cases = {
        {"WM_NCCREATE FALSE", FALSE, 0, {WM_NCCREATE, WM_NCDESTROY}},
        {"WM_CREATE -1",
         TRUE,
         -1,
         {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    const std::string name = RegisterTestClass(ScriptedCreateProcedure);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        nonClientCreateAnswer = test.nonClientCreate;
        createAnswer = test.create;
        MessageRecord::Instance().Clear();
        EXPECT_EQ(CreateTopLevel(name, "Aborted"), nullptr);
        std::vector<UINT> seen;
        HWND aborted = nullptr;
        // Creation answers null, so the record is the only place to learn the handle of the window
        // that was given up. WM_GETMINMAXINFO is left out of the comparison, but its handle is
        // still taken.
        for (const auto& [window, message] : MessageRecord::Instance().Entries()) {
            if (message != WM_GETMINMAXINFO)
                seen.push_back(message);
            aborted = window;
        }
        EXPECT_EQ(seen, test.expected);
        EXPECT_FALSE(IsWindow(aborted));
        EXPECT_EQ(FindWindowA(nullptr, "Aborted"), nullptr);
    }
    // Puts the answers back so that later windows with this procedure can be created.
    nonClientCreateAnswer = TRUE;
    createAnswer = 0;
    // No window of the class is left behind.
    EXPECT_TRUE(UnregisterClassA(name.c_str(), nullptr));
}

TEST_F(Windows, CreationRefusesBadArguments) {
    const std::string name = RegisterTestClass();
    // Not null, so it gets past the check for a missing parent and has to fail as a handle that
    // names no window.
    const HWND bogus = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF0002));
    struct Case {
        const char* what;
        const char* className;
        DWORD style;
        HWND parent;
        DWORD error;
    };
    // The three rows fail for different reasons and must not share an error: no such class,
    // WS_CHILD with no parent at all, and WS_CHILD with a parent that does not exist.
    const std::vector<Case> cases = {
        {"unknown class", "NoSuchClass", 0, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
        {"child without parent", name.c_str(), WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
        {"bad parent", name.c_str(), WS_CHILD, bogus, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        SetLastError(0);
        EXPECT_EQ(CreateWindowExA(0, test.className, "", test.style, 0, 0, 10, 10, test.parent,
                                  nullptr, nullptr, nullptr),
                  nullptr);
        EXPECT_EQ(GetLastError(), test.error);
    }
}

TEST_F(Windows, DestroyWindowSendsDestroyParentFirstAndFinalDestroyParentLast) {
    // The tree is parent with first and second below it, and grandchild below first. The
    // grandchild is made before second, so an order by creation or by level would differ from the
    // expected one.
    const std::string name = RegisterTestClass();
    HWND parent = CreateTopLevel(name);
    HWND first = CreateChild(name, parent, 1);
    HWND grandchild = CreateChild(name, first, 3);
    HWND second = CreateChild(name, parent, 2);
    ASSERT_TRUE(parent && first && grandchild && second);
    MessageRecord::Instance().Clear();

    // WM_DESTROY goes down the tree, a window before its children: parent, first, grandchild,
    // second. WM_NCDESTROY comes back up, children before their parent: grandchild, first, second,
    // parent. A procedure can therefore still reach its children in WM_DESTROY.
    ASSERT_TRUE(DestroyWindow(parent));
    const std::vector<std::pair<HWND, UINT>> destroy = {
        {parent, WM_DESTROY}, {first, WM_DESTROY}, {grandchild, WM_DESTROY}, {second, WM_DESTROY}};
    const std::vector<std::pair<HWND, UINT>> finalDestroy = {{grandchild, WM_NCDESTROY},
                                                             {first, WM_NCDESTROY},
                                                             {second, WM_NCDESTROY},
                                                             {parent, WM_NCDESTROY}};
    EXPECT_EQ(MessageRecord::Instance().Only({WM_DESTROY}), destroy);
    EXPECT_EQ(MessageRecord::Instance().Only({WM_NCDESTROY}), finalDestroy);
    const auto entries = MessageRecord::Instance().Entries();
    // Nothing may reach the procedure after the parent's WM_NCDESTROY, where programs commonly
    // free the data they attached to the window.
    EXPECT_EQ(entries.back(), std::make_pair(parent, static_cast<UINT>(WM_NCDESTROY)));
    for (HWND window : {parent, first, grandchild, second})
        EXPECT_FALSE(IsWindow(window));
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, OnlyTheOwningThreadDestroysAWindowAndCloseDestroysByDefault) {
    const std::string name = RegisterTestClass();
    HWND window = CreateTopLevel(name);
    DWORD error = 0;
    // The last error is kept per thread, so the lambda copies it out before the thread ends. The
    // refused call must leave the window alive.
    std::thread([&] {
        EXPECT_FALSE(DestroyWindow(window));
        error = GetLastError();
    }).join();
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(window));
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // The default handling of WM_CLOSE calls DestroyWindow. The message is sent from the owning
    // thread, so the window is already gone when SendMessageA returns.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Windows, AThreadThatEndsTakesItsWindowsAlong) {
    const std::string name = RegisterTestClass();
    HWND window = nullptr;
    // After the join the thread has ended, and its windows must have gone with it. The handle it
    // stored is not null, so the creation did succeed, and yet it no longer names a window.
    std::thread([&] { window = CreateTopLevel(name, "Left behind"); }).join();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(FindWindowA(nullptr, "Left behind"), nullptr);
    EXPECT_TRUE(UnregisterClassA(name.c_str(), nullptr));
}

TEST_F(Windows, WindowDataSlotsKeepTheirValues) {
    // Twelve bytes hold a pointer-sized value at offset 0 or 4, since 4 + 8 = 12, but not at 8,
    // where it would end at 16. A 32-bit value still fits at 8.
    const std::string name = RegisterTestClass(RecordingProcedure, 12);
    HWND parent = CreateTopLevel(name);
    HWND child = CreateChild(name, parent, 77);
    struct Case {
        const char* what;
        int index;
        LONG_PTR value;
    };
    // The order of the last two rows matters. The write at 4 overlaps bytes 4 to 7 of the value at
    // 0 and leaves bytes 0 to 3 alone, which is why the 32-bit read at 0 below still finds
    // 0x76543210.
    const std::vector<Case> cases = {
        {"user data", GWLP_USERDATA, static_cast<LONG_PTR>(0x123456789ABCDEF0)},
        {"id", GWLP_ID, 99},
        {"extra bytes at 0", 0, static_cast<LONG_PTR>(0xFEDCBA9876543210)},
        {"extra bytes at 4", 4, -5},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Setting a slot answers its old value, so that value is read first. At offset 4 it begins
        // with the upper half of what the row before wrote at 0.
        const LONG_PTR before = GetWindowLongPtrA(child, test.index);
        EXPECT_EQ(SetWindowLongPtrA(child, test.index, test.value), before);
        EXPECT_EQ(GetWindowLongPtrA(child, test.index), test.value);
    }
    // Extra bytes are little-endian, and the 32-bit calls see the low half.
    EXPECT_EQ(GetWindowLongA(child, 0), static_cast<LONG>(0x76543210));
    // The pointer-sized -5 at offset 4 filled bytes 4..11, so offset 8 holds its high half.
    EXPECT_EQ(SetWindowLongA(child, 8, -2), -1);
    EXPECT_EQ(GetWindowLongA(child, 8), -2);
    // The id is one value seen two ways: the 99 written through GWLP_ID replaces the 77 given at
    // creation.
    EXPECT_EQ(GetDlgCtrlID(child), 99);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)), WS_CHILD | WS_VISIBLE);
    SetWindowLongA(child, GWL_EXSTYLE, static_cast<LONG>(WS_EX_TOOLWINDOW));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)), WS_EX_TOOLWINDOW);

    struct Refusal {
        const char* what;
        std::function<LONG_PTR()> call;
        DWORD error;
    };
    // Offset 8 was fine for the 32-bit call but is refused for a pointer. The procedure is refused
    // through the 32-bit call because a 64-bit address would lose its upper half there.
    const std::vector<Refusal> refusals = {
        {"past the extra bytes", [&] { return GetWindowLongPtrA(child, 8); }, ERROR_INVALID_INDEX},
        {"negative unknown index", [&] { return GetWindowLongPtrA(child, -100); },
         ERROR_INVALID_INDEX},
        {"a pointer through the 32-bit call", [&] { return GetWindowLongA(child, GWLP_WNDPROC); },
         ERROR_INVALID_INDEX},
        {"a bad window", [&] { return GetWindowLongPtrA(nullptr, GWLP_USERDATA); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"the desktop", [&] { return SetWindowLongPtrA(GetDesktopWindow(), GWLP_USERDATA, 1); },
         ERROR_ACCESS_DENIED},
    };
    for (const Refusal& test : refusals) {
        SCOPED_TRACE(test.what);
        // 0 is also a proper slot value, so only the last error tells a refusal from a slot that
        // holds 0. It is cleared first so that an error left by an earlier row cannot pass for
        // this one.
        SetLastError(0);
        EXPECT_EQ(test.call(), 0);
        EXPECT_EQ(GetLastError(), test.error);
    }
    DestroyWindow(parent);
}

TEST_F(Windows, SubclassingReplacesTheProcedureAndCanPassOn) {
    const std::string name = RegisterTestClass();
    HWND window = CreateTopLevel(name, "Before");
    // The call answers the procedure it replaces, and SubclassProcedure forwards to that. The
    // variable is filled only once the call has returned, so no message may be sent to the window
    // before then.
    subclassedProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProcedure)));
    EXPECT_EQ(subclassedProcedure, RecordingProcedure);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(SubclassProcedure));
    // Drops the creation messages. The empty record after WM_APP then proves that the new
    // procedure answered alone, without reaching the recording one.
    MessageRecord::Instance().Clear();
    EXPECT_EQ(SendMessageA(window, WM_APP, 0, 0), 1234);
    EXPECT_TRUE(MessageRecord::Instance().Entries().empty());
    EXPECT_TRUE(SetWindowTextA(window, "After"));  // passed on to the old procedure
    EXPECT_EQ(MessageRecord::Instance().Only({WM_SETTEXT}).size(), 1u);
    EXPECT_EQ(GetWindowTextLengthA(window), 5);
    DestroyWindow(window);
}

TEST_F(Windows, PropertiesAreNamedWithoutRegardToCase) {
    const std::string name = RegisterTestClass();
    HWND window = CreateTopLevel(name);
    int first = 0;
    int second = 0;
    EXPECT_TRUE(SetPropA(window, "Driver", &first));
    // An integer atom names a property just as a string does. The two entries have to stay apart,
    // each giving back its own pointer.
    EXPECT_TRUE(SetPropA(window, MAKEINTATOM(0x4321), &second));
    EXPECT_EQ(GetPropA(window, "DRIVER"), &first);
    EXPECT_EQ(GetPropA(window, MAKEINTATOM(0x4321)), &second);
    // The name differs only in case, so this overwrites the first entry instead of adding one. The
    // removal below answers &second, and nothing is left under any spelling.
    EXPECT_TRUE(SetPropA(window, "driver", &second));  // replaces
    EXPECT_EQ(RemovePropA(window, "Driver"), &second);
    EXPECT_EQ(GetPropA(window, "Driver"), nullptr);
    EXPECT_EQ(RemovePropA(window, "Driver"), nullptr);
    SetLastError(0);
    EXPECT_FALSE(SetPropA(nullptr, "Driver", &first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(window);
}

TEST_F(Windows, WindowTextGoesThroughTheProcedureAndIsCutToTheBuffer) {
    const std::string plain = RegisterTestClass();
    const std::string own = RegisterTestClass(OwnTextProcedure);
    HWND window = CreateTopLevel(plain, "Scanner settings");
    struct Case {
        int size;
        const char* expected;
        int copied;
    };
    // The size counts the final zero. With 8, seven characters and the zero fit, giving "Scanner";
    // with 1 only the zero fits and the count is 0.
    for (const Case& test :
         std::vector<Case>{{64, "Scanner settings", 16}, {8, "Scanner", 7}, {1, "", 0}}) {
        char buffer[64];
        // The buffer is filled with a letter so that the string comparison passes only if the call
        // wrote the final zero itself.
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(GetWindowTextA(window, buffer, test.size), test.copied);
        EXPECT_STREQ(buffer, test.expected);
    }
    EXPECT_EQ(GetWindowTextLengthA(window), 16);
    // The title given here must not show up: GetWindowTextA asks the window's procedure with
    // WM_GETTEXT, and that answers "custom" for a 16-byte buffer.
    HWND custom = CreateTopLevel(own, "ignored");
    char buffer[16] = {};
    EXPECT_EQ(GetWindowTextA(custom, buffer, sizeof(buffer)), 6);
    EXPECT_STREQ(buffer, "custom");
    DestroyWindow(custom);
    DestroyWindow(window);
}

TEST_F(Windows, TheTreeAnswersParentAndControlQuestions) {
    const std::string name = RegisterTestClass();
    HWND dialog = CreateTopLevel(name);
    HWND ok = CreateChild(name, dialog, IDOK);
    HWND cancel = CreateChild(name, dialog, IDCANCEL);
    HWND inner = CreateChild(name, ok, 40);
    // The pop-up is given the child ok as its parent. A child cannot own a window, so the
    // ownership moves up to the top-level window above it, the dialog.
    HWND popup =
        CreateWindowExA(0, name.c_str(), "", WS_POPUP, 0, 0, 10, 10, ok, nullptr, nullptr, nullptr);
    ASSERT_TRUE(dialog && ok && cancel && inner && popup);

    EXPECT_EQ(GetParent(ok), dialog);
    EXPECT_EQ(GetParent(inner), ok);
    EXPECT_EQ(GetParent(dialog), nullptr);
    EXPECT_EQ(GetParent(popup), dialog);  // a pop-up's owner is the top-level window
    EXPECT_EQ(GetDlgItem(dialog, IDCANCEL), cancel);
    EXPECT_EQ(GetDlgItem(dialog, 40), nullptr);  // only direct children
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    EXPECT_EQ(GetDlgCtrlID(inner), 40);

    // Children are listed depth first: ok, then inner below it, then cancel. The pop-up is owned,
    // not a child, so it is missing here and appears among the top-level windows instead.
    std::vector<HWND> children;
    EXPECT_TRUE(EnumChildWindows(dialog, CollectWindow, reinterpret_cast<LPARAM>(&children)));
    EXPECT_EQ(children, (std::vector<HWND>{ok, inner, cancel}));
    std::vector<HWND> topLevel;
    EXPECT_TRUE(EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&topLevel)));
    EXPECT_NE(std::find(topLevel.begin(), topLevel.end(), popup), topLevel.end());
    EXPECT_EQ(std::find(topLevel.begin(), topLevel.end(), ok), topLevel.end());

    // Destroying the owner takes the owned pop-up along, before the owner itself.
    MessageRecord::Instance().Clear();
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(MessageRecord::Instance().Only({WM_DESTROY}).front().first, popup);
}

TEST_F(Windows, StateIsRememberedWithoutAScreen) {
    const std::string name = RegisterTestClass();
    HWND parent = CreateTopLevel(name);
    HWND child = CreateChild(name, parent, 1, 5, 7);
    EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
    // ShowWindow answers whether the window was visible before, not whether the call worked: FALSE
    // for the first show, TRUE when it is hidden again. The child's own visible style never
    // changes; only its parent's does.
    EXPECT_FALSE(ShowWindow(parent, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(parent, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(parent));

    EXPECT_TRUE(IsWindowEnabled(child));
    // EnableWindow answers whether the window was disabled before, so disabling an enabled window
    // gives FALSE and enabling it again gives TRUE.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, TRUE));

    RECT rect{};
    ASSERT_TRUE(GetWindowRect(child, &rect));
    // The parent sits at (10, 20); its client area starts inside a sizing frame of 8 pixels
    // and a caption of 23.
    EXPECT_EQ(rect.left, 23);
    EXPECT_EQ(rect.top, 58);
    EXPECT_EQ(rect.right, 73);
    ASSERT_TRUE(MoveWindow(parent, 100, 200, 640, 480, TRUE));
    ASSERT_TRUE(GetClientRect(parent, &rect));
    // The frame takes 8 pixels on each side, 16 in all, and in height the caption adds 23 to make
    // 39. The client area is thus 624 by 441, and its rectangle starts at 0, so right and bottom
    // are its size.
    EXPECT_EQ(rect.right, 640 - 16);
    EXPECT_EQ(rect.bottom, 480 - 39);
    // SWP_NOMOVE makes the call ignore the 0, 0 position, so left stays at 100 from the move above
    // and right becomes 100 + 320 = 420.
    ASSERT_TRUE(SetWindowPos(parent, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_SHOWWINDOW));
    ASSERT_TRUE(GetWindowRect(parent, &rect));
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.right, 420);
    EXPECT_TRUE(IsWindowVisible(parent));
    EXPECT_TRUE(InvalidateRect(parent, nullptr, TRUE));
    EXPECT_TRUE(UpdateWindow(parent));

    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &rect));
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
    SetLastError(0);
    EXPECT_FALSE(GetClientRect(nullptr, &rect));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(parent);
}

TEST_F(Windows, FindWindowMatchesClassAndTitleOfTopLevelWindows) {
    const std::string first = RegisterTestClass();
    const std::string second = RegisterTestClass();
    HWND older = CreateTopLevel(first, "Monitor");
    HWND newer = CreateTopLevel(second, "Monitor");
    HWND child = CreateWindowExA(0, first.c_str(), "Hidden child", WS_CHILD, 0, 0, 1, 1, older,
                                 nullptr, nullptr, nullptr);
    // HWND_MESSAGE as the parent makes a message-only window, which FindWindowA must pass over
    // although it has no ordinary parent.
    HWND messageOnly = CreateWindowExA(0, first.c_str(), "Message only", 0, 0, 0, 1, 1,
                                       HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(older && newer && child && messageOnly);
    struct Case {
        const char* className;
        const char* title;
        HWND expected;
    };
    // Titles match without regard to case. Where two windows share a title, the newer one is
    // found, as it lies on top of the older. When class and title are both given, both must match,
    // so the second class with "Other" finds nothing.
    const std::vector<Case> cases = {
        {first.c_str(), nullptr, older},    {nullptr, "monitor", newer},
        {first.c_str(), "MONITOR", older},  {second.c_str(), "Other", nullptr},
        {nullptr, "Hidden child", nullptr}, {nullptr, "Message only", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.className ? test.className : "-") + " / " +
                     (test.title ? test.title : "-"));
        EXPECT_EQ(FindWindowA(test.className, test.title), test.expected);
    }
    DestroyWindow(messageOnly);
    DestroyWindow(newer);
    DestroyWindow(older);
    EXPECT_EQ(FindWindowA(nullptr, "Monitor"), nullptr);
}

TEST_F(Windows, HandlesAreDistinctThirtyTwoBitValues) {
    const std::string name = RegisterTestClass();
    std::set<HWND> seen;
    std::vector<HWND> windows;
    for (int i = 0; i < 100; ++i) {
        HWND window = CreateTopLevel(name);
        ASSERT_NE(window, nullptr);
        // Handles stay below 0x80000000, so one that is stored in a signed 32-bit integer and
        // widened again comes back unchanged. With the top bit set, sign extension would alter it.
        EXPECT_LT(reinterpret_cast<UINT_PTR>(window), 0x80000000u);
        EXPECT_TRUE(seen.insert(window).second);
        // The windows are all kept until the end, so the handles are compared while every one is
        // in use; the test says nothing about reusing a handle later.
        windows.push_back(window);
    }
    for (HWND window : windows)
        DestroyWindow(window);
}

TEST_F(Windows, AnotherProcessFindsAndClosesAWindowByItsTitle) {
    // The process id keeps the title unique, so test runs going on at the same time do not find
    // each other's helper.
    const std::string title = "Helper window " + std::to_string(::getpid());
    HelperProcess helper("window_helper", {"window", title});
    ASSERT_GT(helper.Id(), 0);
    // The helper writes this line once its window exists. Searching before it arrives would be a
    // race with the helper's start.
    ASSERT_EQ(helper.ReadLine(), "shown");
    HWND window = FindWindowA(nullptr, title.c_str());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FindWindowA("TovexHelperWindow", nullptr), window);
    EXPECT_TRUE(IsWindow(window));

    DWORD processId = 0;
    // The answer is the id of the owning thread, and the process id comes back through the
    // pointer. The latter must be the helper's, not that of the calling process.
    EXPECT_NE(GetWindowThreadProcessId(window, &processId), 0u);
    EXPECT_EQ(processId, static_cast<DWORD>(helper.Id()));
    char text[128] = {};
    EXPECT_EQ(GetWindowTextA(window, text, sizeof(text)), static_cast<int>(title.size()));
    EXPECT_EQ(text, title);
    EXPECT_EQ(GetClassNameA(window, text, sizeof(text)), 17);
    EXPECT_STREQ(text, "TovexHelperWindow");

    // Only posts cross processes: memory of one process means nothing in another.
    SetLastError(0);
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    SetLastError(0);
    // WM_SETTEXT carries a pointer in lParam. A post returns before the message is handled, so the
    // text could be gone by then, and the message is refused with an error of its own.
    EXPECT_FALSE(PostMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));

    // A post only puts the message in the helper's queue. Waiting for the helper to end makes sure
    // the window has gone before the checks below look for it.
    ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(helper.Wait(), 0);
    EXPECT_EQ(FindWindowA(nullptr, title.c_str()), nullptr);
    EXPECT_FALSE(IsWindow(window));
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, AWindowOfAProcessThatDiedIsForgotten) {
    const std::string title = "Doomed helper " + std::to_string(::getpid());
    HelperProcess helper("window_helper", {"window", title});
    ASSERT_EQ(helper.ReadLine(), "shown");
    HWND window = FindWindowA(nullptr, title.c_str());
    ASSERT_NE(window, nullptr);
    // The helper is killed before it can close its window, unlike in the test above. Waiting
    // afterwards makes sure the process has ended before its window is looked up.
    helper.Kill();  // no chance to withdraw its window
    helper.Wait();

    EXPECT_EQ(FindWindowA(nullptr, title.c_str()), nullptr);
    EXPECT_FALSE(IsWindow(window));
    // Names of files with an extension that are still in the folder after the lookups; entries
    // without one are passed over. The first name is read only when the check fails, so an empty
    // list is never asked for its front.
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(RuntimeFolder() / "windows")) {
        if (item.path().extension() != "")
            left.push_back(item.path().filename().string());
    }
    EXPECT_TRUE(left.empty()) << left.front();
}
