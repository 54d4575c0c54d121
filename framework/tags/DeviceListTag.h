// The device list tag (Config_1) as the driver base's configuration check drives it: the check
// makes the list stale when the configured device is not there, and lets it offer every model
// while it asks for a configuration. The standard device list tag (standardtags/
// SDKTagConfig_1C.h) implements it, so that the driver base reaches the tag without including
// the standard tags, which lie above it.
#pragma once

class SDKDeviceListTagI {
public:
    // The next request for the list walks the devices again.
    virtual void MakeStale() = 0;
    // Whether the list offers every model the driver serves, or only the configured one.
    virtual void SetAllModels(bool allModels) = 0;

protected:
    ~SDKDeviceListTagI() = default;
};
