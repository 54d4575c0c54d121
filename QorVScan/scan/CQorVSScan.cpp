// The scan layer's command handlers: windows, units, scan-mode pages, gamma tables, SCAN with
// its batch start, the READ forms answered by the driver process, RESCAN, DISCARD and OBJECT
// POSITION.
#include "scan/CQorVSScan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "base/CheckedArithmetic.h"
#include "filters/CQorModelFilters.h"
#include "trace/CQorTrace.h"

using tovex::base::TryMultiply;

namespace {

// Reads the length out of a 10-byte READ command, so the block must hold that many bytes. A
// command that cannot be taken over counts as length 0.
DWORD TransferLengthOf(BYTE* block) {
    CQorReadCDB read;
    if (!read.Assign(block, 10))
        return 0;
    return read.GetDataContent(CQorReadCDB::TransferLength);
}

}  // namespace

CQorVSScan::CQorVSScan() = default;

// The worker threads use this object's queues and flags, so they must be finished before the
// members are destroyed.
CQorVSScan::~CQorVSScan() {
    Terminate();
}

// Stops the threads and empties both queues; afterwards the cancel flag is clear again and the
// object can take another scan.
bool CQorVSScan::Terminate() {
    // A running batch is stopped and its threads are over before the object can go: with the
    // cancel set the reader ends its batch; whatever the threads still push is deleted here, so
    // neither stays blocked on a full queue, and nothing waits for a batch end already taken.
    m_bCancel.store(1);
    for (;;) {
        // Both states are sampled before the queues are touched, so the loop makes a further round
        // after a thread ends.
        const bool scanAlive = IsScanThreadAlive();
        const bool editAlive = IsEditThreadAlive();
        if (!scanAlive && !editAlive)
            break;
        CQorMsg* message = nullptr;
        // The timed wait also paces the loop, which would otherwise spin while the threads wind
        // down.
        if (EditedImageQueue().Pop(&message, kDrainPollMs))
            delete message;
        // As long as the edit thread lives, the scan queue is left to it. Once it is gone nobody
        // else empties that queue, and a blocked push would keep the scan thread alive.
        if (!editAlive && ScanImageQueue().Pop(&message, 0))
            delete message;
    }
    JoinScanThreads(INFINITE);
    // Released without Abort, unlike in DeleteDriverProcess: the drain above may already have
    // deleted the batch end that an abort would look for.
    m_DriverProcess.reset();
    ScanImageQueue().DeleteAll();
    EditedImageQueue().DeleteAll();
    m_bCancel.store(0);
    return true;
}

// Abort comes first so that a running batch is brought to its end while the process still exists.
// Does nothing when there is no process.
void CQorVSScan::DeleteDriverProcess() {
    if (!m_DriverProcess)
        return;
    m_DriverProcess->Abort();
    m_DriverProcess.reset();
}

// Returns with the cancel flag still set, unlike Terminate, so whoever starts the next batch has
// to clear it.
void CQorVSScan::EndScanThread() {
    // The scan image thread is really stopped: cancel set, its queue drained up to its batch
    // end (which unblocks every push and returns every look-ahead count), then joined.
    m_bCancel.store(1);
    for (;;) {
        // Sampled before the pop: a message pushed just before the thread ended is still found in
        // the next round. With the thread gone the pop no longer waits, and the loop ends on the
        // first empty answer.
        const bool alive = IsScanThreadAlive();
        CQorMsg* message = nullptr;
        if (ScanImageQueue().Pop(&message, alive ? kDrainPollMs : 0) && message != nullptr) {
            // The code has to be read before the message is deleted.
            const int code = message->GetCode();
            delete message;
            if (code == QOR_MSG_BATCH_DONE)
                break;
            continue;
        }
        if (!alive)
            break;
    }
    JoinScanThreads(INFINITE);
}

// Turns the host's window into the one to scan: a width within the limit is raised to the full
// scanner width, a wider one is refused. With a maximum of 10368 units, a request for 5000 becomes
// 10368 and one for 11000 fails.
bool CQorVSScan::ChangeSetWindow(CQorWindowData& window) {
    // The maximum window comes from the scanner's information page, fetched on first need.
    if (m_ScanSetting.InquiryPage(1).GetSize() == 0 &&
        ReadInquiryPage(m_ScanSetting.InquiryPage(1)) != 0)
        return false;
    const DWORD maximum = m_ScanSetting.MaximumWidthUnits(1);
    if (window.GetDataContent(CQorWindowData::WindowWidth) > maximum) {
        CQorTrace::Get().WriteLine(
            "ChangeSetWindow(CQorWindowData &setWindow) error : MaxWindowSize < SetWindow.Width");
        return false;
    }
    return window.SetDataContent(CQorWindowData::WindowWidth, maximum) && window.SetImageKind(8);
}

