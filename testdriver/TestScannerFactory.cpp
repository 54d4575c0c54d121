// The factory of the test driver library TestScanner.pxn: it builds the framework's test driver.
#include "driverbase/DriverFactory.h"

#include <new>

#include "TestDriverC.h"

SDKDriverBaseC* CreateDriverObject() {
    try {
        return new TestDriverC();
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
}
