// The qorip bindings: loading, entry resolution and the call forms of each step.
#include "filters/CQorIpBindings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/LoadSharedLibrary.h"
#include "scan/CQorScanSettings.h"
#include "trace/CQorTrace.h"

// Derived destructors run before this one, so the release entries they call still point into a
// loaded library. Moving the FreeLibrary earlier would leave those calls jumping into unmapped
// code.
CQorIpDll::~CQorIpDll() {
    if (m_hModule != nullptr)
        FreeLibrary(m_hModule);
}

// Can be called again: a module already held is reused and the entries are looked up afresh. When
// an entry is missing the module stays loaded, so IsLoaded can be true although Load answered
// false.
bool CQorIpDll::Load() {
    if (m_hModule == nullptr) {
        m_hModule = LoadSharedLibrary(qorip::kLibraryName, nullptr, 0);
        if (m_hModule == nullptr)
            return false;
    }
    return Resolve(m_pfnGetLastError, qorip::kIpGetLastError) && ResolveEntries();
}

// The record is filled in even when the answer is false; its address is then null and only the
// geometry is usable.
bool CQorIpDll::RecordOf(CQorImageRaster& raster, ImageInfoRecord* record) {
    BYTE* buffer = raster.GetBuffer();
    *record = raster.Info();
    record->lpBuffer = buffer;
    record->lBufferSize = static_cast<LONG>(raster.GetSize());
    return buffer != nullptr;
}

// --- CQorBinarizer ---

CQorBinarizer::~CQorBinarizer() {
    Release();
}

// The lookups stop at the first missing entry, so the pointers after it keep their former value,
// null on a new object.
bool CQorBinarizer::ResolveEntries() {
    return Resolve(m_pfnBinalize, qorip::kBinalizeRectEx) &&
           Resolve(m_pfnCreate, qorip::kCreateBinalizeHandle) &&
           Resolve(m_pfnRelease, qorip::kReleaseBinalizeHandle);
}

// The one threshold goes into both threshold fields. Setting lSize also marks the record as live,
// which is what Release tests.
void CQorBinarizer::SetUp(DWORD secondSwitch, DWORD threshold) {
    m_Params = QorIpBinalizeParams{sizeof(QorIpBinalizeParams),
                                   secondSwitch != 0 ? 1 : 0,
                                   static_cast<LONG>(threshold),
                                   static_cast<LONG>(threshold),
                                   0,
                                   0};
}

// The result replaces the raster with one sample of one bit per pixel in packed lines: 1001 pixels
// take (1001 + 7) / 8 = 126 bytes.
bool CQorBinarizer::Binarize(CQorImageRaster& raster) {
    return m_pfnBinalize != nullptr && CallInto(m_pfnBinalize, raster, 1, &m_Params);
}

void CQorBinarizer::Release() {
    if (m_pfnRelease != nullptr && m_Params.lSize != 0)
        m_pfnRelease(&m_Params);
    // Clearing the record sets lSize to 0, so a second Release, or the destructor after an
    // explicit one, does not hand the same record to the library again.
    m_Params = QorIpBinalizeParams{};
}

// --- CQorEdgeFilter ---

CQorEdgeFilter::~CQorEdgeFilter() {
    if (m_pfnRelease != nullptr)
        m_pfnRelease(&m_Params);
}

bool CQorEdgeFilter::ResolveEntries() {
    m_Params.lSize = sizeof(QorIpEdgeParams);
    return Resolve(m_pfnStart, qorip::kEdgeFuncStartEx) &&
           Resolve(m_pfnCont, qorip::kEdgeFuncContEx) &&
           Resolve(m_pfnFinish, qorip::kEdgeFuncFinishEx) &&
           Resolve(m_pfnWhole, qorip::kEdgeFuncEx) &&
           Resolve(m_pfnCreate, qorip::kCreateEdgeFuncHandle) &&
           Resolve(m_pfnRelease, qorip::kReleaseEdgeFuncHandle);
}

// Start and Whole call this before their library call. Only interleaved 8-bit colour gets the
// colour mode and a handle; for other layouts the parameters stay as they are.
void CQorEdgeFilter::PrepareColour(CQorImageRaster& raster) {
    if ((raster.Info().lBps == 8 && raster.Info().lSpp == 3 &&
         raster.Info().lOrder == PIXEL_ORDER)) {
        m_Params.lColorMode = 5;
        m_pfnCreate(&m_Params);
    }
}