// Identifiers 0 and 1 are the front and back windows of the batch, 2 and 3 the front and back
// re-scan windows. Anything higher is refused.
int CQorVSScan::OnSetWindow(BYTE* block, BYTE* data, DWORD length) {
    CQorWindowData window;
    if (data == nullptr || length == 0 || !window.Assign(data, length))
        return VS_RESULT_NOT_SUPPORTED;
    const DWORD identifier = window.GetDataContent(CQorWindowData::WindowIdentifier);
    // Re-scan windows are only stored: they are neither widened nor passed to the scanner.
    if (identifier == 2 || identifier == 3) {
        return m_ScanSetting.Window(CQorScanSettings::RESCAN, static_cast<int>(identifier - 2))
                       .Assign(window)
                   ? 0
                   : VS_RESULT_OUT_OF_MEMORY;
    }
    if (identifier > 1)
        return VS_RESULT_NOT_SUPPORTED;
    const int side = static_cast<int>(identifier);
    if (!m_ScanSetting.Window(CQorScanSettings::RECEIVED, side).Assign(window))
        return VS_RESULT_OUT_OF_MEMORY;
    // The adjustment works on a copy, so the RECEIVED set keeps the width the host asked for and
    // the two can later be compared.
    CQorWindowData adjusted;
    if (!adjusted.Assign(window) || !ChangeSetWindow(adjusted))
        return VS_RESULT_NOT_SUPPORTED;
    if (!m_ScanSetting.Window(CQorScanSettings::ADJUSTED, side).Assign(adjusted))
        return VS_RESULT_OUT_OF_MEMORY;
    return ExecHostWrite(block, data, length);
}

// The data is parsed into a local page first, so a refused page leaves the stored units untouched.
int CQorVSScan::OnModeSelect(BYTE* block, BYTE* data, DWORD length) {
    CQorUnitsPage units;
    if (data == nullptr || length == 0 || !units.Assign(data, length))
        return VS_RESULT_NOT_SUPPORTED;
    // Every size is divided by it: a zero divisor is refused, the old page stays.
    if (units.GetDataContent(CQorUnitsPage::MeasurementUnitDivisor) == 0)
        return VS_RESULT_NOT_SUPPORTED;
    if (!m_ScanSetting.Units().Assign(units))
        return VS_RESULT_NOT_SUPPORTED;
    return ExecHostWrite(block, data, length);
}

// Shared path for pages 0x32 and 0x36: copy picks the page family in the settings and hook may
// alter the current copy. Received and current are kept apart so that later code can tell the
// host's wish from the values in use.
int CQorVSScan::DefineScanModePage(BYTE* block, CQorMemoryBlock& page,
                                   CQorMemoryBlock& (CQorScanSettings::*copy)(int),
                                   bool (CQorVSScan::*hook)(CQorMemoryBlock&)) {
    // A renewal page is just put aside in its own slot; it replaces neither of the other copies
    // and is not sent on.
    if (GetScanModeField(page, SM_Renewal) != 0)
        return (m_ScanSetting.*copy)(CQorScanSettings::PAGE_RENEWAL).Assign(page)
                   ? 0
                   : VS_RESULT_OUT_OF_MEMORY;
    if (!(m_ScanSetting.*copy)(CQorScanSettings::PAGE_RECEIVED).Assign(page))
        return VS_RESULT_OUT_OF_MEMORY;
    // The hook edits this local block, and a failing hook leaves the previous current page in
    // place.
    CQorMemoryBlock current;
    if (!current.Assign(page) || !(this->*hook)(current))
        return VS_RESULT_NOT_SUPPORTED;
    if (!(m_ScanSetting.*copy)(CQorScanSettings::PAGE_CURRENT).Assign(current))
        return VS_RESULT_OUT_OF_MEMORY;
    return ExecHostWrite(block, page);
}

