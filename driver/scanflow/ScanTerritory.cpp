// The driver class's image territory: the territory with margins and its clipping to the
// scanner's bounds, the territory without margins, the common preparation of the requested area
// and the model-independent forms of the image and true areas (a page centred in the paper
// path), the orientation pass-through and back-side exchange, the scan-area switch and the
// page's rotation angle.
#include "scanflow/ScanTerritory.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "commands/ScannerInformation.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "object/SDK_DRIVERC.h"
#include "scanflow/RationalRectangles.h"
#include "scanflow/TransferPlan.h"

namespace ScanField {

// Rectangles are computed in 64 bits and pass through here on the way back to LONG. A value that
// does not fit ends the computation with a parameter error instead of wrapping round.
LONG Checked(std::int64_t value) {
    if (value < std::numeric_limits<LONG>::min() || value > std::numeric_limits<LONG>::max()) {
        tovex::commands::LogThrowLine("ScanTerritory", __LINE__, PIX_ERR_PARAM);
        throw static_cast<LONG>(PIX_ERR_PARAM);
    }
    return static_cast<LONG>(value);
}

// Intersects the rectangle with its bound. For example, 0 to 100 against a bound of 150 to 200
// first gives left 150 and right 100; the last step raises right to 150, so the width is 0.
void ClipToBound(EdgeRect& rect, const EdgeRect& bound) {
    rect.left = std::max(rect.left, bound.left);
    rect.top = std::max(rect.top, bound.top);
    rect.right = std::min(rect.right, bound.right);
    rect.bottom = std::min(rect.bottom, bound.bottom);
    // A rectangle wholly outside its bound is empty, not of a negative size.
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
}

// Turns position and size into edges. One operand is widened before the addition, so a large
// position plus a large width cannot overflow a LONG.
EdgeRect ImageAreaRect(const ImageTerritory& t) {
    return {t.ImageXPositionPLUS, t.ImageYPositionPLUS,
            std::int64_t{t.ImageXPositionPLUS} + t.ImageWidthPLUS,
            std::int64_t{t.ImageYPositionPLUS} + t.ImageLengthPLUS};
}

EdgeRect TrueAreaRect(const ImageTerritory& t) {
    return {t.TrueImageXPositionPLUS, t.TrueImageYPositionPLUS,
            std::int64_t{t.TrueImageXPositionPLUS} + t.TrueImageWidthPLUS,
            std::int64_t{t.TrueImageYPositionPLUS} + t.TrueImageLengthPLUS};
}

// The reverse of ImageAreaRect and TrueAreaRect. The fields are written one after another, so a
// code thrown by Checked leaves the earlier ones already changed.
void StoreRects(ImageTerritory& t, const EdgeRect& image, const EdgeRect& trueArea) {
    t.ImageXPositionPLUS = Checked(image.left);
    t.ImageYPositionPLUS = Checked(image.top);
    t.ImageWidthPLUS = Checked(image.right - image.left);
    t.ImageLengthPLUS = Checked(image.bottom - image.top);
    t.TrueImageXPositionPLUS = Checked(trueArea.left);
    t.TrueImageYPositionPLUS = Checked(trueArea.top);
    t.TrueImageWidthPLUS = Checked(trueArea.right - trueArea.left);
    t.TrueImageLengthPLUS = Checked(trueArea.bottom - trueArea.top);
}

// Rounds a margin down to whole pixels of the scan resolution and expresses it at the first
// resolution again. A margin of 59 at 300 dpi with a scan at 200 dpi becomes 39 and then 58. A
// second resolution of 0 leaves the margin as it is; the first must not be 0, as it divides.
LONG Requantised(LONG margin, const SDKRatC& resolution, LONG resolution2) {
    if (resolution2 == 0)
        return margin;
    const SDKRatC scan(resolution2);
    const LONG atScan = (SDKRatC(margin) * scan / resolution).ToLong();
    return (SDKRatC(atScan) * resolution / scan).ToLong();
}

}  // namespace ScanField

