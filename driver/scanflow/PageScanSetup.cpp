// The per-page set-up: a sheet fed (or the kept page asked for again) and the page's fixed
// chain of steps run; when the feeder has no paper the error step decides whether to wait for
// the operator, end the page quietly or fail with PIX_ERR_NOPAGE. The page's filter list is
// owned here until the chain hands it on, and freed (with its log line) on every other way out.
#include <windows.h>

#include <memory>
#include <optional>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "base/CheckedArithmetic.h"
#include "commands/CommandTrace.h"
#include "commands/ScannerInformation.h"
#include "imaging/params/CFilterParams.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "messages/SDKMsgDataC.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr const char* PageScanSource = "PageScanCommon";
// The wait's keys are separate bits of one value, so start and stop can both be set. ScanErrProc
// looks at start first, but a stop bit still ends in PIX_ERR_NOPAGE.
constexpr LONG WaitStartKey = 0x10000;
constexpr LONG WaitStopKey = 0x20000;
constexpr LONG WaitSeparationKey = 0x40000;
// The operator's wait after a feed that found no paper: the panel's state after Start and the
// interval of its passes (ms).
constexpr DWORD FeedStateAfterStart = 2;
constexpr DWORD FeedWaitInterval = 500;
// The manual-feed wait's next document place after the wait fed a sheet.
constexpr LONG NextPlaceFed = 2;
constexpr LONG JpegPageCompression = 6;
// These are values for lImageKind, not for Compression, even though the JPEG one has the same
// number.
constexpr LONG SimulatedJpegPage = 6;
constexpr LONG SimulatedRawPage = 1;
// The model that reads each side of a sheet on its own (its page-handling kind).
constexpr LONG EachSideReadAlone = 4;

// The page's filter list: freed with its log line unless it was handed on.
struct FilterListDeleter {
    // The number printed in the log line. A way out that differs from the usual one sets its own
    // before returning, so the log tells which exit freed the list.
    int line;
    // unique_ptr does not call its deleter for a null pointer, so a list that was handed on leaves
    // neither a log line nor a delete here.
    void operator()(CFilterParams* list) const {
        DriverLogPrintf("PageScanCommon(%d) : delete pFilterParams 0x%08x", line,
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(list)));
        delete list;
    }
};
using FilterList = std::unique_ptr<CFilterParams, FilterListDeleter>;

// The LONG parameter fixes the type of the thrown value. The handlers here catch LONG, and an int
// constant thrown directly would pass them by.
[[noreturn]] void ThrowPageScan(int line, LONG code) {
    tovex::commands::LogThrowLine(PageScanSource, line, code);
    throw code;
}

}  // namespace

