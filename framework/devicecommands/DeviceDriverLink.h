// What the device command layer asks of the driver object it belongs to: whether the driver is
// building its device list, and texts in the language of the driver's run-time context. The
// driver base defines both (driverbase/DeviceDriverLink.cpp), so that this layer names the
// driver's class without including it.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

class SDKDevC;
class SDKDriverBaseC;

// Whether `device` is part of a driver object that is building its device list (no device is
// tested then); false for a device that is not part of one.
bool DriverIsListingDevices(SDKDevC& device);

// Each of `texts` in the language of `driver`'s run-time context (entered once for all of
// them); a text without a translation stays as it is.
std::vector<std::string> TranslateForDriver(SDKDriverBaseC* driver,
                                            std::initializer_list<const char*> texts);
