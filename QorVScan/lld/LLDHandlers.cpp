// The command handlers of the low-level layer: answered from the virtual scanner's own state and
// the low-level driver, never passed back to the driver.
#include <algorithm>
#include <cstring>

#include "LLDStatus.h"
#include "blocks/CQorBlocks.h"
#include "lld/CQorVSLLD.h"
#include "lld/LLDErrorSense.h"
#include "trace/CQorTrace.h"

namespace {

// Answers scanner commands from stored settings, sense data and flags. OnCommand first makes sure
// the scanner is ready, then hands the block to the base class dispatcher. Windows and scan mode
// pages are kept as sent, passed as a copy through a hook, and stored again as the set in force.
// Handlers return 0 or a VS_RESULT code; for a check condition the reason lies in the DRIVER sense
// data, which OnRequestSense and OnReceiveDiagnostic read back.
constexpr BYTE kIllegalRequest = 5;
constexpr WORD kInvalidFieldCode = 0x2C00;
// The scanner is absent: 7/01/03, the row of status 155.
constexpr BYTE kScannerAbsentKey = 7;
constexpr WORD kScannerAbsentCode = 0x0103;
// Four header bytes and the four bytes of the diagnostic code.
constexpr DWORD kDiagnosticAnswerSize = 8;
// The caller puts the wanted identifier at this byte of its own answer buffer, which OnGetWindow
// reads.
constexpr std::size_t kWindowIdentifierOffset = 8;

// RAII of the command lock (recursive: the base dispatcher takes it again).
class CommandSection {
public:
    explicit CommandSection(CRITICAL_SECTION& section) : section_(section) {
        EnterCriticalSection(&section_);
    }
    ~CommandSection() { LeaveCriticalSection(&section_); }
    // A copy would leave the section a second time for a single enter.
    CommandSection(const CommandSection&) = delete;
    CommandSection& operator=(const CommandSection&) = delete;

private:
    CRITICAL_SECTION& section_;
};

// High byte first: 01 02 gives 258. The caller must have two readable bytes here, three for Big24.
DWORD Big16(const BYTE* bytes) {
    return static_cast<DWORD>(bytes[0]) << 8 | bytes[1];
}
DWORD Big24(const BYTE* bytes) {
    return static_cast<DWORD>(bytes[0]) << 16 | static_cast<DWORD>(bytes[1]) << 8 | bytes[2];
}

}  // namespace

// The sense is stored before the result is returned, so that a following request sense finds the
// reason.
int CQorVSLLD::CheckCondition(DWORD senseKey, WORD code) {
    Sense(DRIVER).SetSenseKeyAndCode(senseKey, code);
    return VS_RESULT_CHECK_CONDITION;
}

// Copies the smallest of the three sizes and succeeds only if that covers the request as far as
// the buffer allows. With 20 source bytes, a transfer length of 36 and a buffer of 36, the 20
// bytes are written but the result is still a refusal. A transfer length of 0 copies nothing and
// succeeds.
int CQorVSLLD::CopyAnswer(const BYTE* source, DWORD sourceSize, DWORD transferLength, BYTE* data,
                          DWORD length) {
    if (data == nullptr)
        return VS_RESULT_NOT_SUPPORTED;
    const DWORD copied = std::min({sourceSize, transferLength, length});
    if (copied > 0 && source != nullptr)
        std::memcpy(data, source, copied);
    // A caller whose buffer is shorter than its transfer length (the driver reads the 40 bytes of
    // page 0xF0 into its 39-byte block) gets what fits; an answer shorter than asked is refused.
    return copied == std::min(transferLength, length) ? 0 : VS_RESULT_NOT_SUPPORTED;
}

int CQorVSLLD::OnCommand(BYTE* commandBlock, DWORD commandLength, BYTE* data, DWORD length,
                         int direction) {
    {
        // Held over both the ready test and SetScannerReady, so that two commands arriving
        // together do not both set the scanner up. The inner block ends the lock before the
        // command is dispatched.
        CommandSection lock(CommandLock());
        if (!m_scannerReady.load()) {
            // Without the binding nothing can answer for the scanner: it is absent.
            if (!m_LLD || !SetScannerReady())
                return CheckCondition(kScannerAbsentKey, kScannerAbsentCode);
        }
    }
    return CQorVSScan::OnCommand(commandBlock, commandLength, data, length, direction);
}