// Each pass of the loop makes a filter list, feeds if needed, runs PageScanSetup and
// CheckManualFeedButton, and then the chain in IndispensablePictureProc. A LONG thrown by any of
// these goes to ScanErrProc, whose answer repeats the pass, ends the page quietly or leaves as an
// exception.
void SDK_DRIVERC::PageScanCommon(LONG code) {
    DriverLogPrintf("PageScanCommon Start    ->   Proc Code = %d", static_cast<int>(code));
    const ScannerStateFlags& state = m_Commands.m_ScannerState;
    const auto flag = [&state](WORD bit) { return state.IsSet(bit) ? 1 : 0; };
    WriteDriverLog("ScannerState are");
    DriverLogPrintf(
        "  bScan=%d  bAhead=%d  bPepaerCheck=%d  bFrontBack=%d  "
        "bDataReceptionInAhead=%d",
        flag(ScannerStateMask::Scan), flag(ScannerStateMask::Ahead),
        flag(ScannerStateMask::PepaerCheck), flag(ScannerStateMask::FrontBack),
        flag(ScannerStateMask::DataReceptionInAhead));
    DriverLogPrintf(
        "  bStartParameterSet=%d  bParameterSet=%d  bBatchSepChack=%d  "
        "bBatchSepExec=%d",
        flag(ScannerStateMask::StartParameterSet), flag(ScannerStateMask::ParameterSet),
        flag(ScannerStateMask::BatchSepChack), flag(ScannerStateMask::BatchSepExec));
    DriverLogPrintf(
        "  bReSamplingScan=%d  bReSamplingParameterSet=%d  bPreScanDoneYes=%d  "
        "bMultiScanProcDoneYes=%d",
        flag(ScannerStateMask::ReSamplingScan), flag(ScannerStateMask::ReSamplingParameterSet),
        flag(ScannerStateMask::PreScanDoneYes), flag(ScannerStateMask::MultiScanProcDoneYes));
    DriverLogPrintf("  bBlankSkipProcDoneYes=%d  bStartSCSIReadDataSendDoneYes=%d",
                    flag(ScannerStateMask::BlankSkipProcDoneYes),
                    flag(ScannerStateMask::StartSCSIReadDataSendDoneYes));
    // The panel is polled last, so no poll is made while a separation is already under way or a
    // scan runs.
    if (m_ScanSupport.m_ScannerSeparation.State() == ScannerSeparation::None && !state.bScan &&
        (PollPanelEvent(0x100) & WaitSeparationKey) != 0)
        m_ScanSupport.m_ScannerSeparation.SetThisPage();
    if (IsSimulated())
        ReleaseSimulationImage();
    ScannerInquiryInfo inquiry{};
    Inquiry(&inquiry, false);
    const bool panelOption = inquiry.OptionFlagA != 0;
    bool retry = false;
    bool abort = false;
    do {
        // Declared outside the try block so that the handler can still free it. Each pass needs a
        // new one, since the list of a failed pass is gone by then.
        FilterList list(nullptr, FilterListDeleter{227});
        try {
            list.reset(new CFilterParams());
            FrontBack.GetLong(0);
            // A running scan keeps the document place it was started with.
            if (!state.bScan)
                m_ScanSupport.m_lDocumentPlaceInUse = m_Commands.m_lRememberedDocumentPlace;
            // While the scan thread works, a call from another thread only feeds the sheet; the
            // set-up and the chain are not run from here.
            if (!IsScanThread() && panelOption && IsScanThreadRunning()) {
                FeedPaper(false);
                list.get_deleter().line = 140;
                return;
            }
            const LONG window = Window.GetLong(0);
            // Only the first window of a page feeds; later windows use the same sheet. Document
            // place 0 feeds even when the page counts as prepared. A retry skips the block, and
            // PaperCheckAndScanAhead can still feed if no page is held.
            if ((!m_ScanFlow.m_bPagePrepared || DocumentPlace.GetLong(0) == 0) &&
                (window == 0 || window == 1) && !retry) {
                // With the manual-feed button, the flatbed must not be read before the operator's
                // start. The throw goes to ScanErrProc, which can wait for that start.
                if (DocumentPlace.GetLong(0) == ScanFlowPlace::Flatbed &&
                    !m_ScanFlow.m_bReSamplingNotErase &&
                    ManualFeedEx.GetLong(0) == ScanFlowPlace::ManualFeedButton &&
                    !m_Panel.m_ManualFeedPanelWait.IsWaiting())
                    ThrowPageScan(160, PIX_ERR_NOPAGE);
                const bool held = m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() ||
                                  m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent();
                // A page already in a buffer saves the feed only when FeederJamless or
                // TagBlankSkip is on; with both 0 a sheet is fed all the same.
                if (!held || (FeederJamless.GetLong(0) == 0 && TagBlankSkip.GetLong(0) == 0))
                    FeedPaper(false);
                m_ScanFlow.m_bPagePrepared = true;
            }
            SetPanelState(2, 0);
            DriverLogPrintf("new CFilterParams is 0x%08x",
                            static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(list.get())));
            FrontBack.GetLong(0);
            // The set-up gets a copy of the pointer while the list stays owned here, so a throw
            // from it still frees the list once.
            CFilterParams* handed = list.get();
            PageScanSetup(code, retry, &handed);
            if (abort) {
                list.get_deleter().line = 185;
                return;
            }
            CheckManualFeedButton();
            SetPanelState(2, 0);
            SendSettingsToPanel(0, 4);
            const bool held = m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() ||
                              m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent();
            // Without scan-ahead a stop works in two steps: a pending key only becomes a pressed
            // one and lets this page go on, and the next page to come here with the key still
            // pressed ends with PIX_ERR_NOPAGE. The exchange takes the pending key once.
            if (!held && (code == 1 || code == 2) && ScanAhead.GetLong(0) == 0) {
                if (m_Commands.m_bStopKeyPressed)
                    ThrowPageScan(202, PIX_ERR_NOPAGE);
                if (m_Commands.m_bStopKeyPending.exchange(false))
                    m_Commands.m_bStopKeyPressed = true;
            }
            // Read before the chain runs, so the wait is set again afterwards by how it stood
            // here, whatever the chain did to it.
            const bool wasWaiting = m_Panel.m_ManualFeedPanelWait.IsWaiting();
            // Ownership moves to the plain pointer because the chain may pass the list on and
            // change that pointer. Keeping it in the unique_ptr as well could free a list that now
            // belongs to someone else.
            handed = list.release();
            try {
                IndispensablePictureProc(code, &handed);
            } catch (LONG) {
                // Takes back whatever the chain had not handed on; without this the list would
                // leak on a failure.
                list.reset(handed);
                throw;
            }
            list.reset(handed);
            if (wasWaiting)
                m_Panel.m_ManualFeedPanelWait.Set(DocumentPlace.GetLong(0), code);
            retry = false;
            list.get_deleter().line = 227;
            WriteDriverLog("PageScanCommon End");
        } catch (LONG thrown) {
            const LONG error = JamErrorToNoPage(thrown);
            // Freed before the error step, which may wait a long time for the operator.
            list.reset();
            LONG decision = 0;
            try {
                decision = ScanErrProc(code, error);
            } catch (LONG final) {
                // A stop key left set would end the next page too. The bare throw passes on the
                // error step's code, not the one that first brought us here.
                m_Commands.m_bStopKeyPressed = false;
                tovex::commands::LogThrowLine(PageScanSource, 304, final);
                throw;
            }
            // 0 leaves the loop normally, 1 and 2 both repeat the pass, and 3 and 4 return without
            // an error.
            retry = decision != 0;
            abort = decision == 3 || decision == 4;
            // Marked as prepared so that the next call does not feed a second sheet, unless its
            // document place is 0.
            if (decision == 4)
                m_ScanFlow.m_bPagePrepared = true;
            if (abort)
                return;
        }
    } while (retry);
}

