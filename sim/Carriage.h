// The flatbed carriage and the motor that drives it. A move runs at an even pace on the
// platform clock (the carriage's own speed, or what the move's duration gives); moving backward
// stops at the home sensor, moving forward stops at the end of travel. Positions are in units of
// 1/1200 inch from the home sensor.
#pragma once

#include <cstdint>
#include <optional>

namespace tovex::sim {

class Carriage {
public:
    static constexpr double kEndOfTravel = 16000;  // a little beyond the 14032-unit window

    Carriage(double unitsPerSecond, double startPosition);

    // Starts a move of `distance` units at time `nowMs`; a move under way is replaced. With
    // `durationMs` the whole move takes that long (at an even pace), else it runs at the
    // carriage's own speed.
    void Start(double distance, bool backward, std::uint64_t nowMs,
               std::optional<std::uint64_t> durationMs = std::nullopt);
    // Runs the motor for `milliseconds` without moving the carriage (the feeder motor and the
    // solenoid share the motor).
    void RunWithoutCarriage(std::uint64_t milliseconds, std::uint64_t nowMs);
    void Stop(std::uint64_t nowMs);

    bool MotorRunning(std::uint64_t nowMs) const;
    double Position(std::uint64_t nowMs) const;
    bool AtHome(std::uint64_t nowMs) const { return Position(nowMs) <= 0; }
    // How long a move of `distance` units takes.
    std::uint64_t DurationMs(double distance) const;

    // A stuck carriage: the motor runs its moves but the carriage stays where it is.
    void SetStuck(bool stuck, std::uint64_t nowMs);
    void SetPosition(double position, std::uint64_t nowMs);

private:
    void Settle(std::uint64_t nowMs);

    double unitsPerMs_;
    double moveUnitsPerMs_;  // the running move's pace
    double position_;        // where the running move started, or where it rests
    double travel_ = 0;      // signed distance of the running move, already clipped
    std::uint64_t moveStartMs_ = 0;
    std::uint64_t motorUntilMs_ = 0;  // the motor runs until then
    bool stuck_ = false;
};

}  // namespace tovex::sim
