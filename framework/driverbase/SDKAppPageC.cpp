// The application-side page protocol: the scan state machine that turns the application queue's
// window starts, tags, data, window ends, errors and scan ends into the answers of the start-page,
// forward and data messages.
#include "driverbase/SDKAppPageC.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "IsisDefinitions.h"
#include "driverbase/SDKDriverBaseC.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgDataPool.h"
#include "messages/SDKMsgTagC.h"
#include "debuglog/SDKDebugLogC.h"
#include "IsisTagNumbers.h"

namespace {
// PageLoaded tests this same bit twice, once in the caller's flags and once in the Feeder tag;
// either one clear makes the answer PageLoadedUnknown.
constexpr LONG FeederAvailableBit = 0x1;
// When set in the Feeder tag, this bit rules out CheckFeederDirectly, so PageLoaded has to find
// out through a scan.
constexpr LONG FeederNoDirectCheckBit = 0x40000;
constexpr LONG PageLoadedUnknown = 0;
constexpr LONG PageLoadedNoPage = 1;
constexpr LONG PageLoadedPage = 2;
constexpr DWORD BarcodeDataReadyNotice = 0x631;
constexpr DWORD EndorserDataStartNotice = 0x673;
constexpr DWORD EndorserDataReadyNotice = 0x674;
// The calling thread acts as the scan thread for as long as it lives, also when the hook throws.
class StandInForScanThread {
public:
    explicit StandInForScanThread(SDKDriverBaseC& driver) : m_Driver(driver) {
        m_Driver.SetScanThreadId(GetCurrentThreadId());
    }
    // The id goes back to 0, not to an earlier value, so two of these must not nest and none may
    // still live once a real scan thread runs. Both uses hold to this: SetUpPage closes its scope
    // before the start, and CheckFeederDirectly runs only from ScanIdle.
    ~StandInForScanThread() { m_Driver.SetScanThreadId(0); }
    StandInForScanThread(const StandInForScanThread&) = delete;
    StandInForScanThread& operator=(const StandInForScanThread&) = delete;

private:
    SDKDriverBaseC& m_Driver;
};

}  // namespace

// Defined here because the header only forward-declares SDKMsgC, and delete needs the complete
// type.
void SDKAppPageC::MessageDeleter::operator()(SDKMsgC* message) const {
    delete message;
}

SDKAppPageC::SDKAppPageC(SDKDriverBaseC& driver, SDKQueueC& appQueue)
    : m_Driver(driver), m_pqSource(&appQueue), m_pqAppGet(&appQueue) {}

SDKAppPageC::~SDKAppPageC() = default;

// The separate flag is needed because 0 is a valid tick count: without it, a time soon after
// system start would look recent to a no-page answer that was never given.
void SDKAppPageC::RecordNopage() {
    m_dwLastNopageTick = GetTickCount();
    m_bNopageRecorded = true;
}

LONG SDKAppPageC::NopageTimeout() {
    return m_Driver.TagGetLongNE(NopageTimeoutTag, 0, DefaultNopageTimeout);
}

// Every read of the application queue waits without a time-out; the yield call-back keeps the
// application responsive and its negative answer ends the wait as an ISIS error.
SDKAppPageC::OwnedMessage SDKAppPageC::ReadAppMessage(SDKYieldProc yield) {
    OwnedMessage message(m_pqAppGet->GetBuffer(0, yield, SDK_DEBUG_SCAN_APP));
    if (!message) {
        throw PIX_ERR_SOFTWARE;
    }
    // The log call reads the message, so it has to come before ownership goes to the caller.
    SDKLogQueueMessage("AppQueue", *message);
    return message;
}

// A failed read (the application's yield call-back gave up) clears the scan before the code
// goes back to the application.
SDKAppPageC::OwnedMessage SDKAppPageC::ReadAppMessageOrClear() {
    try {
        return ReadAppMessage(m_pYield);
    } catch (LONG) {
        // The clear reads with no yield call-back, so the refusal that ended this read cannot end
        // the clean-up too. The bare throw then passes on the code of the failed read.
        ScanAheadClearInternal();
        throw;
    }
}

