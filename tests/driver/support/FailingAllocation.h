// Lets a test make the next allocation of the calling thread fail, as it fails when memory runs
// out: the test program's operator new throws std::bad_alloc once when armed.
#pragma once

// The next allocation on this thread throws std::bad_alloc (once).
void FailNextAllocation();
// Disarms a failure that has not happened yet; whether one was still armed.
bool DisarmAllocationFailure();
