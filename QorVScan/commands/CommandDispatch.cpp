// OnCommand and the second-level dispatchers of READ, SEND, OBJECT POSITION and the scan-mode
// commands, and the command layer's default of every handler: pass the command back to the
// host in its direction.
#include <algorithm>
#include <cstring>

#include "commands/CQorVirtualScan.h"
#include "trace/CQorTrace.h"

namespace {

// Holds the command lock for a scope, so that it is left on every return and also when an
// exception passes through.
class CommandLockHolder {
public:
    explicit CommandLockHolder(CRITICAL_SECTION& section) : section_(section) {
        EnterCriticalSection(&section_);
    }
    ~CommandLockHolder() { LeaveCriticalSection(&section_); }
    CommandLockHolder(const CommandLockHolder&) = delete;
    CommandLockHolder& operator=(const CommandLockHolder&) = delete;

private:
    CRITICAL_SECTION& section_;
};

// READ and SEND carry 10 command bytes.
constexpr DWORD kTenByteCommand = 10;

}  // namespace

// The lock is held through the handler and the traces, so a slow host call keeps other threads'
// commands waiting. The same thread may enter again, so a handler can itself send a command.
// Exceptions from handlers do not reach the caller: they become VS_RESULT_NOT_SUPPORTED.
int CQorVirtualScan::OnCommand(BYTE* commandBlock, DWORD commandLength, BYTE* data, DWORD length,
                               int direction) {
    CommandLockHolder lock(m_csCommand);
    if (commandBlock == nullptr)
        return VS_RESULT_NOT_SUPPORTED;
    CQorTrace& trace = CQorTrace::Get();
    try {
        trace.TraceCommand("OnCommand(driver in)", commandBlock, data, length);
        const int result = Dispatch(commandBlock, commandLength, data, length, direction);
        trace.TraceCommand("OnCommand(driver out)", commandBlock, data, length);
        if (result != 0) {
            trace.Trace("OnCommand(driver out): return value = %d", result);
            {
                // Held only for the scanner-side record and released before the driver's is
                // traced. std::mutex cannot be locked twice by one thread, so a handler must have
                // given this lock back before it returns.
                auto senseLock = LockScannerSense();
                trace.TraceHex("OnCommand(driver out): SenseData(scanner)",
                               m_RequestSense[SCANNER].GetBuffer(),
                               m_RequestSense[SCANNER].GetSize());
            }
            trace.TraceHex("OnCommand(driver out): SenseData(driver)",
                           m_RequestSense[DRIVER].GetBuffer(), m_RequestSense[DRIVER].GetSize());
        }
        return result;
    } catch (...) {
        trace.TraceCommand("unKnown throw error", commandBlock, data, length);
        return VS_RESULT_NOT_SUPPORTED;
    }
}

int CQorVirtualScan::Dispatch(BYTE* block, DWORD commandLength, BYTE* data, DWORD length,
                              int direction) {
    // Kept in a member because the handlers with data have no parameter for it; CopiedCommandBytes
    // reads it. It is guarded by the command lock, and a command sent from inside a handler
    // overwrites it.
    m_dwCommandLength = commandLength;
    // Only the first byte chooses the handler; the direction matters in the default case alone. A
    // block starting with 0x28 that comes through ExecNone therefore reaches OnRead with null data
    // and length 0, and handlers must expect that.
    switch (block[0]) {
        case 0x00:
            return OnTestUnitReady(block, commandLength);
        case 0x03:
            return OnRequestSense(block, data, length);
        case 0x12:
            return OnInquiry(block, data, length);
        case 0x15:
            return OnModeSelect(block, data, length);
        case 0x16:
            return OnReserveUnit(block, commandLength);
        case 0x17:
            return OnReleaseUnit(block, commandLength);
        case 0x1A:
            return OnModeSense(block, data, length);
        case 0x1B:
            return OnScan(block, data, length);
        case 0x1C:
            return OnReceiveDiagnostic(block, data, length);
        case 0x1D:
            return OnSendDiagnostic(block, commandLength);
        case 0x24:
            return OnSetWindow(block, data, length);
        case 0x25:
            return OnGetWindow(block, data, length);
        case 0x28:
            return OnRead(block, data, length);
        case 0x2A:
            return OnSend(block, data, length);
        case 0x31:
            return OnObjectPosition(block, commandLength);
        case 0xC3:
            return OnRescan(block, data, length);
        case 0xC4:
            return OnDiscard(block, data, length);
        case 0xD5:
            return OnGetScanMode(block, data, length);
        case 0xD6:
            return OnDefineScanMode(block, data, length);
        case 0xD8:
            return OnStopBatch(block, commandLength);
        case 0xD9:
            return OnSleepControl(block, commandLength);
        case 0xE0:
            return OnGetAdjustData(block, data, length);
        case 0xE1:
            return OnSetAdjustData(block, data, length);
        default:
            return OnNotSupportedCommand(block, data, length, direction);
    }
}