// Begins an image. The library works in place and may return fewer lines than it was given; the
// shortfall is remembered so that Finish can make room for it.
bool CQorEdgeFilter::Start(CQorImageRaster& raster, DWORD level) {
    if (m_pfnStart == nullptr)
        return false;
    m_Params.lLevel = static_cast<LONG>(level);
    // Clears what the previous image left. An empty first band returns before the library is
    // called, so IsStarted stays false and Finish then treats its raster as a whole image.
    m_Params.lStarted = 0;
    m_lHeldLines = 0;
    if (raster.IsEmpty())
        return true;
    PrepareColour(raster);
    ImageInfoRecord source{};
    if (!RecordOf(raster, &source))
        return false;
    ImageInfoRecord destination = source;
    if (m_pfnStart(&destination, &source, &m_Params) != 0)
        return false;
    // The library reports the lines it completed in the destination height. With 100 lines in and
    // 96 out, 4 are held and the raster is cut to its first 96. The clamp keeps an odd answer from
    // giving a negative or oversized crop.
    const LONG returned = std::clamp<LONG>(destination.lHeight, 0, source.lHeight);
    if (returned < source.lHeight) {
        m_lHeldLines = source.lHeight - returned;
        m_HeldRecord = raster.Info();
        m_HeldRecord.lHeight = m_lHeldLines;
        // Only the geometry is kept, as a pattern for the raster Finish allocates; the band's
        // memory is not held on to.
        m_HeldRecord.lpBuffer = nullptr;
        m_HeldRecord.lBufferSize = 0;
        if (returned == 0)
            return raster.SetSize(0);
        return raster.CropLines(0, returned);
    }
    return true;
}

bool CQorEdgeFilter::Continue(CQorImageRaster& raster) {
    if (m_pfnCont == nullptr)
        return false;
    return raster.IsEmpty() || CallInPlace(m_pfnCont, raster, &m_Params);
}

// Ends an image in one of three ways: the whole-image call if nothing was started, an in-place
// finish if no lines are held, otherwise a new, taller raster, because the held lines do not fit
// in the caller's.
bool CQorEdgeFilter::Finish(CQorImageRaster& raster) {
    if (m_pfnFinish == nullptr || m_pfnWhole == nullptr)
        return false;
    if (!IsStarted())
        return raster.IsEmpty() || CallInPlace(m_pfnWhole, raster, &m_Params);
    if (m_lHeldLines == 0)
        return raster.IsEmpty() || CallInPlace(m_pfnFinish, raster, &m_Params);
    // The lines the library holds back, then the raster's own (none at the end of an image).
    // At the end of an image the held lines are the library's own: the source brings none.
    ImageInfoRecord source = m_HeldRecord;
    if (raster.IsEmpty())
        source.lHeight = 0;
    else if (!RecordOf(raster, &source))
        return false;
    ImageInfoRecord wanted = m_HeldRecord;
    // With 4 lines held, a last band of 50 lines gives 54, and an empty raster at the end of the
    // image gives 4.
    wanted.lHeight = m_lHeldLines + (raster.IsEmpty() ? 0 : raster.Info().lHeight);
    CQorImageRaster finished;
    ImageInfoRecord target{};
    if (!finished.SetType(1) || !finished.SetImageInfo(wanted) || !RecordOf(finished, &target))
        return false;
    if (m_pfnFinish(&target, &source, &m_Params) != 0)
        return false;
    // Reset only after the library succeeded; on the failure paths above, the raster and the held
    // count are unchanged.
    m_lHeldLines = 0;
    raster.Move(finished);
    return true;
}

bool CQorEdgeFilter::Whole(CQorImageRaster& raster, DWORD level) {
    if (m_pfnWhole == nullptr)
        return false;
    m_Params.lLevel = static_cast<LONG>(level);
    m_Params.lStarted = 0;
    if (raster.IsEmpty())
        return true;
    PrepareColour(raster);
    return CallInPlace(m_pfnWhole, raster, &m_Params);
}

// --- CQorFullColorDrop ---

CQorFullColorDrop::~CQorFullColorDrop() {
    if (m_pfnRelease != nullptr && m_Params.lSize != 0)
        m_pfnRelease(&m_Params);
}

bool CQorFullColorDrop::ResolveEntries() {
    return Resolve(m_pfnFilter, qorip::kFullColorDropFilterImage) &&
           Resolve(m_pfnSetInfo, qorip::kSetFullColorDropInfo) &&
           Resolve(m_pfnCreate, qorip::kCreateFullColorDropHandle) &&
           Resolve(m_pfnRelease, qorip::kReleaseFullColorDropHandle);
}

