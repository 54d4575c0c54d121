// The panel window's own thread, as the maker's panel library keeps one: it makes the window,
// runs the window's message loop, and turns the system's device-change notice into the driver's
// device-change call-back (code 33). So the notice reaches the driver whichever thread asked for
// the panel and whatever that thread is doing (the scan thread that made it may have ended, the
// application's thread may be waiting for pages). The window goes, and its thread ends, when the
// panel is destroyed.
#pragma once

#include <optional>

#include "windows.h"

struct PanelLibraryState;

namespace qorpanel {

// How long the library waits for a window thread to make its window, and to end once asked.
inline constexpr DWORD kWindowThreadPatience = 5000;

// A panel window named `name` on a thread of its own, for the driver of the last scanner record
// (SetScannerInfoW); null (last error set) when the thread or the window cannot be made within
// kWindowThreadPatience.
HWND StartPanelWindow(LPCSTR name);

// Destroys a window StartPanelWindow made and ends its thread: true once it is gone, false
// when its thread did not end within kWindowThreadPatience (it keeps the window; a later call
// asks again). Nothing when the window is not one of this library's threads.
std::optional<bool> StopPanelWindow(HWND window);

// Ends every window thread of `state` still running (the library is being unloaded), each
// within kWindowThreadPatience.
void StopAllPanelWindows(PanelLibraryState& state);

}  // namespace qorpanel
