// Getting a message to a window: calling its procedure on its own thread, handing it to
// another thread and waiting for the answer, posting it to a queue here or in another
// process.
#pragma once

#include "user/MessageQueue.h"
#include "winuser.h"

namespace tovex::platform::user {

// System messages whose parameters point at memory. They cannot wait in a queue, where the
// memory may be gone before they are taken, nor cross to another process.
bool CarriesPointer(UINT message, WPARAM wParam);

// The window's current procedure, run on the calling thread; 0 with
// ERROR_INVALID_WINDOW_HANDLE when the window is gone.
// Calls the window's procedure; an exception leaving it is caught, written to the debugger
// output with the window's class and the message, counted, and answered with 0.
LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Writes and counts an exception that left a procedure the window system called.
void ReportProcedureException(HWND window, UINT message, const char* what);
void ResetProcedureExceptions();

// Runs the messages that other threads sent to this thread's windows, oldest first.
void DispatchIncomingSends(MessageQueue& queue);

// Sends and waits for the answer by SendMessageTimeoutA's rules (timeoutMs INFINITE for
// SendMessageA). A window of another process is refused with ERROR_NOT_SUPPORTED: only posts
// cross processes. Returns ERROR_SUCCESS or the Windows error.
DWORD SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                   DWORD timeoutMs, LRESULT& result);

// Posts to a window of this or another process. Returns ERROR_SUCCESS or the Windows error.
DWORD PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What the receiver hands over: a message another process posted to one of our top-level
// windows. Anything else is dropped.
void DeliverFromOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tovex::platform::user
