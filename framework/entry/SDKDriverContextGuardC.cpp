// The run-time context guard.
#include "entry/SDKDriverContextGuardC.h"

#include "entry/IsisRuntime.h"
#include "driverbase/SDKDriverBaseC.h"

// Sets the driver's module base name as run-time context for the outermost guard's lifetime;
// nested guards only move the depth count kept in the driver.
SDKDriverContextGuardC::SDKDriverContextGuardC(SDKDriverBaseC* driver) : driver_(driver) {
    if (driver_ != nullptr && driver_->m_lRuntimeContextDepth++ == 0) {
        IsisRuntime::SetDriverContext(driver_->GetModuleBaseNameText());
    }
}

SDKDriverContextGuardC::~SDKDriverContextGuardC() {
    if (driver_ != nullptr && --driver_->m_lRuntimeContextDepth == 0) {
        IsisRuntime::SetDriverContext(nullptr);
    }
}
