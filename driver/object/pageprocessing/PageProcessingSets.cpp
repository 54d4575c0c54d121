// The page-processing sets and the page end. A sheet is read on one side or both, and each side
// may need work after its data has been read (re-sampling, hole deletion, spread pages, text
// direction). The driver keeps which sides of the sheet still await that work; the page end
// finishes pending re-sampling, tells the application which side the page was and what
// direction was recognised, and arms the set again for the next sheet. It also keeps the page
// and feed counters and the window-done messages a page still expects.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "IsisErrorCodes.h"
#include "commands/ScannerInformation.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"
#include "scanflow/QorMsgPointerC.h"
#include "scanflow/TransferPlan.h"
#include "IsisTagNumbers.h"

namespace {

constexpr LONG PageEndBothSides = 4;
// The page-handling kind of a model that counts a two-sided sheet's pages one by one.
constexpr LONG SheetPerSideHandling = 4;

// Scanner-state flags by their bit of the state reset.
constexpr WORD StatePageCounted = ScannerStateMask::StartSCSIReadDataSendDoneYes;
constexpr WORD StateSheetProcessed =
    ScannerStateMask::MultiScanProcDoneYes | ScannerStateMask::BlankSkipProcDoneYes;
constexpr WORD StateReSampleRequested = ScannerStateMask::PreScanDoneYes;
constexpr WORD StateAutoSizeHeld = ScannerStateMask::Unnamed;
constexpr WORD StateReSampling =
    ScannerStateMask::Scan | ScannerStateMask::ParameterSet | ScannerStateMask::ReSamplingScan |
    ScannerStateMask::ReSamplingParameterSet | ScannerStateMask::PreScanDoneYes;
constexpr WORD StateEverything = ScannerStateMask::All;

// The value of RecognizedAngle for a direction result: 1-4 for 0, 90, 180 and 270 degrees.
LONG RecognizedAngleOf(const DirectionResult& result) {
    if (!result.bAngleValid) {
        return 0;
    }
    switch (result.lAngle) {
        case 0:
            return 1;
        case 90:
            return 2;
        case 180:
            return 3;
        case 270:
            return 4;
        default:
            return 0;
    }
}

LONG AddedCount(LONG count, LONG added) {
    return static_cast<LONG>(static_cast<std::int64_t>(count) + added);
}

}  // namespace

bool SDK_DRIVERC::IsSheetSecondSidePage() {
    // The framework's two-sided batch begins each sheet with its front windows (ScanType reads 4
    // for it, never the back-first 5): its back window is the sheet's second side.
    return m_ScanSupport.m_bBackSide && IsScanThread() && m_Scan.m_bDuplex && !m_Scan.m_bFront;
}

bool SDK_DRIVERC::IsPageFrontSide() {
    return m_ScanSupport.m_bQor_Front != IsSheetSecondSidePage();
}

bool SDK_DRIVERC::IsReverseScanMismatch() {
    if (!m_ScanSupport.m_bBothSides) {
        return true;
    }
    return (ReverseScanType.GetLong(0) != 0) != m_ScanSupport.m_bQor_Front;
}

void SDK_DRIVERC::InitPendingWindowCount() {
    if (ScanAhead.GetLong(0) != 0) {
        m_ScanSupport.m_lPendingWindowCount = -1;
    } else if (ScanType.GetLong(0) == PageEndBothSides) {
        m_ScanSupport.m_lPendingWindowCount =
            AddedCount(WindowCountFront.GetLong(0), WindowCountBack.GetLong(0));
    } else {
        m_ScanSupport.m_lPendingWindowCount = WindowCountFront.GetLong(0);
    }
}

bool SDK_DRIVERC::CountDownPendingWindows() {
    // A page that is not counted (-1) never reaches 0.
    if (m_ScanSupport.m_lPendingWindowCount > 0) {
        --m_ScanSupport.m_lPendingWindowCount;
    }
    return m_ScanSupport.m_lPendingWindowCount == 0;
}

LONG SDK_DRIVERC::GetPageHandlingKind() {
    return 1;
}

void SDK_DRIVERC::CountUpScannedPages(bool countPage, bool countFeed) {
    const LONG kind = GetPageHandlingKind();
    if (countPage) {
        const bool twoPages = kind != SheetPerSideHandling && m_ScanSupport.m_bBothSides &&
                              TagSpreadSize.GetLong(0) == 0;
        TagScannedPageCount.AddCount(twoPages ? 2 : 1);
    }
    // A two-sided sheet of such a model is fed once: it counts on its back side.
    if (countFeed && !(kind == SheetPerSideHandling && m_ScanSupport.m_bBothSides &&
                       m_ScanSupport.m_bQor_Front)) {
        TagFeedCount.AddCount(1);
    }
}

