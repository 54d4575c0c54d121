// The page-quality measures: the sheet rendered, the steps run, the page measured.
#include "PageQuality.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ContentBounds.h"
#include "InkCount.h"
#include "PageDeskew.h"
#include "PunchHoles.h"
#include "SheetImage.h"

namespace tovex::quality {

namespace {

// Sheet sizes and hole positions come in 1/1200 inch, so multiplying by dpi / 1200 gives pixels: a
// width of 10200 at 300 dpi is 2550 pixels.
constexpr double kUnitsAnInch = 1200;
constexpr double kMillimetresAnInch = 25.4;

double Degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

// Where along a line the grey crosses `level` between samples `dark` (below) and `light`, as
// a fraction of the step from the dark one.
double Crossing(std::uint8_t dark, std::uint8_t light, int level) {
    // Equal samples would make the division below 0 / 0, so they give the midpoint. Otherwise dark
    // 28 and light 228 at level 128 give 100 / 200 = 0.5, and dark 0 with light 200 gives 0.64.
    if (light <= dark)
        return 0.5;
    return std::clamp((level - double(dark)) / (double(light) - dark), 0.0, 1.0);
}

// The slope of the least-squares line through (t, v): dv/dt.
std::optional<double> Slope(const std::vector<double>& t, const std::vector<double>& v) {
    // `v` is read by the size of `t`, so it needs at least as many entries.
    const std::size_t n = t.size();
    if (n < 2)
        return std::nullopt;
    double meanT = 0, meanV = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meanT += t[i];
        meanV += v[i];
    }
    // Both series are centred on their means, so the fitted line needs no intercept. For t = 0, 1,
    // 2 and v = 5, 5.5, 6 the covariance sum is 1 and the variance sum 2: a slope of 0.5.
    meanT /= double(n);
    meanV /= double(n);
    double covariance = 0, variance = 0;
    for (std::size_t i = 0; i < n; ++i) {
        covariance += (t[i] - meanT) * (v[i] - meanV);
        variance += (t[i] - meanT) * (t[i] - meanT);
    }
    // Points that all share one t have no slope, and would divide by zero.
    if (variance == 0)
        return std::nullopt;
    return covariance / variance;
}

// What the judge divides a page's dots by: its resolution's whole hundreds.
double JudgeDivisor(unsigned dpi) {
    // Integer division drops the remainder before the conversion: 250 dpi gives 2, not 2.5. The
    // resolution must be at least 100, or the divisor is 0.
    return static_cast<double>(dpi / 100);
}

}  // namespace

GreyPage FeederPage(const sim::NamedSheet& sheet, unsigned dpi, std::int32_t margin) {
    GreyPage page;
    const auto boxWidth =
        static_cast<std::int32_t>(std::lround(sheet.sheet.width * dpi / kUnitsAnInch));
    const auto boxLength =
        static_cast<std::int32_t>(std::lround(sheet.sheet.length * dpi / kUnitsAnInch));
    page.width = boxWidth + 2 * margin;
    page.height = boxLength + 2 * margin;
    // The whole page starts as backing. The loops below write only inside the sheet's box, so the
    // margin keeps this value.
    page.grey.assign(static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height),
                     sim::Grey8(sim::kFeederBacking));
    const sim::SheetImage& front = *sheet.sheet.front;
    // Takes coordinates on the sheet's box and adds the margin, so (0, 0) is the box's corner and
    // not the page's.
    auto at = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
        return page
            .grey[static_cast<std::size_t>(y + margin) * static_cast<std::size_t>(page.width) +
                  static_cast<std::size_t>(x + margin)];
    };
    // Each pixel's centre first; then, where a pixel differs from a neighbour, its area: the
    // mean of kSubsamples by kSubsamples points, as a sensor's pixel sees an edge crossing it.
    for (std::int32_t y = 0; y < boxLength; ++y)
        for (std::int32_t x = 0; x < boxWidth; ++x)
            at(x, y) = sim::Grey8(front.Pixel(x, y, dpi, dpi));
    // The second pass overwrites page.grey, so it compares neighbours on this copy. Read from the
    // page itself, a pixel already averaged would differ from its neighbour and make that one look
    // like an edge too.
    const std::vector<std::uint8_t> centres = page.grey;
    auto centre = [&](std::int32_t x, std::int32_t y) {
        return centres[static_cast<std::size_t>(y + margin) * static_cast<std::size_t>(page.width) +
                       static_cast<std::size_t>(x + margin)];
    };
    constexpr int kSubsamples = 4;
    for (std::int32_t y = 0; y < boxLength; ++y)
        for (std::int32_t x = 0; x < boxWidth; ++x) {
            const std::uint8_t own = centre(x, y);
            // Neighbours outside the box are not compared, so the backing in the margin does not
            // by itself make a border pixel an edge.
            const bool edge = (x > 0 && centre(x - 1, y) != own) ||
                              (x + 1 < boxWidth && centre(x + 1, y) != own) ||
                              (y > 0 && centre(x, y - 1) != own) ||
                              (y + 1 < boxLength && centre(x, y + 1) != own);
            if (!edge)
                continue;
            // The sheet is sampled as if at four times the resolution: pixel 10 covers samples 40
            // to 43 each way. Sixteen samples of at most 255 add up to 4080 at most.
            unsigned sum = 0;
            for (int j = 0; j < kSubsamples; ++j)
                for (int i = 0; i < kSubsamples; ++i)
                    sum += sim::Grey8(front.Pixel(std::int64_t{x} * kSubsamples + i,
                                                  std::int64_t{y} * kSubsamples + j,
                                                  dpi * kSubsamples, dpi * kSubsamples));
            // Adding half the divisor rounds to nearest: six samples of 255 and ten of 0 give
            // (1530 + 8) / 16 = 96.
            at(x, y) = static_cast<std::uint8_t>((sum + kSubsamples * kSubsamples / 2) /
                                                 (kSubsamples * kSubsamples));
        }
    return page;
}

