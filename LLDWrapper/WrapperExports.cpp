// The exports of the wrapper KLDV3150.dll: each forwards to the real driver's entry with its
// arguments unchanged and returns its result (0 when the entry is missing), logging the main
// calls; InitializeScanner and ReadPushButton apply the power-off policy; the exports the real
// driver does not serve answer 0. DllMain binds the real driver when the wrapper loads and
// fails the load without it. No exception leaves an export.
#include "KLDV3150Wrapper.h"
#include "WrapperLibrary.h"
#include "tovex/modules.h"

using lldwrapper::LLDEntries;
using lldwrapper::LogKind;
using lldwrapper::WrapperLibrary;

namespace {

// The first call constructs the library object, which normally happens in DllMain's attach, before
// an export can be called.
WrapperLibrary& Library() {
    return WrapperLibrary::Instance();
}

void Log(LogKind kind, const char* text) noexcept {
    try {
        // The text goes in as an argument, not as the format, so a percent sign in it is printed
        // as it is.
        Library().Log().Write(kind, "%s", text);
    } catch (...) {
        // A line that cannot be written is left out.
    }
}

// The real driver's entry called with the arguments; 0 without the binding or the entry, and 0
// (the wrapper's failure) for anything that would otherwise leave the export.
template <class Entry, class... Arguments>
int Forward(Entry LLDEntries::*entry, Arguments... arguments) noexcept {
    try {
        // Both tests are needed: the driver may be unbound, and a bound driver may lack an
        // optional entry, whose field is then null. The caller sees the same 0 in both cases as
        // for a call the driver itself failed.
        const lldwrapper::CLLDDll* driver = Library().Driver();
        if (driver == nullptr || driver->Entries().*entry == nullptr)
            return 0;
        return (driver->Entries().*entry)(arguments...);
    } catch (...) {
        return 0;
    }
}

// A forwarded call with its start, end and error lines.
template <class Entry, class... Arguments>
int ForwardLogged(const char* name, Entry LLDEntries::*entry, Arguments... arguments) {
    // Forward cannot throw, so this handler is there for the log lines around it.
    try {
        Library().Log().Write(LogKind::Information, "%s() start", name);
        const int result = Forward(entry, arguments...);
        Library().Log().Write(LogKind::Information, "%s() end %d", name, result);
        // The wrapper reads 0 as failure throughout, so a missing entry is logged as an error just
        // like a call the driver refused.
        if (result == 0)
            Library().Log().Write(LogKind::Error, "%s() error", name);
        return result;
    } catch (...) {
        return 0;
    }
}

}  // namespace

