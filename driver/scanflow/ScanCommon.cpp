// The scan flow's common services: the scanner brought to its ready state, the batch's scan
// conditions sent, a side's READ passes planned and one page's bytes read, the page's start on
// the scanner, the change test of the page settings, the quick no-page rule, and the reset of
// the scan flow's own variables.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "commands/CommandTrace.h"
#include "commands/ScannerInformation.h"
#include "commands/SenseAnalysis.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "messages/SDKMsgDataC.h"
#include "object/CurrentWindowGuard.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr const char* ScanCommonSource = "ScanCommon";
// Ten attempts with the 100 ms pause below give a scanner that is not ready about one second, plus
// the time the unit tests themselves take.
constexpr int InitializeScannerAttempts = 10;
constexpr DWORD InitializeNotReadyPauseMs = 100;
constexpr DWORD LargestReadChunk = 0x100000;
constexpr LONG CompressedPageImage = 128;
// A scan side with this bit does not count as a change of sides.
constexpr LONG ScanSideKeepsHeldPage = 0x20;

}  // namespace

// Only PIX_ERR_NOTREADY is tried again; another error is thrown at once as a LONG. The state flags
// are cleared only after a successful unit test and the ObjectPosition call. When the attempts run
// out the method returns normally with the flags as they were.
void SDK_DRIVERC::InitializeScanner() {
    WriteDriverLog("SCSI InitializeScanner Start");
    for (int attempt = 0; attempt < InitializeScannerAttempts; ++attempt) {
        WriteDriverLog("SCSI InitializeScanner Start While Loop");
        const LONG result = TestUnitReady();
        if (result == 0) {
            ObjectPosition(0);
            AllReset(0, ScannerStateMask::All);
            WriteDriverLog("SCSI InitializeScanner Break While Loop");
            break;
        }
        if (result != PIX_ERR_NOTREADY) {
            WriteDriverLog("SCSI InitializeScanner Break Wihle Loop");
            throw result;
        }
        WriteDriverLog("SCSI InitializeScanner TestUnitReady Not Ready");
        Sleep(InitializeNotReadyPauseMs);
    }
    WriteDriverLog("SCSI InitializeScanner End");
}

// Resets the driver's own records only and sends the scanner nothing through TestUnitReady or
// ObjectPosition, unlike InitializeScanner. m_LastImageParameter is not touched, so the next
// change test still compares with the settings seen last.
void SDK_DRIVERC::InitializeVariable() {
    m_ScanSupport.m_pPageFrontImageBuffer.Clear();
    m_ScanSupport.m_pPageBackImageBuffer.Clear();
    // Both bytes become 0, which is "not decided yet"; SetOff would leave {1, 0}, decided and off.
    m_Commands.m_ReSamplingState = {};
    m_Commands.m_lReSamplingFrontCounter = 0;
    m_Commands.m_lReSamplingBackCounter = 0;
    m_Commands.m_ScannerState.Clear();
    m_ScanSupport.m_ScannerSeparation.SetNone();
    m_ScanSupport.m_PageProcessRecord = {};
    m_ScanSupport.m_DirectionResult = DirectionResult{};
    m_ScanFlow.m_SideTransfer[0].Reset();
    m_ScanFlow.m_SideTransfer[1].Reset();
    m_ScanFlow.m_bTransferSetupValid = false;
    m_ScanFlow.m_bPagePrepared = false;
    m_ScanFlow.m_ChuteWatch.Clear();
    m_ScanFlow.m_bReSamplingNotErase = false;
    m_ScanFlow.m_bSeparationRequest = false;
    m_ScanFlow.m_lJobSeparationRequest = 0;
    m_ScanFlow.m_bBlankTestDone[0] = m_ScanFlow.m_bBlankTestDone[1] = false;
    m_ScanFlow.m_bLastPageBlank = false;
    m_ScanFlow.m_CurrentReScanCondition.reset();
    m_ScanSupport.m_FirstCheck.Clear();
}

// A side other than BackSide resets the front's record. PlanTransfer reads bSizeDetected from the
// same record, so a reset affects how the next READ passes are sized.
void SDK_DRIVERC::ResetAutoSizeRecord(LONG side) {
    m_Commands.m_SideScanArea[side == BackSide ? 1 : 0] = SideScanArea{};
}

LONG SDK_DRIVERC::FeedPaper(bool) {
    if (DocumentPlace.GetLong(0) == 1)
        return 0;
    ObjectPosition(1);
    // Set before the simulated no-page test below, so the flag stays true even when that test
    // throws. In simulation with manual feed, holding the Ctrl key down stands for paper being
    // there.
    m_ScanFlow.m_bPageFed = true;
    if (IsSimulated() && ManualFeedEx.GetLong(0) != 0 &&
        (GetAsyncKeyState(VK_CONTROL) & 0x8000) == 0)
        throw static_cast<LONG>(PIX_ERR_NOPAGE);
    return 0;
}

