// The memory of variable-size data messages, recycled: a message's block goes back to the pool
// when the message is deleted and the next message of a similar size takes it, so that a steady
// batch reuses memory the page road has already touched instead of faulting in fresh pages for
// every message. The pool keeps at most its limit in idle blocks (the scan queue's byte budget,
// set at each page set-up); beyond it blocks go back to the heap.
#pragma once

#include <windows.h>

#include <cstddef>

namespace SDKMsgDataPool {

// A block of at least `bytes` (aligned for any object), or null when memory ran out.
void* Take(std::size_t bytes);
// Gives back a block that Take handed out.
void Give(void* block);
// The most idle bytes the pool keeps; a lower limit frees idle blocks at once.
void SetLimit(std::size_t bytes);
std::size_t IdleBytes();

}  // namespace SDKMsgDataPool
