// The Tovex's forms of the image territory: the scan window is the true image area (the
// requested area placed on the page, widened by the margin on all four sides and centred in the
// paper path), the image area holds its size at 0; the flatbed's finishing of the territory with
// margins; and the hardware size detection's position.
#include <algorithm>
#include <utility>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "commands/ScannerInformation.h"
#include "model/SDK_VobC.h"
#include "model/ScanWindowField.h"
#include "scanflow/RationalRectangles.h"
#include "scanflow/ScanTerritory.h"
#include "scanflow/TransferPlan.h"

namespace {

// Works out, in pixels, which rectangle of the paper path a page occupies. ComputeImageArea and
// ComputeTrueImageArea follow one path: choose an area from the detected size, the greatest size
// or the requested inches, turn a requested one to the scanner's frame, then let MakeWindow add
// margin and centring. ImageTerritoryPLUS_Margin corrects the driver class's result for a detected
// size and for the flatbed. All three read the side's entry in m_SideScanArea, which SizeDetect
// completes, so detection has to come before them to have an effect.
[[noreturn]] void ThrowVobTerritory(int line, LONG code) {
    tovex::commands::LogThrowLine("VobTerritory", line, code);
    throw code;
}

// With the scan area disabled the tag's current value is ignored and its own disabled value takes
// its place.
SDKRatC RequestedInches(SDKTagBaseC& tag, bool enabled) {
    return enabled ? tag.GetRational(0) : tag.GetDisabledRational();
}

// The page's width or length in inches from its pixels at `wholeResolution` (at least 1 dpi).
SDKRatC PageInches(LONG pixels, LONG wholeResolution) {
    // A resolution below 1 dpi has already been truncated to 0 by the caller and would be a zero
    // divisor. 2550 pixels at 300 dpi give 8.5 inches.
    if (wholeResolution <= 0)
        ThrowVobTerritory(__LINE__, PIX_ERR_PARAM);
    return ScanField::MakeRational(SDKRatC(pixels, wholeResolution));
}

// The scan window's area in pixels at `resolution` (truncated).
VobScanField::PixelArea WindowAreaAt(const ScanWindowInches& window, const SDKRatC& resolution) {
    // Each value is truncated on its own, so position plus width can fall a pixel short of the
    // truncated sum: at 100 dpi, 0.005 and 0.005 inch give 0 + 0, not 1.
    return {(window.XPosition * resolution).ToLong(), (window.YPosition * resolution).ToLong(),
            (window.ImageWidth * resolution).ToLong(), (window.ImageLength * resolution).ToLong()};
}

}  // namespace

void SDK_VobC::ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels& area,
                                         LONG marginMm, bool back, LONG resolution,
                                         LONG resolution2, LONG flag) {
    // Settled before the driver class's call, so that it and the corrections below work at the
    // same resolution.
    if (resolution == 0)
        resolution = XResolution.GetRational(0).ToLong();
    SDK_DRIVERC::ImageTerritoryPLUS_Margin(territory, area, marginMm, back, resolution, resolution2,
                                           flag);
    const SideScanArea& side = m_Commands.m_SideScanArea[back ? 1 : 0];
    // A detected size replaces what the driver class computed, margin included. The image area
    // starts at 0 while the true area keeps the detected position.
    if (TagAutoSize.GetLong(0) != 0 && side.bSizeDetected) {
        const VobScanField::PixelArea detected = VobScanField::DetectedAreaAt(side, resolution);
        territory->ImageXPositionPLUS = 0;
        territory->ImageYPositionPLUS = 0;
        territory->ImageWidthPLUS = detected.width;
        territory->ImageLengthPLUS = detected.length;
        territory->TrueImageXPositionPLUS = detected.x;
        territory->TrueImageYPositionPLUS = detected.y;
        territory->TrueImageWidthPLUS = detected.width;
        territory->TrueImageLengthPLUS = detected.length;
    }
    // Done last, so that a detected size is trimmed to the flatbed's window as well.
    if (DocumentPlace.GetLong(0) == 1) {
        ScannerInquiryInfo info{};
        Inquiry(&info, false);
        if (info.Basic_X_Resolution == 0 || info.Basic_Y_Resolution == 0)
            ThrowVobTerritory(__LINE__, PIX_ERR_BAD_BASIC_RESOLUTION);
        const SDKRatC res(resolution);
        // Basic units to pixels by way of inches: 10200 units at a basic resolution of 1200 are
        // 8.5 inches, or 2550 pixels at 300 dpi. The cap keeps a large unsigned count from turning
        // negative as a LONG.
        const auto window = [&res](std::uint32_t units, std::uint16_t basic) {
            const SDKRatC inches(static_cast<LONG>(std::min<std::uint32_t>(units, 0x7FFFFFFF)),
                                 basic);
            return (inches * res).ToLong();
        };
        VobScanField::TrimForFlatbed(*territory, window(info.WindowWidth, info.Basic_X_Resolution),
                                     window(info.WindowLength, info.Basic_Y_Resolution));
    }
}