// Applies a queued tag value to the driver and tells the next module; false for other kinds.
bool SDKAppPageC::ApplyTagMessage(OwnedMessage& message) {
    // On true the driver has taken the message and the pointer is empty. Callers therefore read
    // the type, and whatever else they need from the message, before they call this.
    switch (message->GetType()) {
        case SDK_MSG_TAG_LONG:
            m_Driver.ApplyTagLongMsg(message.release(), true);
            return true;
        case SDK_MSG_TAG_RAT:
            m_Driver.ApplyTagRatMsg(message.release(), true);
            return true;
        case SDK_MSG_TAG_ASCII:
            m_Driver.ApplyTagAsciiMsg(message.release(), true);
            return true;
        default:
            return false;
    }
}

void SDKAppPageC::PassNotice(DWORD notice) {
    const LONG answer = m_Driver.PassOn(notice, 0, 0);
    // Here a positive answer is thrown as well, unlike the data message in PutData, where only a
    // negative answer counts as a refusal.
    if (answer != 0) {
        throw answer;
    }
}

void SDKAppPageC::ReadScanAheadSettings() {
    // These defaults stand when the driver has no ScanAhead tag: scan-ahead counts as on, yet one
    // page is asked for. A ScanAhead value other than 1 turns it off and also leaves one page.
    m_bScanAhead = true;
    m_lPagesToScan = 1;
    if (m_Driver.FindTag(IsisTag::ScanAhead) == nullptr) {
        return;
    }
    if (m_Driver.TagGetLongNE(IsisTag::ScanAhead, 0, 1) != 1) {
        m_bScanAhead = false;
        return;
    }
    if (m_Driver.FindTag(IsisTag::ScanAheadMaxPages) != nullptr) {
        const LONG pages = m_Driver.TagGetLongNE(IsisTag::ScanAheadMaxPages, 0, 0);
        // A maximum of 0 becomes -1, which the pipeline takes as no limit; 5 stays 5. Without the
        // maximum tag the count stays 1 even with scan-ahead on.
        m_lPagesToScan = pages == 0 ? -1 : pages;
    }
}

// The flag comes by reference because it is used up here: once a scan has been set up, StartPage
// must treat its end or its errors as those of its own scan and not start over as if an old batch
// had run out.
void SDKAppPageC::SetUpPage(bool& startedByApplication) {
    // Held to the end of the method, so that the device search, the panel read and the start of
    // the scan thread all fall under one lock.
    const std::lock_guard<std::mutex> noRestart(m_Driver.DeviceRestartLock());
    m_Driver.FindDeviceAgain();
    m_Driver.CreateTagCopies();
    m_bBlankPageDeleted = false;
    // The flag has to be read before the next line clears it. When StartPage sets up a second scan
    // within one call, that scan is marked StartedByPageLoaded.
    m_dwScanFlags = startedByApplication ? StartedByStartPage : StartedByPageLoaded;
    startedByApplication = false;
    {
        const StandInForScanThread standIn(m_Driver);
        m_Driver.ScanReadPanel();
    }
    SDKScanQueueC& scanQueue = m_Driver.ScanQueue();
    scanQueue.SetMaxPagesAhead(m_Driver.Capabilities().m_nScanAheadPages);
    scanQueue.SetMaxBytes(static_cast<DWORD>(m_Driver.Capabilities().m_lScanAheadBytes));
    // The scan thread's data messages recycle their memory, as much as the queue may hold.
    SDKMsgDataPool::SetLimit(
        static_cast<std::size_t>(std::max<LONG>(m_Driver.Capabilities().m_lScanAheadBytes, 0)));
    ReadScanAheadSettings();
    m_lWindowsCleared = 0;
    m_Driver.ClearScanRequests();
    // The stages between the scan queue and this side, their threads and the driver's filter
    // chain start before the scan thread; this side reads the last stage's output.
    m_pqAppGet = m_Driver.StartFilterStages(m_Driver.WireFilterStages(*m_pqSource));
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "StartPage starting scan thread with dwPagesToScan = %d",
                  static_cast<int>(m_lPagesToScan));
    if (m_Driver.IsPreviewScan()) {
        // The page is in the preview queue already: no scan thread.
    } else if (m_StartPipeline) {
        // Mind the order of the arguments: the starter takes the flags first, StartScanThread the
        // page count first.
        m_StartPipeline(m_dwScanFlags, m_lPagesToScan);
    } else {
        m_Driver.StartScanThread(m_lPagesToScan, m_dwScanFlags);
    }
    // Set last, so that an exception in the set-up leaves the protocol at ScanIdle and the next
    // StartPage begins the set-up again.
    m_ScanState = ScanStart;
}

