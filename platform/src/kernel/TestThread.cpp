// Threads for tests that the auto-advancing clock knows from the start.
#include <future>

#include "kernel/KernelObject.h"
#include "kernel/WaitEngine.h"
#include "processthreadsapi.h"
#include "tovex/wait_testing.h"

namespace tovex::platform {

// Signalled once the thread's body has returned. Guarded by KernelLock().
struct TestThread::Ending final : KernelObject {
    Ending() : KernelObject(ObjectKind::Other) {}
    bool IsWaitable() const override { return true; }
    bool IsSignaledFor(DWORD /*threadId*/) const override { return ended; }

    bool ended = false;
};

TestThread::TestThread(std::function<void()> body) : ending_(std::make_shared<Ending>()) {
    std::promise<DWORD> started;
    std::future<DWORD> id = started.get_future();
    CountStartingThread();
    try {
        thread_ = std::thread([ending = ending_, body = std::move(body), &started] {
            AdoptCountedThread();
            started.set_value(GetCurrentThreadId());
            body();
            std::lock_guard lock(KernelLock());
            ending->ended = true;
            ending->WakeWaiters();
        });
    } catch (...) {
        UncountStartingThread();
        throw;
    }
    // Counted as running meanwhile, so nothing moves until the id is known.
    id_ = id.get();
}

TestThread::~TestThread() {
    if (thread_.joinable())
        join();
}

void TestThread::join() {
    KernelObject* const ending[] = {ending_.get()};
    WaitForObjects(ending, false, INFINITE);
    thread_.join();
}

}  // namespace tovex::platform
