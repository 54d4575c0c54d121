// The model-layer steps that the start and the end call: the scan panel's answer as one without
// a window (the common driver has no panel class; the model's gives the window), and the page
// filter's reset. The virtual scanner's opening and closing and the start hook are empty in the
// common driver; the model class gives them. And the driver's refusal of an operation a later
// part brings.
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

void SDK_DRIVERC::NotAvailable(const char* operation) {
    WriteDriverLog(NotOfferedText(operation).c_str());
    SDKDriverBaseC::NotAvailable(operation);
}

// The common driver shows no settings on a panel: the send answers as without a panel object
// (nothing to tell), so that the settings' change notices go on.
void SDK_DRIVERC::SendSettingsToPanel(LONG, LONG) {}

void SDK_DRIVERC::OpenVirtualScanner() {}

void SDK_DRIVERC::CloseVirtualScanner() {}

void SDK_DRIVERC::DriverStartHook() {}

// The common driver's panel has no window to create, destroy or show a message in.
void SDK_DRIVERC::CreateScanPanel(LONG) {}

void SDK_DRIVERC::DestroyScanPanel() {}

void SDK_DRIVERC::SetPanelMessage(LONG) {}

// The page filter's running state is its job objects, one set per filter index; a job that was
// never ended leaves its set behind, and a new start begins without. No page is filtered while
// the driver starts: the filter thread starts with the first page.
void SDK_DRIVERC::ResetPageFilterState() {
    m_FilterJob = DriverFilterJobState{};
}