int CQorVSLLD::OnNotSupportedCommand(BYTE*, BYTE*, DWORD, int) {
    CQorTrace::Get().WriteLine("OnCommand:not support command");
    return VS_RESULT_NOT_SUPPORTED;
}

// Only a failed register read makes the unit not ready; other pending errors, such as a paper jam,
// still answer 0 here.
int CQorVSLLD::OnTestUnitReady(BYTE*, DWORD) {
    return m_LLDScanningError.load() == tovex::lld::LLD_REGISTER_READ_FAILED
               ? VS_RESULT_NOT_SUPPORTED
               : 0;
}

// The transfer length is the single byte block[4], so at most 255 bytes can be asked for.
int CQorVSLLD::OnRequestSense(BYTE* block, BYTE* data, DWORD length) {
    CQorSenseData& sense = Sense(DRIVER);
    return CopyAnswer(sense.GetBuffer(), sense.GetSize(), block[4], data, length);
}

int CQorVSLLD::OnInquiry(BYTE* block, BYTE* data, DWORD length) {
    // Bit 0 of byte 1 asks for the vital product data page instead of the standard inquiry data.
    // The page code in byte 2 is not looked at.
    const bool vitalPage = (block[1] & 0x01) != 0;
    CQorMemoryBlock& answer =
        vitalPage ? ScanSetting().InquiryPage(0) : ScanSetting().InquiryData(0);
    return CopyAnswer(answer.GetBuffer(), answer.GetSize(), block[4], data, length);
}

int CQorVSLLD::OnReserveUnit(BYTE*, DWORD) {
    return VS_RESULT_NOT_SUPPORTED;
}
int CQorVSLLD::OnReleaseUnit(BYTE*, DWORD) {
    return VS_RESULT_NOT_SUPPORTED;
}
int CQorVSLLD::OnSpareNoData(BYTE*, DWORD) {
    return VS_RESULT_NOT_SUPPORTED;
}
int CQorVSLLD::OnModeSense(BYTE*, BYTE*, DWORD) {
    return VS_RESULT_NOT_SUPPORTED;
}
int CQorVSLLD::OnSendDiagnostic(BYTE*, DWORD) {
    return VS_RESULT_NOT_SUPPORTED;
}

int CQorVSLLD::OnReceiveDiagnostic(BYTE* block, BYTE* data, DWORD length) {
    // Unsigned, so that the shifts below split the code into plain bytes. It goes out high byte
    // first: 3637 is 0x0E35 and ends the answer with 00 00 0E 35.
    const auto diagnostic = static_cast<DWORD>(Sense(DRIVER).GetDiagnosticCode());
    const BYTE answer[kDiagnosticAnswerSize] = {0x80,
                                                0x00,
                                                0x00,
                                                0x04,
                                                static_cast<BYTE>(diagnostic >> 24),
                                                static_cast<BYTE>(diagnostic >> 16),
                                                static_cast<BYTE>(diagnostic >> 8),
                                                static_cast<BYTE>(diagnostic)};
    if (data == nullptr)
        return VS_RESULT_NOT_SUPPORTED;
    // Unlike CopyAnswer, a shortened answer is a success: a transfer length of 4 returns the
    // header alone. Only a copy of no bytes at all is refused.
    const DWORD copied = std::min({kDiagnosticAnswerSize, Big16(block + 3), length});
    if (copied == 0)
        return VS_RESULT_NOT_SUPPORTED;
    std::memcpy(data, answer, copied);
    return 0;
}

int CQorVSLLD::OnModeSelect(BYTE*, BYTE* data, DWORD length) {
    // The units page is kept here; nothing goes to a host. A zero divisor is refused (every size
    // is divided by it) and the old page stays.
    CQorUnitsPage units;
    // The tests run left to right and the stored page is assigned last, so data that cannot be
    // parsed or has a zero divisor never reaches it.
    if (data == nullptr || length == 0 || !units.Assign(data, length) ||
        units.GetDataContent(CQorUnitsPage::MeasurementUnitDivisor) == 0 ||
        !ScanSetting().Units().Assign(units))
        return VS_RESULT_NOT_SUPPORTED;
    return 0;
}

