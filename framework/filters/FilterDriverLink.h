// What the filter chain and the add-on manager ask of the driver object they belong to: its
// filter stage and the module it was loaded from. The driver base defines these
// (driverbase/FilterDriverLink.cpp), so that this area names the driver's class without
// including it and stays below the driver base.
#pragma once

#include <windows.h>

class SDKDriverBaseC;

namespace FilterDriverLink {

// Runs `driver`'s filter stage on the calling thread (SDKDriverBaseC::FilterPages).
void FilterPages(SDKDriverBaseC& driver);

// The module `driver` was loaded from (SDKDriverBaseC::GetInstance).
HINSTANCE Instance(SDKDriverBaseC& driver);

}  // namespace FilterDriverLink