void SDKAppPageC::StartPage(bool startedByApplication) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "StartPage(bStart=%d):\n", startedByApplication ? 1 : 0);
    // A page-loaded question may have opened the window already through StartPage(false). The
    // application's start-page message then takes over that window instead of reading on to the
    // next.
    if (m_ScanState == ScanTags) {
        SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                      "StartPage returning because state == ScanTags already\n");
        return;
    }
    // A second pass happens only after the inner loop has ended the batch and gone to ScanIdle, so
    // it begins with a new set-up.
    for (;;) {
        bool setUpHere = false;
        if (m_ScanState == ScanIdle) {
            SetUpPage(startedByApplication);
            setUpHere = true;
        }
        // ScanData ends up here: a window whose data has begun must be read to its end, or
        // cleared, before the next page can start.
        if (m_ScanState != ScanStart) {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                          "StartPage throwing PIX_ERR_SOFTWARE because state != ScanStart\n");
            throw PIX_ERR_SOFTWARE;
        }
        bool setUpAgain = false;
        while (!setUpAgain) {
            OwnedMessage message = ReadAppMessageOrClear();
            const LONG type = message->GetType();
            if (type == SDK_MSG_WINDOW_START) {
                SDKDebugPrint(SDK_DEBUG_SCAN_APP, "StartPage got SDK_MSG_WINDOW_START; returning");
                m_ScanState = ScanTags;
                return;
            }
            // Looked at before ApplyTagMessage, which gives the message away. The note is kept for
            // NopageRule, which uses it when scan-ahead is off.
            if (type == SDK_MSG_TAG_LONG) {
                const auto* tag = static_cast<const SDKMsgTagLongC*>(message.get());
                if (tag->GetTag() == IsisTag::BlankPageDeleted && tag->GetValue() != 0) {
                    m_bBlankPageDeleted = true;
                }
            }
            // The next-page marker is skipped here, as the window start behind it is what counts;
            // EndStack is the method that stops at it.
            if (ApplyTagMessage(message) || type == SDK_MSG_NEXTPAGE) {
                continue;
            }
            if (type == SDK_MSG_SCAN_DONE) {
                SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                              "StartPage got SDK_MSG_SCAN_DONE; starting again");
                message.reset();
                EndBatchThreads();
                m_ScanState = ScanIdle;
                m_Driver.ResetWindowTags();
                if (!startedByApplication) {
                    // A scan that ended without opening a window has no page to give: say so
                    // rather than answer success with no window open.
                    if (setUpHere) {
                        RecordNopage();
                        throw PIX_ERR_NOPAGE;
                    }
                    // Reached when StartPage(false) joined a running scan that then ended. The
                    // state is ScanIdle, which PageLoaded takes as the sign to ask once more from
                    // the top.
                    return;
                }
                // The application asked for a page, but the scan it joined was an earlier one that
                // has now run out, so a fresh scan is set up. The flag is cleared in that set-up,
                // so a second empty end is answered with PIX_ERR_NOPAGE.
                setUpAgain = true;
                continue;
            }
            if (type == SDK_MSG_ERROR) {
                // NopageRule either throws or answers true, so the inner loop ends here and the
                // outer one sets up a new scan.
                setUpAgain = NopageRule(std::move(message), !startedByApplication);
                continue;
            }
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "BAD: StartPage got unknown message %d",
                          static_cast<int>(type));
            EndScanOutOfOrder();
            throw PIX_ERR_SOFTWARE;
        }
    }
}

void SDKAppPageC::EndBatchThreads() {
    // Cancel and wait come first: a thread still running could queue more messages after the
    // discard. ScanAheadClearInternal also calls this with no scan open, and twice in a row, so
    // both steps must allow for that.
    m_Driver.CancelScanAndWait();
    m_Driver.DiscardEndedBatchMessages();
}

// A message out of the protocol's order ends the scan: its threads are cancelled and waited for
// before the protocol goes idle, so that none outlives the page set-up that started it.
void SDKAppPageC::EndScanOutOfOrder() {
    EndBatchThreads();
    m_ScanState = ScanIdle;
}

