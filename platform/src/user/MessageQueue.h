// A thread's message queue: the messages posted to the thread and its windows, the messages
// other threads sent and wait for, the quit request and the thread's timers. A thread gets
// its queue on its first message call or window and loses it when it ends. The queue is a
// waitable object, signalled while it holds input the waiting thread asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kernel/KernelObject.h"
#include "user/SentMessage.h"
#include "winuser.h"

namespace tovex::platform::user {

// Which messages a GetMessageA or PeekMessageA call takes.
struct MessageFilter {
    // hWnd (HWND)-1: only messages posted to the thread itself.
    bool threadMessagesOnly = false;
    // hWnd a window: messages of that window and its descendants; empty: every message.
    std::vector<HWND> windows;
    UINT first = 0;
    UINT last = 0;

    bool Accepts(HWND window, UINT message) const;
};

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapseMs = 0;
    TIMERPROC procedure = nullptr;
    std::uint64_t dueMs = 0;  // next expiry on the platform clock
    bool expired = false;     // expired and not taken yet: expiries in between coalesce
};

class MessageQueue : public KernelObject {
public:
    explicit MessageQueue(DWORD threadId);

    // The calling thread's queue, created on first use.
    static std::shared_ptr<MessageQueue> ForCurrentThread();
    // The queue of a thread of this process, or null while it has none.
    static std::shared_ptr<MessageQueue> ForThread(DWORD threadId);
    // Called on a thread that ends, before its queue goes (the window system drops the
    // thread's windows there).
    static void SetThreadExitHook(void (*hook)(DWORD threadId));
    // Ends the calling thread's queue now: the thread is ending. Safe at any point of the
    // thread's end.
    static void EndCurrentThreadQueue();

    DWORD ThreadId() const { return threadId_; }

    // --- Any thread. Each returns ERROR_SUCCESS or the Windows error. ---
    DWORD Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    DWORD Send(std::shared_ptr<SentMessage> message);
    void PostQuit(int exitCode);
    void RemoveMessagesFor(HWND window);

    // --- Painting (any thread). ---
    // Whether a window of this thread has something to paint: while one has, the thread gets
    // WM_PAINT when no posted message is waiting, before timers.
    void SetPaintPending(HWND window, bool pending);
    // Where WM_PAINT comes from: the window system's choice of the window to paint next
    // among those pending (set once by the painting code).
    using PaintSource = bool (*)(DWORD threadId, const MessageFilter& filter, MSG& message);
    static void SetPaintSource(PaintSource source);

    // --- Scripted input (set once by the input code). ---
    // `pending` says whether an input event waits for a thread (then the thread's waits
    // return); `deliver` delivers the next one on the owning thread, which an unfiltered take
    // asks for when no posted message or paint is waiting, before timers. It returns whether
    // it delivered an event.
    struct InputSource {
        bool (*pending)(DWORD threadId) = nullptr;
        bool (*deliver)(DWORD threadId) = nullptr;
    };
    static void SetInputSource(InputSource source);
    // Scripted input arrived for this thread: a waiting thread looks again.
    void NoteInput();

    // --- The owning thread. ---
    // The oldest sent message still wanted, taken off the queue; null when none.
    std::shared_ptr<SentMessage> TakeSent();
    // The next message the filter accepts: posted messages first, then the quit request,
    // then WM_PAINT, then expired timers. `remove` false leaves it in the queue. Whatever the queue
    // holds now has been seen (it is no longer new input).
    bool Take(const MessageFilter& filter, bool remove, MSG& message);
    // Which input ends a wait: only input that arrived since the thread last looked at its
    // queue (the documented rule of WaitMessage and MsgWaitForMultipleObjects), or any
    // input present (MWMO_INPUTAVAILABLE, and GetMessageA's own wait).
    enum class WakeOn { NewInput, AnyInput };
    // Waits for one (or all) of `others` or for input of `wakeMask` (and, with a filter,
    // input that the filter accepts). Returns WAIT_OBJECT_0 + i for others[i],
    // WAIT_OBJECT_0 + others.size() for input (whose kinds it has then seen), WAIT_ABANDONED_0 + i
    // or WAIT_TIMEOUT.
    DWORD Wait(std::span<KernelObject* const> others, bool waitAll, DWORD timeoutMs, UINT wakeMask,
               WakeOn wakeOn, const MessageFilter* filter = nullptr);

    // --- Timers (any thread; the timer runs on this queue's thread). ---
    // A window timer replaces the window's timer of the same id; a thread timer (no window)
    // with an id this thread has not got gets a new id. Returns the id.
    UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
    bool KillTimer(HWND window, UINT_PTR id);
    void KillTimersOf(HWND window);
    // True when the timer exists and calls `procedure`: a WM_TIMER whose lParam names a
    // procedure is only dispatched to it then.
    bool HasTimer(HWND window, UINT_PTR id, TIMERPROC procedure) const;

    // --- Waiting, with KernelLock() held. ---
    bool IsWaitable() const override { return true; }
    bool IsSignaledFor(DWORD threadId) const override;

private:
    friend struct QueueOwner;
    // The thread ended: every sender still waiting gets 0 and later posts fail.
    void Close();
    bool HasInput(UINT wakeMask, const MessageFilter* filter, std::uint64_t nowMs,
                  WakeOn wakeOn) const;
    // Input of these kinds (QS_ bits) present now is no longer new.
    void MarkInputSeen(UINT kinds, std::uint64_t nowMs);
    std::optional<std::uint64_t> NextTimerDue(const MessageFilter* filter) const;
    bool HasPaintPending(const MessageFilter& filter) const;
    // Posted messages, the quit request and WM_PAINT.
    bool TakeQueued(const MessageFilter& filter, bool remove, MSG& message);
    void ExpireTimers(std::uint64_t nowMs);

    const DWORD threadId_;
    // Guarded by KernelLock().
    std::deque<MSG> posted_;
    std::deque<std::shared_ptr<SentMessage>> sent_;
    bool quitPending_ = false;
    int quitCode_ = 0;
    std::vector<Timer> timers_;
    std::vector<HWND> paintPending_;
    bool closed_ = false;
    UINT waitMask_ = 0;
    const MessageFilter* waitFilter_ = nullptr;
    bool waitAll_ = false;
    WakeOn waitWakeOn_ = WakeOn::AnyInput;
    // The kinds of input (QS_ bits) that arrived since the owner last looked, and when it
    // looked: a timer is new input when it expired after that.
    UINT newInput_ = 0;
    std::uint64_t seenAtMs_ = 0;
    // Another thread set a timer while the owner waited: the owner must work out again how
    // long it may sleep.
    bool timersChanged_ = false;
};

}  // namespace tovex::platform::user
