// Events, mutexes and semaphores keep their Windows semantics and error numbers, whether
// unnamed or named (a named object's state lives in memory shared between processes, so both
// paths are run): manual- and auto-reset events, recursive and abandoned mutexes, counting
// semaphores with a maximum, WaitForMultipleObjects for any and for all, and time-outs that
// run on the platform clock.
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SyncTestMachine.h"
#include "errhandlingapi.h"
#include "filemapapi.h"
#include "handleapi.h"
#include "processthreadsapi.h"
#include "synchapi.h"
#include "tovex/wait_testing.h"
#include "winerror.h"

using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;
using tovex::platform::WaitUntilThreadWaits;

namespace {

// Runs `work` on a thread of its own and waits for it.
template <class Work>
auto OnOtherThread(Work work) {
    // The result starts value-initialised, so `work` has to return a default-constructible value
    // and cannot return void. The thread has ended by the time this returns, which the mutex tests
    // rely on: a mutex taken in `work` and not released there is then abandoned.
    decltype(work()) result{};
    std::thread([&] { result = work(); }).join();
    return result;
}

// A zero time-out asks for the state without blocking, but a wait that succeeds still takes the
// object: it resets an auto-reset event, lowers a semaphore's count or acquires a mutex. Calling
// it twice can therefore give two different answers.
DWORD WaitNow(HANDLE handle) {
    return WaitForSingleObject(handle, 0);
}

// Starts `body` on a thread made by CreateThread; its handle, and its id in `id`.
HANDLE StartThread(std::function<void()> body, DWORD* id) {
    // CreateThread passes a single pointer, so the callable goes on the heap. The new thread takes
    // ownership of it through a unique_ptr and frees it when the body has run, so the caller must
    // not delete it.
    auto* owned = new std::function<void()>(std::move(body));
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            std::unique_ptr<std::function<void()>> run(
                static_cast<std::function<void()>*>(parameter));
            (*run)();
            return 0;
        },
        owned, 0, id);
    // This is an EXPECT because a fatal ASSERT needs a function returning void, and this one has
    // to return the handle.
    EXPECT_NE(thread, nullptr);
    return thread;
}

}  // namespace

// Every test runs once with unnamed objects and once with named ones.
class SyncObjects : public SyncTestMachine, public ::testing::WithParamInterface<bool> {
protected:
    // A name for the test's object number `index`, or none for the unnamed run.
    const char* Name(int index) {
        if (!GetParam())
            return nullptr;
        // The string is kept in the fixture so that the returned pointer outlives this call. A
        // later call may move the strings as the vector grows, so the pointer should go straight
        // into the creation call, as the helpers below do.
        names_.push_back("sync-object-" + std::to_string(index));
        return names_.back().c_str();
    }

    // Kept handles are closed before the base class is torn down, so the objects are released
    // while the machine they live on is still set up.
    void TearDown() override {
        for (HANDLE handle : handles_)
            CloseHandle(handle);
        SyncTestMachine::TearDown();
    }

    // Hands the handle over to the fixture, which closes it in TearDown. Tests must not close a
    // kept handle themselves; those they close by hand are created without this call.
    HANDLE Keep(HANDLE handle) {
        EXPECT_NE(handle, nullptr) << "error " << GetLastError();
        handles_.push_back(handle);
        return handle;
    }

    // Objects that exist together in one test need different indexes. In the named run an equal
    // index gives an equal name, and creating a name that is already in use opens the existing
    // object instead of making a new one.
    HANDLE Event(BOOL manualReset, BOOL initialState, int index = 0) {
        return Keep(CreateEventA(nullptr, manualReset, initialState, Name(index)));
    }
    HANDLE Mutex(BOOL owned, int index = 0) {
        return Keep(CreateMutexA(nullptr, owned, Name(index)));
    }
    HANDLE Semaphore(LONG initial, LONG maximum, int index = 0) {
        return Keep(CreateSemaphoreA(nullptr, initial, maximum, Name(index)));
    }

private:
    std::vector<std::string> names_;
    std::vector<HANDLE> handles_;
};

