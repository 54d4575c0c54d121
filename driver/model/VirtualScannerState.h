// The model's virtual-scanner road state (SDK_VobC::m_VirtualScan): the binding of
// QorVSTarsin.dll, whether the virtual scanner is open, the display's ready-picture flag and the
// warm-up window.
//
// Writers: the open (any thread that issues the first command; under m_csOpen, never held
// while a command executes), the close (the application's thread), the commands' error analysis
// (m_bPanelReadyImage, on the thread of the command) and the virtual scanner's warm-up
// call-back (its own thread, under m_csWarmUp). Readers: the commands on any thread. Lock order:
// m_csOpen, then the driver's command lock (a command the virtual scanner passes back while it
// takes the record), then an INQUIRY record's lock.
#pragma once

#include <windows.h>

#include <atomic>

#include "base/ThreadSafety.h"
#include "helpers/CCriticalSection.h"
#include "model/QorVSTarsinBinding.h"

struct VirtualScannerState {
    QorVSTarsinBinding m_Binding;
    // Serialises the open: two threads sending the first command at once open it once.
    CCriticalSection m_csOpen;
    // Set (release) once the open succeeded; the bound entries are read after it (acquire).
    std::atomic<bool> m_bVirtualScannerOpen{false};
    // A virtual scanner was created and not yet destroyed (also after a refused record): the
    // driver object's destruction destroys it, so that none of its threads calls back into a
    // driver that is gone.
    std::atomic<bool> m_bCreated{false};
    // The display may be set back to its ready picture; a command failing through its sense
    // data clears it, so that the scanner's own error display stays.
    std::atomic<bool> m_bPanelReadyImage{true};
    CCriticalSection m_csWarmUp;
    HWND m_hWarmUpWindow TOVEX_GUARDED_BY(m_csWarmUp) = nullptr;
};
