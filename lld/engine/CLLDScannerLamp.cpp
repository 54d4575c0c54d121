// Lamp and power: the lamp switched on and off, the stand-by time and its small file, the
// scanner reset, and the warm-up rule behind SetTPUMode as far as it needs no measurement.
#include <algorithm>
#include <string>

#include "base/ByteFields.h"
#include "engine/CLLDScanner.h"
#include "protocol/ControllerProtocol.h"

namespace tovex::lld {
namespace {

constexpr std::uint8_t kRegisterLampTimer = 0x03;  // bit 7 automatic lamp-off, bits 0-3 time
constexpr std::uint8_t kRegisterStandbyMode = 0x05;
constexpr std::uint8_t kRegisterPowerControl = 0xA2;
constexpr int kNoAutomaticLampOff = 255;
constexpr int kMostStandbyMinutes = 60;
constexpr const char* kStandbyFile = "\\temp\\VKX6620C.shd";
constexpr std::uint8_t kMeasuredModes[] = {0, 3, 4};

}  // namespace

bool CLLDScanner::LampOn() {
    return registers_->WriteField(kRegisterLampTimer, 7, 1, 0) &&
           registers_->WriteField(kRegisterLampTimer, 7, 1, 1) &&
           registers_->WriteField(kRegisterLampTimer, 4, 2, 1) &&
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
    const std::uint32_t minutes = base::ReadLittle32(bytes, 0);
    // Anything but a whole record of a time the scanner can hold reads as the default.
    return complete && minutes <= kNoAutomaticLampOff ? static_cast<int>(minutes)
                                                      : kDefaultStandbyMinutes;
}

namespace {

bool WriteStandbyFile(const std::string& path, int minutes) {
    if (path.empty())
        return false;
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    CreateDirectoryA(folder.c_str(), nullptr);
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::uint8_t bytes[4];
    base::WriteLittle32(bytes, 0, static_cast<std::uint32_t>(minutes));
    DWORD written = 0;
    const bool complete = WriteFile(file, bytes, sizeof bytes, &written, nullptr) && written == 4;
    CloseHandle(file);
    return complete;
}

}  // namespace

bool CLLDScanner::ApplyStandby(int minutes) {
    if (minutes == -1)
        minutes = ReadStandbyFile();
    if (minutes < 0)
        return Fail(LLD_INVALID_PARAMETER) != 0;
    if (minutes == kNoAutomaticLampOff) {
        registers_->SetShadowMarked(kRegisterLampTimer,
                                    registers_->Shadow(kRegisterLampTimer) & ~0x80);
        return registers_->BatchWrite() || Fail(LLD_REGISTER_READ_FAILED) != 0;
    }
    minutes = std::min(minutes, kMostStandbyMinutes);
    const bool written =
        registers_->WriteField(kRegisterStandbyMode, 4, 2, 2) &&
        registers_->WriteField(kRegisterLampTimer, 0, 4, static_cast<std::uint32_t>(minutes / 4)) &&
        LampOn();
    WriteStandbyFile(StandbyFilePath(), minutes);
    return written || Fail(LLD_REGISTER_READ_FAILED) != 0;
}

bool CLLDScanner::ResetScanner() {
    const std::pair<std::uint8_t, std::uint8_t> reset[] = {
        {protocol::kRegisterReset, protocol::kTriggerValue},
        {kRegisterLampTimer, 0x1F},
        {kRegisterPowerControl, 0x1F}};
    bool done = registers_->WritePairs(reset);
    registers_->SetShadow(protocol::kRegisterReset, 0);
    stopCounter_ = 0;
    calibrated_ = false;
    if (continuousFeed_) {
        registers_->WriteField(0x9F, 3, 2, 0);
        registers_->WriteField(protocol::kRegisterControl, 0, 1, 0);
        registers_->WriteField(0x0A, 5, 1, 0);
    }
    done = ApplyScanModeToHardware(1, 24, 1200) && done;
    done = ApplyStandby(standbyMinutes_) && done;
    return done;
}

int CLLDScanner::SetLampMode(std::span<const std::uint8_t, LLDLampParam::kSize> record) {
    WaitUntilMotorStops();
    std::uint8_t status = 0;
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

int CLLDScanner::WarmUp(std::span<const std::uint8_t, LLDLampParam::kSize>) {
    auto ready = [&] {
        warmUpDone_ = true;
        warm_ = true;
        status_ = FB_NO_ERROR;
        return 1;
    };
    auto seconds = [&](std::size_t value) {
        return static_cast<DWORD>(std::max(profile_.Value("WarmUpTime", value - 1), 0)) * 1000;
    };
    if (profile_.Value("WarmUpSwitch", 0) == 0)
        return ready();
    const auto lampOn = LampSignal();
    if (!lampOn)
        return Fail(LLD_REGISTER_READ_FAILED);
    if (!*lampOn) {
        LampOn();
        twentyFourVoltPhase_ = true;
        warm_ = false;
        flatbedLampSwitch_ = false;
        StopTimer(Timer::One);
    }
    if (lampMode_ == 0)
        flatbedLampSwitch_ = false;
    if ((warm_ || lampFoundOn_) && !flatbedLampSwitch_)
        return ready();
    if (flatbedLampSwitch_ || !twentyFourVoltPhase_) {
        if (seconds(1) == 0)
            return ready();
        if (std::find(std::begin(kMeasuredModes), std::end(kMeasuredModes), lampMode_) !=
            std::end(kMeasuredModes)) {
            // Comparing the lamp's light needs a measuring scan, which the scan road brings.
            OutputDebugStringA("KLDV3150: SetTPUMode: the lamp measurement is not built yet\n");
            return Fail(LLD_INVALID_PARAMETER);
        }
        // Lamp modes that compare nothing wait for the timer and are then ready.
        const DWORD wait = seconds(flatbedLampSwitch_ ? 2 : 1);
        ArmTimer(Timer::One, wait);
        Sleep(wait);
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

}  // namespace tovex::lld
