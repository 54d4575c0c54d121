// Thread message queues and the timers that run on them.
#include "user/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "kernel/WaitEngine.h"
#include "process/ThreadObject.h"
#include "processthreadsapi.h"
#include "tovex/clock.h"
#include "winerror.h"

namespace tovex::platform::user {
namespace {

// As on Windows: a queue that nobody empties stops taking posts instead of growing without
// end.
constexpr size_t kPostedLimit = 10000;

// Thread timers get ids of their own, distinct across the process.
std::atomic<UINT_PTR> nextThreadTimerId{0x7FF0};
// These hooks are read without the kernel lock. Each reader loads the pointer into a local first,
// so the null check and the call see the same value.
std::atomic<MessageQueue::PaintSource> paintSource{nullptr};
std::atomic<bool (*)(DWORD)> inputPending{nullptr};
std::atomic<bool (*)(DWORD)> inputDeliver{nullptr};

bool IsUnfiltered(const MessageFilter& filter) {
    return !filter.threadMessagesOnly && filter.windows.empty() && filter.first == 0 &&
           filter.last == 0;
}

std::atomic<void (*)(DWORD)> threadExitHook{nullptr};

// Guarded by KernelLock().
std::unordered_map<DWORD, std::shared_ptr<MessageQueue>>& Queues() {
    // Never deleted, because threads may still close their queues while statics are being
    // destroyed.
    static auto* queues = new std::unordered_map<DWORD, std::shared_ptr<MessageQueue>>;
    return *queues;
}

// The 32-bit value wraps after about 49.7 days. It only stamps messages; deadlines and timers use
// the 64-bit clock.
DWORD TickCount() {
    return static_cast<DWORD>(Clock::NowMs());
}

bool InRange(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0)
        return true;
    if (first <= last)
        return message >= first && message <= last;
    // A reversed range takes everything outside the gap, as Windows does.
    return message >= first || message <= last;
}

}  // namespace

// The message range applies in every case. After that threadMessagesOnly overrides the window
// list, and an empty list accepts every window as well as thread messages, whose window is null.
bool MessageFilter::Accepts(HWND window, UINT message) const {
    if (!InRange(message, first, last))
        return false;
    if (threadMessagesOnly)
        return window == nullptr;
    if (windows.empty())
        return true;
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

namespace {
// True while the calling thread has a queue: plain data, so that it can be asked at any point
// of the thread's end, also after `currentQueue` has gone.
thread_local bool threadHasQueue = false;
}  // namespace

// Ends the calling thread's queue when the thread ends, or earlier when the thread's end asks.
struct QueueOwner {
    std::shared_ptr<MessageQueue> queue;
    void End() {
        if (!queue)
            return;
        // The queue is moved out first, so a second call, such as the destructor's after the
        // thread's end step, finds nothing to do. The local reference keeps the queue alive while
        // the hook runs and while Close takes it out of the map.
        const auto ending = std::move(queue);
        queue.reset();
        threadHasQueue = false;
        if (auto hook = threadExitHook.load())
            hook(ending->ThreadId());
        ending->Close();
    }
    ~QueueOwner() { End(); }
};

namespace {
thread_local QueueOwner currentQueue;
}

void MessageQueue::EndCurrentThreadQueue() {
    // The flag is asked first because currentQueue may already have been destroyed at this point
    // of the thread's end.
    if (threadHasQueue)
        currentQueue.End();
}

MessageQueue::MessageQueue(DWORD threadId)
    : KernelObject(ObjectKind::MessageQueue), threadId_(threadId) {}

std::shared_ptr<MessageQueue> MessageQueue::ForCurrentThread() {
    // An ending thread's queue goes before the thread's handle is signalled.
    [[maybe_unused]] static const bool endsWithItsThread =
        (AddThreadEndStep(&MessageQueue::EndCurrentThreadQueue), true);
    // No lock is needed to look at the thread's own pointer; the lock below guards the shared map.
    // The map and currentQueue each hold a reference.
    if (!currentQueue.queue) {
        auto queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
        std::lock_guard lock(KernelLock());
        Queues()[queue->ThreadId()] = queue;
        currentQueue.queue = std::move(queue);
        threadHasQueue = true;
    }
    return currentQueue.queue;
}

std::shared_ptr<MessageQueue> MessageQueue::ForThread(DWORD threadId) {
    std::lock_guard lock(KernelLock());
    auto it = Queues().find(threadId);
    return it != Queues().end() ? it->second : nullptr;
}

void MessageQueue::SetThreadExitHook(void (*hook)(DWORD)) {
    threadExitHook.store(hook);
}

DWORD MessageQueue::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(KernelLock());
    // A caller may still hold the queue from ForThread after its thread has ended; a message
    // accepted now would never be taken.
    if (closed_)
        return ERROR_INVALID_THREAD_ID;
    if (posted_.size() >= kPostedLimit)
        return ERROR_NOT_ENOUGH_QUOTA;
    posted_.push_back(MSG{window, message, wParam, lParam, TickCount(), POINT{0, 0}});
    newInput_ |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    WakeWaiters();
    return ERROR_SUCCESS;
}

