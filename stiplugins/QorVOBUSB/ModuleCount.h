// The library's count of live objects and server locks: DllCanUnloadNow answers from it.
#pragma once

#include <windows.h>

#include <atomic>

namespace qorvobusb {

// Class factories, server locks and device objects. Device objects count too, so that the
// library is never unloaded under a live device.
std::atomic<LONG>& ModuleObjectCount();

}  // namespace qorvobusb
