// Critical sections: recursive locks for the threads of one process. The record points at a
// lock made here; a zeroed record that was never initialised gets its lock on first use
// instead of crashing. A thread that finds the section taken waits in the wait engine like
// any other wait, so the auto-advancing clock knows it cannot run.
#include <mutex>

#include "kernel/KernelObject.h"
#include "kernel/WaitEngine.h"
#include "processthreadsapi.h"
#include "synchapi.h"

using tovex::platform::KernelLock;
using tovex::platform::KernelObject;
using tovex::platform::TakeResult;

namespace {

// Its state is guarded by KernelLock().
class SectionLock final : public KernelObject {
public:
    SectionLock() : KernelObject(tovex::platform::ObjectKind::Other) {}

    bool IsWaitable() const override { return true; }
    bool IsSignaledFor(DWORD threadId) const override { return owner_ == 0 || owner_ == threadId; }
    TakeResult TakeFor(DWORD threadId) override {
        if (!IsSignaledFor(threadId))
            return TakeResult::NotAvailable;
        owner_ = threadId;
        ++recursion_;
        return TakeResult::Taken;
    }

    void Enter() {
        KernelObject* const section[] = {this};
        tovex::platform::WaitForObjects(section, false, INFINITE);
    }

    bool TryEnter(DWORD self) {
        std::lock_guard lock(KernelLock());
        return TakeFor(self) == TakeResult::Taken;
    }

    // A thread that does not hold the section cannot leave it: the call changes nothing,
    // rather than handing the section to nobody while its holder still works under it.
    void Leave(DWORD self) {
        std::lock_guard lock(KernelLock());
        if (owner_ != self)
            return;
        if (--recursion_ == 0) {
            owner_ = 0;
            WakeWaiters();
        }
    }

private:
    DWORD owner_ = 0;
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
    LockOf(lpCriticalSection)->Enter();
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    LockOf(lpCriticalSection)->Leave(GetCurrentThreadId());
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    return LockOf(lpCriticalSection)->TryEnter(GetCurrentThreadId()) ? TRUE : FALSE;
}