namespace {

using ScanField::Checked;
using ScanField::EdgeRect;

[[noreturn]] void ThrowScanTerritory(int line, LONG code) {
    tovex::commands::LogThrowLine("ScanTerritory", line, code);
    throw code;
}

// Inches at a resolution, truncated.
LONG AtResolution(const SDKRatC& inches, const SDKRatC& resolution) {
    return (inches * resolution).ToLong();
}

// The caller steps through eight LONGs from here, so ImageTerritory must keep its eight pixel
// fields next to each other with this one first.
LONG* TerritoryWords(ImageTerritory& t) {
    return &t.ImageXPositionPLUS;
}

void LogTerritory(const char* title, LONG resolution, const ImageTerritory& t) {
    DriverLogPrintf("%s @ %d dpi", title, static_cast<int>(resolution));
    DriverLogPrintf("  ImageXPositionPLUS = %d", static_cast<int>(t.ImageXPositionPLUS));
    DriverLogPrintf("  ImageYPositionPLUS = %d", static_cast<int>(t.ImageYPositionPLUS));
    DriverLogPrintf("  ImageWidthPLUS = %d", static_cast<int>(t.ImageWidthPLUS));
    DriverLogPrintf("  ImageLengthPLUS = %d", static_cast<int>(t.ImageLengthPLUS));
    DriverLogPrintf("  TrueImageXPositionPLUS = %d", static_cast<int>(t.TrueImageXPositionPLUS));
    DriverLogPrintf("  TrueImageYPositionPLUS = %d", static_cast<int>(t.TrueImageYPositionPLUS));
    DriverLogPrintf("  TrueImageWidthPLUS = %d", static_cast<int>(t.TrueImageWidthPLUS));
    DriverLogPrintf("  TrueImageLengthPLUS = %d", static_cast<int>(t.TrueImageLengthPLUS));
}

// The log shows an edge beyond 32 bits at the bound (the computation itself refuses it).
void LogEdges(const char* name, const EdgeRect& rect) {
    auto held = [](std::int64_t value) {
        return static_cast<LONG>(std::clamp<std::int64_t>(value, std::numeric_limits<LONG>::min(),
                                                          std::numeric_limits<LONG>::max()));
    };
    RECT logged{held(rect.left), held(rect.top), held(rect.right), held(rect.bottom)};
    ScanField::LogRect(name, logged);
}

}  // namespace

