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

// Runs `attempt` (an allocation that gives null when memory is missing) until it gives a block
// or the policy's attempts are spent; null then. The policy reads the machine's memory status,
// which costs more than a block's allocation: it is asked at the first failure, and the attempts
// count from the first one. Every failure, the last one too, is followed by the pause and
// `retryMessage`.
template <typename Attempt>
auto AllocateWithRetries(Attempt&& attempt, LPCSTR retryMessage) -> decltype(attempt()) {
    DWORD pause = 0;
    int attempts = 1;
    bool policyRead = false;
    while (attempts > 0) {
        auto block = attempt();
        if (block != nullptr) {
            return block;
        }
        if (!policyRead) {
            attempts = GetMemoryRetryPolicy(&pause);
            policyRead = true;
        }
        --attempts;
        PauseBeforeRetry(pause, retryMessage);
    }
    return nullptr;
}