LONG SDK_VobC::ComputeImageArea(ImageTerritory* territory, ScanAreaPixels& area,
                                const ScannerInquiryInfo& inquiry,
                                const ScanAreaPixelData& /*requested*/, LONG /*reserved*/,
                                LONG resolution, bool /*flag*/, LONG resolution2) {
    // A resolution of 0 means the XResolution tag with its fraction; the truncated wholeRes serves
    // only to turn page pixels back into inches.
    const SDKRatC res = resolution != 0 ? SDKRatC(resolution) : XResolution.GetRational(0);
    const LONG wholeRes = res.ToLong();
    const SDKRatC path = VobScanField::PaperPathInches(inquiry.Basic_X_Resolution);
    const ScannerSizeLimits limits = GetScannerSizeLimits();
    bool margin = Marginmm.GetLong(0) != 0;
    VobScanField::PixelArea placed{};
    // Automatic size drops the margin whether or not a size was detected. Until one is, the window
    // opens to the scanner's greatest size.
    if (TagAutoSize.GetLong(0) != 0) {
        margin = false;
        const SideScanArea& side = m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1];
        if (side.bSizeDetected) {
            placed = WindowAreaAt(m_ScanArea.m_ScanWindowInch, res);
        } else {
            placed = {0, 0, (limits.MaxWidthInch * res).ToLong(),
                      (limits.MaxLengthInch * res).ToLong()};
        }
    } else {
        const bool enabled = IsScanAreaEnabled();
        placed = VobScanField::PlaceOnPage(
            {RequestedInches(XPositionInch, enabled), RequestedInches(YPositionInch, enabled),
             RequestedInches(ImageWidthInch, enabled), RequestedInches(ImageLengthInch, enabled)},
            PageInches(area.lPageWidth, wholeRes), PageInches(area.lPageLength, wholeRes),
            limits.MinWidthInch, limits.MinLengthInch, res);
    }
    // Into the scanner's frame.
    RECT rect{placed.x, placed.y, ScanField::Checked(std::int64_t{placed.x} + placed.width),
              ScanField::Checked(std::int64_t{placed.y} + placed.length)};
    // The rotation works on edges, so the size was turned into right and bottom, with the sums
    // made in 64 bits and passed through Checked in case they leave the range of a LONG.
    ScanField::RotateRect({area.lPageWidth, area.lPageLength}, rect, QorScanOrientation.GetLong(0),
                          1);
    // Size is taken from the edges again because a quarter turn exchanges width and length.
    placed = {rect.left, rect.top, ScanField::Checked(std::int64_t{rect.right} - rect.left),
              ScanField::Checked(std::int64_t{rect.bottom} - rect.top)};

    const LONG m = margin ? VobScanField::MarginPixels(Marginmm.GetLong(0), res, resolution2) : 0;
    const LONG offset = VobScanField::CentringOffset(path, res, area.lMaxWidth);
    const VobScanField::WindowEdges edges = VobScanField::MakeWindow(
        placed, m, offset, (path * res).ToLong(), (limits.MinWidthInch * res).ToLong(),
        (limits.MinLengthInch * res).ToLong());
    territory->ImageXPositionPLUS = 0;
    territory->ImageYPositionPLUS = 0;
    territory->ImageWidthPLUS = edges.Width();
    territory->ImageLengthPLUS = edges.Length();
    return edges.Width();
}