// Bool() yields false and true, so each TEST_P below runs first without names and then with them;
// the lambda turns the value into a readable suffix.
INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, SyncObjects, ::testing::Bool(),
                         [](const auto& instance) { return instance.param ? "Named" : "Unnamed"; });

// --- Events. ---

TEST_P(SyncObjects, EventsFollowTheirResetMode) {
    enum class Step { None, Set, Reset };
    struct Case {
        const char* title;
        BOOL manualReset;
        BOOL initialState;
        Step step;
        DWORD firstWait;
        DWORD secondWait;
    };
    // The second wait tells the two modes apart. After one set, an auto-reset event gives
    // WAIT_OBJECT_0 and then WAIT_TIMEOUT, because the first wait used up the signal, while a
    // manual-reset event gives WAIT_OBJECT_0 twice.
    const Case cases[] = {
        {"auto-reset, created set, lets one wait through", FALSE, TRUE, Step::None, WAIT_OBJECT_0,
         WAIT_TIMEOUT},
        {"auto-reset, set, lets one wait through", FALSE, FALSE, Step::Set, WAIT_OBJECT_0,
         WAIT_TIMEOUT},
        {"auto-reset, never set", FALSE, FALSE, Step::None, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"auto-reset, set then reset", FALSE, TRUE, Step::Reset, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"manual-reset, set, stays set", TRUE, FALSE, Step::Set, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"manual-reset, created set, stays set", TRUE, TRUE, Step::None, WAIT_OBJECT_0,
         WAIT_OBJECT_0},
        {"manual-reset, set then reset", TRUE, TRUE, Step::Reset, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case takes a new index because earlier events stay open until TearDown. With a
        // repeated name, the named run would get the first case's event back, with its mode and
        // state.
        HANDLE event = Event(c.manualReset, c.initialState, index++);
        if (c.step == Step::Set) {
            EXPECT_TRUE(SetEvent(event));
        }
        if (c.step == Step::Reset) {
            EXPECT_TRUE(ResetEvent(event));
        }
        EXPECT_EQ(WaitNow(event), c.firstWait);
        EXPECT_EQ(WaitNow(event), c.secondWait);
    }
}

TEST_P(SyncObjects, EachSetOfAnAutoResetEventReleasesOneWaiter) {
    HANDLE event = Event(FALSE, FALSE);
    std::vector<HANDLE> waiting;
    std::vector<DWORD> ids;
    for (int i = 0; i < 3; ++i) {
        DWORD id = 0;
        waiting.push_back(StartThread([&] { WaitForSingleObject(event, INFINITE); }, &id));
        ids.push_back(id);
    }
    while (!waiting.empty()) {
        // All remaining threads have to be blocked before the set, so that the signal meets
        // several waiters and a set that released too many would show.
        for (DWORD id : ids)
            ASSERT_TRUE(WaitUntilThreadWaits(id));
        ASSERT_TRUE(SetEvent(event));
        // One waiter ends, and every other one is seen waiting again: no more were released.
        const DWORD ended = WaitForMultipleObjects(static_cast<DWORD>(waiting.size()),
                                                   waiting.data(), FALSE, 10000) -
                            WAIT_OBJECT_0;
        // A time-out (258) or a failure gives a number far beyond the three handles, so this check
        // also keeps those results from being used as an index below.
        ASSERT_LT(ended, waiting.size());
        CloseHandle(waiting[ended]);
        // `waiting` and `ids` are parallel lists, so both drop the same position; otherwise the
        // next round would watch the id of a thread that has ended.
        waiting.erase(waiting.begin() + ended);
        ids.erase(ids.begin() + ended);
        for (DWORD id : ids)
            EXPECT_TRUE(WaitUntilThreadWaits(id)) << "one set released more than one waiter";
    }
    // Three sets released three waiters, one in each round, so no signal may be left over.
    EXPECT_EQ(WaitNow(event), WAIT_TIMEOUT);
}

TEST_P(SyncObjects, ManualResetEventReleasesEveryWaiter) {
    HANDLE event = Event(TRUE, FALSE);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
                ++released;
        });
    }
    // There is no need to wait until the threads are blocked: the event stays set, so a thread
    // that reaches its wait after this call passes as well.
    ASSERT_TRUE(SetEvent(event));
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 3);
}

