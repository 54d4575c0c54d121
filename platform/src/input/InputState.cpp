// The headless input state.
#include "input/InputState.h"

#include <cstdlib>

#include "winuser.h"

namespace tovex::platform::user {

// Keeps one process-wide record of the active, focus, capture and tracked windows, the pointer,
// the keys and the half-finished gestures: a pressed close box, a help click awaiting its release,
// a possible double click. It only stores and answers; the delivery code sends the messages that
// go with a change. Window slots are plain handles, so Forget has to clear them when a window goes
// away.
InputState& InputState::Instance() {
    static auto* state = new InputState;
    return *state;
}

HWND InputState::Active() const {
    return Read(active_);
}

HWND InputState::Focus() const {
    return Read(focus_);
}

// Changes the record alone. ActivateWindow is the path that also tells the two windows.
HWND InputState::SetActive(HWND window) {
    return Exchange(active_, window);
}

HWND InputState::SetFocus(HWND window) {
    return Exchange(focus_, window);
}

void InputState::Forget(HWND window) {
    std::lock_guard lock(lock_);
    // Lists each slot that can name a window. A new window member belongs here too, or it would go
    // on naming a window that no longer exists.
    for (HWND* slot :
         {&active_, &focus_, &capture_, &tracked_, &closePressed_, &lastClickWindow_}) {
        if (*slot == window)
            *slot = nullptr;
    }
}

POINT InputState::Pointer() const {
    return Read(pointer_);
}

void InputState::SetPointer(POINT screen) {
    Exchange(pointer_, screen);
}

HWND InputState::Capture() const {
    return Read(capture_);
}

HWND InputState::SetCapture(HWND window) {
    return Exchange(capture_, window);
}

HWND InputState::MouseTracked() const {
    return Read(tracked_);
}

void InputState::SetMouseTracked(HWND window) {
    Exchange(tracked_, window);
}

bool InputState::HelpMode() const {
    return Read(helpMode_);
}

void InputState::SetHelpMode(bool on) {
    Exchange(helpMode_, on);
}

void InputState::SetReleaseConsumed(bool consumed) {
    Exchange(releaseConsumed_, consumed);
}

bool InputState::TakeReleaseConsumed() {
    // Reads and clears in one step, so the flag swallows a single release.
    return Exchange(releaseConsumed_, false);
}

bool InputState::ClosePressed(HWND window) const {
    std::lock_guard lock(lock_);
    // Without the null check, asking about null would give true whenever no close box is pressed.
    return window != nullptr && closePressed_ == window;
}

void InputState::SetClosePressed(HWND window) {
    Exchange(closePressed_, window);
}

bool InputState::IsDoubleClick(HWND window, POINT screen, std::uint64_t nowMs, std::uint64_t timeMs,
                               LONG distance) {
    std::lock_guard lock(lock_);
    // Both limits are inclusive, and the distance is a full width centred on the first press: 4
    // allows 2 pixels either way. With a time of 500, presses at 1000 and 1400 ms pair up, and at
    // 1000 and 1501 they do not.
    const bool isDouble = lastClickWindow_ == window && nowMs - lastClickMs_ <= timeMs &&
                          std::abs(screen.x - lastClickPoint_.x) <= distance / 2 &&
                          std::abs(screen.y - lastClickPoint_.y) <= distance / 2;
    // A double click forgets its window, so a third quick press starts a new pair instead of
    // making a second double click with the one before.
    lastClickWindow_ = isDouble ? nullptr : window;
    lastClickPoint_ = screen;
    lastClickMs_ = nowMs;
    return isDouble;
}

void InputState::SetKey(int virtualKey, bool pressed) {
    if (virtualKey < 0 || virtualKey >= static_cast<int>(keys_.size()))
        return;
    std::lock_guard lock(lock_);
    Key& key = keys_[static_cast<size_t>(virtualKey)];
    // Only the change from up to down counts. A repeated press while the key is held neither flips
    // the toggle nor marks a new press.
    if (pressed && !key.down) {
        key.toggled = !key.toggled;
        key.pressedSinceAsked = true;
    }
    key.down = pressed;
}

// Takes no lock and checks no range: callers do both first. The general Shift, Control and Alt
// codes also count as down when their left or right key is.
bool InputState::IsDown(int virtualKey) const {
    auto down = [this](int key) { return keys_[static_cast<size_t>(key)].down; };
    switch (virtualKey) {
        case VK_SHIFT:
            return down(VK_SHIFT) || down(VK_LSHIFT) || down(VK_RSHIFT);
        case VK_CONTROL:
            return down(VK_CONTROL) || down(VK_LCONTROL) || down(VK_RCONTROL);
        case VK_MENU:
            return down(VK_MENU) || down(VK_LMENU) || down(VK_RMENU);
        default:
            return down(virtualKey);
    }
}

SHORT InputState::KeyState(int virtualKey) const {
    if (virtualKey < 0 || virtualKey >= static_cast<int>(keys_.size()))
        return 0;
    std::lock_guard lock(lock_);
    int state = IsDown(virtualKey) ? 0x8000 : 0;
    if (keys_[static_cast<size_t>(virtualKey)].toggled)
        state |= 0x0001;
    // Held and toggled together make 0x8001, which becomes -32767 as a SHORT; callers may test the
    // sign or mask with 0x8000.
    return static_cast<SHORT>(state);
}

SHORT InputState::AsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= static_cast<int>(keys_.size()))
        return 0;
    std::lock_guard lock(lock_);
    int state = IsDown(virtualKey) ? 0x8000 : 0;
    Key& key = keys_[static_cast<size_t>(virtualKey)];
    if (key.pressedSinceAsked)
        state |= 0x0001;
    // Asking uses up the mark, so a second call without a new press in between returns the low bit
    // clear.
    key.pressedSinceAsked = false;
    return static_cast<SHORT>(state);
}

void InputState::Reset() {
    std::lock_guard lock(lock_);
    active_ = nullptr;
    focus_ = nullptr;
    keys_ = {};
    pointer_ = POINT{};
    capture_ = nullptr;
    tracked_ = nullptr;
    helpMode_ = false;
    releaseConsumed_ = false;
    closePressed_ = nullptr;
    // With no window remembered, the first press after a reset cannot complete a double click
    // begun before it.
    lastClickWindow_ = nullptr;
    lastClickMs_ = 0;
}

}  // namespace tovex::platform::user
