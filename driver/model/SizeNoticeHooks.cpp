// The model's answers to the re-sampling questions about the page size: the side areas shared
// unchanged between the sides, whether the page's format lets the scanner process it itself
// (and so detect its size or skip it when blank), and the rescaling of a detected side area to
// the page's resolutions with the window area restored at them.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "commands/ScannerInformation.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "image/CImageInfo.h"
#include "imaging/params/KeyedIntListC.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/records/FltParam.h"
#include "object/pageprocessing/PageImageBuffer.h"
#include "scanflow/ReScanCommands.h"
#include "scanflow/SizeNotice.h"
#include "scanflow/TransferPlan.h"

namespace vob_size_notice {

constexpr LONG GuideMethod = 2;
constexpr LONG ScannerPageBuffers = 5;
// The page parameters' automatic-size bit of ScannerState, and the border mode of a margin.
constexpr DWORD DeskewSizeBit = 0x8;
constexpr LONG MarginBorderMode = 3;
// The Dither entry that keeps the scanner from processing a one-bit page itself.
constexpr LONG HostOnlyDitherEntry = 2;

bool IsOn(SDKTagBaseC& tag) {
    return tag.GetLong(0) != 0;
}

}  // namespace vob_size_notice

void SDK_VobC::MirrorAutoSizeResult(SideScanArea* front, SideScanArea* back, LONG) {
    if (front == nullptr || back == nullptr)
        throw PIX_ERR_UNKNOWN;
    // The model's sides see the paper at the same place: the known area is copied as it is.
    if (front->bSizeDetected && !back->bSizeDetected)
        *back = *front;
    else if (back->bSizeDetected && !front->bSizeDetected)
        *front = *back;
}

bool SDK_VobC::IsHardwareCapable() {
    // A one-bit page dithered by the host's own entry is the driver's to make; a failing look-up
    // of the entry counts as another dither.
    bool hostDither = false;
    const SDKChoicePtrC choice = Dither.GetChoice();
    if (choice && choice->GetCount() > vob_size_notice::HostOnlyDitherEntry) {
        const char* current = Dither.GetAscii();
        const char* hostOnly = choice->GetAscii(vob_size_notice::HostOnlyDitherEntry);
        hostDither =
            current != nullptr && hostOnly != nullptr && std::strcmp(current, hostOnly) == 0;
    }
    return SizeNoticeArea::IsScannerProcessable(
        Compression.GetLong(0), BitsPerSample.GetLong(0), SamplesPerPixel.GetLong(0),
        vob_size_notice::IsOn(FilterTextEnhanced), hostDither);
}

bool SDK_VobC::IsHardwareSizeDetect(LONG) {
    return vob_size_notice::IsOn(TagAutoSize) &&
           !ReSamplingState::IsOn(m_Commands.m_ReSamplingState) && IsHardwareCapable();
}

bool SDK_VobC::IsDriverBlankSkip() {
    return vob_size_notice::IsOn(TagBlankSkip) &&
           !ReSamplingState::IsOn(m_Commands.m_ReSamplingState) && IsHardwareCapable();
}

bool SDK_VobC::IsSizeDetectAvailable() {
    return true;
}

void SDK_VobC::RescaleScanArea(LONG flag, CFilterParams*) {
    const bool front = m_ScanSupport.m_bQor_Front;
    SideScanArea& side = m_Commands.m_SideScanArea[front ? 0 : 1];
    if (!side.bSizeDetected || flag == 0)
        return;
    const LONG xResolution = XResolution.GetRational(0).ToLong();
    const LONG yResolution = YResolution.GetRational(0).ToLong();
    const SideScanArea rescaled = SizeNoticeArea::RescaledArea(side, xResolution, yResolution);
    if (vob_size_notice::IsOn(TagSpreadSize)) {
        // The other side's area is the same paper seen across the scanner's window.
        ScannerInquiryInfo inquiry{};
        Inquiry(&inquiry, false);
        const LONG otherX =
            SizeNoticeArea::MirroredX(inquiry.WindowWidth, inquiry.Maximum_X_Resolution,
                                      xResolution, rescaled.lX, rescaled.lWidth);
        SideScanArea& other = m_Commands.m_SideScanArea[front ? 1 : 0];
        other = rescaled;
        other.lX = otherX;
    }
    side = rescaled;
    RestoreScanArea(Window.GetLong(0), xResolution, yResolution);
}

void SDK_VobC::SizeNoticeProc(CFilterParams* pageInfo, const FilterPageRequest* condition,
                              PageImageBuffer* pageBuffer, BYTE) {
    VobSizeNotice(pageInfo, condition, pageBuffer);
}

void SDK_VobC::SizeNotice(CFilterParams* pageInfo, BYTE, PageImageBuffer* pageBuffer) {
    VobSizeNotice(pageInfo, nullptr, pageBuffer);
}

