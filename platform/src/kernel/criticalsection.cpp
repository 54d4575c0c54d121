// Critical sections: recursive locks for the threads of one process. The record points at a
// lock made here; a zeroed record that was never initialised gets its lock on first use
// instead of crashing. A thread that finds the section free takes it with one atomic step,
// without the wait engine; a thread that finds it taken waits in the wait engine like any
// other wait, so the auto-advancing clock knows it cannot run.
#include <atomic>
#include <mutex>

#include "kernel/KernelObject.h"
#include "kernel/WaitEngine.h"
#include "processthreadsapi.h"
#include "synchapi.h"

using tovex::platform::KernelLock;
using tovex::platform::KernelObject;
using tovex::platform::TakeResult;

namespace {

// The owner is an atomic word, so that taking a free section and leaving one nobody waits
// for need no lock. A thread about to wait counts itself in `waiting_` before it looks (in
// the wait engine, under KernelLock()); a leaving holder clears the owner before it reads
// `waiting_`. Both steps are sequentially consistent, so either the waiter sees the section
// free or the holder sees the waiter and wakes it under KernelLock(), which a waiter holds
// from its look until it sleeps: no wake-up is lost. The recursion count is touched by the
// owner only.
class SectionLock final : public KernelObject {
public:
    SectionLock() : KernelObject(tovex::platform::ObjectKind::Other) {}

    bool IsWaitable() const override { return true; }
    bool IsSignaledFor(DWORD threadId) const override {
        const DWORD owner = owner_.load();
        return owner == 0 || owner == threadId;
    }
    TakeResult TakeFor(DWORD threadId) override {
        return TryTake(threadId) ? TakeResult::Taken : TakeResult::NotAvailable;
    }

    void Enter(DWORD self) {
        if (TryTake(self))
            return;
        waiting_.fetch_add(1);
        KernelObject* const section[] = {this};
        tovex::platform::WaitForObjects(section, false, INFINITE);
        waiting_.fetch_sub(1);
    }

    bool TryEnter(DWORD self) { return TryTake(self); }

    // A thread that does not hold the section cannot leave it: the call changes nothing,
    // rather than handing the section to nobody while its holder still works under it.
    void Leave(DWORD self) {
        if (owner_.load(std::memory_order_relaxed) != self)
            return;
        if (--recursion_ > 0)
            return;
        owner_.store(0);
        if (waiting_.load() == 0)
            return;
        tovex::platform::DeferredWakes wakes;
        std::lock_guard lock(KernelLock());
        WakeWaiters(wakes);
    }

private:
    bool TryTake(DWORD self) {
        DWORD expected = 0;
        if (owner_.compare_exchange_strong(expected, self)) {
            recursion_ = 1;
            return true;
        }
        if (expected != self)
            return false;
        ++recursion_;
        return true;
    }

    std::atomic<DWORD> owner_{0};
    std::atomic<int> waiting_{0};
    LONG recursion_ = 0;
};

SectionLock* LockOf(LPCRITICAL_SECTION section) {
    PVOID current = __atomic_load_n(&section->DebugInfo, __ATOMIC_ACQUIRE);
    if (current != nullptr)
        return static_cast<SectionLock*>(current);
    auto* made = new SectionLock;
    PVOID expected = nullptr;
    if (__atomic_compare_exchange_n(&section->DebugInfo, &expected, static_cast<PVOID>(made), false,
                                    __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return made;
    delete made;  // another thread was first
    return static_cast<SectionLock*>(expected);
}

}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                                  DWORD dwSpinCount) {
    *lpCriticalSection = CRITICAL_SECTION{};
    lpCriticalSection->SpinCount = dwSpinCount;
    __atomic_store_n(&lpCriticalSection->DebugInfo, static_cast<PVOID>(new SectionLock),
                     __ATOMIC_RELEASE);
    return TRUE;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    PVOID lock = __atomic_exchange_n(&lpCriticalSection->DebugInfo, nullptr, __ATOMIC_ACQ_REL);
    delete static_cast<SectionLock*>(lock);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    LockOf(lpCriticalSection)->Enter(GetCurrentThreadId());
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    LockOf(lpCriticalSection)->Leave(GetCurrentThreadId());
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    return LockOf(lpCriticalSection)->TryEnter(GetCurrentThreadId()) ? TRUE : FALSE;
}
