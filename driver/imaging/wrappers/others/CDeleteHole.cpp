// The punch-hole removal wrapper.
#include "imaging/wrappers/others/CDeleteHole.h"

#include <algorithm>

#include "base/CheckedArithmetic.h"
#include "logs/DriverLog.h"

// Describes pages in the form Vantrel.dll takes and calls one of its two exports: the first for a
// page alone, the second with a reference page and, in one form, an added page. Each IpFunc
// describes its images first and answers -1 without a call if one is refused; a negative library
// result also becomes -1. The descriptors are locals pointing at the images' own buffers, so the
// images must stay alive through the call.
bool DescribeForDeleteHole(const CImageInfo& image, DeleteHoleImageDesc& desc) {
    if (!IsImageSafeForLibrary(image)) {
        return false;
    }
    const auto bytes = tovex::base::TryMultiply<LONG>(image.LineSync(), image.Height());
    const auto bits = tovex::base::TryMultiply<LONG>(image.Bps(), image.Spp());
    // The descriptor keeps the bits per pixel in a BYTE, so a product above 255 is refused rather
    // than cut by the cast below; 8 bits x 3 samples gives 24.
    if (!bytes || !bits || *bits > 255 || *bytes > image.GetSize()) {
        return false;
    }
    desc = {};
    desc.buffer = image.GetPtr();
    desc.width = image.Width();
    desc.height = image.Height();
    desc.lineSync = image.LineSync();
    desc.bufferSize = *bytes;
    // There is room for one resolution only, so the larger goes in: 300 x 600 is passed as 600.
    desc.resolution = std::max(image.XResolution(), image.YResolution());
    desc.bitsPerPixel = static_cast<BYTE>(*bits);
    desc.linePlanar = image.RGBOrder() == LINE_ORDER ? 1 : 0;
    return true;
}

CDeleteHole::CDeleteHole(LONG xResolution, LONG yResolution)
    : QorCFilter("Vantrel.dll"), m_lXResolution(xResolution), m_lYResolution(yResolution) {
    // Logged under the base's class name, and no destructor line.
    LogLifeCycle("constructor");
    m_pfnDeleteHole1 = Bind<ImgDeleteHole1Function>("ImgDeleteHole1");
    m_pfnDeleteHole2 = Bind<ImgDeleteHole2Function>("ImgDeleteHole2");
}

FilterPageRequest CDeleteHole::IpDefaultParam() const {
    FilterPageRequest record = OneBitPageRequest(100);
    // The word is read at each request, so m_lRequestWord must be set before the page is asked
    // for; its initial -1 equals the default record's "not requested".
    record.Word(18) = m_lRequestWord;
    return record;
}

LONG CDeleteHole::IpFunc(CImageInfo& image, LONG mode) {
    DeleteHoleImageDesc desc;
    if (!DescribeForDeleteHole(image, desc)) {
        return -1;
    }
    DeleteHoleOption1 options{};
    options.size = sizeof options;
    options.darkLevel = 128;
    options.errorDiffusion = mode;
    return m_pfnDeleteHole1(&desc, nullptr, &options) < 0 ? -1 : 0;
}

LONG CDeleteHole::IpFunc(CImageInfo& page, CImageInfo& reference) {
    DeleteHoleImageDesc referenceDesc;
    DeleteHoleImageDesc pageDesc;
    // Only the reference has to be one bit, one sample; the page may have any depth the descriptor
    // accepts.
    if (reference.Bps() != 1 || reference.Spp() != 1 ||
        !DescribeForDeleteHole(reference, referenceDesc) ||
        !DescribeForDeleteHole(page, pageDesc)) {
        return -1;
    }
    DeleteHoleOption2 options{};
    options.size = sizeof options;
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
    // Only the descriptors shrink, not the images. The line syncs stay as they are, so rows are
    // still found at their true distance: 2480 x 3508 and 2464 x 3520 both become 2464 x 3508.
    pageDesc.width = addedDesc.width = std::min(pageDesc.width, addedDesc.width);
    pageDesc.height = addedDesc.height = std::min(pageDesc.height, addedDesc.height);
    DeleteHoleOption2 options{};
    options.size = sizeof options;
    options.hasAddedPage = 1;
    // Passed by address, so addedDesc must live until the call returns.
    options.addedPage = &addedDesc;
    const LONG result = m_pfnDeleteHole2(&pageDesc, nullptr, &referenceDesc, &options);
    if (result < 0) {
        DriverLogPrintf("m_lpfnImgDeleteHole2 return 0x%x", static_cast<unsigned>(result));
        return -1;
    }
    return 0;
}
