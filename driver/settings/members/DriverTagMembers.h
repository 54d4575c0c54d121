// The classes of the maker's driver class's tag members, by the member table: for every member
// `<Name>` its behaviour class `<Name>C` (the generic one, or the class written for it) and its
// member class `<Name>TagC`.
#pragma once

#include "settings/members/DriverBehaviourC.h"
#include "settings/members/DriverMemberList.h"
#include "settings/members/DriverTagMemberC.h"
#include "settings/behaviours/DisableTagsBehaviour.h"
#include "settings/behaviours/StartBehaviours.h"
#include "settings/behaviours/WindowBehaviours.h"
#include "settings/colour/ColourBehaviours.h"
#include "settings/colour/EnhancedColourBehaviours.h"
#include "settings/gamma/GammaBehaviours.h"
#include "settings/imaging/ImageProcessingBehaviours.h"
#include "settings/geometry/AreaBehaviours.h"
#include "settings/geometry/AutoSizeMarginBehaviours.h"
#include "settings/geometry/OrientationBehaviours.h"
#include "settings/geometry/ModeLimitBehaviour.h"
#include "settings/geometry/PreviewBehaviours.h"
#include "settings/format/ImageFormatBehaviours.h"
#include "settings/format/ModeExBehaviour.h"
#include "settings/pagesizes/DefaultPageSizeBehaviour.h"
#include "settings/pagesizes/PageGeometryBehaviours.h"
#include "settings/pagesizes/PageSizeBehaviours.h"
#include "settings/pagesizes/PageSizeExBehaviour.h"
#include "settings/paper/BlankSkipBehaviours.h"
#include "settings/paper/FeedingBehaviours.h"
#include "settings/paper/JobSeparationBehaviours.h"
#include "settings/paper/PaperSourceBehaviours.h"
#include "settings/paper/ScanFlowBehaviours.h"
#include "settings/paper/ScanLimitBehaviours.h"
#include "settings/paper/ScanSideBehaviours.h"
#include "settings/periphery/ChuteBehaviours.h"
#include "settings/periphery/CounterBehaviours.h"
#include "settings/periphery/CustomDialogBehaviour.h"
#include "settings/periphery/DisplayBehaviours.h"
#include "settings/periphery/JobBehaviours.h"
#include "settings/periphery/PanelBehaviours.h"
#include "settings/periphery/ScannerInfoBehaviours.h"
#include "settings/periphery/UnitBehaviours.h"
#include "settings/preferences/UserPreferenceC.h"
#include "settings/sheets/DeskewBehaviours.h"
#include "settings/sheets/DetectionBehaviours.h"
#include "settings/sheets/FeederBehaviours.h"
#include "settings/sheets/FeederLimitBehaviours.h"
#include "settings/sheets/FeederModeBehaviours.h"
#include "settings/sheets/SheetBehaviours.h"
#include "settings/twain/TwainBehaviours.h"
#include "settings/tone/BrightnessBehaviours.h"
#include "settings/tone/SideToneBehaviours.h"
#include "settings/tone/TextEnhancementBehaviours.h"
#include "settings/tone/ToneProxyBehaviours.h"
#include "standardtags/SDKTagConfig_1C.h"
#include "standardtags/SDKTagModeC.h"
#include "standardtags/StandardAdjustmentTags.h"
#include "standardtags/StandardAreaTags.h"
#include "standardtags/StandardFeedTags.h"
#include "standardtags/StandardImageFormatTags.h"
#include "standardtags/StandardImageOptionTags.h"
#include "standardtags/StandardOrientationTags.h"
#include "standardtags/StandardPageSizeTags.h"
#include "standardtags/StandardPreviewTags.h"
#include "standardtags/StandardResolutionTags.h"
#include "standardtags/StandardScanTags.h"
#include "standardtags/StandardSessionTags.h"
#include "standardtags/StandardWindowTags.h"

// Turns the member list into type aliases at compile time, so that the classes and the rows of
// DriverMembers come from the same list and cannot drift apart. Each row passes through one macro,
// which picks a helper by the row's behaviour column and then wraps the resulting class in
// DriverTagMemberC. The position is the link between the two: it is a template argument here and
// the index by which DriverTagMemberC finds its row. The aliases alone instantiate nothing; that
// happens where a member class is used.
#define TOVEX_BEHAVIOUR_Generic(Position, Name, Base) \
    using Name##C = DriverBehaviourC<Position, Base>;
// Expands to nothing because the class written for the member must already be declared under the
// pasted name by a header above; otherwise the member class alias does not compile. Base is
// dropped here, as the written class names its own base.
#define TOVEX_BEHAVIOUR_Own(Position, Name, Base)
// For example, a row with position 3, name Foo, base SDKTagLongC and behaviour Generic gives FooC
// as DriverBehaviourC<3, SDKTagLongC> and FooTagC as DriverTagMemberC<3, FooC>. A new behaviour
// word in the list needs a helper macro of the same ending. The columns from Kind to Saving are
// ignored here, since they are read from the table row instead.
#define TOVEX_DRIVER_MEMBER_CLASSES(Position, Name, Base, Kind, Number, Rule, Setter, Panel, \
                                    Saving, Behaviour)                                       \
    TOVEX_BEHAVIOUR_##Behaviour(Position, Name, Base) using Name##TagC =                     \
        DriverTagMemberC<Position, Name##C>;

// The helpers must still be defined at this point, as the list expands here; they are undefined
// only afterwards.
TOVEX_DRIVER_MEMBERS(TOVEX_DRIVER_MEMBER_CLASSES)

#undef TOVEX_DRIVER_MEMBER_CLASSES
#undef TOVEX_BEHAVIOUR_Own
#undef TOVEX_BEHAVIOUR_Generic
