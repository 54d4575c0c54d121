// The maker's driver class: its construction, destruction and capability reads. The settings
// operations are in settings/ (window-wide access, the window swap, the brightness copies and
// the tag names).
#include "object/SDK_DRIVERC.h"

#include "capabilities/SDKPropertyTableC.h"

// The tag members are built by their default member initialisers, in declaration order, each
// registering itself; a member that fails unwinds the ones built before it.
SDK_DRIVERC::SDK_DRIVERC() = default;

// The members go in the reverse order of their declaration: the other members first, then the
// tag members from the last to the first. The tag list keeps its entries until the driver base
// frees it.
SDK_DRIVERC::~SDK_DRIVERC() = default;

LONG SDK_DRIVERC::GetPropertyLong(LONG key, LONG defaultValue) {
    return SDKPropertyTableC(GetCapabilityTable(), CapabilitySection()).GetLong(key, defaultValue);
}