// The identifier in the window picks the target: 2 and 3 are sides 0 and 1 of the RESCAN set,
// while other values go to the RECEIVED and ADJUSTED sets. OnGetWindow has to use the same
// mapping.
int CQorVSLLD::OnSetWindow(BYTE*, BYTE* data, DWORD length) {
    CQorWindowData window;
    if (data == nullptr || length == 0 || !window.Assign(data, length))
        return VS_RESULT_OUT_OF_MEMORY;
    const DWORD identifier = window.GetDataContent(CQorWindowData::WindowIdentifier);
    if (identifier == 2 || identifier == 3) {
        const int side = static_cast<int>(identifier - 2);
        // The hook runs before anything is stored, so a refused rescan window leaves the previous
        // one in place.
        if (!RescanWindowHook(window, side))
            return VS_RESULT_NOT_SUPPORTED;
        return ScanSetting().Window(CQorScanSettings::RESCAN, side).Assign(window)
                   ? 0
                   : VS_RESULT_OUT_OF_MEMORY;
    }
    // 0 is the front; 1 and every other value the back.
    const int side = identifier == 0 ? 0 : 1;
    // Stored before the hook runs. If ChangeSetWindow then refuses, RECEIVED already holds the new
    // window while ADJUSTED still holds the previous one.
    if (!ScanSetting().Window(CQorScanSettings::RECEIVED, side).Assign(window))
        return VS_RESULT_OUT_OF_MEMORY;
    // The hook gets its own copy, so that RECEIVED keeps the window as it was sent.
    CQorWindowData adjusted;
    if (!adjusted.Assign(window))
        return VS_RESULT_OUT_OF_MEMORY;
    if (!ChangeSetWindow(adjusted))
        return VS_RESULT_NOT_SUPPORTED;
    return ScanSetting().Window(CQorScanSettings::ADJUSTED, side).Assign(adjusted)
               ? 0
               : VS_RESULT_OUT_OF_MEMORY;
}

int CQorVSLLD::OnGetWindow(BYTE* block, BYTE* data, DWORD length) {
    // The buffer must reach past the identifier, so at least 9 bytes are needed.
    if (data == nullptr || length <= kWindowIdentifierOffset)
        return VS_RESULT_OUT_OF_MEMORY;
    // Read now, because CopyAnswer writes the window over this same buffer.
    const BYTE identifier = data[kWindowIdentifierOffset];
    CQorWindowData* window = nullptr;
    if (identifier == 2 || identifier == 3)
        window = &ScanSetting().Window(CQorScanSettings::RESCAN, identifier - 2);
    else
        window = &ScanSetting().Window(CQorScanSettings::ADJUSTED, identifier == 0 ? 0 : 1);
    // The transfer length is in bytes 6 to 8: 00 01 00 asks for 256 bytes.
    return CopyAnswer(window->GetBuffer(), window->GetSize(), Big24(block + 6), data, length);
}

int CQorVSLLD::OnReadType86(BYTE*, BYTE*, DWORD) {
    return VS_RESULT_NOT_SUPPORTED;
}

// Reports success without touching the buffer, so the caller finds its own bytes there.
int CQorVSLLD::OnReadService(BYTE*, BYTE*, DWORD) {
    return 0;
}

// Byte 2 of the block tells the kind of data. Kinds other than 0x03 and 0x84 are accepted and
// dropped, so the sender sees success.
int CQorVSLLD::OnSend(BYTE* block, BYTE* data, DWORD length) {
    switch (block[2]) {
        case 0x03:
            return OnSendGamma(block, data, length);
        case 0x84:
            return OnSendDisplayData(block, data, length);
        default:
            return 0;
    }
}

int CQorVSLLD::OnObjectPositionType2(BYTE*, DWORD) {
    return VS_RESULT_NOT_SUPPORTED;
}

// Only raises a flag. ReadImageProcess consumes it when the next page begins and, off the platen,
// then tells the low-level driver to stop. InitializeScanImageThread clears it, so a stop sent
// before a batch starts has no effect on that batch.
int CQorVSLLD::OnStopBatch(BYTE*, DWORD) {
    m_stopBatch.store(true);
    return 0;
}

int CQorVSLLD::OnSleepControl(BYTE*, DWORD) {
    return VS_RESULT_NOT_SUPPORTED;
}

int CQorVSLLD::OnGetAdjustData(BYTE*, BYTE*, DWORD) {
    return VS_RESULT_NOT_SUPPORTED;
}

// Refused with sense 5/2C/00 rather than a bare "not supported", so the caller can ask for the
// reason.
int CQorVSLLD::OnSetAdjustData(BYTE*, BYTE*, DWORD) {
    return CheckCondition(kIllegalRequest, kInvalidFieldCode);
}

