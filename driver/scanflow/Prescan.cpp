// The interactive prescan of a page through the scan panel, run by the page set-up and the
// blank skip while prescan is on. Without the scan panel's window the prescan is switched off for
// the batch. The panel's prescan itself (its view, the page it keeps in the page buffers) comes
// with the driver's dialogs: until then a prescan with the panel's window ends the batch with
// PIX_ERR_SOFTWARE ("bad; called ..."), a clear error.
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr LONG PageLoadCode = 2;
// The Feeder bits of the flatbed and the feeder both in use (automatic place).
constexpr LONG FeederAndFlatbed = 0x3;

}  // namespace

// Codes other than the page load (2) always prescan; the page load not while the place is
// automatic with both units in use.
void SDK_DRIVERC::PreScanFunction(LONG code, LONG) {
    if (TagPreScan.GetLong(0) == 0)
        return;
    if (code == PageLoadCode && ScanType.GetLong(0) == 0 &&
        (Feeder.GetLong(0) & FeederAndFlatbed) == FeederAndFlatbed)
        return;
    WriteDriverLog("PreScanFunction Start");
    if (GetPanelWindowHandle() == nullptr) {
        SetLongAllWindows(&TagPreScan, 0, 0, AllWindows);
        WriteDriverLog("PreScanFunction End(Prescan isn't done.)");
        return;
    }
    PanelPrescan();
}

void SDK_DRIVERC::PanelPrescan() {
    NotAvailable("SDK_DRIVERC::PanelPrescan");
}
