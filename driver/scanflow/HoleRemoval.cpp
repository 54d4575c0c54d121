// Punch-hole re-processing: the hole removal needs the whole page of both sides. For a
// multi-scan entry of hole removal the scanner sends the kept page of the other side again as a
// one-bit reference page (and, with error diffusion or the second text-enhancement mode, the
// side's own page at the scan's resolution), each filtered into its page buffer; the multi-scan
// then gives the entry those pages, which the page filter's hole removal borrows. A prescan
// page gets a list with the hole-removal entry of its own, and a page filtered before the blank
// test loses its holes on the image itself.
#include <windows.h>

#include <atomic>
#include <memory>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "commands/CommandTrace.h"
#include "commands/WindowSetup.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/params/KeyedIntListC.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/DeleteHoleStep.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "object/SideFlagKeeper.h"
#include "object/pageprocessing/PageImageBuffer.h"

namespace hole_removal {

// The spread-size machinery's kind of a pre-made page.
constexpr LONG PreMadePage = 9;
// The request's brightness and contrast, and the page settings' bits of hole removal on the
// page alone and of error diffusion.
constexpr LONG RequestBrightness = 128;
constexpr LONG RequestContrast = 128;
constexpr DWORD HolesOnThePageAlone = 0x30;
constexpr DWORD ErrorDiffusionState = 1u << 12;

// The reference page's request of a hole-removal entry: the entry's bits and samples (a word
// not requested is one bit of one sample), its resolutions, brightness and contrast 128; the
// words it does not name stay not requested.
FilterPageRequest ReferenceRequest(const FilterPageRequest& entry) {
    FilterPageRequest request;
    request.lWords.fill(-1);
    const LONG bits = entry.Word(FilterPageRequest::BitsWord);
    request.Word(FilterPageRequest::BitsWord) = bits == -1 ? 1 : bits;
    request.Word(FilterPageRequest::SamplesWord) =
        bits == -1 ? 1 : entry.Word(FilterPageRequest::SamplesWord);
    request.Word(FilterPageRequest::XResolutionWord) =
        entry.Word(FilterPageRequest::XResolutionWord);
    request.Word(FilterPageRequest::YResolutionWord) =
        entry.Word(FilterPageRequest::YResolutionWord);
    request.Word(FilterPageRequest::DitherWord) = 0;
    request.Word(FilterPageRequest::BrightnessWord) = RequestBrightness;
    request.Word(FilterPageRequest::ContrastWord) = RequestContrast;
    return request;
}

}  // namespace hole_removal

void SDK_DRIVERC::RemoveHolesBeforeJudgement(CImageInfo& image) {
    namespace holes = hole_removal;
    // The page alone, in the error-diffusion form when the page is diffused and not enhanced.
    ForwardTagsC block;
    block.m_Param.ScannerState2 = holes::HolesOnThePageAlone;
    if (WindowValues::IsErrorDiffusion(Dither) && FilterTextEnhanced.GetLong(0) == 0)
        block.m_Param.ScannerState |= holes::ErrorDiffusionState;
    DeleteHoleStep(&image, block, nullptr);
}

bool SDK_DRIVERC::ReScanDeleteHole(KeyedIntListC& entry, CFilterParams* list) {
    namespace holes = hole_removal;
    if (TagDeleteHole.GetLong(0) == 0)
        return false;
    SideFlagKeeper side(m_ScanSupport.m_bQor_Front);
    const bool front = m_ScanSupport.m_bQor_Front;
    WriteDriverLog("ReScanDeleteHole Proc Start");
    FilterPageRequest request = holes::ReferenceRequest(entry.m_Param);
    PageImageBuffer& frontBuffer = m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& backBuffer = m_ScanSupport.m_pPageBackImageBuffer;
    try {
        // The side's reference is the other side's page, into the other side's buffer.
        m_ScanSupport.m_bQor_Front = !front;
        if (!SpreadSizeReadPages(holes::PreMadePage, &request, list))
            return false;
        PageImageBuffer& reference = front ? backBuffer : frontBuffer;
        SpreadSizeFilterPage(holes::PreMadePage, &request, &reference, nullptr);
        DumpHeldPage("DeleteHoleAppBack.bmp", reference.GetImage());
        const bool twoPages =
            WindowValues::IsErrorDiffusion(Dither) ||
            (FilterTextEnhancedEx.GetLong(0) != 0 && FilterTextEnhancedMode.GetLong(0) == 2);
        if (twoPages) {
            // The side's own page at the scan's resolutions. The entry keeps the request it
            // was filed with, so that the page filter still finds it by that request.
            m_ScanSupport.m_bQor_Front = front;
            request.Word(FilterPageRequest::XResolutionWord) = XResolution.GetRational(0).ToLong();
            request.Word(FilterPageRequest::YResolutionWord) = YResolution.GetRational(0).ToLong();
            PageImageBuffer& own = front ? frontBuffer : backBuffer;
            SpreadSizeReadPages(holes::PreMadePage, &request, list);
            SpreadSizeFilterPage(holes::PreMadePage, &request, &own, nullptr);
            DumpHeldPage("DeleteHoleAppFront.bmp", own.GetImage());
        }
    } catch (LONG code) {
        tovex::commands::LogThrowLine("DeleteHole", 100, code);
        throw;
    }
    return true;
}

void SDK_DRIVERC::PrescanDeleteHole(CFilterParams** list) {
    if (list == nullptr)
        throw static_cast<LONG>(PIX_ERR_PARAM);
    *list = nullptr;
    auto made = std::make_unique<CFilterParams>();
    ComputeFrontBackOffset(m_ScanSupport.m_bBothSides, m_ScanSupport.m_bQor_Front);
    ForwardTagsC record;
    FillImageTerritory(record.m_Param, 0, 0, 0, 0, 0);
    record.AddDeleteHoleFilterParams(made.get(), nullptr);
    // The heaviest image of every window; the scan it picks becomes the current re-scan
    // condition.
    HEAVYIMAGEINFO heaviest{};
    GetHeavistImageMulti(&heaviest);
    FilterPageRequest scan{};
    GetHeavistImageScan(&heaviest, made.get(), &scan);
    *list = made.release();
    MultiScanMain(list, true);
}
