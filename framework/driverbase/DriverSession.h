// The driver as one application's session with it: the links to the next module of the ISIS
// chain, the handle block, the set-error code, the arrival tick of the current message, the
// start's state, the counter values the application's tag messages carried, the application
// side of the page protocol, and what is fixed when the driver is made (its module base name
// and validity marker).
//
// Owner: the application's thread. Every field but the run-time context nesting is written and
// read only inside the application's ISIS messages (ZirAdar and what it calls): the scan and
// filter threads never pass messages on, never read the links and never see the page protocol.
// The module base name and the validity marker are written once by the constructor and only
// read afterwards, by any thread.
//
// Shared: the run-time context nesting. A text is translated in the driver's context on whatever
// thread asks a tag for it, so the nesting and the run-time module's context it switches are
// guarded by m_RuntimeContextLock.
#pragma once

#include <windows.h>

#include "IsisHandleBlock.h"
#include "base/ThreadSafety.h"
#include "helpers/CCriticalSection.h"
#include "driverbase/SDKAppPageC.h"

class SDKDriverBaseC;
class SDKQueueC;

struct DriverSession {
    static constexpr int ModuleLinkCount = 4;
    // The counter tags whose queued values GetCounterTags reports (1763, 1770, 1771, 1772).
    static constexpr int CounterTagCount = 4;

    // The application side reads `appQueue`, the last queue of the page pipeline.
    DriverSession(SDKDriverBaseC& driver, SDKQueueC& appQueue) : m_AppPage(driver, appQueue) {}

    IsisModuleLink m_ModuleLinks[ModuleLinkCount] = {};
    LONG m_lCurrentLink = 0;
    IsisHandleBlock* m_pHandleBlock = nullptr;
    WORD m_wSetError = 0;
    DWORD m_dwLastMessageTick = 0;
    DWORD m_dwLastNoPageTick = 0;
    bool m_bStarted = false;
    // Set while the start's device lock waits for ZirAdar to give it back as the start returns.
    bool m_bDeferredUnlock = false;
    LONG_PTR m_lCounterTagValues[CounterTagCount] = {};
    SDKAppPageC m_AppPage;

    char m_szModuleBaseName[MAX_PATH + 1] = {};
    LONG m_lValidityMarker = 0;

    CCriticalSection m_RuntimeContextLock;
    LONG m_lRuntimeContextDepth TOVEX_GUARDED_BY(m_RuntimeContextLock) = 0;
};