int CQorVirtualScan::OnNotSupportedCommand(BYTE* block, BYTE* data, DWORD length, int direction) {
    CQorTrace::Get().WriteLine("OnCommand:not support command");
    switch (direction) {
        case QOR_DIRECTION_NONE:
            return ForwardNone(block, kTenByteCommand);
        case QOR_DIRECTION_WRITE:
            return ForwardWrite(block, data, length);
        case QOR_DIRECTION_READ:
            return ForwardRead(block, data, length);
        // A direction outside the enum is refused without reaching the host.
        default:
            return VS_RESULT_NOT_SUPPORTED;
    }
}

// Tells how many bytes OnRead and OnSend may copy from the caller's block. A told length of 6
// gives 6, so nothing behind a short block is read; 0 (not told) and 12 both give 10.
DWORD CQorVirtualScan::CopiedCommandBytes() const {
    // A command without data tells its length; one with data is a full 10-byte block.
    if (m_dwCommandLength != 0 && m_dwCommandLength < kTenByteCommand)
        return m_dwCommandLength;
    return kTenByteCommand;
}

// The three Forward members are the common way back to the host. The no-host flag is tested first,
// so with it set the host routine is not entered and the caller gets VS_RESULT_NOT_FORWARDED.
int CQorVirtualScan::ForwardRead(BYTE* block, BYTE* data, DWORD length) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostRead(block, data, length);
}

int CQorVirtualScan::ForwardWrite(BYTE* block, BYTE* data, DWORD length) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostWrite(block, data, length);
}

int CQorVirtualScan::ForwardNone(BYTE* block, DWORD commandLength) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostNone(block, commandLength);
}

int CQorVirtualScan::OnRead(BYTE* block, BYTE* data, DWORD length) {
    // The typed copy serves only to read the fields; the handlers get the caller's own block, so
    // what goes on to the host is the original command.
    CQorReadCDB read;
    if (!read.Assign(block, CopiedCommandBytes()))
        return VS_RESULT_NOT_SUPPORTED;
    switch (read.GetDataContent(CQorReadCDB::DataTypeCode)) {
        case 0x00:
            return OnReadImage(block, data, length);
        case 0x80:
            // This type is split once more by its qualifier: 0 asks for the size detection, any
            // other value, such as 1, for the margin.
            return read.GetDataContent(CQorReadCDB::DataTypeQualifier) == 0
                       ? OnReadSizeDetect(block, data, length)
                       : OnReadMargin(block, data, length);
        case 0x84:
            return OnReadPanelData(block, data, length);
        case 0x86:
            return OnReadType86(block, data, length);
        case 0x8B:
            return OnReadSensorStatus(block, data, length);
        case 0x8C:
            return OnReadService(block, data, length);
        case 0x8E:
            return OnReadType8E(block, data, length);
        case 0x99:
            return OnReadType99(block, data, length);
        // An unlisted data type is not an error here: it goes to the host unchanged, and the
        // scanner decides.
        default:
            return ForwardRead(block, data, length);
    }
}

// Works as OnRead does, with the data going towards the scanner: two data types have handlers of
// their own, the others are passed on as they came.
int CQorVirtualScan::OnSend(BYTE* block, BYTE* data, DWORD length) {
    CQorSendCDB send;
    if (!send.Assign(block, CopiedCommandBytes()))
        return VS_RESULT_NOT_SUPPORTED;
    switch (send.GetDataContent(CQorSendCDB::DataTypeCode)) {
        case 0x03:
            return OnSendGamma(block, data, length);
        case 0x84:
            return OnSendDisplayData(block, data, length);
        default:
            return ForwardWrite(block, data, length);
    }
}

