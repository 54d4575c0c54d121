// The pipe text that decides whether a batch gets the filter stage: an image-processing add-on or
// a rotation of the page asks for one; the text names the modules the page would pass.
#pragma once

#include <windows.h>

struct FilterPipeQuestion {
    bool addOn = false;
    // The capability that turns the add-on's pipe into the test pipe (2).
    LONG capability12050 = 0;
    // The page's total orientation is not upright and the model rotates.
    bool rotation = false;
    // The Compression tag as the driver reads it (add-on) and as the user chose it (rotation).
    LONG driverCompression = 1;
    LONG userCompression = 1;
};

// The pipe text, or null when no filter stage is needed.
const char* FilterPipeText(const FilterPipeQuestion& question);