// Takes the territory without margins, widens it to the left and right, and clips it to the
// detected paper or, without one, to the scanner's limits. With a second resolution it does all
// this at that resolution and converts the result. A resolution of 0 stands for the XResolution
// setting.
void SDK_DRIVERC::ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels& area,
                                            LONG marginMm, bool back, LONG resolution,
                                            LONG resolution2, LONG flag) {
    if (territory == nullptr)
        ThrowScanTerritory(__LINE__, PIX_ERR_UNKNOWN);
    const bool log = GetWriteLog() != 0;
    const SDKRatC res = resolution != 0 ? SDKRatC(resolution) : XResolution.GetRational(0);
    const LONG wholeRes = res.ToLong();
    if (log)
        DriverLogPrintf("ImageTerritoryPLUS_Margin computes area at %d dpi (lResolution2 = %d)",
                        static_cast<int>(wholeRes), static_cast<int>(resolution2));
    if (resolution2 != 0) {
        // Quantised to whole pixels at the scan resolution, then expressed at `res`: the page
        // area is scaled in 64 bits (no resolution below one dot per inch divides it).
        if (wholeRes <= 0 || resolution2 < 0)
            ThrowScanTerritory(__LINE__, PIX_ERR_PARAM);
        ScanAreaPixels scaled{};
        // A page 2550 wide at 300 dpi becomes 1700 for a scan at 200 dpi; any remainder is
        // dropped.
        auto scale = [&](LONG value) {
            return Checked(std::int64_t{value} * resolution2 / wholeRes);
        };
        scaled.lPageWidth = scale(area.lPageWidth);
        scaled.lPageLength = scale(area.lPageLength);
        scaled.lMaxWidth = scale(area.lMaxWidth);
        scaled.lMaxLength = scale(area.lMaxLength);
        // Passing 0 as the second resolution makes the inner call take the direct road, so the
        // recursion is one level deep. It works on the scaled copy, so the widths that
        // ImageTerritoryPLUS_Ex writes back do not reach the caller's area here, as they do on the
        // direct road.
        ImageTerritoryPLUS_Margin(territory, scaled, marginMm, back, resolution2, 0, flag);
        LONG* words = TerritoryWords(*territory);
        // Converts each of the eight values back and truncates it: 1701 at 200 dpi becomes 2551 at
        // 300 dpi.
        for (int index = 0; index < 8; ++index)
            words[index] = (SDKRatC(words[index], resolution2) * res).ToLong();
        return;
    }

    // The side follows the driver's current side and not the back argument.
    const SideScanArea& side = m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1];
    // Both are needed: a size detected while TagAutoSize is off is logged but does not bound the
    // area.
    const bool detected = TagAutoSize.GetLong(0) != 0 && side.bSizeDetected;
    ImageTerritoryPLUS_Ex(territory, area, back, wholeRes, true, 0);

    const HardPaperSizeDetect& hard = m_ScanArea.m_HardPaperSizeDetect;
    if (log && side.bSizeDetected) {
        DriverLogPrintf("m_HardPaperSizeDetect is (%d,%d)-(%d,%d) @ %d dpi",
                        static_cast<int>(AtResolution(hard.UpperLeftX, res)),
                        static_cast<int>(AtResolution(hard.UpperLeftY, res)),
                        static_cast<int>(AtResolution(hard.UpperLeftX + hard.Width, res)),
                        static_cast<int>(AtResolution(hard.UpperLeftY + hard.Length, res)),
                        static_cast<int>(wholeRes));
        DriverLogPrintf("lpScanArea is (%d,%d)-(%d,%d) @ %d dpi", static_cast<int>(side.lX),
                        static_cast<int>(side.lY), static_cast<int>(side.lX + side.lWidth),
                        static_cast<int>(side.lY + side.lLength),
                        static_cast<int>(side.lXResolution));
    }
    // Millimetres become inches as a fraction over 254, which avoids rounding before the
    // resolution is applied: 5 mm at 300 dpi is 50/254 * 300, truncated to 59.
    const LONG marginX = AtResolution(SDKRatC(Checked(std::int64_t{marginMm} * 10), 254), res);
    EdgeRect rectArea = ScanField::ImageAreaRect(*territory);
    EdgeRect rectTrueArea = ScanField::TrueAreaRect(*territory);
    if (log) {
        LogEdges("rectArea", rectArea);
        LogEdges("rectTrueArea", rectTrueArea);
        DriverLogPrintf("iMarginPlusX=%d, iMarginPlusY=%d", static_cast<int>(marginX), 0);
    }
    const LONG angle = GetRotationAngle(true);
    // The margin is added across the page only; top and bottom stay, which is why the log reports
    // a Y margin of 0.
    for (EdgeRect* rect : {&rectArea, &rectTrueArea}) {
        rect->left -= marginX;
        rect->right += marginX;
    }

    EdgeRect rectAreaMax{};
    EdgeRect rectTrueAreaMax{};
    if (detected) {
        const LONG x = AtResolution(hard.UpperLeftX, res);
        const LONG y = AtResolution(hard.UpperLeftY, res);
        const LONG w = AtResolution(hard.Width, res);
        const LONG l = AtResolution(hard.Length, res);
        RECT bound{x, y, Checked(std::int64_t{x} + w), Checked(std::int64_t{y} + l)};
        // Copied before the rotation, because RotateRectByAngle changes the bound in place: the
        // true area is held to the paper as detected, the image area to the paper as turned.
        rectTrueAreaMax = {bound.left, bound.top, bound.right, bound.bottom};
        ScanField::RotateRectByAngle({w, l}, bound, angle);
        rectAreaMax = {bound.left, bound.top, bound.right, bound.bottom};
        std::int64_t dx = 0;
        std::int64_t dy = 0;
        // Moves the turned bound without changing its size. Method 2 puts its top left corner at
        // 0,0; otherwise, with a guide, the corner goes to minus the scan window's position. In
        // the remaining case it stays where the rotation left it.
        if (TagAutoSizeMedthod.GetLong(0) == 2) {
            dx = -rectAreaMax.left;
            dy = -rectAreaMax.top;
        } else if (side.bGuide) {
            const ScanWindowInches& window = m_ScanArea.m_ScanWindowInch;
            dx = -(rectAreaMax.left + AtResolution(window.XPosition, res));
            dy = -(rectAreaMax.top + AtResolution(window.YPosition, res));
        }
        rectAreaMax = {rectAreaMax.left + dx, rectAreaMax.top + dy, rectAreaMax.right + dx,
                       rectAreaMax.bottom + dy};
    } else {
        const ScannerSizeLimits limits = GetScannerSizeLimits();
        const std::int64_t m2 = AtResolution(SDKRatC(m_ScanArea.m_lMarginmmMaximum * 10, 254), res);
        const std::int64_t maxW = AtResolution(limits.MaxWidthInch, res);
        const std::int64_t maxL = AtResolution(limits.MaxLengthInch, res);
        // The true area's left edge before the margin was added. The image bound is shifted by it,
        // so the image is measured from that edge: with 100 here and a scanner width of 2550, the
        // bound runs from -100 to 2450.
        const std::int64_t t = territory->TrueImageXPositionPLUS;
        rectAreaMax = {-t, -m2, maxW - t, maxL + 2 * m2};
        rectTrueAreaMax = {0, -m2, maxW, maxL + m2};
    }
    if (log) {
        LogEdges("rectArea", rectArea);
        LogEdges("rectTrueArea", rectTrueArea);
        LogEdges("rectAreaMax", rectAreaMax);
        LogEdges("rectTrueAreaMax", rectTrueAreaMax);
    }
    ScanField::ClipToBound(rectArea, rectAreaMax);
    ScanField::ClipToBound(rectTrueArea, rectTrueAreaMax);
    const std::int64_t trueWidth = rectTrueArea.right - rectTrueArea.left;
    // After clipping, the image may still be wider than the true area it is cut from. The right
    // edge gives way and the left edge keeps its place.
    if (rectArea.right - rectArea.left > trueWidth)
        rectArea.right = rectArea.left + trueWidth;
    ScanField::StoreRects(*territory, rectArea, rectTrueArea);
    // For detected paper the image takes the size of the true area but keeps its own position.
    if (detected) {
        territory->ImageWidthPLUS = territory->TrueImageWidthPLUS;
        territory->ImageLengthPLUS = territory->TrueImageLengthPLUS;
    }
    if (log)
        LogTerritory("ImageTerritoryPLUS_Margin", wholeRes, *territory);
}

