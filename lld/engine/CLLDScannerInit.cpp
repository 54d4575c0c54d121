// Bringing the scanner up: InitializeScanner's steps, applying a scan mode or a section to the
// hardware, choosing the motor, and finding the scanner again after it was unplugged.
#include <cstdio>

#include "engine/CLLDScanner.h"
#include "protocol/ControllerProtocol.h"

namespace tovex::lld {
namespace {

// Takes the scanner from an unknown state to one with a set scan mode, motor and carriage
// position, and finds it again on another port. InitializeScannerCore ends an old batch, checks
// for a pending power-on, applies profile settings, lights the lamp and parks the carriage. The
// profile supplies lists of register pairs, which the apply methods send to the USB block, the
// registers and the AFE in that order before the clock is set. Register pairs gather in a shadow
// until a batch write. The lamp state noted here later lets WarmUp skip its wait.
constexpr int kFlatbedSource = 1;
constexpr int kInitBits = 24;
constexpr int kInitResolution = 1200;
constexpr int kHomeAndLockMove = 3;
constexpr unsigned kLastPort = 127;

// USB-block register 0x10 for the system clock in MHz.
std::uint8_t ClockCode(std::int32_t megahertz) {
    switch (megahertz) {
        case 24:
            return 10;
        case 30:
            return 11;
        case 40:
            return 12;
        case 48:
            return 13;
        case 60:
            return 14;
        default:
            // A clock outside the list still gets a code, while ClockSelect returns nothing: 50
            // writes 0xAB here and leaves the register 0x0B field alone.
            return 0xAB;
    }
}

// Register 0x0B bits 5-7 for the clock; nothing for a clock without a code.
std::optional<unsigned> ClockSelect(std::int32_t megahertz) {
    switch (megahertz) {
        case 12:
        case 24:
            return 0;
        case 30:
            return 1;
        case 40:
            return 2;
        case 48:
            return 3;
        case 60:
            return 4;
        default:
            return std::nullopt;
    }
}

}  // namespace

bool CLLDScanner::WriteClockSetUp() {
    const std::int32_t clock = profile_.Value("SystemClock", 0);
    bool written = usb_->SetAndWrite(protocol::kUsbClockCode, ClockCode(clock)) &&
                   usb_->SetAndWrite(protocol::kUsbTransferSetUp, protocol::kUsbTransferSetUpValue);
    // For 48 MHz ClockCode gives 13 and ClockSelect 3, which lands in bits 5-7 as 0x60. The write
    // stands before the && so that it is tried even after a failed USB write.
    if (const auto select = ClockSelect(clock))
        written = registers_->WriteField(protocol::kRegisterClock, 5, 3, *select) && written;
    return written;
}

// Has the profile fill its USB, register and AFE lists for the mode, then sends them. When
// ApplyScanMode returns false nothing is written and the answer is still true, so true alone does
// not prove that the registers changed.
bool CLLDScanner::ApplyScanModeToHardware(int source, int bitsPerPixel, int resolution) {
    WaitUntilMotorStops();
    // Nothing below waits: the mode's transfers take one turn.
    const UsbScanPort::Turn turn(port_);
    profile_.ClearRegisterLists();
    if (!profile_.ApplyScanMode(source, bitsPerPixel, resolution))
        return true;
    bool written = true;
    for (const ProfileKey* key : profile_.UsbList())
        written = written && usb_->ApplyPairsAndWrite(key->numbers);
    // The USB keys above go out one by one and stop at the first failure; the register pairs are
    // gathered first and leave together in the batch.
    for (const ProfileKey* key : profile_.RegList())
        registers_->ApplyPairs(key->numbers);
    // The mode's pairs may touch the lamp timer register, so the bits recorded by ApplyStandby go
    // back in before the batch is sent.
    KeepStandbyBits();
    written = written && registers_->BatchWrite();
    for (const ProfileKey* key : profile_.AfeList())
        afe_->ApplyPairs(key->numbers);
    written = written && afe_->BatchWrite() && WriteClockSetUp();
    usb_->TestSpeed();
    written =
        written && registers_->ReadRun(protocol::kRegisterFirst, protocol::kRegistersReadBack);
    profile_.ClearRegisterLists();
    return written;
}

// Sends one named profile section without the register lists and without waiting for the motor. A
// key missing from the section is skipped and does not count as a failure, but the clock is set in
// either case as long as the writes succeed.
bool CLLDScanner::ApplySectionDirectly(const char* name) {
    bool written = true;
    if (const ProfileKey* usb = profile_.FindKey(name, "Usb"))
        written = usb_->ApplyPairsAndWrite(usb->numbers);
    if (const ProfileKey* reg = profile_.FindKey(name, "Reg")) {
        registers_->ApplyPairs(reg->numbers);
        KeepStandbyBits();
        written = written && registers_->BatchWrite();
    }
    if (const ProfileKey* afe = profile_.FindKey(name, "Afe"))
        written = written && afe_->ApplyPairsAndWrite(afe->numbers);
    return written && WriteClockSetUp() &&
           registers_->ReadRun(protocol::kRegisterFirst, protocol::kRegistersReadBack);
}

bool CLLDScanner::SelectMotor(Motor motor) {
    WaitUntilMotorStops();
    const UsbScanPort::Turn turn(port_);
    // Both select bits are set first (3), then only the wanted one stays: 1 for the flatbed, 2 for
    // the feeder. Bit 2 of the same register belongs to the lamp, see LampOn.
    const bool written = registers_->WriteField(protocol::kRegisterMotorSelect, 0, 2, 3) &&
                         registers_->WriteField(protocol::kRegisterMotorSelect, 0, 2,
                                                motor == Motor::Flatbed ? 1 : 2);
    profile_.ApplyInit(motor == Motor::Flatbed ? LLDProfile::MotorKeys::Flatbed
                                               : LLDProfile::MotorKeys::Feeder);
    motor_ = motor;
    return written;
}

bool CLLDScanner::ReconnectIfNeeded() {
    // This tests whether an answer came at all, not what it says: a scanner that reports no
    // pending power-on is still connected.
    if (PowerOnPending())
        return true;
    ClosePort();
    for (unsigned port = 0; port <= kLastPort; ++port) {
        char path[32];
        std::snprintf(path, sizeof path, "\\\\.\\Usbscan%u", port);
        // A port that opens may belong to another device, so the identity must match too;
        // otherwise it is closed again before the next number is tried.
        if (ReopenPort(path) && IdentityMatches()) {
            registers_->RefreshPacketSize();
            // Key polling ends when the scanner goes away; it starts again with the scanner.
            RestartPollingIfEnded();
            return true;
        }
        ClosePort();
    }
    return false;
}

int CLLDScanner::InitializeScannerCore() {
    // A batch left running (continuous feeding) ends here; the carriage goes to its lock.
    if (road_.running)
        EndScanRoad();
    feedSetUp_ = false;
    scanning_ = false;
    continuousFeed_ = false;
    pendingCarriageReturn_ = false;
    stopRequested_ = false;

    // Tool mode: the home sensor must come and go, each within the key's seconds.
    if (rawMode_ && profile_.Value("HomeSensorDetectOnInitializaion", 0) != 0) {
        // The key's first number switches the check on and its second is the limit in seconds: 1,
        // 30 gives 30000 ms, counted afresh for each of the two sensor states.
        const DWORD limit =
            static_cast<DWORD>(profile_.Value("HomeSensorDetectOnInitializaion", 1)) * 1000;
        for (bool wanted : {true, false}) {
            ArmTimer(Timer::One, limit);
            for (;;) {
                const auto home = HomeSensor();
                if (home && *home == wanted)
                    break;
                if (TimerExpired(Timer::One))
                    return Fail(LLD_HOME_SENSOR_TIMEOUT);
                Pause(10);
            }
        }
    }
    if (profile_.Value("CustomMotorPhaseTableEnable", 0) != 0) {
        registers_->WriteField(protocol::kRegisterDirection, 4, 1, 1);
        registers_->WriteField(protocol::kRegisterMemoryMode, 5, 1, 1);
        registers_->SetAndWrite(protocol::kRegisterPhaseTimingA, 0);
        registers_->SetAndWrite(protocol::kRegisterPhaseTimingB, 15);
        LoadPhaseTable(2, Motor::Flatbed);
    }
    WaitUntilMotorStops();
    stopHandled_ = false;
    stopCounter_ = 0;

    // Read before LampOn and the power-on section can change the lamp, since the answer decides
    // below whether it was already burning.
    const auto lampWasOn = LampSignal();
    const auto pending = PowerOnPending();
    // No answer is a failure; an answer of false means the scanner kept its power and needs no
    // PowerOn section.
    if (!pending)
        return Fail(LLD_POWER_ON_FAILED);
    const bool poweredOn = *pending;
    if (poweredOn) {
        if (!ApplySectionDirectly("PowerOn"))
            return Fail(LLD_POWER_ON_FAILED);
        usb_->TestSpeed();
        if (!usb_->HighSpeed())
            usb_->SetAndWrite(protocol::kUsbBusSetUp, 4);
    }

    // An unreadable jam sensor makes the result 0 but the remaining steps still run. A jam is
    // reported through status_ while the result stays 1.
    int result = 1;
    const auto jammed = Jammed();
    if (!jammed) {
        status_ = LLD_REGISTER_READ_FAILED;
        result = 0;
    } else if (*jammed) {
        status_ = LLD_PAPER_JAM;
        ResetScanner();
    } else {
        status_ = FB_NO_ERROR;
    }

    profile_.ApplyInit();
    SelectMotor(Motor::Flatbed);
    LampOn();
    // Only a lamp that was seen burning on a scanner without a fresh power-on counts as found on;
    // an unreadable lamp signal is treated like a dark lamp.
    if (poweredOn || !lampWasOn || !*lampWasOn) {
        warm_ = false;
        lampFoundOn_ = false;
    } else {
        lampFoundOn_ = true;
    }
    ApplyScanModeToHardware(kFlatbedSource, kInitBits, kInitResolution);
    calibrated_ = false;

    if (!rawMode_) {
        SetMoveType(kHomeAndLockMove);
        const int lockPosition = profile_.Value("LockPos", 0);
        const auto home = HomeSensor();
        bool parked = false;
        // Already at home: the move to the lock must also release the home sensor, which proves
        // that the carriage really moved.
        if (home && *home) {
            const auto stillHome = MoveAndWait(lockPosition) ? HomeSensor() : std::nullopt;
            parked = stillHome && !*stillHome;
        } else if (home) {
            // Away from home: search backwards, hence the negative distance in profile units,
            // until the sensor reports home, then go to the lock. If the sensor could not be read,
            // neither branch runs and parked stays false.
            const int unitDpi = profile_.Value("UnitDpi", 0, 1200);
            parked = SelectSensor(protocol::kSelectHome) &&
                     MoveCarriageCore(-kHomeSearchInches * unitDpi) && WaitForHome(kHomeWait) &&
                     MoveAndWait(lockPosition);
        }
        SetMoveType(0);
        if (!parked) {
            IdleMotorOutputs();
            return Fail(LLD_CARRIAGE_HOME_FAILED);
        }
    }

    // With paper in the feeder its motor is chosen for a while, so that a leftover sheet can be
    // fed out if the profile asks for it. The flatbed motor is selected again below in either
    // case.
    if (const auto documentSet = DocumentSet(); documentSet && *documentSet) {
        usb_->WriteTwo(23, 0x8B, 0x09);
        registers_->SetAndWrite(protocol::kRegisterEngineMode, 2);
        registers_->WriteField(protocol::kRegisterMemoryMode, 6, 1, 1);
        registers_->WriteField(protocol::kRegisterFeedControl, 5, 1, 1);
        registers_->SetAndWrite(protocol::kRegisterDocumentSet,
                                registers_->Shadow(protocol::kRegisterDocumentSet) & ~0x28);
        SelectMotor(Motor::Feeder);
        SensorBNoSheet();
        if (profile_.Value("FeedOutPapersOnInitializaion", 0) != 0)
            FeedOutLeftoverSheet();
    }
    SelectMotor(Motor::Flatbed);
    usb_->TestSpeed();
    registers_->SetUpBuffer1200();
    if (!rawMode_)
        IdleMotorOutputs();
    return result;
}

}  // namespace tovex::lld