void SDK_DRIVERC::CheckBizChute() {}

// Sends the page settings for a scan that follows. The panel reading, ready test and mode select
// run only while no scan is under way; the windows and the scan mode are sent in either case.
void SDK_DRIVERC::ScanConditionSetup() {
    WriteDriverLog("ScanConditionSetup start");
    FrontBack.GetLong(0);
    bool duplex = m_ScanSupport.m_bBackSide;
    // Only here can duplex be widened beyond m_bBackSide: with TagSpreadSize 0 and TagReadPage 2,
    // 2 & 3 is not 0, so the back window is sent as well.
    if (!m_Commands.m_ScannerState.bScan) {
        ScanReadPanel();
        if (TagSpreadSize.GetLong(0) == 0)
            duplex = (TagReadPage.GetLong(0) & 3) != 0 || duplex;
        const LONG ready = TestUnitReadyWithWait(0, 0);
        if (ready != 0)
            throw ready;
        ModeSelect();
    }
    // The zeros for depth, resolution and brightness mean the settings' own values, as in a
    // ReScanExecute without a condition record. Window 0 is the front, window 1 the back.
    SetWindowValues(0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (duplex)
        SetWindowValues(1, 0, 0, 0, 0, 0, 0, 0, 0);
    DefineScanMode(ScanAhead.GetLong(0), 0, 0, 0, 0, 0);
    m_ScanFlow.m_bScanAheadMode = ScanAhead.GetLong(0) != 0;
    // Set last, so an exception above leaves it unset. Once it is set, ReScanExecute skips the
    // panel reading, the ready test and the mode select.
    AllReset(ScannerStateMask::ParameterSet, 0);
    WriteDriverLog("ScanConditionSetup finish");
}

// The windows and scan mode must have been sent before this call, as ReScanExecute does. A gamma
// failure is thrown before the scan starts.
void SDK_DRIVERC::SetPageProcessing(bool duplex, bool front) {
    LONG error = 0;
    if (Gamma.GetLong(0) == 1) {
        if (SendGamma(0, &error) != 0)
            throw error;
    }
    ScannerInquiryInfo info{};
    Inquiry(&info, true);
    Scan(duplex, front);
    if (duplex)
        WriteDriverLog("Duplex Page Processing Set");
    else
        WriteDriverLog(front ? "Front Page Processing Set" : "Back Page Processing Set");
    // A duplex scan marks both records pending; otherwise just one is marked and the other is
    // cleared. This and the scan flag come after Scan, so an exception from it leaves the flow
    // still counted as not scanning.
    m_ScanSupport.m_PageProcessRecord[0].bPending = duplex || front;
    m_ScanSupport.m_PageProcessRecord[1].bPending = duplex || !front;
    AllReset(ScannerStateMask::Scan, 0);
}

// Writes the read sizes into the transfer record of the side in work and leaves the plan itself
// unchanged. A total of zero or less counts as an unknown size.
void SDK_DRIVERC::PlanTransfer(TransferPlan& plan) {
    const bool front = m_ScanSupport.m_bQor_Front;
    // The floor of 2 keeps the rounding down to an even number from giving 0.
    const DWORD maximum = std::max<DWORD>(m_Commands.m_MaxTransferBytes, 2);
    const SideScanArea& side = m_Commands.m_SideScanArea[front ? 0 : 1];
    SideTransferRecord& record = m_ScanFlow.m_SideTransfer[front ? 0 : 1];
    const DWORD total = plan.lTotalBytes > 0 ? static_cast<DWORD>(plan.lTotalBytes) : 0;
    DWORD chunk = 0;
    DWORD last = 0;
    if (plan.lImageComposition == CompressedPageImage || IsSimulated() ||
        (TagAutoSize.GetLong(0) != 0 && !side.bSizeDetected) || total == 0) {
        // The final size is not known here, so both passes ask for the same even amount of at most
        // 0x100000 bytes; a maximum of 65535 gives 65534.
        chunk = last = std::min(maximum, LargestReadChunk) & ~1u;
    } else if (total > maximum) {
        const DWORD line = plan.lBytesPerLine > 0 ? static_cast<DWORD>(plan.lBytesPerLine) : 1;
        // Passes hold whole lines: with a maximum of 65536 and 1000 bytes per line the chunk is
        // 65000, and a total of 200000 leaves a last pass of 5000. A line longer than the maximum
        // makes the chunk one line, which ReadRound splits.
        chunk = std::max(maximum / line * line, line);
        last = total % chunk != 0 ? total % chunk : chunk;
    } else {
        chunk = last = total;
    }
    record.dwFirstReadBytes = chunk;
    record.dwNextReadBytes = last;
}

// Returns true on failure, with the reason in error. Apart from the capacity check, which leaves
// the block alone, the block's size is set to the bytes received, so a short read still delivers
// its data. transferCount is only logged.
bool SDK_DRIVERC::ReadRound(SDKMsgDataBaseC* block, DWORD bytes, LONG* error, LONG transferCount) {
    if (GetWriteLog() != 0)
        DriverLogPrintf("ReadRound  pTemp=0x%08x  trnByteCount=%d  lTransferByteCount=%d",
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(block)),
                        static_cast<int>(bytes), static_cast<int>(transferCount));
    LONG ignored = 0;
    if (error == nullptr)
        error = &ignored;
    *error = 0;
    if (block == nullptr || bytes > block->GetCapacity()) {
        *error = PIX_ERR_SOFTWARE;
        return true;
    }
    const DWORD maximum = std::max<DWORD>(m_Commands.m_MaxTransferBytes, 2);
    DWORD used = 0;
    bool failed = false;
    BYTE* base = block->GetPtr();
    while (used < bytes) {
        const DWORD left = bytes - used;
        // Every piece but the final one is even: 100000 bytes with a maximum of 65535 go as 65534
        // and 34466.
        const DWORD now = left < maximum ? left : maximum & ~1u;
        LONG readError = 0;
        // Cleared before each read, so that a residue from an earlier one is not taken for this
        // one's.
        m_Commands.m_lResidualByteCount = 0;
        if (ReadImage(base + used, static_cast<LONG>(now), &readError) != 0) {
            if (readError == PIX_ERR_SHORT_TRANSFER) {
                // A residue beyond the request is the device's error, never a negative size.
                const LONG residue = m_Commands.m_lResidualByteCount;
                if (residue < 0 || static_cast<DWORD>(residue) > now) {
                    tovex::commands::LogThrowLine(ScanCommonSource, __LINE__, PIX_ERR_SOFTWARE);
                    *error = PIX_ERR_SOFTWARE;
                    block->SetSize(used);
                    return true;
                }
                // A request of 65534 with a residue of 1000 adds 64534 bytes. The range check
                // above keeps this unsigned subtraction from wrapping.
                used += now - static_cast<DWORD>(residue);
            }
            *error = readError;
            failed = true;
            break;
        }
        used += now;
    }
    block->SetSize(used);
    if (failed && *error == PIX_ERR_SHORT_TRANSFER) {
        ScannerStateFlags& state = m_Commands.m_ScannerState;
        if (state.IsSet(ScannerStateMask::ReSamplingScan) ||
            state.IsSet(ScannerStateMask::ReSamplingParameterSet))
            AllReset(0,
                     ScannerStateMask::ReSamplingScan | ScannerStateMask::ReSamplingParameterSet);
    }
    return failed;
}

