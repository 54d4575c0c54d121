// Thread cases: exit codes while running and after, suspended starts, thread message queues
// that exist only once the thread has looked at them.
#include "Win32Cases.h"

#include <thread>

namespace {

// Observes threads from outside and inside: exit codes, suspension, message queues, priority and
// local slots. This procedure waits for the event it is given and then returns 7, so the case that
// made the thread decides when it ends. The queue case steers its own worker with three events
// instead. Waits on handles have a time limit, so a step that never comes shows up as a different
// answer. Handles and shared data must last until the worker has ended, hence the wait on the
// thread before the cleanup.
DWORD WINAPI WaitThenExit(LPVOID parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), 5000);
    return 7;
}

std::string ExitCodes() {
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, WaitThenExit, gate, 0, nullptr);
    DWORD running = 0;
    // The gate is still shut, so the thread cannot have returned and the code reads STILL_ACTIVE,
    // 259.
    GetExitCodeThread(thread, &running);
    SetEvent(gate);
    const DWORD wait = WaitForSingleObject(thread, 5000);
    DWORD exited = 0;
    // The open handle keeps the exit code readable after the thread has ended; it must be closed
    // later than this.
    GetExitCodeThread(thread, &exited);
    CloseHandle(thread);
    CloseHandle(gate);
    return Answer("running", running, "wait", wait, "exited", exited);
}

std::string SuspendedStart() {
    // The gate is open from the start, so only the suspension can hold the thread back.
    HANDLE gate = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, WaitThenExit, gate, CREATE_SUSPENDED, nullptr);
    // A suspended thread cannot end, so this short wait runs out with WAIT_TIMEOUT, 258.
    const DWORD waitSuspended = WaitForSingleObject(thread, 10);
    // The result is the suspend count before the call: 1 for a thread created suspended, which
    // then starts to run.
    const DWORD first = ResumeThread(thread);
    const DWORD wait = WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(gate);
    return Answer("suspended", waitSuspended, "resume", first, "wait", wait);
}

// Lives on the stack of QueueOnFirstPeek and is reached by the worker through a pointer. The
// worker writes received, and the creator reads it only after waiting for the thread to end.
struct QueueThread {
    HANDLE ready;
    HANDLE peeked;
    HANDLE go;
    UINT received;
};

DWORD WINAPI PeekWhenTold(LPVOID parameter) {
    auto* state = static_cast<QueueThread*>(parameter);
    SetEvent(state->ready);
    // Up to here the worker has called no message function. The creator makes its first post in
    // this gap.
    WaitForSingleObject(state->go, 5000);
    MSG message;
    // This call is made for its side effect of giving the thread a message queue. PM_NOREMOVE
    // leaves anything found for GetMessageA.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(state->peeked);
    if (GetMessageA(&message, nullptr, 0, 0) > 0)
        state->received = message.message;
    return 0;
}

std::string QueueOnFirstPeek() {
    QueueThread state{CreateEventA(nullptr, TRUE, FALSE, nullptr),
                      CreateEventA(nullptr, TRUE, FALSE, nullptr),
                      CreateEventA(nullptr, TRUE, FALSE, nullptr), 0};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, PeekWhenTold, &state, 0, &id);
    WaitForSingleObject(state.ready, 5000);
    SetLastError(0);
    // Posted before the worker has a queue. The two posts use different numbers, so received shows
    // which one arrived: 1029 for this one, 1030 for the later one.
    const BOOL before = PostThreadMessageA(id, WM_USER + 5, 0, 0);
    const DWORD beforeError = GetLastError();
    SetEvent(state.go);
    WaitForSingleObject(state.peeked, 5000);
    const BOOL after = PostThreadMessageA(id, WM_USER + 6, 0, 0);
    WaitForSingleObject(thread, 5000);
    for (HANDLE handle : {thread, state.ready, state.peeked, state.go})
        CloseHandle(handle);
    return Answer("before", before, "error", beforeError, "after", after, "received",
                  state.received);
}

std::string PostToNoThread() {
    SetLastError(0);
    const BOOL posted = PostThreadMessageA(0, WM_USER, 0, 0);
    return Answer("posted", posted, "error", GetLastError());
}

std::string ThreadPriority() {
    HANDLE self = GetCurrentThread();
    const int normal = GetThreadPriority(self);
    const BOOL set = SetThreadPriority(self, THREAD_PRIORITY_BELOW_NORMAL);
    const int lowered = GetThreadPriority(self);
    // The case runs on its caller's thread, so the old priority has to be put back.
    SetThreadPriority(self, normal);
    return Answer("normal", normal, "set", set, "lowered", lowered);
}

std::string ThreadLocalSlots() {
    const DWORD slot = TlsAlloc();
    int value = 3;
    TlsSetValue(slot, &value);
    // Starts as non-null, so a null afterwards must have been read by the other thread, where the
    // slot was never set.
    void* seenByOther = &value;
    std::thread other([&] { seenByOther = TlsGetValue(slot); });
    other.join();
    const bool mine = TlsGetValue(slot) == &value;
    const BOOL freed = TlsFree(slot);
    return Answer("index_valid", slot != TLS_OUT_OF_INDEXES, "mine", mine, "other_empty",
                  seenByOther == nullptr, "freed", freed);
}

}  // namespace

std::vector<Win32Case> ThreadCases() {
    return {
        {"thread.exit_codes", ExitCodes},
        {"thread.suspended_start", SuspendedStart},
        {"thread.queue_on_first_peek", QueueOnFirstPeek},
        {"thread.post_to_no_thread", PostToNoThread},
        {"thread.priority", ThreadPriority},
        {"thread.local_slots", ThreadLocalSlots},
    };
}