std::optional<double> PaperSkew(const GreyPage& page) {
    constexpr int kLevel = 128;
    // The rows that show paper, and the paper's first and last row.
    std::int32_t first = -1, last = -1;
    for (std::int32_t y = 0; y < page.height; ++y)
        for (std::int32_t x = 0; x < page.width; ++x)
            if (page.At(x, y) >= kLevel) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    if (first < 0)
        return std::nullopt;
    const std::int32_t rows = last - first + 1;
    std::vector<double> leftRows, leftEdges, rightRows, rightEdges;
    // On a turned sheet the rows near the top and bottom can meet a short edge first, which would
    // bend the fit, so a fifth is left out at each end. Paper on rows 100 to 1099 is measured on
    // rows 300 to 899.
    for (std::int32_t y = first + rows / 5; y <= last - rows / 5; ++y) {
        std::int32_t x = 0;
        while (x < page.width && page.At(x, y) < kLevel)
            ++x;
        if (x == 0 || x == page.width)
            continue;  // no backing left of the paper, or no paper
        leftRows.push_back(y);
        // x is the first light sample and x - 1 the last dark one, so the edge lies between them.
        // With x = 50, dark 28 and light 228 it is at 49.5.
        leftEdges.push_back(x - 1 + Crossing(page.At(x - 1, y), page.At(x, y), kLevel));
        std::int32_t r = page.width - 1;
        // The sample at x is known to be light, so stopping there is enough and r stays on the
        // paper.
        while (r > x && page.At(r, y) < kLevel)
            --r;
        // The left edge of this row is already stored, so the two sides can differ in length. That
        // is why each keeps its own list of rows.
        if (r == page.width - 1)
            continue;
        rightRows.push_back(y);
        // The mirror of the left side: r + 1 is the dark sample, and the fraction runs back from
        // it towards the paper.
        rightEdges.push_back(r + 1 - Crossing(page.At(r + 1, y), page.At(r, y), kLevel));
    }
    if (leftRows.size() < 20 || rightRows.size() < 20)
        return std::nullopt;
    // The row is the independent variable, so an upright edge has slope 0 rather than an infinite
    // one. Averaging both sides cancels equal and opposite tilts; a mean slope of 0.01 is about
    // 0.57 degrees.
    const auto left = Slope(leftRows, leftEdges);
    const auto right = Slope(rightRows, rightEdges);
    if (!left || !right)
        return std::nullopt;
    // Turned counter-clockwise as seen (y down), the paper's edges run right as they go down.
    return Degrees(std::atan((*left + *right) / 2));
}