// The territory without margins of its own, adjusted for two settings: deskew moves both areas to
// 0,0 with their sizes kept, and automatic size by method 1 gives the image the true area's size
// once a size was detected.
void SDK_DRIVERC::ImageTerritoryPLUS(ImageTerritory* territory, ScanAreaPixels& area, bool back,
                                     bool /*flag*/, LONG resolution) {
    ImageTerritoryPLUS_Ex(territory, area, back, resolution, true, 0);
    if (QorDeskew.GetLong(0) != 0) {
        territory->ImageXPositionPLUS = 0;
        territory->ImageYPositionPLUS = 0;
        territory->TrueImageXPositionPLUS = 0;
        territory->TrueImageYPositionPLUS = 0;
    }
    const SideScanArea& side = m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1];
    if (TagAutoSize.GetLong(0) != 0 && TagAutoSizeMedthod.GetLong(0) == 1 && side.bSizeDetected) {
        territory->ImageWidthPLUS = territory->TrueImageWidthPLUS;
        territory->ImageLengthPLUS = territory->TrueImageLengthPLUS;
    }
}

// Prepares the requested area once and lets the two area steps fill the territory, which is
// cleared first. Both steps receive the same inquiry data and the same request, so their results
// belong together.
void SDK_DRIVERC::ImageTerritoryPLUS_Ex(ImageTerritory* territory, ScanAreaPixels& area,
                                        bool /*back*/, LONG resolution, bool flag,
                                        LONG resolution2) {
    if (territory == nullptr)
        ThrowScanTerritory(__LINE__, PIX_ERR_UNKNOWN);
    const SDKRatC res = resolution != 0 ? SDKRatC(resolution) : XResolution.GetRational(0);
    *territory = {};
    ScannerInquiryInfo inquiry{};
    Inquiry(&inquiry, false);

    // The requested area, all four at the X resolution; every window then carries it.
    const bool enabled = IsScanAreaEnabled();
    // While the scan area is switched off, the tags' disabled values are used, so a stored window
    // does not limit the page.
    auto requestedInches = [enabled](SDKTagBaseC& tag) {
        return enabled ? tag.GetRational(0) : tag.GetDisabledRational();
    };
    ScanAreaPixelData requested;
    requested.lXPosition = AtResolution(requestedInches(XPositionInch), res);
    requested.lYPosition = AtResolution(requestedInches(YPositionInch), res);
    requested.lWidth = AtResolution(requestedInches(ImageWidthInch), res);
    requested.lLength = AtResolution(requestedInches(ImageLengthInch), res);
    // Comes after the request was read and copies the first window's own values, not the disabled
    // ones, to the other windows.
    for (SDKTagBaseC* tag :
         {static_cast<SDKTagBaseC*>(&XPositionInch), static_cast<SDKTagBaseC*>(&YPositionInch),
          static_cast<SDKTagBaseC*>(&ImageWidthInch), static_cast<SDKTagBaseC*>(&ImageLengthInch)})
        tag->SetRationalAll(tag->GetRational(0));

    const LONG wholeRes = res.ToLong();
    const LONG trueWidth =
        ComputeTrueImageArea(territory, area, inquiry, requested, 0, wholeRes, flag, resolution2);
    const LONG imageWidth =
        ComputeImageArea(territory, area, inquiry, requested, 0, wholeRes, flag, resolution2);
    // Written only after both steps have run, as each reads the caller's area. The returned widths
    // include both margins, so a caller that passes the same area again starts from the widened
    // values.
    area.lMaxWidth = trueWidth;
    area.lPageWidth = imageWidth;
    if (GetWriteLog() != 0)
        LogTerritory("ImageTerritoryPLUS_Ex", wholeRes, *territory);
}

