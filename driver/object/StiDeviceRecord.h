// One still-image device as the device walk lists it: its description as a text (first, so that
// the driver's still-image filter reads the record as its name) and its internal name.
#pragma once

#include <windows.h>

struct StiDeviceRecord {
    CHAR szName[128];           // the description, cut to 127 characters and terminated
    WCHAR szInternalName[129];  // terminated
};
static_assert(sizeof(StiDeviceRecord) == 386);

// An entry of a model's still-image device list: the device name, the capability section of
// the model and the bus kind. A list ends with an entry whose name is null.
struct StiDeviceEntry {
    const char* pszDeviceName;
    LONG lCapabilitySection;
    LONG lBusKind;
};

inline constexpr LONG StiBusScsi = 1;
inline constexpr LONG StiBusUsb = 2;
