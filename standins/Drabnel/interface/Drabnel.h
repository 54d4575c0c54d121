// The still-image utility library Drabnel.dll as its callers see it: the fourteen entries by
// name, of which only StiProbeDeviceList does anything here (standins/README.md).
#pragma once

#include "tovex/export.h"
#include "windef.h"

#define DRABNEL_API extern "C" TOVEX_EXPORT

// Called once per present still-image device with its internal name and its friendly name;
// answering -1 stops the walk.
using DrabnelDeviceProc = int(WINAPI*)(const char* internalName, const char* friendlyName);

// Walks the still-image service's device list (present devices only) and calls `proc` for each
// until it answers -1; answers the number of devices walked, or -1 when the service cannot be
// asked.
DRABNEL_API int WINAPI StiProbeDeviceList(DrabnelDeviceProc proc);

namespace drabnel {

// The entries in the order callers bind them.
inline constexpr const char* kEntries[] = {
    "GetStiTwainDSName",
    "GetStiISISDriverName",
    "StiRegisterLaunchApplication",
    "StiUnregisterLaunchApplication",
    "StiOpen",
    "StiClose",
    "StiRelease",
    "StiRead",
    "StiWrite",
    "StiNone",
    "StiGetSenseCode",
    "StiRescan",
    "StiProbeDeviceID",
    "StiProbeDeviceList",
};

}  // namespace drabnel
