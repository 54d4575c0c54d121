// How often, and after what pause, a failed large allocation is tried again: machines with
// little memory wait longer for other programs to give memory back.
#pragma once

#include "windef.h"

// The number of allocation attempts for this machine; the pause between them (always 5,000 ms)
// goes to `pauseMilliseconds` when given.
int GetMemoryRetryPolicy(DWORD* pauseMilliseconds);

// The number of attempts for a machine with `totalMegabytes` of physical memory: 12 up to
// 127 MB, then 12 - (MB - 128) x 6 / 1920, kept between 3 and 12.
int MemoryRetryCount(ULONGLONG totalMegabytes);

// What follows a failed attempt: the pause (on the platform clock), then `retryMessage` to the
// debugger output.
void PauseBeforeRetry(DWORD pauseMilliseconds, LPCSTR retryMessage);