int CQorVSScan::OnDefineScanModePage32(BYTE* block, CQorMemoryBlock& page) {
    return DefineScanModePage(block, page, &CQorScanSettings::Page32, &CQorVSScan::Page32Hook);
}

int CQorVSScan::OnDefineScanModePage36(BYTE* block, CQorMemoryBlock& page) {
    return DefineScanModePage(block, page, &CQorScanSettings::Page36, &CQorVSScan::Page36Hook);
}

// Page 0x30 is only stored and answered here; the scanner does not get it.
int CQorVSScan::OnDefineScanModePage30(BYTE*, CQorMemoryBlock& page) {
    return m_ScanSetting.Page30(CQorScanSettings::PAGE_RECEIVED).Assign(page)
               ? 0
               : VS_RESULT_OUT_OF_MEMORY;
}

bool CQorVSScan::Page30Hook(CQorMemoryBlock& page) {
    return SetScanModeField(page, SM_ReSampling, 0);
}

// Byte 4 of the command selects the table: bit 6 is the side, the low six bits the code. 0x5D
// therefore means code 29 for the back.
int CQorVSScan::OnSendGamma(BYTE* block, BYTE* data, DWORD length) {
    // A table is 256 bytes; anything shorter is refused rather than kept short.
    if (block == nullptr || data == nullptr || length < 256)
        return VS_RESULT_NOT_SUPPORTED;
    const BYTE selector = block[4];
    const int side = (selector & 0x40) != 0 ? 1 : 0;
    CQorGammaData* table = m_ScanSetting.Table(selector & 0x3F, side);
    // A code without a table is accepted and ignored, so the host sees success. Of longer data
    // only the first 256 bytes are kept.
    if (table != nullptr && !table->Assign(data, 256))
        return VS_RESULT_OUT_OF_MEMORY;
    return 0;
}

// The answer goes into a local buffer and reaches destination only after the command succeeded. A
// failed read thus leaves an empty page empty, and the next caller tries again.
int CQorVSScan::ReadInquiryPage(CQorMemoryBlock& destination) {
    CQorInquiryCDB inquiry;
    if (!inquiry.LoadVitalProductForm() ||
        !inquiry.SetDataContent(CQorInquiryCDB::AllocationLength, kInquiryPageLength))
        return VS_RESULT_NOT_SUPPORTED;
    // The driver's call-back gets a whole command buffer, as for forwarded commands.
    BYTE command[16] = {};
    // The copy is limited to the smaller of the two sizes, and the rest of the command buffer
    // stays zero.
    std::memcpy(command, inquiry.GetBuffer(), std::min<DWORD>(inquiry.GetSize(), sizeof command));
    BYTE answer[kInquiryPageLength] = {};
    const int result = ExecHostRead(command, answer, sizeof answer);
    if (result != 0)
        return result;
    return destination.Assign(answer, sizeof answer) ? 0 : VS_RESULT_OUT_OF_MEMORY;
}

// Same pattern as ReadInquiryPage: destination changes only after a successful read.
int CQorVSScan::ReadServiceBlock(CQorMemoryBlock& destination) {
    CQorReadCDB read;
    if (!read.BuildReadCDB(0x8C, 0))
        return VS_RESULT_NOT_SUPPORTED;
    BYTE answer[kServiceLength] = {};
    const int result = ExecHostRead(read.GetBuffer(), answer, sizeof answer);
    if (result != 0)
        return result;
    return destination.Assign(answer, sizeof answer) ? 0 : VS_RESULT_OUT_OF_MEMORY;
}

// Fetches each block only while it is empty, so later scans reuse the answers. A nonzero result is
// handed on unchanged and stops the SCAN.
int CQorVSScan::PrepareScanSettings() {
    if (m_ScanSetting.InquiryPage(1).GetSize() == 0) {
        if (const int result = ReadInquiryPage(m_ScanSetting.InquiryPage(1)))
            return result;
    }
    if (m_ScanSetting.Service().GetSize() == 0) {
        if (const int result = ReadServiceBlock(m_ScanSetting.Service()))
            return result;
    }
    return 0;
}

CQorFilter* CQorVSScan::CreateFilterObject() {
    return CreateModelFilter(&m_ScanSetting);
}

CQorFilter* CQorVSScan::CreateResamplingFilter() {
    return CreateModelResamplingFilter(&m_ScanSetting);
}

