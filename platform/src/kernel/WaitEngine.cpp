// The wait engine, and the books of the auto-advancing clock.
//
// A waiting thread sleeps on a futex word of its own (in its WaitBlock) with KernelLock()
// let go. Whoever changes an object's state wakes the object's waiters; the clock wakes all of
// them. A wait that includes a named object also sleeps on the change word of the object's
// segment, which every process moves on when it changes the state, and looks again every
// few milliseconds in case a holder died (which moves no word). Objects that change without
// any word (the host's file locks, the end of a process that is not a child) are looked at
// again every millisecond.
//
// The books: a thread counts as resting while it waits here and nothing has told it to look
// again; whoever wakes it counts it as running at once (before it has even woken), so that no
// thread is ever taken for resting while it is about to run. When the clock auto-advances and
// every known thread rests, the clock jumps to the earliest deadline of any resting wait and
// wakes the waits that are due.
#include "kernel/WaitEngine.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory_resource>
#include <optional>
#include <span>
#include <vector>

#include "kernel/Futex.h"
#include "kernel/SharedSegment.h"
#include "processthreadsapi.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

namespace tovex::platform {

struct ThreadBooks;

// One thread's wait in progress. Guarded by KernelLock(), but for the word.
struct WaitBlock {
    std::uint32_t word = 0;  // a futex word: moved on (under KernelLock()) to wake the thread
    // Set under KernelLock() just before the thread lets the lock go to sleep on the word,
    // cleared (without the lock) once it is awake: a waker that finds it clear moves the word
    // on without a system call, as the thread will look again before it sleeps.
    std::uint32_t sleeping = 0;
    DWORD threadId = 0;
    ThreadBooks* thread = nullptr;          // the waiting thread's entry in the books
    std::optional<std::uint64_t> deadline;  // on the virtual clock
    bool resting = false;     // nothing has told it to look again since it went to sleep
    bool holdsClock = false;  // may be ended from outside the process
};

class WaitEngine {
public:
    static void Enlist(KernelObject& object, WaitBlock& block) {
        object.waiters_.push_back(&block);
    }
    static void Dismiss(KernelObject& object, WaitBlock& block) {
        std::erase(object.waiters_, &block);
    }
};

namespace {

using Steady = std::chrono::steady_clock;

// Objects that change without a word are looked at again this often.
constexpr auto kPollInterval = std::chrono::milliseconds(1);
// Named objects are looked at again this often for holders that died (a mutex they owned,
// semaphore counts they took come back).
constexpr auto kEndedHolderInterval = std::chrono::milliseconds(10);

// Guarded by KernelLock().
struct Books {
    std::vector<WaitBlock*> waits;  // every wait in progress
    int knownThreads = 0;
    int running = 0;                 // threads that count as running (see ThreadBooks)
    std::condition_variable rested;  // some thread began to rest or stopped counting
};

Books& TheBooks() {
    static auto* books = new Books;  // outlives every static destructor and thread
    return *books;
}

void AdvanceIfAllRest();

}  // namespace

// What the books know of one thread. A known thread counts as running unless it rests. Any
// other thread counts only from the moment something in the stand-in wakes it from a rest
// until it rests again or ends. Guarded by KernelLock().
struct ThreadBooks {
    int knownDepth = 0;  // how many reasons it has to be known (a start, KnownThread scopes)
    bool counted = false;

