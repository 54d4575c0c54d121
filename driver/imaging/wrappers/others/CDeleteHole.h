// Punch-hole removal through "Vantrel.dll": ImgDeleteHole1 works on the page alone,
// ImgDeleteHole2 with a one-bit reference page (and, in the error-diffusion form, an added page
// at the page's own resolution). The wrapper asks for a one-bit 100 dpi page under tag 0x0763.
// Failures answer -1; nothing is thrown after a call.
#pragma once

#include <windows.h>

#include "imaging/wrappers/QorCFilter.h"
#include "Vantrel.h"

// The descriptor of an image; false when the image is not safe to hand over.
bool DescribeForDeleteHole(const CImageInfo& image, DeleteHoleImageDesc& desc);

class CDeleteHole : public QorCFilter {
public:
    CDeleteHole(LONG xResolution = 0, LONG yResolution = 0);

    LPCSTR GetLibraryName() const override { return "Vantrel.dll"; }
    bool NeedsFilterImage() const override { return true; }
    FilterPageRequest IpDefaultParam() const override;
    LONG GetFilterTag() const override { return 0x0763; }

    // The page alone; `mode` the error-diffusion flag. 0, or -1 on failure.
    LONG IpFunc(CImageInfo& image, LONG mode);
    // With a one-bit one-sample reference page (else -1 without a call).
    LONG IpFunc(CImageInfo& page, CImageInfo& reference) override;
    // With an added page and a reference; both pages cut to their common width and height.
    LONG IpFunc(CImageInfo& page, CImageInfo& added, CImageInfo& reference);

    LONG m_lRequestWord = -1;
    LONG m_lXResolution;
    LONG m_lYResolution;

private:
    ImgDeleteHole1Function m_pfnDeleteHole1 = nullptr;
    ImgDeleteHole2Function m_pfnDeleteHole2 = nullptr;
};