void SDK_DRIVERC::CountFinishedPage(bool countPage, bool countFeed) {
    const bool reSampling =
        m_Commands.m_ReSamplingState[0] != 0 && m_Commands.m_ReSamplingState[1] != 0;
    if (!reSampling) {
        CountUpScannedPages(countPage, countFeed);
    }
    AllReset(0, StatePageCounted);
}

void SDK_DRIVERC::MirrorAutoSizeResult(SideScanArea* front, SideScanArea* back, LONG) {
    if (front == nullptr || back == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    ScannerInquiryInfo info{};
    Inquiry(&info, false);
    if (info.Basic_X_Resolution == 0) {
        DriverLogPrintf("QorDriverCommon(2569) : throw %d",
                        static_cast<int>(PIX_ERR_BAD_BASIC_RESOLUTION));
        throw PIX_ERR_BAD_BASIC_RESOLUTION;
    }
    if (info.Basic_Y_Resolution == 0) {
        DriverLogPrintf("QorDriverCommon(2570) : throw %d",
                        static_cast<int>(PIX_ERR_BAD_BASIC_RESOLUTION));
        throw PIX_ERR_BAD_BASIC_RESOLUTION;
    }
    // The scan width at the X resolution: the scanner's width in units of its basic resolution
    // divided by their ratio, which is 0 when the X resolution exceeds the basic one.
    const LONG xResolution = XResolution.GetRational(0).ToLong();
    const LONG ratio = xResolution > 0 ? info.Basic_X_Resolution / xResolution : 0;
    if (ratio <= 0) {
        DriverLogPrintf("MirrorAutoSizeResult: X resolution %d, basic %d: throw %d",
                        static_cast<int>(xResolution), static_cast<int>(info.Basic_X_Resolution),
                        static_cast<int>(PIX_ERR_BAD_BASIC_RESOLUTION));
        throw PIX_ERR_BAD_BASIC_RESOLUTION;
    }
    const std::int64_t width = static_cast<std::int64_t>(info.WindowWidth) / ratio;
    auto mirror = [width](const SideScanArea& from, SideScanArea& to) {
        to = from;
        const std::int64_t left = width - (static_cast<std::int64_t>(from.lX) + from.lWidth);
        to.lX = static_cast<LONG>(std::clamp<std::int64_t>(left, std::numeric_limits<LONG>::min(),
                                                           std::numeric_limits<LONG>::max()));
    };
    if (!back->bSizeDetected && front->bSizeDetected) {
        mirror(*front, *back);
    } else if (!front->bSizeDetected && back->bSizeDetected) {
        mirror(*back, *front);
    }
}

// The steps of the page end (FinishPageProcessing), over the settings it reads once: the
// side in work and the other, the page's side, hole deletion, spread size, automatic size and its
// option, a two-sided batch, blank skip, and whether the scanned side agrees with the reverse scan
// type (the side in work is its sheet's last; so is the front of a blank-skip sheet whose back a
// one-sided batch never asks for).
class PageEndSteps {
public:
    explicit PageEndSteps(SDK_DRIVERC& driver)
        : d(driver),
          current(driver.m_ScanSupport.m_bQor_Front ? FrontSide : BackSide),
          other(driver.m_ScanSupport.m_bQor_Front ? BackSide : FrontSide),
          pageSide(driver.IsPageFrontSide() ? FrontSide : BackSide),
          deleteHole(driver.TagDeleteHole.GetLong(0) != 0),
          spread(driver.TagSpreadSize.GetLong(0) != 0),
          autoSize(driver.TagAutoSize.GetLong(0) != 0),
          autoSizeOption(driver.TagAutoSizeOption.GetLong(0)),
          duplexBatch(driver.m_Scan.m_bDuplex),
          blankSkip(driver.TagBlankSkip.GetLong(0) != 0),
          agree(!driver.IsReverseScanMismatch() || driver.IsUnaskedBackSide()) {}

    // The side and the direction result go to the application ahead of the page's end. The
    // page is a back page when the side in work is the back or the framework's window is a back
    // window: the back of a two-sided sheet that came with the front's read is replayed from
    // the back buffer while the side in work stays the front.
    void PostSideAndDirection() {
        const bool frontPage = d.m_ScanSupport.m_bQor_Front && d.m_Scan.m_bFront;
        PostTag(IsisTag::LastPageSide, frontPage ? 0 : 1);
        if (d.RecognizeDirection.GetLong(0) != 0 && d.m_ScanSupport.m_DirectionResult.bPresent) {
            PostTag(IsisTag::RecognizedAngle, RecognizedAngleOf(d.m_ScanSupport.m_DirectionResult));
        }
    }

    // A re-sampling the page flow left pending ends with the side (both sides, when the sheet
    // is read on both and hole deletion or spread size is on), and the side is done.
    void EndPendingReSampling() {
        if (!d.m_ScanSupport.m_bReSamplingPending) {
            return;
        }
        if (!deleteHole && !spread) {
            d.ReSamplingEnd(pageSide);
        } else if (duplexBatch || blankSkip) {
            if (deleteHole) {
                if (autoSize) {
                    ResetBothAutoSizeRecords();
                }
                if (agree) {
                    if (d.m_ScanSupport.m_bBothSides) {
                        EndBothSides();
                    }
                    ClearReSampleRequest();
                }
            }
        } else {
            if (d.m_ScanSupport.m_bBothSides) {
                EndBothSides();
                if (autoSize) {
                    ResetBothAutoSizeRecords();
                }
            }
            ClearReSampleRequest();
        }
        d.m_ScanSupport.m_bReSamplingPending = false;
        d.m_ScanSupport.m_bSheetLoaded = false;
        d.m_ScanSupport.m_PageProcessRecord[static_cast<size_t>(current)].bPending = false;
    }

    bool IsReSampling() const {
        return d.m_Commands.m_ReSamplingState[0] != 0 && d.m_Commands.m_ReSamplingState[1] != 0;
    }

    // While the scanner re-samples, the side's last window ends the sheet's processing: the
    // side (and the other side, when it is still pending against the reverse scan type), the
    // state bits, the direction result, and the re-sampling of both sides where hole deletion
    // or spread size read them together.
    void EndReSampledWindow() {
        if (!IsLastWindow()) {
            return;
        }
        if (!deleteHole && !spread) {
            d.ReSamplingEnd(pageSide);
            CarryAutoSizeResult();
        }
        d.m_ScanSupport.m_PageProcessRecord[static_cast<size_t>(current)].bPending = false;
        d.AllReset(0, StateSheetProcessed);
        d.m_ScanSupport.m_bSheetLoaded = false;
        ResetDirection();
        if (!d.m_ScanFlow.m_bScanAheadMode && agree) {
            d.AllReset(0, StateEverything);
        }
        if (!agree && d.m_ScanSupport.m_bOtherSidePending) {
            EndOtherSide();
        }
        if (duplexBatch || blankSkip) {
            if (deleteHole) {
                if (d.m_ScanSupport.m_bBothSides && autoSize) {
                    ResetBothAutoSizeRecords();
                }
                if (agree) {
                    if (d.m_ScanSupport.m_bBothSides) {
                        EndBothSides();
                    }
                    ClearReSampleRequest();
                }
            }
        } else if (deleteHole || spread) {
            if (d.m_ScanSupport.m_bBothSides) {
                EndBothSides();
                if (autoSize) {
                    ResetBothAutoSizeRecords();
                }
            } else {
                d.ReSamplingEnd(current);
                if (autoSize) {
                    d.ResetAutoSizeRecord(current);
                }
            }
            ClearReSampleRequest();
        }
    }

    // Without re-sampling the side is simply done.
    void EndPlainSide() {
        d.m_ScanSupport.m_PageProcessRecord[static_cast<size_t>(current)].bPending = false;
        d.m_ScanSupport.m_bSheetLoaded = false;
        CarryAutoSizeResult();
        ResetDirection();
    }

    // Scan-ahead 1 clears the re-sample request at the side's last window once the sheet has
    // no side pending.
    void ClearReSampleRequestForScanAhead() {
        if (d.ScanAhead.GetLong(0) == 1 && IsLastWindow()) {
            if (!d.m_ScanSupport.m_bBothSides || d.m_ScanSupport.m_PageProcessing.IsNone()) {
                ClearReSampleRequest();
            }
        }
    }

    // The next sheet's set, unless a side of this one is still pending.
    void SetNextSheetsSet() {
        if (!d.m_ScanFlow.m_bScanAheadMode || d.m_ScanSupport.m_PageProcessing.IsAny()) {
            return;
        }
        if (d.m_ScanSupport.m_bBothSides) {
            WriteDriverLog("Duplex Page Processing Set");
            d.m_ScanSupport.m_PageProcessing.SetBoth();
        } else if (d.m_ScanSupport.m_bQor_Front) {
            WriteDriverLog("Front Page Processing Set");
            d.m_ScanSupport.m_PageProcessing.SetFrontOnly();
        } else {
            WriteDriverLog("Back Page Processing Set");
            d.m_ScanSupport.m_PageProcessing.SetBackOnly();
        }
    }

private:
    // A tag message, carried into the scan queue.
    void PostTag(WORD tag, LONG value) {
        SDKMsgTagLongC* message = new (std::nothrow) SDKMsgTagLongC(tag, value);
        if (message == nullptr) {
            throw PIX_ERR_NOMEM;
        }
        QorMsgPointerC* carrier = new (std::nothrow) QorMsgPointerC(message);
        if (carrier == nullptr) {
            delete message;
            throw PIX_ERR_NOMEM;
        }
        d.QueuePutBuffer(&d.ScanQueue(), carrier);
    }

    // A requested re-sample (or automatic size held by its option) is cleared, unless the
    // automatic size is already held.
    void ClearReSampleRequest() {
        const bool autoSizeHeld = autoSize && autoSizeOption == 1;
        if ((d.m_Commands.m_ScannerState.IsSet(StateReSampleRequested) || autoSizeHeld) &&
            !d.m_Commands.m_ScannerState.IsSet(StateAutoSizeHeld)) {
            d.m_Commands.m_ReSamplingState = {};
            d.AllReset(0, StateReSampling);
            if (autoSizeHeld) {
                d.AllReset(StateAutoSizeHeld, 0);
            }
        }
    }

    void EndBothSides() {
        d.ReSamplingEnd(current);
        d.ReSamplingEnd(other);
    }

    void ResetBothAutoSizeRecords() {
        d.ResetAutoSizeRecord(FrontSide);
        d.ResetAutoSizeRecord(BackSide);
    }

    // The automatic-size result goes to the side without one; without automatic size the
    // side's area is cleared.
    void CarryAutoSizeResult() {
        if (autoSize && autoSizeOption != 0) {
            d.MirrorAutoSizeResult(&d.m_Commands.m_SideScanArea[FrontSide],
                                   &d.m_Commands.m_SideScanArea[BackSide], 0);
        } else {
            d.m_Commands.m_SideScanArea[static_cast<size_t>(current)] = {};
        }
    }

    void ResetDirection() {
        if (d.RecognizeDirection.GetLong(0) != 0) {
            d.RecognizedAngle.SetLong(0, 1);
            d.m_ScanSupport.m_DirectionResult = {};
        }
    }

    // The other side, still pending while the scanned side disagrees with the reverse scan
    // type, ends with this one.
    void EndOtherSide() {
        d.m_ScanSupport.m_bOtherSidePending = false;
        if (deleteHole || spread) {
            d.ReSamplingEnd(current);
        }
        d.ReSamplingEnd(other);
        d.m_ScanSupport.m_PageProcessRecord[static_cast<size_t>(other)].bPending = false;
        d.AllReset(0, StateSheetProcessed);
        CarryAutoSizeResult();
        ResetDirection();
        if (!d.m_ScanFlow.m_bScanAheadMode) {
            d.AllReset(0, StateEverything);
        }
    }

    // The last window of the side: Window 0 or the side's window count.
    bool IsLastWindow() const {
        const LONG window = d.Window.GetLong(0);
        const LONG windows =
            duplexBatch && agree ? d.WindowCountBack.GetLong(0) : d.WindowCountFront.GetLong(0);
        return window == 0 || std::abs(window) == windows;
    }

    SDK_DRIVERC& d;
    const LONG current;
    const LONG other;
    // The side of its sheet the page is, whose kept page the scanner releases.
    const LONG pageSide;
    const bool deleteHole;
    const bool spread;
    const bool autoSize;
    const LONG autoSizeOption;
    const bool duplexBatch;
    const bool blankSkip;
    const bool agree;
};

void SDK_DRIVERC::FinishPageProcessing(bool enabled) {
    if (!enabled) {
        return;
    }
    PageEndSteps steps(*this);
    steps.PostSideAndDirection();
    steps.EndPendingReSampling();
    if (m_ScanSupport.m_bBatchPartition) {
        return;
    }
    if (steps.IsReSampling()) {
        steps.EndReSampledWindow();
    } else {
        steps.EndPlainSide();
    }
    steps.ClearReSampleRequestForScanAhead();
    steps.SetNextSheetsSet();
}
