// The driver's error check after every command: CHECK CONDITION is read back as sense data and
// turned into one ISIS code by the sense table, then once more by the error-execution table,
// which also drops buffered pages the failure made useless; a hardware error reads the
// scanner's own error code once.
#include "commands/SenseAnalysis.h"

#include <atomic>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "devicecommands/DeviceErrorCodes.h"
#include "runtime/ModuleBaseName.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "object/SDK_DRIVERC.h"

using tovex::commands::LogThrowLine;

// A row with sense code 0 is only a default for its key, since AnalyzeSenseKey keeps looking for
// an exact row after it. Key 11 with 0x8000 first takes -4523 from {11, 0}, then ends with -4410.
// Keys without such a row, 3 for example, give PIX_ERR_UNKNOWN for an unlisted code.
const std::array<SenseTableRow, 42> g_SenseTable = {{
    {0, 0, -4523},       {1, 0x3700, -4523},  {2, 0x0401, -4400},  {2, 0, -4400},
    {3, 0x3600, -4791},  {3, 0x3A00, -4401},  {3, 0x6000, -4430},  {3, 0x8000, -4426},
    {3, 0x8001, -4429},  {3, 0x8002, -4426},  {3, 0x8101, -4619},  {3, 0x8102, -4710},
    {3, 0x8104, -4707},  {3, 0x8105, -4709},  {4, 0x8001, -4431},  {4, 0x8002, -4431},
    {4, 0x8003, -4431},  {4, 0x8004, -4431},  {5, 0x1A00, -4408},  {5, 0x2000, -4408},
    {5, 0x2400, -4408},  {5, 0x2500, -4408},  {5, 0x2600, -4408},  {5, 0x2C00, -4438},
    {5, 0x2C01, -4408},  {5, 0x3D00, -4408},  {5, 0x3A00, -4401},  {5, 0x5500, -4708},
    {6, 0x2900, -4400},  {6, 0x2A00, -4523},  {11, 0, -4523},      {11, 0x4500, -4523},
    {11, 0x4700, -4523}, {11, 0x4800, -4523}, {11, 0x4900, -4523}, {11, 0x8000, -4410},
    {14, 0x3B0D, -4761}, {14, 0x3B0E, -4762}, {7, 0x0100, -4433},  {7, 0x0101, -4763},
    {7, 0x0102, -4433},  {7, 0x0103, -4432},
}};

// Rows are code, erase front, erase back, replacement. Only -4709 changes, to -4707; a code
// without a row, such as -4432, passes through ErrExeProc as it is.
const std::array<ErrorExecutionRow, 20> g_ErrorExecutionTable = {{
    {-4523, 0, 0, -4523}, {-4400, 0, 0, -4400}, {-4791, 1, 1, -4791}, {-4401, 0, 0, -4401},
    {-4430, 0, 0, -4430}, {-4426, 1, 1, -4426}, {-4429, 1, 1, -4429}, {-4619, 1, 1, -4619},
    {-4710, 0, 0, -4710}, {-4707, 0, 0, -4707}, {-4709, 0, 0, -4707}, {-4431, 0, 0, -4431},
    {-4408, 0, 0, -4408}, {-4438, 0, 0, -4438}, {-4708, 0, 0, -4708}, {-4410, 0, 0, -4410},
    {-4761, 0, 0, -4761}, {-4762, 0, 0, -4762}, {-4433, 0, 0, -4433}, {-4763, 0, 0, -4763},
}};

namespace {

// Set while the hardware error code is read, so that a failure of that read does not read it
// again; one flag for the process.
std::atomic<bool> g_bReadingDiagnostics{false};

}  // namespace

