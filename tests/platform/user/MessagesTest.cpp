// Thread message queues and the message loop: a queue exists from a thread's first message
// call, posted messages come out in order and through filters, WM_QUIT ends GetMessageA,
// SendMessageA crosses threads (and gives up with SendMessageTimeoutA), waits include the
// queue, and registered message numbers agree within and across processes.
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "WindowTestMachine.h"
#include "support/HelperProcess.h"
#include "tovex/wait_testing.h"

using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;

namespace {

using Messages = WindowMachine;

std::vector<UINT> DrainMessages(HWND filter, UINT first, UINT last) {
    std::vector<UINT> taken;
    MSG message{};
    while (PeekMessageA(&message, filter, first, last, PM_REMOVE))
        taken.push_back(message.message);
    return taken;
}

// Doubles wParam and notes the thread it ran on.
std::atomic<DWORD> doublingThread{0};
LRESULT CALLBACK DoublingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        doublingThread = GetCurrentThreadId();
        MessageRecord::Instance().Add(window, message);
        return static_cast<LRESULT>(wParam * 2);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

TEST_F(Messages, PostThreadMessageFailsUntilTheThreadHasAQueue) {
    std::promise<DWORD> started;
    std::promise<void> makeQueue;
    std::promise<void> queueMade;
    std::promise<UINT> received;
    std::thread worker([&] {
        started.set_value(GetCurrentThreadId());
        makeQueue.get_future().wait();
        MSG message{};
        PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        queueMade.set_value();
        GetMessageA(&message, nullptr, 0, 0);
        received.set_value(message.message);
    });
    const DWORD workerId = started.get_future().get();

    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageA(workerId, WM_APP + 1, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));

    makeQueue.set_value();
    queueMade.get_future().wait();
    EXPECT_TRUE(PostThreadMessageA(workerId, WM_APP + 1, 0, 0));
    EXPECT_EQ(received.get_future().get(), static_cast<UINT>(WM_APP + 1));
    worker.join();

    // The thread is gone, and its queue with it.
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageA(workerId, WM_APP + 2, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(Messages, GetMessageReturnsPostedMessagesInOrderThenZeroForQuit) {
    PostQuitMessage(7);
    for (UINT offset = 0; offset < 3; ++offset)
        ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP + offset, offset, -1));
    MSG message{};
    for (UINT offset = 0; offset < 3; ++offset) {
        ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
        EXPECT_EQ(message.message, WM_APP + offset);
        EXPECT_EQ(message.wParam, offset);
        EXPECT_EQ(message.lParam, -1);
        EXPECT_EQ(message.hwnd, nullptr);
    }
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));  // the quit was taken
}

