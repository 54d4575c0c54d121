// The image territory's arithmetic that the driver class and the model share: values brought
// into 32 bits, the rectangles of a territory and their clipping, and the rational scaling of a
// value between two resolutions. Free functions without state.
#pragma once

#include <windows.h>

#include <cstdint>

#include "commands/WindowSetup.h"
#include "tags/values/SDKRatC.h"

namespace ScanField {

// The paper path's width in units of the basic X resolution.
inline constexpr LONG PaperPathUnits = 10205;

// A 64-bit result that must fit a territory word; beyond 32 bits throws PIX_ERR_PARAM (a size
// or position from the settings that no window can hold).
LONG Checked(std::int64_t value);

// An edge rectangle in 64 bits, so that margins and sums never wrap.
struct EdgeRect {
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;
};

// Each edge held inside the bound; an edge pair that crosses is closed to an empty rectangle at
// its left or top edge (never a negative size).
void ClipToBound(EdgeRect& rect, const EdgeRect& bound);

// The image area and the true area of a territory as rectangles, and back.
EdgeRect ImageAreaRect(const ImageTerritory& territory);
EdgeRect TrueAreaRect(const ImageTerritory& territory);
void StoreRects(ImageTerritory& territory, const EdgeRect& image, const EdgeRect& trueArea);

// A margin at `resolution` brought to whole pixels of the scan resolution `resolution2` and
// back (rationals throughout); unchanged without a scan resolution (0).
LONG Requantised(LONG margin, const SDKRatC& resolution, LONG resolution2);

}  // namespace ScanField
