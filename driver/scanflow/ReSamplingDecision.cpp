// Whether the page is scanned once and then sent again from the scanner's memory at other
// settings (re-sampling): decided once a page before its first scan, from the images the page
// must give (the filter entries and windows), direction recognition, enhanced colour done by the
// driver, prescan, and two-sided scans whose sides differ. And the dispatcher of the re-sampling
// steps the page flow calls at fixed points.
//
// The automatic-size part of the decision is not built yet: it ends the batch with
// PIX_ERR_SOFTWARE ("bad; called ..."), a clear error instead of a page scanned wrongly; it is
// reached only with automatic size on. The steps 400, 500, 700, 800 and 900 are places where a
// model may add work, empty here. Step 200 is the size notice (scanflow/SizeNotice.cpp), step 600
// the blank-skip code notice (scanflow/BlankSkipCodeNotice.cpp).
#include <algorithm>

#include "imaging/params/CFilterParams.h"
#include "interface/IsisTagNumbers.h"
#include "logs/DriverLog.h"
#include "object/CurrentWindowGuard.h"
#include "object/SDK_DRIVERC.h"
#include "scanflow/BlankSkipParameters.h"
#include "scanflow/ReScanCommands.h"

namespace {

constexpr LONG TwoSidedScanType = 4;
constexpr LONG DirectionNoticeStep = 7;
constexpr LONG SizeNoticeStep = 200;
constexpr LONG BlankSkipNoticeStep = 600;
// The step that re-scans the side at 100 dpi in the window's image kind.
constexpr LONG ReScanWindowStep = 1000;
constexpr LONG ReScanWindowResolution = 100;

bool IsOn(SDKTagBaseC& tag) {
    return tag.GetLong(0) != 0;
}

}  // namespace

bool SDK_DRIVERC::IsReSamplingNeeded() {
    return IsOn(TagPreScan) || IsOn(TagAutoSize) ||
           (TagReadPage.GetLong(0) & BlankSkipReadBit) != 0;
}

bool SDK_DRIVERC::ReSamplingProc(CFilterParams* params, LONG step, BYTE flag) {
    if (!IsReSamplingNeeded())
        return false;
    switch (step) {
        case DirectionNoticeStep:
            ReScanDirectionNotice(params);
            return true;
        case 400:
        case 500:
        case 700:
        case 800:
        case 900:
            return true;
        case ReScanWindowStep:
            ReScanSetWindow(ReScanWindowResolution, 0, 0);
            return true;
        case SizeNoticeStep:
            ReScanSizeNotice(params, flag);
            return true;
        case BlankSkipNoticeStep:
            ReScanBlankSkipCodeNotice(params);
            return true;
        default:
            return false;
    }
}

void SDK_DRIVERC::ReScanDirectionNotice(CFilterParams*) {
    if (!IsOn(RecognizeDirection))
        return;
    NotAvailable("SDK_DRIVERC::ReScanDirectionNotice");
}

bool SDK_DRIVERC::DecideReSampling(CFilterParams* params) {
    std::array<BYTE, 2>& state = m_Commands.m_ReSamplingState;
    const bool duplex = HasBackSide();
    bool manyImages = false;
    if (params != nullptr) {
        if (ReSamplingState::IsDecided(state))
            return ReSamplingState::IsOn(state);
        long long images = params->GetCount();
        if (params->Contains(IsisTag::TagAutoSize))
            --images;
        if (IsScanWindowSmaller(true) && params->Contains(IsisTag::TagDeleteHole))
            --images;
        images += WindowCountFront.GetLong(0);
        if (duplex)
            images += WindowCountBack.GetLong(0);
        manyImages = images > (duplex ? 2 : 1);
    }
    if (manyImages || IsOn(RecognizeDirection)) {
        ReSamplingState::SetOn(state);
        WriteDriverLog("ReSampling On");
        if (manyImages)
            WriteDriverLog("FilterImageCount On");
    } else if ((IsOn(FilterEnhancedColor) && !m_Caps.m_bHardwareColorEnhancement) ||
               IsOn(TagPreScan)) {
        if (IsOn(FilterEnhancedColor))
            WriteDriverLog("FilterEnhancedColor On");
        if (IsOn(TagPreScan))
            WriteDriverLog("TagPreScan On");
        ReSamplingState::SetOn(state);
    } else if (IsOn(TagAutoSize) || (TagReadPage.GetLong(0) & BlankSkipReadBit) != 0) {
        DecideBlankSkipReSampling();
    }
    if (!ReSamplingState::IsDecided(state) && ScanType.GetLong(0) == TwoSidedScanType &&
        SidesScanDifferently()) {
        ReSamplingState::SetOn(state);
        WriteDriverLog("ReSampling On");
    }
    if (!ReSamplingState::IsDecided(state)) {
        ReSamplingState::SetOff(state);
        WriteDriverLog("ReSampling Off");
    }
    SetReSamplingAutoSizeOnly();
    return ReSamplingState::IsOn(state);
}

