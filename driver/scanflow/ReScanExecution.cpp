// The re-scan of a page: the one way the driver gets an image of the current page at chosen
// settings. While the scanner does not scan yet the executor sends the scan parameters and
// starts the scan; while it keeps the page and re-sampling is on it sends the side's window and
// asks for the kept page again (RESCAN). The heaviest image picks the settings one scan serves
// every output image of the page with.
#include <algorithm>

#include "IsisErrorCodes.h"
#include "helpers/CSectionLock.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/wrappers/CFilterImageHolder.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "scanflow/ReScanCommands.h"

namespace {

// A word of the condition record that is not set.
constexpr LONG NotSet = -1;
// The code that caps the brightness at the device's maximum.
constexpr LONG CappedBrightnessCode = 9;
constexpr LONG DefaultBrightnessMaximum = 255;
constexpr BYTE FrontWindow = 0;
constexpr BYTE BackWindow = 1;
constexpr LONG BlankPageReadBit = 0x4;
constexpr LONG WidthDetectionMethod = 1;
constexpr LONG BlankJudgeResolution = 100;
constexpr LONG WidthDetectorResolution = 100;
constexpr LONG DirectionResolution = 300;
// The feeder's two paper units both fitted (Feeder bits 0 and 1).
constexpr LONG BothFeederUnits = 0x3;
// A job separation the settings ask for.
constexpr LONG SettingsJobSeparation = 2;

LONG WordOr(const FilterPageRequest* condition, int word, LONG fallback) {
    if (condition == nullptr)
        return 0;
    const LONG value = condition->Word(word);
    return value == NotSet ? fallback : value;
}

void ThrowIfCancelled(bool cancelled) {
    if (cancelled)
        throw static_cast<LONG>(PIX_ERR_CANCEL);
}

}  // namespace

LONG SDK_DRIVERC::DeviceBrightnessMaximum() const {
    return m_Caps.m_BrightnessRange.bOffered ? m_Caps.m_BrightnessRange.lMax
                                             : DefaultBrightnessMaximum;
}

void SDK_DRIVERC::ReScanStart(LONG, LONG second, LONG, LONG fourth) {
    ReScanExecute(nullptr, second, nullptr, fourth);
}