// The parameter record stores the address of m_dwFirst, and the handle is made from the address of
// m_lSecond. Both are therefore members rather than locals, and the object must stay in place
// while the record is in use.
bool CQorFullColorDrop::SetUp(DWORD firstValue, DWORD secondValue, LONG mode) {
    if (m_pfnCreate == nullptr)
        return false;
    m_dwFirst = firstValue;
    m_lSecond = static_cast<LONG>(secondValue);
    HQORIP handle = m_pfnCreate(&m_lSecond);
    m_Params = QorIpFullColorDropParams{
        sizeof(QorIpFullColorDropParams), handle, &m_dwFirst, 0, mode, 1, m_lSecond};
    return m_pfnSetInfo(&m_Params) == 0;
}

// The three-sample raster is replaced by one with a single 8-bit sample per pixel, so later steps
// see a grey image.
bool CQorFullColorDrop::Apply(CQorImageRaster& raster) {
    return m_pfnFilter != nullptr && CallInto(m_pfnFilter, raster, 8, &m_Params);
}

// --- CQorDetectSize ---

bool CQorDetectSize::ResolveEntries() {
    return Resolve(m_pfnDetect, qorip::kDetectWidth);
}

void CQorDetectSize::Initialize() {
    CQorTrace::Get().WriteLine("CQorDetectSize::Initialize");
    // The two margins start at the largest value because they are tracked as minimums; the left
    // one also serves as the mark for no content yet.
    m_dwUlx = 0xFFFFFFFF;
    m_dwRightMargin = 0xFFFFFFFF;
    m_dwUly = 0;
    m_dwGreatestWidth = 0;
    m_dwLength = 0;
    m_dwPendingBlank = 0;
}

// Merges one band into the running rectangle. With bands of 100 lines, a blank one moves the top
// to 100; content at y = 20, l = 80 makes the top 120 and the length 80; content at y = 0, l = 50
// makes the length 130 with 50 blank lines pending.
void CQorDetectSize::Accumulate(DWORD x, DWORD y, DWORD w, DWORD l, DWORD bandWidth,
                                DWORD bandLength) {
    m_dwGreatestWidth = std::max(m_dwGreatestWidth, bandWidth);
    if (x != 0 || y != 0 || w != 0 || l != 0) {
        m_dwUlx = std::min(m_dwUlx, x);
        const DWORD right = bandWidth >= x + w ? bandWidth - x - w : 0;
        m_dwRightMargin = std::min(m_dwRightMargin, right);
        if (m_dwLength == 0) {
            m_dwUly += y;
            m_dwLength = l;
        } else {
            // Blank lines between two pieces of content belong to the length, but only once the
            // later piece turns up; trailing blank lines stay pending and are not counted.
            m_dwLength += m_dwPendingBlank + y + l;
        }
        m_dwPendingBlank = bandLength >= y + l ? bandLength - y - l : 0;
    } else if (m_dwLength != 0) {
        m_dwPendingBlank += bandLength;
    } else {
        m_dwUly += bandLength;
    }
    CQorTrace::Get().Trace("autosize :m_ulx=%d ,m_uly=%d, m_rulx=%d, m_length=%d, m_tmpLength=%d",
                           static_cast<int>(m_dwUlx), static_cast<int>(m_dwUly),
                           static_cast<int>(m_dwRightMargin), static_cast<int>(m_dwLength),
                           static_cast<int>(m_dwPendingBlank));
}

bool CQorDetectSize::Band(CQorImageRaster& band, LONG side) {
    if (m_pfnDetect == nullptr)
        return false;
    ImageInfoRecord record{};
    if (!RecordOf(band, &record))
        return false;
    // Negative values are raised to 0 before the cast, since they would otherwise become huge
    // unsigned numbers. The last band's resolutions are the ones GetAutoSizeResult scales from.
    m_dwXResolution = static_cast<DWORD>(std::max<LONG>(record.lXResolution, 0));
    m_dwYResolution = static_cast<DWORD>(std::max<LONG>(record.lYResolution, 0));
    QorIpDetectWidthParams params{};
    params.lSize = sizeof params;
    params.lSide = side;
    // The returned pointer only tells success from failure; the rectangle itself is read from
    // params.
    LPLONG words = m_pfnDetect(&record, &params);
    if (words == nullptr) {
        CQorTrace::Get().WriteLine("error detect size");
        return false;
    }
    const auto x = static_cast<DWORD>(std::max<LONG>(params.lX, 0));
    const auto y = static_cast<DWORD>(std::max<LONG>(params.lY, 0));
    const auto w = static_cast<DWORD>(std::max<LONG>(params.lWidth, 0));
    const auto l = static_cast<DWORD>(std::max<LONG>(params.lHeight, 0));
    CQorTrace::Get().Trace(
        "autosize detect size result :(x,y)=(%d, %d),(width, length)=(%d,%d) imageW=%d,imageH=%d",
        static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(l),
        static_cast<int>(record.lWidth), static_cast<int>(record.lHeight));
    Accumulate(x, y, w, l, static_cast<DWORD>(record.lWidth), static_cast<DWORD>(record.lHeight));
    return true;
}