// Decides what follows a failed pass. Errors other than a missing page are thrown on at once; for
// a missing page it may wait for the operator and then returns 0 to 4, which PageScanCommon
// interprets, or throws PIX_ERR_NOPAGE.
LONG SDK_DRIVERC::ScanErrProc(LONG code, LONG error) {
    AllReset(0, ScannerStateMask::All);
    // Must come before the general test below, which would pass -4438 on unchanged instead of
    // reporting the end of the pages.
    if ((TagReadPage.GetLong(0) & 4) != 0 && m_Commands.m_wBatchDocuments != 0 && error == -4438)
        ThrowPageScan(317, PIX_ERR_NOPAGE);
    if (error == -4701)
        ThrowPageScan(322, PIX_ERR_CANCEL);
    if (error != PIX_ERR_NOPAGE)
        ThrowPageScan(325, error);
    ScannerInquiryInfo inquiry{};
    Inquiry(&inquiry, false);
    const bool panelOption = inquiry.OptionFlagA != 0;
    const LONG manual = ManualFeedEx.GetLong(0);
    DriverScanSupport::FirstCheckRecord& first = m_ScanSupport.m_FirstCheck;
    // The stop request is consumed only when scan-ahead is on; otherwise the test ends early and
    // the request stays set.
    const auto stopRequested = [this](int line) {
        if (ScanAhead.GetLong(0) != 0 && m_Batch.m_bScanStop.exchange(false))
            ThrowPageScan(line, PIX_ERR_NOPAGE);
    };
    if (panelOption && manual == ScanFlowPlace::ManualFeedButton) {
        WriteDriverLog("ScanErrProc catch ManualFeedEx == TAG_MANUALFEED_BUTTON");
        WriteDriverLog("ScanErrProc catch iErr == PIX_ERR_NOPAGE");
        // _ScanPageLoaded sets the first flag and CheckManualFeedButton the second. Both together
        // mean the first wait of a manual feed, which goes ahead without looking at a stop
        // request; clearing them makes the next failure look at it.
        if (first.bFirstWaitYES != 0 && first.bManualFeedYES != 0) {
            first.bFirstWaitYES = 0;
            first.bManualFeedYES = 0;
        } else {
            WriteDriverLog(
                "ScanErrProc catch m_FirstCheck.bFirstWaitYES && "
                "m_FirstCheck.bManualFeedYES");
            stopRequested(354);
        }
    } else if (manual == 0) {
        // Without manual feed there is no operator to wait for, so an empty feeder fails the page
        // directly.
        ThrowPageScan(panelOption ? 363 : 373, PIX_ERR_NOPAGE);
    } else {
        stopRequested(panelOption ? 367 : 377);
    }
    ForgetPaperSeen();
    if (ScanPanelObject() == nullptr)
        ThrowPageScan(393, PIX_ERR_NOPAGE);
    // The notice is 1 only with job separation detection on and a batch partition of 2, and dialog
    // mode suppresses it for the last page ahead.
    LONG notice = DetectJobSep.GetLong(0) != 0 && TagBatchPartition.GetLong(0) == 2 ? 1 : 0;
    if (IsScanDialogMode() && m_ScanFlow.m_lPagesAhead == 1)
        notice = 0;
    SetPanelMessage(notice);
    LONG result = 1;
    LONG keys = 0;
    // A stop pressed earlier counts as if it had been given during the wait, so the wait is
    // skipped and the stop path below is taken.
    if (m_Commands.m_bStopKeyPressed.exchange(false)) {
        keys = WaitStopKey;
    } else {
        AllReset(0, ScannerStateMask::All);
        // The stop path at the end sets this timer. While it reports waiting, another missing page
        // fails at once instead of asking the operator again.
        if (m_ScanSupport.m_NoPageTimer.IsWaiting()) {
            WriteDriverLog("m_NoPageTimer.THROW(PIX_ERR_NOPAGE)");
            m_Commands.m_bStartKeyPressed = false;
            m_Commands.m_bStopKeyPressed = false;
            if (panelOption)
                first.Clear();
            SetPanelMessage(0);
            ThrowPageScan(420, PIX_ERR_NOPAGE);
        }
        // Kept from before the wait, because WaitForOperator can change DocumentPlace and the test
        // after it needs the old place.
        const LONG place = DocumentPlace.GetLong(0);
        if (panelOption && !IsBizChuteOpened() && manual == ScanFlowPlace::ManualFeedButton &&
            m_Panel.m_ManualFeedPanelWait.IsWaiting()) {
            // The operator's earlier start still stands: the next sheet is tried without a wait.
            if (m_Commands.m_bInScanPages && code == 2) {
                SetPanelMessage(0);
                ThrowPageScan(432, PIX_ERR_NOPAGE);
            }
        } else {
            try {
                keys = WaitForOperator(code, manual);
            } catch (LONG) {
                // A code from the wait's check (the chute open in feed mode 3) leaves no notice
                // on the panel.
                SetPanelMessage(0);
                throw;
            }
            if ((keys & WaitStartKey) != 0) {
                if (!panelOption) {
                    result = 2;
                } else {
                    // A wait that has already fed a sheet keeps its own record; setting it again
                    // would overwrite that.
                    if (m_Panel.m_ManualFeedPanelWait.SecondOwner() != NextPlaceFed)
                        m_Panel.m_ManualFeedPanelWait.Set(DocumentPlace.GetLong(0), code);
                    const bool prescanFromPlace =
                        TagPreScan.GetLong(0) != 0 && DocumentPlace.GetLong(0) != 0;
                    // After a start, code 2 with TagReadPage 0 and TagPreScan 0 gives 0, so the
                    // loading call is finished. Code 3 gives 2 and repeats the pass, as does code
                    // 2 with TagPreScan 1 and document place 1.
                    result =
                        code == 2 && (TagReadPage.GetLong(0) & 4) == 0 && !prescanFromPlace ? 0 : 2;
                }
            }
            if (panelOption && manual == ScanFlowPlace::ManualFeedButton &&
                place == ScanFlowPlace::Flatbed)
                AllReset(0, ScannerStateMask::All);
        }
    }
    SetPanelMessage(0);
    if ((keys & WaitStopKey) == 0) {
        FrontBack.GetLong(0);
        DriverLogPrintf(
            "###########   ScanErrProc     TagBatchPartition  -->>  %d   :   DetectJobSep  -->>  "
            "%d",
            static_cast<int>(TagBatchPartition.GetLong(0)),
            static_cast<int>(DetectJobSep.GetLong(0)));
        // A separation request ends the page quietly whether or not a retry was due: 1 and 2
        // become 3, and 0 becomes 4, which also marks the page as prepared.
        if (m_ScanFlow.m_lJobSeparationRequest != 0)
            result = result != 0 ? 3 : 4;
        return result;
    }
    if (panelOption)
        first.Clear();
    // A timer that is already running is not restarted, so repeated stops do not extend it.
    if (!m_ScanSupport.m_NoPageTimer.IsRunning()) {
        WriteDriverLog("m_NoPageTimer.SetTime()");
        m_ScanSupport.m_NoPageTimer.Set(0, code);
    }
    ThrowPageScan(513, PIX_ERR_NOPAGE);
}

