// The punch-hole removal wrapper.
#include "imaging/wrappers/others/CDeleteHole.h"

#include <algorithm>

#include "base/CheckedArithmetic.h"
#include "logs/DriverLog.h"

bool DescribeForDeleteHole(const CImageInfo& image, DeleteHoleImageDesc& desc) {
    if (!IsImageSafeForLibrary(image)) {
        return false;
    }
    const auto bytes = tovex::base::TryMultiply<LONG>(image.LineSync(), image.Height());
    const auto bits = tovex::base::TryMultiply<LONG>(image.Bps(), image.Spp());
    if (!bytes || !bits || *bits > 255 || *bytes > image.GetSize()) {
        return false;
    }
    desc = {};
    desc.lpBuffer = image.GetPtr();
    desc.lWidth = image.Width();
    desc.lHeight = image.Height();
    desc.lLineSync = image.LineSync();
    desc.lBufferSize = *bytes;
    desc.lResolution = std::max(image.XResolution(), image.YResolution());
    desc.bBitsPerPixel = static_cast<BYTE>(*bits);
    desc.lPlanar = image.RGBOrder() == LINE_ORDER ? 1 : 0;
    return true;
}

CDeleteHole::CDeleteHole(LONG xResolution, LONG yResolution)
    : QorCFilter("Vantrel.dll"), m_lXResolution(xResolution), m_lYResolution(yResolution) {
    // Logged under the base's class name, and no destructor line.
    LogLifeCycle("constructor");
    m_pfnDeleteHole1 = Bind<ImgDeleteHole1Proc>("ImgDeleteHole1");
    m_pfnDeleteHole2 = Bind<ImgDeleteHole2Proc>("ImgDeleteHole2");
}

FilterPageRequest CDeleteHole::IpDefaultParam() const {
    FilterPageRequest record = OneBitPageRequest(100);
    record.Word(18) = m_lRequestWord;
    return record;
}

LONG CDeleteHole::IpFunc(CImageInfo& image, LONG mode) {
    DeleteHoleImageDesc desc;
    if (!DescribeForDeleteHole(image, desc)) {
        return -1;
    }
    DeleteHoleOption1 options;
    options.lMode = mode;
    return m_pfnDeleteHole1(&desc, nullptr, &options) < 0 ? -1 : 0;
}

LONG CDeleteHole::IpFunc(CImageInfo& page, CImageInfo& reference) {
    DeleteHoleImageDesc referenceDesc;
    DeleteHoleImageDesc pageDesc;
    if (reference.Bps() != 1 || reference.Spp() != 1 ||
        !DescribeForDeleteHole(reference, referenceDesc) ||
        !DescribeForDeleteHole(page, pageDesc)) {
        return -1;
    }
    DeleteHoleOption2 options;
    const LONG result = m_pfnDeleteHole2(&pageDesc, nullptr, &referenceDesc, &options);
    if (result < 0) {
        DriverLogPrintf("m_lpfnImgDeleteHole2 return 0x%x", static_cast<unsigned>(result));
        return -1;
    }
    return 0;
}

LONG CDeleteHole::IpFunc(CImageInfo& page, CImageInfo& added, CImageInfo& reference) {
    DeleteHoleImageDesc referenceDesc;
    DeleteHoleImageDesc pageDesc;
    DeleteHoleImageDesc addedDesc;
    if (reference.Bps() != 1 || reference.Spp() != 1 ||
        !DescribeForDeleteHole(reference, referenceDesc) ||
        !DescribeForDeleteHole(page, pageDesc) || !DescribeForDeleteHole(added, addedDesc)) {
        return -1;
    }
    pageDesc.lWidth = addedDesc.lWidth = std::min(pageDesc.lWidth, addedDesc.lWidth);
    pageDesc.lHeight = addedDesc.lHeight = std::min(pageDesc.lHeight, addedDesc.lHeight);
    DeleteHoleOption2 options;
    options.lHasAddedPage = 1;
    options.lpAddedPage = &addedDesc;
    const LONG result = m_pfnDeleteHole2(&pageDesc, nullptr, &referenceDesc, &options);
    if (result < 0) {
        DriverLogPrintf("m_lpfnImgDeleteHole2 return 0x%x", static_cast<unsigned>(result));
        return -1;
    }
    return 0;
}
