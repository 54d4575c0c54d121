// CQorVirtualScan: the command layer of the virtual scanner. It holds the driver's record, the
// two sense blocks, the error-notify call-back, the simulation and no-host flags, the two
// pipeline queues and the General key; OnCommand serialises every command under the command
// lock and chooses its handler by operation code (and, for READ, SEND, OBJECT POSITION and the
// scan-mode commands, by data type, function or page). Every handler's default passes the
// command back to the driver through the host call-backs (-1 when the no-host flag is set or
// the call-back is missing). Later layers override the handlers they serve.
#pragma once

#include <atomic>
#include <mutex>

#include "QorVSTarsin.h"
#include "blocks/CQorBlocks.h"
#include "blocks/CQorSenseData.h"
#include "files/CRegistryKey.h"
#include "pipeline/CQorMsgQueue.h"
#include "windows.h"

// Direction of a command's data.
enum QorDirection : int { QOR_DIRECTION_READ = 0, QOR_DIRECTION_WRITE = 1, QOR_DIRECTION_NONE = 2 };

class CQorVirtualScan {
public:
    enum SenseIndex { DRIVER = 0, SCANNER = 1 };
    static constexpr LONG kScanImageQueueCapacity = 20;
    static constexpr LONG kEditedImageQueueCapacity = 40;

    CQorVirtualScan();
    CQorVirtualScan(const CQorVirtualScan&) = delete;
    CQorVirtualScan& operator=(const CQorVirtualScan&) = delete;