// The received page is kept even when the hook refuses; the current page changes only after
// Page30Hook accepts its copy. Unlike pages 0x32 and 0x36, there is no renewal case.
int CQorVSLLD::OnDefineScanModePage30(BYTE*, CQorMemoryBlock& page) {
    if (!ScanSetting().Page30(CQorScanSettings::PAGE_RECEIVED).Assign(page))
        return VS_RESULT_OUT_OF_MEMORY;
    CQorMemoryBlock current;
    if (!current.Assign(page) || !Page30Hook(current))
        return VS_RESULT_NOT_SUPPORTED;
    return ScanSetting().Page30(CQorScanSettings::PAGE_CURRENT).Assign(current)
               ? 0
               : VS_RESULT_OUT_OF_MEMORY;
}

namespace {

// Pages 0x32 and 0x36: a renewal is only kept; otherwise received, hooked, current.
template <class Hook>
int DefinePage(CQorMemoryBlock& page, CQorMemoryBlock& received, CQorMemoryBlock& current,
               CQorMemoryBlock& renewal, Hook hook) {
    // Tested first, so that a renewal page leaves the received and current pages alone and does
    // not run the hook.
    if (GetScanModeField(page, SM_Renewal) != 0)
        return renewal.Assign(page) ? 0 : VS_RESULT_OUT_OF_MEMORY;
    if (!received.Assign(page))
        return VS_RESULT_OUT_OF_MEMORY;
    // The hook works on a copy, which keeps the received page as it was sent.
    CQorMemoryBlock hooked;
    if (!hooked.Assign(page) || !hook(hooked))
        return VS_RESULT_NOT_SUPPORTED;
    return current.Assign(hooked) ? 0 : VS_RESULT_OUT_OF_MEMORY;
}

// An empty source counts as success and leaves the target as it is. A get for a page that was not
// yet defined therefore returns the caller's page unchanged.
bool CopyPage(CQorMemoryBlock& from, CQorMemoryBlock& to) {
    return from.GetSize() == 0 || to.Assign(from);
}

}  // namespace

// Hands DefinePage the three stored copies of page 0x32; the lambda binds the member hook to this
// object, since DefinePage is a free function.
int CQorVSLLD::OnDefineScanModePage32(BYTE*, CQorMemoryBlock& page) {
    CQorScanSettings& settings = ScanSetting();
    return DefinePage(page, settings.Page32(CQorScanSettings::PAGE_RECEIVED),
                      settings.Page32(CQorScanSettings::PAGE_CURRENT),
                      settings.Page32(CQorScanSettings::PAGE_RENEWAL),
                      [this](CQorMemoryBlock& hooked) { return Page32Hook(hooked); });
}

int CQorVSLLD::OnDefineScanModePage36(BYTE*, CQorMemoryBlock& page) {
    CQorScanSettings& settings = ScanSetting();
    return DefinePage(page, settings.Page36(CQorScanSettings::PAGE_RECEIVED),
                      settings.Page36(CQorScanSettings::PAGE_CURRENT),
                      settings.Page36(CQorScanSettings::PAGE_RENEWAL),
                      [this](CQorMemoryBlock& hooked) { return Page36Hook(hooked); });
}

int CQorVSLLD::OnDefineScanModePage3A(BYTE*, CQorMemoryBlock&) {
    return CheckCondition(kIllegalRequest, kInvalidFieldCode);
}

int CQorVSLLD::OnGetScanModePage30(BYTE*, CQorMemoryBlock& page) {
    return CopyPage(ScanSetting().Page30(CQorScanSettings::PAGE_CURRENT), page)
               ? 0
               : VS_RESULT_OUT_OF_MEMORY;
}

int CQorVSLLD::OnGetScanModePage32(BYTE*, CQorMemoryBlock& page) {
    return CopyPage(ScanSetting().Page32(CQorScanSettings::PAGE_CURRENT), page)
               ? 0
               : VS_RESULT_OUT_OF_MEMORY;
}

// Gives back the page as received, without changes made by Page36Hook, whereas pages 0x30 and 0x32
// give back the current, hooked copy.
int CQorVSLLD::OnGetScanModePage36(BYTE*, CQorMemoryBlock& page) {
    return CopyPage(ScanSetting().Page36(CQorScanSettings::PAGE_RECEIVED), page)
               ? 0
               : VS_RESULT_OUT_OF_MEMORY;
}

int CQorVSLLD::OnGetScanModePage3A(BYTE*, CQorMemoryBlock&) {
    return CheckCondition(kIllegalRequest, kInvalidFieldCode);
}