// `ownScan`: the scan was set up for this call (or for a page-loaded question), so only a
// simulated no-page error can be stale; otherwise only a real one can.
bool SDKAppPageC::NopageRule(OwnedMessage message, bool ownScan) {
    // The code, stamp and kind are copied out because the message is deleted before the decision
    // is made.
    const auto* error = static_cast<const SDKMsgErrorC*>(message.get());
    const LONG code = error->GetCode();
    const DWORD stamp = error->GetTickCount();
    const bool simulated = error->SimulatesNopage();
    // The first error uses up the note, whatever its code. A no-page error is thrown straight
    // away, without the age rule, without RecordNopage and with the scan state left as it was.
    if (!m_bScanAhead && m_bBlankPageDeleted) {
        m_bBlankPageDeleted = false;
        if (code == PIX_ERR_NOPAGE) {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                          "StartPage got nopage and blank page deleted, throwing error %d\n",
                          static_cast<int>(code));
            throw code;
        }
    }
    EndBatchThreads();
    m_ScanState = ScanIdle;
    m_Driver.ResetWindowTags();
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "StartPage got SDK_MSG_ERROR = %d, bSimulateNopage = %d\n",
                  static_cast<int>(code), simulated ? 1 : 0);
    message.reset();
    if (code != PIX_ERR_NOPAGE) {
        SDKDebugPrint(SDK_DEBUG_SCAN_APP, "StartPage throwing error %d\n", static_cast<int>(code));
        throw code;
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "(it was PIX_ERR_NOPAGE)");
    if (ownScan == simulated) {
        // The age runs from the error's stamp to the arrival of the current ISIS message. Arrival
        // 10000 and stamp 9500 give 500 ms, which is over the default limit of 250, so a new scan
        // is set up; stamp 9900 gives 100 and the error is thrown. A stamp later than the arrival
        // counts as age 0 instead of wrapping to a huge number, so an error made during this call
        // is not passed over.
        const DWORD age = m_dwArrivalTick > stamp ? m_dwArrivalTick - stamp : 0;
        const LONG limit = NopageTimeout();
        // The limit compares as an unsigned count: a negative NopageTimeout is a very long one,
        // under which no no-page error is old enough to pass over.
        if (static_cast<DWORD>(limit) < age) {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                          "StartPage ignoring it because elapsed time = %lu ms\n",
                          static_cast<unsigned long>(age));
            return true;
        }
    }
    // The time noted is now, not the error's stamp; for the length of the time-out from here,
    // PageLoaded answers no page without going to the scanner.
    RecordNopage();
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "StartPage throwing error %d\n", static_cast<int>(code));
    throw PIX_ERR_NOPAGE;
}

// Reads past the tags to the first message that decides the window. A window end with no data
// leads back to ScanStart; data or an error leads to ScanData with that message held in m_pCurrent
// for PutData.
void SDKAppPageC::Forward() {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Foward\n");
    if (m_ScanState != ScanTags) {
        SDKDebugPrint(SDK_DEBUG_SCAN_APP, "BAD: Forward got called when ScanState (%d) != ScanTags",
                      static_cast<int>(m_ScanState));
        throw PIX_ERR_SOFTWARE;
    }
    for (;;) {
        OwnedMessage message = ReadAppMessageOrClear();
        const LONG type = message->GetType();
        if (ApplyTagMessage(message)) {
            continue;
        }
        switch (type) {
            case SDK_MSG_WINDOW_DONE:
                SDKDebugPrint(SDK_DEBUG_SCAN_APP, "Forward got SDK_MSG_WINDOW_DONE");
                m_ScanState = ScanStart;
                m_Driver.ScanQueue().FinishedWindow();
                return;
            case SDK_MSG_DATA:
                SDKDebugPrint(SDK_DEBUG_SCAN_APP, "Forward got SDK_MSG_DATA");
                m_pCurrent = std::move(message);
                m_dwReadPosition = 0;
                m_ScanState = ScanData;
                return;
            case SDK_MSG_ERROR:
                m_Driver.ResetWindowTags();
                SDKDebugPrint(SDK_DEBUG_SCAN_APP, "Forward got SDK_MSG_ERROR");
                // The error is held back, not thrown: Forward succeeds, and the next PutData with
                // a non-zero count and a buffer reports it.
                m_pCurrent = std::move(message);
                m_dwReadPosition = 0;
                m_ScanState = ScanData;
                return;
            case SDK_MSG_ENDORSER_DATA_START:
                PassNotice(EndorserDataStartNotice);
                continue;
            case SDK_MSG_ENDORSER_DATA_READY:
                PassNotice(EndorserDataReadyNotice);
                continue;
            default:
                SDKDebugPrint(SDK_DEBUG_SCAN_APP, "BAD: Forward got unknown message %d",
                              static_cast<int>(type));
                EndScanOutOfOrder();
                throw PIX_ERR_SOFTWARE;
        }
    }
}

