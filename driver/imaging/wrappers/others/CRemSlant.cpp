// The deskew wrapper.
#include "imaging/wrappers/others/CRemSlant.h"

#include "IsisErrorCodes.h"

// Straightens a skewed page with one call into the deskew library and keeps what the library
// reports about it. A caller sets the mode with SetSlantMode, runs IpFunc and then reads the size
// and the angle. IpFunc itself never sets the mode.
CRemSlant::CRemSlant() : QorCFilter("Skevrin.dll") {
    LogLifeCycle("constructor");
    m_pfnRmSlant = Bind<RmSlantFunction>("rm_slant");
    m_pfnGetSlant = Bind<GetSlantFunction>("get_slant");
    m_pfnGetWidth = Bind<RmsGetSizeFunction>("rms_getwidth");
    m_pfnGetHeight = Bind<RmsGetSizeFunction>("rms_getheight");
    m_pfnModeSet = Bind<RmsModeSetFunction>("rms_modeset");
    m_pfnGetInfo = Bind<RmsGetInfoFunction>("rms_getinfo");
}

CRemSlant::~CRemSlant() {
    LogLifeCycle("destructor");
}

LONG CRemSlant::QueryMode() {
    m_lMode = m_pfnModeSet(-1);
    return m_lMode;
}

LONG CRemSlant::SetSlantMode(const CImageInfo& image, bool optionMode) {
    QueryMode();
    // One-bit single-sample images give 0 and others 1, so with the option mode the values are 4
    // and 5.
    LONG mode = image.Spp() == 1 && image.Bps() == 1 ? 0 : 1;
    if (optionMode) {
        mode += 4;
    }
    m_lMode = m_pfnModeSet(mode);
    return m_lMode;
}

LONG CRemSlant::IpFunc(CImageInfo& destination, CImageInfo& source) {
    if (!IsImageSafeForLibrary(source) || !IsImageSafeForLibrary(destination)) {
        throw PIX_ERR_PARAM;
    }
    LONG bits = source.BitsPerPixel();
    if (bits == 24 && source.RGBOrder() == LINE_ORDER) {
        bits = 124;
    }
    const LONG result = m_pfnRmSlant(source.GetPtr(), destination.GetPtr(), source.Sync(),
                                     source.Width(), source.Height(), bits, m_lSlantParameter);
    // Fetched after the deskew call, whatever its result, so the six words follow this image.
    m_pfnGetInfo(m_Information.data());
    return result;
}
