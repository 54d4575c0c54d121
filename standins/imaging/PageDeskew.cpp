// Deskew through Leptonica: the angle by its sweep-and-search of projection profiles over the
// dark pixels, the turn by its rotations, the sheet from the profiles of bright rows and columns
// when the page's border is mostly dark (a sheet on the feeder's backing).
#include "PageDeskew.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace tovex::imaging {

namespace {

// Below this confidence Leptonica's angle is a guess.
constexpr float kLeastConfidence = 2.0f;
// Share of the border that must be dark for the page to count as a sheet on a backing.
constexpr double kBackingShare = 0.75;

// Dark pixels (1) of any image: one bit as it is, grey below the level, colour by luminance.
PixHolder DarkMask(Pix* pix, std::int32_t darkLevel) {
    const std::int32_t depth = pixGetDepth(pix);
    if (depth == 1)
        return PixHolder(pixCopy(nullptr, pix));
    if (depth == 8)
        return PixHolder(pixThresholdToBinary(pix, darkLevel));
    PixHolder grey(pixConvertRGBToLuminance(pix));
    if (!grey)
        return nullptr;
    return PixHolder(pixThresholdToBinary(grey.get(), darkLevel));
}

bool BorderIsDark(Pix* mask) {
    const std::int32_t width = pixGetWidth(mask);
    const std::int32_t height = pixGetHeight(mask);
    std::int64_t dark = 0;
    std::int64_t all = 0;
    for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t y : {0, height - 1}) {
            l_uint32 value = 0;
            pixGetPixel(mask, x, y, &value);
            dark += value;
            ++all;
        }
    }
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x : {0, width - 1}) {
            l_uint32 value = 0;
            pixGetPixel(mask, x, y, &value);
            dark += value;
            ++all;
        }
    }
    return all > 0 && static_cast<double>(dark) >= kBackingShare * static_cast<double>(all);
}

// The sheet on a dark mask: the rows and columns at least half as bright as the brightest one
// (by the profiles of dark pixels per row and column). False for a page without bright pixels.
bool SheetBox(Pix* mask, BOX* box) {
    const std::int32_t width = pixGetWidth(mask);
    const std::int32_t height = pixGetHeight(mask);
    NUMA* rows = pixCountPixelsByRow(mask, nullptr);
    NUMA* columns = pixCountPixelsByColumn(mask);
    auto span = [](NUMA* darkCounts, std::int32_t across, std::int32_t* first, std::int32_t* last) {
        const std::int32_t count = numaGetCount(darkCounts);
        std::int32_t brightest = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            l_int32 dark = 0;
            numaGetIValue(darkCounts, i, &dark);
            brightest = std::max(brightest, across - dark);
        }
        *first = -1;
        for (std::int32_t i = 0; i < count && brightest > 0; ++i) {
            l_int32 dark = 0;
            numaGetIValue(darkCounts, i, &dark);
            if (2 * (across - dark) >= brightest) {
                if (*first < 0)
                    *first = i;
                *last = i;
            }
        }
        return *first >= 0;
    };
    std::int32_t top = 0, bottom = 0, left = 0, right = 0;
    const bool found = rows != nullptr && columns != nullptr && span(rows, width, &top, &bottom) &&
                       span(columns, height, &left, &right);
    numaDestroy(&rows);
    numaDestroy(&columns);
    if (found)
        boxSetGeometry(box, left, top, right - left + 1, bottom - top + 1);
    return found;
}

// One straight edge of the sheet: sub-pixel crossings of the level between backing and paper,
// one per column, fitted by least squares; points far off the first fit are dropped and the
// line fitted again. Nothing when too few columns show the edge.
std::optional<double> EdgeSlope(const std::vector<double>& xs, const std::vector<double>& ys) {
    auto fit = [](const std::vector<double>& x, const std::vector<double>& y, double* slope,
                  double* offset) {
        const double n = static_cast<double>(x.size());
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            sx += x[i];
            sy += y[i];
            sxx += x[i] * x[i];
            sxy += x[i] * y[i];
        }
        const double d = n * sxx - sx * sx;
        if (n < 2 || d == 0)
            return false;
        *slope = (n * sxy - sx * sy) / d;
        *offset = (sy - *slope * sx) / n;
        return true;
    };
    constexpr std::size_t kLeastColumns = 20;
    double slope = 0, offset = 0;
    if (xs.size() < kLeastColumns || !fit(xs, ys, &slope, &offset))
        return std::nullopt;
    std::vector<double> keptX, keptY;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (std::fabs(ys[i] - (slope * xs[i] + offset)) <= 1.5) {
            keptX.push_back(xs[i]);
            keptY.push_back(ys[i]);
        }
    }
    if (keptX.size() < kLeastColumns || !fit(keptX, keptY, &slope, &offset))
        return std::nullopt;
    return slope;
}

