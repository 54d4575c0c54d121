// Events.
#include "kernel/EventObject.h"

namespace tovex::platform {

// Keeps an event's signalled flag in its object state, which Set and Reset change through
// ChangeState, IsSignaledFor only reads and TakeFor may use up.
ObjectState EventObject::InitialState(bool manualReset, bool signaled) {
    ObjectState state{};
    state.event.manualReset = manualReset ? 1 : 0;
    state.event.signaled = signaled ? 1 : 0;
    return state;
}

void EventObject::Set() {
    ChangeState([](ObjectState& state) { return state.event.signaled = 1; });
}

void EventObject::Reset() {
    ChangeState([](ObjectState& state) { return state.event.signaled = 0; });
}

bool EventObject::IsSignaledFor(DWORD /*threadId*/) const {
    return State().event.signaled != 0;
}

TakeResult EventObject::TakeFor(DWORD /*threadId*/) {
    EventState& event = State().event;
    if (event.signaled == 0)
        return TakeResult::NotAvailable;
    // Clearing the flag makes the next TakeFor return NotAvailable until the event is set again.
    if (!event.manualReset)
        event.signaled = 0;
    return TakeResult::Taken;
}

}  // namespace tovex::platform
