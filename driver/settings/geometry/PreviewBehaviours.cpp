// The behaviour of MaxTime.
#include "settings/geometry/PreviewBehaviours.h"

#include "object/SDK_DRIVERC.h"

SDKChoicePtrC MaxTimeC::GetChoice() {
    return new SDKChoiceOneLongC(pDriver->ModelFeatures().m_lMaxTime);
}
