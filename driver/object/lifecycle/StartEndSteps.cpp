// The model-layer steps that the start and the end call, until the model layer brings their
// bodies: the scan panel's answer as one without a window, and the page filter's reset, which
// logs that it was called and fails with PIX_ERR_SOFTWARE. The
// virtual scanner's opening and closing and the start hook are empty in the common driver; the
// model class gives them.
#include "object/SDK_DRIVERC.h"

// The scan panel's settings display comes with the model layer; until then the send answers as
// without a panel object (nothing to tell), so that the settings' change notices go on.
void SDK_DRIVERC::SendSettingsToPanel(LONG, LONG) {}

void SDK_DRIVERC::OpenVirtualScanner() {}

void SDK_DRIVERC::CloseVirtualScanner() {}

void SDK_DRIVERC::DriverStartHook() {}

// The scan panel's window comes with the model layer; until then the panel has none to create,
// destroy or show a message in.
void SDK_DRIVERC::CreateScanPanel(LONG) {}

void SDK_DRIVERC::DestroyScanPanel() {}

void SDK_DRIVERC::SetPanelMessage(LONG) {}

void SDK_DRIVERC::ResetPageFilterState() {
    NotAvailable("SDK_DRIVERC::ResetPageFilterState");
}