DWORD MessageQueue::Send(std::shared_ptr<SentMessage> message) {
    std::lock_guard lock(KernelLock());
    if (closed_)
        return ERROR_INVALID_THREAD_ID;
    sent_.push_back(std::move(message));
    newInput_ |= QS_SENDMESSAGE;
    WakeWaiters();
    return ERROR_SUCCESS;
}

// Quit is a flag, not a queue entry: it is exempt from the post limit, and a second call before it
// is taken only replaces the exit code.
void MessageQueue::PostQuit(int exitCode) {
    std::lock_guard lock(KernelLock());
    quitPending_ = true;
    quitCode_ = exitCode;
    newInput_ |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    WakeWaiters();
}

void MessageQueue::RemoveMessagesFor(HWND window) {
    std::lock_guard lock(KernelLock());
    std::erase_if(posted_, [window](const MSG& message) { return message.hwnd == window; });
    std::erase(paintPending_, window);
}

std::shared_ptr<SentMessage> MessageQueue::TakeSent() {
    std::lock_guard lock(KernelLock());
    // Messages whose sender gave up waiting are discarded on the way, so their procedures never
    // run.
    while (!sent_.empty()) {
        auto message = std::move(sent_.front());
        sent_.pop_front();
        if (!message->Abandoned())
            return message;
    }
    return nullptr;
}

void MessageQueue::ExpireTimers(std::uint64_t nowMs) {
    for (Timer& timer : timers_) {
        if (nowMs < timer.dueMs)
            continue;
        // Every period that passed while nobody looked counts as one expiry; the timer keeps
        // its own rhythm.
        timer.expired = true;
        // With dueMs 1000, a period of 100 and the time 1250, this gives 250 / 100 + 1 = 3 periods
        // and a new due time of 1300. The division relies on SetTimer never storing a period of 0.
        const std::uint64_t periods = (nowMs - timer.dueMs) / timer.elapseMs + 1;
        timer.dueMs += periods * timer.elapseMs;
    }
}

// Timers have no bit in newInput_; the moment of the last look is kept instead, and HasInput
// compares expiries with it.
void MessageQueue::MarkInputSeen(UINT kinds, std::uint64_t nowMs) {
    newInput_ &= ~kinds;
    if (kinds & QS_TIMER)
        seenAtMs_ = nowMs;
}

void MessageQueue::SetPaintPending(HWND window, bool pending) {
    std::lock_guard lock(KernelLock());
    // A window is listed at most once, so asking again while a paint is pending neither adds an
    // entry nor wakes the thread.
    const bool present =
        std::find(paintPending_.begin(), paintPending_.end(), window) != paintPending_.end();
    if (pending == present)
        return;
    if (!pending) {
        std::erase(paintPending_, window);
        return;
    }
    paintPending_.push_back(window);
    newInput_ |= QS_PAINT;
    WakeWaiters();
}