// Unlike ComputeImageArea, this turns the request by DataOrientation, in inches before it is
// placed, measures the page by the area's maximum size, and keeps the window's position as well as
// its size.
LONG SDK_VobC::ComputeTrueImageArea(ImageTerritory* territory, ScanAreaPixels& area,
                                    const ScannerInquiryInfo& inquiry,
                                    const ScanAreaPixelData& /*requested*/, LONG /*reserved*/,
                                    LONG resolution, bool /*flag*/, LONG resolution2) {
    const SDKRatC res = resolution != 0 ? SDKRatC(resolution) : XResolution.GetRational(0);
    const LONG wholeRes = res.ToLong();
    const ScannerSizeLimits limits = GetScannerSizeLimits();
    // The delivered page's orientation, in the opposite sense.
    LONG code = DataOrientation.GetLong(0);
    // The two quarter turns change places and other codes pass unchanged. The else matters: two
    // separate tests would turn 2 into 4 and straight back.
    if (code == 2)
        code = 4;
    else if (code == 4)
        code = 2;
    const bool across = code == 2 || code == 4;
    const bool autoSize = TagAutoSize.GetLong(0) != 0;
    bool margin = Marginmm.GetLong(0) != 0;
    VobScanField::PixelArea placed{};
    if (autoSize) {
        margin = false;
        const SideScanArea& side = m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1];
        const DirectionResult& direction = m_ScanSupport.m_DirectionResult;
        // The direction counts as known when recognition is off, or when it gave a result or a
        // valid angle. A detected size without a known direction falls back on the scan window.
        const bool directionKnown =
            RecognizeDirection.GetLong(0) == 0 || direction.bPresent || direction.bAngleValid;
        if (side.bSizeDetected && directionKnown) {
            if (side.lXResolution <= 0 || side.lYResolution <= 0)
                ThrowVobTerritory(__LINE__, PIX_ERR_PARAM);
            // The detected values are in their own resolution: 1200 pixels at 200 dpi are 6
            // inches, so 1800 at 300 dpi. The check above keeps that divisor positive.
            const auto at = [&res](LONG value, LONG own) {
                return (SDKRatC(value, own) * res).ToLong();
            };
            placed = {at(side.lX, side.lXResolution), at(side.lY, side.lYResolution),
                      at(side.lWidth, side.lXResolution), at(side.lLength, side.lYResolution)};
        } else if (side.bSizeDetected) {
            placed = WindowAreaAt(m_ScanArea.m_ScanWindowInch, res);
        } else {
            placed = {0, 0, area.lMaxWidth, area.lMaxLength};
        }
    } else {
        SDKRatC pageWidth = PageInches(area.lMaxWidth, wholeRes);
        SDKRatC pageLength = PageInches(area.lMaxLength, wholeRes);
        // The request is stated for the delivered page, so on a quarter turn the page's sides are
        // exchanged to match it, and exchanged back after the rotation for placing.
        if (across)
            std::swap(pageWidth, pageLength);
        const bool enabled = IsScanAreaEnabled();
        const SDKRatC x = RequestedInches(XPositionInch, enabled);
        const SDKRatC y = RequestedInches(YPositionInch, enabled);
        const SDKRatC right = x + RequestedInches(ImageWidthInch, enabled);
        const SDKRatC bottom = y + RequestedInches(ImageLengthInch, enabled);
        ScanField::RationalRect rect{};
        ScanField::MakeRationalRect(&rect, x, y, right, bottom);
        // The page grows to hold the request, since turning within a smaller page could give
        // negative edges: a right edge at 10 inches on an 8.5 inch page would land at -1.5.
        const ScanField::RationalSize page{std::max(pageWidth, rect.right),
                                           std::max(pageLength, rect.bottom)};
        ScanField::RotateRationalRect(page, rect, code, 1);
        VobScanField::RationalArea requested{rect.left, rect.top,
                                             ScanField::MakeRational(rect.right - rect.left),
                                             ScanField::MakeRational(rect.bottom - rect.top)};
        if (across)
            std::swap(pageWidth, pageLength);
        placed = VobScanField::PlaceOnPage(requested, pageWidth, pageLength, limits.MinWidthInch,
                                           limits.MinLengthInch, res);
    }
    const SDKRatC path = VobScanField::PaperPathInches(inquiry.Basic_X_Resolution);
    const LONG m = margin ? VobScanField::MarginPixels(Marginmm.GetLong(0), res, resolution2) : 0;
    // Only a requested area with a remembered place of 1 goes uncentred; automatic size is centred
    // whatever the place.
    const LONG offset = autoSize || m_Commands.m_lRememberedDocumentPlace != 1
                            ? VobScanField::CentringOffset(path, res, area.lMaxWidth)
                            : 0;
    const VobScanField::WindowEdges edges = VobScanField::MakeWindow(
        placed, m, offset, (path * res).ToLong(), (limits.MinWidthInch * res).ToLong(),
        (limits.MinLengthInch * res).ToLong());
    territory->TrueImageXPositionPLUS = edges.x0;
    territory->TrueImageYPositionPLUS = edges.y0;
    territory->TrueImageWidthPLUS = edges.Width();
    territory->TrueImageLengthPLUS = edges.Length();
    return edges.Width();
}

SideScanArea SDK_VobC::SizeDetect(LONG reserved, LONG xResolution, LONG yResolution) {
    SDK_DRIVERC::SizeDetect(reserved, xResolution, yResolution);
    // Bound by reference, so the position is written into the stored entry that the territory
    // methods read later; the caller gets a copy of it, and the driver class's own answer is not
    // used.
    SideScanArea& side = m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1];
    VobScanField::PositionFromHardware(side, m_ScanArea.m_HardPaperSizeDetect);
    return side;
}
