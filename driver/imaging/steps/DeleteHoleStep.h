// The punch-hole removal step of the page filter pipeline and the request it files before the
// page is scanned. The step removes holes through CDeleteHole with the reference pages the scan
// side prepared under tag 0x0763 (or on the page alone when the model asks so); a one-bit page
// that is not marked negative is switched to its negative form for the library and back before
// the page is passed on. A failed removal is logged and the page passes on unchanged otherwise.
#pragma once

#include <windows.h>

class CImageInfo;
class CFilterParams;
class ForwardTagsC;

// The page (null for none), after hole removal when the block asks for it. The driver object's
// FLTDeleteHole step (SDK_DRIVERC) runs it.
CImageInfo* DeleteHoleStep(CImageInfo* page, const ForwardTagsC& block, CFilterParams* list);
