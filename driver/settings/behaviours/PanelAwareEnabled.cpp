// The panel-aware enabled test.
#include "settings/behaviours/PanelAwareEnabled.h"

#include "object/SDK_DRIVERC.h"
#include "panel/QorPanelC.h"

namespace {

// The selector of the panel's state word, and the states it reports.
constexpr DWORD PanelStateSelector = 0;
constexpr DWORD PanelStateMask = 0xF;
constexpr DWORD PanelAfterPrescan = 2;
constexpr DWORD PanelWaitingForStart = 4;
constexpr DWORD PanelBusy = 8;

}  // namespace

bool PanelAllowsSetting(const SDK_DRIVERC* driver, PanelTest test) {
    if (driver == nullptr || test == PanelTest::None || driver->ScanPanelObject() == nullptr) {
        return true;
    }
    const DWORD state =
        driver->ScanPanelObject()->GetPanelState(PanelStateSelector) & PanelStateMask;
    if (state == PanelAfterPrescan || state == PanelBusy) {
        return false;
    }
    return !(test == PanelTest::A && state == PanelWaitingForStart);
}