    void Count() {
        if (!counted) {
            counted = true;
            ++TheBooks().running;
        }
    }
    void Uncount() {
        if (counted) {
            counted = false;
            --TheBooks().running;
            TheBooks().rested.notify_all();
        }
    }
    ~ThreadBooks() {
        std::lock_guard lock(KernelLock());
        if (knownDepth > 0)
            --TheBooks().knownThreads;
        Uncount();
        AdvanceIfAllRest();
    }
};

namespace {

// The calling thread's entry, made on first use; it leaves the books when the thread ends.
ThreadBooks& ThisThread() {
    static thread_local ThreadBooks books;
    return books;
}

void Rest(WaitBlock& block) {
    block.resting = true;
    // A known thread whose wait another process may end stays counted.
    if (!(block.thread->knownDepth > 0 && block.holdsClock))
        block.thread->Uncount();
    TheBooks().rested.notify_all();
}

// Ends a rest. `notify`: another thread (or the clock) does it, and wakes the sleeper (at
// once, or through `later` after KernelLock() is let go); the thread counts as running from
// now on. Otherwise the thread woke by itself (its poll, a spurious wake-up), which counts
// only for a known thread.
void Rouse(WaitBlock& block, bool notify, DeferredWakes* later = nullptr) {
    if (!block.resting)
        return;
    block.resting = false;
    if (notify || block.thread->knownDepth > 0)
        block.thread->Count();
    if (notify) {
        std::atomic_ref<std::uint32_t>(block.word).fetch_add(1, std::memory_order_release);
        if (std::atomic_ref<std::uint32_t>(block.sleeping).load(std::memory_order_acquire) == 0)
            return;
        if (later != nullptr)
            later->Add(&block.word);
        else
            futex::Wake(&block.word, false);
    }
}

// When the clock auto-advances and no thread counts as running: the clock jumps to the
// earliest deadline of a resting wait, and the waits that are due then are woken.
void AdvanceIfAllRest() {
    Books& books = TheBooks();
    if (books.knownThreads == 0 || books.running > 0 || !Clock::AutoAdvances())
        return;
    std::optional<std::uint64_t> next;
    for (const WaitBlock* block : books.waits) {
        if (block->resting && block->deadline && (!next || *block->deadline < *next))
            next = block->deadline;
    }
    if (!next)
        return;
    MoveAutoAdvancingClockTo(*next);
    const std::uint64_t now = Clock::NowMs();
    for (WaitBlock* block : books.waits) {
        if (block->resting && block->deadline && *block->deadline <= now)
            Rouse(*block, true);
    }
}

void BecomeKnown(ThreadBooks& thread) {
    if (thread.knownDepth++ > 0)
        return;
    ++TheBooks().knownThreads;
    thread.Count();
}

void StopBeingKnown(ThreadBooks& thread) {
    if (--thread.knownDepth > 0)
        return;
    --TheBooks().knownThreads;
    thread.Uncount();
    AdvanceIfAllRest();
}

// Every distinct segment once, in the order all processes take their locks.
void SegmentsInLockOrder(std::span<KernelObject* const> objects,
                         std::pmr::vector<SharedSegment*>& segments) {
    for (KernelObject* object : objects) {
        if (SharedSegment* segment = object->SharedState())
            segments.push_back(segment);
    }
    if (segments.size() < 2)
        return;
    auto byOrder = [](SharedSegment* a, SharedSegment* b) {
        return a->LockOrder() < b->LockOrder();
    };
    auto sameOrder = [](SharedSegment* a, SharedSegment* b) {
        return a->LockOrder() == b->LockOrder();
    };
    std::sort(segments.begin(), segments.end(), byOrder);
    segments.erase(std::unique(segments.begin(), segments.end(), sameOrder), segments.end());
}

class SegmentLocks {
public:
    explicit SegmentLocks(std::span<SharedSegment* const> segments) : segments_(segments) {
        for (SharedSegment* segment : segments_)
            segment->Lock();
    }
    ~SegmentLocks() {
        for (auto it = segments_.rbegin(); it != segments_.rend(); ++it)
            (*it)->Unlock();
    }
    SegmentLocks(const SegmentLocks&) = delete;
    SegmentLocks& operator=(const SegmentLocks&) = delete;

private:
    std::span<SharedSegment* const> segments_;
};

// A wait's count on the segments' change words (SharedSegment::CountSleeper), from the look
// that read them, under their locks, to the end of the sleep after it.
class SleeperCounts {
public:
    SleeperCounts() = default;
    SleeperCounts(const SleeperCounts&) = delete;
    SleeperCounts& operator=(const SleeperCounts&) = delete;
    ~SleeperCounts() {
        for (SharedSegment* segment : segments_)
            segment->UncountSleeper();
    }
    // With the segments' locks held.
    void Count(std::span<SharedSegment* const> segments) {
        for (SharedSegment* segment : segments)
            segment->CountSleeper();
        segments_ = segments;
    }

private:
    std::span<SharedSegment* const> segments_;
};

// One look at the objects, with every lock held: the wait's result if it is satisfied, and
// then everything it reports is taken.
std::optional<DWORD> TryTake(std::span<KernelObject* const> objects, bool waitAll, DWORD self) {
    if (!waitAll) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            switch (objects[i]->TakeFor(self)) {
                case TakeResult::Taken:
                    return WAIT_OBJECT_0 + static_cast<DWORD>(i);
                case TakeResult::TakenAbandoned:
                    return WAIT_ABANDONED_0 + static_cast<DWORD>(i);
                case TakeResult::NotAvailable:
                    break;
            }
        }
        return std::nullopt;
    }
    if (objects.empty() || !std::all_of(objects.begin(), objects.end(),
                                        [self](KernelObject* o) { return o->IsSignaledFor(self); }))
        return std::nullopt;
    DWORD result = WAIT_OBJECT_0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const TakeResult taken = objects[i]->TakeFor(self);
        // Nothing can change between the look and the take: every lock is held.
        assert(taken != TakeResult::NotAvailable);
        if (taken == TakeResult::TakenAbandoned && result == WAIT_OBJECT_0)
            result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    }
    return result;
}