namespace {

// What both model-independent area steps share: the settings' X resolution, the step's own
// resolution and its dots per 100 mm, the paper path's width at the X resolution, the scanner's
// limits and how the page lies.
struct AreaBasis {
    SDKRatC xRes;
    LONG resolution = 0;
    std::int64_t dotsPer100mm = 0;
    std::int64_t pathWidth = 0;
    ScannerSizeLimits limits{};
    bool rotated = false;
    bool exchangeLimits = false;
};

AreaBasis BasisOf(SDK_DRIVERC& driver, const ScannerInquiryInfo& inquiry, LONG resolution) {
    AreaBasis basis;
    basis.xRes = driver.XResolution.GetRational(0);
    basis.resolution = resolution != 0 ? resolution : basis.xRes.ToLong();
    // The paper path's width below is divided by this value, so a scanner that reports 0 is
    // refused with a code of its own.
    if (inquiry.Basic_X_Resolution == 0)
        ThrowScanTerritory(__LINE__, PIX_ERR_BAD_BASIC_RESOLUTION);
    if (basis.resolution <= 0)
        ThrowScanTerritory(__LINE__, PIX_ERR_PARAM);
    // Counting dots per 100 mm keeps two more digits than dots per millimetre would in whole
    // numbers: 300 dpi gives 1181, so a 10 mm margin is 118 dots.
    basis.dotsPer100mm = std::int64_t{basis.resolution} * 1000 / 254;
    basis.pathWidth =
        std::int64_t{basis.xRes.ToLong()} * ScanField::PaperPathUnits / inquiry.Basic_X_Resolution;
    basis.limits = driver.GetScannerSizeLimits();
    basis.rotated = driver.TagRotationPage.GetLong(0) != 0;
    const LONG orientation = driver.ScanOrientation.GetLong(0);
    // Decides only whether the largest width and length change places; with a scan orientation of
    // 2 or 4 they do not. The smallest sizes follow the rotation alone.
    basis.exchangeLimits = basis.rotated && orientation != 2 && orientation != 4;
    return basis;
}

}  // namespace

