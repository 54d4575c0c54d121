// The test scanner's scan area: the page sizes it offers, its largest area and the pixels they
// make at a resolution. The area tags (XPosition, YPosition, ImageWidth, ImageLength) count
// pixels at the current resolution; a new resolution or page size sets them back to the whole
// page, so that "150 dpi" or "A4" alone gives the page a user expects.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "driverbase/SDKDriverBaseC.h"
#include "tags/values/SDKRatC.h"

// Lengths in tenths of a millimetre, so that every page size is a whole number (8.5 in is
// 2159).
struct TestPaperSize {
    const char* name;
    LONG width;
    LONG length;
};

inline constexpr TestPaperSize TestPaperSizes[] = {
    {"Letter", 2159, 2794},
    {"A4", 2100, 2970},
    {"Legal", 2159, 3556},
};
// The sheets in the feeder and on the flatbed are Letter; the scanner reaches 8.5 by 14 in.
inline constexpr TestPaperSize TestSheet = TestPaperSizes[0];
inline constexpr LONG TestMaximumWidth = 2159;
inline constexpr LONG TestMaximumLength = 3556;
inline constexpr LONG TestLowestResolution = 50;
inline constexpr LONG TestHighestResolution = 600;

// Whole pixels of a length at `resolution` dots per inch (25.4 mm, 254 tenths, to the inch).
inline LONG TestPixels(LONG tenthsOfMillimetre, LONG resolution) {
    return static_cast<LONG>(std::int64_t{tenthsOfMillimetre} * resolution / 254);
}

// The page size of that name; an unknown name is the sheet's.
inline const TestPaperSize& TestPaperSizeNamed(const char* name) {
    for (const TestPaperSize& size : TestPaperSizes) {
        if (name != nullptr && std::strcmp(size.name, name) == 0) {
            return size;
        }
    }
    return TestSheet;
}

// The whole dots per inch of a resolution tag's value, within what the scanner offers.
inline LONG TestResolutionOf(const SDKRatC& value) {
    const LONG denominator = std::max<LONG>(1, value.Denominator());
    return std::clamp<LONG>(value.Numerator() / denominator, TestLowestResolution,
                            TestHighestResolution);
}

// The X (0x011A) or Y (0x011B) resolution the driver's tags hold now.
inline LONG TestCurrentResolution(SDKDriverBaseC& driver, bool xAxis) {
    SDKTagBaseC* tag = driver.FindTag(xAxis ? 0x011A : 0x011B);
    return tag != nullptr ? TestResolutionOf(tag->GetRational(0)) : 300;
}

// The page size the PageSize tag (0x050E) names now.
inline const TestPaperSize& TestCurrentPaperSize(SDKDriverBaseC& driver) {
    SDKTagBaseC* tag = driver.FindTag(0x050E);
    return TestPaperSizeNamed(tag != nullptr ? tag->GetAscii() : nullptr);
}

// Sets the area tags back to the whole page (a tag that holds no values yet, before the driver
// starts, stays as it is: SetDefault logs and goes on).
inline void ResetTestScanArea(SDKDriverBaseC& driver) {
    for (DWORD id : {286u, 287u, 256u, 257u}) {
        if (SDKTagBaseC* tag = driver.FindTag(id)) {
            tag->SetDefault();
        }
    }
}