// Returns the key bits that ended the wait. If the wait throws, none of the steps after it run,
// and the caller clears the panel's notice.
LONG SDK_DRIVERC::WaitForOperator(LONG code, LONG manual) {
    // The sheet the feed left half in goes back, and the batch's own place is the one waited
    // for.
    if (m_Commands.m_bInScanPages)
        DocumentPlace.SetLong(0, m_ScanFlow.m_lDocumentPlaceOfBatch.load());
    ObjectPosition(0);
    const LONG keys =
        PanelFeedingWait(&SDK_DRIVERC::PanelStartCheck, FeedStateAfterStart, FeedWaitInterval);
    // The place moves on only after the wait, and not for code 2 or without manual feed.
    if (code != 2 && manual != 0)
        SetNextDocumentPlace();
    ResetBatchState();
    // The keys are reported through the return value; leaving the flags set would let the same
    // press act a second time on a later page.
    m_Commands.m_bStartKeyPressed = false;
    m_Commands.m_bStopKeyPressed = false;
    return keys;
}

// Holds back a flatbed page under the manual-feed button until the operator has started it. It
// runs after the set-up and before the chain, so the page is not read before this test.
void SDK_DRIVERC::CheckManualFeedButton() {
    ScannerInquiryInfo inquiry{};
    Inquiry(&inquiry, false);
    if (inquiry.OptionFlagA == 0 || DocumentPlace.GetLong(0) != ScanFlowPlace::Flatbed ||
        m_ScanFlow.m_lJobSeparationRequest == 2 || m_ScanFlow.m_bReSamplingNotErase)
        return;
    if (ManualFeedEx.GetLong(0) != ScanFlowPlace::ManualFeedButton || ScanType.GetLong(0) != 2) {
        WriteDriverLog("PageScanCommand -> NOT TAG_MANUALFEED_BUTTON");
        return;
    }
    WriteDriverLog("PageScanCommand -> TAG_MANUALFEED_BUTTON");
    const LONG window = Window.GetLong(0);
    // Windows above 1 belong to a page the operator has already started, so they pass without a
    // wait.
    if (!m_Panel.m_ManualFeedPanelWait.IsWaiting() && (window == 0 || window == 1)) {
        WriteDriverLog("PageScanCommon m_ManualFeedPanelWait.CheckTime");
        // Set before the throw because ScanErrProc reads it to recognise the first wait.
        m_ScanSupport.m_FirstCheck.bManualFeedYES = 1;
        ThrowPageScan(686, PIX_ERR_NOPAGE);
    }
    m_ScanSupport.m_FirstCheck.bFirstWaitYES = 1;
}

