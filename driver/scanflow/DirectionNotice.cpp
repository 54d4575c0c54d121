// The text-direction notice: with direction recognition on, the page's side is re-scanned at the
// recogniser's 300 dpi one-bit condition, filtered, and its text direction recognised, once a
// page: a side that gave a direction leaves the other side alone, a side that gave none lets the
// other side try. The direction's code goes to RecognizedAngle and the direction result, from
// which the rotation turns the page upright (scanflow/ScanTerritory.cpp, GetRotationAngle). Once
// the recogniser's re-scan has been read, the kept page is asked for again at the window's own
// settings, which the page's read then takes.
#include <windows.h>

#include <memory>

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/wrappers/others/COcrDirection.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "object/pageprocessing/PageImageBuffer.h"
#include "settings/profile/SetupProfileC.h"

namespace direction_notice {

// The page parameters' bit of automatic size, which the recogniser's page does without.
constexpr DWORD AutoSizeState = 0x8;
// The recogniser's answer for a direction found.
constexpr LONG Recognised = 0;

// RecognizedAngle's code of a direction: 1-4 for 0, 90, 180 and 270 degrees.
LONG AngleCode(LONG degrees) {
    switch (degrees) {
        case 90:
            return 2;
        case 180:
            return 3;
        case 270:
            return 4;
        default:
            return 1;
    }
}

// A direction the rotation can take: a quarter turn, anything else upright (code 1).
LONG QuarterTurn(LONG degrees) {
    return AngleCode(degrees) == 1 ? 0 : degrees;
}

}  // namespace direction_notice

std::unique_ptr<COcrDirection> SDK_DRIVERC::CreateDirectionRecogniser() {
    return std::make_unique<COcrDirection>();
}

void SDK_DRIVERC::ReScanDirectionNotice(CFilterParams* filterParams) {
    namespace notice = direction_notice;
    DirectionResult& result = m_ScanSupport.m_DirectionResult;
    if (RecognizeDirection.GetLong(0) == 0 || result.bAngleValid)
        return;
    WriteDriverLog("ReScanDirectionNotice");
    const std::unique_ptr<COcrDirection> recogniser = CreateDirectionRecogniser();
    const FilterPageRequest condition = recogniser->IpDefaultParam();
    const LONG xResolution = condition.Word(FilterPageRequest::XResolutionWord);
    const LONG yResolution = condition.Word(FilterPageRequest::YResolutionWord) > 0
                                 ? condition.Word(FilterPageRequest::YResolutionWord)
                                 : xResolution;
    const LONG samples = condition.Word(FilterPageRequest::SamplesWord);
    const LONG bits = condition.Word(FilterPageRequest::BitsWord);
    // The re-scanned page and its image, freed on every way out.
    auto local = std::make_unique<PageImageBuffer>();
    // Whether the scanner sent the kept page for the recogniser, after which the page's own
    // image is asked for again: the read that follows takes the page at the window's settings.
    bool reScanned = false;
    try {
        ReScanExecute(&condition, 0, nullptr, -1);
        reScanned = true;
        local->SetMemoryLimit(
            PageBufferMemoryLimit(static_cast<LONG>(SetupProfile().GetSetupProfileInt(
                GetModuleBaseNameText(), "BufferSize", PageBufferDefaultMegabytes))));
        ImageDataReceive(&condition, filterParams, local.get(), xResolution, 1, 1, samples, bits,
                         0);
        ForwardTagsC& settings = local->Settings();
        FltParam& block = settings.m_Param;
        FillImageTerritory(block, 1, xResolution, 1, samples, bits);
        block.ScannerState &= ~notice::AutoSizeState;
        block.TransparencyType = 0;
        FilterBufferedPage(local.get(), settings);
        CImageInfo* image = local->GetImage();
        DumpHeldPage("direction.bmp", image);
        LONG code = PIX_ERR_PARAM;
        LONG angle = 0;
        // The recogniser reads one-bit pages only: a page that came back otherwise (or not at
        // all) is a direction not found.
        if (image != nullptr && image->Bps() == 1 && image->Spp() == 1) {
            image->SetResolution(xResolution, yResolution);
            code = recogniser->Recognize(image->GetInfo(), &angle);
        } else {
            DriverLogPrintf(
                "ReScanDirectionNotice : the page is not one bit of one sample (%d, %d)",
                image != nullptr ? static_cast<int>(image->Bps()) : 0,
                image != nullptr ? static_cast<int>(image->Spp()) : 0);
        }
        DriverLogPrintf("CRecognizeDirection return %d (direction=%d)", static_cast<int>(code),
                        static_cast<int>(angle));
        if (code == notice::Recognised) {
            RecognizedAngle.SetLong(0, notice::AngleCode(angle));
            result.bAngleValid = true;
            result.lAngle = notice::QuarterTurn(angle);
        } else {
            RecognizedAngle.SetLong(0, TotalOrientation.GetLong(0));
            result.bAngleValid = false;
            result.lAngle = 0;
        }
        result.bPresent = true;
        DriverLogPrintf("RecognizedAngle = %d", static_cast<int>(RecognizedAngle.GetLong(0)));
        local->DeleteImage("ReSampling(516)", "MultiScanImageData.pPage");
    } catch (LONG code) {
        local->DeleteImage("ReSampling(520)", "MultiScanImageData.pPage");
        if (code != PIX_ERR_ENDZONE)
            throw;
    }
    local.reset();
    if (reScanned)
        ReScanExecute(nullptr, 0, nullptr, -1);
}
