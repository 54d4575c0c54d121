// The re-scanned image's read into a page buffer belongs to the re-scan's code, which brings its
// own definition; until it lands, the spread pages' reads fail loudly here instead of reading
// nothing. This file goes when that definition arrives.
#include "object/SDK_DRIVERC.h"

void SDK_DRIVERC::ImageDataReceive(const FilterPageRequest*, CFilterParams*, PageImageBuffer*, LONG,
                                   BYTE, BYTE, LONG, LONG, LONG) {
    NotAvailable("SDK_DRIVERC::ImageDataReceive");
}
