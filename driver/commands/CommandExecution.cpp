// The nine execution operations of the maker's driver and RequestSense: null arguments refused
// before the lock, the command lock, the trace of the command and its data, the timing of
// READ(10) transfers for the statistics, and the device part's call; a failure is thrown on
// after the data trace, with the lock released.
#include "commands/CommandExecution.h"

#include <algorithm>

#include "IsisErrorCodes.h"
#include "base/ThreadSafety.h"
#include "commands/CommandStatistics.h"
#include "commands/CommandTrace.h"
#include "devicecommands/SDKCmdC.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "messages/SDKMsgDataC.h"
#include "object/SDK_DRIVERC.h"

using tovex::commands::GetCdbLength;
using tovex::commands::LogThrowLine;
using tovex::commands::TraceScsiBlock;
using tovex::commands::TraceScsiBytes;

CCriticalSection& ScsiCommandLock() {
    static CCriticalSection lock;
    return lock;
}

namespace {

constexpr BYTE Read10 = 0x28;

bool TraceOn() {
    return GetWriteLog() != 0;
}

void RefuseNull(const void* pointer, int line) {
    if (pointer == nullptr) {
        LogThrowLine("SCSICmd", line, PIX_ERR_NOMEM);
        throw static_cast<LONG>(PIX_ERR_NOMEM);
    }
}

// Runs a command inside the lock: `before` (the traces of the command and of data sent),
// `device` (the device call) and, for data-in commands, `after` (the data trace), which runs
// also after a failure. A failure is thrown on once the lock is released.
template <class Before, class Device, class After>
void RunLocked(SDK_DRIVERC& driver, Before before, Device device, After after) {
    driver.EnterScsiCommand();
    LONG failure = 0;
    bool failed = false;
    try {
        before();
        device();
    } catch (LONG code) {
        failed = true;
        failure = code;
    } catch (...) {
        driver.LeaveScsiCommand();
        throw;
    }
    try {
        after();
    } catch (...) {
        driver.LeaveScsiCommand();
        throw;
    }
    driver.LeaveScsiCommand();
    if (failed)
        throw failure;
}

// The timing of a data-in command: started for READ(10) only while the recorder is on; the
// sample of a command that returned.
void StartTiming(const BYTE* cdb) {
    CCommandStatistics& statistics = CommandStatistics();
    if (statistics.IsEnabled() && cdb[0] == Read10)
        statistics.Start();
}

void EndTiming(LONG length) {
    CCommandStatistics& statistics = CommandStatistics();
    if (statistics.IsEnabled())
        statistics.AddSample(length);
}

constexpr auto Nothing = [] {};

}  // namespace

// The pair takes and gives back the command lock across two calls, which the compiler's lock
// analysis cannot follow; the callers pair them.
TOVEX_NO_THREAD_SAFETY_ANALYSIS void SDK_DRIVERC::EnterScsiCommand() {
    ScsiCommandLock().Enter();
}

TOVEX_NO_THREAD_SAFETY_ANALYSIS void SDK_DRIVERC::LeaveScsiCommand() {
    ScsiCommandLock().Leave();
}

void SDK_DRIVERC::ExecuteCmd(SDKCmdC* cdb) {
    RefuseNull(cdb, 1750);
    RunLocked(
        *this,
        [&] {
            if (TraceOn())
                TraceScsiBlock(*cdb, 0, 'N');
        },
        [&] { ExecuteCommand(*cdb); }, Nothing);
}

void SDK_DRIVERC::ExecuteRawCdb(const BYTE* cdb, LONG cdbLength) {
    RefuseNull(cdb, 1780);
    RunLocked(
        *this,
        [&] {
            if (TraceOn())
                TraceScsiBytes(cdb, cdbLength, 'N');
        },
        [&] { ExecuteRaw(cdb, cdbLength); }, Nothing);
}

