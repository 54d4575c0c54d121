// The scan-flow and model steps that the start and the end call, until the scan flow and the
// model layer bring their bodies: each logs that it was called and fails with
// PIX_ERR_SOFTWARE, except the panel send, which answers as without a panel object. The
// virtual scanner's opening and closing and the start hook are empty in the common driver; the
// model class gives them.
#include "object/SDK_DRIVERC.h"

// The scan panel's settings display comes with the model layer; until then the send answers as
// without a panel object (nothing to tell), so that the settings' change notices go on.
void SDK_DRIVERC::SendSettingsToPanel(LONG, LONG) {}

void SDK_DRIVERC::OpenVirtualScanner() {}

void SDK_DRIVERC::CloseVirtualScanner() {}

void SDK_DRIVERC::DriverStartHook() {}

void SDK_DRIVERC::InitializeScanner() {
    NotAvailable("SDK_DRIVERC::InitializeScanner");
}

void SDK_DRIVERC::InitializeVariable() {
    NotAvailable("SDK_DRIVERC::InitializeVariable");
}

void SDK_DRIVERC::CreateScanPanel(LONG) {
    NotAvailable("SDK_DRIVERC::CreateScanPanel");
}

void SDK_DRIVERC::DestroyScanPanel() {
    NotAvailable("SDK_DRIVERC::DestroyScanPanel");
}

void SDK_DRIVERC::SetPanelMessage(LONG) {
    NotAvailable("SDK_DRIVERC::SetPanelMessage");
}

void SDK_DRIVERC::ResetPageFilterState() {
    NotAvailable("SDK_DRIVERC::ResetPageFilterState");
}
