// Text-orientation recognition through "Orvand.dll" (OcrRecognizeDirection) on a one-bit page;
// it asks for a one-bit 300 dpi page under tag 0x0730. It logs nothing and answers the
// library's result; the out value is 0 unless the library writes it.
#pragma once

#include <windows.h>

#include "image/ImageInfoRecord.h"
#include "imaging/wrappers/CFilterImageHolder.h"
#include "imaging/wrappers/CFilterLibrary.h"
#include "Orvand.h"

class COcrDirection : public CFilterLibrary, public CFilterImageHolder {
public:
    COcrDirection();

    LPCSTR GetLibraryName() const override { return "Orvand.dll"; }
    bool NeedsFilterImage() const override { return true; }
    FilterPageRequest IpDefaultParam() const override { return OneBitPageRequest(300); }
    LONG GetFilterTag() const override { return 0x0730; }

    // Throws -4501 for a page that is not one bit, one sample, or not safe to hand over.
    virtual LONG Recognize(ImageInfoRecord* image, LONG* result);

private:
    OcrRecognizeDirectionFunction m_pfnRecognize = nullptr;
};
