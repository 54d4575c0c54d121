// The page-width detection wrapper and its rectangle arithmetic.
#include "imaging/wrappers/qorip/CDetectWidth.h"

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/wrappers/QorCFilter.h"

// Finds the page rectangle in an image and lets the caller adjust it. Detect copies the library's
// four words into m_Result and fills gaps from the fallback rectangle, which therefore has to be
// set first. Inflate and ClipTo then change m_Result alone.
CDetectWidth::CDetectWidth(bool useWidth) {
    const auto width = Bind<qorip::DetectWidthProc>(qorip::kDetectWidth);
    const auto waku = Bind<qorip::DetectWidthProc>(qorip::kDetectWaku);
    m_pfnDetect = useWidth ? width : waku;
    m_Record.lSize = sizeof m_Record;
}

void CDetectWidth::SetDetectParams(LONG value8, LONG value9) {
    m_Record.lParam8 = value8;
    m_Record.lParam9 = value9;
}

LPLONG CDetectWidth::Detect(ImageInfoRecord* image) {
    if (image == nullptr) {
        throw PIX_ERR_PARAM;
    }
    CImageInfo view(image);
    if (!IsImageSafeForLibrary(view)) {
        throw PIX_ERR_PARAM;
    }
    LPLONG found = m_pfnDetect(image, &m_Record);
    m_Result = found != nullptr ? DetectRect{found[0], found[1], found[2], found[3]} : DetectRect{};
    // Each axis falls back by itself, position and extent together: found 10, 20, 0, 300 with
    // fallback 0, 0, 850, 1100 gives 0, 20, 850, 300.
    if (m_Result.width == 0) {
        m_Result.x = m_Fallback.x;
        m_Result.width = m_Fallback.width;
    }
    if (m_Result.height == 0) {
        m_Result.y = m_Fallback.y;
        m_Result.height = m_Fallback.height;
    }
    // The raw address goes back, so null still tells the caller that m_Result is the fallback.
    return found;
}

void CDetectWidth::Inflate(LONG dx, LONG dy) {
    m_Result.x -= dx;
    m_Result.y -= dy;
    m_Result.width += 2 * dx;
    m_Result.height += 2 * dy;
}

void CDetectWidth::ClipTo(LONG x, LONG y, LONG width, LONG height) {
    if (m_Result.x < x) {
        m_Result.width -= x - m_Result.x;
        m_Result.x = x;
    }
    if (m_Result.y < y) {
        m_Result.height -= y - m_Result.y;
        m_Result.y = y;
    }
    // The far edge is measured from the x already moved: x -5 and width 110, clipped to 0 and 100,
    // is 0 and 105 by now and ends as 0 and 100.
    if (m_Result.x + m_Result.width > x + width) {
        m_Result.width = x + width - m_Result.x;
    }
    if (m_Result.y + m_Result.height > y + height) {
        m_Result.height = y + height - m_Result.y;
    }
}
