// Re-sampling step 600: with blank-page skip the side is re-scanned at the blank judge's 100 dpi
// one-bit condition and filtered, and the filtered image becomes the side's held page image,
// which the blank skip then judges. With automatic size and the side's area not yet known, the
// same image gives the area: the paper the filter found, widened by the margin and kept inside
// the image, so that the size notice needs no second re-scan.
#include <windows.h>

#include <memory>

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "object/pageprocessing/PageImageBuffer.h"
#include "scanflow/BlankSkipParameters.h"
#include "scanflow/SizeNotice.h"
#include "scanflow/TransferPlan.h"
#include "settings/profile/SetupProfileC.h"
#include "imaging/params/KeyedIntListC.h"

namespace blank_skip_notice {

constexpr LONG JudgeResolution = 100;
constexpr LONG GuideMethod = 2;

bool IsOn(SDKTagBaseC& tag) {
    return tag.GetLong(0) != 0;
}

// A resolution of the page parameters in whole dots per inch (0 without a denominator).
LONG WholeResolution(const FltRational& resolution) {
    return resolution.lDenominator > 0 ? resolution.lNumerator / resolution.lDenominator : 0;
}

}  // namespace blank_skip_notice

void SDK_DRIVERC::ReScanBlankSkipCodeNotice(CFilterParams* filterParams) {
    namespace notice = blank_skip_notice;
    if ((TagReadPage.GetLong(0) & BlankSkipReadBit) == 0)
        return;
    WriteDriverLog("ReScanBlankSkipCodeNotice START");
    const FilterPageRequest condition = OneBitPageRequest(notice::JudgeResolution);
    const LONG xResolution = condition.Word(FilterPageRequest::XResolutionWord);
    const LONG yResolution = condition.Word(FilterPageRequest::YResolutionWord) > 0
                                 ? condition.Word(FilterPageRequest::YResolutionWord)
                                 : xResolution;
    const LONG samples = condition.Word(FilterPageRequest::SamplesWord);
    const LONG bits = condition.Word(FilterPageRequest::BitsWord);
    const bool front = m_ScanSupport.m_bQor_Front;
    SideScanArea& side = m_Commands.m_SideScanArea[front ? 0 : 1];
    PageImageBuffer& target =
        front ? m_ScanSupport.m_pPageFrontImageBuffer : m_ScanSupport.m_pPageBackImageBuffer;
    // The re-scanned page; its image goes to the side's buffer, or with the buffer on a failure.
    auto local = std::make_unique<PageImageBuffer>();
    try {
        ReScanExecute(&condition, 0, nullptr, -1);
        local->SetMemoryLimit(
            PageBufferMemoryLimit(static_cast<LONG>(SetupProfile().GetSetupProfileInt(
                GetModuleBaseNameText(), "BufferSize", PageBufferDefaultMegabytes))));
        const bool fullArea =
            (notice::IsOn(TagAutoSize) && !side.bSizeDetected && !GetReSamplingAutoSizeOnly(0)) ||
            (notice::IsOn(RecognizeDirection) && !m_ScanSupport.m_DirectionResult.bAngleValid);
        ImageDataReceive(&condition, filterParams, local.get(), xResolution, fullArea ? 1 : 0, 1,
                         samples, bits, 0);
        ForwardTagsC& settings = local->Settings();
        FltParam& block = settings.m_Param;
        FillImageTerritory(block, fullArea ? 1 : 0, xResolution, 1, samples, bits);
        if (local->GetImage() != nullptr)
            local->GetImage()->SetResolution(notice::WholeResolution(block.XRes),
                                             notice::WholeResolution(block.YRes));
        // The re-scanned page's size, before the filter cuts it to the paper it finds.
        const LONG pageWidth = block.ScanPageWidth;
        const LONG lineBytes = local->GetLineBytes();
        const LONG pageLines =
            lineBytes > 0
                ? static_cast<LONG>(local->Buffer().GetSize() / static_cast<DWORD>(lineBytes))
                : 0;
        FilterBufferedPage(local.get(), settings);
        DumpHeldPage("blankskip.bmp", local->GetImage());
        if (notice::IsOn(TagAutoSize) && !side.bSizeDetected) {
            const SizeNoticeArea::PixelRectangle found{block.XPosition, block.YPosition,
                                                       block.AddScaleWidth, block.AddScaleLength};
            const SizeNoticeArea::PixelRectangle area = SizeNoticeArea::WithMargin(
                found, SizeNoticeArea::MarginPixels(Marginmm.GetLong(0), xResolution), pageWidth,
                pageLines);
            side.lX = area.x;
            side.lY = area.y;
            side.lWidth = area.width;
            side.lLength = area.length;
            side.lXResolution = xResolution;
            side.lYResolution = yResolution;
            side.bSizeDetected = true;
            if (TagAutoSizeMedthod.GetLong(0) == notice::GuideMethod)
                side.bGuide = true;
            RescaleScanArea(xResolution, filterParams);
        }
        // The side's held page is the judge's image with the settings it was filtered with.
        target.SetImage(local->TakeImage());
        target.Settings() = settings;
        target.SetImageFiltered(true);
    } catch (LONG code) {
        local->DeleteImage("ReSampling(1266)", "MultiScanImageData.pPage");
        if (code == PIX_ERR_ENDZONE)
            return;
        throw;
    }
}