// An error in the window: the batch separator keeps the scan going, anything else ends it.
void SDKAppPageC::EndWindowWithError(LONG code) {
    // After a batch separator the state is ScanStart with the threads still running, so the next
    // StartPage reads on in the same queue. The caller gets the code as an exception in both
    // cases.
    if (code == PIX_ERR_BATCHSEP) {
        m_Driver.ScanQueue().FinishedWindow();
        m_ScanState = ScanStart;
    } else {
        EndBatchThreads();
        m_ScanState = ScanIdle;
    }
    m_Driver.ResetWindowTags();
    m_Driver.ScanPageToAppFinish(code);
    throw code;
}

LONG SDKAppPageC::PutData(BYTE* buffer, WORD count) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "PutData\n");
    // An application may ask for data without a forward message; the window's tags are then worked
    // through here first.
    if (m_ScanState == ScanTags) {
        Forward();
    }
    // The window end was read earlier, by Forward or by the previous PutData. With one data
    // message of 1000 bytes and a count of 600, the calls give 600, then 400 (the window end is
    // read in that call), then PIX_ERR_ENDZONE here.
    if (m_ScanState == ScanStart) {
        SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PutData returning PIX_ERR_ENDZONE");
        m_Driver.ScanPageToAppFinish(PIX_ERR_ENDZONE);
        throw PIX_ERR_ENDZONE;
    }
    if (m_ScanState != ScanData) {
        SDKDebugPrint(SDK_DEBUG_SCAN_APP, "BAD: PutData called when ScanState != ScanData");
        m_Driver.ScanPageToAppFinish(PIX_ERR_SOFTWARE);
        throw PIX_ERR_SOFTWARE;
    }
    // Tested after the state checks, so a count of 0 may still run Forward and open the data, but
    // it takes no bytes and leaves a held error for the next call.
    if (count == 0) {
        return 0;
    }
    // Nothing has been taken from the window yet, so the call can be repeated with a buffer.
    if (buffer == nullptr) {
        throw PIX_ERR_PARAM;
    }
    if (m_pCurrent && m_pCurrent->GetType() == SDK_MSG_ERROR) {
        const LONG code = static_cast<const SDKMsgErrorC*>(m_pCurrent.get())->GetCode();
        SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PutData got deferred SDK_MSG_ERROR = %d",
                      static_cast<int>(code));
        // The code is already copied; the message is dropped now because the next call ends in a
        // throw and must not leave the error held for a later window.
        m_pCurrent.reset();
        EndWindowWithError(code);
    }
    DWORD delivered = 0;
    DWORD wanted = count;
    // Fills the buffer across message borders. With a count of 1000 and messages of 400 bytes it
    // takes 400, 400 and 200; the third message stays in m_pCurrent with the read position at 200,
    // where the next call goes on.
    while (wanted > 0) {
        if (!m_pCurrent) {
            OwnedMessage message;
            try {
                // The plain read is used, not ReadAppMessageOrClear, so that the page is finished
                // with 0 before the scan is cleared.
                message = ReadAppMessage(m_pYield);
            } catch (LONG code) {
                m_Driver.ScanPageToAppFinish(0);
                ScanAheadClearInternal();
                throw code;
            }
            const LONG type = message->GetType();
            if (ApplyTagMessage(message)) {
                continue;
            }
            // Bytes gathered so far are still delivered, as a short count; the end of the window
            // is reported by the next call.
            if (type == SDK_MSG_WINDOW_DONE) {
                SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PutData got SDK_MSG_WINDOW_DONE");
                m_ScanState = ScanStart;
                m_Driver.ScanQueue().FinishedWindow();
                break;
            }
            if (type == SDK_MSG_DATA) {
                m_pCurrent = std::move(message);
                m_dwReadPosition = 0;
                continue;
            }
            if (type == SDK_MSG_ERROR) {
                m_Driver.ResetWindowTags();
                const LONG code = static_cast<const SDKMsgErrorC*>(message.get())->GetCode();
                SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PutData got SDK_MSG_ERROR = %d",
                              static_cast<int>(code));
                message.reset();
                // This throws, so bytes copied earlier in the same call are not passed to the next
                // module and no count is returned for them.
                EndWindowWithError(code);
            }
            if (type == SDK_MSG_BARDATAREADY || type == SDK_MSG_ENDORSER_DATA_START ||
                type == SDK_MSG_ENDORSER_DATA_READY) {
                PassNotice(type == SDK_MSG_BARDATAREADY          ? BarcodeDataReadyNotice
                           : type == SDK_MSG_ENDORSER_DATA_START ? EndorserDataStartNotice
                                                                 : EndorserDataReadyNotice);
                continue;
            }
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "BAD: PutData got bad message");
            m_ScanState = ScanIdle;
            m_Driver.ScanPageToAppFinish(PIX_ERR_SOFTWARE);
            throw PIX_ERR_SOFTWARE;
        }
        // The cast holds because an error in m_pCurrent was thrown before the loop, and inside the
        // loop only data messages are put there.
        auto* data = static_cast<SDKMsgDataBaseC*>(m_pCurrent.get());
        const DWORD size = data->GetSize();
        // An empty data message gives 0 here, copies nothing, is dropped below, and the loop reads
        // the next message.
        const DWORD left = size > m_dwReadPosition ? size - m_dwReadPosition : 0;
        const DWORD copied = std::min(left, wanted);
        if (copied > 0) {
            std::memcpy(buffer + delivered, data->GetPtr() + m_dwReadPosition, copied);
        }
        delivered += copied;
        m_dwReadPosition += copied;
        wanted -= copied;
        if (m_dwReadPosition >= size) {
            m_pCurrent.reset();
        }
    }
    // Happens when earlier calls took exactly the window's last byte: 1000 bytes read with a count
    // of 500 give two full answers, and the third call finds just the window end.
    if (delivered == 0) {
        SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PutData got no data, will throw PIX_ERR_ENDZONE");
        m_Driver.ScanPageToAppFinish(PIX_ERR_ENDZONE);
        throw PIX_ERR_ENDZONE;
    }
    // The mask loses nothing, since delivered cannot exceed count, a 16-bit WORD.
    const LONG answer = m_Driver.PassOn(PIX_DRV_DATA, static_cast<LONG_PTR>(delivered & 0xFFFFu),
                                        reinterpret_cast<LONG_PTR>(buffer));
    // A refusal is returned, not thrown, and the bytes are used up all the same: the read position
    // has already moved on. An answer of 0 or more is ignored in favour of the byte count.
    if (answer < 0) {
        SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PutData ScanDrvSend got error %d from pipe",
                      static_cast<int>(answer));
        m_Driver.ScanPageToAppFinish(answer);
        return answer;
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PutData returning %d bytes", static_cast<int>(delivered));
    return static_cast<LONG>(delivered);
}

