// The state of the controls whose data do not fit in window bytes (texts, item lists), kept by
// window handle from WM_NCCREATE until WM_NCDESTROY or the window's removal from the table
// (also for a window dropped without messages as its thread ends). Each piece of state is
// shared, so that a control destroyed from inside one of its own notifications keeps its
// state until its procedure returns.
#pragma once

#include <memory>

#include "windef.h"

namespace tovex::platform::user {

// Replaces the window's state; `kind` tells the classes apart, so that one class never reads
// another's state.
void AttachControlState(HWND window, const void* kind, std::shared_ptr<void> state);
// Null when the window has no state of this kind.
std::shared_ptr<void> ControlStateOf(HWND window, const void* kind);
void DetachControlState(HWND window);

// A state class names its kind with `static constexpr char kKind = 0;`.
template <class State>
std::shared_ptr<State> StateOf(HWND window) {
    return std::static_pointer_cast<State>(ControlStateOf(window, &State::kKind));
}

template <class State>
std::shared_ptr<State> AttachNewState(HWND window) {
    auto state = std::make_shared<State>();
    AttachControlState(window, &State::kKind, state);
    return state;
}

}  // namespace tovex::platform::user
