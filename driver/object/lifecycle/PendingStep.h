// A step of the start or the end whose body comes with the scan flow or the model layer. Until
// that body exists the step answers PIX_ERR_SOFTWARE; the start and end log it and go on, so
// that the driver can be started and closed meanwhile. Any other failure passes.
#pragma once

#include "IsisErrorCodes.h"
#include "logs/DriverLog.h"

template <class Step>
void RunPendingStep(const char* name, Step step) {
    try {
        step();
    } catch (LONG code) {
        if (code != PIX_ERR_SOFTWARE) {
            throw;
        }
        DriverLogPrintf("%s: passed over (answered %d)", name, static_cast<int>(code));
    }
}