TEST_F(Messages, FiltersPickByWindowAndRange) {
    const std::string name = RegisterTestClass();
    HWND first = CreateTopLevel(name);
    HWND second = CreateTopLevel(name);
    HWND child = CreateChild(name, first, 5);
    ASSERT_TRUE(first && second && child);
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

    struct Case {
        const char* what;
        HWND filter;
        UINT first;
        UINT last;
        std::vector<UINT> expected;
    };
    const std::vector<Case> cases = {
        {"everything", nullptr, 0, 0, {WM_APP, WM_APP + 1, WM_APP + 2, WM_APP + 3}},
        {"one window and its child", first, 0, 0, {WM_APP, WM_APP + 3}},
        {"thread messages only", threadOnly, 0, 0, {WM_APP + 2}},
        {"a range", nullptr, WM_APP + 1, WM_APP + 2, {WM_APP + 1, WM_APP + 2}},
        {"a window and a range", first, WM_APP + 3, WM_APP + 9, {WM_APP + 3}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        PostMessageA(first, WM_APP, 0, 0);
        PostMessageA(second, WM_APP + 1, 0, 0);
        PostMessageA(nullptr, WM_APP + 2, 0, 0);
        PostMessageA(child, WM_APP + 3, 0, 0);
        MSG peeked{};
        ASSERT_TRUE(PeekMessageA(&peeked, test.filter, test.first, test.last, PM_NOREMOVE));
        EXPECT_EQ(DrainMessages(test.filter, test.first, test.last), test.expected);
        DrainMessages(nullptr, 0, 0);
    }
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(Messages, BadArgumentsAreRefusedWithTheWindowsError) {
    const HWND bogus = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF0002));
    MSG message{};
    struct Case {
        const char* what;
        std::function<LONG_PTR()> call;
        LONG_PTR failure;
        DWORD error;
    };
    const std::vector<Case> cases = {
        {"GetMessageA, bad window", [&] { return GetMessageA(&message, bogus, 0, 0); }, -1,
         ERROR_INVALID_WINDOW_HANDLE},
        {"GetMessageA, no record", [&] { return GetMessageA(nullptr, nullptr, 0, 0); }, -1,
         ERROR_INVALID_PARAMETER},
        {"PeekMessageA, bad window", [&] { return PeekMessageA(&message, bogus, 0, 0, PM_REMOVE); },
         FALSE, ERROR_INVALID_WINDOW_HANDLE},
        {"PostMessageA, bad window", [&] { return PostMessageA(bogus, WM_APP, 0, 0); }, FALSE,
         ERROR_INVALID_WINDOW_HANDLE},
        {"PostMessageA, a pointer message", [&] { return PostMessageA(nullptr, WM_SETTEXT, 0, 0); },
         FALSE, ERROR_MESSAGE_SYNC_ONLY},
        {"SendMessageA, bad window", [&] { return SendMessageA(bogus, WM_APP, 0, 0); }, 0,
         ERROR_INVALID_WINDOW_HANDLE},
        {"DispatchMessageA, bad window",
         [&] {
             MSG forged{bogus, WM_APP, 0, 0, 0, {}};
             return DispatchMessageA(&forged);
         },
         0, ERROR_INVALID_WINDOW_HANDLE},
        {"MsgWaitForMultipleObjects, bad handle",
         [&] {
             HANDLE handles[] = {reinterpret_cast<HANDLE>(0x7777)};
             return static_cast<LONG_PTR>(
                 MsgWaitForMultipleObjects(1, handles, FALSE, 0, QS_ALLINPUT));
         },
         static_cast<LONG_PTR>(WAIT_FAILED), ERROR_INVALID_HANDLE},
        {"RegisterWindowMessageA, empty name", [&] { return RegisterWindowMessageA(""); }, 0,
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        SetLastError(0);
        EXPECT_EQ(test.call(), test.failure);
        EXPECT_EQ(GetLastError(), test.error);
    }
}

TEST_F(Messages, SendMessageRunsTheProcedureOnTheWindowsThread) {
    const std::string name = RegisterTestClass(DoublingProcedure);
    std::promise<HWND> created;
    std::thread owner([&] {
        HWND window = CreateTopLevel(name);
        created.set_value(window);
        MSG message{};
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
    });
    HWND window = created.get_future().get();
    ASSERT_NE(window, nullptr);
    const DWORD ownerThread = GetWindowThreadProcessId(window, nullptr);

    EXPECT_EQ(SendMessageA(window, WM_APP, 21, 0), 42);
    EXPECT_EQ(doublingThread.load(), ownerThread);
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeoutA(window, WM_APP, 5, 0, SMTO_NORMAL, 5000, &result), 1);
    EXPECT_EQ(result, 10u);
    // On its own thread the procedure is simply called.
    EXPECT_EQ(SendMessageA(window, WM_APP, 1, 0), 2);

    PostMessageA(window, WM_CLOSE, 0, 0);  // the default procedure destroys it
    PostThreadMessageA(ownerThread, WM_QUIT, 0, 0);
    owner.join();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Messages, SendMessageTimeoutGivesUpOnAThreadThatDoesNotPumpAndDropsTheMessage) {
    const std::string name = RegisterTestClass(DoublingProcedure);
    std::promise<HWND> created;
    std::promise<void> pump;
    std::thread owner([&] {
        HWND window = CreateTopLevel(name);
        created.set_value(window);
        pump.get_future().wait();  // busy elsewhere: no messages are taken
        MSG message{};
        PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        DestroyWindow(window);
    });
    HWND window = created.get_future().get();
    MessageRecord::Instance().Clear();

    // The owner never waits in the stand-in, so only the sender counts: the 20-second limit
    // passes at once, exactly.
    AutoAdvancingClock clock;
    const std::uint64_t start = Clock::NowMs();
    DWORD_PTR result = 99;
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutA(window, WM_APP, 1, 0, SMTO_NORMAL, 20000, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 99u);
    EXPECT_EQ(Clock::NowMs() - start, 20000u);

    // When the thread pumps later, the abandoned message is not delivered any more: its
    // sender's parameters may be gone.
    pump.set_value();
    owner.join();
    EXPECT_TRUE(MessageRecord::Instance().Only({WM_APP}).empty());
}