// Sleeps with KernelLock() let go until the thread is woken, one of the segments changes
// (from what was seen when the wait last looked), or `until`.
void Sleep(std::unique_lock<std::mutex>& lock, WaitBlock& block,
           std::span<SharedSegment* const> segments, std::span<const std::uint32_t> seenChanges,
           Steady::time_point until) {
    const futex::Watch own{&block.word, block.word, false};
    std::atomic_ref<std::uint32_t> sleeping(block.sleeping);
    if (segments.empty()) {
        // The common wait, on objects of this process only: nothing to allocate.
        sleeping.store(1, std::memory_order_relaxed);
        lock.unlock();
        futex::Wait(std::span(&own, 1), until);
        sleeping.store(0, std::memory_order_release);
        lock.lock();
        return;
    }
    std::vector<futex::Watch> watches;
    watches.reserve(1 + segments.size());
    watches.push_back(own);
    for (std::size_t i = 0; i < segments.size(); ++i)
        watches.push_back({segments[i]->ChangeWord(), seenChanges[i], true});
    sleeping.store(1, std::memory_order_relaxed);
    lock.unlock();
    if (!futex::Wait(watches, until)) {
        // No waiting on several words: the wait looks at the segments again soon instead.
        futex::Wait(std::span(watches).first(1), std::min(until, Steady::now() + kPollInterval));
    }
    sleeping.store(0, std::memory_order_release);
    lock.lock();
}

}  // namespace

void KernelObject::WakeWaiters() {
    for (WaitBlock* block : waiters_)
        Rouse(*block, true);
}

void KernelObject::WakeWaiters(DeferredWakes& wakes) {
    for (WaitBlock* block : waiters_)
        Rouse(*block, true, &wakes);
}

void DeferredWakes::Add(std::uint32_t* word) {
    if (count_ == kCapacity) {
        futex::Wake(word, false);
        return;
    }
    words_[count_++] = word;
}

void DeferredWakes::WakeNow() {
    for (std::size_t i = 0; i < count_; ++i)
        futex::Wake(words_[i], false);
    count_ = 0;
}

