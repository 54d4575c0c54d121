// The scan settings' blocks and derived values.
#include "scan/CQorScanSettings.h"

#include <algorithm>
#include <cstdint>

namespace {

// Page 3, MeasurementUnitDivisor 1200.
constexpr BYTE kUnitsTemplate[12] = {0x00, 0x00, 0x00, 0x00, 0x03, 0x06,
                                     0x00, 0x00, 0x04, 0xB0, 0x00, 0x00};

// A page of 4 bytes or fewer answers 0 for each field. The mode getters below rely on this before
// their page has arrived.
DWORD Field(CQorMemoryBlock& page, int index) {
    return page.GetSize() > 4 ? GetScanModeField(page, index) : 0;
}

// Signed counterpart of QorScale: 300 with a difference of -100 and a divisor of 1200 gives -25.
// The fraction is dropped toward zero and the result is held to the LONG range.
LONG ScaleSigned(DWORD resolution, LONG difference, DWORD divisor) {
    if (divisor == 0)
        return 0;
    // The widening comes before the product, since a DWORD times a negative LONG would be computed
    // as unsigned.
    const std::int64_t value =
        static_cast<std::int64_t>(resolution) * difference / static_cast<std::int64_t>(divisor);
    return static_cast<LONG>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// A code's position here is its row in m_Tables, and Table() does the mapping.
const DWORD CQorScanSettings::kTableCodeList[kTableCodes] = {16, 8, 4, 2, 29, 60};

// The fraction is dropped: 1201 × 300 ÷ 1200 is 300.25 and answers 300.
DWORD QorScale(DWORD value, DWORD numerator, DWORD divisor) {
    if (divisor == 0)
        return 0;
    const std::uint64_t scaled = static_cast<std::uint64_t>(value) * numerator / divisor;
    return static_cast<DWORD>(std::min<std::uint64_t>(scaled, 0xFFFFFFFFu));
}

// Loads a default units page, so UnitDivisor can answer 1200 (0x04B0) before the host has sent
// one.
CQorScanSettings::CQorScanSettings() {
    m_Units.Assign(kUnitsTemplate, sizeof kUnitsTemplate);
}

// Out-of-range sets are clamped to 0..2 and a nonzero side means the back, so there is a window
// for every argument. The reference is to the stored block itself; assigning to it changes the
// settings.
CQorWindowData& CQorScanSettings::Window(int set, int side) {
    return m_Window[std::clamp(set, 0, kSets - 1)][side != 0 ? 1 : 0];
}

// A block found here may still be empty, because it exists before the host sends a table.
// TableBytes therefore checks the size as well.
CQorGammaData* CQorScanSettings::Table(DWORD code, int side) {
    for (int i = 0; i < kTableCodes; ++i) {
        if (kTableCodeList[i] == code)
            return &m_Tables[i][side != 0 ? 1 : 0];
    }
    return nullptr;
}

// Read from the page on each call, so a new units page changes all derived sizes at once.
DWORD CQorScanSettings::UnitDivisor() {
    return m_Units.GetDataContent(CQorUnitsPage::MeasurementUnitDivisor);
}

// A width of 10200 units at 300 dpi with a divisor of 1200 gives 2550 pixels.
DWORD CQorScanSettings::PixelWidth(int set, int side) {
    CQorWindowData& window = Window(set, side);
    return QorScale(window.GetDataContent(CQorWindowData::WindowWidth),
                    window.GetDataContent(CQorWindowData::XAxisResolution), UnitDivisor());
}

DWORD CQorScanSettings::PixelLength(int set, int side) {
    CQorWindowData& window = Window(set, side);
    return QorScale(window.GetDataContent(CQorWindowData::WindowLength),
                    window.GetDataContent(CQorWindowData::YAxisResolution), UnitDivisor());
}

// Like PixelWidth, but at the caller's resolution instead of the window's: 10200 units at 200 dpi
// are 1700 pixels.
DWORD CQorScanSettings::WidthAt(DWORD resolution, int set, int side) {
    return QorScale(resolution, Window(set, side).GetDataContent(CQorWindowData::WindowWidth),
                    UnitDivisor());
}

DWORD CQorScanSettings::LengthAt(DWORD resolution, int set, int side) {
    return QorScale(resolution, Window(set, side).GetDataContent(CQorWindowData::WindowLength),
                    UnitDivisor());
}

// Distance in pixels from set2's left edge to set's, negative when set starts further left. Edges
// at 600 and 1200 units give -150 at 300 dpi. The fields are read as signed because a window may
// start before the origin.
LONG CQorScanSettings::XOffsetDifference(DWORD resolution, int set, int set2, int side) {
    const auto first =
        static_cast<LONG>(Window(set, side).GetDataContent(CQorWindowData::XAxisUpperLeft));
    const auto second =
        static_cast<LONG>(Window(set2, side).GetDataContent(CQorWindowData::XAxisUpperLeft));
    return ScaleSigned(resolution, static_cast<LONG>(static_cast<std::int64_t>(first) - second),
                       UnitDivisor());
}

// The same for the top edges: negative when set starts above set2.
LONG CQorScanSettings::YOffsetDifference(DWORD resolution, int set, int set2, int side) {
    const auto first =
        static_cast<LONG>(Window(set, side).GetDataContent(CQorWindowData::YAxisUpperLeft));
    const auto second =
        static_cast<LONG>(Window(set2, side).GetDataContent(CQorWindowData::YAxisUpperLeft));
    return ScaleSigned(resolution, static_cast<LONG>(static_cast<std::int64_t>(first) - second),
                       UnitDivisor());
}

// The window field is named BitsPerPixel but is used as bits for one sample; the method
// BitsPerPixel below multiplies it by the sample count.
DWORD CQorScanSettings::BitsPerSample(int set, int side) {
    return Window(set, side).GetDataContent(CQorWindowData::BitsPerPixel);
}

DWORD CQorScanSettings::XResolution(int set, int side) {
    return Window(set, side).GetDataContent(CQorWindowData::XAxisResolution);
}

DWORD CQorScanSettings::YResolution(int set, int side) {
    return Window(set, side).GetDataContent(CQorWindowData::YAxisResolution);
}

DWORD CQorScanSettings::SamplesPerPixel(int set, int side) {
    return Window(set, side).SamplesPerPixel();
}

// Three samples of 8 bits make 24.
DWORD CQorScanSettings::BitsPerPixel(int set, int side) {
    return BitsPerSample(set, side) * SamplesPerPixel(set, side);
}

// Compositions other than 2 and 5 count as bi-level.
int CQorScanSettings::ImageKind(int set, int side) {
    switch (Window(set, side).GetDataContent(CQorWindowData::ImageComposition)) {
        case 2:
            return 1;
        case 5:
            return 2;
        default:
            return 0;
    }
}

bool CQorScanSettings::IsHalftone(int set, int side) {
    return Window(set, side).IsHalftone();
}

DWORD CQorScanSettings::Brightness(int set, int side) {
    return Window(set, side).GetDataContent(CQorWindowData::Brightness);
}

DWORD CQorScanSettings::Contrast(int set, int side) {
    return Window(set, side).GetDataContent(CQorWindowData::Contrast);
}

bool CQorScanSettings::IsCustomGamma(int set, int side) {
    return Window(set, side).GetDataContent(CQorWindowData::Byte50Bit3) != 0;
}

// True when set wants a bi-level image while set2 delivers something other than 1 bit per sample,
// for example a bi-level request served by an 8-bit scan.
bool CQorScanSettings::NeedsBinarization(int set, int set2, int side) {
    if (ImageKind(set, side) != 0)
        return false;
    return BitsPerSample(set2, side) != 1;
}

// Compares units, not pixels, so two windows that differ only in resolution count as equal in
// size.
bool CQorScanSettings::SizesDiffer(int set, int set2, int side) {
    CQorWindowData& first = Window(set, side);
    CQorWindowData& second = Window(set2, side);
    return first.GetDataContent(CQorWindowData::WindowWidth) !=
               second.GetDataContent(CQorWindowData::WindowWidth) ||
           first.GetDataContent(CQorWindowData::WindowLength) !=
               second.GetDataContent(CQorWindowData::WindowLength);
}

// The page gives its width in pixels at its basic resolution, and this turns it into units: 2592
// pixels at 300 dpi are 10368 units when U is 1200.
DWORD CQorScanSettings::MaximumWidthUnits(int block) {
    CQorInquiryPageData& page = InquiryPage(block);
    return QorScale(UnitDivisor(), page.GetDataContent(CQorInquiryPageData::WindowWidth),
                    page.GetDataContent(CQorInquiryPageData::Basic_X_Resolution));
}

DWORD CQorScanSettings::ScanSide(int copy) {
    return Field(Page32(copy), SM_ScanSide);
}

// Looks at the received copy of the page, because ScanSide defaults to it; IsBackOnly does the
// same.
bool CQorScanSettings::IsDuplex() {
    const DWORD side = ScanSide();
    return side == 2 || side == 3;
}

bool CQorScanSettings::IsBackOnly() {
    return ScanSide() == 1;
}

bool CQorScanSettings::IsPlaten() {
    return Field(m_Page32[PAGE_RECEIVED], SM_Platen) != 0;
}

bool CQorScanSettings::IsBatchMode() {
    return Field(m_Page32[PAGE_RECEIVED], SM_BATCH) != 0;
}

bool CQorScanSettings::IsDoubleFeedByLength() {
    return Field(m_Page30[PAGE_RECEIVED], SM_DFDlength) != 0;
}

// Reads the current copy, the one that has been through Page32Hook, whereas IsPlaten and
// IsBatchMode read what the host sent.
bool CQorScanSettings::IsBusinessCardChute() {
    return Field(m_Page32[PAGE_CURRENT], SM_BusinessCardChute) != 0;
}

bool CQorScanSettings::IsAutoSize(int copy) {
    return Field(Page32(copy), SM_AUTO_SIZE) != 0;
}

DWORD CQorScanSettings::BatchLimit() {
    return Field(m_Page32[PAGE_RECEIVED], SM_MaximumNumberOfDocumentsInBatchMode);
}

// The inverse of IsBatchMode on the same bit, so it is true before any page has arrived.
bool CQorScanSettings::IsSingleFeed() {
    return Field(m_Page32[PAGE_RECEIVED], SM_BATCH) == 0;
}

bool CQorScanSettings::IsResampling() {
    return Field(m_Page30[PAGE_RECEIVED], SM_ReSampling) != 0;
}

DWORD CQorScanSettings::EdgeLevel(int copy) {
    return Field(Page36(copy), SM_EdgeEmphasisIntensity);
}

// Repeats the size check of Field because IsColorProcessingRequested is handed the page directly.
// One of the three tests is enough.
bool CQorScanSettings::IsColorRequest(int copy) {
    CQorMemoryBlock& page = Page36(copy);
    if (page.GetSize() <= 4)
        return false;
    return IsColorProcessingRequested(page) || GetScanModeField(page, 27) != 0 ||
           GetScanModeField(page, 28) != 0;
}

// Works on the current copy; a page that is too short answers 0.
DWORD CQorScanSettings::DropOutColor(int side) {
    CQorMemoryBlock& page = m_Page36[PAGE_CURRENT];
    return page.GetSize() > 4 ? GetDropOutColor(page, side) : 0;
}

DWORD CQorScanSettings::EmphasisColor(int side) {
    CQorMemoryBlock& page = m_Page36[PAGE_CURRENT];
    return page.GetSize() > 4 ? GetEmphasisColor(page, side) : 0;
}

// Null for an unknown code or a table of less than 256 bytes, so a caller may index the result
// with any byte value. The pointer leads to the block's own buffer, which a later table from the
// host is assigned to; fetch it again instead of keeping it.
const BYTE* CQorScanSettings::TableBytes(DWORD code, int side) {
    CQorGammaData* table = Table(code, side);
    if (table == nullptr || table->GetSize() < 256)
        return nullptr;
    return table->GetBuffer();
}

// On false neither output is written. Both pointers must be valid, since they are not tested.
bool CQorScanSettings::CustomColorValues(DWORD code, int side, DWORD* firstWord, DWORD* byte7) {
    CQorGammaData* table = Table(code, side);
    if (table == nullptr || (code != 29 && code != 60))
        return false;
    *firstWord = table->GetDataContent(CQorGammaData::FirstWord);
    *byte7 = table->GetDataContent(CQorGammaData::Byte7);
    return true;
}
