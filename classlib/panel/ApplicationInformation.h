// What the maker's application-information library (qorchkap.dll) knows about the scan
// application that uses the driver: the record it fills once when the driver object is built,
// and the two notices the driver sends when the application turns on multi-stream output or
// batch separation. Without the library the record stays zero and the result is -1, which the
// readers take as "nothing known about the application".
#pragma once

#include "QorChkApInterface.h"
#include "windows.h"

// Zeroes the record, sets its size and asks the library to fill it; the library's result,
// -1 when the library or its function is missing. The library is released again.
LONG QueryApplicationInformation(ApplicationInformation* information);

// Tell the library that the application turned on multi-stream output / batch separation:
// the library's result, or the thread's last error when the library (ERROR_MOD_NOT_FOUND or
// the error of the last load attempt) or its function (ERROR_PROC_NOT_FOUND) is missing. The
// library stays loaded, keeping what it was told.
LONG NotifyMultiStreamApp(LONG value);
LONG NotifyBatchSepApp(LONG value);
