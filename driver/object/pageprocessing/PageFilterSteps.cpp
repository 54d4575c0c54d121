// The driver object's page filter steps beside binarisation: the two pass-through steps, the
// punch-hole step (the work is DeleteHoleStep's, imaging/steps/) and the deskew step's option
// mode.
#include "imaging/steps/DeleteHoleStep.h"
#include "object/SDK_DRIVERC.h"

CImageInfo* SDK_DRIVERC::FLTPassThrough1(CImageInfo* page, const ForwardTagsC& /*block*/,
                                         CFilterParams* /*list*/) {
    return page;
}

CImageInfo* SDK_DRIVERC::FLTPassThrough2(CImageInfo* page, const ForwardTagsC& /*block*/,
                                         CFilterParams* /*list*/) {
    return page;
}

CImageInfo* SDK_DRIVERC::FLTDeleteHole(CImageInfo* page, const ForwardTagsC& block,
                                       CFilterParams* list) {
    return DeleteHoleStep(page, block, list);
}

bool SDK_DRIVERC::IsDeskewOptionMode() {
    return true;
}
