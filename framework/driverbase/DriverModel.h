// The configured model: its capability section, what its capability table says, whether the
// device part was prepared, and whether a device-list walk is under way (a walk opens no
// device).
//
// Owner: the application's thread. The start writes it (the section, the device preparation,
// the capabilities) before any scan thread exists; the device list and the default page size,
// which an application may ask for at any time, change the section while they walk the models
// (putting it back afterwards) and rebuild the page sizes when the configured model changed. The
// scan thread reads only the capability values the start set (the forwarded tags, the device
// window), which nothing changes afterwards, so they reach it through its creation and need no
// lock; the kit reads the section and the page sizes on the application's thread.
#pragma once

#include <windows.h>

#include "capabilities/SDKCapabilitiesC.h"

struct DriverModel {
    LONG m_lCapabilitySection = -1;
    SDKCapabilitiesC m_Capabilities;
    bool m_bDeviceInitialised = false;
    bool m_bEnumerating = false;
};
