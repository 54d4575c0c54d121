// How a waiting thread sleeps: on futex words, its own and (for named objects) the change
// words of shared segments, so that a change in any process wakes it. Internal to the
// stand-in library.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace tovex::platform::futex {

struct Watch {
    const std::uint32_t* word;
    std::uint32_t seen;  // the sleep ends at once when the word no longer holds this
    bool shared;         // in memory shared with other processes
};

// Sleeps until a word of `watches` changes or is woken, until `until` (steady clock; max for
// none), or spuriously. Returns false without sleeping when the system cannot wait on several
// words at once (kernels before 5.16) and more than one is given.
bool Wait(std::span<const Watch> watches, std::chrono::steady_clock::time_point until);

// Wakes whoever sleeps on `word` (all of them).
void Wake(std::uint32_t* word, bool shared);

}  // namespace tovex::platform::futex
