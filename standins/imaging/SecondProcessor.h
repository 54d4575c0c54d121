// Work split between the calling thread and a second processor, for the page passes whose lines
// are independent of one another: `beside` runs on a thread of its own while the caller runs
// `here`, and both are done when RunBeside returns. Without a second processor, or when no
// thread can be made, the caller runs both, `here` first. A thread costs tens of microseconds,
// so callers split only work of a page's size. Neither part may throw or wait for the other.
#pragma once

#include <type_traits>

namespace tovex::imaging {

// Whether the process may run on more than one processor.
bool HasSecondProcessor();

namespace detail {
// The part that runs beside the caller, kept in the caller's frame until it is done.
struct BesideWork {
    void (*body)(void*) = nullptr;
    void* context = nullptr;
    void* thread = nullptr;
};
// Starts work.body(work.context) on a thread of its own; false (nothing started) when that
// fails. WaitBeside waits for the thread, then lets it go.
bool StartBeside(BesideWork& work);
void WaitBeside(BesideWork& work);
}  // namespace detail

template <class Here, class Beside>
void RunBeside(Here&& here, Beside&& beside) {
    static_assert(std::is_nothrow_invocable_v<Here&> && std::is_nothrow_invocable_v<Beside&>,
                  "the parts of a split pass may not throw");
    using BesideType = std::remove_reference_t<Beside>;
    detail::BesideWork work;
    work.body = [](void* context) { (*static_cast<BesideType*>(context))(); };
    work.context = static_cast<void*>(&beside);
    const bool started = HasSecondProcessor() && detail::StartBeside(work);
    here();
    if (started)
        detail::WaitBeside(work);
    else
        beside();
}

}  // namespace tovex::imaging
