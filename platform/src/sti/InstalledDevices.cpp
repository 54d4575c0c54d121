// Installed still-image devices: registrations under the still-image class key, matched with
// the identities that the usbscan ports answer.
#include "sti/InstalledDevices.h"

#include <strings.h>

#include <cstdio>
#include <mutex>

#include "com/GuidText.h"
#include "tovex/sti.h"
#include "usbscan/usbscanPorts.h"
#include "winreg.h"

namespace tovex::platform {

namespace {

// Guards launchDevice, which SetStillImageLaunchDevice writes and LaunchDevice reads, possibly
// from different threads.
std::mutex launchLock;
std::optional<std::string> launchDevice;

// Takes the part of kStillImageClassKey after its last backslash. Without a backslash, rfind gives
// npos, npos + 1 wraps to 0 and the whole text is returned.
std::string ClassKeyName() {
    const std::string key = kStillImageClassKey;
    return key.substr(key.rfind('\\') + 1);
}

// A REG_SZ value of at most 1023 characters, or nothing.
std::optional<std::string> TextValue(HKEY key, const char* name) {
    char value[1024] = {};
    DWORD type = 0;
    // One byte less than the buffer is offered, so the zeroed last byte still ends a value stored
    // without its terminator. A longer value makes the query fail and counts as absent.
    DWORD size = sizeof value - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    return std::string(value);
}

// The size passed includes the terminating zero, as REG_SZ data requires.
LONG SetText(HKEY key, const char* name, const std::string& value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

// The matching identities of the ports that answer now, with their port numbers.
std::vector<std::pair<std::string, unsigned>> PresentIdentities() {
    std::vector<std::pair<std::string, unsigned>> present;
    // The shared connection is tried only when the local one gives nothing. A port without a
    // device or without an identity is skipped, and two devices of the same model give two entries
    // that differ only in port.
    for (unsigned port = 0; port < kUsbPortCount; ++port) {
        std::optional<usbscan::UsbConnection> connection = usbscan::ConnectLocalPort(port);
        if (!connection)
            connection = usbscan::ConnectSharedPort(port);
        if (!connection || !connection->device)
            continue;
        const std::optional<UsbDeviceIdentity> identity = connection->device->Identity();
        if (identity)
            present.emplace_back(UsbMatchingDeviceId(identity->vendorId, identity->productId),
                                 port);
    }
    return present;
}

std::optional<sti::InstalledDevice> ReadRegistration(HKEY classKey, const std::string& number) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(classKey, number.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::string> description = TextValue(key, "DriverDesc");
    std::optional<std::string> identity = TextValue(key, "MatchingDeviceId");
    std::optional<std::string> deviceClass = TextValue(key, "USDClass");
    RegCloseKey(key);
    // A subkey that lacks one of the three values, or has an empty description, is no registration
    // and is passed over without an error.
    if (!description || description->empty() || !identity || !deviceClass)
        return std::nullopt;
    std::optional<GUID> clsid = ParseGuidText(*deviceClass);
    if (!clsid)
        return std::nullopt;
    sti::InstalledDevice device;
    device.internalName = ClassKeyName() + "\\" + number;
    device.keyPath = std::string(kStillImageClassKey) + "\\" + number;
    device.description = *description;
    device.portName = *identity;  // the identity until matched with a port
    device.deviceObjectClass = *clsid;
    return device;
}

}  // namespace

// Installation stores this text and PresentIdentities rebuilds it from a connected device, so both
// sides must keep one format. Vendor 0x12AB with product 0x34 gives "USB\VID_12AB&PID_0034", 21
// characters.
std::string UsbMatchingDeviceId(std::uint16_t vendorId, std::uint16_t productId) {
    char text[32];
    std::snprintf(text, sizeof text, "USB\\VID_%04X&PID_%04X", vendorId, productId);
    return text;
}

// Registers under the first free number from "0000" to "9999" and returns the class key's last
// part, a backslash and that number. Returns nothing when a key cannot be created or no number is
// left.
std::optional<std::string> InstallStillImageDevice(
    const StillImageDeviceRegistration& registration) {
    HKEY classKey = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kStillImageClassKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &classKey, nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::string> internalName;
    for (unsigned number = 0; number < 10000 && !internalName; ++number) {
        char name[8];
        std::snprintf(name, sizeof name, "%04u", number);
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExA(classKey, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition) != ERROR_SUCCESS)
            break;
        // RegCreateKeyExA also opens a key that already exists. Only the disposition tells the two
        // apart, and testing it keeps earlier registrations from being overwritten.
        if (disposition == REG_CREATED_NEW_KEY) {
            HKEY data = nullptr;
            // The chain stops at the first failure, so data stays null unless all three values
            // were written and the subkey was opened.
            bool written = SetText(key, "DriverDesc", registration.description) == ERROR_SUCCESS &&
                           SetText(key, "MatchingDeviceId",
                                   UsbMatchingDeviceId(registration.vendorId,
                                                       registration.productId)) == ERROR_SUCCESS &&
                           SetText(key, "USDClass", GuidText(registration.deviceObjectClass)) ==
                               ERROR_SUCCESS &&
                           RegCreateKeyExA(key, "DeviceData", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &data, nullptr) == ERROR_SUCCESS;
            if (data != nullptr)
                RegCloseKey(data);
            if (written)
                internalName = ClassKeyName() + "\\" + name;
        }
        RegCloseKey(key);
    }
    RegCloseKey(classKey);
    return internalName;
}

// Passing nullopt clears the launch device. The name is stored as given, without a check against
// the registrations.
void SetStillImageLaunchDevice(const std::optional<std::string>& internalName) {
    std::lock_guard lock(launchLock);
    launchDevice = internalName;
}

namespace sti {

// Returns the registrations whose identity a port reports now, in the order the registry lists
// them, with portName changed from the identity to the port's path.
std::vector<InstalledDevice> PresentDevices() {
    std::vector<InstalledDevice> devices;
    HKEY classKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStillImageClassKey, 0, KEY_READ, &classKey) !=
        ERROR_SUCCESS)
        return devices;
    std::vector<std::string> numbers;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // RegEnumKeyExA takes the buffer size here and returns the name's length without the
        // terminator, so it must be set again for each subkey.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(classKey, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        numbers.emplace_back(name, length);
    }
    std::vector<InstalledDevice> installed;
    for (const std::string& number : numbers) {
        if (std::optional<InstalledDevice> device = ReadRegistration(classKey, number))
            installed.push_back(*device);
    }
    RegCloseKey(classKey);
    // With nothing registered, the ports are not contacted at all.
    if (installed.empty())
        return devices;
    // The ports are asked once, and that one result serves all registrations.
    const auto present = PresentIdentities();
    for (InstalledDevice& device : installed) {
        for (const auto& [identity, port] : present) {
            if (strcasecmp(identity.c_str(), device.portName.c_str()) == 0) {
                device.portName = "\\\\.\\usbscan" + std::to_string(port);
                devices.push_back(device);
                break;
            }
        }
    }
    return devices;
}

// Each call reads the registry and asks the ports again, so a device that is registered but not
// connected gives nothing.
std::optional<InstalledDevice> FindPresentDevice(const std::string& internalName) {
    for (InstalledDevice& device : PresentDevices()) {
        if (strcasecmp(device.internalName.c_str(), internalName.c_str()) == 0)
            return device;
    }
    return std::nullopt;
}

// The copy is made while the lock is held, so the caller's value is unaffected by a later change.
std::optional<std::string> LaunchDevice() {
    std::lock_guard lock(launchLock);
    return launchDevice;
}

}  // namespace sti

}  // namespace tovex::platform