// Each side's procedure sends to the other side while the other side is itself waiting in
// SendMessageA: the waiting thread answers what is sent to it, so nobody deadlocks.
std::atomic<HWND> pingTarget{nullptr};
LRESULT CALLBACK PingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP)  // sent back by the other thread
        return 7;
    if (message == WM_APP + 1)  // asks this side to ask the other side
        return SendMessageA(pingTarget.load(), WM_APP, 0, 0) + 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Messages, ThreadsSendingToEachOtherDoNotDeadlock) {
    const std::string name = RegisterTestClass(PingProcedure);
    HWND mine = CreateTopLevel(name);
    std::promise<HWND> created;
    std::thread other([&] {
        HWND window = CreateTopLevel(name);
        created.set_value(window);
        MSG message{};
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
        DestroyWindow(window);
    });
    HWND theirs = created.get_future().get();
    pingTarget = mine;
    EXPECT_EQ(SendMessageA(theirs, WM_APP + 1, 0, 0), 8);
    PostThreadMessageA(GetWindowThreadProcessId(theirs, nullptr), WM_QUIT, 0, 0);
    other.join();
    DestroyWindow(mine);
}

TEST_F(Messages, MsgWaitReturnsForInputOrForAnObject) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    MessageRecord::Instance().Clear();

    AutoAdvancingClock clock;
    const std::uint64_t start = Clock::NowMs();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(Clock::NowMs() - start, 5000u);

    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    // Input of another kind than asked for does not end the wait.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_TIMER), WAIT_TIMEOUT);
    EXPECT_EQ(Clock::NowMs() - start, 10000u);
    DrainMessages(nullptr, 0, 0);

    SetEvent(event);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 5000, QS_ALLINPUT, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

// Windows: a message wait returns only for input that arrived since the thread last looked
// at its queue (PeekMessageA, GetMessageA, or a message wait that returned for input), unless
// MWMO_INPUTAVAILABLE asks for any input present. So a loop that peeks without removing
// blocks instead of spinning.
TEST_F(Messages, MsgWaitWaitsForNewInputUnlessAskedForAnyInput) {
    AutoAdvancingClock clock;
    const DWORD self = GetCurrentThreadId();
    MSG message{};
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
    const std::uint64_t start = Clock::NowMs();
    ASSERT_TRUE(PostThreadMessageA(self, WM_APP, 0, 0));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));

    const struct {
        const char* name;
        DWORD flags;
        DWORD result;
        std::uint64_t waitedMs;
    } seenCases[] = {
        {"plain wait", 0, WAIT_TIMEOUT, 3000},
        {"input available", MWMO_INPUTAVAILABLE, WAIT_OBJECT_0, 0},
    };
    for (const auto& c : seenCases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = Clock::NowMs();
        EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 3000, QS_ALLINPUT, c.flags), c.result);
        EXPECT_EQ(Clock::NowMs() - before, c.waitedMs);
    }
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 3000, QS_ALLINPUT), WAIT_TIMEOUT);

    // New input ends the wait at once; the wait that returned for it has seen it.
    ASSERT_TRUE(PostThreadMessageA(self, WM_APP + 1, 0, 0));
    const std::uint64_t before = Clock::NowMs();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 3000, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(Clock::NowMs(), before);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 3000, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(Clock::NowMs() - start, 9000u);
    EXPECT_EQ(DrainMessages(nullptr, 0, 0), (std::vector<UINT>{WM_APP, WM_APP + 1}));
}

