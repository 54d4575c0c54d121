// Window handle values, unique among all processes of the user, so that a handle that came
// from another process is never taken for one of ours.
#pragma once

#include "windef.h"

namespace tovex::platform::user {

class WindowHandleAllocator {
public:
    // The next unused value; null when the runtime folder cannot be used.
    static HWND Next();
};

}  // namespace tovex::platform::user
