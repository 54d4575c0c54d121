// A model's list of the still-image devices it serves. The record of one listed device is the
// device layer's (devicecommands/StiDeviceRecord.h).
#pragma once

#include <windows.h>

#include "devicecommands/StiDeviceRecord.h"

// An entry of a model's still-image device list: the device name, the capability section of
// the model and the bus kind. A list ends with an entry whose name is null.
struct StiDeviceEntry {
    const char* pszDeviceName;
    LONG lCapabilitySection;
    LONG lBusKind;
};

inline constexpr LONG StiBusScsi = 1;
inline constexpr LONG StiBusUsb = 2;