    // 0
    virtual ~CQorVirtualScan();
    // 1: takes the record: null or any of the call-backs, the context or the maximum transfer
    // zero refuses it (nothing changes). The maximum transfer is kept at 1,000,000 at most, the
    // device name always terminated.
    virtual bool SetDriverInformation(const VSInformation* information);
    // The older record form: only the call-backs, the context and the maximum transfer (all
    // non-zero, no upper limit); the rest of the record stays as it was.
    bool SetDriverInformationLimited(const VSInformation& information);
    // 2: the General key and the queues' semaphores.
    virtual bool Init();
    // 3-5
    virtual int ExecWrite(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int ExecRead(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int ExecNone(BYTE* commandBlock, DWORD commandLength);
    // 6-7: the thread bodies (nothing here).
    virtual void ScanImageThread();
    virtual void EditImageThread();
    // 8: TEST UNIT READY and OBJECT POSITION through the host unless the no-host flag is set.
    virtual bool SetScannerReady();
    virtual bool Terminate();
    virtual bool GetScannerInformation();
    virtual int RestartDriver();
    // 12
    virtual int OnCommand(BYTE* commandBlock, DWORD commandLength, BYTE* data, DWORD length,
                          int direction);
    // 13
    virtual int OnNotSupportedCommand(BYTE* commandBlock, BYTE* data, DWORD length, int direction);
    // 14-57: the command handlers.
    virtual int OnModeSelect(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnDefineScanModePage32(BYTE* commandBlock, CQorMemoryBlock& page);
    virtual int OnDefineScanModePage36(BYTE* commandBlock, CQorMemoryBlock& page);
    virtual int OnDefineScanModePage30(BYTE* commandBlock, CQorMemoryBlock& page);
    virtual int OnDefineScanModePage3A(BYTE* commandBlock, CQorMemoryBlock& page);
    virtual int OnGetScanModePage32(BYTE* commandBlock, CQorMemoryBlock& page);
    virtual int OnGetScanModePage36(BYTE* commandBlock, CQorMemoryBlock& page);
    virtual int OnGetScanModePage30(BYTE* commandBlock, CQorMemoryBlock& page);
    virtual int OnGetScanModePage3A(BYTE* commandBlock, CQorMemoryBlock& page);
    virtual int OnScan(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnRescan(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnDiscard(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnSetWindow(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnSend(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnSendGamma(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnSendDisplayData(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnSetAdjustData(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnInquiry(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnRead(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnReadImage(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnReadService(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnReadSizeDetect(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnReadMargin(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnReadType86(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnReadPanelData(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnReadType8E(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnReadType99(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnReadSensorStatus(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnRequestSense(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnGetWindow(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnGetAdjustData(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnReceiveDiagnostic(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnModeSense(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int OnTestUnitReady(BYTE* commandBlock, DWORD commandLength);
    virtual int OnObjectPosition(BYTE* commandBlock, DWORD commandLength);
    virtual int OnObjectPositionUnload(BYTE* commandBlock, DWORD commandLength);
    virtual int OnObjectPositionLoad(BYTE* commandBlock, DWORD commandLength);
    virtual int OnObjectPositionType2(BYTE* commandBlock, DWORD commandLength);
    virtual int OnReserveUnit(BYTE* commandBlock, DWORD commandLength);
    virtual int OnSpareNoData(BYTE* commandBlock, DWORD commandLength);
    virtual int OnSendDiagnostic(BYTE* commandBlock, DWORD commandLength);
    virtual int OnReleaseUnit(BYTE* commandBlock, DWORD commandLength);
    virtual int OnStopBatch(BYTE* commandBlock, DWORD commandLength);
    virtual int OnSleepControl(BYTE* commandBlock, DWORD commandLength);
    // 58-60
    virtual bool beginScanThread();
    virtual void EndScanThread();
    virtual bool StartEditImageThread();

    // Empties both queues, then starts the scan image and edit image threads.
    bool StartScanThreads();
    // Waits for the two threads this object started (for those that end when told).
    void JoinScanThreads(DWORD timeoutMs);
    // Whether the scan image thread this object started is still running.
    bool IsScanThreadAlive();
    bool IsEditThreadAlive();

    // Not virtual: the dispatchers of the scan-mode commands.
    int OnGetScanMode(BYTE* commandBlock, BYTE* data, DWORD length);
    int OnDefineScanMode(BYTE* commandBlock, BYTE* data, DWORD length);

    // The host routines. -1 silently with the no-host flag; -1 after notifying it without the
    // call-back; -4998 after notifying it for a null block (or data).
    int ExecHostWrite(BYTE* commandBlock, BYTE* data, DWORD length);
    int ExecHostRead(BYTE* commandBlock, BYTE* data, DWORD length);
    int ExecHostNone(BYTE* commandBlock, DWORD commandLength);
    int ExecHostWrite(BYTE* commandBlock, CQorMemoryBlock& data);
    int ExecHostRead(BYTE* commandBlock, CQorMemoryBlock& data);
    // What every host routine checks before its call-back: 0 when it may call, else the result
    // to give (notified, but for the no-host flag); and the trace of a call-back that failed.
    int HostCallRefusal(bool hasCallback, bool argumentsPresent);
    void TraceHostResult(int result);
    // Reads the whole destination (its size) from the host in pieces of the maximum transfer,
    // from its start. A failing piece with ILI set in the scanner-side sense data gets the
    // residue of the rest of the request added to its information field.
    int ReadImageFromHost(CQorMemoryBlock& destination);

    // The scanner-side sense data is written by the driver's thread (SetSenseData) and read by
    // the command thread and the scan image thread: every access holds this lock.
    std::unique_lock<std::mutex> LockScannerSense() {
        return std::unique_lock<std::mutex>(m_scannerSenseLock);
    }

    // The exports' members.
    bool SetSenseData(const BYTE* data, DWORD length);
    bool GetSenseData(BYTE* buffer, DWORD length);
    void SetSimulationMode(int mode) { m_nSimulation.store(mode); }
    int IsSimulationMode() const { return m_nSimulation.load(); }
    void SetNotifyErrorInfo(VSNotifyErrorCallback callback, void* context);
    // The error-notify call-back with `code`, when set.
    void NotifyError(int code);

    const VSInformation& Information() const { return m_vsInfo; }
    CQorSenseData& Sense(SenseIndex index) { return m_RequestSense[index]; }
    bool IsNoHost() const { return m_nNoHost != 0; }
    CQorMsgQueue& ScanImageQueue() { return m_qScanImage; }
    CQorMsgQueue& EditedImageQueue() { return m_qEditedImage; }
    // Whether the command lock is free at this moment (tests and the fuzz target).
    bool IsCommandLockFree();

protected:
    // The low-level layer sets it in its constructor.
    void SetNoHost(int noHost) { m_nNoHost = noHost; }
    CRITICAL_SECTION& CommandLock() { return m_csCommand; }

    VSInformation m_vsInfo{};
    CQorSenseData m_RequestSense[2];
    CRegistryKey m_GeneralKey;

private:
    int ForwardRead(BYTE* commandBlock, BYTE* data, DWORD length);
    int ForwardWrite(BYTE* commandBlock, BYTE* data, DWORD length);
    int ForwardNone(BYTE* commandBlock, DWORD commandLength);
    DWORD CopiedCommandBytes() const;
    int Dispatch(BYTE* commandBlock, DWORD commandLength, BYTE* data, DWORD length, int direction);
    static DWORD WINAPI ScanThreadEntry(LPVOID self);
    static DWORD WINAPI EditThreadEntry(LPVOID self);

    CRITICAL_SECTION m_csCommand;
    std::mutex m_scannerSenseLock;
    std::atomic<VSNotifyErrorCallback> m_pfnNotifyError{nullptr};
    std::atomic<void*> m_pNotifyContext{nullptr};
    std::atomic<int> m_nSimulation{0};
    int m_nNoHost = 0;
    DWORD m_dwCommandLength = 0;  // of the command being dispatched, 0 when not told
    CQorMsgQueue m_qScanImage;
    CQorMsgQueue m_qEditedImage;
    HANDLE m_hScanThread = nullptr;
    HANDLE m_hEditThread = nullptr;
};
