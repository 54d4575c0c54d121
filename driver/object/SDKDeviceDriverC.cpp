// The device-joining class of the driver.
#include "object/SDKDeviceDriverC.h"

SDKDeviceDriverC::~SDKDeviceDriverC() = default;
