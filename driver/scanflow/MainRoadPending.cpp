// Main-road steps of the scan flow that the cancel, separation and re-scan steps call and whose
// bodies come with the main road; until then each logs and fails with PIX_ERR_SOFTWARE.
#include "object/SDK_DRIVERC.h"

void SDK_DRIVERC::PutProcessThisPage(bool) {
    NotAvailable("SDK_DRIVERC::PutProcessThisPage");
}

LONG SDK_DRIVERC::GetByteSyncDefault(LONG, BYTE, BYTE, LONG) {
    NotAvailable("SDK_DRIVERC::GetByteSyncDefault");
}

SDKRatC SDK_DRIVERC::GetMaxWidthInch() {
    NotAvailable("SDK_DRIVERC::GetMaxWidthInch");
}
