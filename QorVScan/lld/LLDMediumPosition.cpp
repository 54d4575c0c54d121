// The document position, the feeder test between pages and the double-feed length window.
#include <cstring>

#include "LLDStatus.h"
#include "blocks/CQorBlocks.h"
#include "lld/CQorSharedState.h"
#include "lld/CQorVSLLD.h"
#include "lld/LLDErrorSense.h"
#include "trace/CQorTrace.h"

namespace {

// LLDAdfParam byte 1.
constexpr BYTE kAdfStatusNoDocument = 1;
constexpr BYTE kAdfStatusPresent = 2;
constexpr BYTE kFeederJam = 4;
constexpr BYTE kFeederCoverOpen = 5;
constexpr BYTE kFeederJamAgain = 6;
// Every status from here up counts as a document present, as 2 does.
constexpr BYTE kFeederFirstPresentCode = 8;
constexpr DWORD kFeederNotAnsweredDiagnostic = 3637;
constexpr BYTE kMediumErrorKey = 3;
constexpr WORD kNoPaperCode = 0x3A00;
constexpr WORD kJamCode = 0x8000;
constexpr WORD kCoverOpenCode = 0x8001;
constexpr WORD kDoubleFeedCode = 0x8101;
// The scanner lost (status 155's sense).
constexpr BYTE kLostScannerKey = 7;
constexpr WORD kLostScannerCode = 0x0103;
// 50 mm in units of 1/U inch: U × 500 / 254.
constexpr DWORD kToleranceTenthsOfMm = 500;
// With 1200 units to the inch, 1200 × 500 / 254 gives 2362 units.
constexpr DWORD kTenthsOfMmPerInch = 254;

bool IsPresent(BYTE status) {
    return status == kAdfStatusPresent || status >= kFeederFirstPresentCode;
}

}  // namespace

// True means that a document is there and `sense` is untouched; false means that `sense` now holds
// the reason. Statuses without a case of their own, such as 0, 3 or 7, get the fallback 7/01/02.
bool CQorVSLLD::SetMediumSense(BYTE status, CQorSenseData& sense) {
    if (IsPresent(status))
        return true;
    switch (status) {
        case kAdfStatusNoDocument:
            // The "no document" of a scanner that no longer answers (the feeder's record could
            // not be read, or the low-level layer answers so for a lost scanner without asking
            // it) is the lost scanner, not an empty feeder.
            if (m_LLD && m_LLD->IsDeviceLost()) {
                sense.SetSenseKeyAndCode(kLostScannerKey, kLostScannerCode);
                break;
            }
            sense.SetSenseKeyAndCode(kMediumErrorKey, kNoPaperCode);
            // The stack is used up, so the first page of the next one must set its own length
            // window.
            ClearLengthWindow();
            break;
        case kFeederJam:
        case kFeederJamAgain:
            sense.SetSenseKeyAndCode(kMediumErrorKey, kJamCode);
            break;
        case kFeederCoverOpen:
            sense.SetSenseKeyAndCode(kMediumErrorKey, kCoverOpenCode);
            break;
        default:
            sense.SetSenseKeyAndCode(kLLDFallbackSenseKey, kLLDFallbackSenseCode);
            break;
    }
    return false;
}

void CQorVSLLD::OnGetMediumPosition(BYTE* adfParam) {
    if (adfParam == nullptr || !m_LLD) {
        CQorTrace::Get().Trace("OnGetMediumPosition error, hEvent = 0x%x, pADFParam = 0x%x", 0, 0);
        return;
    }
    // Filled in first, so that the early return at the batch limit reads as an empty feeder. Byte
    // 0 is 1 because DirectCheckMediumPosition takes any other value as a status that was not
    // obtained.
    const BYTE noDocument[CQorLLD::kAdfParamSize] = {1, kAdfStatusNoDocument, 0, 0};
    std::memcpy(adfParam, noDocument, sizeof noDocument);
    CQorScanSettings& settings = ScanSetting();
    const DWORD limit = settings.BatchLimit();
    // With a limit of 3, a page counter of 3 reports no document even if paper remains. A limit of
    // 0 means no limit.
    if (settings.IsBatchMode() && limit != 0 && PageCounter() >= limit)
        return;
    // An open card chute counts as a document present without asking the feeder.
    if (m_bizChuteOpen.load()) {
        adfParam[1] = kAdfStatusPresent;
        return;
    }
    if (m_LLD->GetADFMode(adfParam) == 0)
        CQorTrace::Get().Trace("OnGetMediumPosition -> GetADFMode error = %d", ReadLLDStatus());
}