void MessageQueue::SetPaintSource(PaintSource source) {
    paintSource.store(source);
}

// Only raises the bits and wakes the waiters. Whether there really is input is asked of the
// pending hook in HasInput.
void MessageQueue::NoteInput() {
    std::lock_guard lock(KernelLock());
    newInput_ |= QS_KEY | QS_MOUSEBUTTON;
    WakeWaiters();
}

void MessageQueue::SetInputSource(InputSource source) {
    inputPending.store(source.pending);
    inputDeliver.store(source.deliver);
}

bool MessageQueue::TakeQueued(const MessageFilter& filter, bool remove, MSG& message) {
    {
        std::lock_guard lock(KernelLock());
        // Everything waiting now counts as seen, even what the filter refuses or a peek leaves
        // behind. A later wait for new input therefore sleeps until something else arrives.
        MarkInputSeen(QS_ALLINPUT | QS_ALLPOSTMESSAGE, Clock::NowMs());
        for (auto it = posted_.begin(); it != posted_.end(); ++it) {
            if (filter.Accepts(it->hwnd, it->message)) {
                message = *it;
                if (remove)
                    posted_.erase(it);
                return true;
            }
        }
        // Reached only when no posted message was accepted, so quit comes after the posts the
        // filter lets through. It belongs to no window: a filter that lists windows holds it back.
        if (quitPending_ && filter.Accepts(nullptr, WM_QUIT)) {
            message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, TickCount(), {}};
            if (remove)
                quitPending_ = false;
            return true;
        }
    }
    // The window to paint is chosen outside the queue's lock: the choice reads the windows.
    // WM_PAINT stays until the window is validated, whether or not it is removed.
    if (PaintSource source = paintSource.load(); source != nullptr && HasPaintPending(filter)) {
        if (source(threadId_, filter, message)) {
            message.time = TickCount();
            return true;
        }
    }
    return false;
}

bool MessageQueue::Take(const MessageFilter& filter, bool remove, MSG& message) {
    for (;;) {
        if (TakeQueued(filter, remove, message))
            return true;
        // Scripted input comes when nothing else waits, one event at a time, and only to a
        // loop that takes every message.
        auto deliver = inputDeliver.load();
        // After a delivery the queue is searched again from the start, since the event may have
        // put a message there. When nothing is delivered, timers get their turn last.
        if (deliver != nullptr && IsUnfiltered(filter) && deliver(threadId_))
            continue;
        break;
    }
    std::lock_guard lock(KernelLock());
    ExpireTimers(Clock::NowMs());
    for (Timer& timer : timers_) {
        // An expired timer is a flag, not a queued message, so several missed periods yield one
        // WM_TIMER. A peek leaves the flag set and finds the same timer again.
        if (timer.expired && filter.Accepts(timer.window, WM_TIMER)) {
            message =
                MSG{timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.procedure),
                    TickCount(),  {}};
            if (remove)
                timer.expired = false;
            return true;
        }
    }
    return false;
}

