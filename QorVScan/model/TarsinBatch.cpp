// CQorVSTarsin's batch: its start (scanner initialised, "Scanning..." on the display, lamp
// warm-up, gamma, scan parameter and calibration), the steps before and after each page (the
// stop key's last sheet among them) and its end.
#include <cmath>
#include <cstring>

#include "LLDStatus.h"
#include "lld/CQorSharedState.h"
#include "lld/LLDErrorSense.h"
#include "model/CQorVSTarsin.h"
#include "trace/CQorTrace.h"

namespace {

using tovex::lld::FB_STOP_BUTTON_PRESSED;
using tovex::lld::LLD_CARRIAGE_HOME_FAILED;
using tovex::lld::LLD_LAMP_LEVEL_OUT_OF_RANGE;
using tovex::lld::LLD_LAMP_WARMING_UP;
using tovex::lld::LLD_NO_DOCUMENT;

// The warm-up call-back: show and hide the warm-up window.
constexpr int kShowWarmUp = 1;
constexpr int kHideWarmUp = 2;
// Statuses that mean the lamp is still warming up.
constexpr BYTE kWarmingUpStatuses[] = {LLD_LAMP_WARMING_UP, 166, 167};
// The lamp byte of LLDLampParam.
constexpr std::size_t kLampByte = 3;
constexpr BYTE kLampBothSides = 4;
constexpr BYTE kLampChute = 3;
// Scan parameter bytes: stored shading (31) and continuous feeding (33).
constexpr std::size_t kStoredShading = 31;
constexpr std::size_t kContinuous = 33;
constexpr std::size_t kMode = 16;
constexpr std::size_t kSource = 17;
constexpr std::size_t kBits = 18;
// Calibration status preset: 2 (asked whether the stored shading still serves), 0 otherwise.
constexpr BYTE kCalibrationAsked = 2;
// When InitializeScanner fails and the status cannot be read.
constexpr BYTE kInitializeFailedStatus = 101;
// The sensor status: bit 1 set while no sheet is at sensor B.
constexpr BYTE kSensorBClear = 0x02;
// The error a page-start status gives when the batch was stopped: no paper, 3/3A/00.
constexpr BYTE kStopMediumKey = 3;
constexpr WORD kStopNoPaperCode = 0x3A00;
// A last page time of 0 means none.
constexpr DWORD kStandbyFractionMs = 48000;

CQorTrace& BatchTrace() {
    return CQorTrace::Get();
}

bool IsWarmingUp(BYTE status) {
    for (const BYTE warming : kWarmingUpStatuses)
        if (status == warming)
            return true;
    return false;
}

}  // namespace

CQorVSTarsin::ScanParamBytes CQorVSTarsin::ScanParam() {
    std::lock_guard<std::mutex> hold(m_scanParamLock);
    return m_scanParam;
}

void CQorVSTarsin::SetScanParamBytes(const ScanParamBytes& param) {
    std::lock_guard<std::mutex> hold(m_scanParamLock);
    m_scanParam = param;
}

BYTE CQorVSTarsin::CalibrationSource() {
    return ScanSetting().IsPlaten() ? 0 : 4;
}

// --- lamp ---

CQorVSTarsin::WarmUp CQorVSTarsin::LLDWarmUp(bool show) {
    const VSInformation& information = Information();
    auto callBack = [&](int type) {
        if (show && information.WarmUpCallback != nullptr)
            information.WarmUpCallback(type, information.pWarmUpContext);
    };
    m_lastLampStatus = 0;
    callBack(kShowWarmUp);
    BYTE lamp[CQorLLD::kLampParamSize] = {};
    if (!m_LLD || m_LLD->GetTPUMode(lamp) == 0) {
        callBack(kHideWarmUp);
        m_lastLampStatus = ReadLLDStatus();
        return WarmUp::Failed;
    }
    std::memset(lamp, 0, sizeof lamp);
    CQorScanSettings& settings = ScanSetting();
    if (settings.IsDuplex())
        lamp[kLampByte] = kLampBothSides;
    else if (settings.IsPlaten())
        lamp[kLampByte] = 0;
    else if (settings.IsBusinessCardChute())
        lamp[kLampByte] = kLampChute;
    const DWORD start = GetTickCount();
    while (m_LLD->SetTPUMode(lamp) == 0) {
        BYTE status = 0;
        if (m_LLD->GetScannerStatus(&status) == 0) {
            callBack(kHideWarmUp);
            return WarmUp::Failed;
        }
        m_lastLampStatus = status;
        if (!IsWarmingUp(status)) {
            callBack(kHideWarmUp);
            return WarmUp::Failed;
        }
        if (IsCancelRequested() || IsBatchStopRequested()) {
            BatchTrace().WriteLine("LLDWarmUp stopped");
            callBack(kHideWarmUp);
            return WarmUp::Stopped;
        }
        if (GetTickCount() - start >= kWarmUpLimitMs) {
            BatchTrace().Trace("LLDWarmUp: still %d after %d ms", status,
                               static_cast<int>(kWarmUpLimitMs));
            callBack(kHideWarmUp);
            return WarmUp::TimedOut;
        }
        Sleep(kRetryPauseMs);
    }
    m_lastLampStatus = 0;
    callBack(kHideWarmUp);
    return WarmUp::Ready;
}

