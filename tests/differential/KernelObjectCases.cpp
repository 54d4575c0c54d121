// Kernel object cases: manual- and auto-reset events, named objects of one name and two types,
// counting semaphores with a maximum, recursive, foreign and abandoned mutexes, waits on several
// objects, closed and made-up handles, recursive critical sections.
#include "Win32Cases.h"

#include <thread>

namespace {

// A manual-reset event stays signalled through any number of waits until ResetEvent, so the waits
// give 258 (WAIT_TIMEOUT), 0, 0 and 258. The timeout of 0 tests the state without blocking.
std::string ManualEventStays() {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const DWORD before = WaitForSingleObject(event, 0);
    SetEvent(event);
    const DWORD first = WaitForSingleObject(event, 0);
    const DWORD second = WaitForSingleObject(event, 0);
    ResetEvent(event);
    const DWORD reset = WaitForSingleObject(event, 0);
    CloseHandle(event);
    return Answer("before", before, "first", first, "second", second, "reset", reset);
}

std::string AutoEventResets() {
    // Auto-reset and created signalled: the first wait succeeds and clears the signal in doing so,
    // so the second runs out its 10 ms and gives 258.
    HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    const DWORD first = WaitForSingleObject(event, 0);
    const DWORD second = WaitForSingleObject(event, 10);
    CloseHandle(event);
    return Answer("first", first, "second", second);
}

std::string NamedAgain() {
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "TovexCasesEvent");
    const DWORD firstError = GetLastError();
    // Asks for the other reset mode and state under the same name. The handle is valid, and 183
    // (ERROR_ALREADY_EXISTS) is the only sign that nothing new was made.
    HANDLE second = CreateEventA(nullptr, FALSE, TRUE, "TovexCasesEvent");
    const DWORD secondError = GetLastError();
    // The second creation opens the first event, whatever it asked for: still not signalled.
    const DWORD state = WaitForSingleObject(second, 0);
    SetLastError(0);
    // Events, mutexes and semaphores share one set of names, so a mutex cannot take the event's
    // name: the result is null with error 6 (ERROR_INVALID_HANDLE).
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "TovexCasesEvent");
    const DWORD mutexError = GetLastError();
    // Opening by name meets the same clash of types and also gives 6, not the 2 of a name that
    // does not exist.
    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, "TovexCasesEvent");
    const DWORD openError = GetLastError();
    // The event and its name last until both handles are closed, so the mutex calls have to come
    // before this.
    CloseHandle(first);
    CloseHandle(second);
    return Answer("first", firstError, "second", secondError, "state", state, "mutex",
                  mutex == nullptr ? "null" : "set", "error", mutexError, "open",
                  opened == nullptr ? "null" : "set", "error", openError);
}

// Open calls do not create: an unknown name gives null and error 2 (ERROR_FILE_NOT_FOUND) for both
// types.
std::string OpenMissing() {
    SetLastError(0);
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, "TovexCasesNoSuchEvent");
    const DWORD eventError = GetLastError();
    HANDLE semaphore = OpenSemaphoreA(SYNCHRONIZE, FALSE, "TovexCasesNoSuchSemaphore");
    const DWORD semaphoreError = GetLastError();
    return Answer("event", event == nullptr ? "null" : "set", "error", eventError, "semaphore",
                  semaphore == nullptr ? "null" : "set", "error", semaphoreError);
}

std::string SemaphoreMaximum() {
    // The count starts at 1 with a maximum of 2, which leaves room for exactly one release.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    LONG previous = -1;
    // `previous` receives the count before the release, 1; the count is now 2.
    const BOOL one = ReleaseSemaphore(semaphore, 1, &previous);
    const LONG afterOne = previous;
    // Set back to -1 so that the answer shows whether a failing release writes the previous count.
    previous = -1;
    // Would make the count 3, so it fails with 298 (ERROR_TOO_MANY_POSTS) and changes nothing. The
    // three waits below prove it: two succeed and the third gives 258.
    const BOOL past = ReleaseSemaphore(semaphore, 1, &previous);
    const DWORD pastError = GetLastError();
    const DWORD take1 = WaitForSingleObject(semaphore, 0);
    const DWORD take2 = WaitForSingleObject(semaphore, 0);
    const DWORD take3 = WaitForSingleObject(semaphore, 0);
    // A release must add at least 1; 0 fails with 87 (ERROR_INVALID_PARAMETER).
    const BOOL zero = ReleaseSemaphore(semaphore, 0, nullptr);
    const DWORD zeroError = GetLastError();
    CloseHandle(semaphore);
    return Answer("one", one, "previous", afterOne, "past", past, "error", pastError, "previous",
                  previous, "takes",
                  std::to_string(take1) + "," + std::to_string(take2) + "," + std::to_string(take3),
                  "zero", zero, "error", zeroError);
}

