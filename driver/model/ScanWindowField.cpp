// The Tovex's scan field: the placement of a requested area on the page, the margin, the centring
// in the paper path and the window's limits, and the flatbed's finishing of a territory.
#include "model/ScanWindowField.h"

#include <algorithm>
#include <cstdint>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "scanflow/RationalRectangles.h"
#include "scanflow/ScanTerritory.h"
#include "scanflow/TransferPlan.h"

namespace VobScanField {

namespace {

// A 64-bit result brought into 32 bits (the geometry never gets near the bounds; a value that
// would is held at them instead of wrapping).
LONG Saturated(std::int64_t value) {
    return static_cast<LONG>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

SDKRatC Difference(const SDKRatC& a, const SDKRatC& b) {
    return ScanField::MakeRational(a - b);
}

SDKRatC Sum(const SDKRatC& a, const SDKRatC& b) {
    return ScanField::MakeRational(a + b);
}

}  // namespace

PixelArea PlaceOnPage(RationalArea area, const SDKRatC& pageWidth, const SDKRatC& pageLength,
                      const SDKRatC& minWidth, const SDKRatC& minLength,
                      const SDKRatC& resolution) {
    const SDKRatC zero(0);
    // The last left edge at which a minimum-sized area still fits: an 8.5-inch page and a 1-inch
    // minimum give 7.5.
    const SDKRatC lastX = Difference(pageWidth, minWidth);
    const SDKRatC lastY = Difference(pageLength, minLength);
    if (area.x < zero)
        area.x = zero;
    if (area.x > lastX)
        area.x = lastX;
    if (area.y < zero)
        area.y = zero;
    if (area.y > lastY)
        area.y = lastY;
    // Past the page's edge: moved back, the size kept.
    if (Sum(area.x, area.width) > pageWidth) {
        area.x = Difference(pageWidth, area.width);
        if (area.x < zero)
            area.x = zero;
    }
    if (Sum(area.y, area.length) > pageLength) {
        area.y = Difference(pageLength, area.length);
        if (area.y < zero)
            area.y = zero;
    }
    // Raising the size can wait until here: the position was held at the last minimum-sized place
    // and the step above only moves it towards 0, so on a page no smaller than the minimum the
    // raised area still ends on the page.
    if (area.width < minWidth)
        area.width = minWidth;
    if (area.length < minLength)
        area.length = minLength;
    // Position and size are truncated separately, so their sum can fall a pixel short of the
    // truncated far edge: 1.5 and 1.5 pixels become 1 and 1, not 3 together.
    return {(area.x * resolution).ToLong(), (area.y * resolution).ToLong(),
            (area.width * resolution).ToLong(), (area.length * resolution).ToLong()};
}

LONG MarginPixels(LONG marginMm, const SDKRatC& resolution, LONG resolution2) {
    if (marginMm == 0)
        return 0;
    // An inch is 25.4 mm, hence 10 / 254. The division comes last to keep precision: 5 mm at 300
    // dpi is 15000 / 254, so 59 pixels.
    const LONG margin = Saturated(std::int64_t{marginMm} * 10 * resolution.ToLong() / 254);
    return ScanField::Requantised(margin, resolution, resolution2);
}

SDKRatC PaperPathInches(LONG basicXResolution) {
    // The resolution becomes the denominator below, so 0 must be refused first. The cast fixes the
    // thrown type as LONG, which a handler has to match exactly.
    if (basicXResolution == 0) {
        tovex::commands::LogThrowLine("ScanWindowField", __LINE__, PIX_ERR_BAD_BASIC_RESOLUTION);
        throw static_cast<LONG>(PIX_ERR_BAD_BASIC_RESOLUTION);
    }
    return ScanField::MakeRational(SDKRatC(ScanField::PaperPathUnits, basicXResolution));
}

LONG CentringOffset(const SDKRatC& pathInches, const SDKRatC& resolution, LONG pageWidthPixels) {
    // Half of what the page leaves free, truncated only after the division: 5102.5 path pixels and
    // a 2550-pixel page give 1276.25, so 1276. A page wider than the path gives a negative shift.
    return ((pathInches * resolution - SDKRatC(pageWidthPixels)) / SDKRatC(2)).ToLong();
}

WindowEdges MakeWindow(const PixelArea& area, LONG margin, LONG offset, LONG pathPixels,
                       LONG minWidthPixels, LONG minLengthPixels) {
    std::int64_t x0 = std::int64_t{area.x} - margin + offset;
    const std::int64_t y0 = std::int64_t{area.y} - margin;
    // Built from the unclamped left edge, so that raising x0 to 0 does not push the right edge
    // outwards. Area x 10, width 100, margin 20 and offset 0 give -10 to 110, then 0 to 110.
    std::int64_t x1 =
        std::int64_t{area.x} - margin + area.width + 2 * std::int64_t{margin} + offset;
    std::int64_t y1 = y0 + area.length + 2 * std::int64_t{margin};
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min<std::int64_t>(x1, pathPixels);
    // Tested after the clamps, since either of them may have narrowed the window.
    if (x1 - x0 < minWidthPixels)
        x1 = x0 + minWidthPixels;
    if (y1 - y0 < minLengthPixels)
        y1 = y0 + minLengthPixels;
    return {Saturated(x0), Saturated(y0), Saturated(x1), Saturated(y1)};
}

void TrimForFlatbed(ImageTerritory& territory, LONG maxWidth, LONG maxLength) {
    // The overshoot counts twice because the margin was added on both sides: position -20 with
    // width 140 becomes position 0 with width 100.
    if (territory.TrueImageXPositionPLUS < 0) {
        territory.TrueImageWidthPLUS =
            Saturated(std::max<std::int64_t>(std::int64_t{territory.TrueImageWidthPLUS} +
                                                 2 * std::int64_t{territory.TrueImageXPositionPLUS},
                                             0));
        territory.ImageWidthPLUS = territory.TrueImageWidthPLUS;
        territory.TrueImageXPositionPLUS = 0;
    }
    if (territory.TrueImageYPositionPLUS < 0) {
        territory.TrueImageLengthPLUS =
            Saturated(std::max<std::int64_t>(std::int64_t{territory.TrueImageLengthPLUS} +
                                                 2 * std::int64_t{territory.TrueImageYPositionPLUS},
                                             0));
        territory.ImageLengthPLUS = territory.TrueImageLengthPLUS;
        territory.TrueImageYPositionPLUS = 0;
    }
    // Comes after the trimming, which may just have copied the true size into the image size. The
    // true size itself is not limited here.
    territory.ImageWidthPLUS = std::min(territory.ImageWidthPLUS, maxWidth);
    territory.ImageLengthPLUS = std::min(territory.ImageLengthPLUS, maxLength);
}

PixelArea DetectedAreaAt(const SideScanArea& side, LONG resolution) {
    if (side.lXResolution <= 0 || side.lYResolution <= 0) {
        tovex::commands::LogThrowLine("ScanWindowField", __LINE__, PIX_ERR_PARAM);
        throw static_cast<LONG>(PIX_ERR_PARAM);
    }
    // Multiplies before dividing so that no fraction is lost early: 1700 pixels at 200 dpi become
    // 2550 at 300.
    auto at = [resolution](LONG value, LONG own) {
        return Saturated(std::int64_t{value} * resolution / own);
    };
    return {at(side.lX, side.lXResolution), at(side.lY, side.lYResolution),
            at(side.lWidth, side.lXResolution), at(side.lLength, side.lYResolution)};
}

void PositionFromHardware(SideScanArea& side, const HardPaperSizeDetect& hardware) {
    side.lX = (hardware.UpperLeftX * SDKRatC(side.lXResolution)).ToLong();
    side.lY = (hardware.UpperLeftY * SDKRatC(side.lYResolution)).ToLong();
    side.bSizeDetected = false;
}

}  // namespace VobScanField
