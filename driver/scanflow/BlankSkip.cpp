// The blank-page skip of a page's set-up: the page is held whole in the page buffers, judged,
// and while it is blank its data are dropped and the next sheet is taken, so that a blank sheet
// never reaches the application. The judgement counts the dots of the page's image against the
// threshold of the blank-skip slider's level.
#include <windows.h>

#include <algorithm>
#include <span>

#include "IsisErrorCodes.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/BlankPageTest.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "scanflow/BlankSkipParameters.h"

namespace {

constexpr LONG ScannerPageBuffersRead = 5;
constexpr LONG BlankSkipPrescanCode = 4;
constexpr LONG BlankSkipReSamplingStep = 600;
// The scanner-state flags a dropped blank page clears outside batch mode: the scan, its
// parameters, the re-sampling scan and its parameters, and the prescan's done flag.
constexpr WORD BlankPageDroppedFlags =
    ScannerStateMask::Scan | ScannerStateMask::ParameterSet | ScannerStateMask::ReSamplingScan |
    ScannerStateMask::ReSamplingParameterSet | ScannerStateMask::PreScanDoneYes;

// The binarisation level of the blank test, and the page settings' hole-removal bits (remove
// holes, on the page alone) set when the holes go before the judgement.
constexpr LONG BlankSkipBinarisationLevel = 128;
constexpr DWORD HoleRemovalOnThePage = 0x30;

void LogThrow(int line, LONG code) {
    DriverLogPrintf("PreScanAndBlankSkip(%d) : throw %d", line, static_cast<int>(code));
}

}  // namespace

bool SDK_DRIVERC::IsDriverBlankSkip() {
    return false;
}

bool SDK_DRIVERC::IsUnaskedBackSide() {
    return (TagReadPage.GetLong(0) & BlankSkipReadBit) != 0 && m_ScanSupport.m_bBackSide &&
           !m_Scan.m_bDuplex;
}

LONG SDK_DRIVERC::JudgeBlankImage(CImageInfo* image, LONG threshold) {
    // The simulated device's pages are never blank.
    if (IsSimulated())
        return 0;
    const BlankSkipThresholds& thresholds = m_Caps.m_BlankSkipThresholds;
    const std::size_t values = static_cast<std::size_t>(
        std::clamp<LONG>(thresholds.lPlusLength, 0, BlankSkipThresholds::PlusCapacity));
    return IsBlankPage(image, 0, 128, threshold, std::nullopt,
                       std::span<const double>(thresholds.dBlankSkipPlus.data(), values));
}

LONG SDK_DRIVERC::JudgeHeldPage(PageImageBuffer& held, LONG threshold, bool holeRemoval) {
    ForwardTagsC& settings = held.Settings();
    FillImageTerritory(settings.m_Param, 0, 0, 0, 0, 0);
    BlankCheckFields& check = held.BlankCheck();
    check = {};
    check.bOn = 1;
    check.lSliceThousandths = (BlankSkipSlice.GetRational(0) * SDKRatC(1000)).ToLong();
    check.lBinarisationLevel = BlankSkipBinarisationLevel;
    check.lDotThreshold = threshold;
    if (holeRemoval)
        settings.m_Param.ScannerState2 |= HoleRemovalOnThePage;
    FilterBufferedPage(&held, settings);
    // The chain's own blank step passes the page on: the filtered page is judged here, at the
    // request's threshold.
    check.bResult = static_cast<BYTE>(JudgeBlankImage(held.GetImage(), check.lDotThreshold) == 1);
    return check.bResult;
}

LONG SDK_DRIVERC::WhitePaperSkip() {
    WriteDriverLog("WhitePaperSkip");
    PageImageBuffer& frontBuffer = m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& backBuffer = m_ScanSupport.m_pPageBackImageBuffer;
    PageImageBuffer* held = frontBuffer.IsPagePresent()  ? &frontBuffer
                            : backBuffer.IsPagePresent() ? &backBuffer
                                                         : nullptr;
    if (held == nullptr) {
        WriteDriverLog("WhitePaperSkip return PreScanAndBlankSkip(432) : ");
        return 0;
    }
    if (held->IsBlankTested()) {
        WriteDriverLog("WhitePaperSkip return PreScanAndBlankSkip(437) : ");
        return 0;
    }
    const LONG level = BlankSkipSliceNew.GetLong(0);
    if (level == 0) {
        AllReset(ScannerStateMask::BlankSkipProcDoneYes, 0);
        held->SetBlankTested(true);
        return 0;
    }
    const LONG threshold =
        BlankSkipDotThreshold(level, m_Caps.m_BlankSkipThresholds.lProductMaxLimitDotCount);
    const bool holeRemoval = TagDeleteHole.GetLong(0) != 0 && TagBlankSkipMode.GetLong(0) == 1;
    LONG result = 0;
    if (held->IsImageFiltered() && held->GetImage() != nullptr) {
        // The punch holes of a page filtered before the skip are removed on the image itself.
        if (holeRemoval)
            RemoveHolesBeforeJudgement(*held->GetImage());
        result = JudgeBlankImage(held->GetImage(), threshold);
    } else {
        result = JudgeHeldPage(*held, threshold, holeRemoval);
    }
    DumpHeldPage("blankskip.bmp", held->GetImage());
    AllReset(ScannerStateMask::BlankSkipProcDoneYes, 0);
    held->SetBlankTested(true);
    const bool front = m_ScanSupport.m_bQor_Front;
    if (result == 1) {
        if (!(TagDeleteHole.GetLong(0) != 0 && DocumentPlace.GetLong(0) != ScanFlowPlace::Flatbed))
            ReSamplingEnd(front ? FrontSide : BackSide);
        m_ScanFlow.m_bBlankTestDone[front ? 0 : 1] = false;
        if (frontBuffer.IsPagePresent())
            DataErase(0, 1, 0);
        else if (backBuffer.IsPagePresent())
            DataErase(0, 0, 1);
    }
    if (TagSpreadSize.GetLong(0) != 0 && backBuffer.IsPagePresent())
        DataErase(0, 0, 1);
    return result;
}

