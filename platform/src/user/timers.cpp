// Timers: SetTimer and KillTimer. A timer runs on the message queue of the thread that owns
// its window (or, without a window, of the thread that set it) and expires on the platform
// clock; its WM_TIMER comes out of the queue after every posted message, with the expiries
// that nobody took in between folded into one.
#include "user/MessageQueue.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "winerror.h"
#include "winuser.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform::user;

namespace {

// The queue a window's timers run on; null with the error set when there is none.
std::shared_ptr<MessageQueue> QueueOfWindow(HWND window) {
    DWORD threadId = 0;
    if (!WindowTable::Instance().With(window,
                                      [&](WindowRecord& record) { threadId = record.threadId; })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (threadId == 0) {
        SetLastError(ERROR_ACCESS_DENIED);  // the desktop belongs to nobody here
        return nullptr;
    }
    auto queue = MessageQueue::ForThread(threadId);
    if (!queue)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return queue;
}

}  // namespace

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) try {
    if (hWnd == nullptr)
        return MessageQueue::ForCurrentThread()->SetTimer(nullptr, nIDEvent, uElapse, lpTimerFunc);
    auto queue = QueueOfWindow(hWnd);
    if (!queue)
        return 0;
    const UINT_PTR id = queue->SetTimer(hWnd, nIDEvent, uElapse, lpTimerFunc);
    // Success must read as non-zero even for a window timer numbered 0.
    return id != 0 ? id : 1;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<UINT_PTR>(0), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto queue = hWnd == nullptr ? MessageQueue::ForCurrentThread() : QueueOfWindow(hWnd);
    if (!queue)
        return FALSE;
    if (!queue->KillTimer(hWnd, uIDEvent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