int CQorVirtualScan::OnObjectPosition(BYTE* block, DWORD commandLength) {
    CQorObjectPositionCDB position;
    // A block that cannot be loaded reads as function 0.
    DWORD function = 0;
    // Uses the told length itself, not CopiedCommandBytes. A command that came through ExecRead or
    // ExecWrite has length 0, which Assign refuses, so it ends as function 0, unload.
    if (position.Assign(block, commandLength))
        function = position.GetDataContent(CQorObjectPositionCDB::PositionFunction);
    switch (function) {
        case 0:
            return OnObjectPositionUnload(block, commandLength);
        case 1:
            return OnObjectPositionLoad(block, commandLength);
        case 2:
            return OnObjectPositionType2(block, commandLength);
        // Functions above 2 have no handler and go to the host with the length the caller told.
        default:
            return ForwardNone(block, commandLength);
    }
}

int CQorVirtualScan::OnDefineScanMode(BYTE* block, BYTE* data, DWORD length) {
    if (data == nullptr || length == 0)
        return VS_RESULT_NOT_SUPPORTED;
    // The page handlers work on a copy, so an override can change the page without touching the
    // caller's buffer.
    CQorMemoryBlock page;
    if (!page.Assign(data, length))
        return VS_RESULT_NOT_SUPPORTED;
    // Fewer than 5 bytes hold no page code: page 0.
    const DWORD pageCode = length > 4 ? GetScanModeField(page, SM_PageCode) : 0;
    switch (pageCode) {
        case 0x30:
            return OnDefineScanModePage30(block, page);
        case 0x32:
            return OnDefineScanModePage32(block, page);
        case 0x36:
            return OnDefineScanModePage36(block, page);
        case 0x3A:
            return OnDefineScanModePage3A(block, page);
        default:
            // Forwards the caller's own buffer; the copy was needed only to find the page code.
            return ForwardWrite(block, data, length);
    }
}

// The caller's buffer serves both ways: its content on entry names the wanted page, and the answer
// then replaces it. A caller must therefore fill in the page code before the call.
int CQorVirtualScan::OnGetScanMode(BYTE* block, BYTE* data, DWORD length) {
    if (data == nullptr || length == 0)
        return VS_RESULT_NOT_SUPPORTED;
    CQorMemoryBlock page;
    if (!page.Assign(data, length))
        return VS_RESULT_NOT_SUPPORTED;
    // With a length of 4 the page code is 0, which matches no case, so the request goes to the
    // host as it is.
    const DWORD pageCode = length > 4 ? GetScanModeField(page, SM_PageCode) : 0;
    int result = 0;
    switch (pageCode) {
        case 0x30:
            result = OnGetScanModePage30(block, page);
            break;
        case 0x32:
            result = OnGetScanModePage32(block, page);
            break;
        case 0x36:
            result = OnGetScanModePage36(block, page);
            break;
        case 0x3A:
            result = OnGetScanModePage3A(block, page);
            break;
        default:
            // Returns at once: the host is given the caller's buffer itself, so there is nothing
            // to copy back.
            return ForwardRead(block, data, length);
    }
    // The answer is copied only on success; after a failure the caller's buffer keeps its request.
    // The smaller size counts because a handler may have resized the page: 20 bytes for a 12-byte
    // buffer are cut to 12, and 8 bytes leave its last 4 as they were.
    if (result == 0 && page.GetBuffer() != nullptr)
        std::memcpy(data, page.GetBuffer(), std::min(length, page.GetSize()));
    return result;
}

// --- Defaults: back to the host ---

int CQorVirtualScan::OnModeSelect(BYTE* block, BYTE* data, DWORD length) {
    return ForwardWrite(block, data, length);
}

