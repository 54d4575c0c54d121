// Synchronisation: events, mutexes, semaphores, critical sections, waits, sleeps, interlocked operations.
#pragma once

#include "windef.h"
#include "minwinbase.h"
