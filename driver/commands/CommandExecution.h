// The process-wide command lock: one re-enterable critical section that makes every command of
// every driver object of the library (its trace, the device call, the error analysis, the
// statistics) one unit. Error analysis inside a command runs further commands on the same
// thread, which enter it again.
#pragma once

#include "helpers/CCriticalSection.h"

CCriticalSection& ScsiCommandLock();
