// Switches the driver's Window setting for a while: the value it had when the guard was made
// comes back when the guard goes, also when an error passes.
#pragma once

#include <windows.h>

#include "settings/windows/WindowAssignment.h"

class SDK_DRIVERC;

class CurrentWindowGuard {
public:
    explicit CurrentWindowGuard(SDK_DRIVERC& driver);
    // Also selects `window` at once.
    CurrentWindowGuard(SDK_DRIVERC& driver, LONG window);
    CurrentWindowGuard(const CurrentWindowGuard&) = delete;
    CurrentWindowGuard& operator=(const CurrentWindowGuard&) = delete;

    // Sets Window to `window`; the value Window holds afterwards.
    LONG Select(LONG window);

private:
    SDK_DRIVERC& m_Driver;
    WindowAssignment m_Assignment;
};
