// What the user is doing, as far as a headless system can say: which of our windows is
// active and has the focus, which keys are down, where the pointer is, which window has
// captured the mouse, the last click (for double clicks), the window that asked to hear when
// the mouse leaves it, and whether the next click asks for help.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <utility>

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

    POINT Pointer() const;
    void SetPointer(POINT screen);
    HWND Capture() const;
    HWND SetCapture(HWND window);  // returns the previous one
    HWND MouseTracked() const;
    void SetMouseTracked(HWND window);
    bool HelpMode() const;
    void SetHelpMode(bool on);
    // A press that was consumed (the help mode's click) consumes its release too.
    void SetReleaseConsumed(bool consumed);
    bool TakeReleaseConsumed();
    bool ClosePressed(HWND window) const;
    void SetClosePressed(HWND window);  // null: none
    // Whether a press of the left button at `screen` on `window` at `nowMs` makes a double
    // click with the one before; remembers it (a double click is forgotten, so a third press
    // starts again).
    bool IsDoubleClick(HWND window, POINT screen, std::uint64_t nowMs, std::uint64_t timeMs,
                       LONG distance);

    void Reset();

private:
    // One field read, or replaced with its old value given back, under the lock.
    template <class T>
    T Read(const T& field) const {
        std::lock_guard lock(lock_);
        return field;
    }
    template <class T>
    T Exchange(T& field, T value) {
        std::lock_guard lock(lock_);
        return std::exchange(field, value);
    }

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
    POINT pointer_{};
    HWND capture_ = nullptr;
    HWND tracked_ = nullptr;
    bool helpMode_ = false;
    bool releaseConsumed_ = false;
    HWND closePressed_ = nullptr;
    HWND lastClickWindow_ = nullptr;
    POINT lastClickPoint_{};
    std::uint64_t lastClickMs_ = 0;
    std::array<Key, 256> keys_{};
};

}  // namespace tovex::platform::user
