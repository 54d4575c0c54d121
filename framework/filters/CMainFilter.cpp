// The main filter: the driver's filter stage as a member of the chain.
#include "filters/CMainFilter.h"

#include "driverbase/SDKDriverBaseC.h"

LONG CMainFilter::RunFilter() {
    m_Driver.FilterPages();
    return 0;
}
