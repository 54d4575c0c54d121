// The still-image devices installed on the machine and present now: the service's view of the
// registry and of the usbscan ports. Internal to the stand-in library.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "guiddef.h"

namespace tovex::platform::sti {

struct InstalledDevice {
    std::string internalName;  // "{class}\NNNN"
    std::string keyPath;       // below HKEY_LOCAL_MACHINE
    std::string description;
    std::string portName;  // "\\.\usbscanN"
    CLSID deviceObjectClass{};
};

// Each installed device whose identity a present port answers, in key order. Registrations
// that are malformed (no description, no identity, no class identifier) are skipped.
std::vector<InstalledDevice> PresentDevices();

// The present device of that internal name (case ignored).
std::optional<InstalledDevice> FindPresentDevice(const std::string& internalName);

std::optional<std::string> LaunchDevice();

}  // namespace tovex::platform::sti