bool SDKAppPageC::CanCheckFeederDirectly(LONG feeder) {
    const LONG private4192 = m_Driver.TagGetLongNE(4192, 0, 0);
    const LONG jobSeparation = m_Driver.TagGetLongNE(IsisTag::DetectJobSep, 0, 1);
    // The scan must be idle because the direct check makes this thread the scan thread and empties
    // the scan queue, which would take messages from a running scan. The defaults of the tag reads
    // (0, 0 and 1) all pass, so a driver without these tags can be asked directly.
    return m_ScanState == ScanIdle && (feeder & FeederNoDirectCheckBit) == 0 &&
           (private4192 == 0 || private4192 == 1) && m_Driver.TagGetLongNE(4193, 0, 0) == 0 &&
           jobSeparation != 2 && jobSeparation != 4 && jobSeparation != 5 && jobSeparation != 6;
}

// Asks the scanner itself whether paper waits, without starting a scan; tag values the hook
// queued on the scan queue reach the driver and the next module.
LONG SDKAppPageC::CheckFeederDirectly() {
    m_Driver.CreateTagCopies();
    bool loaded = false;
    LONG failure = 0;
    // A failure is kept, not thrown at once, so that the tag copies are deleted and the queued
    // tags applied first. PIX_ERR_NOPAGE is no failure here: loaded stays false and the answer is
    // no page.
    try {
        const StandInForScanThread standIn(m_Driver);
        loaded = m_Driver.ScanPageLoaded(0);
    } catch (LONG code) {
        if (code == PIX_ERR_NOPAGE) {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PageLoaded caught PIX_ERR_NOPAGE error\n");
        } else {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PageLoaded caught error %d, throwing it\n",
                          static_cast<int>(code));
            failure = code;
        }
    }
    m_Driver.DeleteTagCopies();
    SDKScanQueueC& scanQueue = m_Driver.ScanQueue();
    // Read from the scan queue itself, as no filter stage was started for this question. The empty
    // test matters: the hook has already returned, and a read of an empty queue would wait without
    // a time-out.
    while (!scanQueue.IsEmpty()) {
        OwnedMessage message(scanQueue.GetBuffer(0, m_pYield, SDK_DEBUG_SCAN_APP));
        if (!message || ApplyTagMessage(message)) {
            continue;
        }
        SDKDebugPrint(SDK_DEBUG_SCAN_APP, "BAD: PageLoaded got unknown message %d",
                      static_cast<int>(message->GetType()));
        message.reset();
        EndScanOutOfOrder();
        throw PIX_ERR_SOFTWARE;
    }
    if (failure != 0) {
        throw failure;
    }
    if (!loaded) {
        // Questions that follow within the time-out are then answered by PageLoaded without going
        // to the scanner again.
        RecordNopage();
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                  "PageLoaded returning %s because ScanPageLoaded returned %d\n",
                  loaded ? "PIX_DRV_STACKPAGE" : "PIX_DRV_STACKNOPAGE", loaded ? 1 : 0);
    return loaded ? PageLoadedPage : PageLoadedNoPage;
}

