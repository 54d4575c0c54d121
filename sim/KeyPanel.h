// The operation panel's keys as the controller reports them. A press waits in register 0xCB
// (the key index) with bit 7 of USB-block register 0x21 set, until the host writes 0 to 0xCB;
// presses made meanwhile queue behind it. The stop switch is a level on the general input
// byte, not a press.
#pragma once

#include <cstdint>
#include <deque>

namespace tovex::sim {

class KeyPanel {
public:
    // Presses queued at most; a press beyond them is lost, as a full key buffer loses it.
    static constexpr std::size_t kQueueLength = 8;

    // False for a key index the panel does not have (0, 11 or above 13) or a full queue.
    bool Press(unsigned keyIndex);
    void SetStopSwitch(bool pressed) { stopSwitch_ = pressed; }

    bool KeyWaiting() const { return !presses_.empty(); }
    std::size_t Queued() const { return presses_.size(); }
    // Register 0xCB: the waiting key's index, or 0.
    std::uint8_t KeyCode() const { return presses_.empty() ? 0 : presses_.front(); }
    // The host wrote 0 to 0xCB: the waiting press is taken.
    void Acknowledge();
    bool StopSwitch() const { return stopSwitch_; }
    void Clear();

private:
    std::deque<std::uint8_t> presses_;
    bool stopSwitch_ = false;
};

}  // namespace tovex::sim