// A starting count above the maximum (3 of 2) and a maximum of 0 are both refused with null and
// 87. The second failure sets the error anew, so it is not cleared in between.
std::string SemaphoreBadCounts() {
    SetLastError(0);
    HANDLE over = CreateSemaphoreA(nullptr, 3, 2, nullptr);
    const DWORD overError = GetLastError();
    HANDLE zeroMaximum = CreateSemaphoreA(nullptr, 0, 0, nullptr);
    const DWORD zeroError = GetLastError();
    return Answer("over", over == nullptr ? "null" : "set", "error", overError, "zeromax",
                  zeroMaximum == nullptr ? "null" : "set", "error", zeroError);
}

std::string MutexRecursive() {
    // TRUE makes this thread the owner from the start, which counts as the first acquisition.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    // The owner does not block on its own mutex; the wait succeeds and raises the ownership count
    // to 2.
    const DWORD again = WaitForSingleObject(mutex, 0);
    const BOOL release1 = ReleaseMutex(mutex);
    const BOOL release2 = ReleaseMutex(mutex);
    SetLastError(0);
    // Two releases have paid back the two acquisitions, so the thread no longer owns the mutex and
    // this one fails with 288 (ERROR_NOT_OWNER). The releases read "1,1,0".
    const BOOL release3 = ReleaseMutex(mutex);
    const DWORD error = GetLastError();
    CloseHandle(mutex);
    return Answer(
        "again", again, "releases",
        std::to_string(release1) + "," + std::to_string(release2) + "," + std::to_string(release3),
        "error", error);
}

std::string MutexForeignRelease() {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    // Starts as the opposite of the expected result, so a FALSE in the answer must come from the
    // other thread.
    BOOL released = TRUE;
    DWORD error = 0;
    DWORD wait = 0;
    std::thread other([&] {
        // Only the owning thread may release a mutex, so this fails with 288. The last error is
        // kept per thread and has to be read in here.
        released = ReleaseMutex(mutex);
        error = GetLastError();
        // The failed release freed nothing, so the wait times out with 258.
        wait = WaitForSingleObject(mutex, 10);
    });
    // Joining first keeps the main thread the owner during the other thread's wait and makes the
    // captured results ready to read.
    other.join();
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return Answer("released", released, "error", error, "wait", wait);
}

std::string MutexAbandoned() {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    // The thread takes the mutex and ends without releasing it, which abandons it.
    std::thread owner([&] { WaitForSingleObject(mutex, 0); });
    owner.join();
    // Gives 128 (WAIT_ABANDONED) and still makes this thread the owner, so the release that
    // follows succeeds. The abandoned state is reported once: the next wait gives a plain 0.
    const DWORD first = WaitForSingleObject(mutex, 1000);
    const BOOL released = ReleaseMutex(mutex);
    const DWORD second = WaitForSingleObject(mutex, 0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return Answer("first", first, "released", released, "second", second);
}

std::string WaitAnyIndex() {
    // Manual-reset events are not changed by a wait, so all three waits below see the states set
    // here.
    HANDLE events[3] = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                        CreateEventA(nullptr, TRUE, TRUE, nullptr),
                        CreateEventA(nullptr, TRUE, TRUE, nullptr)};
    // With several objects signalled the lowest index wins: events[0] is not set, so the answer is
    // 1 and not 2.
    const DWORD any = WaitForMultipleObjects(3, events, FALSE, 0);
    // Waiting for all fails with 258 as long as events[0] is not set; once it is, the answer is 0.
    const DWORD all = WaitForMultipleObjects(3, events, TRUE, 10);
    SetEvent(events[0]);
    const DWORD allSet = WaitForMultipleObjects(3, events, TRUE, 0);
    for (HANDLE event : events)
        CloseHandle(event);
    return Answer("any", any, "all", all, "allset", allSet);
}

