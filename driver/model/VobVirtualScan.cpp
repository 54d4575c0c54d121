// The model's road to the scanner: every command goes to the virtual scanner QorVSTarsin.dll,
// which answers a result code (and sense data on a check condition); the commands it does not
// carry out itself come back through the driver's call-backs to the driver class's own
// transport. Also the opening and closing of the virtual scanner, the model's completion check
// of its own transport, the error notice and the text translation the virtual scanner asks for.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "commands/SenseAnalysis.h"
#include "devicecommands/DeviceErrorCodes.h"
#include "devicecommands/SDKCmdC.h"
#include "files/MakerFolder.h"
#include "helpers/CSectionLock.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "messages/SDKMsgDataC.h"
#include "model/SDK_VobC.h"
#include "object/lifecycle/DriverList.h"
#include "runtime/IsisRuntime.h"
#include "runtime/ModuleBaseName.h"
#include "runtime/SDKDriverContextGuardC.h"
#include "tovex/export.h"

using tovex::commands::LogThrowLine;

namespace {

constexpr const char* SourceName = "VobVirtualScan";
constexpr LONG SenseLength = VS_SENSE_DATA_LENGTH;

// The driver whose virtual scanner is open (for SDKLocalize), and the lock under which it is
// changed and used: a close or a destruction waits for a translation that uses it.
CCriticalSection g_csCurrentDriver;
SDK_VobC* g_pCurrentDriver TOVEX_GUARDED_BY(g_csCurrentDriver) = nullptr;

void SetCurrentDriver(SDK_VobC* driver) {
    CSectionLock lock(&g_csCurrentDriver);
    g_pCurrentDriver = driver;
}

// Clears the current driver only when it is `driver`.
void ForgetCurrentDriver(const SDK_VobC* driver) {
    CSectionLock lock(&g_csCurrentDriver);
    if (g_pCurrentDriver == driver)
        g_pCurrentDriver = nullptr;
}

// Keep the diagnostic read (itself a command that can fail with a hardware error) from starting
// again on the same thread: one for the plain failures, one for the sense-data failures.
std::atomic<bool> g_bReadingDiagnosticsPlain{false};
std::atomic<bool> g_bReadingDiagnosticsSense{false};

// A line of the memory map, through the driver log.
int WINAPI MemoryMapLine(LPCSTR line) {
    WriteDriverLog(line);
    return 0;
}

// The one driver-log line of an open's own failure, then the throw.
[[noreturn]] void OpenFailure(int line) {
    DriverLogPrintf("%s(%d) : PIX_ERR_UNKNOWN", SourceName, line);
    throw PIX_ERR_UNKNOWN;
}

DWORD Length(LONG length) {
    return length > 0 ? static_cast<DWORD>(length) : 0u;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and closing

std::string SDK_VobC::VirtualScannerPath() {
    char folder[MAX_PATH] = {};
    // The folder look-up's answer is not examined: without a folder the path has none.
    GetMakerFolder(folder, sizeof folder, kMakerFolderKind, 0);
    char baseName[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(baseName, sizeof baseName);
    return std::string(folder) + baseName + "\\QorVSTarsin.dll";
}

void SDK_VobC::OpenVirtualScanner() {
    if (m_VirtualScan.m_bVirtualScannerOpen.load(std::memory_order_acquire))
        return;
    CSectionLock lock(&m_VirtualScan.m_csOpen);
    if (m_VirtualScan.m_bVirtualScannerOpen.load(std::memory_order_acquire))
        return;
    SetCurrentDriver(this);
    QorVSTarsinBinding& binding = m_VirtualScan.m_Binding;
    const std::string path = VirtualScannerPath();
    // A library that cannot be loaded throws -4702 after its message box (Load never answers
    // null).
    binding.Load(path.c_str());
    // A missing export throws -4703 after its message box.
    if (!binding.Bind())
        OpenFailure(480);
    if (binding.CreateVirtualScan() == 0)
        OpenFailure(490);
    m_VirtualScan.m_bCreated = true;
    VSInformation information{};
    information.ExecWriteCallback = &SDK_VobC::VirtualScanWriteCallback;
    information.ExecReadCallback = &SDK_VobC::VirtualScanReadCallback;
    information.ExecNoneCallback = &SDK_VobC::VirtualScanNoneCallback;
    information.pContext = this;
    information.dwMaximumTransfer = m_Commands.m_MaxTransferBytes;
    information.dwSize = sizeof information;
    // Terminated within its bytes whatever the device gave.
    std::memcpy(information.cDeviceName, m_Vob.m_StiDeviceName.data(),
                std::min(sizeof information.cDeviceName, m_Vob.m_StiDeviceName.size()));
    information.cDeviceName[sizeof information.cDeviceName - 1] = '\0';
    information.bSimulated = IsSimulated() ? 1 : 0;
    information.WarmUpCallback = &SDK_VobC::VirtualScanWarmUpCallback;
    information.pWarmUpContext = this;
    if (binding.SetDriverInformationEx(&information) == 0)
        OpenFailure(520);
    binding.SetNotifyErrorInfo(&SDK_VobC::VirtualScannerErrorCallback, this);
    binding.SetSimulationMode(information.bSimulated);
    m_VirtualScan.m_bVirtualScannerOpen.store(true, std::memory_order_release);
}

void SDK_VobC::CloseVirtualScanner() {
    try {
        ObjectPosition(0);
    } catch (LONG) {
        // The unload's failure does not keep the virtual scanner open.
    }
    m_VirtualScan.m_Binding.DestroyVirtualScan();
    m_VirtualScan.m_bCreated = false;
    ForgetCurrentDriver(this);
    m_VirtualScan.m_bVirtualScannerOpen.store(false, std::memory_order_release);
}

void SDK_VobC::ForgetVirtualScanner() {
    ForgetCurrentDriver(this);
    // A driver that goes without its end: the virtual scanner's threads stop first.
    if (m_VirtualScan.m_bCreated.exchange(false)) {
        WriteDriverLog("~SDK_VobC: DestroyVirtualScan");
        m_VirtualScan.m_Binding.DestroyVirtualScan();
    }
    m_VirtualScan.m_bVirtualScannerOpen = false;
}

void SDK_VobC::ReleaseAtLibraryDetach(bool mayWait) {
    SDK_DRIVERC::ReleaseAtLibraryDetach(mayWait);
    if (m_VirtualScan.m_Binding.GetModule() == nullptr)
        return;
    if (!mayWait) {
        // Its destruction waits for its control thread, which cannot end under the system's
        // lock that a static destructor runs in.
        WriteDriverLog("SDK_VobC: QorVSTarsin.dll is left loaded at the unload");
        return;
    }
    WriteDriverLog("SDK_VobC: the library's detach closes the virtual scanner");
    CSectionLock lock(&m_VirtualScan.m_csOpen);
    ForgetVirtualScanner();
    m_VirtualScan.m_Binding.Unload();
}

// ---------------------------------------------------------------------------------------------
// Execution

bool SDK_VobC::PrepareVirtualCommand(void* dataIn, size_t length) {
    if (!IsDevicePrepared() || !IsStarted()) {
        // Nothing is sent. A data-in command never hands back the caller's old bytes.
        if (dataIn == nullptr)
            return false;
        if (length > 0)
            std::memset(dataIn, 0, length);
        throw PIX_ERR_DRIVER_NOT_STARTED;
    }
    OpenVirtualScanner();
    return true;
}

namespace {

// The bytes a data block transfers: its size for a length of 0, else the length, which may not
// pass its end.
DWORD DataBlockLength(const SDKCmdC& data, LONG length) {
    if (length < 0 || length > data.GetSize())
        throw PIX_ERR_PARAM;
    return static_cast<DWORD>(length != 0 ? length : data.GetSize());
}

void RefuseNull(const void* pointer) {
    if (pointer == nullptr)
        throw PIX_ERR_NOMEM;
}

}  // namespace

void SDK_VobC::ExecuteCmd(SDKCmdC* cdb) {
    RefuseNull(cdb);
    if (!PrepareVirtualCommand(nullptr, 0))
        return;
    CheckExecResult(m_VirtualScan.m_Binding.ExecNone(cdb->GetBuffer(), Length(cdb->GetSize())));
}

void SDK_VobC::ExecuteRawCdb(const BYTE* cdb, LONG cdbLength) {
    RefuseNull(cdb);
    if (!PrepareVirtualCommand(nullptr, 0))
        return;
    CheckExecResult(m_VirtualScan.m_Binding.ExecNone(const_cast<BYTE*>(cdb), Length(cdbLength)));
}

void SDK_VobC::ExecuteReadImage(SDKCmdC* cdb, SDKMsgDataBaseC* message, LONG length) {
    RefuseNull(cdb);
    RefuseNull(message);
    const DWORD capacity = message->GetCapacity();
    if (length < 0 || static_cast<DWORD>(length) > capacity)
        throw PIX_ERR_PARAM;
    // The scanner writes straight into the message.
    if (!PrepareVirtualCommand(message->GetPtr(), length != 0 ? length : message->GetSize()))
        return;
    CheckExecResult(
        m_VirtualScan.m_Binding.ExecRead(cdb->GetBuffer(), message->GetPtr(), Length(length)));
}

void SDK_VobC::ExecuteRead(SDKCmdC* cdb, void* buffer, LONG length) {
    RefuseNull(cdb);
    RefuseNull(buffer);
    if (!PrepareVirtualCommand(buffer, Length(length)))
        return;
    CheckExecResult(m_VirtualScan.m_Binding.ExecRead(cdb->GetBuffer(), static_cast<BYTE*>(buffer),
                                                     Length(length)));
}

void SDK_VobC::ExecuteReadData(SDKCmdC* cdb, SDKCmdC* data, LONG length) {
    RefuseNull(cdb);
    RefuseNull(data);
    const DWORD transfer = DataBlockLength(*data, length);
    if (!PrepareVirtualCommand(data->GetBuffer(), transfer))
        return;
    CheckExecResult(
        m_VirtualScan.m_Binding.ExecRead(cdb->GetBuffer(), data->GetBuffer(), transfer));
}

void SDK_VobC::ExecuteRawRead(const BYTE* cdb, void* buffer, LONG length) {
    RefuseNull(cdb);
    RefuseNull(buffer);
    if (!PrepareVirtualCommand(buffer, Length(length)))
        return;
    CheckExecResult(m_VirtualScan.m_Binding.ExecRead(const_cast<BYTE*>(cdb),
                                                     static_cast<BYTE*>(buffer), Length(length)));
}

void SDK_VobC::ExecuteWrite(SDKCmdC* cdb, const void* buffer, LONG length) {
    RefuseNull(cdb);
    RefuseNull(buffer);
    if (!PrepareVirtualCommand(nullptr, 0))
        return;
    CheckExecResult(m_VirtualScan.m_Binding.ExecWrite(
        cdb->GetBuffer(), static_cast<BYTE*>(const_cast<void*>(buffer)), Length(length)));
}

void SDK_VobC::ExecuteWriteData(SDKCmdC* cdb, SDKCmdC* data, LONG length) {
    RefuseNull(cdb);
    RefuseNull(data);
    const DWORD transfer = DataBlockLength(*data, length);
    if (!PrepareVirtualCommand(nullptr, 0))
        return;
    CheckExecResult(
        m_VirtualScan.m_Binding.ExecWrite(cdb->GetBuffer(), data->GetBuffer(), transfer));
}

void SDK_VobC::ExecuteRawWrite(const BYTE* cdb, const void* buffer, LONG length) {
    RefuseNull(cdb);
    RefuseNull(buffer);
    if (!PrepareVirtualCommand(nullptr, 0))
        return;
    CheckExecResult(m_VirtualScan.m_Binding.ExecWrite(
        const_cast<BYTE*>(cdb), static_cast<BYTE*>(const_cast<void*>(buffer)), Length(length)));
}

// ---------------------------------------------------------------------------------------------
// Results

void SDK_VobC::ReadHardwareDiagnostics(std::atomic<bool>& guard) {
    if (guard.exchange(true))
        return;
    // A failing read gives its error code instead.
    const LONG code = ReceiveDiagnosticResults();
    guard = false;
    m_Commands.m_dwHardwareErrorCode = static_cast<DWORD>(code);
    char baseName[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(baseName, sizeof baseName);
    ErrorLogPrintf(baseName, "Scanner hardware problem: %03X",
                   static_cast<unsigned>(m_Commands.m_dwHardwareErrorCode));
}

void SDK_VobC::CheckExecResult(LONG result) {
    if (result == VS_RESULT_SUCCESS)
        return;
    if (result == VS_RESULT_OUT_OF_MEMORY)
        throw PIX_ERR_NOMEM;
    if (result != VS_RESULT_CHECK_CONDITION) {
        // Every other code passes unchanged: none of them reads as success.
        m_Commands.m_ReSamplingState.fill(0);
        if (result == PIX_ERR_HARDWARE)
            ReadHardwareDiagnostics(g_bReadingDiagnosticsPlain);
        throw result;
    }
    // Sense data that the virtual scanner gives short read as none (the block stays zero).
    SenseData sense;
    std::memset(sense.GetBuffer(), 0, static_cast<size_t>(sense.GetSize()));
    m_VirtualScan.m_Binding.GetSenseData(sense.GetBuffer(), SenseLength);
    if (sense.ILI().GetBits() != 0) {
        m_Commands.m_lResidualByteCount = static_cast<LONG>(sense.dwInformationBytes().GetDword());
        throw PIX_ERR_SHORT_TRANSFER;
    }
    LONG mapped = PIX_ERR_UNKNOWN;
    try {
        AnalyzeSenseKey(static_cast<LONG>(sense.SenseKey().GetBits()),
                        static_cast<WORD>(sense.wSenseCodeQualifier().GetWord()));
    } catch (LONG code) {
        mapped = code;
    }
    m_Commands.m_ReSamplingState.fill(0);
    mapped = ErrExeProc(mapped);
    if (mapped == PIX_ERR_HARDWARE)
        ReadHardwareDiagnostics(g_bReadingDiagnosticsSense);
    m_VirtualScan.m_bPanelReadyImage = false;
    LogThrowLine(SourceName, 317, mapped);
    throw mapped;
}

LONG SDK_VobC::CheckError(LONG code, void* request) {
    m_Commands.m_lResidualByteCount = 0;
    if (GetWriteLog() != 0 && request != nullptr) {
        const BYTE* header = static_cast<const BYTE*>(request);
        DriverLogPrintf("CheckError: iError = %d, SRB_Cmd = %d, SRB_Status = %d, SRB_HaId = %d",
                        static_cast<int>(code), header[0], header[1], header[2]);
    }
    try {
        return SDKSTIPassthroughC::CheckError(code, request);
    } catch (LONG thrown) {
        if (thrown != PIX_ERR_CHECK_SENSE)
            throw;
    }
    SenseData sense;
    RequestSense(&sense);
    // The virtual scanner reports the same sense data for the command it passed back.
    m_VirtualScan.m_Binding.SetSenseData(sense.GetBuffer(), SenseLength);
    if (sense.ILI().GetBits() != 0) {
        m_Commands.m_lResidualByteCount = static_cast<LONG>(sense.dwInformationBytes().GetDword());
        throw PIX_ERR_SHORT_TRANSFER;
    }
    try {
        AnalyzeSenseKey(static_cast<LONG>(sense.SenseKey().GetBits()),
                        static_cast<WORD>(sense.wSenseCodeQualifier().GetWord()));
    } catch (LONG analysed) {
        m_VirtualScan.m_bPanelReadyImage = false;
        LogThrowLine(SourceName, 389, analysed);
        throw;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Call-backs of the virtual scanner. The command call-backs run the driver class's own
// transport (never the model's operations, which would hand the command to the virtual
// scanner again); nothing leaves them but their result.

namespace {

template <class Step>
int CallbackResult(Step step) {
    try {
        step();
        return 0;
    } catch (LONG code) {
        return static_cast<int>(code);
    } catch (...) {
        return static_cast<int>(PIX_ERR_UNKNOWN);
    }
}

}  // namespace

int WINAPI SDK_VobC::VirtualScanWriteCallback(BYTE* cdb, BYTE* data, DWORD length, void* context) {
    auto* driver = static_cast<SDK_VobC*>(context);
    if (driver == nullptr || length > 0x7FFFFFFFu)
        return static_cast<int>(PIX_ERR_PARAM);
    return CallbackResult(
        [&] { driver->SDK_DRIVERC::ExecuteRawWrite(cdb, data, static_cast<LONG>(length)); });
}

int WINAPI SDK_VobC::VirtualScanReadCallback(BYTE* cdb, BYTE* data, DWORD length, void* context) {
    auto* driver = static_cast<SDK_VobC*>(context);
    if (driver == nullptr || length > 0x7FFFFFFFu)
        return static_cast<int>(PIX_ERR_PARAM);
    return CallbackResult(
        [&] { driver->SDK_DRIVERC::ExecuteRawRead(cdb, data, static_cast<LONG>(length)); });
}

int WINAPI SDK_VobC::VirtualScanNoneCallback(BYTE* cdb, DWORD cdbLength, void* context) {
    auto* driver = static_cast<SDK_VobC*>(context);
    if (driver == nullptr || cdbLength > 0x7FFFFFFFu)
        return static_cast<int>(PIX_ERR_PARAM);
    return CallbackResult(
        [&] { driver->SDK_DRIVERC::ExecuteRawCdb(cdb, static_cast<LONG>(cdbLength)); });
}

int WINAPI SDK_VobC::VirtualScannerErrorCallback(int code, void* context) {
    DriverLogPrintf("Error %d occurred in VirtualScanner", code);
    auto* driver = static_cast<SDK_VobC*>(context);
    if (code == VS_RESULT_OUT_OF_MEMORY && driver != nullptr) {
        try {
            driver->QorLog().VMMap(&MemoryMapLine, GetCurrentProcessId(), 0);
        } catch (...) {
            // The map is a diagnostic: its failure changes nothing.
        }
    }
    return code;
}

// ---------------------------------------------------------------------------------------------
// Translation for the virtual scanner's display texts.

extern "C" TOVEX_EXPORT LPSTR WINAPI SDKLocalize(LPSTR text, DWORD size) {
    static char empty[1] = {'\0'};
    if (text == nullptr)
        return empty;
    // Nothing to write into (the copy back would have no room for its end).
    if (size == 0)
        return text;
    try {
        CSectionLock lock(&g_csCurrentDriver);
        SDK_VobC* driver = g_pCurrentDriver;
        if (driver == nullptr || g_DriverList.Find(driver) == nullptr)
            return text;
        SDKDriverContextGuardC guard(driver);
        // The text may be shorter than the buffer: only its own characters are read.
        const std::string original(text, strnlen(text, size - 1));
        const std::string translated = IsisRuntime::Translate(original.c_str());
        const size_t count = std::min<size_t>(translated.size(), size - 1);
        std::memcpy(text, translated.data(), count);
        text[count] = '\0';
    } catch (...) {
        // Without memory for the copy the text stays as it is.
    }
    return text;
}
