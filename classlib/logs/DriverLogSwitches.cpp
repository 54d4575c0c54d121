// The process-wide switches of the driver log and the debug image dump.
//
// They are written when a driver opens and read by every thread that logs, so they are atomic
// values; nothing else orders them.
#include "logs/DriverLogSwitches.h"

#include <atomic>

#include "image/DebugImageDump.h"
#include "windows.h"

namespace {
std::atomic<WORD> writeLogSwitch{0};
std::atomic<WORD> logTimeModeSwitch{0};
std::atomic<bool> writeImageSwitch{false};
}  // namespace

void SetDriverLogSwitches(WORD writeLog, WORD logTimeMode, bool writeImage) {
    writeLogSwitch.store(writeLog, std::memory_order_relaxed);
    logTimeModeSwitch.store(logTimeMode, std::memory_order_relaxed);
    writeImageSwitch.store(writeImage, std::memory_order_relaxed);
}

WORD GetWriteLog() {
    return writeLogSwitch.load(std::memory_order_relaxed);
}

WORD GetLogTimeMode() {
    return logTimeModeSwitch.load(std::memory_order_relaxed);
}

bool IsWriteImageOn() {
    return writeImageSwitch.load(std::memory_order_relaxed);
}

void ReadDriverLogSwitches(LPCSTR section) {
    // The bare name makes the profile functions look in the Windows folder.
    constexpr LPCSTR kSettingsFile = "setscan.ini";
    auto writeLog = static_cast<WORD>(GetPrivateProfileIntA(section, "WriteLog", 0, kSettingsFile));
    auto logTimeMode =
        static_cast<WORD>(GetPrivateProfileIntA(section, "LogTimeMode", 0, kSettingsFile));
    bool writeImage = GetPrivateProfileIntA(section, "WriteImage", 0, kSettingsFile) != 0;
    SetDriverLogSwitches(writeLog, logTimeMode, writeImage);
    if (writeImage) {
        ClearDebugImageName();
    }
}
