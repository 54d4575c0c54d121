// The scanner's lamp: switched by the host (register 0x6D bit 5), lit unless it failed, and,
// once lit, brightening from a cold lamp's light to full over its warm-up on the platform
// clock; switched off it cools down at the same pace. What the sensor sees of the reference
// sheet, and so every warm-up measurement and calibration, follows this one model.
#pragma once

#include <cstdint>

namespace tovex::sim {

class Lamp {
public:
    // How a lamp fails: it draws no current (the controller sees it off), or it is switched on
    // as far as the controller can tell and gives no light.
    enum class Failure { None, NoCurrent, NoLight };

    // `warmUpMs`: how long a cold lamp takes to full brightness (0: full at once);
    // `coldBrightness`: the share of full light a cold lamp gives when it comes on.
    Lamp(std::uint64_t warmUpMs, double coldBrightness);

    void Switch(bool on, std::uint64_t nowMs);
    void SetFailure(Failure failure, std::uint64_t nowMs);
    // What the controller reports (register 0x41 bit 2): switched on and drawing current.
    bool SignalOn() const { return on_ && failure_ != Failure::NoCurrent; }
    // Switched on by the host (whether or not it works).
    bool SwitchedOn() const { return on_; }
    // The time of the lamp's last change.
    std::uint64_t SettledMs() const { return settledMs_; }
    // Failed one way or the other, until mended.
    bool Failed() const { return failure_ != Failure::None; }
    // Switched on and giving light.
    bool Lit() const { return on_ && !Failed(); }
    // 0 while dark; else the cold brightness up to 1 as the lamp warms.
    double Brightness(std::uint64_t nowMs) const;
    // Power lost: off and cold.
    void PowerCycle(std::uint64_t nowMs);

private:
    // 0 (cold) to 1 (warm) at `nowMs`.
    double Warmth(std::uint64_t nowMs) const;
    void Settle(std::uint64_t nowMs);

    std::uint64_t warmUpMs_;
    double coldBrightness_;
    bool on_ = false;
    Failure failure_ = Failure::None;
    double warmth_ = 0;  // at settledMs_
    std::uint64_t settledMs_ = 0;
};

}  // namespace tovex::sim
