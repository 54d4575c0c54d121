// The driver factory: the one place that names the driver class to build. It builds the test
// driver until the maker's driver class takes its place.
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
