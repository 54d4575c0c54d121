// The heat-run test behind TestScanner op 0: an endurance test on a thread of its own that
// shuttles the carriage of every matching scanner back and forth over the flatbed for a number
// of cycles, switching each lamp off after a minute. It opens its scanners through transports
// and engines of its own, beside the library's main engine.
//
// Its state is process-wide: 0 idle or running, 1 stop requested, 2 finished (the cycle count
// ran out). Op 0 resets a finished test, asks a running one to stop after the current cycle of
// each scanner, or starts a new one. The thread paces its passes on the platform clock; the
// callers' view of the thread (whether one runs, whether one may start) is guarded.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "windows.h"

namespace tovex::lld {

class CLLDScanner;

class HeatRunTest {
public:
    enum State { kIdleOrRunning = 0, kStopRequested = 1, kFinished = 2 };
    // The distance of each shuttle move, in 1/1200 inch.
    static constexpr int kShuttleDistance = 14040;
    static constexpr DWORD kLampOffAfter = 60000;
    // Between two passes over the scanners.
    static constexpr DWORD kPassInterval = 10;

    // The one test of the process; a running test is abandoned when the library unloads.
    static HeatRunTest& Instance();

    // TestScanner op 0 with the count c x 256 + d + 1 for a test it starts. Always 1.
    int StartOrStop(std::uint8_t c, std::uint8_t d);

    int State() const { return state_.load(); }
    bool ThreadRuns() const;
    // The cycles still to run plus one (1: the count ran out; -1 before any test).
    int Remaining() const { return remaining_.load(); }
    // Passes over the scanners since the last start.
    unsigned Passes() const { return passes_.load(); }

    // Ends a running test at once, without finishing its cycles, and waits for its thread.
    void Abandon();

    ~HeatRunTest();

private:
    HeatRunTest() = default;
    static DWORD WINAPI ThreadBody(LPVOID test);
    void Run();
    void Finish();

    std::atomic<int> state_{kIdleOrRunning};
    std::atomic<int> remaining_{-1};
    std::atomic<bool> abandon_{false};
    std::atomic<unsigned> passes_{0};

    mutable std::mutex lock_;  // guards the three below
    HANDLE thread_ = nullptr;  // kept after the end until the next start or abandon closes it
    bool threadRuns_ = false;
    bool mayStart_ = true;
};

// One step of the heat-run on one engine (0 set-up and first move, 1 the forward move ends and
// the move back starts, 2 the move back ended): true when a cycle finished.
class HeatRunStepper {
public:
    explicit HeatRunStepper(CLLDScanner& engine) : engine_(engine) {}
    bool Step();

private:
    void LampOffAfterAMinute();
    CLLDScanner& engine_;
    int step_ = 0;
};

// A move of `distance` units that the heat-run starts without waiting for the motor: the move
// table with the table-length code already in register 0x9D, full steps, no currents; the
// registers it changes besides the move's own are put back in the shadow afterwards.
bool ShuttleMove(CLLDScanner& engine, int distance);

}  // namespace tovex::lld
