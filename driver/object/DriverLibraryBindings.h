// The driver object's helper-library bindings: the log library (constant names and its log),
// the application's information from qorchkap.dll, the control library held loaded, and the
// exchange record of Pradlet.dll.
//
// Writers: the constructor and destructor (the application's record, the control library) and
// the open and the page steps on the thread that runs them (the exchange record). The log
// binding is read on any thread that writes the driver log or names a tag; it is filled at
// construction and then only read (its library's own log serialises what it writes). The
// application's record is read by the message pre-handling and the settings restore on the
// application's thread. No field is written while another thread reads it.
#pragma once

#include <windows.h>

#include <array>

#include "logs/QorLogC.h"
#include "panel/ApplicationInformation.h"

struct DriverLibraryBindings {
    // The log library's binding: constant names and the library's log.
    QorLogC m_QorLog;
    // The application's information, filled through qorchkap.dll when the object is built; its
    // result (-1 without the library's entry point).
    ApplicationInformation m_AppInfo{};
    LONG m_lAppInfoResult = -1;
    // The control library, held loaded while the object lives (null when not found).
    HMODULE m_hQorCtrl = nullptr;
    // The exchange record of Pradlet.dll: its size (8) and a value of the page steps.
    std::array<DWORD, 2> m_PradletRecord{};
};