// The skew from the sheet's top and bottom edges against the backing, in degrees
// (counter-clockwise positive); nothing when they cannot be measured.
std::optional<double> SkewFromSheetEdges(Pix* grey, std::int32_t level, const BOX* sheet) {
    l_int32 bx, by, bw, bh;
    boxGetGeometry(const_cast<BOX*>(sheet), &bx, &by, &bw, &bh);
    const std::int32_t height = pixGetHeight(grey);
    const std::int32_t wpl = pixGetWpl(grey);
    const l_uint32* words = pixGetData(grey);
    auto sample = [&](std::int32_t x, std::int32_t y) {
        return static_cast<double>(GET_DATA_BYTE(words + static_cast<std::size_t>(y) * wpl, x));
    };
    std::vector<double> xs, tops, bottoms, bottomXs;
    const std::int32_t step = std::max(1, bw / 400);
    for (std::int32_t x = bx + bw / 5; x < bx + bw - bw / 5; x += step) {
        std::int32_t y = 0;
        while (y < height && sample(x, y) < level)
            ++y;
        if (y > 0 && y < height) {
            const double before = sample(x, y - 1);
            const double after = sample(x, y);
            xs.push_back(x);
            tops.push_back(y - 1 + (level - before) / std::max(1.0, after - before));
        }
        y = height - 1;
        while (y >= 0 && sample(x, y) < level)
            --y;
        if (y >= 0 && y < height - 1) {
            const double inside = sample(x, y);
            const double below = sample(x, y + 1);
            bottomXs.push_back(x);
            bottoms.push_back(y + (inside - level) / std::max(1.0, inside - below));
        }
    }
    const std::optional<double> top = EdgeSlope(xs, tops);
    const std::optional<double> bottom = EdgeSlope(bottomXs, bottoms);
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    if (top && bottom && std::fabs(std::atan(*top) - std::atan(*bottom)) * kDegrees < 0.3)
        return -(std::atan(*top) + std::atan(*bottom)) / 2 * kDegrees;
    if (top && !bottom)
        return -std::atan(*top) * kDegrees;
    if (bottom && !top)
        return -std::atan(*bottom) * kDegrees;
    return std::nullopt;
}

}  // namespace

DeskewResult DeskewPage(const Raster& source, const Raster& destination, std::int32_t darkLevel,
                        bool moveSheetToCorner, DeskewOutcome* outcome) {
    *outcome = DeskewOutcome{};
    PixHolder page = PixFromRaster(source);
    if (!page)
        return kDeskewNoMemory;
    PixHolder dark = DarkMask(page.get(), darkLevel);
    if (!dark)
        return kDeskewNoMemory;
    const bool onBacking = BorderIsDark(dark.get());

    l_int32 empty = 1;
    pixZero(dark.get(), &empty);
    float angle = 0;
    float confidence = 0;
    if (!empty) {
        const std::int32_t longest = std::max(source.width, source.height);
        const std::int32_t sweepReduction = longest > 2000 ? 4 : (longest > 800 ? 2 : 1);
        const std::int32_t searchReduction = longest > 2000 ? 2 : 1;
        float endScore = 0;
        if (pixFindSkewSweepAndSearchScore(dark.get(), &angle, &confidence, &endScore,
                                           sweepReduction, searchReduction, 0.0f,
                                           static_cast<float>(kLargestSkew), 1.0f, 0.01f) != 0 ||
            confidence < kLeastConfidence)
            return kDeskewNoAngle;
    }
    // On a backing the sheet's edges give the angle more finely than the profiles, which
    // serve as the check.
    if (onBacking && !empty) {
        BOX* sheetBefore = boxCreate(0, 0, source.width, source.height);
        PixHolder converted;
        if (pixGetDepth(page.get()) != 8)
            converted = GreyPixFromRaster(source);
        Pix* grey = converted ? converted.get() : page.get();
        if (sheetBefore != nullptr && grey != nullptr && SheetBox(dark.get(), sheetBefore)) {
            const std::optional<double> edges = SkewFromSheetEdges(grey, darkLevel, sheetBefore);
            if (edges && std::fabs(*edges - angle) < 1.0)
                angle = static_cast<float>(*edges);
        }
        boxDestroy(&sheetBefore);
    }
    outcome->slant = angle;
    outcome->confidence = confidence;

    const std::int32_t depth = pixGetDepth(page.get());
    const std::int32_t incoming = onBacking ? L_BRING_IN_BLACK : L_BRING_IN_WHITE;
    PixHolder straight;
    if (std::fabs(angle) < 0.005f) {
        straight = std::move(page);
    } else {
        const float radians = angle * std::numbers::pi_v<float> / 180.0f;
        straight.reset(pixRotate(page.get(), radians,
                                 depth == 1 ? L_ROTATE_SAMPLING : L_ROTATE_AREA_MAP, incoming, 0,
                                 0));
        if (!straight)
            return kDeskewNoMemory;
    }

    BOX* sheet = boxCreate(0, 0, source.width, source.height);
    if (sheet == nullptr)
        return kDeskewNoMemory;
    if (onBacking) {
        PixHolder straightDark = DarkMask(straight.get(), darkLevel);
        if (straightDark)
            SheetBox(straightDark.get(), sheet);
    }
    l_int32 x, y, w, h;
    boxGetGeometry(sheet, &x, &y, &w, &h);
    outcome->sheetX = x;
    outcome->sheetY = y;
    outcome->sheetWidth = w;
    outcome->sheetHeight = h;

    if (moveSheetToCorner && (x != 0 || y != 0)) {
        PixHolder moved(pixCreate(source.width, source.height, pixGetDepth(straight.get())));
        if (!moved) {
            boxDestroy(&sheet);
            return kDeskewNoMemory;
        }
        // The rest takes the backing's colour: dark, which is 1 for one bit and 0 otherwise.
        if (depth == 1)
            pixSetAll(moved.get());
        pixRasterop(moved.get(), 0, 0, w, h, PIX_SRC, straight.get(), x, y);
        straight = std::move(moved);
    }
    boxDestroy(&sheet);
    return PixToRaster(straight.get(), destination) ? kDeskewDone : kDeskewBadArgument;
}

}  // namespace tovex::imaging