void SDK_DRIVERC::ExecuteReadImage(SDKCmdC* cdb, SDKMsgDataBaseC* message, LONG length) {
    RefuseNull(cdb, 1810);
    RefuseNull(message, 1812);
    RunLocked(
        *this,
        [&] {
            if (TraceOn())
                TraceScsiBlock(*cdb, 0, 'R');
        },
        [&] {
            StartTiming(cdb->GetBuffer());
            ReadBuffer(*cdb, *message, length);
            EndTiming(length != 0 ? length : static_cast<LONG>(message->GetSize()));
        },
        [&] {
            if (!TraceOn())
                return;
            LONG shown = length != 0 ? length : static_cast<LONG>(message->GetSize());
            shown = std::min<LONG>(shown, static_cast<LONG>(message->GetCapacity()));
            TraceScsiBytes(static_cast<const BYTE*>(message->GetPtr()), shown, 'r');
        });
}

void SDK_DRIVERC::ExecuteRead(SDKCmdC* cdb, void* buffer, LONG length) {
    RefuseNull(cdb, 1850);
    RefuseNull(buffer, 1852);
    RunLocked(
        *this,
        [&] {
            if (TraceOn())
                TraceScsiBlock(*cdb, 0, 'R');
        },
        [&] {
            StartTiming(cdb->GetBuffer());
            ReadData(*cdb, buffer, length);
            EndTiming(length);
        },
        [&] {
            if (TraceOn())
                TraceScsiBytes(static_cast<const BYTE*>(buffer), length, 'r');
        });
}

void SDK_DRIVERC::ExecuteReadData(SDKCmdC* cdb, SDKCmdC* data, LONG length) {
    RefuseNull(cdb, 1890);
    RefuseNull(data, 1892);
    RunLocked(
        *this,
        [&] {
            if (TraceOn())
                TraceScsiBlock(*cdb, 0, 'R');
        },
        [&] {
            StartTiming(cdb->GetBuffer());
            ReadCommand(*cdb, *data, length);
            EndTiming(length != 0 ? length : data->GetSize());
        },
        [&] {
            if (TraceOn())
                TraceScsiBlock(*data, length, 'r');
        });
}

void SDK_DRIVERC::ExecuteRawRead(const BYTE* cdb, void* buffer, LONG length) {
    RefuseNull(cdb, 1930);
    RefuseNull(buffer, 1932);
    RunLocked(
        *this,
        [&] {
            if (TraceOn())
                TraceScsiBytes(cdb, GetCdbLength(cdb), 'R');
        },
        [&] {
            StartTiming(cdb);
            ReadRaw(cdb, buffer, length);
            EndTiming(length);
        },
        [&] {
            if (TraceOn())
                TraceScsiBytes(static_cast<const BYTE*>(buffer), length, 'r');
        });
}

void SDK_DRIVERC::ExecuteWrite(SDKCmdC* cdb, const void* buffer, LONG length) {
    RefuseNull(cdb, 1970);
    RefuseNull(buffer, 1972);
    RunLocked(
        *this,
        [&] {
            if (TraceOn()) {
                TraceScsiBlock(*cdb, 0, 'W');
                TraceScsiBytes(static_cast<const BYTE*>(buffer), length, 'w');
            }
        },
        [&] { WriteData(*cdb, buffer, length); }, Nothing);
}

void SDK_DRIVERC::ExecuteWriteData(SDKCmdC* cdb, SDKCmdC* data, LONG length) {
    RefuseNull(cdb, 2010);
    RefuseNull(data, 2012);
    RunLocked(
        *this,
        [&] {
            if (TraceOn()) {
                TraceScsiBlock(*cdb, 0, 'W');
                TraceScsiBlock(*data, length, 'w');
            }
        },
        [&] { WriteCommand(*cdb, *data, length); }, Nothing);
}

void SDK_DRIVERC::ExecuteRawWrite(const BYTE* cdb, const void* buffer, LONG length) {
    RefuseNull(cdb, 2050);
    RefuseNull(buffer, 2052);
    RunLocked(
        *this,
        [&] {
            if (TraceOn()) {
                TraceScsiBytes(cdb, GetCdbLength(cdb), 'W');
                TraceScsiBytes(static_cast<const BYTE*>(buffer), length, 'w');
            }
        },
        [&] { WriteRaw(cdb, buffer, length); }, Nothing);
}

void SDK_DRIVERC::RequestSense(SDKCmdC* sense) {
    RefuseNull(sense, 2090);
    WriteDriverLog("SCSI: R: RequestSense: 03 00 00 00 0E 00");
    GetSenseData(*sense);
    if (TraceOn())
        TraceScsiBlock(*sense, 0, 'r');
}
