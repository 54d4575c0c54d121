// The text-orientation wrapper.
#include "imaging/wrappers/others/COcrDirection.h"

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/wrappers/QorCFilter.h"

// Binds the orientation export of Orvand.dll and calls it on a page, once the record has proved to
// be one bit, one sample and within its buffer.
COcrDirection::COcrDirection() {
    Load(GetLibraryName());
    m_pfnRecognize = Bind<OcrRecognizeDirectionFunction>("OcrRecognizeDirection");
}

LONG COcrDirection::Recognize(ImageInfoRecord* image, LONG* result) {
    if (image == nullptr || result == nullptr || image->lBps != 1 || image->lSpp != 1) {
        throw PIX_ERR_PARAM;
    }
    // The view serves only the shared size check; the library's descriptor is filled from the
    // record itself.
    CImageInfo view(image);
    if (!IsImageSafeForLibrary(view)) {
        throw PIX_ERR_PARAM;
    }
    OcrDirectionImage page{image->lpBuffer, image->lSync, image->lWidth, image->lHeight,
                           image->lXResolution};
    *result = 0;
    return m_pfnRecognize(&page, result);
}
