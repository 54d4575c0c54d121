// The driver base's side of what the filter chain asks of its driver (filters/FilterDriverLink.h).
#include "filters/FilterDriverLink.h"

#include "driverbase/SDKDriverBaseC.h"

void FilterDriverLink::FilterPages(SDKDriverBaseC& driver) {
    driver.FilterPages();
}

HINSTANCE FilterDriverLink::Instance(SDKDriverBaseC& driver) {
    return driver.GetInstance();
}
