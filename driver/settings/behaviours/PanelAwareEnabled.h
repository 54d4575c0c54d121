// The panel-aware enabled test that the behaviour classes of many tag members add: while the
// driver shows its scan panel, the panel's state can switch a setting's control off whatever
// the setting's own enabled rule says (after a prescan, while the panel waits for its start
// button, and in the panel's own busy state).
#pragma once

#include "settings/members/DriverMemberTable.h"

class SDK_DRIVERC;

// Whether the scan panel's state leaves a setting of that test enabled: true without a driver,
// a test or a panel object; otherwise false in the states (the low four bits of the panel's
// state word) that the test names.
bool PanelAllowsSetting(const SDK_DRIVERC* driver, PanelTest test);