void CQorVSTarsin::ReportWarmUpFailure(BYTE status) {
    // The last status read, with its own row (178: lamp error 3/60/00); a lamp still warming up
    // at the bound, or no status at all, is the unknown error 7/01/02 rather than "no error".
    CQorSenseData sense;
    BYTE key = 0;
    WORD code = 0;
    int diagnostic = 0;
    if (status != 0 && LookUpLLDError(status, &key, &code, &diagnostic)) {
        m_LLDScanningError.store(status);
        SharedErrorWord().Write(status);
        BuildLLDErrorSense(status, sense);
    } else {
        sense.SetSenseKeyAndCode(kLLDFallbackSenseKey, kLLDFallbackSenseCode);
    }
    SendErrorMessage(sense);
}

bool CQorVSTarsin::WarmUpForBatch() {
    WarmUp result = LLDWarmUp(true);
    // A lamp that stays dark (178) is not tried again: the initialisation leaves it lit, and
    // the low-level driver takes a lamp it finds lit as warm, so the second try would pass
    // without a measurement and the dark lamp would end the batch at calibration as a locked
    // carriage (179).
    if (result == WarmUp::Failed && m_lastLampStatus != LLD_LAMP_LEVEL_OUT_OF_RANGE) {
        BatchTrace().WriteLine("LLDWarmUp error --> try again");
        m_LLD->InitializeScanner();
        result = LLDWarmUp(true);
    }
    switch (result) {
        case WarmUp::Ready:
            return true;
        case WarmUp::Stopped:
            if (IsCancelRequested()) {
                Abort();
            } else {
                m_stopBatch.store(false);
                CQorSenseData sense;
                sense.SetSenseKeyAndCode(kStopMediumKey, kStopNoPaperCode);
                SendErrorMessage(sense);
            }
            return false;
        default:
            ReportWarmUpFailure(m_lastLampStatus);
            return false;
    }
}

// --- gamma, scan parameter, calibration ---

const std::vector<WORD>& CQorVSTarsin::GammaTable() {
    static const std::vector<WORD> table = [] {
        constexpr std::size_t kEntries = 65536;
        constexpr double kTop = 65535.0;
        constexpr double kExponent = 1.1;
        std::vector<WORD> entries(kEntries);
        for (std::size_t index = 0; index < kEntries; ++index)
            entries[index] =
                static_cast<WORD>(std::pow(static_cast<double>(index) / kTop, kExponent) * kTop);
        return entries;
    }();
    return table;
}

bool CQorVSTarsin::LLDSetGamma() {
    constexpr int kEntries = 65536;
    const std::vector<WORD>& table = GammaTable();
    const bool colour = ScanSetting().SamplesPerPixel(CQorScanSettings::ADJUSTED, 0) == 3;
    for (BYTE channel = colour ? 1 : 0; channel <= (colour ? 3 : 0); ++channel) {
        if (!m_LLD || m_LLD->SetSecondGamma(table.data(), channel, kEntries) == 0) {
            BatchTrace().Trace("m_LLD->SetSecondGamma(%d) error", channel);
            ReportFailedCall();
            return false;
        }
    }
    return true;
}