// Each call replaces the remembered settings, so a change is reported once at most. One made while
// no page is held is absorbed and not reported later.
bool SDK_DRIVERC::IsImageParameterChanged() {
    ImageParameterRecord now;
    now.lSamplesPerPixel = SamplesPerPixel.GetLong(0);
    now.lBitsPerSample = BitsPerSample.GetLong(0);
    now.lModeEx = ModeEx.GetLong(0);
    now.lXResolution = XResolution.GetRational(0).ToLong();
    now.ImageWidthInch = ImageWidthInch.GetRational(0);
    now.ImageLengthInch = ImageLengthInch.GetRational(0);
    now.lScanSide = ScanSide.GetLong(0);
    now.lScanAhead = ScanAhead.GetLong(0);
    now.lSpreadSize = TagSpreadSize.GetLong(0);
    now.lRotationPage = TagRotationPage.GetLong(0);
    now.lWindowCountFront = WindowCountFront.GetLong(0);
    now.lWindowCountBack = WindowCountBack.GetLong(0);
    now.lPreScan = TagPreScan.GetLong(0);
    now.lDeleteHole = TagDeleteHole.GetLong(0);
    now.lRecognizeDirection = RecognizeDirection.GetLong(0);
    ImageParameterRecord& last = m_ScanFlow.m_LastImageParameter;
    DriverLogPrintf("DataErase m_NowImageParameter.nScanSide = %d",
                    static_cast<int>(now.lScanSide));
    DriverLogPrintf("DataErase m_LastImageParameter.nScanSide = %d",
                    static_cast<int>(last.lScanSide));
    // Cross-multiplying compares the values, not their spelling: 1/2 and 2/4 are equal since 1 * 4
    // is 2 * 2. The 64-bit operand keeps the product from overflowing.
    const auto differ = [](const SDKRatC& a, const SDKRatC& b) {
        return std::int64_t{a.Numerator()} * b.Denominator() !=
               std::int64_t{b.Numerator()} * a.Denominator();
    };
    const bool sidesDiffer = now.lScanSide != last.lScanSide &&
                             (now.lScanSide & ScanSideKeepsHeldPage) == 0 &&
                             (last.lScanSide & ScanSideKeepsHeldPage) == 0;
    // Prescan counts only when it is switched on, not off. Samples per pixel and bits per sample
    // are recorded but do not count as a change.
    const bool changed =
        differ(now.ImageLengthInch, last.ImageLengthInch) ||
        differ(now.ImageWidthInch, last.ImageWidthInch) || now.lModeEx != last.lModeEx ||
        now.lXResolution != last.lXResolution || now.lScanAhead != last.lScanAhead ||
        now.lSpreadSize != last.lSpreadSize || now.lRotationPage != last.lRotationPage ||
        (last.lPreScan == 0 && now.lPreScan != 0) || now.lDeleteHole != last.lDeleteHole ||
        now.lWindowCountFront != last.lWindowCountFront ||
        now.lWindowCountBack != last.lWindowCountBack ||
        now.lRecognizeDirection != last.lRecognizeDirection || sidesDiffer;
    last = now;
    // Only data a page buffer holds is scanned with settings; with nothing held there is
    // nothing to erase, and the scanner is not set up again for it.
    const bool held = m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() ||
                      m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent();
    return changed && held;
}

