// Message delivery within the process and to other processes.
#include "user/MessageDelivery.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include "user/MessageReceiver.h"
#include "user/WindowDirectory.h"
#include "user/WindowTable.h"
#include "debugapi.h"
#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "tovex/ui_testing.h"
#include "tovex/clock.h"
#include "winerror.h"

namespace tovex::platform::user {

// Gets messages to windows by three routes: a direct call of the procedure, a hand-over to another
// thread's queue with a wait for the answer, or a post to a queue here or in another process.
// WindowTable supplies the owning thread and the procedure; a window it does not know is looked up
// in WindowDirectory, which names its process. Messages that carry pointers are refused when
// posted and dropped when they arrive from another process. Exceptions from procedures called here
// end in CallWindowProcedure.
bool CarriesPointer(UINT message, WPARAM wParam) {
    static constexpr std::array<UINT, 13> kPointerMessages = {
        WM_CREATE,     WM_NCCREATE,          WM_SETTEXT,          WM_GETTEXT,  WM_GETMINMAXINFO,
        WM_NCCALCSIZE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_COPYDATA, WM_NOTIFY,
        WM_HELP,       WM_STYLECHANGING,     WM_STYLECHANGED};
    // Device events from 0x8000 on carry a record; the others (such as "device nodes
    // changed") are plain numbers.
    if (message == WM_DEVICECHANGE)
        return (wParam & 0x8000) != 0;
    return std::find(kPointerMessages.begin(), kPointerMessages.end(), message) !=
           kPointerMessages.end();
}

namespace {

std::atomic<int> proceduresThatThrew{0};

}  // namespace

void ReportProcedureException(HWND window, UINT message, const char* what) {
    // Stays as it is when the window has left the table, for instance because its procedure
    // destroyed it before throwing.
    std::string className = "(gone)";
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        if (record.windowClass)
            className = record.windowClass->name;
    });
    // The cap of 60 characters on the class name keeps the text within 123 characters, so it fits
    // the buffer. The exception's own text has no such bound and is therefore appended as a
    // string.
    char line[160];
    std::snprintf(line, sizeof line,
                  "procedure of a window of class \"%.60s\" threw on message 0x%04X: ",
                  className.c_str(), message);
    OutputDebugStringA((std::string(line) + what + "\n").c_str());
    ++proceduresThatThrew;
}

void ResetProcedureExceptions() {
    proceduresThatThrew = 0;
}

LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is only copied inside With and called after it returns, so the procedure does
    // not run inside the table's callback.
    WNDPROC procedure = nullptr;
    if (!WindowTable::Instance().With(
            window, [&](WindowRecord& record) { procedure = record.procedure; })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (procedure == nullptr)
        return 0;
    // A C++ exception never unwinds through the window system: it ends here, answered 0.
    try {
        return procedure(window, message, wParam, lParam);
    } catch (const std::exception& error) {
        ReportProcedureException(window, message, error.what());
    } catch (...) {
        ReportProcedureException(window, message, "an exception that is no std::exception");
    }
    return 0;
}

void DispatchIncomingSends(MessageQueue& queue) {
    while (auto sent = queue.TakeSent()) {
        const LRESULT result =
            CallWindowProcedure(sent->window, sent->message, sent->wParam, sent->lParam);
        // Taken only after the procedure has returned. Holding the kernel lock during the call
        // would stall every other queue for as long as the procedure runs.
        std::lock_guard lock(KernelLock());
        sent->Complete(result);
    }
}

