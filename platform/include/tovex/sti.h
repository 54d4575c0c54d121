// Installing still-image devices as an installer does, and test hooks of the still-image
// service.
//
// An installed device is a key "NNNN" under the still-image device class key
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}
// holding the description ("DriverDesc"), the USB identity it serves ("MatchingDeviceId",
// "USB\VID_1F3A&PID_3150"), the class identifier of its device object ("USDClass") and the
// subkey "DeviceData" (the device object's parameters). Its internal name is
// "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\NNNN". The service lists it while a device of that
// identity is present on a usbscan port (plugged in this process or served to all processes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "objbase.h"
#include "tovex/export.h"

namespace tovex::platform {

inline constexpr char kStillImageClassKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

struct StillImageDeviceRegistration {
    std::string description;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    CLSID deviceObjectClass{};
};

// "USB\VID_1F3A&PID_3150".
TOVEX_EXPORT std::string UsbMatchingDeviceId(std::uint16_t vendorId, std::uint16_t productId);

// Writes the device's key under the next free number; gives its internal name, or nothing when
// the registry refuses.
TOVEX_EXPORT std::optional<std::string> InstallStillImageDevice(
    const StillImageDeviceRegistration& registration);

// The device GetSTILaunchInformation reports (an internal name), or none.
TOVEX_EXPORT void SetStillImageLaunchDevice(const std::optional<std::string>& internalName);

}  // namespace tovex::platform
