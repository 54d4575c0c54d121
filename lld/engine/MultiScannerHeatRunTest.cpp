// The heat-run test: starting and stopping it, the test thread (MultiScannerHeatRunTest) with
// its scanner slots and cycle loop, the test step of one engine and the shuttle move.
#include "engine/MultiScannerHeatRunTest.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "LLDProfile.h"
#include "UsbScanPort.h"
#include "engine/CLLDScanner.h"
#include "engine/LLDMotorSlope.h"
#include "engine/LLDScanComputations.h"
#include "protocol/ControllerProtocol.h"

namespace tovex::lld {
namespace {

constexpr DWORD kThreadStack = 4096;
// Every wait of the thread is bounded (the motor waits at 20 s, transfers, one pass interval),
// so an abandoned test ends well within this.
constexpr DWORD kThreadEndWait = 120000;
constexpr unsigned kMostPorts = 128;
constexpr unsigned kMoveTable = 4;
constexpr unsigned kSlopeUnit = 255;
constexpr int kFlatbedSource = 1;
constexpr int kTestBits = 8;
constexpr int kTestResolution = 150;
constexpr unsigned kSensorOne = 1;
constexpr std::int64_t kMostMicrosteps = 0xFFFFFF;

// A scanner the test drives: its own transport and engine.
struct Slot {
    // Members are destroyed in reverse order, so the stepper goes before the engine it refers to
    // and the engine before its port, also when an exception unwinds the thread. Keep this order
    // of declaration.
    std::unique_ptr<UsbScanPort> port;
    std::unique_ptr<CLLDScanner> engine;
    std::unique_ptr<HeatRunStepper> stepper;
    bool active = false;
    bool done = false;
};

// The first two HardwareID pairs (product, vendor) of the profile.
bool MatchesFirstTwoPairs(const LLDProfile& profile, const UsbScanPort& port) {
    // A missing key matches nothing, and an odd number at the end is ignored: with three numbers
    // only the pair at 0 and 1 is compared.
    const ProfileKey* ids = profile.Key("HardwareID");
    for (std::size_t i = 0; ids != nullptr && i < 4 && i + 1 < ids->Count(); i += 2) {
        if (ids->Number(i) == port.ProductId() && ids->Number(i + 1) == port.VendorId())
            return true;
    }
    return false;
}

// The slots whose scanner at "\\.\usbscan<i>" opens and matches; an engine only for those.
std::vector<Slot> OpenSlots() {
    LLDProfile profile;
    profile.Load();
    profile.ApplyInit();
    const int wanted = profile.Value("NumberOfHeatRunScanner", 0);
    // The value becomes a vector size, so a negative setting is raised to 0 before the cast to
    // unsigned and a large one is cut to kMostPorts. Without the setting there are no slots at
    // all.
    const unsigned count = static_cast<unsigned>(std::clamp<int>(wanted, 0, kMostPorts));
    std::vector<Slot> slots(count);
    for (unsigned i = 0; i < count; ++i) {
        Slot& slot = slots[i];
        slot.port = std::make_unique<UsbScanPort>();
        const std::string path = "\\\\.\\usbscan" + std::to_string(i);
        // A port that does not open leaves its slot inactive and without an engine, so slot i
        // still stands for port i. Code that uses the engine must check `active` first.
        if (!slot.port->Open(path.c_str()))
            continue;
        if (!MatchesFirstTwoPairs(profile, *slot.port)) {
            slot.port->Close();
            continue;
        }
        slot.engine = std::make_unique<CLLDScanner>(*slot.port);
        // The stepper keeps a reference to the engine. The engine lives on the heap, so moving the
        // slot or the vector leaves that reference valid.
        slot.stepper = std::make_unique<HeatRunStepper>(*slot.engine);
        slot.active = true;
    }
    return slots;
}

// One step of an active slot, with the flatbed motor selected first.
bool StepSlot(Slot& slot) {
    slot.engine->SelectMotor(CLLDScanner::Motor::Flatbed);
    return slot.stepper->Step();
}

}  // namespace

HeatRunTest& HeatRunTest::Instance() {
    static HeatRunTest test;
    return test;
}

HeatRunTest::~HeatRunTest() {
    Abandon();
}

bool HeatRunTest::ThreadRuns() const {
    std::lock_guard guard(lock_);
    return threadRuns_;
}

int HeatRunTest::StartOrStop(std::uint8_t c, std::uint8_t d) {
    // Clearing a finished test is all this call does; a new test needs one more call.
    if (state_.load() == kFinished) {
        state_ = kIdleOrRunning;
        return 1;
    }
    std::lock_guard guard(lock_);
    if (threadRuns_) {
        int idle = kIdleOrRunning;
        // The exchange succeeds only from kIdleOrRunning, so a kFinished that the thread has set
        // in the meantime is not overwritten by the stop request.
        state_.compare_exchange_strong(idle, kStopRequested);
        return 1;
    }
    if (!mayStart_)
        return 1;
    // Waiting with the lock held cannot deadlock here: threadRuns_ is false, so the thread has
    // already been through its last locked section in Finish.
    if (thread_ != nullptr) {
        // The last test's thread has ended (it said so under the lock); only its handle is left.
        WaitForSingleObject(thread_, kThreadEndWait);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    mayStart_ = false;
    // An earlier Abandon leaves this flag set, and the new test would then end after its first
    // pass. The flag and the counters must have their values before the thread is created, as Run
    // reads them without the lock.
    abandon_ = false;
    passes_ = 0;
    // The count ends at 1, not 0: c = 0 and d = 2 give 3, and two completed cycles bring it to 1.
    // With c = d = 0 it starts at 1, so the loop makes a single pass.
    remaining_ = c * 256 + d + 1;
    threadRuns_ = true;
    thread_ = CreateThread(nullptr, kThreadStack, ThreadBody, this, 0, nullptr);
    if (thread_ == nullptr) {
        // Without a thread nobody will call Finish, so the flags are put back here and a later
        // call can try again.
        threadRuns_ = false;
        mayStart_ = true;
    }
    return 1;
}

void HeatRunTest::Abandon() {
    HANDLE thread = nullptr;
    {
        // The handle is taken out under the lock, but the wait happens after its release, because
        // the thread needs the same lock in Finish before it can end. Taking it out also makes
        // this call the one that closes it.
        std::lock_guard guard(lock_);
        abandon_ = true;
        thread = thread_;
        thread_ = nullptr;
    }
    if (thread == nullptr)
        return;
    if (WaitForSingleObject(thread, kThreadEndWait) != WAIT_OBJECT_0)
        OutputDebugStringA("KLDV3150: the heat-run thread did not end\n");
    CloseHandle(thread);
}

DWORD WINAPI HeatRunTest::ThreadBody(LPVOID test) {
    auto* self = static_cast<HeatRunTest*>(test);
    // No exception may leave the thread function. Finish runs after a failure too; otherwise
    // threadRuns_ would stay true and no further test could start.
    try {
        self->Run();
    } catch (...) {
        OutputDebugStringA("KLDV3150: the heat-run test failed\n");
    }
    self->Finish();
    return 0;
}

void HeatRunTest::Run() {
    std::vector<Slot> slots = OpenSlots();
    const auto active = [&] {
        return std::count_if(slots.begin(), slots.end(), [](const Slot& s) { return s.active; });
    };
    const bool anyScanner = active() > 0;
    // The cycle loop: at least one pass, until a stop is asked for or the count runs out. With
    // no scanner no cycle ever completes, so it runs until stopped.
    do {
        for (Slot& slot : slots) {
            // `done` stays set until all active scanners have it. A faster scanner goes on
            // shuttling while it waits for the slower ones, so one counted cycle can cover several
            // of its own.
            if (slot.active && StepSlot(slot))
                slot.done = true;
        }
        // all_of is also true when no slot is active. anyScanner keeps the count from falling on
        // each pass in that case.
        const bool allDone =
            anyScanner && std::all_of(slots.begin(), slots.end(),
                                      [](const Slot& s) { return !s.active || s.done; });
        if (allDone) {
            if (remaining_.load() > 1)
                --remaining_;
            for (Slot& slot : slots)
                slot.done = false;
        }
        ++passes_;
        Sleep(kPassInterval);
    } while (state_.load() != kStopRequested && remaining_.load() != 1 && !abandon_.load());

    // A stop: each scanner finishes the cycle it is in.
    if (state_.load() == kStopRequested) {
        // A scanner leaves the loop as soon as its step reports a finished cycle. An abandon cuts
        // this short, since it does not wait for cycles to finish.
        while (active() > 0 && !abandon_.load()) {
            for (Slot& slot : slots) {
                if (slot.active && StepSlot(slot))
                    slot.active = false;
            }
            Sleep(kPassInterval);
        }
    }
    // Engines before their transports.
    for (Slot& slot : slots) {
        slot.stepper.reset();
        slot.engine.reset();
    }
}

void HeatRunTest::Finish() {
    // Only a count that ran out gives kFinished. A test stopped or abandoned with, say, 5
    // remaining returns to idle, which also clears the stop request, so the next call can start a
    // new test directly.
    state_ = remaining_.load() == 1 ? kFinished : kIdleOrRunning;
    std::lock_guard guard(lock_);
    threadRuns_ = false;
    mayStart_ = true;
}

void HeatRunStepper::LampOffAfterAMinute() {
    // The timer is armed once, in step 0, and polled by the later steps, so the lamp goes off in
    // the first pass that finds it expired.
    if (engine_.TimerExpired(CLLDScanner::Timer::Zero))
        engine_.LampOff();
}

bool HeatRunStepper::Step() {
    // Each call does one short piece of work and returns without waiting for the motor, which lets
    // one thread serve all the slots. Step 0 runs once; after it step_ alternates between 1 and 2.
    switch (step_) {
        case 0:
            engine_.ApplyScanModeToHardware(kFlatbedSource, kTestBits, kTestResolution);
            engine_.ArmTimer(CLLDScanner::Timer::Zero, HeatRunTest::kLampOffAfter);
            ShuttleMove(engine_, HeatRunTest::kShuttleDistance);
            step_ = 1;
            return false;
        case 1: {
            LampOffAfterAMinute();
            const auto running = engine_.MotorRunning();
            // Only a definite "running" holds the step back; an empty result goes on as if the
            // motor had stopped.
            if (running && *running)
                return false;
            step_ = 2;
            engine_.Registers().WriteField(protocol::kRegisterMotorSelect, 6, 2, kSensorOne);
            ShuttleMove(engine_, -HeatRunTest::kShuttleDistance);
            return true;
        }
        default:
            LampOffAfterAMinute();
            step_ = 1;
            ShuttleMove(engine_, HeatRunTest::kShuttleDistance);
            return false;
    }
}

bool ShuttleMove(CLLDScanner& engine, int distance) {
    LLDRegisters& registers = engine.Registers();
    const std::uint8_t keptRegisters[] = {
        protocol::kRegisterDirection, protocol::kRegisterFeedControl,
        protocol::kRegisterMotorProfileA, protocol::kRegisterMotorProfileB};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> kept;
    // The values must be read before the first change below, since restore() writes exactly these
    // back to the shadow.
    for (std::uint8_t reg : keptRegisters)
        kept.emplace_back(reg, registers.Shadow(reg));
    auto restore = [&] {
        for (const auto& [reg, value] : kept)
            registers.SetShadowMarked(reg, value);
    };

    const ProfileKey* table = engine.Profile().MotorTable(kMoveTable);
    // The table is checked before any register is touched, so this return and the one after Create
    // need no restore().
    if (table == nullptr || table->Count() < 4)
        return engine.Fail(LLD_INVALID_PARAMETER) != 0;
    const unsigned code = (registers.Shadow(protocol::kRegisterTableCode) >> 1) & 7;
    // The code doubles the table length with each step: code 0 gives 255 entries, code 3 gives
    // 2040 and code 7 gives 32640.
    const unsigned entries = kSlopeUnit << code;
    auto slope = LLDMotorSlope::Create(entries, table->Number(0), table->Number(1),
                                       table->Number(2), table->Number(3));
    if (!slope)
        return engine.Fail(LLD_INVALID_PARAMETER) != 0;

    // In 64 bits even the most negative int can be negated without overflow. A distance of 0
    // counts as backward.
    std::int64_t units = distance;
    std::uint8_t direction = registers.Shadow(protocol::kRegisterDirection);
    if (units < 1) {
        direction |= protocol::kDirectionBackwardBit;
        units = -units;
    } else {
        direction &= ~protocol::kDirectionBackwardBit;
    }
    registers.SetShadowMarked(protocol::kRegisterDirection, direction & ~0x01);
    registers.SetShadowMarked(
        protocol::kRegisterFeedControl,
        registers.Shadow(protocol::kRegisterFeedControl) & ~protocol::kFeederPathBit);
    registers.SetShadowMarked(protocol::kRegisterStepType,
                              registers.Shadow(protocol::kRegisterStepType) & 0x1F);  // full steps
    const unsigned divider = 1u << (registers.Shadow(protocol::kRegisterStepDivider) & 7);
    slope->SetTiming(engine.Profile().Value("SystemClock", 0, 60), LineDivisor(registers), 1,
                     divider);

    std::vector<std::uint16_t> timerValues(entries);
    const unsigned accelerating = slope->Convert(timerValues, -1);
    std::vector<std::uint8_t> bytes(2 * entries);
    for (unsigned i = 0; i < entries; ++i) {
        // Each value is stored low byte first, whatever the byte order of the host.
        bytes[2 * i] = static_cast<std::uint8_t>(timerValues[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(timerValues[i] >> 8);
    }
    const std::int64_t microsteps = units / 2;  // full steps: m = 1
    // The step count is written as three bytes below, so a larger one would not fit. The shadow
    // has already been changed here, hence the restore().
    if (microsteps > kMostMicrosteps) {
        restore();
        return engine.Fail(LLD_INVALID_PARAMETER) != 0;
    }
    const std::int64_t groupSize = std::int64_t{1} << code;
    // Speeding up and slowing down take equal shares, so each gets at most half the move, less a
    // small rest. For 14040 units microsteps is 7020 and the limit (7020 - 2) / 2 = 3509. With
    // groupSize 8 and 1000 accelerating steps that makes 125 groups, and 7020 - 2 x 8 x 125 = 5020
    // steps remain. Very short moves still get one group and one remaining step.
    const std::int64_t groups = std::max<std::int64_t>(
        1, std::min<std::int64_t>(accelerating, (microsteps + microsteps % 2 - 2) / 2) / groupSize);
    const std::int64_t remaining = std::max<std::int64_t>(1, microsteps - 2 * groupSize * groups);
    registers.SetShadowMarked(protocol::kRegisterAccelerationGroups,
                              static_cast<std::uint8_t>(std::min<std::int64_t>(groups, 0xFF)));
    registers.SetValue(protocol::kRegisterRemainingSteps, 3, static_cast<std::uint32_t>(remaining));
    registers.SetShadowMarked(protocol::kRegisterDirection,
                              registers.Shadow(protocol::kRegisterDirection) | 0x18);
    // The order matters: the slope table and the registers have to be in place before the start
    // trigger. The && chain stops at the first failure, so the motor is not triggered with a table
    // or registers that were not written.
    const bool started =
        registers.MemoryWrite(protocol::MotorTableAddress(kMoveTable), bytes.data(),
                              static_cast<std::uint32_t>(bytes.size())) &&
        registers.BatchWrite() &&
        registers.SetAndWrite(protocol::kRegisterStart, protocol::kTriggerValue);
    // This comes after the writes, on success and failure alike, so that the move itself uses the
    // changed values and later operations find the former ones in the shadow.
    restore();
    if (!started)
        return engine.Fail(LLD_REGISTER_READ_FAILED) != 0;
    return true;
}

}  // namespace tovex::lld
