// The scope object of the Window setting.
#include "object/CurrentWindowGuard.h"

#include "object/SDK_DRIVERC.h"

CurrentWindowGuard::CurrentWindowGuard(SDK_DRIVERC& driver)
    : m_Driver(driver), m_Assignment(driver.Window) {}

CurrentWindowGuard::CurrentWindowGuard(SDK_DRIVERC& driver, LONG window)
    : CurrentWindowGuard(driver) {
    // The delegated constructor has already completed here, so if Select throws, the guard's
    // destructor still runs and the earlier Window value comes back.
    Select(window);
}

LONG CurrentWindowGuard::Select(LONG window) {
    m_Assignment.Assign(window);
    return m_Driver.Window.GetLong(0);
}
