// Timers run on the platform clock: a thread timer posts WM_TIMER to its thread once its
// time has come, expiries nobody took fold into one, WM_TIMER comes after posted messages,
// window timers reach the window procedure and die with the window, timer procedures are
// called only for live timers, and a waiting message loop wakes by itself when a timer is due.
#include <atomic>
#include <future>
#include <thread>

#include "WindowTestMachine.h"
#include "tovex/wait_testing.h"

using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;

namespace {

using Timers = WindowMachine;

std::vector<MSG> TakeAll() {
    std::vector<MSG> taken;
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        taken.push_back(message);
    return taken;
}

std::atomic<int> timerProcedureCalls{0};
std::atomic<UINT_PTR> timerProcedureId{0};
VOID CALLBACK CountingTimerProcedure(HWND, UINT, UINT_PTR id, DWORD) {
    ++timerProcedureCalls;
    timerProcedureId = id;
}

}  // namespace

TEST_F(Timers, ThreadTimerExpiresOnVirtualTimeAndCoalesces) {
    AutoAdvancingClock clock;  // nothing here waits: only Advance moves time
    const UINT_PTR id = SetTimer(nullptr, 0, 300, nullptr);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(TakeAll().empty());

    Clock::Advance(300);
    auto taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(taken[0].hwnd, nullptr);
    EXPECT_EQ(taken[0].wParam, id);

    Clock::Advance(3000);  // ten periods nobody looked at
    EXPECT_EQ(TakeAll().size(), 1u);
    EXPECT_TRUE(TakeAll().empty());

    // Setting it again with its id restarts it; a second thread timer gets its own id.
    EXPECT_EQ(SetTimer(nullptr, id, 1000, nullptr), id);
    const UINT_PTR other = SetTimer(nullptr, 0, 1000, nullptr);
    EXPECT_NE(other, id);
    Clock::Advance(999);
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_TRUE(KillTimer(nullptr, id));
    Clock::Advance(1);
    taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].wParam, other);
    EXPECT_TRUE(KillTimer(nullptr, other));
    SetLastError(0);
    EXPECT_FALSE(KillTimer(nullptr, other));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Timers, PostedMessagesComeBeforeTheTimer) {
    AutoAdvancingClock clock;
    const UINT_PTR id = SetTimer(nullptr, 0, 100, nullptr);
    Clock::Advance(100);
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    PostQuitMessage(0);
    std::vector<UINT> order;
    for (const MSG& message : TakeAll())
        order.push_back(message.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP, WM_QUIT, WM_TIMER}));
    KillTimer(nullptr, id);
}

TEST_F(Timers, MessageLoopRestartingItsTimerTicksAsTheClockAdvances) {
    // The loop kills its timer on each tick, works, and sets a new one, so ticks never
    // overlap; each wait of the loop lets the clock jump to the next tick.
    AutoAdvancingClock clock;
    const std::uint64_t start = Clock::NowMs();
    UINT_PTR timer = SetTimer(nullptr, 0, 300, nullptr);
    int ticks = 0;
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message != WM_TIMER)
            continue;
        EXPECT_EQ(message.wParam, timer);
        EXPECT_EQ(Clock::NowMs() - start, 300u * static_cast<unsigned>(ticks + 1));
        EXPECT_TRUE(KillTimer(nullptr, timer));
        if (++ticks == 3)
            PostQuitMessage(0);
        else
            timer = SetTimer(nullptr, 0, 300, nullptr);
    }
    EXPECT_EQ(ticks, 3);
}

TEST_F(Timers, WaitingLoopWakesByItselfWhenTheTimerIsDue) {
    AutoAdvancingClock clock;
    const std::uint64_t start = Clock::NowMs();
    const UINT_PTR id = SetTimer(nullptr, 0, 5000, nullptr);
    MSG message{};
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(Clock::NowMs() - start, 5000u);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 60000, QS_TIMER), WAIT_OBJECT_0);
    EXPECT_EQ(Clock::NowMs() - start, 10000u);
    KillTimer(nullptr, id);
}

