// The run-time context guard.
#include "runtime/SDKDriverContextGuardC.h"

#include "runtime/IsisRuntime.h"
#include "driverbase/SDKDriverBaseC.h"
#include "helpers/CSectionLock.h"

// Guards of several threads may overlap: the nesting and the context switch it makes are one
// step under the session's lock, so that no guard clears the context while another is inside.
SDKDriverContextGuardC::SDKDriverContextGuardC(SDKDriverBaseC* driver) : driver_(driver) {
    if (driver_ == nullptr) {
        return;
    }
    DriverSession& session = driver_->m_Session;
    const CSectionLock lock(&session.m_RuntimeContextLock);
    if (session.m_lRuntimeContextDepth++ == 0) {
        IsisRuntime::SetDriverContext(driver_->GetModuleBaseNameText());
    }
}

SDKDriverContextGuardC::~SDKDriverContextGuardC() {
    if (driver_ == nullptr) {
        return;
    }
    DriverSession& session = driver_->m_Session;
    const CSectionLock lock(&session.m_RuntimeContextLock);
    if (--session.m_lRuntimeContextDepth == 0) {
        IsisRuntime::SetDriverContext(nullptr);
    }
}