bool ShouldKeep(const sim::SheetTruth& truth, unsigned dpi, const JudgeSettings& judge) {
    if (!truth.content)
        return false;
    // A negative area marks content whose ink is not given as an amount; it is kept without
    // comparing. An area of zero goes on to the threshold.
    if (truth.inkSquareMillimetres < 0)
        return true;
    // An area scales with the square of the resolution: at 300 dpi a square millimetre is about
    // 139.5 dots. Ten of them give 1395 / 3 = 465, which a threshold of 300 keeps; five give about
    // 233, which it does not.
    const double perMillimetre = dpi / kMillimetresAnInch;
    const double dots = truth.inkSquareMillimetres * perMillimetre * perMillimetre;
    return !(judge.threshold > dots / JudgeDivisor(dpi));
}

std::optional<double> LeptonicaSkew(const GreyPage& page) {
    Pix* grey = pixCreate(page.width, page.height, 8);
    if (grey == nullptr)
        return std::nullopt;
    for (std::int32_t y = 0; y < page.height; ++y)
        for (std::int32_t x = 0; x < page.width; ++x)
            pixSetPixel(grey, x, y, page.At(x, y));
    // The skew finder needs one bit a pixel. Samples below 128 become the set bits, so the backing
    // counts as foreground along with the ink.
    Pix* bits = pixThresholdToBinary(grey, 128);
    // Each Pix is released as soon as it has been used, before its result is tested, so the early
    // returns leak nothing.
    pixDestroy(&grey);
    if (bits == nullptr)
        return std::nullopt;
    l_float32 angle = 0, confidence = 0;
    const l_int32 failed = pixFindSkew(bits, &angle, &confidence);
    pixDestroy(&bits);
    // Leptonica gives 0 confidence when it could not tell.
    if (failed != 0 || confidence <= 0)
        return std::nullopt;
    // Its angle is the turn that straightens the page, clockwise positive as seen.
    return double(angle);
}

std::int64_t HolePixelsLeft(const GreyPage& page, const sim::SheetTruth& truth, unsigned dpi) {
    const double scale = dpi / kUnitsAnInch;
    // For a hole 300 units across at 300 dpi, the radius is 37.5 - 1 = 36.5 pixels.
    const double radius = truth.holeDiameter / 2 * scale - 1;
    std::int64_t left = 0;
    for (const sim::SheetTruth::Hole& hole : truth.holes) {
        const double cx = hole.left * scale, cy = hole.top * scale;
        // The loops walk the square around the hole, and the distance test below picks the disc
        // out of it.
        for (auto y = static_cast<std::int32_t>(cy - radius); y <= cy + radius; ++y)
            for (auto x = static_cast<std::int32_t>(cx - radius); x <= cx + radius; ++x) {
                // Distances are taken from the pixel's centre, hence the half. The range checks
                // come before At, which does none itself, since a hole may reach past the page.
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (x >= 0 && y >= 0 && x < page.width && y < page.height &&
                    dx * dx + dy * dy <= radius * radius && page.At(x, y) < 128)
                    ++left;
            }
    }
    return left;
}

