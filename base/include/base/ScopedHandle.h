// ScopedHandle: owns one handle of some kind and closes it when it ends, so that no early
// return or exception leaks it. What a handle is, which value means "none" and how it is
// closed come from a traits type:
//
//     struct Traits {
//         using Handle = ...;
//         static Handle Invalid();           // the value an empty holder holds
//         static bool IsValid(Handle);       // false for every value that must not be closed
//         static void Close(Handle);
//     };
//
// Resetting a holder closes the handle held first. Holders move but never copy.
#pragma once

#include <cstdio>
#include <utility>

namespace tovex::base {

template <class Traits>
class ScopedHandle {
public:
    using Handle = typename Traits::Handle;

    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) noexcept : handle_(handle) {}
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { Reset(); }

    // Closes the handle held, if any, and takes `handle`.
    void Reset(Handle handle = Traits::Invalid()) noexcept {
        const Handle previous = std::exchange(handle_, handle);
        if (Traits::IsValid(previous))
            Traits::Close(previous);
    }
    // Hands the handle to the caller, who closes it from now on.
    [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }

    Handle Get() const noexcept { return handle_; }
    bool IsValid() const noexcept { return Traits::IsValid(handle_); }

private:
    Handle handle_ = Traits::Invalid();
};

// A C stream from std::fopen.
struct StdioFileTraits {
    using Handle = std::FILE*;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle file) noexcept { return file != nullptr; }
    static void Close(Handle file) noexcept { std::fclose(file); }
};
using ScopedStdioFile = ScopedHandle<StdioFileTraits>;

}  // namespace tovex::base