// The define-page defaults send the page block, not the caller's data. An override that edits the
// page and then calls its base version therefore sends the edited bytes.
int CQorVirtualScan::OnDefineScanModePage32(BYTE* block, CQorMemoryBlock& page) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostWrite(block, page);
}
int CQorVirtualScan::OnDefineScanModePage36(BYTE* block, CQorMemoryBlock& page) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostWrite(block, page);
}
int CQorVirtualScan::OnDefineScanModePage30(BYTE* block, CQorMemoryBlock& page) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostWrite(block, page);
}
int CQorVirtualScan::OnDefineScanModePage3A(BYTE* block, CQorMemoryBlock& page) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostWrite(block, page);
}
// The get-page defaults read into the page block. The caller sees the answer only through the copy
// OnGetScanMode makes when the result is 0, so an override can call the base version and adjust
// the page before that happens.
int CQorVirtualScan::OnGetScanModePage32(BYTE* block, CQorMemoryBlock& page) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostRead(block, page);
}
int CQorVirtualScan::OnGetScanModePage36(BYTE* block, CQorMemoryBlock& page) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostRead(block, page);
}
int CQorVirtualScan::OnGetScanModePage30(BYTE* block, CQorMemoryBlock& page) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostRead(block, page);
}
int CQorVirtualScan::OnGetScanModePage3A(BYTE* block, CQorMemoryBlock& page) {
    return IsNoHost() ? VS_RESULT_NOT_FORWARDED : ExecHostRead(block, page);
}

// The three macros write the bodies of handlers that do nothing but forward. Each name must
// already be declared in the class with the same parameters, or the definition does not compile.
#define QOR_FORWARD_WRITE(handler)                                        \
    int CQorVirtualScan::handler(BYTE* block, BYTE* data, DWORD length) { \
        return ForwardWrite(block, data, length);                         \
    }
// Has the same parameters as the write form, so the compiler does not notice a handler listed
// under the wrong one; the command would then go to the host in the wrong direction.
#define QOR_FORWARD_READ(handler)                                         \
    int CQorVirtualScan::handler(BYTE* block, BYTE* data, DWORD length) { \
        return ForwardRead(block, data, length);                          \
    }
// For commands without data: the told command length is passed on in place of a buffer and its
// size.
#define QOR_FORWARD_NONE(handler)                                    \
    int CQorVirtualScan::handler(BYTE* block, DWORD commandLength) { \
        return ForwardNone(block, commandLength);                    \
    }

// The list decides the direction of each default, whichever Exec member the command came through:
// an INQUIRY sent through ExecWrite is still forwarded as a read. A handler that gets a body of
// its own in this class must leave the list, or it is defined twice; an override in a derived
// class does not affect it.
QOR_FORWARD_WRITE(OnScan)
QOR_FORWARD_WRITE(OnRescan)
QOR_FORWARD_WRITE(OnDiscard)
QOR_FORWARD_WRITE(OnSetWindow)
QOR_FORWARD_WRITE(OnSendGamma)
QOR_FORWARD_WRITE(OnSendDisplayData)
QOR_FORWARD_WRITE(OnSetAdjustData)
QOR_FORWARD_READ(OnInquiry)
QOR_FORWARD_READ(OnReadImage)
QOR_FORWARD_READ(OnReadService)
QOR_FORWARD_READ(OnReadSizeDetect)
QOR_FORWARD_READ(OnReadMargin)
QOR_FORWARD_READ(OnReadType86)
QOR_FORWARD_READ(OnReadPanelData)
QOR_FORWARD_READ(OnReadType8E)
QOR_FORWARD_READ(OnReadType99)
QOR_FORWARD_READ(OnReadSensorStatus)
QOR_FORWARD_READ(OnRequestSense)
QOR_FORWARD_READ(OnGetWindow)
QOR_FORWARD_READ(OnGetAdjustData)
QOR_FORWARD_READ(OnReceiveDiagnostic)
QOR_FORWARD_READ(OnModeSense)
QOR_FORWARD_NONE(OnTestUnitReady)
QOR_FORWARD_NONE(OnObjectPositionUnload)
QOR_FORWARD_NONE(OnObjectPositionLoad)
QOR_FORWARD_NONE(OnObjectPositionType2)
QOR_FORWARD_NONE(OnReserveUnit)
QOR_FORWARD_NONE(OnSpareNoData)
QOR_FORWARD_NONE(OnSendDiagnostic)
QOR_FORWARD_NONE(OnReleaseUnit)
QOR_FORWARD_NONE(OnStopBatch)
QOR_FORWARD_NONE(OnSleepControl)
