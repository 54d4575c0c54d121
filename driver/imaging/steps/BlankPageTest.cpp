// The blank-page test.
#include "imaging/steps/BlankPageTest.h"

#include <algorithm>

#include "image/CImageInfo.h"
#include "imaging/wrappers/qorip/CBlankPage.h"
#include "logs/DriverLog.h"

// The table holds pairs of resolution and correction. A pair of zeros ends it early, an odd last
// value is ignored, and the first exact match wins; without one the correction is 0.
double BlankSkipCorrection(std::span<const double> table, LONG resolution) {
    const std::size_t pairs = std::min(table.size() / 2, kBlankSkipCorrectionPairs);
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const double dpi = table[2 * pair];
        const double plus = table[2 * pair + 1];
        if (dpi == 0.0 && plus == 0.0) {
            break;
        }
        if (dpi == static_cast<double>(resolution)) {
            return plus;
        }
    }
    return 0.0;
}

// Scales the dot count by resolution before comparing. With no correction, 600 dots at 300 dpi
// give 600 / 3 = 200, which is blank for threshold 201 but not for 200.
bool IsBlankByDots(DWORD dots, LONG resolution, std::span<const double> table, LONG threshold) {
    // The division is in integers, so 250 dpi counts as 2 before the correction is added.
    const double divisor =
        static_cast<double>(resolution / 100) + BlankSkipCorrection(table, resolution);
    // Below 100 dpi without a positive correction the divisor is not above zero, and the page
    // counts as not blank.
    if (!(divisor > 0.0)) {
        return false;
    }
    return static_cast<double>(threshold) > static_cast<double>(dots) / divisor;
}

LONG IsBlankPage(CImageInfo* image, LONG first, LONG second, LONG threshold,
                 std::optional<DWORD> measuredDots, std::span<const double> table) {
    if (image == nullptr) {
        return 0;
    }
    DriverLogPrintf("IsBlankPage  xpos %d, ypos %d, width %d, height %d, sync %d",
                    static_cast<int>(image->XPos()), static_cast<int>(image->YPos()),
                    static_cast<int>(image->Width()), static_cast<int>(image->Height()),
                    static_cast<int>(image->Sync()));
    CImageInfo view(*image);  // shares the pixels
    DWORD dots = 0;
    // A count supplied by the caller replaces the measurement, and first and second then go
    // unused.
    if (measuredDots) {
        dots = *measuredDots;
    } else {
        CBlankPage judge(first, second, view.IsNegative() ? 1 : 0);
        judge.SetMode(0x101);
        // Run for its record alone: its own verdict is dropped, and the threshold test below
        // decides.
        judge.IsBlankImage(view.GetInfo());
        dots = static_cast<DWORD>(judge.Record()[kQorIpBlankDots]);
    }
    return IsBlankByDots(dots, view.XResolution(), table, threshold) ? 1 : 0;
}
