// The line bytes at a resolution and the widest window in inches that the separator page reads;
// their bodies are not built yet, so each logs and fails with PIX_ERR_SOFTWARE.
#include "object/SDK_DRIVERC.h"

LONG SDK_DRIVERC::GetByteSyncDefault(LONG, BYTE, BYTE, LONG) {
    NotAvailable("SDK_DRIVERC::GetByteSyncDefault");
}

SDKRatC SDK_DRIVERC::GetMaxWidthInch() {
    NotAvailable("SDK_DRIVERC::GetMaxWidthInch");
}