// Returns only when the base class check does; every other way out is a throw. The residual count
// is cleared first, so a nonzero value belongs to the latest check.
LONG SDK_DRIVERC::CheckError(LONG code, void* request) {
    m_Commands.m_lResidualByteCount = 0;
    if (GetWriteLog() != 0 && request != nullptr) {
        const BYTE* header = static_cast<const BYTE*>(request);
        DriverLogPrintf("CheckError: iError = %d, SRB_Cmd = %d, SRB_Status = %d, SRB_HaId = %d",
                        static_cast<int>(code), header[0], header[1], header[2]);
    }
    LONG failure = 0;
    try {
        return SDKSTIPassthroughC::CheckError(code, request);
    } catch (LONG thrown) {
        // Only a check-sense failure has sense data to fetch; other codes go to the caller
        // untouched by the two tables.
        if (thrown != PIX_ERR_CHECK_SENSE)
            throw;
        failure = thrown;
    }
    SenseData sense;
    RequestSense(&sense);
    // A short transfer leaves before the tables, so the resampling state and the buffered pages
    // are kept.
    if (sense.ILI().GetBits() != 0) {
        m_Commands.m_lResidualByteCount = static_cast<LONG>(sense.dwInformationBytes().GetDword());
        throw PIX_ERR_SHORT_TRANSFER;
    }
    // AnalyzeSenseKey delivers its result by throwing, so the catch is the normal path here.
    try {
        AnalyzeSenseKey(static_cast<LONG>(sense.SenseKey().GetBits()),
                        static_cast<WORD>(sense.wSenseCodeQualifier().GetWord()));
    } catch (LONG analysed) {
        failure = analysed;
    }
    // PlaceWindow treats a window as resampling only while both of its first two entries are
    // nonzero, so a failure ends that mode.
    m_Commands.m_ReSamplingState.fill(0);
    failure = ErrExeProc(failure);
    // The exchange tests and sets the flag in one step, and only for a hardware error, so one
    // caller at a time reads the code; the others throw without reading it.
    if (failure == PIX_ERR_HARDWARE && !g_bReadingDiagnostics.exchange(true)) {
        try {
            m_Commands.m_dwHardwareErrorCode = static_cast<DWORD>(ReceiveDiagnosticResults());
        } catch (...) {
            // Without this reset, later hardware errors would never be read. The exception of the
            // read itself then replaces the hardware failure.
            g_bReadingDiagnostics = false;
            throw;
        }
        g_bReadingDiagnostics = false;
        char baseName[MAX_PATH + 1] = {};
        SDKGetModuleBaseName(baseName, sizeof baseName);
        ErrorLogPrintf(baseName, "Scanner hardware problem: %03X",
                       static_cast<unsigned>(m_Commands.m_dwHardwareErrorCode));
    }
    LogThrowLine("CheckError", 201, failure);
    throw failure;
}

// Never returns: the code found is thrown, for CheckError to catch.
void SDK_DRIVERC::AnalyzeSenseKey(LONG senseKey, WORD senseCode) {
    LONG code = PIX_ERR_UNKNOWN;
    for (const SenseTableRow& row : g_SenseTable) {
        if (row.senseKey != senseKey)
            continue;
        if (row.senseCode != 0 && row.senseCode != senseCode)
            continue;
        code = row.code;
        DriverLogPrintf(
            "AnalyzeSenseKey: iSenseKey = %X : AdditionalSenseCode = %X : ThrowCode = %d",
            static_cast<unsigned>(senseKey), static_cast<unsigned>(senseCode),
            static_cast<int>(code));
        // Only an exact match ends the search; a default may still be overridden by a later row.
        if (row.senseCode != 0)
            break;
    }
    LogThrowLine("CheckError", 76, code);
    throw code;
}

// The first row with the code decides. Pages are erased before the replacement is returned, so
// they are gone by the time CheckError throws.
LONG SDK_DRIVERC::ErrExeProc(LONG code) {
    for (const ErrorExecutionRow& row : g_ErrorExecutionTable) {
        if (row.code != code)
            continue;
        if (row.eraseFront == 1)
            DataErase(0, 1, 0);
        if (row.eraseBack == 1)
            DataErase(0, 0, 1);
        DriverLogPrintf("ErrExeProc: iError = %d -->> %d ", static_cast<int>(row.code),
                        static_cast<int>(row.replacement));
        return row.replacement;
    }
    return code;
}

// The two sides are cleared independently, each by its own nonzero argument.
void SDK_DRIVERC::DataErase(LONG, LONG front, LONG back) {
    if (front != 0)
        m_ScanSupport.m_pPageFrontImageBuffer.Clear();
    if (back != 0)
        m_ScanSupport.m_pPageBackImageBuffer.Clear();
}