// Takes no lock of its own; Wait calls it with KernelLock() held, which keeps the lists steady
// while they are searched.
bool MessageQueue::HasInput(UINT wakeMask, const MessageFilter* filter, std::uint64_t nowMs,
                            WakeOn wakeOn) const {
    auto accepts = [filter](HWND window, UINT message) {
        return filter == nullptr || filter->Accepts(window, message);
    };
    // A timer is new input when it expired after the owner last looked: its latest expiry is
    // its due time if that has passed, else the one before (expired timers are due again
    // one period after their latest expiry).
    auto timerIsInput = [&](const Timer& timer) {
        const bool due = nowMs >= timer.dueMs;
        if (!due && !timer.expired)
            return false;
        if (wakeOn == WakeOn::AnyInput)
            return true;
        // For an expired timer due next at 1300 with a period of 100, the latest expiry was at
        // 1200. It is new input if the owner last looked at 1150, but not if it looked at 1250.
        const std::uint64_t latest = due ? timer.dueMs : timer.dueMs - timer.elapseMs;
        return latest > seenAtMs_;
    };
    // Drops the kinds with nothing new since the last look. QS_TIMER has to stay in, because
    // newInput_ never records timers; timerIsInput decides about them.
    if (wakeOn == WakeOn::NewInput)
        wakeMask &= newInput_ | QS_TIMER;
    if ((wakeMask & QS_SENDMESSAGE) &&
        std::any_of(sent_.begin(), sent_.end(), [](auto& m) { return !m->Abandoned(); }))
        return true;
    if (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
        for (const MSG& message : posted_) {
            if (accepts(message.hwnd, message.message))
                return true;
        }
        if (quitPending_ && accepts(nullptr, WM_QUIT))
            return true;
    }
    if (wakeMask & (QS_KEY | QS_MOUSE)) {
        auto pending = inputPending.load();
        // Follows the same rule as Take. Reporting input to a filtered wait would wake a loop that
        // cannot fetch it, and it would spin.
        if (pending != nullptr && (filter == nullptr || IsUnfiltered(*filter)) &&
            pending(threadId_))
            return true;
    }
    if (wakeMask & QS_PAINT) {
        for (HWND window : paintPending_) {
            if (accepts(window, WM_PAINT))
                return true;
        }
    }
    if (wakeMask & QS_TIMER) {
        for (const Timer& timer : timers_) {
            if (timerIsInput(timer) && accepts(timer.window, WM_TIMER))
                return true;
        }
    }
    return false;
}

bool MessageQueue::HasPaintPending(const MessageFilter& filter) const {
    std::lock_guard lock(KernelLock());
    return std::any_of(paintPending_.begin(), paintPending_.end(),
                       [&](HWND window) { return filter.Accepts(window, WM_PAINT); });
}

bool MessageQueue::IsSignaledFor(DWORD /*threadId*/) const {
    // Ends a sleeping wait so that Wait can work out its next due time afresh. This is left out
    // when waiting for all objects, where it could complete the wait although no input is there.
    if (timersChanged_ && (waitMask_ & QS_TIMER) && !waitAll_)
        return true;
    return HasInput(waitMask_, waitFilter_, Clock::NowMs(), waitWakeOn_);
}

std::optional<std::uint64_t> MessageQueue::NextTimerDue(const MessageFilter* filter) const {
    std::optional<std::uint64_t> next;
    for (const Timer& timer : timers_) {
        if (filter != nullptr && !filter->Accepts(timer.window, WM_TIMER))
            continue;
        if (!next || timer.dueMs < *next)
            next = timer.dueMs;
    }
    return next;
}