TEST_F(Timers, ATimerSetFromAnotherThreadWakesTheWaitingOwner) {
    // The owner already sleeps in GetMessageA when the timer appears: it must work out its
    // wake-up time again instead of sleeping on.
    AutoAdvancingClock clock;
    const std::string name = RegisterTestClass();
    std::promise<HWND> created;
    HANDLE received = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    tovex::platform::TestThread owner([&] {
        HWND window = CreateTopLevel(name);
        created.set_value(window);
        MSG message{};
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            if (message.message == WM_TIMER && message.wParam == 9) {
                SetEvent(received);
                break;
            }
        }
        DestroyWindow(window);
    });
    HWND window = created.get_future().get();
    ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(owner.Id()));
    const std::uint64_t start = Clock::NowMs();
    EXPECT_EQ(SetTimer(window, 9, 5000, nullptr), 9u);
    // An owner that slept on would let this wait run out first.
    const bool woke = WaitForSingleObject(received, 60000) == WAIT_OBJECT_0;
    EXPECT_TRUE(woke);
    EXPECT_EQ(Clock::NowMs() - start, woke ? 5000u : 60000u);
    if (!woke)
        PostMessageA(window, WM_TIMER, 9, 0);  // do not leave the owner waiting for ever
    owner.join();
    CloseHandle(received);
}

TEST_F(Timers, WindowTimersReachTheProcedureAndDieWithTheWindow) {
    AutoAdvancingClock clock;
    const std::string name = RegisterTestClass();
    HWND window = CreateTopLevel(name);
    EXPECT_EQ(SetTimer(window, 42, 100, nullptr), 42u);
    EXPECT_EQ(SetTimer(window, 42, 500, nullptr), 42u);  // the same timer, restarted
    Clock::Advance(100);
    EXPECT_TRUE(TakeAll().empty());
    Clock::Advance(400);
    MessageRecord::Instance().Clear();
    for (const MSG& message : TakeAll())
        DispatchMessageA(&message);
    EXPECT_EQ(MessageRecord::Instance().Only({WM_TIMER}),
              (std::vector<std::pair<HWND, UINT>>{{window, WM_TIMER}}));

    // A timer set from another thread still runs on the window's thread.
    std::thread([&] { EXPECT_EQ(SetTimer(window, 7, 100, nullptr), 7u); }).join();
    DestroyWindow(window);
    Clock::Advance(1000);
    EXPECT_TRUE(TakeAll().empty());
    SetLastError(0);
    EXPECT_EQ(SetTimer(window, 1, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(KillTimer(window, 42));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Timers, TimerProceduresRunOnlyForLiveTimers) {
    AutoAdvancingClock clock;
    timerProcedureCalls = 0;
    const UINT_PTR id = SetTimer(nullptr, 0, 50, CountingTimerProcedure);
    Clock::Advance(50);
    auto taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].lParam, reinterpret_cast<LPARAM>(CountingTimerProcedure));
    DispatchMessageA(&taken[0]);
    EXPECT_EQ(timerProcedureCalls.load(), 1);
    EXPECT_EQ(timerProcedureId.load(), id);

    // A forged WM_TIMER naming the procedure under another id does not call it.
    const MSG forged{nullptr, WM_TIMER, id + 1000, reinterpret_cast<LPARAM>(CountingTimerProcedure),
                     0,       {}};
    DispatchMessageA(&forged);
    KillTimer(nullptr, id);
    DispatchMessageA(&taken[0]);  // the timer is gone now
    EXPECT_EQ(timerProcedureCalls.load(), 1);
}

TEST_F(Timers, TooShortPeriodsAreRaisedToTheMinimum) {
    AutoAdvancingClock clock;
    const UINT_PTR id = SetTimer(nullptr, 0, 0, nullptr);
    Clock::Advance(USER_TIMER_MINIMUM - 1);
    EXPECT_TRUE(TakeAll().empty());
    Clock::Advance(1);
    EXPECT_EQ(TakeAll().size(), 1u);
    KillTimer(nullptr, id);
}