// Blank skip re-samples the page unless the scanner can judge it from its own image: a page
// format the scanner cannot process, a page decided on already, or a prescanned page without
// scan-ahead needs the kept page again. With the size option 1 it re-samples while neither side
// knows its size yet.
void SDK_DRIVERC::DecideBlankSkipReSampling() {
    if (IsOn(TagAutoSize))
        NotAvailable("SDK_DRIVERC::DecideReSampling (automatic size)");
    std::array<BYTE, 2>& state = m_Commands.m_ReSamplingState;
    const auto setOn = [&state] {
        ReSamplingState::SetOn(state);
        WriteDriverLog("ReSampling On");
    };
    if (TagAutoSizeOption.GetLong(0) != 1) {
        const bool prescanned = m_Commands.m_ScannerState.IsSet(ScannerStateMask::PreScanDoneYes);
        if (ReSamplingState::IsOn(state) || !IsHardwareCapable() ||
            (!m_ScanFlow.m_bScanAheadMode && prescanned))
            setOn();
    } else if (!m_Commands.m_SideScanArea[0].bSizeDetected &&
               !m_Commands.m_SideScanArea[1].bSizeDetected) {
        setOn();
    }
    if ((TagReadPage.GetLong(0) & BlankSkipReadBit) != 0) {
        WriteDriverLog("BlankSkip On");
        if (ReSamplingState::IsOn(state) || !IsHardwareCapable())
            setOn();
    }
}

// Windows 1 and -1 differ in mode, compression or resolution; Window is as before afterwards.
bool SDK_DRIVERC::SidesScanDifferently() {
    CurrentWindowGuard guard(*this);
    guard.Select(1);
    const LONG mode = ModeEx.GetLong(0);
    const LONG compression = Compression.GetLong(0);
    const LONG x = XResolution.GetRational(0).ToLong();
    const LONG y = YResolution.GetRational(0).ToLong();
    guard.Select(-1);
    return ModeEx.GetLong(0) != mode || Compression.GetLong(0) != compression ||
           XResolution.GetRational(0).ToLong() != x || YResolution.GetRational(0).ToLong() != y;
}

// Without automatic size no window is automatic-size-only: the entries of the sheet's windows
// are 0, the others not set. With automatic size the entry asks for the filter list the
// forwarded tags would build, which is not built yet.
void SDK_DRIVERC::SetReSamplingAutoSizeOnly() {
    if (IsOn(TagAutoSize))
        NotAvailable("SDK_DRIVERC::SetReSamplingAutoSizeOnly (automatic size)");
    const LONG front = std::max<LONG>(WindowCountFront.GetLong(0), 0);
    LONG back = 0;
    if (IsOn(TagBlankSkip)) {
        back = front;
    } else if (ScanType.GetLong(0) == TwoSidedScanType ||
               (ScanType.GetLong(0) == 0 && FeederAutomaticOption.GetLong(0) == 1)) {
        back = std::max<LONG>(WindowCountBack.GetLong(0), 0);
    }
    auto& entries = m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly;
    entries.fill(NotSetEntry);
    const size_t windows =
        std::min(static_cast<size_t>(front) + static_cast<size_t>(back), entries.size());
    std::fill_n(entries.begin(), windows, BYTE{0});
}