// --- Mutexes. ---

TEST_P(SyncObjects, MutexIsOwnedRecursivelyByOneThread) {
    // Creating the mutex as owned counts as the first acquisition and the wait below as the
    // second, so two releases are needed before another thread can take it.
    HANDLE mutex = Mutex(TRUE);
    EXPECT_EQ(WaitNow(mutex), WAIT_OBJECT_0);  // the owner takes it again
    EXPECT_EQ(OnOtherThread([&] { return WaitNow(mutex); }), WAIT_TIMEOUT);

    // Another thread can neither take nor release it.
    EXPECT_EQ(OnOtherThread([&] {
                  // The last error belongs to the calling thread, so it has to be cleared and read
                  // inside the lambda. The lambda returns 0 if the release wrongly succeeds, which
                  // cannot equal ERROR_NOT_OWNER.
                  SetLastError(0);
                  return ReleaseMutex(mutex) ? 0u : GetLastError();
              }),
              static_cast<DWORD>(ERROR_NOT_OWNER));

    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(OnOtherThread([&] { return WaitNow(mutex); }), WAIT_TIMEOUT)
        << "released once of twice, it is still owned";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(OnOtherThread([&] {
                  const DWORD result = WaitNow(mutex);
                  // The thread gives the mutex back before it ends; otherwise the mutex would be
                  // left abandoned and the checks that follow would start from a different state.
                  ReleaseMutex(mutex);
                  return result;
              }),
              WAIT_OBJECT_0);

    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex)) << "no longer owned";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

TEST_P(SyncObjects, MutexOfAThreadThatEndedIsAbandonedOnce) {
    struct Case {
        const char* title;
        bool alongsideAnEvent;  // waited for as the second of two objects
    };
    for (const Case& c : {Case{"alone", false}, Case{"second of two", true}}) {
        SCOPED_TRACE(c.title);
        // Both passes keep their objects open until TearDown, so the indexes must not overlap: the
        // first pass uses 0 and 2, the second 1 and 3.
        HANDLE mutex = Mutex(FALSE, c.alongsideAnEvent ? 1 : 0);
        HANDLE event = Event(FALSE, FALSE, c.alongsideAnEvent ? 3 : 2);
        // The other thread takes the mutex and ends without releasing it. OnOtherThread joins it,
        // so the owner is certainly gone when the next wait starts.
        EXPECT_EQ(OnOtherThread([&] { return WaitNow(mutex); }), WAIT_OBJECT_0);

        const HANDLE both[] = {event, mutex};
        const DWORD result =
            c.alongsideAnEvent ? WaitForMultipleObjects(2, both, FALSE, 0) : WaitNow(mutex);
        // The event is unset, so only the mutex can end the wait for two. It is at index 1, which
        // gives WAIT_ABANDONED_0 + 1; waited for alone it gives plain WAIT_ABANDONED.
        EXPECT_EQ(result, c.alongsideAnEvent ? WAIT_ABANDONED_0 + 1 : WAIT_ABANDONED);

        // The abandoned mutex now belongs to this thread, and is abandoned no more.
        EXPECT_EQ(OnOtherThread([&] { return WaitNow(mutex); }), WAIT_TIMEOUT);
        // The wait that reported the abandonment acquired the mutex once, so one release is
        // enough. The wait after it must then report WAIT_OBJECT_0, because abandonment is
        // reported a single time.
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_EQ(WaitNow(mutex), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mutex));
    }
}

