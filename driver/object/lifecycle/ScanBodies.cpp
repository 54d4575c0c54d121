// The scan bodies of the maker's driver, which the scan flow brings. Until then the first hook
// of a batch ends it with PIX_ERR_SOFTWARE, so that a scan fails at once with a clear error
// rather than reading nothing from the device.
#include "object/SDK_DRIVERC.h"

void SDK_DRIVERC::ScanBatchStart(DWORD) {
    NotAvailable("SDK_DRIVERC::ScanBatchStart");
}

void SDK_DRIVERC::ScanPageStart(DWORD) {
    NotAvailable("SDK_DRIVERC::ScanPageStart");
}

void SDK_DRIVERC::ScanReadData(SDKMsgC**, DWORD) {
    NotAvailable("SDK_DRIVERC::ScanReadData");
}
