// The two call-backs the panel library calls: requests (QorPanelCallback) and texts
// (QorPanelStringCallback). Both may be called on any thread.
#pragma once

#include "QorPanelInterface.h"

// Serves request `code` for `driver`'s panel: kPanelResultClosing while the panel is closing or
// not yet started, kPanelResultVetoed when BeforeCallback says no, kPanelResultNoPanel for a
// code that needs a panel when the driver has none, kPanelResultNotServed for a code the
// binding does not serve; else the code's result. AfterCallback runs after every call-back
// that was not vetoed. An ISIS error code thrown by the driver's operations is given as the
// result, so that no exception crosses the library.
LONG WINAPI QorPanelCallback(LPVOID driver, HWND window, UINT code, WPARAM wParam, LPARAM lParam);

// Translates a text (kStringRequestTranslate) or fetches one of the driver's strings
// (kStringRequestById) into the request's output buffer, always zero-terminated and cut to
// its size. 1 when the buffer was filled; 0 for a request that is too small, has no output
// buffer, or names no driver whose panel serves call-backs (none, not started, or closing).
LONG WINAPI QorPanelStringCallback(PanelStringRequest* request);
