// Our stand-in of the maker's dialog library qordlg.dll: the two colour conversions between
// RGB and hue, saturation and value, computed.
#include <algorithm>
#include <type_traits>

#include "QorDlgInterface.h"
#include "tovex/export.h"

extern "C" {

// The hue circle is cut into six sectors of 60 degrees; in each, one channel holds the value, one
// the low level, and one moves between the two. Hue 90, saturation 255, value 200 falls in sector
// 1, 30 degrees in, and gives red 100, green 200, blue 0.
TOVEX_EXPORT LONG WINAPI ColorHSVtoRGB(const QorHsvColour* hsv, COLORREF* rgb) {
    if (hsv == nullptr || rgb == nullptr || hsv->lHue < 0 || hsv->lHue > 359 ||
        hsv->lSaturation < 0 || hsv->lSaturation > 255 || hsv->lValue < 0 || hsv->lValue > 255) {
        return -1;
    }
    const LONG value = hsv->lValue;
    const LONG sector = hsv->lHue / 60;
    const LONG within = hsv->lHue % 60;
    // The three levels of the sector, rounded to the nearest whole value.
    const LONG low = (value * (255 - hsv->lSaturation) + 127) / 255;
    // 15300 is 255 * 60, the joint scale of saturation and angle, and 7650 is half of it, for
    // rounding. The largest product, 255 * 15300, fits a LONG.
    const LONG falling = (value * (255 * 60 - hsv->lSaturation * within) + 7650) / 15300;
    const LONG rising = (value * (255 * 60 - hsv->lSaturation * (60 - within)) + 7650) / 15300;
    LONG red = 0;
    LONG green = 0;
    LONG blue = 0;
    switch (sector) {
        case 0:
            red = value, green = rising, blue = low;
            break;
        case 1:
            red = falling, green = value, blue = low;
            break;
        case 2:
            red = low, green = value, blue = rising;
            break;
        case 3:
            red = low, green = falling, blue = value;
            break;
        case 4:
            red = rising, green = low, blue = value;
            break;
        default:
            red = value, green = low, blue = falling;
            break;
    }
    *rgb = RGB(red, green, blue);
    return 0;
}

TOVEX_EXPORT LONG WINAPI ColorRGBtoHSV(COLORREF rgb, QorHsvColour* hsv) {
    if (hsv == nullptr) {
        return -1;
    }
    const LONG red = GetRValue(rgb);
    const LONG green = GetGValue(rgb);
    const LONG blue = GetBValue(rgb);
    const LONG maximum = std::max({red, green, blue});
    const LONG minimum = std::min({red, green, blue});
    const LONG range = maximum - minimum;
    hsv->lValue = maximum;
    // Black is taken apart because dividing by its maximum would divide by zero.
    hsv->lSaturation = maximum == 0 ? 0 : (range * 255 + maximum / 2) / maximum;
    LONG hue = 0;
    if (range != 0) {
        if (maximum == red) {
            // The half added for rounding takes the numerator's sign, since integer division cuts
            // towards zero. Red 200, green 0, blue 100 gives -6100 / 200 = -30, which the wrap
            // below turns into 330.
            hue = (60 * (green - blue) + (green >= blue ? range / 2 : -range / 2)) / range;
        } else if (maximum == green) {
            hue = 120 + (60 * (blue - red) + (blue >= red ? range / 2 : -range / 2)) / range;
        } else {
            hue = 240 + (60 * (red - green) + (red >= green ? range / 2 : -range / 2)) / range;
        }
    }
    hsv->lHue = (hue + 360) % 360;
    return 0;
}

}  // extern "C"

// The build stops if an export's signature departs from the interface's entry type.
static_assert(std::is_same_v<decltype(&ColorHSVtoRGB), ColorHSVtoRGBEntry>);
static_assert(std::is_same_v<decltype(&ColorRGBtoHSV), ColorRGBtoHSVEntry>);
