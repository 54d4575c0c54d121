// The command layer's members: construction, the driver's record, Init, the ready sequence,
// the two scan threads and their entries, and the sense data of the exports.
#include "commands/CQorVirtualScan.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/TextCopy.h"
#include "settings/VSSettings.h"
#include "trace/CQorTrace.h"

CQorVirtualScan::CQorVirtualScan() {
    InitializeCriticalSection(&m_csCommand);
}

CQorVirtualScan::~CQorVirtualScan() {
    // The thread bodies use this object: they must be over before it goes.
    JoinScanThreads(INFINITE);
    m_GeneralKey.Close();
    // Deleted after the join, because a thread body that sends a command through OnCommand would
    // enter this section.
    DeleteCriticalSection(&m_csCommand);
}

bool CQorVirtualScan::SetDriverInformation(const VSInformation* information) {
    if (information == nullptr || information->ExecWriteCallback == nullptr ||
        information->ExecReadCallback == nullptr || information->ExecNoneCallback == nullptr ||
        information->pContext == nullptr || information->dwMaximumTransfer == 0)
        return false;
    // The record is built in a local copy and stored by one assignment once every check has
    // passed, so a refused call leaves m_vsInfo as it was.
    VSInformation copy{};
    copy.ExecWriteCallback = information->ExecWriteCallback;
    copy.ExecReadCallback = information->ExecReadCallback;
    copy.ExecNoneCallback = information->ExecNoneCallback;
    copy.pContext = information->pContext;
    // A larger request is cut, not refused: 4,000,000 is kept as 1,000,000, while 65,536 stays as
    // it is.
    copy.dwMaximumTransfer =
        std::min<DWORD>(information->dwMaximumTransfer, VS_MAXIMUM_TRANSFER_LIMIT);
    copy.dwSize = information->dwSize;
    copy.dwReserved = information->dwReserved;
    copy.bSimulated = information->bSimulated;
    // The name comes from another service: at most 63 characters, always terminated.
    tovex::base::CopyText(copy.cDeviceName, sizeof copy.cDeviceName, information->cDeviceName);
    copy.WarmUpCallback = information->WarmUpCallback;
    copy.pWarmUpContext = information->pWarmUpContext;
    m_vsInfo = copy;
    // The flag also lives in its own atomic, which IsSimulationMode reads; SetSimulationMode can
    // change it later without touching the record.
    m_nSimulation.store(information->bSimulated);
    return true;
}

// Writes straight into m_vsInfo after the checks. The device name, the warm-up call-back and the
// simulation flag keep what an earlier SetDriverInformation gave them.
bool CQorVirtualScan::SetDriverInformationLimited(const VSInformation& information) {
    if (information.ExecWriteCallback == nullptr || information.ExecReadCallback == nullptr ||
        information.ExecNoneCallback == nullptr || information.pContext == nullptr ||
        information.dwMaximumTransfer == 0)
        return false;
    m_vsInfo.ExecWriteCallback = information.ExecWriteCallback;
    m_vsInfo.ExecReadCallback = information.ExecReadCallback;
    m_vsInfo.ExecNoneCallback = information.ExecNoneCallback;
    m_vsInfo.pContext = information.pContext;
    m_vsInfo.dwMaximumTransfer = information.dwMaximumTransfer;
    return true;
}

// May be called again: queues that already have their semaphores keep them. Only the semaphores
// decide the result; that of creating the key is not looked at.
bool CQorVirtualScan::Init() {
    const std::string general = qorvs::GetKeyPath() + qorvs::kGeneralSubkey;
    m_GeneralKey.CreateCurrentUser(general.c_str());
    if (!m_qEditedImage.HasSemaphores() &&
        !m_qEditedImage.CreateSemaphores(kEditedImageQueueCapacity))
        return false;
    if (!m_qScanImage.HasSemaphores() && !m_qScanImage.CreateSemaphores(kScanImageQueueCapacity))
        return false;
    return true;
}

// The three Exec members differ only in what they tell OnCommand. The two with data pass command
// length 0, meaning "not told", which CopiedCommandBytes turns into 10; ExecNone passes the real
// length and no data.
int CQorVirtualScan::ExecWrite(BYTE* commandBlock, BYTE* data, DWORD length) {
    return OnCommand(commandBlock, 0, data, length, QOR_DIRECTION_WRITE);
}

int CQorVirtualScan::ExecRead(BYTE* commandBlock, BYTE* data, DWORD length) {
    return OnCommand(commandBlock, 0, data, length, QOR_DIRECTION_READ);
}

int CQorVirtualScan::ExecNone(BYTE* commandBlock, DWORD commandLength) {
    return OnCommand(commandBlock, commandLength, nullptr, 0, QOR_DIRECTION_NONE);
}

void CQorVirtualScan::ScanImageThread() {}

void CQorVirtualScan::EditImageThread() {}

// Goes to the host routines directly, past OnCommand, so neither the command lock nor an
// overridden handler is involved. The results of both commands are ignored: the answer is true
// even when the scanner refuses them.
bool CQorVirtualScan::SetScannerReady() {
    if (IsNoHost())
        return true;
    BYTE testUnitReady[6] = {};
    ExecHostNone(testUnitReady, sizeof testUnitReady);
    if (!IsNoHost()) {
        // The other nine bytes are zero, so the position function is 0, the one OnObjectPosition
        // treats as unload.
        BYTE objectPosition[10] = {0x31};
        ExecHostNone(objectPosition, sizeof objectPosition);
    }
    return true;
}

bool CQorVirtualScan::Terminate() {
    return true;
}

bool CQorVirtualScan::GetScannerInformation() {
    return true;
}

int CQorVirtualScan::RestartDriver() {
    return 1;
}