DWORD WaitForObjects(std::span<KernelObject* const> objects, bool waitAll, DWORD timeoutMs) {
    const DWORD self = GetCurrentThreadId();
    // The segments and what the wait saw of them live on the stack for the waits of a few
    // objects (a named semaphore's wait comes before every transfer of a port).
    std::array<std::byte, 512> listSpace;
    std::pmr::monotonic_buffer_resource lists(listSpace.data(), listSpace.size());
    std::pmr::vector<SharedSegment*> segments(&lists);
    SegmentsInLockOrder(objects, segments);
    const bool poll = std::any_of(objects.begin(), objects.end(),
                                  [](KernelObject* o) { return o->NeedsPolling(); });
    Books& books = TheBooks();

    std::unique_lock lock(KernelLock());
    WaitBlock block;
    block.threadId = self;
    block.thread = &ThisThread();
    if (timeoutMs != INFINITE)
        block.deadline = Clock::NowMs() + timeoutMs;
    bool enlisted = false;
    auto leave = [&] {
        if (!enlisted)
            return;
        for (KernelObject* object : objects)
            WaitEngine::Dismiss(*object, block);
        std::erase(books.waits, &block);
    };

    std::pmr::vector<std::uint32_t> seenChanges(segments.size(), &lists);
    for (;;) {
        bool holdsClock = false;
        SleeperCounts sleeperCounts;  // until this round's sleep has ended
        {
            SegmentLocks locks(segments);
            if (std::optional<DWORD> result = TryTake(objects, waitAll, self)) {
                leave();
                return *result;
            }
            for (std::size_t i = 0; i < segments.size(); ++i)
                seenChanges[i] = *segments[i]->ChangeWord();
            sleeperCounts.Count(segments);
            if (Clock::AutoAdvances())
                holdsClock = std::any_of(objects.begin(), objects.end(),
                                         [](KernelObject* o) { return o->MayChangeFromOutside(); });
        }
        if (block.deadline && Clock::NowMs() >= *block.deadline) {
            leave();
            return WAIT_TIMEOUT;
        }
        if (!enlisted) {
            for (KernelObject* object : objects)
                WaitEngine::Enlist(*object, block);
            books.waits.push_back(&block);
            enlisted = true;
        }

        block.holdsClock = holdsClock;
        Rest(block);
        AdvanceIfAllRest();
        if (block.resting) {
            auto until = Steady::time_point::max();
            if (block.deadline && !Clock::AutoAdvances())
                until = Clock::RealInstant(*block.deadline);
            if (poll)
                until = std::min(until, Steady::now() + kPollInterval);
            else if (!segments.empty())
                until = std::min(until, Steady::now() + kEndedHolderInterval);
            Sleep(lock, block, segments, seenChanges, until);
        }
        // Woken by time, by the poll or spuriously: it runs while it looks again.
        Rouse(block, false);
    }
}

void WakeAllWaiters() {
    std::lock_guard lock(KernelLock());
    for (WaitBlock* block : TheBooks().waits)
        Rouse(*block, true);
}

void CountStartingThread() {
    std::lock_guard lock(KernelLock());
    ++TheBooks().knownThreads;
    ++TheBooks().running;
}

void UncountStartingThread() {
    std::lock_guard lock(KernelLock());
    --TheBooks().knownThreads;
    --TheBooks().running;
    TheBooks().rested.notify_all();
    AdvanceIfAllRest();
}

void AdoptCountedThread() {
    std::lock_guard lock(KernelLock());
    ThreadBooks& thread = ThisThread();  // CountStartingThread counted it already
    thread.knownDepth = 1;
    thread.counted = true;
}

AutoAdvancingClock::AutoAdvancingClock() : before_(Clock::AutoAdvances()) {
    Clock::SetAutoAdvance(true);
}

AutoAdvancingClock::~AutoAdvancingClock() {
    Clock::SetAutoAdvance(before_);
}

KnownThread::KnownThread() {
    std::lock_guard lock(KernelLock());
    BecomeKnown(ThisThread());
}

KnownThread::~KnownThread() {
    std::lock_guard lock(KernelLock());
    StopBeingKnown(ThisThread());
}

bool WaitUntilThreadWaits(DWORD threadId, std::chrono::milliseconds guard) {
    Books& books = TheBooks();
    std::unique_lock lock(KernelLock());
    return books.rested.wait_for(lock, guard, [&] {
        return std::any_of(books.waits.begin(), books.waits.end(), [threadId](WaitBlock* block) {
            return block->threadId == threadId && block->resting;
        });
    });
}

bool WaitUntilOtherThreadsWait(std::chrono::milliseconds guard) {
    Books& books = TheBooks();
    std::unique_lock lock(KernelLock());
    ThreadBooks& self = ThisThread();
    return books.rested.wait_for(lock, guard,
                                 [&] { return books.running == (self.counted ? 1 : 0); });
}

}  // namespace tovex::platform
