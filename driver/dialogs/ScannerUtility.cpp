// The scanner utility's start.
#include "dialogs/ScannerUtility.h"

#include <string>

#include "runtime/UnexpectedException.h"
#include "files/MakerFolder.h"
#include "logs/DriverLog.h"
#include "tovex/export.h"

namespace {

// Finds the shared folder, starts the utility from it and lets the process run on its own. A
// missing folder and a failed start are both logged and still answer 0, so the caller can't tell
// them from success. The exported function turns an escaping exception into a result.
constexpr const char* UtilityProgram = "utility.exe";

// A system error in HRESULT form: 0x80070000 and its low 16 bits.
unsigned HresultOf(DWORD error) {
    // Error 2 becomes 0x80070002, while 0 stays 0 and so doesn't turn into a failure code.
    return error > 0 ? 0x80070000u | (error & 0xFFFFu) : error;
}

}  // namespace

namespace {

LONG RunScannerUtility() {
    char folder[MAX_PATH] = {};
    const LONG found = GetMakerFolder(folder, sizeof folder, kSharedFilesFolderKind, 0);
    if (found != 0) {
        DriverLogPrintf(
            "SDKRunScannerUtility: no shared folder (error %d); utility.exe not started",
            static_cast<int>(found));
        return 0;
    }
    // No separator is added, so the folder text must already end in one.
    const std::string program = std::string(folder) + UtilityProgram;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &process)) {
        DriverLogPrintf("CreateProcess (utility.exe) error 0x%x", HresultOf(GetLastError()));
        return 0;
    }
    // Closing both handles doesn't stop the utility; keeping them would leak them in the host
    // process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

}  // namespace

// Nothing but a result leaves the export.
extern "C" TOVEX_EXPORT LONG SDKRunScannerUtility(LONG_PTR, LONG_PTR) noexcept {
    try {
        return RunScannerUtility();
    } catch (...) {
        return SDKAnswerCurrentException("SDKRunScannerUtility");
    }
}