void SDK_DRIVERC::ReScanExecute(const FilterPageRequest* condition, LONG value,
                                PageImageBuffer* pageBuffer, LONG code) {
    const bool batch = ScanAhead.GetLong(0) == 1;
    WriteDriverLog(batch ? "Scan Ahead ON" : "Scan Ahead OFF");
    ScannerStateFlags& state = m_Commands.m_ScannerState;
    const bool front = m_ScanSupport.m_bQor_Front;
    bool needStart = false;
    if (pageBuffer == nullptr)
        needStart = front ? !m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent()
                          : !m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent();
    else
        needStart = !pageBuffer->IsPagePresent() && front;
    const bool parameterSet = state.IsSet(ScannerStateMask::ParameterSet);
    if (!parameterSet) {
        ScanReadPanel();
        ThrowIfCancelled(m_Batch.m_bScanCancel);
        if (!state.IsSet(ScannerStateMask::StartParameterSet) && needStart) {
            const LONG ready = TestUnitReadyWithWait(0, 0);
            if (ready != 0)
                throw ready;
            ModeSelect();
            AllReset(ScannerStateMask::StartParameterSet, 0);
        }
    }
    const bool scanning = state.bScan;
    // A scanning scanner without re-sampling has no kept page to send again.
    if (scanning && !IsReSamplingOn())
        return;
    // The kept page sent again is the page's own side's: the back of a sheet read on both sides
    // is kept as its own page while the side in work stays the front.
    const bool pageFront = IsPageFrontSide();

    // The condition's settings; without a record every one is 0, the settings'.
    const LONG samples = WordOr(condition, FilterPageRequest::SamplesWord, 1);
    const LONG bits = WordOr(condition, FilterPageRequest::BitsWord, 1);
    const LONG xResolution = WordOr(condition, FilterPageRequest::XResolutionWord, 100);
    const LONG yResolution = WordOr(condition, FilterPageRequest::YResolutionWord, 100);
    LONG brightness = WordOr(condition, FilterPageRequest::BrightnessWord, 0);
    const LONG dropOutColor = WordOr(condition, FilterPageRequest::DropOutColorWord, 0);
    const LONG dropOutRgb = WordOr(condition, FilterPageRequest::DropOutRgbWord, 0);
    const LONG dropOutRange = WordOr(condition, FilterPageRequest::DropOutRangeWord, 0);

    ThrowIfCancelled(m_Batch.m_bScanCancel);
    DefineScanMode(batch ? 1 : 0, samples, bits, dropOutColor, dropOutRgb, dropOutRange);
    m_ScanFlow.m_bScanAheadMode = batch;
    ThrowIfCancelled(m_Batch.m_bScanCancel);

    if (code == CappedBrightnessCode) {
        // The manual brightness raised by three tenths of the range, kept inside it.
        const LONG maximum = DeviceBrightnessMaximum();
        const long long raised =
            static_cast<long long>(BrightnessManual.GetLong(0)) + (3LL * maximum) / 10;
        brightness = static_cast<LONG>(std::min<long long>(maximum, raised));
    }
    const bool duplex = m_ScanSupport.m_bBackSide;
    {
        // The panel's settings exchange takes the same lock: no setting changes under a window.
        CSectionLock hold(&m_Panel.m_csPanelSettings);
        const auto window = [&](BYTE side) {
            SetWindowValues(side, 1, samples, bits, xResolution, yResolution, value, brightness, 0);
        };
        if (!scanning) {
            // While the windows of sides set differently go out, the image deskew reports
            // itself offered, so that each side's window carries its own deskew setting.
            m_ScanFlow.m_bSendingUnlikeWindows = !m_ScanFlow.m_bSameSettingsBothSides;
            try {
                if (duplex || front)
                    window(FrontWindow);
                if (duplex || !front)
                    window(BackWindow);
            } catch (...) {
                m_ScanFlow.m_bSendingUnlikeWindows = false;
                throw;
            }
            m_ScanFlow.m_bSendingUnlikeWindows = false;
        } else {
            window(pageFront ? FrontWindow : BackWindow);
        }
    }
    AllReset(
        parameterSet ? ScannerStateMask::ReSamplingParameterSet : ScannerStateMask::ParameterSet,
        0);
    ThrowIfCancelled(m_Batch.m_bScanCancel);
    // Each sets its own state flag: the scan the scan flag, the kept page's the re-scan flag.
    if (!scanning)
        SetPageProcessing(duplex, front);
    else
        ReScanSCSI_Scan(pageFront);
}