// A loop that peeks without removing and then waits blocks until another thread posts; the
// message it has already seen does not end the wait. WaitMessage behaves the same.
TEST_F(Messages, APeekingLoopBlocksUntilANewMessageArrives) {
    AutoAdvancingClock clock;
    const DWORD self = GetCurrentThreadId();
    MSG message{};
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
    const struct {
        const char* name;
        std::function<DWORD()> wait;
    } waits[] = {
        {"MsgWaitForMultipleObjects",
         [] { return MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT); }},
        {"WaitMessage", [] { return WaitMessage() ? WAIT_OBJECT_0 : WAIT_FAILED; }},
    };
    for (const auto& w : waits) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(PostThreadMessageA(self, WM_APP, 0, 0));
        tovex::platform::TestThread poster([self] {
            ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(self));
            PostThreadMessageA(self, WM_APP + 2, 0, 0);
        });
        int wakes = 0;
        while (!PeekMessageA(&message, nullptr, WM_APP + 2, WM_APP + 2, PM_NOREMOVE)) {
            ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
            ASSERT_EQ(w.wait(), WAIT_OBJECT_0);
            ASSERT_LT(++wakes, 3) << "the wait returned for the message it had seen";
        }
        EXPECT_EQ(wakes, 1);
        poster.join();
        EXPECT_EQ(DrainMessages(nullptr, 0, 0), (std::vector<UINT>{WM_APP, WM_APP + 2}));
    }
}

TEST_F(Messages, WaitingThreadWakesWhenAMessageArrives) {
    std::promise<DWORD> started;
    std::promise<void> waiting;
    std::promise<UINT> taken;
    std::thread waiter([&] {
        MSG message{};
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        started.set_value(GetCurrentThreadId());
        WaitMessage();
        PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        taken.set_value(message.message);
    });
    const DWORD waiterId = started.get_future().get();
    ASSERT_TRUE(PostThreadMessageA(waiterId, WM_APP + 4, 0, 0));
    EXPECT_EQ(taken.get_future().get(), static_cast<UINT>(WM_APP + 4));
    waiter.join();
}

TEST_F(Messages, TranslateMessagePostsCharactersForCharacterKeys) {
    struct Case {
        WPARAM key;
        bool shift;
        std::optional<WPARAM> character;
    };
    const std::vector<Case> cases = {
        {'A', false, 'a'},
        {'A', true, 'A'},
        {'7', false, '7'},
        {VK_RETURN, false, '\r'},
        {VK_F1, false, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.key);
        tovex::platform::SetKeyPressed(VK_SHIFT, test.shift);
        const MSG keyDown{nullptr, WM_KEYDOWN, test.key, 1, 0, {}};
        EXPECT_EQ(TranslateMessage(&keyDown), test.character ? TRUE : FALSE);
        MSG message{};
        const BOOL posted = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        ASSERT_EQ(posted != FALSE, test.character.has_value());
        if (test.character) {
            EXPECT_EQ(message.message, static_cast<UINT>(WM_CHAR));
            EXPECT_EQ(message.wParam, *test.character);
        }
    }
}

TEST_F(Messages, RegisteredMessageNumbersAgreeByNameWithinAndAcrossProcesses) {
    const UINT number = RegisterWindowMessageA("Tovex.Scanner.Changed");
    EXPECT_GE(number, 0xC000u);
    EXPECT_LE(number, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageA("TOVEX.scanner.CHANGED"), number);
    const UINT other = RegisterWindowMessageA("Tovex.Scanner.Removed");
    EXPECT_NE(other, number);
    EXPECT_GE(other, 0xC000u);
    // Accented letters of the ANSI code page fold too, as every name of the system does.
    EXPECT_EQ(RegisterWindowMessageA("\xC9tat \x8A"), RegisterWindowMessageA("\xE9TAT \x9A"));

    // Another process asks for the same name and must get the same number.
    const tovex::test::ProgramRun helper =
        tovex::test::RunProgram("window_helper", {"message-number", "tovex.scanner.changed"});
    ASSERT_EQ(helper.exitCode, 0) << helper.errors;
    EXPECT_EQ(std::stoul(helper.output), number);
}