// Centres the page in the paper path, adds the request's offset and the margin, and holds the size
// between the scanner's limits. Returns the page width with both margins, which
// ImageTerritoryPLUS_Ex stores in the area.
LONG SDK_DRIVERC::ComputeImageArea(ImageTerritory* territory, ScanAreaPixels& area,
                                   const ScannerInquiryInfo& inquiry,
                                   const ScanAreaPixelData& requested, LONG /*reserved*/,
                                   LONG resolution, bool /*flag*/, LONG resolution2) {
    const AreaBasis basis = BasisOf(*this, inquiry, resolution);
    const SDKRatC& xRes = basis.xRes;
    const SDKRatC yRes = YResolution.GetRational(0);
    const LONG r = basis.resolution;
    const std::int64_t dpmm = basis.dotsPer100mm;
    const std::int64_t pathW = basis.pathWidth;
    const ScannerSizeLimits& limits = basis.limits;
    const bool rotated = basis.rotated;
    const bool exchangeLimits = basis.exchangeLimits;

    // Automatic size works without a margin here, since the detected paper sets the size.
    LONG m = TagAutoSize.GetLong(0) != 0 ? 0 : Checked(Marginmm.GetLong(0) * dpmm / 100);
    m = ScanField::Requantised(m, SDKRatC(r), resolution2);
    const std::int64_t maxW =
        AtResolution(exchangeLimits ? limits.MaxLengthInch : limits.MaxWidthInch, xRes);
    const std::int64_t maxL =
        AtResolution(exchangeLimits ? limits.MaxWidthInch : limits.MaxLengthInch, yRes);
    // The document is fed centred in the paper path.
    const std::int64_t page = rotated ? area.lPageLength : area.lPageWidth;
    // With a path of 2600, a page of 2550, no offset and a margin of 59, this is 1300 - 1275 - 59
    // = -34. A negative start is kept, unlike in ComputeTrueImageArea.
    const std::int64_t x0 = pathW / 2 - page / 2 + requested.lXPosition - m;
    const std::int64_t x1 = x0 + requested.lWidth + 2 * std::int64_t{m};
    const std::int64_t y0 = std::int64_t{requested.lYPosition} - m;
    const std::int64_t y1 = y0 + requested.lLength + 2 * std::int64_t{m};
    // The scanner states its smallest size both in pixels and in inches; the larger of the two
    // counts at this resolution.
    const std::int64_t minW = rotated
                                  ? std::max<std::int64_t>(limits.lMinLengthPixels,
                                                           AtResolution(limits.MinLengthInch, xRes))
                                  : std::max<std::int64_t>(limits.lMinWidthPixels,
                                                           AtResolution(limits.MinWidthInch, xRes));
    const std::int64_t minL =
        rotated ? std::max<std::int64_t>(limits.lMinWidthPixels,
                                         AtResolution(limits.MinWidthInch, yRes))
                : std::max<std::int64_t>(limits.lMinLengthPixels,
                                         AtResolution(limits.MinLengthInch, yRes));
    territory->ImageXPositionPLUS = Checked(x0);
    territory->ImageYPositionPLUS = Checked(y0);
    // The minimum is applied last, so it wins if the two limits contradict each other. Only the
    // size is changed; the position stays as computed.
    territory->ImageWidthPLUS = Checked(std::max(std::min(x1 - x0, maxW), minW));
    territory->ImageLengthPLUS = Checked(std::max(std::min(y1 - y0, maxL), minL));
    return Checked(std::int64_t{area.lPageWidth} + 2 * std::int64_t{m});
}