bool CQorDetectSize::GetAutoSizeResult(DWORD resolution, DWORD* ulx, DWORD* uly, DWORD* width,
                                       DWORD* length) {
    *ulx = *uly = *width = *length = 0;
    // No band had content: no size found (the width would wrap).
    if (m_dwLength == 0 || m_dwUlx == 0xFFFFFFFF ||
        m_dwGreatestWidth < static_cast<std::uint64_t>(m_dwRightMargin) + m_dwUlx) {
        CQorTrace::Get().WriteLine("autosize result(GetAutoSizeResult): no content");
        return false;
    }
    // The width spans all bands. In bands 1000 wide, x = 100, w = 700 leaves 200 on the right and
    // x = 50, w = 600 leaves 350; the minimums 50 and 200 give 1000 - 200 - 50 = 750.
    const DWORD w = m_dwGreatestWidth - m_dwRightMargin - m_dwUlx;
    // A zero on either side means no scaling, so the value stays in band pixels. Otherwise 750 at
    // a band resolution of 300 becomes 1500 at 600.
    auto scale = [resolution](DWORD value, DWORD own) {
        return resolution == 0 || own == 0 ? value : QorScale(value, resolution, own);
    };
    *ulx = scale(m_dwUlx, m_dwXResolution);
    *uly = scale(m_dwUly, m_dwYResolution);
    *width = scale(w, m_dwXResolution);
    *length = scale(m_dwLength, m_dwYResolution);
    CQorTrace::Get().Trace(
        "autosize result(GetAutoSizeResult):ulx=0x%x, uly=0x%x, w=0x%x, len=0x%x", *ulx, *uly,
        *width, *length);
    return *width != 0 && *length != 0;
}

// --- CQorGammaFunc ---

bool CQorGammaFunc::Load() {
    // Loading again forces a new SetUp, so tables from an earlier use are not taken for current
    // ones.
    m_bSetUp = false;
    return CQorIpDll::Load();
}

bool CQorGammaFunc::ResolveEntries() {
    return Resolve(m_pfnGetGamma, qorip::kGetGammaData) && Resolve(m_pfnGamma, qorip::kGammaFuncEx);
}

bool CQorGammaFunc::SetUp(DWORD bitsPerPixel, LONG kind, LONG brightnessOffset, LONG contrastStep) {
    if (m_pfnGetGamma == nullptr || (bitsPerPixel != 24 && bitsPerPixel != 8))
        return false;
    // One 256-byte table per sample, laid end to end: 768 bytes for colour, 256 for grey. Other
    // depths are refused above.
    const DWORD tables = bitsPerPixel == 24 ? 3 : 1;
    if (!m_Tables.SetSize(256 * tables))
        return false;
    BYTE* bytes = m_Tables.GetBuffer();
    // Each table starts as the identity ramp before the library is given it to work on.
    for (DWORD i = 0; i < 256 * tables; ++i)
        bytes[i] = static_cast<BYTE>(i % 256);
    m_Params = QorIpGammaParams{sizeof(QorIpGammaParams), bytes, nullptr, nullptr};
    if (tables == 3) {
        m_Params.lpGreen = bytes + 256;
        m_Params.lpBlue = bytes + 512;
    }
    for (DWORD t = 0; t < tables; ++t)
        m_pfnGetGamma(bytes + 256 * t, 256, static_cast<LONG>(bitsPerPixel), kind, brightnessOffset,
                      contrastStep);
    m_bSetUp = true;
    return true;
}

void CQorGammaFunc::Apply(CQorImageRaster& raster) {
    if (m_pfnGamma != nullptr)
        CallInPlace(m_pfnGamma, raster, &m_Params);  // its result is not used
}

void CQorGammaFunc::Release() {
    // The record points into m_Tables, so its pointers are cleared together with the memory they
    // refer to.
    m_Params = QorIpGammaParams{sizeof(QorIpGammaParams), nullptr, nullptr, nullptr};
    m_Tables.SetSize(0);
    m_bSetUp = false;
}