namespace {

// Waits for another thread to answer, answering in the meantime what others send to this
// thread (unless SMTO_BLOCK), so that two threads sending to each other do not deadlock.
DWORD AwaitAnswer(const std::shared_ptr<SentMessage>& sent, UINT flags, DWORD timeoutMs,
                  LRESULT& result) {
    auto own = MessageQueue::ForCurrentThread();
    const bool forever = timeoutMs == INFINITE;
    // A fixed end time, so that answering other sends does not extend the wait: with a timeout of
    // 500 ms, a wake-up after 200 ms leaves 300 ms for the next round.
    const std::uint64_t deadline = forever ? 0 : Clock::NowMs() + timeoutMs;
    const UINT wakeMask = (flags & SMTO_BLOCK) ? 0 : QS_SENDMESSAGE;
    KernelObject* const answer[] = {sent.get()};
    for (;;) {
        const std::uint64_t now = Clock::NowMs();
        const DWORD remaining =
            forever ? INFINITE : static_cast<DWORD>(deadline > now ? deadline - now : 0);
        const DWORD outcome =
            own->Wait(answer, false, remaining, wakeMask, MessageQueue::WakeOn::AnyInput);
        // Wait puts the queue behind the objects it is given: index 0 is the answer, index 1 an
        // incoming send.
        if (outcome == WAIT_OBJECT_0 + 1) {
            DispatchIncomingSends(*own);
            continue;
        }
        std::lock_guard lock(KernelLock());
        // Checked before the timeout, so an answer that arrives just as the time runs out still
        // counts. The lock keeps an answer from slipping in between this check and Abandon.
        if (sent->Done()) {
            result = sent->Result();
            return ERROR_SUCCESS;
        }
        if (outcome == WAIT_TIMEOUT) {
            // TakeSent skips the message from now on if the other thread has not begun it. Shared
            // ownership keeps it alive if that thread is already working on it.
            sent->Abandon();
            return ERROR_TIMEOUT;
        }
    }
}

}  // namespace

DWORD SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                   DWORD timeoutMs, LRESULT& result) {
    result = 0;
    DWORD threadId = 0;
    if (!WindowTable::Instance().With(window,
                                      [&](WindowRecord& record) { threadId = record.threadId; })) {
        auto remote = WindowDirectory::Lookup(window);
        return remote && remote->processId != GetCurrentProcessId() ? ERROR_NOT_SUPPORTED
                                                                    : ERROR_INVALID_WINDOW_HANDLE;
    }
    // Thread 0 marks the desktop, which has no queue to send through, so its procedure runs on the
    // calling thread.
    if (threadId == 0 || threadId == GetCurrentThreadId()) {
        result = CallWindowProcedure(window, message, wParam, lParam);
        return ERROR_SUCCESS;
    }
    auto target = MessageQueue::ForThread(threadId);
    auto sent = std::make_shared<SentMessage>(window, message, wParam, lParam);
    if (!target || target->Send(sent) != ERROR_SUCCESS)
        return ERROR_INVALID_WINDOW_HANDLE;
    return AwaitAnswer(sent, flags, timeoutMs, result);
}

DWORD PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CarriesPointer(message, wParam))
        return ERROR_MESSAGE_SYNC_ONLY;
    DWORD threadId = 0;
    if (WindowTable::Instance().With(window,
                                     [&](WindowRecord& record) { threadId = record.threadId; })) {
        if (threadId == 0)
            return ERROR_ACCESS_DENIED;  // the desktop takes no posts
        auto queue = MessageQueue::ForThread(threadId);
        if (!queue)
            return ERROR_INVALID_WINDOW_HANDLE;
        const DWORD error = queue->Post(window, message, wParam, lParam);
        // The owning thread can end between the lookup and the post. Its windows are then gone
        // too, so the caller hears of an invalid window; other errors, such as a full queue, pass
        // unchanged.
        return error == ERROR_INVALID_THREAD_ID ? ERROR_INVALID_WINDOW_HANDLE : error;
    }
    auto remote = WindowDirectory::Lookup(window);
    // A window listed under this process but absent from its table no longer exists, and must not
    // be sent round through the receiver.
    if (!remote || remote->processId == GetCurrentProcessId())
        return ERROR_INVALID_WINDOW_HANDLE;
    return MessageReceiver::Send(remote->processId, window, message, wParam, lParam);
}

void DeliverFromOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CarriesPointer(message, wParam))
        return;
    DWORD threadId = 0;
    // Stays false for an unknown window as well as for an unpublished one, so one check drops
    // both.
    bool reachable = false;
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        threadId = record.threadId;
        reachable = record.published;
    });
    if (!reachable)
        return;
    if (auto queue = MessageQueue::ForThread(threadId))
        queue->Post(window, message, wParam, lParam);
}

}  // namespace tovex::platform::user

int tovex::platform::ProceduresThatThrew() {
    return user::proceduresThatThrew.load();
}