bool CQorVSTarsin::LLDSetParam() {
    ScanParamBytes param{};
    if (!m_LLD || !BuildScanParam(param)) {
        SetScanParamBytes(ScanParamBytes{});
        CQorSenseData sense;
        sense.SetSenseKeyAndCode(kLLDFallbackSenseKey, kLLDFallbackSenseCode);
        SendErrorMessage(sense);
        return false;
    }
    const ScanParamBytes previous = ScanParam();
    const bool sameMode = param[kMode] == previous[kMode] && param[kSource] == previous[kSource] &&
                          param[kBits] == previous[kBits];
    // A further continuous batch of the same mode may use the shading it stored.
    const bool storedShading = sameMode && !ScanSetting().IsPlaten() && param[kContinuous] == 1;
    param[kStoredShading] = storedShading ? 1 : 0;
    if (m_LLD->SetScanParameter(param.data()) == 0) {
        BatchTrace().WriteLine("m_LLD->SetScanParameter(&ScanParam) error");
        SetScanParamBytes(ScanParamBytes{});
        ReportFailedCall();
        return false;
    }
    BYTE calibration = storedShading ? kCalibrationAsked : 0;
    const bool answered = m_LLD->GetCalibrationStatus(&calibration) != 0;
    if (storedShading && !answered) {
        ReportFailedCall();
    } else if (storedShading && calibration == 0) {
        BatchTrace().WriteLine("calibration skipped: the stored shading serves");
        SetScanParamBytes(param);
        return true;
    }
    if (m_LLD->DoCalibration(CalibrationSource(), kCalibrationLevel, kCalibrationResolution) == 0) {
        BatchTrace().WriteLine("DoCalibration error --> try again.");
        Sleep(kRetryPauseMs);
        if (m_LLD->DoCalibration(CalibrationSource(), kCalibrationLevel, kCalibrationResolution) ==
            0) {
            BatchTrace().WriteLine("DoCalibration error --> try again.--> still error.");
            SetScanParamBytes(ScanParamBytes{});
            ReportFailedCall();
            return false;
        }
        BatchTrace().WriteLine("DoCalibration error is recovered.");
    }
    SetScanParamBytes(param);
    return true;
}

bool CQorVSTarsin::Recalibrate() {
    ScanParamBytes copy = ScanParam();
    copy[kStoredShading] = 0;
    copy[kContinuous] = 0;
    bool done = true;
    if (m_LLD->SetScanParameter(copy.data()) == 0) {
        BatchTrace().WriteLine("m_LLD->SetScanParameter(&ScanParam) error");
        done = false;
    }
    BYTE calibration = 0;
    m_LLD->GetCalibrationStatus(&calibration);
    if (m_LLD->DoCalibration(CalibrationSource(), kCalibrationLevel, kCalibrationResolution) == 0) {
        BatchTrace().WriteLine("m_LLD->DoCalibration(IsPlaten()?0:4, 3, 75) error");
        done = false;
    }
    return done;
}

// --- the batch ---

bool CQorVSTarsin::InitializeScanImageThread() {
    BatchTrace().WriteLine("CQorVSTarsin::InitializeScanImageThread() start");
    if (!CQorVSLLD::InitializeScanImageThread())
        return false;
    m_lastPageTime = 0;
    m_stopInContinuous = false;
    if (m_LLDScanningError.load() == LLD_NO_DOCUMENT)
        m_LLDScanningError.store(0);
    if (!m_LLD)
        return false;
    if (m_LLDScanningError.load() == LLD_CARRIAGE_HOME_FAILED) {
        SendLLDErrorMessage(LLD_CARRIAGE_HOME_FAILED);
        return false;
    }
    BatchTrace().WriteLine("m_LLD->InitializeScanner() start");
    if (m_LLD->InitializeScanner() == 0) {
        BYTE status = 0;
        if (m_LLD->GetScannerStatus(&status) == 0)
            status = kInitializeFailedStatus;
        BatchTrace().Trace("m_LLD->InitializeScanner() error %d", status);
        m_LLDScanningError.store(status);
        SharedErrorWord().Write(status);
        SendLLDErrorMessage(status);
        return false;
    }
    BatchTrace().WriteLine("m_LLD->InitializeScanner() end");
    SetLampTime(true);
    // The error is over for the next process of the user too.
    if (m_LLDScanningError.exchange(0) != 0)
        SharedErrorWord().Write(0);
    SetStringToLLD(kScanningPicture, "Scanning...");
    m_backRasters.clear();
    if (!WarmUpForBatch())
        return false;
    if (!LLDSetGamma() || !LLDSetParam())
        return false;
    BatchTrace().WriteLine("CQorVSTarsin::InitializeScanImageThread() end");
    return true;
}

