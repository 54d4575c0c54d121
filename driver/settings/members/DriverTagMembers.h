// The classes of the maker's driver class's tag members, by the member table: for every member
// `<Name>` its behaviour class `<Name>C` (the generic one, or the class written for it) and its
// member class `<Name>TagC`.
#pragma once

#include "settings/members/DriverBehaviourC.h"
#include "settings/members/DriverMemberList.h"
#include "settings/members/DriverTagMemberC.h"
#include "settings/behaviours/StartBehaviours.h"
#include "settings/behaviours/WindowBehaviours.h"
#include "tags/standard/SDKTagConfig_1C.h"
#include "tags/standard/SDKTagModeC.h"
#include "tags/standard/StandardAdjustmentTags.h"
#include "tags/standard/StandardAreaTags.h"
#include "tags/standard/StandardFeedTags.h"
#include "tags/standard/StandardImageFormatTags.h"
#include "tags/standard/StandardImageOptionTags.h"
#include "tags/standard/StandardOrientationTags.h"
#include "tags/standard/StandardPageSizeTags.h"
#include "tags/standard/StandardPreviewTags.h"
#include "tags/standard/StandardResolutionTags.h"
#include "tags/standard/StandardScanTags.h"
#include "tags/standard/StandardSessionTags.h"
#include "tags/standard/StandardWindowTags.h"

#define TOVEX_BEHAVIOUR_Generic(Position, Name, Base) \
    using Name##C = DriverBehaviourC<Position, Base>;
#define TOVEX_BEHAVIOUR_Own(Position, Name, Base)
#define TOVEX_DRIVER_MEMBER_CLASSES(Position, Name, Base, Kind, Number, Rule, Setter, Panel, \
                                    Saving, Behaviour)                                       \
    TOVEX_BEHAVIOUR_##Behaviour(Position, Name, Base) using Name##TagC =                     \
        DriverTagMemberC<Position, Name##C>;

TOVEX_DRIVER_MEMBERS(TOVEX_DRIVER_MEMBER_CLASSES)

#undef TOVEX_DRIVER_MEMBER_CLASSES
#undef TOVEX_BEHAVIOUR_Own
#undef TOVEX_BEHAVIOUR_Generic