// Replaces the driver process for a new batch. The filter is made first, so running out of memory
// there leaves the old process as it was.
int CQorVSScan::CreateDriverProcess() {
    CQorFilter* filter = CreateResamplingFilter();
    if (filter == nullptr)
        return VS_RESULT_OUT_OF_MEMORY;
    // A batch still running is stopped with it: the abort drains it up to its end.
    m_bCancel.store(1);
    DeleteDriverProcess();
    m_bCancel.store(0);
    // If the allocation fails the constructor has not run and the filter still belongs to this
    // method, which deletes it. Otherwise it is handed to the process.
    m_DriverProcess.reset(new (std::nothrow) CQorDriverProcess(
        &EditedImageQueue(), &m_ScanSetting, &m_RequestSense[DRIVER], filter, this));
    if (!m_DriverProcess) {
        delete filter;
        return VS_RESULT_OUT_OF_MEMORY;
    }
    return 0;
}

// Despite its name this sends the SCAN command itself to the scanner, and a nonzero result ends
// OnScan.
int CQorVSScan::CheckBeforeScan(BYTE* block, BYTE* data, DWORD length) {
    return ExecHostWrite(block, data, length);
}

int CQorVSScan::ResetPageCounter(BYTE* block, DWORD commandLength) {
    return ExecHostNone(block, commandLength);
}

int CQorVSScan::DirectCheckMediumPosition(BYTE* block, DWORD commandLength) {
    return ExecHostNone(block, commandLength);
}

// Checks the sides the batch will use: both for duplex, only side 1 for back-only, otherwise only
// side 0.
bool CQorVSScan::WindowsWithinCeiling() {
    const int sides = m_ScanSetting.IsDuplex() ? 2 : 1;
    const int first = m_ScanSetting.IsBackOnly() ? 1 : 0;
    for (int side = first; side < first + sides && side < 2; ++side) {
        // Both sets are checked because the adjusted window is usually wider than the received
        // one, and images of either size may be needed.
        for (int set : {CQorScanSettings::RECEIVED, CQorScanSettings::ADJUSTED}) {
            const DWORD width = m_ScanSetting.PixelWidth(set, side);
            const DWORD length = m_ScanSetting.PixelLength(set, side);
            const auto bits = TryMultiply<DWORD>(width, m_ScanSetting.BitsPerPixel(set, side));
            const auto line = bits ? std::optional<DWORD>((*bits + 15) / 8) : std::nullopt;
            const auto page = line ? TryMultiply<DWORD>(*line, length) : std::nullopt;
            if (!page || *page > kMaximumPageBytes)
                return false;
        }
    }
    return true;
}

// The order matters: the scanner's blocks are fetched first, then the old batch is replaced, the
// command is sent, and the threads start last, when settings and driver process are complete.
int CQorVSScan::OnScan(BYTE* block, BYTE* data, DWORD length) {
    CQorTrace& trace = CQorTrace::Get();
    if (const int result = PrepareScanSettings())
        return result;
    if (const int result = CreateDriverProcess())
        return result;
    if (const int result = CheckBeforeScan(block, data, length))
        return result;
    if (data == nullptr || length == 0 || !m_ScanSetting.ScanData().Assign(data, length))
        return VS_RESULT_OUT_OF_MEMORY;
    if (!m_DriverProcess)
        return VS_RESULT_OUT_OF_MEMORY;
    // Sizes from the driver's windows are checked before anything is sized by them.
    if (!WindowsWithinCeiling()) {
        trace.WriteLine("CQorVSScan::OnScan window beyond the ceiling");
        return VS_RESULT_OUT_OF_MEMORY;
    }
    m_DriverProcess->Initialize();
    const auto top = static_cast<LONG>(m_ScanSetting.Window(CQorScanSettings::ADJUSTED, 0)
                                           .GetDataContent(CQorWindowData::YAxisUpperLeft));
    // Keeps the distance of the top edge from zero without its sign: -120 becomes 120. The
    // smallest LONG has no positive counterpart, so it becomes the largest value.
    m_ScanSetting.SetYOrigin(top < 0 ? (top == INT32_MIN ? INT32_MAX : -top) : top);
    // Both flags must be clear before the threads start, or they would take the last batch's
    // cancel or end for their own.
    m_bCancel.store(0);
    m_bEnd.store(0);
    if (!StartScanThreads()) {
        trace.WriteLine("CQorVSScan::OnScan the scan threads could not start");
        // Its batch end is gone with the drained queue: nothing may wait for it.
        m_DriverProcess.reset();
        m_bCancel.store(0);
        return VS_RESULT_NOT_SUPPORTED;
    }
    return 0;
}