void SDK_VobC::VobSizeNotice(CFilterParams* pageInfo, const FilterPageRequest* condition,
                             PageImageBuffer* pageBuffer) {
    const bool reSampling = ReSamplingState::IsOn(m_Commands.m_ReSamplingState);
    if ((!reSampling && vob_size_notice::IsOn(TagSpreadSize)) ||
        !vob_size_notice::IsOn(TagAutoSize)) {
        WriteDriverLog("ReScan SizeNotice Not AutoSize");
        return;
    }
    if (!IsSizeDetectAvailable())
        return;
    const bool front = m_ScanSupport.m_bQor_Front;
    const auto known = [&] { return m_Commands.m_SideScanArea[front ? 0 : 1].bSizeDetected; };
    if (known()) {
        WriteDriverLog("SizeNotice skip (lpScan->bSizeNotice)");
        return;
    }
    // The re-scanned image's own format when the caller gives its condition, else the page's.
    const auto conditionOr = [condition](int word, LONG fallback) {
        const LONG value = condition != nullptr ? condition->Word(word) : -1;
        return value > 0 ? value : fallback;
    };
    const LONG xResolution =
        conditionOr(FilterPageRequest::XResolutionWord, XResolution.GetRational(0).ToLong());
    const LONG yResolution =
        conditionOr(FilterPageRequest::YResolutionWord, YResolution.GetRational(0).ToLong());
    const LONG samples = conditionOr(FilterPageRequest::SamplesWord, SamplesPerPixel.GetLong(0));
    const LONG bits = conditionOr(FilterPageRequest::BitsWord, BitsPerSample.GetLong(0));
    if (xResolution <= 0 || yResolution <= 0)
        throw PIX_ERR_BAD_BASIC_RESOLUTION;
    WriteDriverLog("SizeNotice START");
    PageImageBuffer& frontBuffer = m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer* buffer = reSampling && pageBuffer != nullptr ? pageBuffer : &frontBuffer;
    if (!reSampling && !frontBuffer.IsPagePresent() &&
        !m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent()) {
        try {
            PrescanBlankSkipPage(vob_size_notice::ScannerPageBuffers, 0, 0, 0);
        } catch (LONG code) {
            if (code != PIX_ERR_ENDZONE) {
                DataErase(0, front ? 1 : 0, front ? 0 : 1);
                throw;
            }
        }
    }
    if (known()) {
        WriteDriverLog("ImageScanSizeDetect skip (lpScan->bSizeNotice)");
        return;
    }
    const bool autoSizeOnly = GetReSamplingAutoSizeOnly(0);
    if (TagAutoSizeMedthod.GetLong(0) == vob_size_notice::GuideMethod && autoSizeOnly)
        WriteDriverLog("ReScan Front SizeNotice Guide Proc");
    else
        WriteDriverLog(autoSizeOnly ? "ReScan Front SizeNotice ImageDetect Proc"
                                    : "ReScan Front SizeNotice not m_bReSamplingAutoSizeOnly");
    const SideScanArea detected = SizeDetect(0, xResolution, yResolution);
    WriteDriverLog("ReScan Front SizeNotice ImageDetect Proc");
    // The held page is filtered with its own page parameters, filled here for the detected area.
    ForwardTagsC& settings = buffer->Settings();
    FltParam& block = settings.m_Param;
    FillImageTerritory(block, 0, xResolution, 1, samples, bits);
    // The hardware's rectangle inside the page: from its start, to its edges, and never longer
    // than the lines the scanner sent.
    LONG pageLength = block.ScanPageLength;
    const LONG lineBytes = buffer->GetLineBytes();
    if (lineBytes > 0 && m_Commands.m_lLastWindowCompressionType == 0) {
        const std::int64_t received = buffer->Buffer().GetSize() / static_cast<DWORD>(lineBytes);
        pageLength = static_cast<LONG>(std::min<std::int64_t>(pageLength, received));
    }
    const SizeNoticeArea::PixelRectangle area =
        SizeNoticeArea::ClippedToImage(detected.lX, detected.lY, detected.lWidth, detected.lLength,
                                       block.ScanPageWidth, pageLength);
    if (vob_size_notice::IsOn(QorDeskew))
        block.ScannerState |= vob_size_notice::DeskewSizeBit;
    else
        block.ScannerState &= ~vob_size_notice::DeskewSizeBit;
    block.XPosition = area.x;
    block.YPosition = area.y;
    block.ImageSensorValidWidth = block.Width;
    block.AddScaleWidth = area.width;
    block.TrueWidth = area.width;
    block.AddScaleLength = area.length;
    block.TrueLength = area.length;
    block.Length = area.length;
    block.TransferWidthSync = block.TrueBitsPerSample == 1
                                  ? static_cast<LONG>((std::int64_t{block.ScanPageWidth} + 7) / 8)
                                  : block.ScanPageWidth;
    if (vob_size_notice::IsOn(Margin)) {
        block.BorderMode = vob_size_notice::MarginBorderMode;
        const std::int64_t m = std::abs(std::int64_t{block.Margin});
        const LONG magnitude = static_cast<LONG>(m * 1000 / xResolution * 255 / 10000);
        block.BoderMaginMM = block.Margin < 0 ? -magnitude : magnitude;
    }
    SideScanArea& side = m_Commands.m_SideScanArea[front ? 0 : 1];
    side.lX = area.x;
    side.lY = area.y;
    side.lWidth = area.width;
    side.lLength = area.length;
    // The held page's filter cuts it to the area: its image is the page at the detected size.
    FilterBufferedPage(buffer, settings);
    const CImageInfo* image = buffer->GetImage();
    if (image == nullptr || image->Height() <= 0)
        DriverLogPrintf("assertion failed: %s", "lpScanDataPointer->pPage->Height() > 0");
    DumpHeldPage("sizedetect.bmp", image);
    buffer->SetImageFiltered(true);
    side.bSizeDetected = true;
    RescaleScanArea(xResolution, pageInfo);
}