LONG SDKAppPageC::PageLoaded(LONG_PTR flags) {
    for (;;) {
        const LONG feeder = m_Driver.TagGetLongNE(IsisTag::Feeder, 0, 0);
        if ((flags & FeederAvailableBit) == 0 || (feeder & FeederAvailableBit) == 0) {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                          "PageLoaded returning 0 (UNKNOWN) because no feeder or not asking "
                          "about feeder\n");
            return PageLoadedUnknown;
        }
        // Unsigned subtraction stays right when the tick count wraps: 0x10 minus 0xFFFFFFF0 is
        // 0x20, or 32 ms.
        const DWORD age = GetTickCount() - m_dwLastNopageTick;
        const LONG limit = NopageTimeout();
        // Before the first no-page answer there is nothing to be recent to. The limit compares
        // as an unsigned count, as in the no-page rule of StartPage.
        if (m_bNopageRecorded && age < static_cast<DWORD>(limit)) {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                          "PageLoaded returning STACKNOPAGE because elapsed time = %lu ms\n",
                          static_cast<unsigned long>(age));
            return PageLoadedNoPage;
        }
        if (CanCheckFeederDirectly(feeder)) {
            return CheckFeederDirectly();
        }
        // An open window answers the question without further reading. ScanTags means a page is
        // waiting; ScanData, with the data already begun, leads to the throw at the end.
        if (m_ScanState == ScanTags || m_ScanState == ScanData) {
            break;
        }
        try {
            // This may start a real scan. The window it opens is not given back: the state stays
            // at ScanTags, and the application's next start-page message uses that page.
            StartPage(false);
        } catch (LONG code) {
            if (code == PIX_ERR_NOPAGE) {
                SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                              "PageLoaded caught PIX_ERR_NOPAGE; returning PIX_DRV_STACKNOPAGE\n");
                return PageLoadedNoPage;
            }
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PageLoaded caught error %d; throwing",
                          static_cast<int>(code));
            throw;
        }
        // StartPage returns with either ScanTags or ScanIdle. Idle means a joined scan ran out, so
        // the question is asked again, now with the direct check possible or a new scan of its
        // own.
        if (m_ScanState != ScanIdle) {
            break;
        }
    }
    if (m_ScanState == ScanTags) {
        SDKDebugPrint(SDK_DEBUG_SCAN_APP, "PageLoaded returning PIX_DRV_STACKPAGE");
        return PageLoadedPage;
    }
    // Only ScanData gets here.
    throw PIX_ERR_SOFTWARE;
}

