// Carriage moves over time.
#include "Carriage.h"

#include <algorithm>
#include <cmath>

namespace tovex::sim {

// Works out the carriage's place from the clock instead of stepping it: Start stores a base
// position, a signed travel and a pace, and Position interpolates from them when asked. A change
// to a move goes through Settle first, which folds the distance covered so far into the base. The
// carriage's own pace is at least one unit per second, so dividing by it does not meet zero.
Carriage::Carriage(double unitsPerSecond, double startPosition)
    : unitsPerMs_(std::max(unitsPerSecond, 1.0) / 1000.0),
      moveUnitsPerMs_(unitsPerMs_),
      position_(std::clamp(startPosition, 0.0, kEndOfTravel)) {}

std::uint64_t Carriage::DurationMs(double distance) const {
    return static_cast<std::uint64_t>(std::ceil(std::fabs(distance) / unitsPerMs_));
}

void Carriage::Settle(std::uint64_t nowMs) {
    // Has to come before the next two lines, since Position computes from travel_ and
    // moveStartMs_.
    position_ = Position(nowMs);
    travel_ = 0;
    moveStartMs_ = nowMs;
}

void Carriage::Start(double distance, bool backward, std::uint64_t nowMs,
                     std::optional<std::uint64_t> durationMs) {
    Settle(nowMs);
    const double wanted = backward ? -std::fabs(distance) : std::fabs(distance);
    moveUnitsPerMs_ = unitsPerMs_;
    if (durationMs && *durationMs > 0 && wanted != 0)
        moveUnitsPerMs_ = std::fabs(wanted) / static_cast<double>(*durationMs);
    // The home sensor and the end of travel stop the carriage early; the motor then stops
    // too (the controller stops a move at the sensor).
    const double target = std::clamp(position_ + wanted, 0.0, kEndOfTravel);
    travel_ = stuck_ ? 0 : target - position_;
    // The motor runs for the clipped distance, or for the full wanted one when stuck: from 100, a
    // move back by 500 counts 100 units, stuck 500.
    const double moved = std::fabs(stuck_ ? wanted : travel_);
    motorUntilMs_ = nowMs + static_cast<std::uint64_t>(std::ceil(moved / moveUnitsPerMs_));
}

void Carriage::RunWithoutCarriage(std::uint64_t milliseconds, std::uint64_t nowMs) {
    Settle(nowMs);
    motorUntilMs_ = nowMs + milliseconds;
}

void Carriage::Stop(std::uint64_t nowMs) {
    Settle(nowMs);
    motorUntilMs_ = nowMs;
}

bool Carriage::MotorRunning(std::uint64_t nowMs) const {
    return nowMs < motorUntilMs_;
}

double Carriage::Position(std::uint64_t nowMs) const {
    if (travel_ == 0)
        return position_;
    // The min keeps the unsigned subtraction from wrapping when nowMs is earlier than the start.
    const double elapsed = static_cast<double>(nowMs - std::min(nowMs, moveStartMs_));
    const double done = std::min(elapsed * moveUnitsPerMs_, std::fabs(travel_));
    return position_ + (travel_ < 0 ? -done : done);
}

void Carriage::SetStuck(bool stuck, std::uint64_t nowMs) {
    Settle(nowMs);
    stuck_ = stuck;
}

void Carriage::SetPosition(double position, std::uint64_t nowMs) {
    Stop(nowMs);
    position_ = std::clamp(position, 0.0, kEndOfTravel);
}

}  // namespace tovex::sim