// The test has to run before the buffers are cleared, because it answers true only while one of
// them holds a page.
LONG SDK_DRIVERC::ResetIfParametersChanged() {
    if (IsImageParameterChanged()) {
        DataErase(1, 1, 1);
        ClearPageImageBuffers(true, true);
        InitializeScanner();
    }
    return 1;
}

// More than one window on a side already answers false. The two sides are compared only for
// ScanType 4; other types then count as the same.
bool SDK_DRIVERC::IsSameSettingsBothSides() {
    bool same = WindowCountFront.GetLong(0) <= 1 && WindowCountBack.GetLong(0) <= 1;
    if (same && ScanType.GetLong(0) == 4) {
        CurrentWindowGuard window(*this);
        window.Select(1);
        const LONG mode = ModeEx.GetLong(0);
        const LONG compression = Compression.GetLong(0);
        const SDKRatC x = XResolution.GetRational(0);
        const SDKRatC y = YResolution.GetRational(0);
        // The back's values are copied before this switch, because the same tags then answer for
        // the newly selected window. Resolutions are compared as whole numbers.
        window.Select(-1);
        same = mode == ModeEx.GetLong(0) && compression == Compression.GetLong(0) &&
               x.ToLong() == XResolution.GetRational(0).ToLong() &&
               y.ToLong() == YResolution.GetRational(0).ToLong();
    }
    return same;
}

bool SDK_DRIVERC::CheckMaxTimeNoPage(LONG code) {
    if (m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() ||
        m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent())
        return false;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is 512
    // ms.
    const DWORD elapsed = GetTickCount() - m_ScanFlow.m_dwLastPageToAppTick.load();
    // The exchange stands last, so the panel's stop request is consumed only when the code and
    // scan-ahead conditions hold.
    if ((code == 1 || code == 2) && ScanAhead.GetLong(0) == 0 &&
        m_Panel.m_bPanelStopRequest.exchange(false)) {
        // MaxTime is compared in tenths of a second: with 50, 5099 ms still throws no page, while
        // 5100 ms returns false with the stop request already used up.
        if (static_cast<LONG>(elapsed / 100) > MaxTime.GetLong(0))
            return false;
        tovex::commands::LogThrowLine(ScanCommonSource, __LINE__, PIX_ERR_NOPAGE);
        throw static_cast<LONG>(PIX_ERR_NOPAGE);
    }
    return false;
}

// A nonzero request skips the panel check. The request is returned unchanged, so a separation that
// came from the panel also answers 0.
LONG SDK_DRIVERC::HandleScanBatchSep(LONG request) {
    if (request == 0 && !CheckPanelSeparation(nullptr))
        return 0;
    m_ScanFlow.m_bScanAheadMode = ScanAhead.GetLong(0) == 1;
    DriverLogPrintf("HandleBatchSep No. %d", static_cast<int>(DetectJobSep.GetLong(0)));
    HandleBatchSep();
    WriteDriverLog("HandleBatchSep() Issue");
    return request;
}

void SDK_DRIVERC::ClearPageImageBuffers(bool front, bool back) {
    if (front)
        m_ScanSupport.m_pPageFrontImageBuffer.Clear();
    if (back)
        m_ScanSupport.m_pPageBackImageBuffer.Clear();
}