// A FALSE on attach makes Windows fail the load and then send DLL_PROCESS_DETACH, so Detach also
// has to cope with an Attach that stopped halfway. Thread notifications need no work and get TRUE.
extern "C" TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    try {
        if (reason == DLL_PROCESS_ATTACH)
            return Library().Attach(module) ? TRUE : FALSE;
        if (reason == DLL_PROCESS_DETACH)
            Library().Detach();
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// --- Life cycle: logged ---

int WINAPI FindScannerEx(const char* devicePath) {
    try {
        Library().Log().Write(LogKind::Information, "FindScannerEx(%s) start",
                              devicePath != nullptr ? devicePath : "(null)");
        const int result = Forward(&LLDEntries::FindScannerEx, devicePath);
        Library().Log().Write(LogKind::Information, "FindScannerEx() end %d", result);
        if (result == 0)
            Log(LogKind::Error, "FindScannerEx() error");
        return result;
    } catch (...) {
        return 0;
    }
}

int WINAPI InitializeDriver(void) {
    return ForwardLogged("InitializeDriver", &LLDEntries::InitializeDriver);
}

// This only passes the call on. The real driver stays loaded, and the power-off policy keeps what
// it has learned, until Detach drops both.
int WINAPI TerminateDriver(void) {
    return ForwardLogged("TerminateDriver", &LLDEntries::TerminateDriver);
}

// This does not go through ForwardLogged because the power-off policy has to run between the
// driver's success and the return. A successful call writes no end line of its own; the policy's
// lines follow the start line instead.
int WINAPI InitializeScanner(void) {
    try {
        Log(LogKind::Information, "InitializeScanner() start");
        const lldwrapper::CLLDDll* driver = Library().Driver();
        // Forward makes its own check, but the driver is also dereferenced below for the policy.
        if (driver == nullptr)
            return 0;
        const int result = Forward(&LLDEntries::InitializeScanner);
        if (result == 0) {
            Log(LogKind::Error, "InitializeScanner() error");
            return 0;
        }
        // The policy runs only after success because it questions the scanner through
        // GetScanParameter. It returns nothing, so an unsupported or unanswered power-off query
        // still leaves the driver's result in place.
        Library().PowerOff().ApplyAfterInitialize(driver->Entries());
        return result;
    } catch (...) {
        return 0;
    }
}

// Only failures are logged here. Forward and Log are both noexcept, so no try block is needed.
int WINAPI GetADFMode(BYTE* adfParam) {
    const int result = Forward(&LLDEntries::GetADFMode, adfParam);
    if (result == 0)
        Log(LogKind::Error, "GetADFMode() error");
    return result;
}

int WINAPI GetScannerAbilityEx(BYTE* ability) {
    return ForwardLogged("GetScannerAbilityEx", &LLDEntries::GetScannerAbilityEx, ability);
}

int WINAPI GetTPUMode(BYTE* lampParam) {
    return ForwardLogged("GetTPUMode", &LLDEntries::GetTPUMode, lampParam);
}

int WINAPI SetTPUMode(BYTE* lampParam) {
    return ForwardLogged("SetTPUMode", &LLDEntries::SetTPUMode, lampParam);
}

// --- Scan set-up, calibration and reading: forwarded as they are ---

int WINAPI ResetScannerParameter(int ignored) {
    // The argument is passed on despite its name; whether it matters is left to the real driver.
    return Forward(&LLDEntries::ResetScannerParameter, ignored);
}
// The record goes to the driver as it is. The policy reads its own copy through GetScanParameter,
// so this call changes nothing the wrapper remembers.
int WINAPI SetScanParameter(BYTE* scanParam) {
    return Forward(&LLDEntries::SetScanParameter, scanParam);
}
int WINAPI GetScanParameter(BYTE* scanParam) {
    return Forward(&LLDEntries::GetScanParameter, scanParam);
}
int WINAPI DoCalibration(BYTE source, BYTE level, WORD resolution) {
    return Forward(&LLDEntries::DoCalibration, source, level, resolution);
}
// StartScan is optional in the binding, so a driver without it still loads and this answers 0.
// StartScanEx, by contrast, is required.
int WINAPI StartScan(void) {
    return Forward(&LLDEntries::StartScan);
}
// The wrapper neither checks nor keeps the buffer and length, so the caller must make sure that
// they match.
int WINAPI ReadScan(int ignored, BYTE* buffer, int length) {
    return Forward(&LLDEntries::ReadScan, ignored, buffer, length);
}
int WINAPI StopScan(void) {
    return Forward(&LLDEntries::StopScan);
}
int WINAPI GetDataStatus(BYTE* dataStatus) {
    return Forward(&LLDEntries::GetDataStatus, dataStatus);
}
int WINAPI GetScannerStatus(BYTE* status) {
    return Forward(&LLDEntries::GetScannerStatus, status);
}
int WINAPI GetCalibrationStatus(BYTE* status) {
    return Forward(&LLDEntries::GetCalibrationStatus, status);
}
int WINAPI StartScanEx(BYTE* direction) {
    return Forward(&LLDEntries::StartScanEx, direction);
}
int WINAPI StopScanEx(BYTE* direction) {
    return Forward(&LLDEntries::StopScanEx, direction);
}
// This entry is not among the required ones, so 0 can also mean that the driver has no duplex
// reading.
int WINAPI DuplexReadScan(int ignored, BYTE* front, int length, BYTE* back) {
    return Forward(&LLDEntries::DuplexReadScan, ignored, front, length, back);
}

// --- Keys, display, power, gamma and mechanics ---

int WINAPI TestScanner(BYTE op, BYTE b, BYTE c, BYTE d) {
    return Forward(&LLDEntries::TestScanner, op, b, c, d);
}
int WINAPI InitialButton(int ignored) {
    return Forward(&LLDEntries::InitialButton, ignored);
}

// The policy runs before the key is read, so a time the user changes while the scanner is in use
// takes effect at the next key read, without a new InitializeScanner. Each call therefore also
// costs registry access.
int WINAPI ReadPushButton(BYTE* buttonInfo) {
    try {
        if (const lldwrapper::CLLDDll* driver = Library().Driver())
            Library().PowerOff().RefreshBeforeKeyRead(driver->Entries());
    } catch (...) {
        // The key is still read.
    }
    // This stands outside the try block so that a failing policy cannot stop the key read. Without
    // a driver, the policy is skipped and Forward answers 0.
    return Forward(&LLDEntries::ReadPushButton, buttonInfo);
}

int WINAPI SetFirstGamma(void* table, int channel, int ignored) {
    return Forward(&LLDEntries::SetFirstGamma, table, channel, ignored);
}
int WINAPI SetSecondGamma(const WORD* table, BYTE channel, int ignored) {
    return Forward(&LLDEntries::SetSecondGamma, table, channel, ignored);
}
int WINAPI SetBitmapData(BYTE* bitmap, int length) {
    return Forward(&LLDEntries::SetBitmapData, bitmap, length);
}
int WINAPI SetLCDBackLight(int on) {
    return Forward(&LLDEntries::SetLCDBackLight, on);
}
int WINAPI GetSensorStatus(BYTE* sensors) {
    return Forward(&LLDEntries::GetSensorStatus, sensors);
}
int WINAPI SwitchSolenoid(int up) {
    return Forward(&LLDEntries::SwitchSolenoid, up);
}
int WINAPI GetUsbPowerOnStatus(BYTE* on) {
    return Forward(&LLDEntries::GetUsbPowerOnStatus, on);
}

// Unlike ForwardLogged, this writes no separate error line for 0; the end line shows the result.
// The entry is optional, so 0 may also mean that the driver lacks it.
int WINAPI SetUsbPowerOnStatus(int on) {
    try {
        Log(LogKind::Information, "SetUsbPowerOnStatus() start");
        const int result = Forward(&LLDEntries::SetUsbPowerOnStatus, on);
        Library().Log().Write(LogKind::Information, "SetUsbPowerOnStatus end %d", result);
        return result;
    } catch (...) {
        return 0;
    }
}

// Logged like SetUsbPowerOnStatus, with a start and an end line but no error line, and optional in
// the same way.
int WINAPI SetSwStopButton(void) {
    try {
        Log(LogKind::Information, "SetSwStopButton() start");
        const int result = Forward(&LLDEntries::SetSwStopButton);
        Library().Log().Write(LogKind::Information, "SetSwStopButton() end %d", result);
        return result;
    } catch (...) {
        return 0;
    }
}

// --- Exports the real driver does not serve through the wrapper: 0 ---

int WINAPI GetShadingData(void*, int, int, int, int, int) {
    // The caller's buffer is left untouched, here and in the routines below, and 0 is the same
    // answer that a failed forward gives.
    return 0;
}
int WINAPI SetShadingData(void*, int, int, int, int, int) {
    return 0;
}
int WINAPI SetAGData(BYTE*) {
    return 0;
}
int WINAPI GetAGData(BYTE*) {
    return 0;
}
int WINAPI SetMaskingTable(void*) {
    return 0;
}
int WINAPI GetCarriagePosition(void*) {
    return 0;
}
int WINAPI SendLogInUserInfo(void*, int) {
    return 0;
}

// One routine under three names. All three are noexcept: an alias must state what the
// compiler knows of its target, and for a Windows DLL it knows that the routine cannot throw.
int WINAPI SetPowerOffTime(void*) noexcept {
    return 0;
}
// The alias string is the target's symbol name, and the target must be defined in this same source
// file. Renaming SetPowerOffTime or changing its linkage means updating both aliases. All three
// names share one address, so a change to the routine reaches all of them.
extern "C" TOVEX_EXPORT int WINAPI GetServiceParameter(void*) noexcept
    __attribute__((alias("SetPowerOffTime")));
extern "C" TOVEX_EXPORT int WINAPI SetServiceParameter(void*) noexcept
    __attribute__((alias("SetPowerOffTime")));

// Programs that import by number depend on these ordinals, so existing ones must not be
// renumbered. They run from 1 to 41, then jump to 100 and 101, which makes 43 exports. The null
// name marks the end and must stay last. The extern "C" also gives the const table external
// linkage, which it would otherwise lack.
extern "C" const TovexOrdinalEntry TovexOrdinalTable[] = {
    {1, "FindScannerEx"},
    {2, "InitializeDriver"},
    {3, "TerminateDriver"},
    {4, "InitializeScanner"},
    {5, "GetADFMode"},
    {6, "GetScannerAbilityEx"},
    {7, "GetTPUMode"},
    {8, "SetTPUMode"},
    {9, "ResetScannerParameter"},
    {10, "SetScanParameter"},
    {11, "GetScanParameter"},
    {12, "DoCalibration"},
    {13, "StartScan"},
    {14, "ReadScan"},
    {15, "StopScan"},
    {16, "GetDataStatus"},
    {17, "GetScannerStatus"},
    {18, "GetCalibrationStatus"},
    {19, "GetShadingData"},
    {20, "SetShadingData"},
    {21, "SetAGData"},
    {22, "GetAGData"},
    {23, "TestScanner"},
    {24, "InitialButton"},
    {25, "ReadPushButton"},
    {26, "SetFirstGamma"},
    {27, "SetSecondGamma"},
    {28, "SetMaskingTable"},
    {29, "GetCarriagePosition"},
    {30, "StartScanEx"},
    {31, "StopScanEx"},
    {32, "SetBitmapData"},
    {33, "SendLogInUserInfo"},
    {34, "SetLCDBackLight"},
    {35, "DuplexReadScan"},
    {36, "GetSensorStatus"},
    {37, "SwitchSolenoid"},
    {38, "GetUsbPowerOnStatus"},
    {39, "SetUsbPowerOnStatus"},
    {40, "SetSwStopButton"},
    {41, "SetPowerOffTime"},
    {100, "GetServiceParameter"},
    {101, "SetServiceParameter"},
    {0, nullptr},
};
