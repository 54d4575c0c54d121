// The class identifier of the scanner's still-image device object, as the still-image
// registration of the device names it (its "USDClass").
#pragma once

#include "guiddef.h"

// {8C3B1A52-5E2F-4B7D-A1C9-3150D0B0B0B1}
inline constexpr CLSID CLSID_QorVOBUSBDevice = {
    0x8C3B1A52, 0x5E2F, 0x4B7D, {0xA1, 0xC9, 0x31, 0x50, 0xD0, 0xB0, 0xB0, 0xB1}};

// The same identifier as the registry writes it.
inline constexpr char QorVOBUSBClassText[] = "{8C3B1A52-5E2F-4B7D-A1C9-3150D0B0B0B1}";

// The library's file name.
inline constexpr char QorVOBUSBLibraryName[] = "QorVOBUSB.dll";
