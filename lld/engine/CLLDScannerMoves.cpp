// Carriage, motor and feeder moves: the slope and step count of a move, waiting for it, the
// motor phase tables, the feed-out of a leftover sheet and the feeder's state.
#include <algorithm>
#include <vector>

#include "engine/CLLDScanner.h"
#include "engine/LLDMotorSlope.h"
#include "engine/LLDScanComputations.h"
#include "protocol/ControllerProtocol.h"

namespace tovex::lld {
namespace {

// Slope entries per group-size step: a table has 255 << code entries, so code 0 gives 255 and code
// 2 gives 1020 entries, or 2040 bytes.
constexpr unsigned kSlopeUnit = 255;
constexpr unsigned kMoveTable = 4;
// The remaining step count goes out as three bytes, so 24 bits bound the length of a move.
constexpr std::int64_t kMostMicrosteps = 0xFFFFFF;
constexpr std::uint32_t kInitialMoveResolution = 1200;

// One row for each step type. Values times spacing is 64 in every row, so each type fills the same
// span of two-byte entries, the coarser ones with wider gaps.
struct PhaseTable {
    const char* flatbedKey;
    const char* feederKey;
    unsigned values;
    unsigned spacing;
};

// The row index is the step type code, and 1 << code is its step factor: row 2 is quarter step
// with factor 4. Keep the order. Only row 2 has different keys for the two motors.
constexpr PhaseTable kPhaseTables[] = {
    {"CustomMotorPhaseTableFullStep", "CustomMotorPhaseTableFullStep", 4, 16},
    {"CustomMotorPhaseTableHalfStep", "CustomMotorPhaseTableHalfStep", 8, 8},
    {"FBCustomMotorPhaseTableQuarterStep", "ADFCustomMotorPhaseTableQuarterStep", 16, 4},
    {"CustomMotorPhaseTableEighthStep", "CustomMotorPhaseTableEighthStep", 32, 2},
};

}  // namespace

// Picks the speed table, the step type, the group-size code and whether the feeder's phase table
// must be loaded first. An empty step type leaves the register as it stands. Type 0 and unknown
// types share the default, the only case that honours moveStepOverride_.
CLLDScanner::MoveSetUp CLLDScanner::SetUpForMoveType(int type) const {
    auto step = [&](std::size_t index) { return profile_.Value("MotorStep", index); };
    switch (type) {
        case 1:
            return {profile_.Key("ADFHomeToScanWindow"), std::nullopt, 0, false};
        case 2:
            return {profile_.Key("ADFFeedOut"), step(2), 2, true};
        case 3:
            return {profile_.Key("HomeToLockSpeed"), 1, 0, false};
        case 4:
            return {profile_.Key("SolenoidSpeed"), step(1), 2, true};
        case 5:
            return {profile_.Key("ADFPickupRollerDown1"), step(3), 2, true};
        case 6:
            return {profile_.Key("ADFPickupRollerDown2"), step(3), 2, true};
        case 7:
            return {profile_.Key("ADFPickupRollerUp"), step(4), 2, true};
        default:
            return {profile_.MotorTable(kMoveTable), moveStepOverride_.value_or(step(0)), 2, false};
    }
}

// Builds the whole table in memory and writes it in one go. Places without a value stay zero, as
// they do for a missing or short key. A step type without a row is refused before anything is
// written.
bool CLLDScanner::LoadPhaseTable(int stepType, Motor motor) {
    if (stepType < 0 || stepType >= static_cast<int>(std::size(kPhaseTables)))
        return false;
    const PhaseTable& table = kPhaseTables[stepType];
    const ProfileKey* key =
        profile_.Key(motor == Motor::Flatbed ? table.flatbedKey : table.feederKey);
    std::array<std::uint8_t, protocol::kPhaseTableBytes> bytes{};
    for (unsigned i = 0; key != nullptr && i < table.values && i < key->Count(); ++i) {
        const auto value = static_cast<std::uint16_t>(key->Number(i));
        // Low byte first, `spacing` entries apart: at half step (spacing 8) value 3 goes to bytes
        // 48 and 49.
        bytes[2 * i * table.spacing] = static_cast<std::uint8_t>(value);
        bytes[2 * i * table.spacing + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return registers_->MemoryWrite(protocol::kPhaseTable, bytes.data(), bytes.size());
}

// Starts a move and returns without waiting for its end; MoveAndWait does the waiting. The sign of
// the distance gives the direction. Its unit is half a full step, which is why the microstep count
// below is halved.
bool CLLDScanner::MoveCarriageCore(int distance) {
    // The move changes these shared registers for itself. Their shadows are saved so that a later
    // batch write for a scan does not carry the move's settings.
    const std::uint8_t keptRegisters[] = {protocol::kRegisterDirection,
                                          protocol::kRegisterFeedControl,
                                          protocol::kRegisterTableCode, 0x67, 0x68};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> kept;
    for (std::uint8_t reg : keptRegisters)
        kept.emplace_back(reg, registers_->Shadow(reg));
    auto restore = [&] {
        for (const auto& [reg, value] : kept)
            registers_->SetShadowMarked(reg, value);
    };

    const MoveSetUp setUp = SetUpForMoveType(moveType_);
    std::array<int, 4> speeds{};
    // The override counts for type 0 alone, so speeds left by MoveWithSpeeds cannot leak into
    // feeder or solenoid moves.
    if (moveType_ == 0 && moveTableOverride_) {
        speeds = *moveTableOverride_;
    } else {
        // A table without its four values is refused before anything divides by them.
        if (setUp.table == nullptr || setUp.table->Count() < 4)
            return Fail(LLD_INVALID_PARAMETER) != 0;
        for (std::size_t i = 0; i < 4; ++i)
            speeds[i] = setUp.table->Number(i);
    }
    const unsigned entries = kSlopeUnit << setUp.code;
    auto slope = LLDMotorSlope::Create(entries, speeds[0], speeds[1], speeds[2], speeds[3]);
    if (!slope)
        return Fail(LLD_INVALID_PARAMETER) != 0;

    // Waits before taking the port's turn, so the wait does not hold it. No saved register has
    // been changed yet, so the returns up to here need no restore(); the ones after the changes
    // below do.
    if (!WaitUntilMotorStops())
        return Fail(LLD_MOTOR_RUNNING) != 0;
    // From here to the start nothing waits: the move's transfers take one turn.
    const UsbScanPort::Turn turn(port_);
    // The move currents of the scan's resolution (the running scan's, else the one set up,
    // else the 1200-dpi colour mode the initialisation applies); the solenoid keeps the
    // current its switch loaded.
    if (moveType_ != kSolenoidMove) {
        LLDScanBlock block;
        if (road_.running)
            block = road_.current;
        else if (road_.block)
            block = *road_.block;
        else
            block.yResolution = kInitialMoveResolution;
        SetMotorCurrents(block, motor_ == Motor::Feeder);
    }
    std::uint8_t direction = registers_->Shadow(protocol::kRegisterDirection);
    std::int64_t units = distance;
    if (units < 1) {
        direction |= protocol::kDirectionBackwardBit;
        units = -units;
    } else {
        direction &= ~protocol::kDirectionBackwardBit;
    }
    direction &= ~0x01;
    registers_->SetShadowMarked(protocol::kRegisterDirection, direction);
    registers_->SetShadowMarked(protocol::kRegisterFeedControl,
                                registers_->Shadow(protocol::kRegisterFeedControl) & ~0x20);
    // The code sits in bits 1 to 3: code 2 becomes 0x04.
    registers_->SetShadowMarked(
        protocol::kRegisterTableCode,
        static_cast<std::uint8_t>((registers_->Shadow(protocol::kRegisterTableCode) & ~0x0E) |
                                  (setUp.code << 1)));
    if (setUp.feederPhaseTable && !LoadPhaseTable(2, Motor::Feeder)) {
        restore();
        return Fail(LLD_REGISTER_READ_FAILED) != 0;
    }
    // The step type sits in the top three bits: type 2 becomes 0x40, and the low five bits are
    // kept.
    if (setUp.stepType)
        registers_->SetShadowMarked(
            protocol::kRegisterStepType,
            static_cast<std::uint8_t>((registers_->Shadow(protocol::kRegisterStepType) & 0x1F) |
                                      ((*setUp.stepType & 7) << 5)));
    // Taken from the shadow and not from setUp, so it is also right for a move that left the step
    // type alone. 0x40 gives type 2 and factor 4.
    const unsigned stepFactor = 1u << ((registers_->Shadow(protocol::kRegisterStepType) >> 5) & 7);
    const unsigned divider = 1u << (registers_->Shadow(protocol::kRegisterStepDivider) & 7);
    // The mode's line divisor paces moves as it paces scans.
    slope->SetTiming(profile_.Value("SystemClock", 0, 60), LineDivisor(*registers_), stepFactor,
                     divider);

    std::vector<std::uint16_t> timerValues(entries);
    // The return value is the length of the acceleration in table entries; it limits the groups
    // below.
    const unsigned accelerating = slope->Convert(timerValues, -1);
    std::vector<std::uint8_t> bytes(2 * entries);
    for (unsigned i = 0; i < entries; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(timerValues[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(timerValues[i] >> 8);
    }

    // 100 units at quarter step (factor 4) make 200 microsteps.
    const std::int64_t microsteps = units * stepFactor / 2;
    if (microsteps > kMostMicrosteps) {
        restore();
        return Fail(LLD_INVALID_PARAMETER) != 0;
    }
    const std::int64_t groupSize = std::int64_t{1} << setUp.code;
    // Acceleration and braking take equal numbers of whole groups, and neither may pass half the
    // way. With 200 microsteps, groups of 4 and a long slope: (200 - 2) / 2 = 99, and 99 / 4 gives
    // 24 groups.
    const std::int64_t groups = std::max<std::int64_t>(
        1, std::min<std::int64_t>(accelerating, (microsteps + microsteps % 2 - 2) / 2) / groupSize);
    // What is left between the two slopes: 200 - 2 * 4 * 24 = 8. The floors of 1 keep both counts
    // from reaching zero, so a very short move is stretched to one group each way plus one step, 9
    // microsteps with groups of 4.
    const std::int64_t remaining = std::max<std::int64_t>(1, microsteps - 2 * groupSize * groups);

    // The register holds one byte. The slope has 255 << code entries, so an acceleration that
    // stays inside it gives at most 255 groups.
    registers_->SetShadowMarked(protocol::kRegisterAccelerationGroups,
                                static_cast<std::uint8_t>(std::min<std::int64_t>(groups, 0xFF)));
    registers_->SetValue(protocol::kRegisterRemainingSteps, 3,
                         static_cast<std::uint32_t>(remaining));
    registers_->SetShadowMarked(protocol::kRegisterDirection,
                                registers_->Shadow(protocol::kRegisterDirection) | 0x18);
    // The order is essential: the slope table and the batched registers must be in the device
    // before the start trigger, and a failure in either keeps the motor from being started.
    const bool started =
        registers_->MemoryWrite(protocol::MotorTableAddress(kMoveTable), bytes.data(),
                                static_cast<std::uint32_t>(bytes.size())) &&
        registers_->BatchWrite() &&
        registers_->SetAndWrite(protocol::kRegisterStart, protocol::kTriggerValue);
    // Runs whether or not the start succeeded, since the shadows hold the move's values in both
    // cases.
    restore();
    if (!started)
        return Fail(LLD_REGISTER_READ_FAILED) != 0;
    return true;
}

// Uses Timer::Zero, so a caller must not have that timer armed for something else. A timeout
// reports the motor as still running; it is not stopped here.
bool CLLDScanner::MoveAndWait(int distance) {
    if (!MoveCarriageCore(distance))
        return false;
    ArmTimer(Timer::Zero, kMotorStopWait);
    for (;;) {
        const auto running = MotorRunning();
        if (!running)
            return Fail(LLD_REGISTER_READ_FAILED) != 0;
        // Looked at before the timer, so a move that ends just as the time runs out still counts
        // as done.
        if (!*running)
            return true;
        if (TimerExpired(Timer::Zero))
            return Fail(LLD_MOTOR_RUNNING) != 0;
        Pause(10);
    }
}

// Moves with the caller's speeds in place of the profile's, at the step type the device is set to
// now. All three slope values must be positive; the distance may have either sign.
bool CLLDScanner::MoveWithSpeeds(int distance, int gamma, int minimumSpeed, int speed) {
    if (gamma <= 0 || minimumSpeed <= 0 || speed <= 0)
        return Fail(LLD_INVALID_PARAMETER) != 0;
    if (profile_.Value("CustomMotorPhaseTableEnable", 0) != 0) {
        const bool written = registers_->WriteField(protocol::kRegisterDirection, 4, 1, 1) &&
                             registers_->WriteField(protocol::kRegisterMemoryMode, 5, 1, 1) &&
                             registers_->SetAndWrite(protocol::kRegisterPhaseTimingA, 0) &&
                             registers_->SetAndWrite(protocol::kRegisterPhaseTimingB, 15);
        if (!written)
            return Fail(LLD_REGISTER_READ_FAILED) != 0;
    }
    std::uint8_t stepRegister = 0;
    std::uint8_t motorSelect = 0;
    if (!registers_->Read(protocol::kRegisterStepType, &stepRegister) ||
        !registers_->Read(protocol::kRegisterMotorSelect, &motorSelect))
        return Fail(LLD_REGISTER_READ_FAILED) != 0;
    // The top three bits, as in MoveCarriageCore. Passing the type on as the override makes the
    // move keep it instead of taking the profile's MotorStep.
    const int stepType = (stepRegister >> 5) & 7;
    moveStepOverride_ = stepType;
    // The motor passed here matters only for step type 2, the one row with separate flatbed and
    // feeder keys.
    if ((motorSelect & 3) == 1)
        LoadPhaseTable(2, Motor::Flatbed);
    else
        LoadPhaseTable(stepType, stepType == 2 ? Motor::Feeder : Motor::Flatbed);
    // MoveCarriageCore looks at the table override only for move type 0.
    SetMoveType(0);
    // Same order as the arguments of LLDMotorSlope::Create; the one speed fills both of the last
    // two places.
    moveTableOverride_ = std::array<int, 4>{gamma, minimumSpeed, speed, speed};
    return MoveAndWait(distance);
}

// Sets up clutch, sensor, currents and motor select, then makes three short moves. The clean-up at
// the end also runs when a step has failed, so later moves find move type 0 again.
bool CLLDScanner::SwitchSolenoid(bool toChute) {
    // Cleared first so that the end can tell whether a move has already named its error; only if
    // none has is the general read failure set.
    status_ = FB_NO_ERROR;
    SetMoveType(kSolenoidMove);
    bool done = registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 1) &&
                SelectSensor(protocol::kSelectHome);
    WaitUntilMotorStops();
    // The solenoid's motor current, a 2-bit code, into both current registers.
    const auto current =
        static_cast<std::uint8_t>((profile_.Value("ChassisMoveMotorCurrent", 1) & 3) << 4);
    for (std::uint8_t reg : {std::uint8_t{0x80}, std::uint8_t{0xAC}})
        registers_->SetShadowMarked(reg, (registers_->Shadow(reg) & ~0x30) | current);
    registers_->SetShadowMarked(protocol::kRegisterWatchdogArm,
                                registers_->Shadow(protocol::kRegisterWatchdogArm) | 0x70);
    registers_->SetShadowMarked(protocol::kRegisterMotorHold,
                                registers_->Shadow(protocol::kRegisterMotorHold) | 0x80);
    done = done && registers_->BatchWrite() &&
           registers_->WriteField(protocol::kRegisterMotorSelect, 0, 2, 2);
    // Three moves; the middle one, with the solenoid engaged, moves it.
    const std::size_t first = toChute ? 7 : 4;
    auto value = [&](std::size_t i) { return profile_.Value("SolenoidSpeed", first + i); };
    done = done && MoveAndWait(value(0)) &&
           registers_->WriteField(protocol::kRegisterMotorSelect, 3, 1, 1) &&
           registers_->WriteField(protocol::kRegisterMotorSelect, 0, 2, 2) &&
           MoveAndWait(value(1)) && registers_->WriteField(protocol::kRegisterMotorSelect, 3, 1, 0);
    if (done && !toChute) {
        // The last move away from the chute runs with bit 3 of this register set; the kept value
        // goes back afterwards so that later moves and scans are paced as before.
        const std::uint8_t kept = registers_->Shadow(protocol::kRegisterLineDivisor);
        done = registers_->WriteField(protocol::kRegisterLineDivisor, 3, 1, 1) &&
               MoveAndWait(value(2)) &&
               registers_->SetAndWrite(protocol::kRegisterLineDivisor, kept);
    } else if (done) {
        done = MoveAndWait(value(2));
    }
    if (profile_.Value("SWControlClutch", 0) == 1)
        registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 0);
    SetMoveType(0);
    if (!rawMode_)
        IdleMotorOutputs();
    if (!done && status_ == FB_NO_ERROR)
        status_ = LLD_REGISTER_READ_FAILED;
    return done;
}

// Moves only when the sensor could be read and reports a sheet. It returns true in every case, so
// the result says nothing about whether the sheet came out.
bool CLLDScanner::FeedOutLeftoverSheet() {
    const auto noSheet = SensorBNoSheet();
    if (noSheet && !*noSheet) {
        WaitUntilMotorStops();
        SetMoveType(kFeedOutMove);
        const auto secondPath = SecondPathSelected();
        registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 0);
        if (secondPath && *secondPath) {
            SelectSensor(protocol::kSelectHome);
            MoveAndWait(profile_.Value("ADFFeedOut", 7));
            registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 1);
        } else {
            MoveAndWait(profile_.Value("ADFFeedOut", 8));
            registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 1);
            const auto trayEmpty = SensorANoSheet();
            // The pick-up roller is raised only when the tray is known to be empty; an unreadable
            // sensor counts as not empty and leaves the roller where it is.
            if (trayEmpty && *trayEmpty) {
                SelectSensor(protocol::kSelectHome);
                SetMoveType(kPickUpRollerUpMove);
                MoveAndWait(profile_.Value("ADFPickupRollerUp", 4));
            }
        }
    }
    SetMoveType(0);
    return true;
}

