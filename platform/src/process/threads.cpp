// Threads: starting them, their identity, end and exit code, priorities, and the pseudo handle
// of the calling thread.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "kernel/WaitEngine.h"
#include "process/ThreadObject.h"
#include "tovex/wait_testing.h"
#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "winerror.h"

using namespace tovex::platform;

namespace {

// The calling thread's object: set at the start of a thread made by CreateThread, made on
// first use in any other thread. When the thread ends, it lets go of what it holds and then
// its handles become signalled.
struct CurrentThreadHolder {
    std::shared_ptr<ThreadObject> object;
    ~CurrentThreadHolder() {
        if (!object)
            return;
        ReleaseEndingThread();
        object->Finish(object->RequestedExitCode());
    }
};
thread_local CurrentThreadHolder currentThread;

std::shared_ptr<ThreadObject> CurrentThreadObject() {
    if (!currentThread.object) {
        currentThread.object = std::make_shared<ThreadObject>();
        currentThread.object->SetId(GetCurrentThreadId());
    }
    return currentThread.object;
}

// GetCurrentThread() stands for the calling thread's object wherever a handle is looked up.
[[maybe_unused]] const bool currentThreadResolves = [] {
    RegisterPseudoHandle(GetCurrentThread(), [] {
        return std::static_pointer_cast<KernelObject>(CurrentThreadObject());
    });
    return true;
}();

struct StartBlock {
    std::shared_ptr<ThreadObject> thread;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

// Reports the thread's end when its routine returns, and also when ExitThread unwinds its
// stack (then with the code ExitThread was given). Whoever sees the handle signalled finds the
// thread's mutexes abandoned and its queue gone.
struct EndReporter {
    ThreadObject& thread;
    std::optional<DWORD> returned;
    ~EndReporter() {
        ReleaseEndingThread();
        thread.Finish(returned.value_or(thread.RequestedExitCode()));
    }
};

void* RunThread(void* raw) {
    // First, so that the thread stops counting for the clock only after everything else of
    // it (the mutexes it owns included) is gone.
    AdoptCountedThread();
    std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(raw));
    currentThread.object = start->thread;
    start->thread->SetId(GetCurrentThreadId());
    start->thread->WaitWhileSuspended();
    EndReporter reporter{*start->thread, std::nullopt};
    reporter.returned = start->routine(start->parameter);
    return nullptr;
}

bool IsKnownPriority(int priority) {
    switch (priority) {
        case THREAD_PRIORITY_IDLE:
        case THREAD_PRIORITY_LOWEST:
        case THREAD_PRIORITY_BELOW_NORMAL:
        case THREAD_PRIORITY_NORMAL:
        case THREAD_PRIORITY_ABOVE_NORMAL:
        case THREAD_PRIORITY_HIGHEST:
        case THREAD_PRIORITY_TIME_CRITICAL:
            return true;
        default:
            return false;
    }
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
    auto thread = LookupHandleAs<ThreadObject>(handle, ObjectKind::Thread);
    if (!thread)
        SetLastError(ERROR_INVALID_HANDLE);
    return thread;
}

// Starts a detached system thread; the start block keeps the thread object alive until the
// thread ends, and the handle keeps it for as long as it is open.
bool StartSystemThread(StartBlock* start, SIZE_T stackSize) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Windows treats the size as a minimum; never go below the system's default.
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&attributes, &defaultSize);
    if (stackSize > defaultSize)
        pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t system;
    const int result = pthread_create(&system, &attributes, RunThread, start);
    pthread_attr_destroy(&attributes);
    return result == 0;
}

}  // namespace

// Thread ids are the system's thread ids: unique across processes, so a cross-process
// object can record its owner.
DWORD WINAPI GetCurrentThreadId(void) {
    static thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

HANDLE WINAPI GetCurrentThread(void) {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES /*lpThreadAttributes*/, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (lpStartAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>();
    if (dwCreationFlags & CREATE_SUSPENDED)
        thread->Suspend();
    auto* start = new StartBlock{thread, lpStartAddress, lpParameter};
    CountStartingThread();
    if (!StartSystemThread(start, dwStackSize)) {
        UncountStartingThread();
        delete start;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const DWORD id = thread->WaitForId();
    if (lpThreadId != nullptr)
        *lpThreadId = id;
    return InsertHandle(std::move(thread));
}

void WINAPI ExitThread(DWORD dwExitCode) {
    CurrentThreadObject()->SetRequestedExitCode(dwExitCode);
    // Unwinds the thread's stack, running its destructors, and ends it.
    pthread_exit(nullptr);
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto thread = LookupThread(hThread);
    if (!thread)
        return FALSE;
    if (lpExitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpExitCode = thread->ExitCode();
    return TRUE;
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
    auto thread = LookupThread(hThread);
    if (!thread)
        return static_cast<DWORD>(-1);
    return thread->Resume();
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
    auto thread = LookupThread(hThread);
    if (!thread)
        return FALSE;
    if (!IsKnownPriority(nPriority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    thread->SetPriority(nPriority);
    return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
    auto thread = LookupThread(hThread);
    return thread ? thread->Priority() : THREAD_PRIORITY_ERROR_RETURN;
}

namespace tovex::platform {

bool WaitUntilThreadWaits(HANDLE thread, std::chrono::milliseconds guard) {
    auto object = LookupHandleAs<ThreadObject>(thread, ObjectKind::Thread);
    return object && WaitUntilThreadWaits(object->Id(), guard);
}

}  // namespace tovex::platform