// Works like ComputeImageArea, but divides the margin and the largest sizes by the page's share of
// the scanner's page, centres the requested width instead of the page, and does not let the area
// start before 0.
LONG SDK_DRIVERC::ComputeTrueImageArea(ImageTerritory* territory, ScanAreaPixels& area,
                                       const ScannerInquiryInfo& inquiry,
                                       const ScanAreaPixelData& requested, LONG /*reserved*/,
                                       LONG resolution, bool /*flag*/, LONG resolution2) {
    const AreaBasis basis = BasisOf(*this, inquiry, resolution);
    const SDKRatC& xRes = basis.xRes;
    const LONG r = basis.resolution;
    const std::int64_t dpmm = basis.dotsPer100mm;
    const std::int64_t pathW = basis.pathWidth;
    const ScannerSizeLimits& limits = basis.limits;
    const bool rotated = basis.rotated;
    const bool exchangeLimits = basis.exchangeLimits;

    SDKRatC pageWidth;
    SDKRatC pageLength;
    PageSize.GetPageDimensions(false, &pageWidth, &pageLength);
    SDKRatC maxWidth;
    SDKRatC maxLength;
    GetScannerMaximum(&maxWidth, &maxLength);
    // GetScannerMaximum may already have turned the page. Its length equal to the page's width
    // shows that it has, and a second exchange would undo it.
    if (rotated && pageWidth != maxLength)
        std::swap(maxWidth, maxLength);
    // The page's share of the scanner's largest page: neither may be without width.
    const SDKRatC page = rotated ? pageLength : pageWidth;
    // The share is formed by dividing by the first value and is itself a divisor below, so a zero
    // in either would end in a division by zero.
    if (maxWidth.Numerator() == 0 || page.Numerator() == 0)
        ThrowScanTerritory(__LINE__, PIX_ERR_PARAM);
    // For an unrotated page of 8.5 by 11 inches the share is 1 while GetScannerMaximum returns the
    // same page. With a DataOrientation of 2 it returns 11 by 8.5, the share is 8.5/11, and a
    // margin of 118 grows to 152.
    const SDKRatC s = page / maxWidth;

    LONG m = (SDKRatC(Checked(Marginmm.GetLong(0) * dpmm / 100)) / s).ToLong();
    m = ScanField::Requantised(m, SDKRatC(r), resolution2);
    const std::int64_t maxW =
        (SDKRatC(AtResolution(exchangeLimits ? limits.MaxLengthInch : limits.MaxWidthInch, xRes)) /
         s)
            .ToLong();
    const std::int64_t maxL =
        (SDKRatC(AtResolution(exchangeLimits ? limits.MaxWidthInch : limits.MaxLengthInch, xRes)) /
         s)
            .ToLong();
    std::int64_t x0 = pathW / 2 - requested.lWidth / 2 + requested.lXPosition - m;
    const std::int64_t x1 = x0 + requested.lWidth + 2 * std::int64_t{m};
    std::int64_t y0 = std::int64_t{requested.lYPosition} - m;
    const std::int64_t y1 = std::int64_t{requested.lYPosition} + m + requested.lLength;
    // Done after the right edge was computed from the unclipped start, so the part before 0 is cut
    // off and not moved. With a path of 2600, a request of 2550 and a margin of 59, the edges -34
    // and 2634 become 0 and 2634, and the width is 2634 instead of 2668.
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    const std::int64_t minW = std::max<std::int64_t>(
        rotated ? limits.lMinLengthPixels : limits.lMinWidthPixels,
        AtResolution(rotated ? limits.MinLengthInch : limits.MinWidthInch, xRes));
    const std::int64_t minL = std::max<std::int64_t>(
        rotated ? limits.lMinWidthPixels : limits.lMinLengthPixels,
        AtResolution(rotated ? limits.MinWidthInch : limits.MinLengthInch, xRes));
    territory->TrueImageXPositionPLUS = Checked(x0);
    territory->TrueImageYPositionPLUS = Checked(y0);
    territory->TrueImageWidthPLUS = Checked(std::max(std::min(x1 - x0, maxW), minW));
    territory->TrueImageLengthPLUS = Checked(std::max(std::min(y1 - y0, maxL), minL));
    return Checked(std::int64_t{area.lMaxWidth} + 2 * std::int64_t{m});
}

