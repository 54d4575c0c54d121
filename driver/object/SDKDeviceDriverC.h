// The class between the framework's driver base and the maker's driver class. It joins the
// driver with the device classes, which are virtual bases shared by the whole object, so that a
// driver object holds exactly one device part. It has no data and no operation of its own but
// its destructor.
#pragma once

#include "devicecommands/SDKSTIPassthroughC.h"
#include "devicecommands/SDKScsiC.h"
#include "driverbase/SDKDriverBaseC.h"

class SDKDeviceDriverC : public SDKDriverBaseC,
                         public virtual SDKScsiC,
                         public virtual SDKSTIPassthroughC {
public:
    SDKDeviceDriverC() = default;
    ~SDKDeviceDriverC() override;
};
