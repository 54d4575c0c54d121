// The free-rotation wrapper.
#include "imaging/wrappers/others/CPivolt.h"

#include "IsisErrorCodes.h"

namespace {

// Rotates a whole page about its centre through Pivolt.dll, with one export for each supported
// depth. The angle is state kept between calls, so SetAngle comes before IpFunc, and the
// destination must already have its size and the source's depth.
RotateImageDesc DescribeForRotation(const CImageInfo& image) {
    return {image.GetPtr(), image.Sync(),  image.Width(), image.XPos(),
            image.YPos(),   image.Width(), image.Height()};
}

}  // namespace

CPivolt::CPivolt() : QorCFilter("Pivolt.dll") {
    LogLifeCycle("constructor");
    m_pfnRotate1 = Bind<FreeRotateFunction>("free_rotate1s");
    m_pfnRotate8 = Bind<FreeRotateFunction>("free_rotate8s");
    m_pfnRotate24 = Bind<FreeRotateFunction>("free_rotate24s");
}

CPivolt::~CPivolt() {
    LogLifeCycle("destructor");
}

double CPivolt::SetAngle(double angle) {
    // An angle of 0 acts as a query: the stored angle stays and is returned.
    if (angle != 0.0) {
        m_dAngle = angle;
    }
    return m_dAngle;
}

LONG CPivolt::IpFunc(CImageInfo& destination, CImageInfo& source) {
    FreeRotateFunction rotate = nullptr;
    switch (source.BitsPerPixel()) {
        case 1:
            rotate = m_pfnRotate1;
            break;
        case 8:
            rotate = m_pfnRotate8;
            break;
        case 24:
            rotate = m_pfnRotate24;
            break;
        default:
            // Other depths, such as 4 bits, answer 0 before the image checks, leaving the
            // destination untouched.
            return 0;
    }
    if (!IsImageSafeForLibrary(source) || !IsImageSafeForLibrary(destination) ||
        destination.BitsPerPixel() != source.BitsPerPixel()) {
        throw PIX_ERR_PARAM;
    }
    const RotateImageDesc from = DescribeForRotation(source);
    const RotateImageDesc to = DescribeForRotation(destination);
    // Each centre comes from its own image, so a larger destination keeps the page in its middle;
    // halves round down, 101 giving 50.
    const POINT fromCentre{source.Width() / 2, source.Height() / 2};
    const POINT toCentre{destination.Width() / 2, destination.Height() / 2};
    return rotate(&from, &to, fromCentre, toCentre, m_dAngle);
}