// Needs the driver process that OnScan creates. When the command asks for 65536 bytes and the
// buffer holds 32768, 32768 is requested.
int CQorVSScan::OnReadImage(BYTE* block, BYTE* data, DWORD length) {
    if (!m_DriverProcess)
        return VS_RESULT_OUT_OF_MEMORY;
    // Never more than the buffer that came with the call.
    return m_DriverProcess->ReadImage(data, std::min(TransferLengthOf(block), length));
}

// Same precondition and length limit as OnReadImage.
int CQorVSScan::OnReadSizeDetect(BYTE* block, BYTE* data, DWORD length) {
    if (!m_DriverProcess)
        return VS_RESULT_OUT_OF_MEMORY;
    return m_DriverProcess->ReadAutoSizeResult(data, std::min(TransferLengthOf(block), length));
}

int CQorVSScan::OnReadMargin(BYTE* block, BYTE* data, DWORD length) {
    if (!m_DriverProcess)
        return VS_RESULT_OUT_OF_MEMORY;
    return m_DriverProcess->ReadMarginResult(data, std::min(TransferLengthOf(block), length));
}

// Passes the read to the scanner and also refreshes the stored service block, so
// PrepareScanSettings will find it filled and not fetch it again.
int CQorVSScan::OnReadService(BYTE* block, BYTE* data, DWORD length) {
    const int result = ExecHostRead(block, data, length);
    if (result != 0)
        return result;
    return m_ScanSetting.Service().Assign(data, length) ? 0 : VS_RESULT_NOT_SUPPORTED;
}

// Records which side is wanted and leaves the work to the driver process.
int CQorVSScan::OnRescan(BYTE*, BYTE* data, DWORD length) {
    // Empty data asks for the front.
    DWORD side = 0;
    CQorRescanData rescan;
    if (data != nullptr && length > 0 && rescan.Assign(data, length))
        side = rescan.GetDataContent(CQorRescanData::FrontBack);
    m_ScanSetting.SetRescanSide(side);
    // The back can be re-scanned only if the batch covers it, that is in duplex or back-only mode.
    if (side != 0 && !m_ScanSetting.IsDuplex() && !m_ScanSetting.IsBackOnly()) {
        // In SCSI terms key 5 is an illegal request and 2C/00 a command sequence error. The sense
        // is stored before the check condition is returned, so it is there when the host asks for
        // the reason.
        m_RequestSense[DRIVER].SetSenseKeyAndCode(5, 0x2C00);
        return VS_RESULT_CHECK_CONDITION;
    }
    if (!m_DriverProcess)
        return VS_RESULT_OUT_OF_MEMORY;
    return m_DriverProcess->Rescan();
}

// Without a driver process there is no image to drop, and the call fails like the READ forms.
int CQorVSScan::OnDiscard(BYTE*, BYTE* data, DWORD length) {
    if (!m_DriverProcess)
        return VS_RESULT_OUT_OF_MEMORY;
    return m_DriverProcess->DiscardImage(data, length);
}

// Ends the batch before the page counter is reset, so no batch is running while the command goes
// out. The cancel flag stays up until the command is through, and its result is the answer.
int CQorVSScan::OnObjectPositionUnload(BYTE* block, DWORD commandLength) {
    m_bCancel.store(1);
    DeleteDriverProcess();
    const int result = ResetPageCounter(block, commandLength);
    m_bCancel.store(0);
    return result;
}

// Answers from the running batch where it can. A complete kept image means success at once, and an
// unfinished batch is waited on. Without a process, or once the batch is done, the scanner itself
// is asked.
int CQorVSScan::OnObjectPositionLoad(BYTE* block, DWORD commandLength) {
    if (m_DriverProcess) {
        if (m_DriverProcess->IsKeptImageComplete())
            return 0;
        if (!m_DriverProcess->IsBatchDone()) {
            const int result = m_DriverProcess->WaitForImage();
            // This one result falls through to the scanner's own check below. Any other is final,
            // and a nonzero one is also reported through NotifyError.
            if (result != -5000) {
                if (result != 0)
                    NotifyError(result);
                return result;
            }
        }
    }
    return DirectCheckMediumPosition(block, commandLength);
}