TEST_P(SyncObjects, MutexIsAbandonedEvenWhenItsOwnerClosedItsHandle) {
    HANDLE mutex = Mutex(FALSE);
    HANDLE second = nullptr;
    // The second handle refers to the same mutex. When the owning thread closes it, the mutex
    // lives on through the first handle, and what is left is an owner that ended without
    // releasing.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), mutex, GetCurrentProcess(), &second, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    std::thread([&] {
        EXPECT_EQ(WaitNow(second), WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(second));
    }).join();
    // Ownership belongs to the thread and not to the handle it used, so closing the handle neither
    // released the mutex nor hid that its owner ended.
    EXPECT_EQ(WaitNow(mutex), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

// --- Semaphores. ---

TEST_P(SyncObjects, SemaphoreCreationChecksItsCounts) {
    struct Case {
        LONG initial;
        LONG maximum;
        DWORD error;  // 0: created
    };
    // A semaphore needs a maximum above zero and an initial count from 0 up to that maximum. {1,
    // 1} and {5, 0x7FFFFFFF} are accepted, {2, 1} starts too high, and {0, 0} has no room for any
    // count.
    const Case cases[] = {
        {0, 1, 0},
        {1, 1, 0},
        {5, 0x7FFFFFFF, 0},
        {2, 1, ERROR_INVALID_PARAMETER},
        {0, 0, ERROR_INVALID_PARAMETER},
        {-1, 1, ERROR_INVALID_PARAMETER},
        {0, -5, ERROR_INVALID_PARAMETER},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.initial) + " of " + std::to_string(c.maximum));
        // This start value is not expected by any row, so it shows that a successful creation also
        // sets the last error, to 0.
        SetLastError(1234);
        // The fixture's Semaphore helper is not used because it treats a null handle as a failure,
        // and null is the right result for the invalid rows.
        HANDLE semaphore = CreateSemaphoreA(nullptr, c.initial, c.maximum, Name(index++));
        EXPECT_EQ(semaphore != nullptr, c.error == 0);
        EXPECT_EQ(GetLastError(), c.error);
        if (semaphore != nullptr)
            CloseHandle(semaphore);
    }
}

