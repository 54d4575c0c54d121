// Key presses waiting for the host.
#include "KeyPanel.h"

#include "protocol/ControllerProtocol.h"

namespace tovex::sim {

// Queues presses in order; an index out of range, the stop switch's index or a full queue is
// refused.
bool KeyPanel::Press(unsigned keyIndex) {
    if (keyIndex < protocol::kFirstKey || keyIndex > protocol::kLastKey ||
        keyIndex == protocol::kStopSwitchKey || presses_.size() >= kQueueLength)
        return false;
    presses_.push_back(static_cast<std::uint8_t>(keyIndex));
    return true;
}

void KeyPanel::Acknowledge() {
    // Popping from an empty queue is undefined, so a surplus acknowledgement does nothing.
    if (!presses_.empty())
        presses_.pop_front();
}

void KeyPanel::Clear() {
    presses_.clear();
    stopSwitch_ = false;
}

}  // namespace tovex::sim