// Checks the chute and decides on re-sampling before the chain runs. It only reads the list
// pointer, so ownership stays with the caller.
void SDK_DRIVERC::PageScanSetup(LONG code, bool retry, CFilterParams** filterParams) {
    const std::array<BYTE, 2>& resampling = m_Commands.m_ReSamplingState;
    // On code 3 this skips the set-up when re-sampling is off but its state is already set; a
    // retry goes through it again.
    if (code == 3 && !retry && !IsReSamplingOn() && resampling[0] != 0)
        return;
    // The page's own bits per sample, which the scanner's window reads: a one-bit page the
    // driver binarises itself (text enhancement) is scanned in grey.
    m_Commands.m_lPageBitsPerSample = BitsPerSample.GetLong(0);
    CheckBizChute();
    const bool chuteOpen = IsBizChuteOpened();
    // A prescan records the chute's position, and a later page without prescan is compared with
    // it. If the chute has moved since, the page fails with -4801, and the watch is cleared first
    // so that the old position is not compared again.
    if (TagPreScan.GetLong(0) != 0) {
        m_ScanFlow.m_ChuteWatch.SetOnce(chuteOpen);
    } else if (m_ScanFlow.m_ChuteWatch.Changed(chuteOpen)) {
        m_ScanFlow.m_ChuteWatch.Clear();
        ThrowPageScan(723, -4801);
    }
    CFilterParams* list = filterParams != nullptr ? *filterParams : nullptr;
    // The decision is made even while a scan runs; only the start of a new re-sampling scan is
    // held back then.
    if (DecideReSampling(list) && !m_Commands.m_ScannerState.bScan)
        StartReSamplingScan(code, retry, chuteOpen, list);
}

