// The maker's scanner utility program, started from the driver's About box.
#pragma once

#include <windows.h>

// Starts "utility.exe" of the maker's shared folder by its full path, without a shell and
// without waiting; a shared folder that cannot be found starts nothing. Both arguments are
// ignored. Logs a failure; always 0.
extern "C" LONG SDKRunScannerUtility(LONG_PTR driver, LONG_PTR control) noexcept;