bool CQorVSTarsin::BeforeReadPage() {
    CQorScanSettings& settings = ScanSetting();
    if (!m_LLD)
        return false;
    if (PageCounter() > 1 && settings.BatchLimit() != 0) {
        // A batch of a given number of pages is not fed continuously: each page calibrates.
        if (LLDSetGamma())
            Recalibrate();
        else
            return false;
    }
    const DWORD standbyMs = static_cast<DWORD>(std::max(StandbyTime(), 0)) * kStandbyFractionMs;
    if (m_lastPageTime != 0 && GetTickCount() - m_lastPageTime > standbyMs) {
        // The lamp may have gone to stand-by since the last page.
        const WarmUp warm = LLDWarmUp(false);
        if (warm == WarmUp::Stopped) {
            Abort();
            return false;
        }
        if (warm != WarmUp::Ready) {
            ReportWarmUpFailure(m_lastLampStatus);
            return false;
        }
        if (!LLDSetParam())
            return false;
    }
    return true;
}

bool CQorVSTarsin::SheetAtSensorB() {
    BYTE sensors = 0;
    return m_LLD->GetSensorStatus(&sensors) != 0 && (sensors & kSensorBClear) == 0;
}

void CQorVSTarsin::FetchLastSheet() {
    BatchTrace().WriteLine("last scan after scanning stop   start");
    m_LLDScanningError.store(0);
    LLDSetGamma();
    Recalibrate();
    BYTE direction[8] = {};
    if (m_LLD->StartScanEx(direction) == 0)
        GetLLDErrorAndSendMessage();
    if (m_LLDScanningError.load() == 0 && !IsEnd()) {
        CQorScanSettings& settings = ScanSetting();
        const bool duplex = settings.IsDuplex();
        const bool read = duplex ? ReadDuplexPage() : ReadSimplexPage();
        if (read && !duplex && !ImageDataEnd()) {
            BatchTrace().WriteLine("Rusko Trace :ImageDataEnd(ImageRaster) error(1)");
            SendMemoryError();
        }
    }
    if (m_LLD->StopScanEx(direction) == 0)
        GetLLDErrorAndSendMessage();
    if (m_LLDScanningError.load() == 0) {
        m_LLD->InitializeScanner();
        m_LLDScanningError.store(FB_STOP_BUTTON_PRESSED);
    }
    BYTE buttons[CQorLLD::kButtonInfoSize] = {};
    m_LLD->ReadPushButton(buttons);
    BatchTrace().WriteLine("last scan after scanning stop   end");
}

void CQorVSTarsin::PostReadImageProcess() {
    BatchTrace().WriteLine("CQorVSTarsin::PostReadImageProcess() start");
    if (!m_LLD)
        return;
    CQorScanSettings& settings = ScanSetting();
    const ScanParamBytes param = ScanParam();
    if (param[kContinuous] == 0 && m_LLDScanningError.load() == 0) {
        const bool initialized = m_LLD->InitializeScanner() != 0;
        BatchTrace().Trace("m_LLD->InitializeScanner() end %s", initialized ? "OK" : "NG");
    }
    if (m_LLDScanningError.load() == FB_STOP_BUTTON_PRESSED && !IsEnd()) {
        // The stop key: the low-level driver read the sheets already on their way as pages and
        // answered 113 when none came. Only a sheet caught at sensor B is fetched; otherwise
        // the batch ends here, and no fresh sheet is picked from the tray.
        if (settings.IsPlaten() || !settings.IsBatchMode() || !SheetAtSensorB()) {
            BatchTrace().WriteLine(
                "m_LLDScanningError==FB_STOP_BUTTON_PRESSED in void "
                "CQorVSTarsin::PostReadImageProcess()");
            CQorSenseData sense;
            sense.SetSenseKeyAndCode(kStopMediumKey, kStopNoPaperCode);
            SendErrorMessage(sense);
        } else {
            FetchLastSheet();
        }
    }
    m_lastPageTime = GetTickCount();
    if (m_lastPageTime == 0)
        m_lastPageTime = 1;
}

bool CQorVSTarsin::FinishScanImageThread() {
    const int error = m_LLDScanningError.load();
    if (error == 0 || error == LLD_NO_DOCUMENT || error == FB_STOP_BUTTON_PRESSED) {
        BatchTrace().Trace("BizChuteCheckAndShowLCD start %d",
                           error == 0 ? 1 : (error == LLD_NO_DOCUMENT ? 2 : 3));
        ShowLCD();
        BatchTrace().WriteLine("BizChuteCheckAndShowLCD end");
    } else {
        BatchTrace().Trace("Not display %d", error);
    }
    m_backRasters.clear();
    if (m_LLD)
        SetLampTime(true);
    return true;
}
