// Lamp and power: the lamp switched on and off, the stand-by time and its small file, the
// scanner reset, the lamp measurement (one line of the white reference sheet through the scan
// road) and the warm-up rule behind SetTPUMode that compares two measurements.
#include <algorithm>
#include <string>
#include <vector>

#include "base/ByteFields.h"
#include "engine/CLLDScanner.h"
#include "engine/LLDShading.h"
#include "protocol/ControllerProtocol.h"

namespace tovex::lld {
namespace {

// Controls the lamp, its stand-by time and the decision that it is bright and steady enough to
// scan. SetLampMode stores the requested mode and calls WarmUp, which answers at once or reports
// that the lamp is still warming, so the caller has to ask again. The flags and Timer::One carry
// the progress from call to call. For the modes that compare, MeasuredWarmUp takes two readings
// with MeasureLamp, which borrows the scan road and puts the caller's scan back. ApplyStandby
// records the timer bits that KeepStandbyBits protects from later mode changes.
constexpr int kNoAutomaticLampOff = 255;
constexpr int kMostStandbyMinutes = 60;
constexpr const char* kStandbyFile = "\\temp\\VKX6620C.shd";
constexpr std::uint8_t kMeasuredModes[] = {0, 3, 4};
constexpr std::uint8_t kLampBothSidesMode = 4;
constexpr std::uint8_t kLampCarrierMode = 3;
constexpr std::size_t kLampGreen = 1;

}  // namespace

// Bit 7 of the lamp timer goes to 0 and then to 1, so it rises even if it was already set. The
// chain stops at the first failed write.
bool CLLDScanner::LampOn() {
    return registers_->WriteField(protocol::kRegisterLampTimer, 7, 1, 0) &&
           registers_->WriteField(protocol::kRegisterLampTimer, 7, 1, 1) &&
           registers_->WriteField(protocol::kRegisterLampTimer, 4, 2, 1) &&
           registers_->WriteField(protocol::kRegisterLampClutch, 5, 1, 1) &&
           registers_->WriteField(protocol::kRegisterMotorSelect, 2, 1, 1);
}

bool CLLDScanner::LampOff() {
    return registers_->WriteField(protocol::kRegisterLampClutch, 5, 1, 0) &&
           registers_->WriteField(protocol::kRegisterMotorSelect, 2, 1, 0);
}

std::string CLLDScanner::StandbyFilePath() {
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    // On success the length excludes the closing null; a larger value means the folder did not
    // fit. The empty path returned then makes reading fall back to the default and writing give
    // up.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::string(folder, length) + kStandbyFile;
}

int CLLDScanner::ReadStandbyFile() {
    const std::string path = StandbyFilePath();
    const HANDLE file = path.empty()
                            ? INVALID_HANDLE_VALUE
                            : CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return kDefaultStandbyMinutes;
    std::uint8_t bytes[4] = {};
    DWORD read = 0;
    const bool complete = ReadFile(file, bytes, sizeof bytes, &read, nullptr) && read == 4;
    CloseHandle(file);
    // The number is read as unsigned, so a stored negative value becomes huge and fails the limit
    // below. The bytes 0F 00 00 00 give 15 minutes.
    const std::uint32_t minutes = base::ReadLittle32(bytes, 0);
    // Anything but a whole record of a time the file can hold (the applied minutes, at most
    // 60) reads as the default.
    return complete && minutes <= kMostStandbyMinutes ? static_cast<int>(minutes)
                                                      : kDefaultStandbyMinutes;
}

namespace {

bool WriteStandbyFile(const std::string& path, int minutes) {
    if (path.empty())
        return false;
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    // The result is not needed: an existing folder makes the call fail harmlessly, and a folder
    // that is really absent shows up when the file is created.
    CreateDirectoryA(folder.c_str(), nullptr);
    // The record is written whole under a temporary name and then takes the file's place, so
    // that a reader never sees half of it.
    const std::string temporary = path + ".new";
    const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::uint8_t bytes[4];
    base::WriteLittle32(bytes, 0, static_cast<std::uint32_t>(minutes));
    DWORD written = 0;
    const bool complete = WriteFile(file, bytes, sizeof bytes, &written, nullptr) && written == 4;
    CloseHandle(file);
    // Both names lie in the same folder, so the move is a rename that replaces the old record. If
    // it fails, the temporary file is removed and the old record stays.
    if (!complete || !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Takes -1 for the time in the file, 255 for no automatic switch-off and other values from 0 as
// minutes, capped at 60. The 255 case returns before the file is written, so the file keeps its
// earlier time.
bool CLLDScanner::ApplyStandby(int minutes) {
    if (minutes == -1)
        minutes = ReadStandbyFile();
    if (minutes < 0)
        return Fail(LLD_INVALID_PARAMETER) != 0;
    if (minutes == kNoAutomaticLampOff) {
        registers_->SetShadowMarked(protocol::kRegisterLampTimer,
                                    registers_->Shadow(protocol::kRegisterLampTimer) & ~0x80);
        // Recorded here as well, so that a later scan mode does not bring the timer back through
        // its own register pairs.
        standbyBits_ =
            registers_->Shadow(protocol::kRegisterLampTimer) & protocol::kLampStandbyBits;
        return registers_->BatchWrite() || Fail(LLD_REGISTER_READ_FAILED) != 0;
    }
    minutes = std::min(minutes, kMostStandbyMinutes);
    // The timer field has four bits and takes quarters of the minutes, rounded down: 15 gives 3,
    // and the cap of 60 gives 15, the largest value that fits. Times under 4 minutes give 0.
    const bool written = registers_->WriteField(protocol::kRegisterScanSwitches, 4, 2, 2) &&
                         registers_->WriteField(protocol::kRegisterLampTimer, 0, 4,
                                                static_cast<std::uint32_t>(minutes / 4)) &&
                         LampOn();
    standbyBits_ = registers_->Shadow(protocol::kRegisterLampTimer) & protocol::kLampStandbyBits;
    // The file receives the capped minutes, not the divided field value. A failed save does not
    // change the result, as the registers already hold the time.
    WriteStandbyFile(StandbyFilePath(), minutes);
    return written || Fail(LLD_REGISTER_READ_FAILED) != 0;
}

void CLLDScanner::KeepStandbyBits() {
    // Empty means that ApplyStandby has not recorded a setting yet. Recorded bits that are all
    // zero are still a setting and are kept.
    if (!standbyBits_)
        return;
    const std::uint8_t value = registers_->Shadow(protocol::kRegisterLampTimer);
    const auto kept =
        static_cast<std::uint8_t>((value & ~protocol::kLampStandbyBits) | *standbyBits_);
    if (kept != value)
        registers_->SetShadowMarked(protocol::kRegisterLampTimer, kept);
}

bool CLLDScanner::KeepStandby(int minutes) {
    // Remembered so that ResetScanner can apply the same time again. A stored -1 makes it read the
    // file at that moment.
    standbyMinutes_ = minutes;
    return ApplyStandby(minutes);
}

bool CLLDScanner::ResetScanner() {
    const std::pair<std::uint8_t, std::uint8_t> reset[] = {
        {protocol::kRegisterReset, protocol::kTriggerValue},
        {protocol::kRegisterLampTimer, 0x1F},
        {protocol::kRegisterPowerControl, 0x1F}};
    bool done = registers_->WritePairs(reset);
    // The shadow must not keep the trigger value, or a later write made from it could start
    // another reset.
    registers_->SetShadow(protocol::kRegisterReset, 0);
    stopCounter_ = 0;
    calibrated_ = false;
    if (continuousFeed_) {
        registers_->WriteField(protocol::kRegisterFeedSetUp, 3, 2, 0);
        registers_->WriteField(protocol::kRegisterControl, 0, 1, 0);
        registers_->WriteField(protocol::kRegisterFeedControl, 5, 1, 0);
    }
    // The reset pairs overwrote the lamp timer, so the mode is applied first and the stand-by time
    // last. Each call stands before its && and therefore runs even when an earlier step failed.
    done = ApplyScanModeToHardware(1, 24, 1200) && done;
    done = ApplyStandby(standbyMinutes_) && done;
    return done;
}

int CLLDScanner::SetLampMode(std::span<const std::uint8_t, LLDLampParam::kSize> record) {
    WaitUntilMotorStops();
    std::uint8_t status = 0;
    // Read again after the wait, because the wait itself gives no result here; a motor that is
    // still running refuses the new mode before any lamp field changes.
    if (!registers_->Read(protocol::kRegisterStatus, &status))
        return Fail(LLD_REGISTER_READ_FAILED);
    if ((status & protocol::kStatusMotorRunningBit) != 0)
        return Fail(LLD_MOTOR_RUNNING);
    warmUpDone_ = false;
    const LLDLampParam lamp = LLDLampParam::Read(record);
    lampMode_ = lamp.lampMode;
    lampValue5_ = lamp.value5;
    lampValue8_ = lamp.value8;
    if (feederRequest_ == 1) {
        if (const auto empty = SensorANoSheet(); empty && *empty)
            status_ = LLD_NO_DOCUMENT;
    }
    return WarmUp(record);
}

// Scans one line and returns the mean of each colour, or nothing with status_ set. It changes the
// scan mode, the registers and the carriage position, so the steps after MeasureLines bring the
// caller's state back before the result is judged.
std::optional<CLLDScanner::LampReading> CLLDScanner::MeasureLamp(bool bothSides) {
    const std::int32_t unit = profile_.Value("UnitDpi", 0);
    const std::int32_t dpi = profile_.Value("SensorDpi", 0) / 2;
    const ProfileKey* window = profile_.FindKey("Reflection", "Window");
    if (unit <= 0 || dpi <= 0 || !window || window->Count() < 4) {
        Fail(LLD_INVALID_PARAMETER);
        return std::nullopt;
    }
    // The middle third of the window, one line of 24-bit colour.
    const std::int64_t width = std::int64_t{window->Number(2) - window->Number(0)} * dpi / unit;
    // At least 3, so that a third is at least one pixel and the averages below never divide by
    // zero.
    if (width < 3 || width > 0xFFFFFF) {
        Fail(LLD_INVALID_PARAMETER);
        return std::nullopt;
    }
    LLDScanBlock block;
    block.xResolution = static_cast<std::uint32_t>(dpi);
    block.yResolution = static_cast<std::uint32_t>(bothSides ? 2 * dpi : dpi);
    block.xStart = static_cast<std::uint32_t>(width / 3);
    block.pixels = static_cast<std::uint32_t>(width / 3);
    block.bitsPerPixel = 24;
    block.bytesPerLine = block.pixels * 3 * (bothSides ? 2 : 1);
    block.lines = 1;
    block.duplex = bothSides;

    // The caller's scan comes back afterwards; the flatbed colour mode of the measurement's
    // resolution gives its registers and row stagger.
    const LLDSavedScanRoad saved(road_);
    const bool callerContinuousFeed = continuousFeed_;
    // Taken before the measurement's mode replaces the register's shadow.
    const std::uint8_t keptControl = registers_->Shadow(protocol::kRegisterControl);
    if (!ApplyScanModeToHardware(kReflectionKind, 24, dpi)) {
        Fail(LLD_REGISTER_READ_FAILED);
        return std::nullopt;
    }
    MeasurementPlace place;
    // The lamp is measured on the white reference sheet where the carriage waits.
    place.position = std::max(profile_.Value("LockPos", 0), profile_.Value("WarmupPos", 0));
    if (const ProfileKey* staggered = profile_.Key("Staggered"))
        place.staggerOffsets = staggered->numbers;
    place.sectionDpi = dpi;
    if (bothSides)
        MarkDuplexRegisters(true);
    // Shading correction is off while measuring, so that the reading follows the lamp itself and
    // not values already corrected for it.
    registers_->SetShadowMarked(protocol::kRegisterControl,
                                static_cast<std::uint8_t>(keptControl & ~protocol::kShadingOnBit));
    registers_->SetShadowMarked(
        protocol::kRegisterScanSwitches,
        static_cast<std::uint8_t>(registers_->Shadow(protocol::kRegisterScanSwitches) &
                                  ~protocol::kCalibrationSwitchBit));
    road_.lampCheck = true;
    std::vector<std::uint8_t> line;
    const int measured = MeasureLines(block, line, place);
    road_.lampCheck = false;
    // Saved now because restoring the mode and moving the carriage may set status_ again, and the
    // measurement's own error is the one to report.
    const std::uint8_t status = status_;
    saved.Restore(road_);
    continuousFeed_ = callerContinuousFeed;
    registers_->SetShadowMarked(
        protocol::kRegisterControl,
        registers_->Shadow(protocol::kRegisterControl) | protocol::kShadingOnBit);
    if (bothSides)
        MarkDuplexRegisters(road_.block && road_.block->duplex);
    // The caller's mode, when a scan was set up, and the carriage back where pages start.
    bool restored = !road_.block || ApplyBlockMode(road_.sourceKind, *road_.block);
    restored = MoveCarriageTo(profile_.Value("LockPos", 0)) && restored;
    if (measured != 1) {
        Fail(status);
        return std::nullopt;
    }
    if (!restored) {
        Fail(LLD_REGISTER_READ_FAILED);
        return std::nullopt;
    }
    // The averages of R, G and B over the front (and the back half).
    LampReading reading;
    reading.bothSides = bothSides;
    const std::size_t sideBytes = std::size_t{block.pixels} * 3;
    for (std::size_t side = 0; side < (bothSides ? 2u : 1u); ++side) {
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint64_t sum = 0;
            // The back half follows the whole front half in the line. With 850 pixels a side, the
            // back's first green byte is at 2550 + 1 = 2551, and its mean goes to values[4]. Means
            // are rounded down.
            for (std::size_t p = 0; p < block.pixels; ++p)
                sum += line[side * sideBytes + 3 * p + k];
            reading.values[3 * side + k] = static_cast<std::uint8_t>(sum / block.pixels);
        }
    }
    return reading;
}

// One step of the warm-up for each call. It returns 1 when the lamp may be used;
// LLD_LAMP_WARMING_UP means call again, and what was reached so far stays in the flags and
// Timer::One.
int CLLDScanner::WarmUp(std::span<const std::uint8_t, LLDLampParam::kSize>) {
    auto ready = [&] {
        warmUpDone_ = true;
        warm_ = true;
        status_ = FB_NO_ERROR;
        return 1;
    };
    // Positions count from 1 as in the comments on thresholds below, so seconds(1) reads index 0.
    // Negative entries count as 0, and the result is in milliseconds.
    auto seconds = [&](std::size_t value) {
        return static_cast<DWORD>(std::max(profile_.Value("WarmUpTime", value - 1), 0)) * 1000;
    };
    if (profile_.Value("WarmUpSwitch", 0) == 0) {
        // Ready at once; a carriage left at the feeder's offset goes back first.
        if (feedSetUp_ && !ParkCarriageForCalibration())
            return Fail(status_ == FB_NO_ERROR ? std::uint8_t{LLD_REGISTER_READ_FAILED} : status_);
        return ready();
    }
    const auto lampOn = LampSignal();
    if (!lampOn)
        return Fail(LLD_REGISTER_READ_FAILED);
    if (!*lampOn) {
        LampOn();
        twentyFourVoltPhase_ = true;
        warm_ = false;
        flatbedLampSwitch_ = false;
        // A timer left from earlier use would make the 24-volt phase seem to have begun already
        // and cut it short.
        StopTimer(Timer::One);
    }
    if (lampMode_ == 0)
        flatbedLampSwitch_ = false;
    // A lamp that init found burning passes like a warm one. A pending flatbedLampSwitch_
    // overrules both and forces the wait or the measurement.
    if ((warm_ || lampFoundOn_) && !flatbedLampSwitch_)
        return ready();
    if (flatbedLampSwitch_ || !twentyFourVoltPhase_) {
        if (seconds(1) == 0)
            return ready();
        if (std::find(std::begin(kMeasuredModes), std::end(kMeasuredModes), lampMode_) !=
            std::end(kMeasuredModes))
            return MeasuredWarmUp();
        // Lamp modes that compare nothing wait for the timer and are then ready.
        const DWORD wait = seconds(flatbedLampSwitch_ ? 2 : 1);
        ArmTimer(Timer::One, wait);
        Pause(wait);
        StopTimer(Timer::One);
        flatbedLampSwitch_ = false;
        return ready();
    }
    // The 24-volt phase right after the lamp came on.
    if (!TimerArmed(Timer::One)) {
        registers_->WriteField(protocol::kRegisterLampClutch, 0, 3, 2);
        ArmTimer(Timer::One, seconds(2));
    } else if (TimerExpired(Timer::One)) {
        StopTimer(Timer::One);
        twentyFourVoltPhase_ = false;
    }
    return Fail(LLD_LAMP_WARMING_UP);
}

// Compares two readings taken value(3) seconds apart. The lamp is ready early when it is bright
// enough and no longer rising; once the time limit has run out, reaching the thresholds at
// positions 7 and 8 is enough.
int CLLDScanner::MeasuredWarmUp() {
    auto value = [&](std::size_t position) { return profile_.Value("WarmUpTime", position - 1); };
    const bool bothSides = lampMode_ == kLampBothSidesMode;
    if (lampMode_ == kLampCarrierMode)
        MarkCarrierPath();
    const auto first = MeasureLamp(bothSides);
    if (!first)
        return 0;
    Pause(static_cast<DWORD>(std::max(value(3), 0)) * 1000);
    const auto second = MeasureLamp(bothSides);
    if (!second)
        return 0;
    // Upper thresholds for the carrier and the front of both sides, lower ones otherwise; the
    // later measurement's green decides.
    const std::size_t sides = bothSides ? 2 : 1;
    // Thresholds lie in pairs, upper then lower. With both sides, below(5) holds the front's
    // green, values[1], against position 5 and the back's, values[4], against position 6; one side
    // too dark is enough for true.
    auto below = [&](std::size_t upper) {
        for (std::size_t side = 0; side < sides; ++side) {
            const bool useUpper = lampMode_ == kLampCarrierMode || (bothSides && side == 0);
            if (second->values[3 * side + kLampGreen] < value(useUpper ? upper : upper + 1))
                return true;
        }
        return false;
    };
    // The first pass sets the limit: position 11 for a lamp that is still dark by positions 9 and
    // 10, otherwise position 2 or 1. It then goes on to the tests below, so a good lamp can pass
    // in this same call.
    if (!TimerArmed(Timer::One)) {
        const std::int32_t duration = below(9)             ? value(11)
                                      : flatbedLampSwitch_ ? value(2)
                                                           : value(1);
        ArmTimer(Timer::One, static_cast<DWORD>(std::max(duration, 0)) * 1000);
        if (!ParkCarriageForCalibration())
            return Fail(status_ == FB_NO_ERROR ? std::uint8_t{LLD_REGISTER_READ_FAILED} : status_);
    } else if (TimerExpired(Timer::One)) {
        flatbedLampSwitch_ = false;
        if (below(7))
            return Fail(LLD_LAMP_LEVEL_OUT_OF_RANGE);
        warmUpDone_ = true;
        warm_ = true;
        status_ = FB_NO_ERROR;
        return 1;
    }
    if (below(5))
        return Fail(LLD_LAMP_WARMING_UP);
    bool steady = true;
    for (std::size_t side = 0; side < sides; ++side) {
        // The difference is signed, so a falling level counts as steady. With value(4) at 3, a
        // change from 200 to 202 passes and one from 200 to 203 does not.
        const int rise =
            int{second->values[3 * side + kLampGreen]} - first->values[3 * side + kLampGreen];
        steady = steady && rise < value(4);
    }
    if (!steady)
        return Fail(LLD_LAMP_WARMING_UP);
    // Stopped so that the next warm-up finds the timer unarmed and sets its own limit.
    StopTimer(Timer::One);
    warmUpDone_ = true;
    warm_ = true;
    flatbedLampSwitch_ = false;
    status_ = FB_NO_ERROR;
    return 1;
}

}  // namespace tovex::lld