DWORD MessageQueue::Wait(std::span<KernelObject* const> others, bool waitAll, DWORD timeoutMs,
                         UINT wakeMask, WakeOn wakeOn, const MessageFilter* filter) {
    std::vector<KernelObject*> objects(others.begin(), others.end());
    // The queue goes last, so its index equals others.size(): with two other objects,
    // WAIT_OBJECT_0 + 2 means input.
    objects.push_back(this);
    const bool forever = timeoutMs == INFINITE;
    const std::uint64_t deadline = forever ? 0 : Clock::NowMs() + timeoutMs;
    for (;;) {
        // A timer expires without anybody signalling the queue, so the wait ends by itself
        // when the next one is due and looks again.
        std::optional<std::uint64_t> timerDue;
        {
            std::lock_guard lock(KernelLock());
            // IsSignaledFor is given only a thread id, so the terms of the wait are left in
            // members for it. There is one set per queue, hence one wait at a time; the filter is
            // borrowed and must outlive the call.
            waitMask_ = wakeMask;
            waitFilter_ = filter;
            waitAll_ = waitAll;
            waitWakeOn_ = wakeOn;
            timersChanged_ = false;
            // Timers that are due expire now, so that the next due time lies ahead (one
            // already seen must not make the wait look again at once, for ever).
            ExpireTimers(Clock::NowMs());
            if (wakeMask & QS_TIMER)
                timerDue = NextTimerDue(filter);
        }
        const std::uint64_t now = Clock::NowMs();
        std::uint64_t slice = forever ? INFINITE : (deadline > now ? deadline - now : 0);
        // Sleeps until the deadline or the next timer, whichever is nearer: at 1000, with the
        // deadline at 5000 and a timer due at 1200, the slice is 200 ms.
        if (timerDue)
            slice = std::min<std::uint64_t>(slice, *timerDue > now ? *timerDue - now : 0);
        // The cap keeps even an endless wait finite for WaitForObjects; when such a slice runs
        // out, the loop below starts another.
        const DWORD result = WaitForObjects(
            objects, waitAll, static_cast<DWORD>(std::min<std::uint64_t>(slice, INFINITE - 1u)));
        std::lock_guard lock(KernelLock());
        const bool forInput = result == WAIT_OBJECT_0 + others.size();
        // The queue can be signalled merely because a timer was set. Without this second look the
        // caller would be told of input that does not exist.
        const bool onlyTimersChanged =
            forInput && !HasInput(wakeMask, filter, Clock::NowMs(), wakeOn);
        // A timeout before the deadline only ended a slice. The next round expires the timer that
        // was due, which then signals the queue.
        if (onlyTimersChanged || (result == WAIT_TIMEOUT && (forever || Clock::NowMs() < deadline)))
            continue;
        // The filter belongs to the caller and may be gone once this returns.
        waitFilter_ = nullptr;
        if (forInput)
            MarkInputSeen(wakeMask, Clock::NowMs());
        return result;
    }
}

UINT_PTR MessageQueue::SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
    elapseMs = std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::lock_guard lock(KernelLock());
    auto existing = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& timer) {
        // A null window with id 0 matches no timer, so such a call creates a new one each time.
        // Any other match is restarted in place.
        return timer.window == window && timer.id == id && (window != nullptr || id != 0);
    });
    if (existing == timers_.end()) {
        if (window == nullptr)
            id = nextThreadTimerId.fetch_add(1);
        timers_.push_back(Timer{window, id, 0, nullptr, 0, false});
        existing = timers_.end() - 1;
    }
    existing->elapseMs = elapseMs;
    existing->procedure = procedure;
    existing->dueMs = Clock::NowMs() + elapseMs;
    // Setting a timer again drops an expiry not yet taken and counts the full period from now.
    existing->expired = false;
    timersChanged_ = true;
    WakeWaiters();
    return id;
}

// Pending expiries live in the timer itself, so once it is erased Take yields no further WM_TIMER
// for it.
bool MessageQueue::KillTimer(HWND window, UINT_PTR id) {
    std::lock_guard lock(KernelLock());
    const auto removed = std::erase_if(
        timers_, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
    return removed > 0;
}

void MessageQueue::KillTimersOf(HWND window) {
    std::lock_guard lock(KernelLock());
    std::erase_if(timers_, [window](const Timer& timer) { return timer.window == window; });
}

bool MessageQueue::HasTimer(HWND window, UINT_PTR id, TIMERPROC procedure) const {
    std::lock_guard lock(KernelLock());
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& timer) {
        // The procedure must match too: a timer since set again with another procedure no longer
        // vouches for the old pointer.
        return timer.window == window && timer.id == id && timer.procedure == procedure;
    });
}

void MessageQueue::Close() {
    std::lock_guard lock(KernelLock());
    // Set under the same lock that Post and Send take, so nothing can join the lists after they
    // are cleared.
    closed_ = true;
    // Answers the waiting senders with 0; without this a sender with no timeout would wait for
    // ever on a thread that has ended.
    for (auto& message : sent_)
        message->Complete(0);
    sent_.clear();
    posted_.clear();
    timers_.clear();
    // Thread ids are reused, so the entry is removed only if it is still this queue and not a
    // successor's. The map may hold the last reference but the caller's, which must last until
    // this returns.
    if (auto it = Queues().find(threadId_); it != Queues().end() && it->second.get() == this)
        Queues().erase(it);
    WakeWaiters();
}

}  // namespace tovex::platform::user
