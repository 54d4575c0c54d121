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

namespace {

constexpr LONG PageEndBothSides = 4;
// The page-handling kind of a model that counts a two-sided sheet's pages one by one.
constexpr LONG SheetPerSideHandling = 4;
constexpr WORD LastPageSideTag = 0x06FF;
constexpr WORD RecognizedAngleTag = 0x0731;

// Scanner-state flags by their bit of the state reset.
constexpr WORD StatePageCounted = 0x4000;
constexpr WORD StateSheetProcessed = 0x3000;
constexpr WORD StateReSampleRequested = 0x0800;
constexpr WORD StateAutoSizeHeld = 0x8000;
constexpr WORD StateReSampling = 0x0B21;
constexpr WORD StateEverything = 0xFFFF;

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
        TagScannedPageCount.SetLong(0,
                                    AddedCount(TagScannedPageCount.GetLong(0), twoPages ? 2 : 1));
    }
    // A two-sided sheet of such a model is fed once: it counts on its back side.
    if (countFeed && !(kind == SheetPerSideHandling && m_ScanSupport.m_bBothSides &&
                       m_ScanSupport.m_bQor_Front)) {
        TagFeedCount.SetLong(0, AddedCount(TagFeedCount.GetLong(0), 1));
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
    constexpr LONG BadResolution = -4463;
    ScannerInquiryInfo info{};
    Inquiry(&info, false);
    if (info.Basic_X_Resolution == 0) {
        DriverLogPrintf("QorDriverCommon(2569) : throw %d", static_cast<int>(BadResolution));
        throw BadResolution;
    }
    if (info.Basic_Y_Resolution == 0) {
        DriverLogPrintf("QorDriverCommon(2570) : throw %d", static_cast<int>(BadResolution));
        throw BadResolution;
    }
    // The scan width at the X resolution: the scanner's width in units of its basic resolution
    // divided by their ratio, which is 0 when the X resolution exceeds the basic one.
    const LONG xResolution = XResolution.GetRational(0).ToLong();
    const LONG ratio = xResolution > 0 ? info.Basic_X_Resolution / xResolution : 0;
    if (ratio <= 0) {
        DriverLogPrintf("MirrorAutoSizeResult: X resolution %d, basic %d: throw %d",
                        static_cast<int>(xResolution), static_cast<int>(info.Basic_X_Resolution),
                        static_cast<int>(BadResolution));
        throw BadResolution;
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

void SDK_DRIVERC::AllReset(WORD, WORD) {
    NotAvailable("SDK_DRIVERC::AllReset");
}

void SDK_DRIVERC::ReSamplingEnd(LONG) {
    NotAvailable("SDK_DRIVERC::ReSamplingEnd");
}

void SDK_DRIVERC::ResetAutoSizeRecord(LONG) {
    NotAvailable("SDK_DRIVERC::ResetAutoSizeRecord");
}

void SDK_DRIVERC::FinishPageProcessing(bool enabled) {
    if (!enabled) {
        return;
    }
    const LONG current = m_ScanSupport.m_bQor_Front ? FrontSide : BackSide;
    const LONG other = m_ScanSupport.m_bQor_Front ? BackSide : FrontSide;
    const bool deleteHole = TagDeleteHole.GetLong(0) != 0;
    const bool spread = TagSpreadSize.GetLong(0) != 0;
    const bool autoSize = TagAutoSize.GetLong(0) != 0;
    const LONG autoSizeOption = TagAutoSizeOption.GetLong(0);
    const bool duplexBatch = m_Scan.m_bDuplex;
    const bool blankSkip = TagBlankSkip.GetLong(0) != 0;
    const bool agree = !IsReverseScanMismatch();

    auto postTag = [this](WORD tag, LONG value) {
        SDKMsgTagLongC* message = new (std::nothrow) SDKMsgTagLongC(tag, value);
        if (message == nullptr) {
            throw PIX_ERR_NOMEM;
        }
        QorMsgPointerC* carrier = new (std::nothrow) QorMsgPointerC(message);
        if (carrier == nullptr) {
            delete message;
            throw PIX_ERR_NOMEM;
        }
        QueuePutBuffer(&ScanQueue(), carrier);
    };
    auto ruleR = [&] {
        const bool autoSizeHeld = autoSize && autoSizeOption == 1;
        if ((m_Commands.m_ScannerState.IsSet(StateReSampleRequested) || autoSizeHeld) &&
            !m_Commands.m_ScannerState.IsSet(StateAutoSizeHeld)) {
            m_Commands.m_ReSamplingState = {};
            AllReset(0, StateReSampling);
            if (autoSizeHeld) {
                AllReset(StateAutoSizeHeld, 0);
            }
        }
    };
    auto endBothSides = [&] {
        ReSamplingEnd(current);
        ReSamplingEnd(other);
    };
    auto resetBothAutoSizeRecords = [&] {
        ResetAutoSizeRecord(FrontSide);
        ResetAutoSizeRecord(BackSide);
    };
    auto autoSizeStep = [&] {
        if (autoSize && autoSizeOption != 0) {
            MirrorAutoSizeResult(&m_Commands.m_SideScanArea[FrontSide],
                                 &m_Commands.m_SideScanArea[BackSide], 0);
        } else {
            m_Commands.m_SideScanArea[static_cast<size_t>(current)] = {};
        }
    };
    auto directionReset = [&] {
        if (RecognizeDirection.GetLong(0) != 0) {
            RecognizedAngle.SetLong(0, 1);
            m_ScanSupport.m_DirectionResult = {};
        }
    };
    // The last window of the side: Window 0 or the side's window count.
    auto isLastWindow = [&] {
        const LONG window = Window.GetLong(0);
        const LONG windows =
            duplexBatch && agree ? WindowCountBack.GetLong(0) : WindowCountFront.GetLong(0);
        return window == 0 || std::abs(window) == windows;
    };

    postTag(LastPageSideTag, m_ScanSupport.m_bQor_Front ? 0 : 1);
    if (RecognizeDirection.GetLong(0) != 0 && m_ScanSupport.m_DirectionResult.bPresent) {
        postTag(RecognizedAngleTag, RecognizedAngleOf(m_ScanSupport.m_DirectionResult));
    }

    if (m_ScanSupport.m_bReSamplingPending) {
        if (!deleteHole && !spread) {
            ReSamplingEnd(current);
        } else if (duplexBatch || blankSkip) {
            if (deleteHole) {
                if (autoSize) {
                    resetBothAutoSizeRecords();
                }
                if (agree) {
                    if (m_ScanSupport.m_bBothSides) {
                        endBothSides();
                    }
                    ruleR();
                }
            }
        } else {
            if (m_ScanSupport.m_bBothSides) {
                endBothSides();
                if (autoSize) {
                    resetBothAutoSizeRecords();
                }
            }
            ruleR();
        }
        m_ScanSupport.m_bReSamplingPending = false;
        m_ScanSupport.m_bSheetLoaded = false;
        m_ScanSupport.m_PageProcessRecord[static_cast<size_t>(current)].bPending = false;
    }

    if (m_ScanSupport.m_bBatchPartition) {
        return;
    }

    const bool reSampling =
        m_Commands.m_ReSamplingState[0] != 0 && m_Commands.m_ReSamplingState[1] != 0;
    if (reSampling) {
        if (isLastWindow()) {
            if (!deleteHole && !spread) {
                ReSamplingEnd(current);
                autoSizeStep();
            }
            m_ScanSupport.m_PageProcessRecord[static_cast<size_t>(current)].bPending = false;
            AllReset(0, StateSheetProcessed);
            m_ScanSupport.m_bSheetLoaded = false;
            directionReset();
            if (!m_ScanSupport.m_bContinuePage && agree) {
                AllReset(0, StateEverything);
            }
            if (!agree && m_ScanSupport.m_bOtherSidePending) {
                m_ScanSupport.m_bOtherSidePending = false;
                if (deleteHole || spread) {
                    ReSamplingEnd(current);
                }
                ReSamplingEnd(other);
                m_ScanSupport.m_PageProcessRecord[static_cast<size_t>(other)].bPending = false;
                AllReset(0, StateSheetProcessed);
                autoSizeStep();
                directionReset();
                if (!m_ScanSupport.m_bContinuePage) {
                    AllReset(0, StateEverything);
                }
            }
            if (duplexBatch || blankSkip) {
                if (deleteHole) {
                    if (m_ScanSupport.m_bBothSides && autoSize) {
                        resetBothAutoSizeRecords();
                    }
                    if (agree) {
                        if (m_ScanSupport.m_bBothSides) {
                            endBothSides();
                        }
                        ruleR();
                    }
                }
            } else if (deleteHole || spread) {
                if (m_ScanSupport.m_bBothSides) {
                    endBothSides();
                    if (autoSize) {
                        resetBothAutoSizeRecords();
                    }
                } else {
                    ReSamplingEnd(current);
                    if (autoSize) {
                        ResetAutoSizeRecord(current);
                    }
                }
                ruleR();
            }
        }
    } else {
        m_ScanSupport.m_PageProcessRecord[static_cast<size_t>(current)].bPending = false;
        m_ScanSupport.m_bSheetLoaded = false;
        autoSizeStep();
        directionReset();
    }

    if (ScanAhead.GetLong(0) == 1 && isLastWindow()) {
        if (!m_ScanSupport.m_bBothSides || m_ScanSupport.m_PageProcessing.IsNone()) {
            ruleR();
        }
    }

    // The next sheet's set, unless a side of this one is still pending.
    if (!m_ScanSupport.m_bContinuePage || m_ScanSupport.m_PageProcessing.IsAny()) {
        return;
    }
    if (m_ScanSupport.m_bBothSides) {
        WriteDriverLog("Duplex Page Processing Set");
        m_ScanSupport.m_PageProcessing.SetBoth();
    } else if (m_ScanSupport.m_bQor_Front) {
        WriteDriverLog("Front Page Processing Set");
        m_ScanSupport.m_PageProcessing.SetFrontOnly();
    } else {
        WriteDriverLog("Back Page Processing Set");
        m_ScanSupport.m_PageProcessing.SetBackOnly();
    }
}
