// Messages posted to windows of another process. Each process with top-level windows runs
// one receiver: a datagram socket in the window directory named after the process id, read
// by a background thread that hands each message to the local window. Only plain numbers
// cross (window, message, wParam, lParam), never memory, and only from processes of the
// same user, as the kernel vouches with each datagram.
#pragma once

#include "windef.h"

namespace tovex::platform::user {

class MessageReceiver {
public:
    using Delivery = void (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Makes sure this process receives in the current runtime folder (a test that moved to
    // another folder gets a new receiver there). False when the socket cannot be made.
    static bool Start(Delivery deliver);

    // Sends a message to process `processId`'s window. Returns ERROR_SUCCESS,
    // ERROR_INVALID_WINDOW_HANDLE when that process no longer receives, or
    // ERROR_NOT_ENOUGH_QUOTA when it does not keep up.
    static DWORD Send(DWORD processId, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace tovex::platform::user