LONG SDK_DRIVERC::PassThroughValue(LONG value, bool) {
    return value;
}

// Exchanges the codes 2 and 4 for the back side when DuplexOrientation is 1. Other codes and the
// front side pass unchanged, and applying it twice gives the first code again.
LONG SDK_DRIVERC::AdjustBackOrientation(LONG code) {
    if (m_ScanSupport.m_bQor_Front || DuplexOrientation.GetLong(0) != 1)
        return code;
    if (code == 2)
        return 4;
    if (code == 4)
        return 2;
    return code;
}

// Tells ImageTerritoryPLUS_Ex whether the window's own position and size count. Automatic size and
// direction recognition switch them off, and so does a spread size with ScanningSide and blank
// skip both at 0.
bool SDK_DRIVERC::IsScanAreaEnabled() {
    if (!m_ScanArea.m_bScanAreaOffered)
        return false;
    const bool spreadOneSide = TagSpreadSize.GetLong(0) != 0 && ScanningSide.GetLong(0) == 0 &&
                               TagBlankSkip.GetLong(0) == 0;
    return TagAutoSize.GetLong(0) == 0 && RecognizeDirection.GetLong(0) == 0 && !spreadOneSide;
}

LONG SDK_DRIVERC::GetRotationAngle(bool useRecognition) {
    const DirectionResult& direction = m_ScanSupport.m_DirectionResult;
    // The correction is the opposite turn of the recognised angle, brought into 0 to 359: 90 gives
    // 270 and 0 gives 0. The second remainder is needed because C++ keeps the sign: an angle of
    // 450 gives -90 first, then 270.
    if (useRecognition && RecognizeDirection.GetLong(0) != 0 && direction.bPresent &&
        direction.bAngleValid)
        return ((360 - direction.lAngle) % 360 + 360) % 360;
    // Reached when there is no usable recognition result: the orientation setting decides, except
    // during a bar-code entry, whose angle is then 0.
    if (useRecognition && !m_ScanFlow.m_bBarcodeMode)
        return ScanField::RotationCodeToDegrees(QorScanOrientation.GetLong(0));
    return 0;
}

ScannerSizeLimits SDK_DRIVERC::GetScannerSizeLimits() {
    const SDKCapabilitiesC& capabilities = Capabilities();
    ScannerSizeLimits limits;
    limits.lMinWidthPixels = capabilities.m_lMinWidthPixels;
    limits.MinWidthInch = capabilities.m_MinWidth;
    limits.MaxWidthInch = capabilities.m_MaxWidth;
    limits.lMinLengthPixels = capabilities.m_lMinLengthPixels;
    limits.MinLengthInch = capabilities.m_MinLength;
    limits.MaxLengthInch = capabilities.m_MaxLength;
    return limits;
}

// The page the page-size geometry records for the current size: its width and length (the
// scan orientation's exchange included), turned when the page is rotated (the rotation unit
// inverts that for a scan orientation of 2 or 4).
void SDK_DRIVERC::GetScannerMaximum(SDKRatC* width, SDKRatC* length) {
    constexpr LONG RotationUnit = 0x8;
    SDKRatC w;
    SDKRatC l;
    PageSize.GetPageDimensions(false, &w, &l);
    bool rotated = TagRotationPage.GetLong(0) != 0;
    const LONG scanOrientation = ScanOrientation.GetLong(0);
    if ((OptionUnit.GetLong(0) & RotationUnit) != 0 &&
        (scanOrientation == 2 || scanOrientation == 4))
        rotated = !rotated;
    if (rotated)
        std::swap(w, l);
    // A second exchange that can cancel the first: a page of 8.5 by 11 inches, turned by the
    // rotation and then by a DataOrientation of 2, comes out as 8.5 by 11 again.
    const LONG data = DataOrientation.GetLong(0);
    if (data == 2 || data == 4)
        std::swap(w, l);
    // Either pointer may be null when the caller wants one dimension only.
    if (width != nullptr)
        *width = w;
    if (length != nullptr)
        *length = l;
}
