// ScopedWin32Handle: a scoped handle for the kernel handles of the Windows API (files, events,
// mutexes, threads), closed with CloseHandle. Both INVALID_HANDLE_VALUE and a null handle count
// as "none", since Windows functions answer either on failure. It is base's scoped holder
// (base/ScopedHandle.h) with the stand-in's CloseHandle, so it lives with the stand-in.
#pragma once

#include "windows.h"

#include "base/ScopedHandle.h"

namespace tovex::base {

struct Win32HandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle handle) noexcept {
        return handle != INVALID_HANDLE_VALUE && handle != nullptr;
    }
    static void Close(Handle handle) noexcept { CloseHandle(handle); }
};
using ScopedWin32Handle = ScopedHandle<Win32HandleTraits>;

}  // namespace tovex::base
