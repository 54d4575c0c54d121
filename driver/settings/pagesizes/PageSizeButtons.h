// The page-size dialog's Delete button, an export the dialog engine calls with the driver and
// the button's window: it asks, deletes the current custom size (or, with Shift held, resets
// every size) and rebuilds the extended page-size list. Answers 0.
#pragma once

#include <windows.h>

extern "C" LONG SDKDeletePageSize(LONG_PTR driver, LONG_PTR button) noexcept;