DWORD WINAPI CQorVirtualScan::ScanThreadEntry(LPVOID self) {
    CQorTrace::SetThreadName("RUSKO");
    // An exception leaving a thread's entry would end the whole process, so whatever the virtual
    // body throws stops here with a trace line. The thread name is cleared on both paths.
    try {
        static_cast<CQorVirtualScan*>(self)->ScanImageThread();
    } catch (...) {
        CQorTrace::Get().WriteLine("unKnown throw error");
    }
    CQorTrace::ClearThreadName();
    return 0;
}

DWORD WINAPI CQorVirtualScan::EditThreadEntry(LPVOID self) {
    CQorTrace::SetThreadName("MORAVIKE");
    try {
        static_cast<CQorVirtualScan*>(self)->EditImageThread();
    } catch (...) {
        CQorTrace::Get().WriteLine("unKnown throw error");
    }
    CQorTrace::ClearThreadName();
    return 0;
}

bool CQorVirtualScan::beginScanThread() {
    // Waits for both earlier threads, not just the scan thread, and closes their handles before
    // m_hScanThread is overwritten. The wait has no limit: the earlier bodies must have been told
    // to end.
    JoinScanThreads(INFINITE);
    // Raised before it runs, so that its body runs at that priority from the start.
    m_hScanThread = CreateThread(nullptr, 0, &ScanThreadEntry, this, CREATE_SUSPENDED, nullptr);
    if (m_hScanThread == nullptr)
        return false;
    const bool raised = SetThreadPriority(m_hScanThread, THREAD_PRIORITY_HIGHEST) != FALSE;
    // Resumed whether or not the priority could be set: a thread left suspended would never end,
    // and the next unlimited join would never return.
    ResumeThread(m_hScanThread);
    return raised;
}

void CQorVirtualScan::EndScanThread() {}

// An earlier edit thread is waited for and its handle closed before the new one takes its place.
// When CreateThread fails the member becomes null, which the join and the alive test read as "no
// thread".
bool CQorVirtualScan::StartEditImageThread() {
    if (m_hEditThread != nullptr) {
        WaitForSingleObject(m_hEditThread, INFINITE);
        CloseHandle(m_hEditThread);
    }
    m_hEditThread = CreateThread(nullptr, 0, &EditThreadEntry, this, 0, nullptr);
    return m_hEditThread != nullptr;
}

bool CQorVirtualScan::StartScanThreads() {
    m_qEditedImage.DeleteAll();
    m_qScanImage.DeleteAll();
    // The scan thread has to come first: beginScanThread joins both threads, so an edit thread
    // started before it would be waited for at once.
    if (!beginScanThread())
        return false;
    if (StartEditImageThread())
        return true;
    EndScanThread();
    return false;
}

// The loop runs over the addresses of the members so that it can clear them. The timeout counts
// for each thread separately: 1000 ms can take up to 2000 ms in all. A thread that does not end in
// time keeps its handle, so a later call can wait for it again.
void CQorVirtualScan::JoinScanThreads(DWORD timeoutMs) {
    for (HANDLE* thread : {&m_hScanThread, &m_hEditThread}) {
        if (*thread == nullptr)
            continue;
        if (WaitForSingleObject(*thread, timeoutMs) != WAIT_OBJECT_0)
            continue;
        CloseHandle(*thread);
        *thread = nullptr;
    }
}

bool CQorVirtualScan::IsScanThreadAlive() {
    // A wait of 0 ms only polls: WAIT_TIMEOUT means the thread has not ended yet. A thread that
    // has ended but was not joined still has a handle, and gives false.
    return m_hScanThread != nullptr && WaitForSingleObject(m_hScanThread, 0) == WAIT_TIMEOUT;
}

bool CQorVirtualScan::IsEditThreadAlive() {
    return m_hEditThread != nullptr && WaitForSingleObject(m_hEditThread, 0) == WAIT_TIMEOUT;
}

// The driver hands in the scanner's sense data here, while GetSenseData gives out the other
// record, the driver-side one; bytes set by this call do not come back from that one.
bool CQorVirtualScan::SetSenseData(const BYTE* data, DWORD length) {
    if (data == nullptr || length == 0)
        return false;
    auto lock = LockScannerSense();
    return m_RequestSense[SCANNER].AssignSense(data, length);
}

bool CQorVirtualScan::GetSenseData(BYTE* buffer, DWORD length) {
    if (buffer == nullptr)
        return false;
    CQorSenseData& sense = m_RequestSense[DRIVER];
    const DWORD copied = std::min(length, sense.GetSize());
    if (copied > 0)
        std::memcpy(buffer, sense.GetBuffer(), copied);
    // True only when the whole request was filled. With a 14-byte record, a length of 18 copies 14
    // bytes and gives false; a length of 0 also gives false.
    return copied > 0 && copied == length;
}

void CQorVirtualScan::SetNotifyErrorInfo(VSNotifyErrorCallback callback, void* context) {
    // The context goes in before the call-back, and NotifyError loads them in the opposite order,
    // so a thread that sees a first call-back also finds its context.
    m_pNotifyContext.store(context);
    m_pfnNotifyError.store(callback);
}

void CQorVirtualScan::NotifyError(int code) {
    if (VSNotifyErrorCallback callback = m_pfnNotifyError.load())
        callback(code, m_pNotifyContext.load());
}

// A critical section can be entered again by the thread that owns it, so this answers true to a
// caller that holds the lock itself. For other threads the answer may be out of date as soon as it
// is given.
bool CQorVirtualScan::IsCommandLockFree() {
    if (!TryEnterCriticalSection(&m_csCommand))
        return false;
    LeaveCriticalSection(&m_csCommand);
    return true;
}
