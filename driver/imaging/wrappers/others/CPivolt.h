// Free rotation through "Pivolt.dll" about the centres of source and destination, for 1, 8 and
// 24 bits per pixel (free_rotate1s, free_rotate8s, free_rotate24s); any other depth answers 0
// without a call.
#pragma once

#include <windows.h>

#include "imaging/wrappers/QorCFilter.h"
#include "Pivolt.h"

class CPivolt : public QorCFilter {
public:
    CPivolt();
    ~CPivolt() override;

    LPCSTR GetClassName() const override { return "CPivolt"; }
    LPCSTR GetLibraryName() const override { return "Pivolt.dll"; }
    // An angle of 0.0 keeps the previous one; the stored angle.
    double SetAngle(double angle);
    LONG IpFunc(CImageInfo& destination, CImageInfo& source) override;

private:
    FreeRotateFunction m_pfnRotate1 = nullptr;
    FreeRotateFunction m_pfnRotate8 = nullptr;
    FreeRotateFunction m_pfnRotate24 = nullptr;
    double m_dAngle = 0.0;
};
