// The driver's side of the ISIS page protocol on the application's thread: start page, forward,
// data and scan-ahead clear take each window from the application queue, hand its tags and data
// to the application's buffer and to the next module of the chain, and report the end of a
// window (PIX_ERR_ENDZONE) and of the batch (PIX_ERR_NOPAGE). One object per driver; a scan
// state ties the messages together.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "IsisHandleBlock.h"
#include "queues/SDKQueueC.h"
#include "IsisTagNumbers.h"

class SDKMsgC;
class SDKMsgErrorC;
class SDKDriverBaseC;

class SDKAppPageC {
public:
    enum ScanStateValue : LONG { ScanIdle = 0, ScanStart = 1, ScanTags = 2, ScanData = 3 };
    // Scan flags handed to the pipeline: a page started by the start-page message, or for a
    // page-loaded query.
    static constexpr DWORD StartedByStartPage = 0x2000;
    static constexpr DWORD StartedByPageLoaded = 0x1000;
    // The NopageTimeout tag and its value when the driver has no such tag.
    static constexpr WORD NopageTimeoutTag = IsisTag::NopageTimeout;
    static constexpr LONG DefaultNopageTimeout = 250;

    // Starts the scan side of a page (filter stages, scan thread) once the queues are set up;
    // it receives the scan flags and the pages to scan (-1: no limit).
    using PipelineStarter = std::function<void(DWORD scanFlags, LONG pagesToScan)>;

    // `appQueue` is the queue this side reads: the last stage of the page pipeline.
    SDKAppPageC(SDKDriverBaseC& driver, SDKQueueC& appQueue);
    ~SDKAppPageC();
    SDKAppPageC(const SDKAppPageC&) = delete;
    SDKAppPageC& operator=(const SDKAppPageC&) = delete;

    void SetPipelineStarter(PipelineStarter starter) { m_StartPipeline = std::move(starter); }
    // The queue the page pipeline starts from (the scan queue); this side reads the last stage's
    // output, which is that queue itself while no stage runs.
    void SetAppQueue(SDKQueueC& queue) {
        m_pqSource = &queue;
        m_pqAppGet = &queue;
    }
    void SetYieldProc(SDKYieldProc yield) { m_pYield = yield; }
    // The tick count at which the current ISIS message arrived (the no-page rule ages errors
    // against it).
    void SetArrivalTick(DWORD tick) { m_dwArrivalTick = tick; }

    void StartPage(bool startedByApplication);
    void Forward();
    // Copies at most `count` bytes of the open window into `buffer` and passes them on; answers
    // the bytes delivered, or the next module's negative answer.
    LONG PutData(BYTE* buffer, WORD count);
    // PIX_DRV_NDATA: the next module hears of the new data first; its refusal is the answer,
    // else the driver answers PIX_DRV_SDATA.
    LONG NewData(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    // PIX_DRV_STACK: 0 when unknown (no feeder, or not asked), 1 no page, 2 a page is waiting.
    LONG PageLoaded(LONG_PTR flags);
    // The end of a stack: tag values still queued are taken without telling the next module,
    // until the scan ends or the next page begins.
    void EndStack();
    LONG ScanAheadClear();
    void ScanAheadClearInternal();

    ScanStateValue ScanState() const { return m_ScanState; }
    bool IsScanAhead() const { return m_bScanAhead; }
    LONG PagesToScan() const { return m_lPagesToScan; }
    DWORD LastNopageTick() const { return m_dwLastNopageTick; }

private:
    struct MessageDeleter {
        void operator()(SDKMsgC* message) const;
    };
    using OwnedMessage = std::unique_ptr<SDKMsgC, MessageDeleter>;

    void SetUpPage(bool& startedByApplication);
    void ReadScanAheadSettings();
    OwnedMessage ReadAppMessage(SDKYieldProc yield);
    OwnedMessage ReadAppMessageOrClear();
    bool ApplyTagMessage(OwnedMessage& message);
    // Handles an error read by StartPage; true when a new scan is to be set up.
    bool NopageRule(OwnedMessage message, bool ownScan);
    [[noreturn]] void EndWindowWithError(LONG code);
    // A message out of order: the scan is cancelled and waited for, the protocol goes idle.
    void EndScanOutOfOrder();
    // The batch's end: its threads cancelled and waited for, then what they left in the batch's
    // queues behind the message that ended it deleted, so that the next batch starts clean.
    void EndBatchThreads();
    void PassNotice(DWORD notice);
    bool CanCheckFeederDirectly(LONG feeder);
    LONG CheckFeederDirectly();
    LONG NopageTimeout();
    void RecordNopage();

    SDKDriverBaseC& m_Driver;
    SDKQueueC* m_pqSource;
    SDKQueueC* m_pqAppGet;
    PipelineStarter m_StartPipeline;
    SDKYieldProc m_pYield = nullptr;
    ScanStateValue m_ScanState = ScanIdle;
    OwnedMessage m_pCurrent;
    DWORD m_dwReadPosition = 0;
    DWORD m_dwScanFlags = 0;
    bool m_bScanAhead = false;
    LONG m_lPagesToScan = 1;
    LONG m_lWindowsCleared = 0;
    bool m_bBlankPageDeleted = false;
    DWORD m_dwLastNopageTick = 0;
    bool m_bNopageRecorded = false;
    DWORD m_dwArrivalTick = 0;
};
