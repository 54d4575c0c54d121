// The driver object's side of what the device command layer asks of it
// (devicecommands/DeviceDriverLink.h).
#include "devicecommands/DeviceDriverLink.h"

#include "devicecommands/SDKDevC.h"
#include "driverbase/SDKDriverBaseC.h"
#include "runtime/IsisRuntime.h"
#include "runtime/SDKDriverContextGuardC.h"

// Answers two questions of the device layer through the driver object: whether it is walking its
// device list, which is false for a device that is no driver, and how given texts read in
// translation, in the order given.
bool DriverIsListingDevices(SDKDevC& device) {
    auto* driver = dynamic_cast<SDKDriverBaseC*>(&device);
    return driver != nullptr && driver->IsEnumerating();
}

std::vector<std::string> TranslateForDriver(SDKDriverBaseC* driver,
                                            std::initializer_list<const char*> texts) {
    std::vector<std::string> translated;
    translated.reserve(texts.size());
    // Must exist before the first Translate call and last through the loop.
    SDKDriverContextGuardC guard(driver);
    for (const char* text : texts) {
        translated.push_back(IsisRuntime::Translate(text));
    }
    return translated;
}