// The result says only whether the sensor could be read, not whether the sheet was moved. The
// distance is the number CheckSheet uses as its jam limit, so a sheet of the longest length
// allowed there is carried through.
bool CLLDScanner::FeedThroughAfterScan() {
    SetMoveType(kFeedOutMove);
    const auto noSheet = SensorBNoSheet();
    if (noSheet && !*noSheet) {
        MoveCarriageCore(profile_.Value("ADFDimension", 3));
        WaitUntilMotorStops();
    }
    SetMoveType(0);
    return noSheet.has_value();
}

// Returns 1 with the findings in the caller's record, or the result of Fail. The order decides
// which cause is reported: connection, moving motor, open cover, then the sheet sensors.
int CLLDScanner::FeederState(std::span<std::uint8_t, LLDAdfParam::kSize> record) {
    // During a continuous scan the answer is given without touching the device, so the running
    // feed is not disturbed.
    if (continuousFeed_ && road_.running) {
        record[LLDAdfParam::kDocumentStatusOffset] = LLDAdfParam::ADF_DOCUMENT_PRESENT;
        return 1;
    }
    if (!ReconnectIfNeeded())
        return Fail(LLD_REGISTER_READ_FAILED);
    WaitUntilMotorStops();
    const auto jammed = Jammed();
    // Neither branch returns: the cause is put into status_ and the checks go on. After a jam the
    // scanner is reset and the feeder must be set up again.
    if (!jammed) {
        status_ = LLD_REGISTER_READ_FAILED;
    } else if (*jammed) {
        status_ = LLD_PAPER_JAM;
        ResetScanner();
        feedSetUp_ = false;
    }
    // The result of the wait above is not used, so this is the check that catches a motor still
    // turning, also after the reset.
    const auto running = MotorRunning();
    if (!running)
        return Fail(LLD_REGISTER_READ_FAILED);
    if (*running)
        return Fail(LLD_MOTOR_RUNNING);
    registers_->WriteField(protocol::kRegisterFeedControl, 5, 1, 1);
    const auto documentSet = DocumentSet();
    // An unreadable sensor is entered as 0, not as an error, unlike the cover and tray sensors
    // below.
    record[LLDAdfParam::kDocumentSetOffset] = documentSet && *documentSet ? 1 : 0;
    const auto cover = CoverClosed();
    if (!cover)
        return Fail(LLD_REGISTER_READ_FAILED);
    if (!*cover)
        return Fail(FB_ADF_COVER_OPEN);
    const auto trayEmpty = SensorANoSheet();
    if (!trayEmpty)
        return Fail(LLD_REGISTER_READ_FAILED);
    feederRequest_ = record[LLDAdfParam::kRequestOffset];
    const auto pathEmpty = SensorBNoSheet();
    registers_->WriteField(protocol::kRegisterFeedControl, 5, 1, 0);
    if (feederRequest_ == 2 || feederRequest_ == 3)
        record[LLDAdfParam::kDocumentStatusOffset] = LLDAdfParam::ADF_DOCUMENT_PRESENT;
    // Requests 2 and 3 answer "present" whatever the sensors say. Higher ones leave the status
    // byte as the caller set it. Only 0 and 1 go on to the sensors' findings.
    if (feederRequest_ > 1)
        return 1;
    // A sheet in the tray or still in the paper path counts. The tray reading is known here, while
    // an unreadable path sensor counts as an empty path.
    const bool sheet = !*trayEmpty || (pathEmpty && !*pathEmpty);
    if (sheet) {
        record[LLDAdfParam::kDocumentStatusOffset] = LLDAdfParam::ADF_DOCUMENT_PRESENT;
        return 1;
    }
    // A business-card set-up answers "no document" once; after that the caller's byte stays.
    if (road_.block && road_.block->businessCard) {
        if (cardEmptyAnswered_)
            return 1;
        cardEmptyAnswered_ = true;
    }
    record[LLDAdfParam::kDocumentStatusOffset] = LLDAdfParam::ADF_NO_DOCUMENT;
    return 1;
}

}  // namespace tovex::lld
