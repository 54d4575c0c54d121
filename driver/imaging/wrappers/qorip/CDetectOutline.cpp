// The page outline wrapper.
#include "imaging/wrappers/qorip/CDetectOutline.h"

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/wrappers/QorCFilter.h"

// Finds a page's outline and masks the page with it, through library calls that share one record:
// the detection values go in first, DetectOutline follows, and ImageMask then works from what the
// record holds.
CDetectOutline::CDetectOutline() {
    m_Record[0] = static_cast<LONG>(m_Record.size() * sizeof(LONG));
    m_pfnDetect = Bind<qorip::OutlineProc>(qorip::kDetectOutline);
    m_pfnMask = Bind<qorip::OutlineProc>(qorip::kImageMask);
    m_pfnRelease = Bind<qorip::ReleaseOutlineProc>(qorip::kReleaseOutline);
}

CDetectOutline::~CDetectOutline() {
    if (m_pfnRelease != nullptr) {
        m_pfnRelease(m_Record.data());
    }
}

void CDetectOutline::SetDetectParams(LONG value1, LONG value2) {
    m_Record[1] = value1;
    m_Record[2] = value2;
}

// Both public calls come through here; the view serves only for the check, and the library gets
// the caller's own image record.
bool CDetectOutline::Call(qorip::OutlineProc function, ImageInfoRecord* image) {
    if (image == nullptr) {
        throw PIX_ERR_PARAM;
    }
    CImageInfo view(image);
    if (!IsImageSafeForLibrary(view)) {
        throw PIX_ERR_PARAM;
    }
    return function(image, m_Record.data()) == 0;
}

bool CDetectOutline::DetectOutline(ImageInfoRecord* image) {
    return Call(m_pfnDetect, image);
}

bool CDetectOutline::ImageMask(ImageInfoRecord* image) {
    return Call(m_pfnMask, image);
}
