// The behaviour class of MaxTime, the one preview, dialog and timer member with a rule of its
// own: the driver's largest wait (the model's m_lMaxTime: 1500 on this model, 10 in the common
// driver). The other members of the group keep the kit's classes.
#pragma once

#include "settings/members/DriverBehaviourC.h"
#include "standardtags/StandardFeedTags.h"

class MaxTimeC : public DriverBehaviourC<65, SDKTagMaxTimeC> {
public:
    // One value: this driver's own largest wait, read at every call.
    SDKChoicePtrC GetChoice() override;
};