bool SDK_DRIVERC::GetHeavistImageScan(const HEAVYIMAGEINFO* source, CFilterParams* filterParams,
                                      FilterPageRequest* out) {
    if (filterParams == nullptr || source == nullptr || out == nullptr)
        return false;
    HEAVYIMAGEINFO heaviest = *source;
    const auto add = [&](LONG bits, LONG samples, LONG xResolution, LONG yResolution, LONG flag,
                         LONG dither) {
        HEAVYIMAGEINFO candidate{};
        candidate.lBps = bits;
        candidate.lSpp = samples;
        candidate.lXResolution = xResolution;
        candidate.lYResolution = yResolution;
        candidate.bDither = flag;
        candidate.lDither = dither;
        SelectHeavierImage(&candidate, &heaviest, &heaviest);
    };
    const auto addRequest = [&](const FilterPageRequest& request) {
        add(request.Word(FilterPageRequest::BitsWord), request.Word(FilterPageRequest::SamplesWord),
            request.Word(FilterPageRequest::XResolutionWord),
            request.Word(FilterPageRequest::YResolutionWord), 1,
            request.Word(FilterPageRequest::DitherWord));
    };
    // The entries whose page is not made yet.
    for (LONG n = 0; n < filterParams->GetCount(); ++n) {
        if (filterParams->HasFrontPage(n))
            continue;
        if (const KeyedIntListC* entry = filterParams->GetAt(n))
            addRequest(entry->GetKey());
    }
    // The images the driver's own processing takes; each becomes the current re-scan condition,
    // which the last one keeps.
    const auto addOwnImage = [&](const FilterPageRequest& request) {
        addRequest(request);
        m_ScanFlow.m_CurrentReScanCondition = request;
    };
    if (TagAutoSize.GetLong(0) != 0 && TagAutoSizeMedthod.GetLong(0) == WidthDetectionMethod)
        addOwnImage(OneBitPageRequest(WidthDetectorResolution));
    if ((TagReadPage.GetLong(0) & BlankPageReadBit) != 0)
        addOwnImage(OneBitPageRequest(BlankJudgeResolution));
    if (TagDeleteHole.GetLong(0) != 0) {
        FilterPageRequest holes = OneBitPageRequest(XResolution.GetRational(0).ToLong());
        holes.Word(FilterPageRequest::YResolutionWord) = YResolution.GetRational(0).ToLong();
        addOwnImage(holes);
    }
    if (RecognizeDirection.GetLong(0) != 0)
        addOwnImage(OneBitPageRequest(DirectionResolution));
    // Last the page's own settings.
    const bool textEnhanced = FilterTextEnhanced.GetLong(0) != 0;
    add(textEnhanced ? 8 : BitsPerSample.GetLong(0), textEnhanced ? 1 : SamplesPerPixel.GetLong(0),
        XResolution.GetRational(0).ToLong(), YResolution.GetRational(0).ToLong(), 0, 0);

    out->Word(FilterPageRequest::XResolutionWord) = heaviest.lXResolution;
    out->Word(FilterPageRequest::YResolutionWord) = heaviest.lYResolution;
    out->Word(FilterPageRequest::SamplesWord) = heaviest.lSpp;
    // One scan of eight bits serves every depth; the images are made from it.
    out->Word(FilterPageRequest::BitsWord) = 8;
    if (GetWriteLog() != 0) {
        WriteDriverLog("GetHeavistImageScan returns");
        DumpHeavyImageInfo(&heaviest);
    }
    return true;
}

// The page's first scan of a re-sampled page, at its heaviest image, when the page needs it now:
// a retry, the page start and the page set-up, a prescanned or jam-less feed, blank skip, a job
// separation of the settings, or an open chute without scan-ahead.
void SDK_DRIVERC::StartReSamplingScan(LONG code, bool retry, bool chuteOpen,
                                      CFilterParams* filterParams) {
    const LONG request = m_ScanFlow.m_lJobSeparationRequest;
    const bool prescanFeed =
        TagPreScan.GetLong(0) != 0 &&
        (ScanType.GetLong(0) != 0 || (Feeder.GetLong(0) & BothFeederUnits) != BothFeederUnits);
    const bool start = retry || code == 1 || code == 3 || prescanFeed ||
                       FeederJamless.GetLong(0) != 0 ||
                       (TagReadPage.GetLong(0) & BlankPageReadBit) != 0 ||
                       request == SettingsJobSeparation || (chuteOpen && ScanAhead.GetLong(0) == 0);
    if (!start)
        return;
    HEAVYIMAGEINFO option{};
    GetHeavistImageMulti(&option);
    FilterPageRequest scan{};
    GetHeavistImageScan(&option, filterParams, &scan);
    if (m_ScanSupport.m_ScannerSeparation.State() == ScannerSeparation::NextPage)
        m_ScanSupport.m_ScannerSeparation.SetThisPage();
    if (request != 0 && code == 2)
        return;
    ReScanExecute(&scan, 0, nullptr, -1);
}

LONG SDK_DRIVERC::ReScanDefineScanMode(bool batch) {
    return DefineScanMode(batch ? 1 : 0, 0, 0, 0, 0, 0);
}

void SDK_DRIVERC::ReScanSetWindow(LONG resolution, LONG samplesPerPixel, LONG bitsPerSample) {
    ReScanDefineScanMode(false);
    SetWindowValues(FrontWindow, 1, samplesPerPixel, bitsPerSample, resolution, resolution, 0, 0,
                    0);
    ReScanSCSI_Scan(m_ScanSupport.m_bQor_Front);
}
