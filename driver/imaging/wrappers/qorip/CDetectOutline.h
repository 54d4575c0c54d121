// The page outline through the image-processing library: DetectOutline finds it and keeps it in
// the 44-byte record (words 1-2 the detection values, 8 and 9 two further values), ImageMask
// masks the image outside it, ReleaseOutline (at destruction, found or not) frees it.
#pragma once

#include <windows.h>

#include <array>

#include "QorIpExports.h"
#include "image/ImageInfoRecord.h"
#include "imaging/wrappers/CIpLibraryFilter.h"

class CDetectOutline : public CIpLibraryFilter {
public:
    CDetectOutline();
    ~CDetectOutline() override;

    void SetDetectParams(LONG value1, LONG value2);
    void SetOutlineWord8(LONG value) { m_Record[8] = value; }
    void SetOutlineWord9(LONG value) { m_Record[9] = value; }
    // True when the library answers 0.
    virtual bool DetectOutline(ImageInfoRecord* image);
    virtual bool ImageMask(ImageInfoRecord* image);
    const LONG* Record() const { return m_Record.data(); }

private:
    bool Call(qorip::OutlineProc function, ImageInfoRecord* image);

    std::array<LONG, kQorIpOutlineWords> m_Record{};
    qorip::OutlineProc m_pfnDetect = nullptr;
    qorip::OutlineProc m_pfnMask = nullptr;
    qorip::ReleaseOutlineProc m_pfnRelease = nullptr;
};