void SDKAppPageC::EndStack() {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "ESTACK called\n");
    // With no scan open there is nothing to read, and the call returns at once.
    while (m_ScanState != ScanIdle) {
        OwnedMessage message = ReadAppMessageOrClear();
        const LONG type = message->GetType();
        switch (type) {
            case SDK_MSG_TAG_LONG:
                SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "ESTACK got SDK_MSG_TAG_LONG; setting\n");
                m_Driver.ApplyTagLongMsg(message.release(), false);
                break;
            case SDK_MSG_TAG_RAT:
                SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "ESTACK got SDK_MSG_TAG_RAT; setting\n");
                m_Driver.ApplyTagRatMsg(message.release(), false);
                break;
            case SDK_MSG_TAG_ASCII:
                m_Driver.ApplyTagAsciiMsg(message.release(), false);
                break;
            case SDK_MSG_NEXTPAGE:
                SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "ESTACK got SDK_MSG_NEXTPAGE; returning\n");
                // The batch goes on: its threads keep running, and the next StartPage reads from
                // the same queue without a set-up.
                m_ScanState = ScanStart;
                return;
            case SDK_MSG_SCAN_DONE:
                SDKDebugPrint(SDK_DEBUG_SCAN_APP, "EStack got SDK_MSG_SCAN_DONE; cleaning up");
                message.reset();
                EndBatchThreads();
                m_ScanState = ScanIdle;
                m_Driver.ResetWindowTags();
                return;
            case SDK_MSG_ERROR: {
                const LONG code = static_cast<const SDKMsgErrorC*>(message.get())->GetCode();
                message.reset();
                // The separator is thrown like other errors, but the scan stays open for the next
                // StartPage.
                if (code == PIX_ERR_BATCHSEP) {
                    m_ScanState = ScanStart;
                } else {
                    EndBatchThreads();
                    m_ScanState = ScanIdle;
                }
                SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "ESTACK got error %d; throwing\n",
                              static_cast<int>(code));
                m_Driver.ResetWindowTags();
                throw code;
            }
            default:
                // Window starts, data and window ends land here too, so ending a stack with a
                // window still unread throws away the rest of the scan.
                message.reset();
                ScanAheadClearInternal();
                throw PIX_ERR_SOFTWARE;
        }
    }
}

LONG SDKAppPageC::NewData(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                          LONG_PTR parameter2) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "NewData\n");
    const LONG answer = m_Driver.PassOn(message, parameter1, parameter2);
    // Only a negative answer stops here. Otherwise the next module's answer is dropped and the
    // driver's own answer to PIX_DRV_SDATA is returned, with the same two parameters.
    if (answer < 0) {
        return answer;
    }
    return m_Driver.HandleMessage(handle, PIX_DRV_SDATA, parameter1, parameter2);
}

LONG SDKAppPageC::ScanAheadClear() {
    // Taken before the internal clear, which sets the count to 0 and counts anew. The answer is
    // thus the windows dropped by an earlier clear, for example after the yield call-back gave up,
    // provided no page set-up came between.
    const LONG cleared = m_lWindowsCleared;
    m_lWindowsCleared = 0;
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "ScanAheadClear returning %d", static_cast<int>(cleared));
    ScanAheadClearInternal();
    m_Driver.ScanQueue().ResetPagesAhead();
    return cleared;
}

void SDKAppPageC::ScanAheadClearInternal() {
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "Called ScanAheadClearInternal");
    m_lWindowsCleared = 0;
    m_pCurrent.reset();
    if (m_ScanState != ScanIdle) {
        // The cancel goes out before the reading starts; otherwise the loop would have to sit
        // through the whole rest of the batch.
        m_Driver.SetScanCancel();
    }
    while (m_ScanState != ScanIdle) {
        // Without a call-back the application cannot break off the loop, which has to reach the
        // scan's last message before the state may become idle.
        OwnedMessage message = ReadAppMessage(nullptr);
        const LONG type = message->GetType();
        if (type == SDK_MSG_ERROR) {
            m_Driver.ResetWindowTags();
            const LONG code = static_cast<const SDKMsgErrorC*>(message.get())->GetCode();
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "ScanAheadClearInternal got SDK_MSG_ERROR(%d)",
                          static_cast<int>(code));
            // More windows can follow a batch separator, so reading goes on until another error or
            // the end of the scan.
            if (code != PIX_ERR_BATCHSEP) {
                EndBatchThreads();
                m_ScanState = ScanIdle;
            }
        } else if (type == SDK_MSG_SCAN_DONE) {
            m_Driver.ResetWindowTags();
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "ScanAheadClearInternal got SDK_MSG_SCAN_DONE");
            EndBatchThreads();
            m_ScanState = ScanIdle;
        } else if (type == SDK_MSG_WINDOW_DONE) {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "ScanAheadClearInternal got SDK_MSG_WINDOW_DONE");
            // A dropped window is reported to the scan queue just like one that was delivered.
            m_Driver.ScanQueue().FinishedWindow();
            ++m_lWindowsCleared;
        } else {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "ScanAheadClearInternal got message=%d",
                          static_cast<int>(type));
        }
    }
    EndBatchThreads();
}
