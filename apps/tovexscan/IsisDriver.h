// The driver library as the application holds it: loaded by file name, its ZirAdar entry point
// found by name, one driver instance opened through it, every message sent through it, and the
// ISIS error text of every failure. Closing the instance and freeing the library happen when
// the object goes, whatever went wrong before.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "IsisDefinitions.h"

// A failure with the text a user reads: what was being done and why it failed.
class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IsisDriver {
public:
    // Loads the library (a bare name is looked for beside the program; a Windows path, or on
    // the stand-in a path of this machine such as "/opt/x/Driver.pxn" or "build/bin/x.pxn",
    // names its file); DriverError when it cannot be loaded or has no ZirAdar.
    explicit IsisDriver(const std::string& libraryName);
    ~IsisDriver();
    IsisDriver(const IsisDriver&) = delete;
    IsisDriver& operator=(const IsisDriver&) = delete;

    // Opens the driver instance; DriverError on failure.
    void Open();
    // Starts it for scanning (finds and opens the configured scanner); DriverError on failure.
    void Start();
    // Sends a message to the open instance and answers the ISIS result as it is.
    LONG Send(WORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    // Sends a message and turns a failure into DriverError with `action` and the ISIS text.
    void Require(LONG result, const std::string& action);

    // "<text> (<code>)" for a failed result: the driver's own text when an instance is open,
    // else the ISIS run-time module's.
    std::string ErrorText(LONG result);
    // The library's settings section: its file name without folder, cut at the first ".".
    const std::string& BaseName() const { return m_BaseName; }

private:
    HMODULE m_hLibrary = nullptr;
    PIXMSGFUNC m_pZirAdar = nullptr;
    PIXHANDLE m_hInstance = nullptr;
    std::string m_BaseName;
};

// The name LoadLibrary takes for `libraryName`: on the stand-in a path of this machine (one
// with "/" and no drive) becomes its Windows form ("Z:\opt\x\Driver.pxn"); anything else
// stays as it is.
std::string LoadableLibraryName(const std::string& libraryName);

// The ISIS error code of a result: a plain code, or the ISIS half of a packed one; 0 for success.
LONG IsisErrorCode(LONG result);