SheetMeasure MeasureSheet(const std::string& name, unsigned dpi, const JudgeSettings& judge) {
    SheetMeasure measure;
    measure.name = name;
    std::string error;
    const auto sheet = sim::MakeNamedSheetWithTruth(name, 1, error);
    if (!sheet) {
        // A failure ends the measuring here and at each later step; what was measured before stays
        // set and the rest keeps its defaults.
        measure.failure = error;
        return measure;
    }
    measure.truth = sheet->truth;
    measure.shouldKeep = ShouldKeep(sheet->truth, dpi, judge);
    // A quarter inch of backing round the sheet.
    const GreyPage raw = FeederPage(*sheet, dpi, static_cast<std::int32_t>(dpi / 4));
    if (const auto found = LeptonicaSkew(raw)) {
        measure.leptonicaFound = true;
        measure.leptonicaSkewLeft = std::fabs(sheet->truth.skewDegrees - *found);
    } else {
        // With no angle found nothing would be corrected, so the sheet's whole turn counts as
        // left.
        measure.leptonicaSkewLeft = std::fabs(sheet->truth.skewDegrees);
    }

    // The deskew, the sheet found on the straightened page.
    GreyPage straight = raw;
    // The deskew reads from a copy, so `raw` stays intact to be put back when no angle is found.
    // Rows are packed, so the width also serves as the row step.
    std::vector<std::uint8_t> source = raw.grey;
    const imaging::Raster in{source.data(), raw.width, raw.width, raw.height, 8};
    const imaging::Raster out{straight.grey.data(), raw.width, raw.width, raw.height, 8};
    imaging::DeskewOutcome outcome;
    const imaging::DeskewResult deskew = imaging::DeskewPage(in, out, 128, false, &outcome);
    if (deskew == imaging::kDeskewNoAngle) {
        straight = raw;  // a page with nothing to measure stays as it is
    } else if (deskew != imaging::kDeskewDone) {
        measure.failure = "the deskew answered " + std::to_string(deskew);
        return measure;
    }
    const auto left = PaperSkew(straight);
    if (!left) {
        measure.failure = "no paper edges on the straightened page";
        return measure;
    }
    measure.skewLeft = std::fabs(*left);

    // The cut to the paper.
    imaging::ContentRect cut{outcome.sheetX, outcome.sheetY, outcome.sheetWidth,
                             outcome.sheetHeight};
    // A page the deskew leaves as it is is cut where its light content lies.
    if (deskew == imaging::kDeskewNoAngle &&
        imaging::FindLightContent({straight.grey.data(), static_cast<std::size_t>(straight.width),
                                   straight.width, straight.height},
                                  cut) != imaging::ImagingResult::Done) {
        measure.failure = "the content search ran out of memory";
        return measure;
    }
    // The row copy below checks no bounds, so an empty rectangle or one reaching off the page has
    // to stop here.
    if (cut.width <= 0 || cut.height <= 0 || cut.x < 0 || cut.y < 0 ||
        cut.x + cut.width > straight.width || cut.y + cut.height > straight.height) {
        measure.failure = "no sheet on the straightened page";
        return measure;
    }
    // Positive when the cut is too large: 2552 pixels at 300 dpi are 216.07 mm, 0.17 more than
    // paper of 215.9 mm.
    measure.widthError = cut.width * kMillimetresAnInch / dpi - sheet->truth.widthMillimetres;
    measure.lengthError = cut.height * kMillimetresAnInch / dpi - sheet->truth.lengthMillimetres;
    GreyPage page;
    page.width = cut.width;
    page.height = cut.height;
    // The cut's rows are shorter than the page's, so they are copied one by one into a packed page
    // whose origin is the paper's corner, which the hole positions are measured from.
    page.grey.resize(static_cast<std::size_t>(cut.width) * static_cast<std::size_t>(cut.height));
    for (std::int32_t y = 0; y < cut.height; ++y)
        std::copy_n(&straight.grey[static_cast<std::size_t>(y + cut.y) *
                                       static_cast<std::size_t>(straight.width) +
                                   static_cast<std::size_t>(cut.x)],
                    cut.width,
                    &page.grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width)]);

    // The hole removal, then the hole pixels left.
    const imaging::HolePage holes{{page.grey.data(), page.width, page.width, page.height, 8},
                                  static_cast<std::int32_t>(dpi)};
    measure.holesRemoved = imaging::RemoveHoles(holes, 128, false);
    measure.holePixelsLeft = HolePixelsLeft(page, sheet->truth, dpi);

    // The blank-page judge: ink below the binarisation level, specks left out.
    const std::int32_t sync = (page.width + 7) / 8;
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(sync) * page.height, 0);
    // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in byte 1.
    for (std::int32_t y = 0; y < page.height; ++y)
        for (std::int32_t x = 0; x < page.width; ++x)
            if (page.At(x, y) < judge.binarisationLevel)
                ink[static_cast<std::size_t>(y) * sync + x / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
    std::int64_t dots = 0;
    // The speck size follows the resolution, 6 pixels at 300 dpi, and is held to at least 1 where
    // the division gives 0.
    if (imaging::CountInk({ink.data(), static_cast<std::size_t>(sync), page.width, page.height}, 0,
                          std::max(1, static_cast<int>(dpi / 50)),
                          dots) != imaging::ImagingResult::Done) {
        measure.failure = "the ink count ran out of memory";
        return measure;
    }
    // The same test as in ShouldKeep, so both agree at the limit: 900 dots at 300 dpi give exactly
    // 300, which is not below the threshold of 300, and the page is kept.
    measure.kept = !(judge.threshold > double(dots) / JudgeDivisor(dpi));
    return measure;
}

}  // namespace tovex::quality
