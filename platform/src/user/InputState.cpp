// The headless input state.
#include "user/InputState.h"

#include "winuser.h"

namespace tovex::platform::user {

// Keeps one process-wide record of the active window, the focus window and 256 virtual keys, all
// guarded by one mutex. SetKey writes the key states; KeyState reads them without changing
// anything, while AsyncKeyState clears the press mark it has just reported. The instance is never
// deleted, so it can still be used while other statics are being destroyed.
InputState& InputState::Instance() {
    static auto* state = new InputState;
    return *state;
}

HWND InputState::Active() const {
    std::lock_guard lock(lock_);
    return active_;
}

HWND InputState::Focus() const {
    std::lock_guard lock(lock_);
    return focus_;
}

HWND InputState::SetActive(HWND window) {
    std::lock_guard lock(lock_);
    HWND previous = active_;
    active_ = window;
    return previous;
}

HWND InputState::SetFocus(HWND window) {
    std::lock_guard lock(lock_);
    HWND previous = focus_;
    focus_ = window;
    return previous;
}

void InputState::Forget(HWND window) {
    std::lock_guard lock(lock_);
    if (active_ == window)
        active_ = nullptr;
    if (focus_ == window)
        focus_ = nullptr;
}

void InputState::SetKey(int virtualKey, bool pressed) {
    if (virtualKey < 0 || virtualKey >= static_cast<int>(keys_.size()))
        return;
    std::lock_guard lock(lock_);
    Key& key = keys_[static_cast<size_t>(virtualKey)];
    // Only the step from up to down counts as a press. Setting a held key down again flips
    // nothing, so press, press, release, press toggles twice and ends untoggled.
    if (pressed && !key.down) {
        key.toggled = !key.toggled;
        key.pressedSinceAsked = true;
    }
    key.down = pressed;
}

// Takes no lock and checks no range: KeyState and AsyncKeyState have done both, and locking the
// non-recursive mutex again here would hang.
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
    // Bit 15 is the sign bit of SHORT, so a key that is down gives a negative value.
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
    key.pressedSinceAsked = false;
    return static_cast<SHORT>(state);
}

void InputState::Reset() {
    std::lock_guard lock(lock_);
    active_ = nullptr;
    focus_ = nullptr;
    keys_ = {};
}

}  // namespace tovex::platform::user
