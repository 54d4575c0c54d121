// The behaviour class of ModeLimit, the modes an application rules out: the limit an
// application set for its settings dialog stays while that dialog is open.
#pragma once

#include "settings/members/DriverBehaviourC.h"
#include "standardtags/StandardImageFormatTags.h"

class ModeLimitC : public DriverBehaviourC<41, SDKTagModeLimitC> {
public:
    // Applying the defaults does nothing while a driver dialog is open; else the kit's.
    void SetDefault() override;
};
