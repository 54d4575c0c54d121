// What the user is doing, as far as a headless system can say: which of our windows is
// active and has the focus, and which keys a test holds down.
#pragma once

#include <array>
#include <mutex>

#include "windef.h"

namespace tovex::platform::user {

class InputState {
public:
    static InputState& Instance();

    HWND Active() const;
    HWND Focus() const;
    // Returns the previous one.
    HWND SetActive(HWND window);
    HWND SetFocus(HWND window);
    // A destroyed window is neither active nor focused any more.
    void Forget(HWND window);

    void SetKey(int virtualKey, bool pressed);
    // GetKeyState's answer: 0x8000 while down, bit 0 the toggle.
    SHORT KeyState(int virtualKey) const;
    // GetAsyncKeyState's answer: 0x8000 while down, bit 0 once after each press.
    SHORT AsyncKeyState(int virtualKey);

    void Reset();

private:
    struct Key {
        bool down = false;
        bool toggled = false;
        bool pressedSinceAsked = false;
    };
    // Shift, Ctrl and Alt are down when either of their sided keys is.
    bool IsDown(int virtualKey) const;

    mutable std::mutex lock_;
    HWND active_ = nullptr;
    HWND focus_ = nullptr;
    std::array<Key, 256> keys_{};
};

}  // namespace tovex::platform::user
