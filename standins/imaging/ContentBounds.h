// The content of a sheet scanned against a dark backing: the smallest rectangle holding every
// light area (samples at or above the light level, joined in eight directions) that is at
// least kContentMinimumSpan pixels wide or high; smaller specks are dust on the backing.
#pragma once

#include "GreyPlane.h"

namespace tovex::imaging {

inline constexpr int kContentLightLevel = 128;
inline constexpr int kContentMinimumSpan = 3;

struct ContentRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;  // all 0: no content
};

ImagingResult FindLightContent(const GreyPlane& source, ContentRect& content);

}  // namespace tovex::imaging