TEST_P(SyncObjects, SemaphoreCountsDownAndNeverPastItsMaximum) {
    HANDLE semaphore = Semaphore(2, 3);
    EXPECT_EQ(WaitNow(semaphore), WAIT_OBJECT_0);
    EXPECT_EQ(WaitNow(semaphore), WAIT_OBJECT_0);
    EXPECT_EQ(WaitNow(semaphore), WAIT_TIMEOUT);

    // -1 cannot be a real count, so reading 0 afterwards proves that the call wrote the count from
    // before the release. The two successful waits had brought it from 2 down to 0.
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 0);

    // 1 + 3 would pass the maximum of 3: refused, and the count stays 1.
    SetLastError(0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 3, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    // A release has to add at least one, so zero and negative amounts are a parameter error and
    // not a case of too many posts.
    for (LONG bad : {0, -1}) {
        SetLastError(0);
        EXPECT_FALSE(ReleaseSemaphore(semaphore, bad, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // The previous count of 1 confirms that the refused releases changed nothing. 1 + 2 reaches
    // the maximum of 3 exactly, which is allowed.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 1);
    // The count is 3, and 3 + 0x7FFFFFFF does not fit in a signed 32-bit integer. A check that
    // added first would see a negative sum below the maximum and accept the release.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 0x7FFFFFFF, &previous) == FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitNow(semaphore), WAIT_OBJECT_0);
    EXPECT_EQ(WaitNow(semaphore), WAIT_TIMEOUT);
}

// --- Calls on the wrong kind of handle. ---

TEST_P(SyncObjects, CallsOnAnotherKindOfHandleFailWithInvalidHandle) {
    HANDLE event = Event(FALSE, FALSE, 0);
    HANDLE mutex = Mutex(FALSE, 1);
    HANDLE semaphore = Semaphore(0, 1, 2);
    // This event has no name in either run and is not kept, since it is closed at once. It is
    // created last, so no later creation in this test can be given the same handle value and make
    // it valid again.
    HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(closed);
    struct Case {
        const char* title;
        std::function<BOOL()> call;
    };
    const Case cases[] = {
        {"SetEvent on a mutex", [&] { return SetEvent(mutex); }},
        {"ResetEvent on a semaphore", [&] { return ResetEvent(semaphore); }},
        {"ReleaseMutex on an event", [&] { return ReleaseMutex(event); }},
        {"ReleaseSemaphore on a mutex", [&] { return ReleaseSemaphore(mutex, 1, nullptr); }},
        {"SetEvent on a closed handle", [&] { return SetEvent(closed); }},
        {"ReleaseMutex on no handle", [&] { return ReleaseMutex(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Clearing the error before each call makes sure the code that is read comes from this
        // call and not from the row before.
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

// --- Waiting for several objects. ---

TEST_P(SyncObjects, WaitForAnyReturnsTheFirstSignalledObject) {
    // The events are manual-reset, so being reported does not unset them. With 1 and 2 both set,
    // the lower index wins; once 1 is reset by hand, the same call reports 2.
    const HANDLE events[] = {Event(TRUE, FALSE, 0), Event(TRUE, TRUE, 1), Event(TRUE, TRUE, 2)};
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    ResetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    ResetEvent(events[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
}

TEST_P(SyncObjects, WaitForAllTakesEveryObjectAtOnceOrNone) {
    HANDLE event = Event(FALSE, FALSE, 0);
    HANDLE semaphore = Semaphore(1, 1, 1);
    const HANDLE both[] = {event, semaphore};

    // Only the semaphore is signalled: the wait times out and takes nothing.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    // The maximum is 1, so a release is refused exactly when the count is still there. Had the
    // timed-out wait taken it, this release would succeed.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr) == FALSE) << "count was taken";

    // A waiter for both is released only once the second one is signalled too.
    std::atomic<DWORD> result{WAIT_FAILED};
    std::promise<DWORD> waiterId;
    std::thread waiter([&] {
        // The test thread needs this id to see when the waiter is blocked, and the promise makes
        // it wait until the id is there.
        waiterId.set_value(GetCurrentThreadId());
        result = WaitForMultipleObjects(2, both, TRUE, INFINITE);
    });
    EXPECT_TRUE(WaitUntilThreadWaits(waiterId.get_future().get()));
    // WAIT_FAILED is the value the variable starts with, so finding it here means that the wait
    // has not returned.
    EXPECT_EQ(result.load(), WAIT_FAILED) << "released with the event unset";
    ASSERT_TRUE(SetEvent(event));
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    // Both were taken: the auto-reset event is reset and the count is spent.
    EXPECT_EQ(WaitNow(event), WAIT_TIMEOUT);
    EXPECT_EQ(WaitNow(semaphore), WAIT_TIMEOUT);
}

TEST_P(SyncObjects, WaitForAllReportsAnAbandonedMutexByItsIndex) {
    HANDLE event = Event(TRUE, TRUE, 0);
    HANDLE mutex = Mutex(FALSE, 1);
    EXPECT_EQ(OnOtherThread([&] { return WaitNow(mutex); }), WAIT_OBJECT_0);
    const HANDLE both[] = {event, mutex};
    // The event is signalled normally and only the mutex was left by an ended owner. Wait-for-all
    // still acquires both, but the result names the abandoned one, at index 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST_P(SyncObjects, BadWaitsFailWithTheWindowsError) {
    HANDLE event = Event(TRUE, TRUE, 0);
    HANDLE same = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &same, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    Keep(same);
    // A file mapping is a valid open handle of a kind that has no signalled state, which separates
    // "cannot be waited for" from "does not exist".
    HANDLE mapping =
        Keep(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
    HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(closed);

    // The list holds one valid event over and over, one entry more than allowed. Waiting for any
    // permits repeats, so the length is the only thing wrong with it.
    std::vector<HANDLE> tooMany(MAXIMUM_WAIT_OBJECTS + 1, event);
    struct Case {
        const char* title;
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
        DWORD error;
    };
    // The event comes first and is set, so a wait that stopped at the first signalled object would
    // succeed. Failure is expected because all handles are checked before the wait begins; the
    // mapping pair below works the same way.
    const HANDLE withClosed[] = {event, closed};
    const HANDLE withMapping[] = {event, mapping};
    const HANDLE withNull[] = {nullptr};
    // Two different handle values lead to one object, so the duplicate can be found only by
    // comparing the objects and not the handles.
    const HANDLE twice[] = {event, same};
    const Case cases[] = {
        {"no handles", 0, withClosed, FALSE, ERROR_INVALID_PARAMETER},
        {"more than MAXIMUM_WAIT_OBJECTS", MAXIMUM_WAIT_OBJECTS + 1, tooMany.data(), FALSE,
         ERROR_INVALID_PARAMETER},
        {"no array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {"a closed handle", 2, withClosed, FALSE, ERROR_INVALID_HANDLE},
        {"a handle that cannot be waited for", 2, withMapping, TRUE, ERROR_INVALID_HANDLE},
        {"a null handle", 1, withNull, FALSE, ERROR_INVALID_HANDLE},
        {"one object twice, waiting for all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // One object twice is fine when any of them will do.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// --- Time-outs on the platform clock. ---

TEST_P(SyncObjects, LongTimeOutsPassWhenTheClockIsMovedOn) {
    HANDLE event = Event(FALSE, FALSE, 0);
    HANDLE mutex = Mutex(FALSE, 1);
    std::thread([&] { WaitNow(mutex); }).join();  // leaves it abandoned: a wait takes it
    // This wait makes the test thread the owner, which is why the waiter threads below cannot get
    // the mutex and run into their time-outs.
    ASSERT_EQ(WaitNow(mutex), WAIT_ABANDONED);
    struct Case {
        const char* title;
        std::function<DWORD()> wait;
        DWORD expected;
    };
    const HANDLE both[] = {event, mutex};
    const Case cases[] = {
        {"a wait for an event", [&] { return WaitForSingleObject(event, 20000); }, WAIT_TIMEOUT},
        {"a wait for all of two", [&] { return WaitForMultipleObjects(2, both, TRUE, 20000); },
         WAIT_TIMEOUT},
        {"a wait for a mutex another thread owns",
         [&] { return WaitForSingleObject(mutex, 20000); }, WAIT_TIMEOUT},
        {"Sleep",
         [] {
             // Sleep returns nothing, so the lambda supplies the expected value itself; what the
             // row checks is when this line finishes.
             Sleep(20000);
             return WAIT_TIMEOUT;
         },
         WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Only Advance moves time: the test's thread never waits in the stand-in here.
        AutoAdvancingClock clock;
        std::promise<DWORD> waiterId;
        std::atomic<DWORD> result{WAIT_FAILED};
        std::thread waiter([&] {
            waiterId.set_value(GetCurrentThreadId());
            result = c.wait();
        });
        const DWORD id = waiterId.get_future().get();
        // The waiter must have begun its wait before the clock moves. If it started afterwards,
        // its 20000 ms would count from the later time and the two advances would not be enough to
        // end it.
        EXPECT_TRUE(WaitUntilThreadWaits(id));
        // The two advances bracket the deadline: after 19999 ms the wait must still be running,
        // and 1 ms more makes 20000 and must end it.
        Clock::Advance(19999);
        EXPECT_TRUE(WaitUntilThreadWaits(id));
        EXPECT_EQ(result.load(), WAIT_FAILED) << "ended before its time";
        Clock::Advance(1);
        waiter.join();
        EXPECT_EQ(result.load(), c.expected);
    }
    // The test thread took the mutex once, before the loop, and none of the waits in the table
    // acquired it, so one release is enough.
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Sleeps, RunOnThePlatformClock) {
    AutoAdvancingClock clock;
    const auto start = Clock::NowMs();
    // Nobody calls Advance here, so the sleep itself has to bring the clock forward, and by the
    // exact amount: 20000 after the first sleep and 40000 after the second.
    Sleep(20000);
    EXPECT_EQ(Clock::NowMs() - start, 20000u);
    // An alertable sleep can end early for a queued callback. None is queued here, so it runs its
    // full time and returns 0.
    EXPECT_EQ(SleepEx(20000, TRUE), 0u);
    EXPECT_EQ(Clock::NowMs() - start, 40000u);
}