void SDK_DRIVERC::BlankSkipFunction(LONG code, CFilterParams* filterParams) {
    const LONG window = Window.GetLong(0);
    if (window < -1 || window > 1 || (TagReadPage.GetLong(0) & BlankSkipReadBit) == 0)
        return;
    WriteDriverLog("BlankSkipFunction Start");
    const bool driverJudges = IsDriverBlankSkip();
    if (!driverJudges && m_Commands.m_ScannerState.IsSet(ScannerStateMask::BlankSkipProcDoneYes)) {
        WriteDriverLog("BlankSkipFunction return m_ScannerState");
        return;
    }
    if (m_ScanFlow.m_bBlankTestDone[m_ScanSupport.m_bQor_Front ? 0 : 1]) {
        WriteDriverLog("BlankSkipFunction return lpWindow");
        return;
    }
    PageImageBuffer& frontBuffer = m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& backBuffer = m_ScanSupport.m_pPageBackImageBuffer;
    for (;;) {
        const bool front = m_ScanSupport.m_bQor_Front;
        PageImageBuffer& current = frontBuffer.IsPagePresent()  ? frontBuffer
                                   : backBuffer.IsPagePresent() ? backBuffer
                                                                : frontBuffer;
        PageImageBuffer& tested = driverJudges || front ? frontBuffer : backBuffer;
        if (TagPreScan.GetLong(0) != 0) {
            if (!current.IsPrescanned())
                PreScanFunction(BlankSkipPrescanCode, 0);
        } else if (TagSpreadSize.GetLong(0) != 0) {
            NotAvailable("SDK_DRIVERC::BlankSkipFunction (spread pages)");
        } else if (!frontBuffer.IsPagePresent() && !backBuffer.IsPagePresent()) {
            try {
                CheckPanelStop(code);
                if (IsScanStopRequested())
                    throw static_cast<LONG>(PIX_ERR_NOPAGE);
            } catch (LONG stopped) {
                if (stopped == PIX_ERR_NOPAGE) {
                    m_Commands.m_bStopKeyPressed = true;
                    LogThrow(192, stopped);
                }
                throw;
            }
            NoteCancelRequest(code);
            if (driverJudges) {
                PaperCheckAndScanAhead(0);
                try {
                    PrescanBlankSkipPage(ScannerPageBuffersRead, 0, 0, 0);
                } catch (LONG read) {
                    if (read != PIX_ERR_ENDZONE) {
                        LogThrow(207, read);
                        throw;
                    }
                }
            } else {
                ReSamplingProc(filterParams, BlankSkipReSamplingStep, 0);
                tested.SetImageFiltered(true);
            }
            tested.SetPagePresent(true);
        }
        bool blank = false;
        try {
            blank = WhitePaperSkip() == 1;
        } catch (LONG failed) {
            WriteDriverLog("WhitePaperSkip Read Error");
            LogThrow(270, failed);
            throw;
        }
        m_ScanFlow.m_bLastPageBlank = blank;
        const bool side = m_ScanSupport.m_bQor_Front;
        if (!blank) {
            WriteDriverLog("WhitePaperSkip return not blank page");
            m_ScanFlow.m_bBlankTestDone[side ? 0 : 1] = true;
            if (IsReSamplingOn()) {
                if (frontBuffer.IsPagePresent())
                    DataErase(0, 1, 0);
                else
                    DataErase(0, 0, 1);
                // The judge's re-scan was the scanner's last transfer: the kept page is asked
                // for again at the window's own settings, which the page's read then takes.
                ReScanExecute(nullptr, 0, nullptr, -1);
            }
            return;
        }
        WriteDriverLog("WhitePaperSkip return blank page");
        m_ScanFlow.m_bBlankTestDone[side ? 0 : 1] = true;
        PageProcessingDone(BlankSkipReSamplingStep);
        FrontBackFlags& sides = m_ScanSupport.m_PageProcessing;
        if (sides.IsNone()) {
            if (TagDeleteHole.GetLong(0) != 0 &&
                DocumentPlace.GetLong(0) != ScanFlowPlace::Flatbed) {
                ReSamplingEnd(side ? FrontSide : BackSide);
                ReSamplingEnd(side ? BackSide : FrontSide);
                DataErase(0, 1, 0);
                DataErase(0, 0, 1);
            }
            if (TagAutoSize.GetLong(0) != 0)
                m_Commands.m_SideScanArea = {};
            sides.SetBoth();
        }
        if (!m_ScanFlow.m_bScanAheadMode) {
            AllReset(0, BlankPageDroppedFlags);
            if (TagAutoSize.GetLong(0) != 0 && TagAutoSizeOption.GetLong(0) == 1 &&
                ScanAhead.GetLong(0) == 1)
                AllReset(ScannerStateMask::Unnamed, 0);
            if (IsReSamplingOn()) {
                ClearReSamplingState();
                ReScanHeaviestImage();
            }
        }
    }
}
