// What the driver start keeps of the scanner's service data: four values of the service READ
// and the two vendor values of the read before it.
#pragma once

#include <windows.h>

struct ServiceDataRecord {
    LONG lFrontBackOffset;
    LONG lPaperSupply;
    LONG lFrontLightOnTime;
    LONG lBackLightOnTime;
    LONG lVendorValue1;
    LONG lVendorValue2;
};
