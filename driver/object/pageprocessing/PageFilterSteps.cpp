// The driver object's page filter steps beside binarisation: the two pass-through steps, the
// punch-hole step (the work is DeleteHoleStep's, imaging/steps/), the deskew step's option
// mode, and the geometry and delivery steps near the end of the filter (stretch, quarter turn,
// mirror, add-on, packing, blank check) with the spread page's merge.
#include "imaging/steps/DeleteHoleStep.h"
#include "imaging/steps/ImageRotation.h"
#include "imaging/steps/PageImages.h"
#include "imaging/steps/PageMerge.h"
#include "imaging/steps/PageStretch.h"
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

CImageInfo* SDK_DRIVERC::FLTStretch(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    return StretchPage(page, block, flags);
}

CImageInfo* SDK_DRIVERC::FLTRotate90(CImageInfo* page, const ForwardTagsC& block) {
    return TurnPageQuarter(page, block);
}

CImageInfo* SDK_DRIVERC::FLTMirror(CImageInfo* page, const ForwardTagsC& /*block*/) {
    return page;
}

CImageInfo* SDK_DRIVERC::FLTAddon(CImageInfo* page, const ForwardTagsC& /*block*/) {
    return page;
}

CImageInfo* SDK_DRIVERC::FLTPacking(CImageInfo* page, const ForwardTagsC& block) {
    return PackPage(page, block);
}

CImageInfo* SDK_DRIVERC::FLTBlankCheck(CImageInfo* page, const ForwardTagsC& /*block*/) {
    return page;
}

CImageInfo* SDK_DRIVERC::MergeLeftRight(CImageInfo* left, CImageInfo* right, DWORD flags) {
    if (left != nullptr && right != nullptr) {
        DumpFilterImage("DebugPelvoraLeft", left);
        DumpFilterImage("DebugPelvoraRight", right);
    }
    return ::MergeLeftRight(left, right, flags);
}