// The fixed chain for one page. Automatic size or prescan comes first, then blank skip or
// re-sampling, then, for code 3, the direction notice and MultiScanMain, which can take the list
// over.
void SDK_DRIVERC::IndispensablePictureProc(LONG code, CFilterParams** filterParams) {
    WriteDriverLog("IndispensablePictureProc");
    const bool readPageBlank = (TagReadPage.GetLong(0) & 4) != 0;
    const bool autoSize =
        GetReSamplingAutoSizeOnly(0) ||
        (TagAutoSize.GetLong(0) != 0 && TagAutoSizeMedthod.GetLong(0) == 1 && !readPageBlank);
    CFilterParams* list = filterParams != nullptr ? *filterParams : nullptr;
    // With automatic size and code 2 neither branch runs: the size is left to a later call with
    // another code.
    if (autoSize && code != 2) {
        if (!IsHardwareSizeDetect(0)) {
            ReSamplingProc(list, 200, 0);
            RestoreScanArea(Window.GetLong(0), 0, 0);
        } else if (code == 3 || readPageBlank) {
            PaperCheckAndScanAhead(0);
        }
    } else if (!autoSize) {
        if (TagPreScan.GetLong(0) != 0) {
            ReSamplingProc(nullptr, 200, 1);
            RestoreScanArea(Window.GetLong(0), 0, 0);
            const bool front = m_ScanSupport.m_bQor_Front;
            // The two flags name the side in work: 1, 0 for the front and 0, 1 for the back.
            DataErase(0, front ? 1 : 0, front ? 0 : 1);
        } else if (!IsReSamplingOn() && TagAutoSize.GetLong(0) != 0 && !readPageBlank) {
            // Under blank skip the skip feeds, starts and reads the sheet itself: a paper check
            // here as well started the sheet, and the skip's own feed then took the next one
            // over it.
            PaperCheckAndScanAhead(0);
        }
    }
    PreScanFunction(code, 0);
    if (readPageBlank)
        BlankSkipFunction(code, list);
    else if (code == 3)
        ReSamplingProc(list, 400, 0);
    FlatbedPaperCheck(code);
    ReSamplingProc(list, 800, 0);
    ScannerInquiryInfo inquiry{};
    Inquiry(&inquiry, false);
    if (inquiry.OptionFlagA != 0 && DocumentPlace.GetLong(0) == ScanFlowPlace::Flatbed &&
        code != 2 && ScanAhead.GetLong(0) == 0 &&
        ManualFeedEx.GetLong(0) == ScanFlowPlace::ManualFeedButton)
        m_ScanSupport.m_FirstCheck.Clear();
    if (code == 3) {
        ReScanDirectionNotice(filterParams != nullptr ? *filterParams : nullptr);
        // MultiScanMain gets the pointer's address so that it can take the list. The local copy
        // may be stale afterwards and is not used again.
        MultiScanMain(filterParams, false);
    }
    FlatbedPaperCheck(code);
    JamLessScan(code);
}

