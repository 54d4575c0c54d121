// The device commands the start and the end send, until the device command layer brings their
// bodies: each logs that it was called and fails with PIX_ERR_SOFTWARE.
#include "object/SDK_DRIVERC.h"

LONG SDK_DRIVERC::TestUnitReady() {
    NotAvailable("SDK_DRIVERC::TestUnitReady");
}

LONG SDK_DRIVERC::TestUnitReadyWithWait(LONG, LONG) {
    NotAvailable("SDK_DRIVERC::TestUnitReadyWithWait");
}

LONG SDK_DRIVERC::SetScsiTimeout(LONG) {
    NotAvailable("SDK_DRIVERC::SetScsiTimeout");
}

LONG SDK_DRIVERC::GetMaxTransferLength(BYTE) {
    NotAvailable("SDK_DRIVERC::GetMaxTransferLength");
}

LONG SDK_DRIVERC::GetServiceData(ServiceDataRecord*) {
    NotAvailable("SDK_DRIVERC::GetServiceData");
}

LONG SDK_DRIVERC::ExchangePanelValue(LONG) {
    NotAvailable("SDK_DRIVERC::ExchangePanelValue");
}

LONG SDK_DRIVERC::GetHardwareErrorText(LONG, char*) {
    NotAvailable("SDK_DRIVERC::GetHardwareErrorText");
}
