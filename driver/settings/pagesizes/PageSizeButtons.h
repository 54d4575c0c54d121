// The page-size dialog's buttons and the hooks of the dialog that names a custom size
// ("Custom Page Size", over CustomPageSize, CustomPageWidthInch, CustomPageLengthInch and Units),
// exports the dialog engine calls with the driver and the button's or dialog's window. Each
// answers a LONG and lets nothing else out; an unknown driver does nothing.
#pragma once

#include <windows.h>

// Add: runs the naming dialog (SDK_DRIVERC::RunPageSizeDialog; -4433 while the driver has no
// dialogs); when no further size may be added afterwards the focus moves on from the button. 0.
extern "C" LONG SDKAddPageSize(LONG_PTR driver, LONG_PTR button) noexcept;
// Delete: asks, deletes the current custom size (or, with Shift held, resets every size) and
// rebuilds the extended page-size list. 0.
extern "C" LONG SDKDeletePageSize(LONG_PTR driver, LONG_PTR button) noexcept;
// The naming dialog's start: the upright size, the dialog's bounds of the two dimensions, and the
// current area as the dimensions (exchanged for a rotated page). 0.
extern "C" LONG PAGESIZEDIALOG_start(LONG_PTR driver, LONG_PTR dialog) noexcept;
// OK: the name (at most 32 characters, trimmed) must be a key name that no built-in size or
// "Auto-detection" takes ("Invalid name."); an existing size of that name or its rotated
// variant is replaced only after a Yes; then the size is stored in the Units unit, the rotated
// variant chosen again and the new size selected. -4526 keeps the dialog open; else 0 (a failed
// store is shown with its code).
extern "C" LONG PAGESIZEDIALOG_exit(LONG_PTR driver, LONG_PTR dialog) noexcept;
// Cancel: the rotated variant chosen again. 0.
extern "C" LONG PAGESIZEDIALOG_exitcancel(LONG_PTR driver, LONG_PTR dialog) noexcept;
