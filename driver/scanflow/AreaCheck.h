// The area check: a self-check of the scan-area computation that the page-loaded check runs when
// setscan.ini asks for it ([Options] CheckArea not 0). For each page size, X resolution, scan
// orientation and margin the settings offer it computes the scan area and the image territory
// and checks that the image and true areas are of one size and, without a margin, that the
// territory is the page at the resolution (width and length exchanged for the orientations 2 and
// 4). A disagreement is logged as a failed assertion; the check never stops the page.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "commands/WindowSetup.h"

// One combination of the check.
struct AreaCheckCase {
    std::string pageSize;
    LONG lResolution = 0;
    LONG lOrientation = 0;
    LONG lMarginMm = 0;
};

// What one combination gave: whether the settings took it (a value they refuse is not tried),
// the territory, the page worked out from the page size at the resolution, and the two checks.
struct AreaCheckOutcome {
    bool bTried = false;
    ImageTerritory territory{};
    LONG lPageWidth = 0;
    LONG lPageLength = 0;
    bool bAreasAgree = false;
    // Without a margin: the territory is the page; with one it is not compared (true).
    bool bPageAgrees = false;
};

// The values the settings offer on each of the four axes.
struct AreaCheckAxes {
    std::vector<std::string> pageSizes;
    std::vector<LONG> resolutions;
    std::vector<LONG> orientations;
    std::vector<LONG> margins;
    size_t Combinations() const {
        return pageSizes.size() * resolutions.size() * orientations.size() * margins.size();
    }
};