// Makes sure a sheet is there and then starts its scan, through the re-sampling calls when
// re-sampling is on and through SetPageProcessing when it is off.
void SDK_DRIVERC::PaperCheckAndScanAhead(LONG code) {
    const bool reSampling = IsReSamplingOn();
    if (reSampling)
        ReScanExecute();
    // The back of a sheet read on both sides comes with its front's scan: no sheet is fed for it
    // and no scan started (the side in work stays the front, so the sides read as disagreeing).
    if (!reSampling && IsSheetSecondSidePage())
        return;
    // Re-sampling has its own running flag, so the test below must look at the one that belongs to
    // the scan about to start.
    const bool scanning = reSampling
                              ? m_Commands.m_ScannerState.IsSet(ScannerStateMask::ReSamplingScan)
                              : m_Commands.m_ScannerState.bScan.load();
    const bool held = m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() ||
                      m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent();
    if (!held) {
        if (code == 2 && DocumentPlace.GetLong(0) == ScanFlowPlace::Flatbed) {
            WriteDriverLog("Paper Check -> FlatBed NoPaper Error Throw");
            ThrowPageScan(801, PIX_ERR_NOPAGE);
        }
        FeedPaper(false);
    }
    const LONG ahead = ScanAhead.GetLong(0);
    // With ScanAhead 1 a scan starts only if none is running. With any other value it starts for
    // the front, and for the back only when the sides disagree: ScanAhead 0 on a matching back
    // side starts nothing.
    if ((ahead == 1 && !scanning) ||
        (ahead != 1 && (!m_ScanSupport.m_bBackSide || IsReverseScanMismatch()))) {
        // The conditions must be set before the scan starts, but they are not sent again while the
        // ParameterSet bit stands.
        if (!m_Commands.m_ScannerState.IsSet(ScannerStateMask::ParameterSet))
            ScanConditionSetup();
        WriteDriverLog(ahead == 1 && !scanning ? "Scan Ahead ON" : "Scan Ahead OFF");
        if (reSampling)
            ReScanSCSI_Scan(m_ScanSupport.m_bQor_Front);
        else
            SetPageProcessing(m_ScanSupport.m_bBackSide, m_ScanSupport.m_bQor_Front);
    }
}

// Drops the last simulated page and prepares the next from the current tags: real JPEG data for
// JPEG compression, otherwise only a byte count and a kind.
void SDK_DRIVERC::ReleaseSimulationImage() {
    SimulatedPageImage& page = m_Commands.m_SimulatedPage;
    const LONG length = TagGetLongNE(IsisTag::ImageLength, 0, 0);
    if (Compression.GetLong(0) == JpegPageCompression) {
        DriverLogPrintf("PageScanCommon(879) : delete m_pSimulationImageData 0x%08x",
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(page.JpegData.data())));
        // Emptied before the new image is made, so a failure in making it leaves no old page
        // behind.
        page = SimulatedPageImage{};
        const std::unique_ptr<SDKMsgDataVarC> image(
            CreateSimulationJpeg(TagGetLongNE(IsisTag::ImageWidth, 0, 0), length,
                                 BitsPerSample.GetLong(0), SamplesPerPixel.GetLong(0)));
        // The bytes are copied because the message object is freed at the end of this block.
        page.JpegData.assign(image->GetPtr(), image->GetPtr() + image->GetSize());
        page.dwTotalBytes = image->GetSize();
        page.lImageKind = SimulatedJpegPage;
        return;
    }
    // The line counts every sample of a pixel; a stream that carries both sides of a sheet
    // carries twice the page.
    const LONG lineBytes = GetByteSync(0, 0, 1, 0, 0);
    const LONG sides =
        m_ScanSupport.m_bBackSide && GetPageHandlingKind() != EachSideReadAlone ? 2 : 1;
    // The product is checked for overflow: 2550 bytes by 3300 lines by 2 sides gives 16,830,000,
    // but 50,000 by 30,000 by 2 does not fit a LONG and ends in PIX_ERR_SOFTWARE, as does a zero
    // or negative size. The old page is still in place at that point.
    const std::optional<LONG> total = tovex::base::TryMultiply<LONG>(lineBytes, length, sides);
    if (lineBytes <= 0 || length <= 0 || !total)
        ThrowPageScan(__LINE__, PIX_ERR_SOFTWARE);
    page = SimulatedPageImage{};
    page.dwTotalBytes = static_cast<DWORD>(*total);
    page.lImageKind = SimulatedRawPage;
}