std::string WaitAllTakesNothingUntilAll() {
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The semaphore stands first, so a wait that took objects one by one would use up its count
    // before reaching the event that is not signalled.
    HANDLE both[2] = {semaphore, event};
    const DWORD all = WaitForMultipleObjects(2, both, TRUE, 0);
    // The semaphore's count is still there: a failed wait-all takes nothing.
    const DWORD alone = WaitForSingleObject(semaphore, 0);
    CloseHandle(semaphore);
    CloseHandle(event);
    return Answer("all", all, "alone", alone);
}

std::string BadWaits() {
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    SetLastError(0);
    // A count of 0 is refused with WAIT_FAILED and 87, although the array pointer is valid.
    const DWORD none = WaitForMultipleObjects(0, &event, FALSE, 0);
    const DWORD noneError = GetLastError();
    // The event is signalled, so the repeated handle is the only reason for the wait-all to fail,
    // again with 87.
    HANDLE twice[2] = {event, event};
    SetLastError(0);
    const DWORD duplicate = WaitForMultipleObjects(2, twice, TRUE, 0);
    const DWORD duplicateError = GetLastError();
    CloseHandle(event);
    SetLastError(0);
    // The handle value is used right after closing, before another object can be created here and
    // be given the same value. The wait fails with 6.
    const DWORD closed = WaitForSingleObject(event, 0);
    const DWORD closedError = GetLastError();
    return Answer("none", none, "error", noneError, "duplicate", duplicate, "error", duplicateError,
                  "closed", closed, "error", closedError);
}

std::string CloseTwice() {
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    const BOOL first = CloseHandle(event);
    SetLastError(0);
    // The second close returns FALSE with 6. Under a debugger Windows raises an exception for an
    // invalid handle instead, so this case is best run without one.
    const BOOL second = CloseHandle(event);
    const DWORD error = GetLastError();
    return Answer("first", first, "second", second, "error", error);
}

std::string CriticalSectionRecursive() {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // The owning thread may enter again; this succeeds and brings the count of entries to 2.
    const BOOL again = TryEnterCriticalSection(&section);
    BOOL other = TRUE;
    // Another thread is turned away at once with FALSE. It is joined before the section is left,
    // so it cannot find it free.
    std::thread thread([&] { other = TryEnterCriticalSection(&section); });
    thread.join();
    // One leave for each entry: after a single one the section would still be owned and the later
    // thread would be refused.
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    BOOL afterLeave = FALSE;
    std::thread later([&] {
        afterLeave = TryEnterCriticalSection(&section);
        // A section must be left by the thread that entered it, and only if the try succeeded. It
        // has to be free again before DeleteCriticalSection.
        if (afterLeave)
            LeaveCriticalSection(&section);
    });
    later.join();
    DeleteCriticalSection(&section);
    return Answer("again", again, "other", other, "afterleave", afterLeave);
}

std::string DuplicateKeepsObject() {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    // Makes a second handle to the same event, not a second event. DUPLICATE_SAME_ACCESS means the
    // access argument of 0 is ignored.
    const BOOL duplicated = DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy,
                                            0, FALSE, DUPLICATE_SAME_ACCESS);
    // The object lives until its last handle is closed, so the copy can still be set and waited
    // on, and the state is 0.
    CloseHandle(event);
    SetEvent(copy);
    const DWORD state = WaitForSingleObject(copy, 0);
    CloseHandle(copy);
    return Answer("duplicated", duplicated, "state", state);
}

}  // namespace

// The functions sit in an unnamed namespace, so OpenMissing here does not clash with the function
// of that name in the file cases; the "kernel." prefix keeps the case names apart as well.
std::vector<Win32Case> KernelObjectCases() {
    return {
        {"kernel.manual_event_stays", ManualEventStays},
        {"kernel.auto_event_resets", AutoEventResets},
        {"kernel.named_again", NamedAgain},
        {"kernel.open_missing", OpenMissing},
        {"kernel.semaphore_maximum", SemaphoreMaximum},
        {"kernel.semaphore_bad_counts", SemaphoreBadCounts},
        {"kernel.mutex_recursive", MutexRecursive},
        {"kernel.mutex_foreign_release", MutexForeignRelease},
        {"kernel.mutex_abandoned", MutexAbandoned},
        {"kernel.wait_any_index", WaitAnyIndex},
        {"kernel.wait_all_takes_nothing", WaitAllTakesNothingUntilAll},
        {"kernel.bad_waits", BadWaits},
        {"kernel.close_twice", CloseTwice},
        {"kernel.critical_section_recursive", CriticalSectionRecursive},
        {"kernel.duplicate_keeps_object", DuplicateKeepsObject},
    };
}
