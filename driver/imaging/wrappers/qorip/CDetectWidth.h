// The page-width (DetectWidth) or sheet (DetectWaku) detection. It asks for a one-bit 100 dpi
// page under tag 0x057B. The library answers the address of four words (x, y, width, height) or
// null; a width or height of 0 is taken from the caller's fallback rectangle.
#pragma once

#include <windows.h>

#include "QorIpExports.h"
#include "imaging/wrappers/CIpLibraryFilter.h"

struct DetectRect {
    LONG x = 0;
    LONG y = 0;
    LONG width = 0;
    LONG height = 0;
};

class CDetectWidth : public CIpLibraryFilter {
public:
    // DetectWidth when `useWidth`, else DetectWaku; both are bound.
    explicit CDetectWidth(bool useWidth);

    bool NeedsFilterImage() const override { return true; }
    FilterPageRequest IpDefaultParam() const override { return OneBitPageRequest(100); }
    LONG GetFilterTag() const override { return 0x057B; }

    void SetFallbackRect(LONG x, LONG y, LONG width, LONG height) {
        m_Fallback = {x, y, width, height};
    }
    void SetDetectParams(LONG value8, LONG value9);
    virtual LPLONG Detect(ImageInfoRecord* image);
    void Inflate(LONG dx, LONG dy);
    void ClipTo(LONG x, LONG y, LONG width, LONG height);

    DetectRect m_Result;

private:
    QorIpDetectWidthParams m_Record{};
    DetectRect m_Fallback;
    qorip::DetectWidthProc m_pfnDetect = nullptr;
};
