// The main filter: the driver's filter stage as a member of the chain.
#include "filters/CMainFilter.h"

#include "filters/FilterDriverLink.h"

LONG CMainFilter::RunFilter() {
    FilterDriverLink::FilterPages(m_Driver);
    return 0;
}