int CQorVSLLD::DirectCheckMediumPosition(BYTE*, DWORD) {
    CQorTrace::Get().WriteLine("DirectCheckMediumPosition start");
    CQorSenseData& sense = Sense(DRIVER);
    // A jam already recorded is answered from the stored error, before the scanning test could
    // report success.
    if (m_LLDScanningError.load() == tovex::lld::LLD_PAPER_JAM) {
        sense.SetSenseKeyAndCode(kMediumErrorKey, kJamCode);
        return VS_RESULT_CHECK_CONDITION;
    }
    // During a scan the answer is 0 at once and no position message is sent.
    if (IsScanning()) {
        CQorTrace::Get().WriteLine("IsScanning() end scanning");
        CQorTrace::Get().WriteLine("DirectCheckMediumPosition end");
        return 0;
    }
    CQorTrace::Get().WriteLine("IsScanning() end Not scanning");
    BYTE record[CQorLLD::kAdfParamSize] = {1, 0, 0, 0};
    // The message carries the address of a local record whose bytes are read right after, so the
    // call must not return before the record has been filled.
    const int sent =
        GetLLDDataWithMessage(WM_LLD_GET_MEDIUM_POSITION, reinterpret_cast<LPARAM>(record));
    if (sent != 0)
        return sent;
    if (record[0] != 1) {
        // The feeder's status was not obtained: the feeder is not connected.
        sense.SetDiagnosticCode(static_cast<int>(kFeederNotAnsweredDiagnostic));
        sense.SetSenseKeyAndCode(kLLDDiagnosticSenseKey, kLLDDiagnosticSenseCode);
        return VS_RESULT_CHECK_CONDITION;
    }
    if (SetMediumSense(record[1], sense)) {
        CQorTrace::Get().WriteLine("DirectCheckMediumPosition end");
        return 0;
    }
    return VS_RESULT_CHECK_CONDITION;
}

// BatchLimit is compared with this counter, so resetting it lets a batch that reached its limit
// find documents again.
int CQorVSLLD::ResetPageCounter(BYTE*, DWORD) {
    m_dwPageCounter = 0;
    return 0;
}

int CQorVSLLD::CheckBeforeScan(BYTE*, BYTE*, DWORD) {
    return 0;
}

// Stricter than IsPresent: only status 2 counts, and 8 or more gives false. A missing binding or a
// failed call also gives false, with no error reported.
bool CQorVSLLD::IsDocumentInFeeder() {
    BYTE record[CQorLLD::kAdfParamSize] = {0, 0, 0, 1};
    return m_LLD && m_LLD->GetADFMode(record) != 0 && record[1] == kAdfStatusPresent;
}

// Both bounds at 0 mean "not set", the state in which SetLengthWindowWhenDue takes new bounds.
void CQorVSLLD::ClearLengthWindow() {
    m_minPageLength.store(0);
    m_maxPageLength.store(0);
}

// Takes the length of the page just read as the reference for the following pages, and does
// nothing once a bound is set. At 1200 units to the inch, an 11-inch page of 13200 units gives
// 10838 to 15562. A page no longer than the tolerance gets a minimum of 0, which CheckTooShort
// takes as no lower bound.
void CQorVSLLD::SetLengthWindowWhenDue() {
    if (m_minPageLength.load() != 0 || m_maxPageLength.load() != 0)
        return;
    CQorScanSettings& settings = ScanSetting();
    if (settings.IsPlaten() || !settings.IsDoubleFeedByLength())
        return;
    // Multiplied before dividing: 500 / 254 alone would be cut to 1.
    const DWORD tolerance = settings.UnitDivisor() * kToleranceTenthsOfMm / kTenthsOfMmPerInch;
    const DWORD length = m_pageLength.load();
    m_minPageLength.store(length > tolerance ? length - tolerance : 0);
    m_maxPageLength.store(length + tolerance);
}

// Called by both length tests of the page reader. The error is stored and the low-level driver
// told to stop before the message goes out, so the failure is already in force when the message is
// handled.
void CQorVSLLD::ReportDoubleFeed() {
    CQorSenseData sense;
    sense.SetSenseKeyAndCode(kMediumErrorKey, kDoubleFeedCode);
    ClearLengthWindow();
    m_LLDScanningError.store(kDoubleFeed);
    SharedErrorWord().Write(kDoubleFeed);
    if (m_LLD)
        m_LLD->SetSwStopButton();
    m_stopBizScan.store(true);
    SendErrorMessage(sense);
}

// Returns true when the batch must end, after sending the message that says why, and false when
// another page may start. Platen and card scans skip the feeder query.
bool CQorVSLLD::CheckFeederForNextPage() {
    CQorScanSettings& settings = ScanSetting();
    const bool platen = settings.IsPlaten();
    const bool card = settings.IsBusinessCardChute();
    if (!platen && !card) {
        BYTE record[CQorLLD::kAdfParamSize] = {0, 0, 0, 1};
        if (!m_LLD || m_LLD->GetADFMode(record) == 0) {
            GetLLDErrorAndSendMessage();
            return true;
        }
        CQorSenseData sense;
        if (!SetMediumSense(record[1], sense)) {
            SendErrorMessage(sense);
            return true;
        }
    }
    if (m_LLDScanningError.load() == tovex::lld::FB_STOP_BUTTON_PRESSED) {
        // Cleared so that the button press ends this batch only. It is reported as 3/3A/00, the
        // same sense as an empty feeder.
        m_LLDScanningError.store(0);
        CQorSenseData sense;
        sense.SetSenseKeyAndCode(kMediumErrorKey, kNoPaperCode);
        SendErrorMessage(sense);
        return true;
    }
    // The exchange takes the flag and clears it in one step. `card` is tested first, so other
    // paper paths leave the flag as it is.
    if (card && m_stopBizScan.exchange(false)) {
        CQorTrace::Get().WriteLine("stop scan batch !!! in biz scan.");
        CQorSenseData sense;
        sense.SetSenseKeyAndCode(kMediumErrorKey, kNoPaperCode);
        SendErrorMessage(sense);
        return true;
    }
    // Platen pages do not come from a stack, so no length carries over to the next one.
    if (platen)
        ClearLengthWindow();
    else
        SetLengthWindowWhenDue();
    return false;
}
