// The one wait engine: every wait of the stand-in (WaitForSingleObject and its kin, message
// waits, overlapped results, sleeps, critical sections, the stand-in's own waits) goes through
// WaitForObjects. It also keeps the books the auto-advancing test clock reads: which threads it
// knows and which of them wait. Internal to the stand-in library.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "kernel/KernelObject.h"

namespace tovex::platform {

// Waits until one object (waitAll false) or all of them at once (waitAll true) are signalled
// for the calling thread, or until `timeoutMs` (INFINITE for none) passes on the platform
// clock. Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i (only for an object it has taken) or
// WAIT_TIMEOUT. Each look takes KernelLock() and the segment locks of every named object (in
// LockOrder(), the same in every process) and takes what it waits for in that same step. The
// caller has validated the objects; an empty list is a plain sleep. Must not be called with
// KernelLock() held.
DWORD WaitForObjects(std::span<KernelObject* const> objects, bool waitAll, DWORD timeoutMs);

// Tells every waiting thread to look again (the clock moved or changed its mode). Must not be
// called with KernelLock() held.
void WakeAllWaiters();

// --- Threads the auto-advancing clock knows. ---

// Called by CreateThread before the new thread can run: from now on one more known thread
// counts as running.
void CountStartingThread();
// The thread could not be started after all.
void UncountStartingThread();
// Called first thing in a thread counted by CountStartingThread: it is known from now on, and
// stops being counted when it ends (after the thread-local objects made later are gone, so
// that mutexes it abandons wake their waiters first).
void AdoptCountedThread();

// Moves the auto-advancing clock forward to `virtualMs` (never back); Clock.cpp. Called with
// KernelLock() held, as every change of the clock is.
void MoveAutoAdvancingClockTo(std::uint64_t virtualMs);

}  // namespace tovex::platform
