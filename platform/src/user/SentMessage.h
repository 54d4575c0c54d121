// A message sent to a window of another thread. The sender waits on it until the window's
// thread has run the window procedure, gone away, or the sender gave up waiting.
#pragma once

#include "kernel/KernelObject.h"
#include "winuser.h"

namespace tovex::platform::user {

class SentMessage : public KernelObject {
public:
    SentMessage(HWND target, UINT number, WPARAM first, LPARAM second)
        : KernelObject(ObjectKind::Other),
          window(target),
          message(number),
          wParam(first),
          lParam(second) {}

    const HWND window;
    const UINT message;
    const WPARAM wParam;
    const LPARAM lParam;

    // --- With KernelLock() held. ---
    bool IsWaitable() const override { return true; }
    bool IsSignaledFor(DWORD /*threadId*/) const override { return done_; }

    bool Done() const { return done_; }
    LRESULT Result() const { return result_; }
    void Complete(LRESULT result) {
        result_ = result;
        done_ = true;
        WakeWaiters();
    }
    // A sender that stopped waiting: its parameters may point at memory that is gone, so the
    // window's thread must not deliver the message any more.
    void Abandon() { abandoned_ = true; }
    bool Abandoned() const { return abandoned_; }

private:
    LRESULT result_ = 0;
    bool done_ = false;
    bool abandoned_ = false;
};

}  // namespace tovex::platform::user
