// The binarisation wrapper.
#include "imaging/wrappers/qorip/CBinalise.h"

// Binarises image blocks with slice levels and a library handle that are both kept in one record.
// The constructor fills in the record size and binds the exports before it calls SetMode and
// SetBrightness, because those two call through the bound pointers. The block methods then pass
// the same record on each call, and the destructor hands it back for release.
CBinalise::CBinalise(LONG mode, LONG brightness, LONG secondSliceLevel) {
    LogLifeCycle("constructor");
    m_Record.lSize = sizeof m_Record;
    m_pfnBinalize = Bind<qorip::BinalizeRectExProc>(qorip::kBinalizeRectEx);
    m_pfnCreate = Bind<qorip::CreateBinalizeHandleProc>(qorip::kCreateBinalizeHandle);
    m_pfnRelease = Bind<qorip::ReleaseBinalizeHandleProc>(qorip::kReleaseBinalizeHandle);
    m_pfnSlice = Bind<qorip::BrightnessToSlicelevelProc>(qorip::kBrightnessToSlicelevel);
    SetMode(mode);
    SetBrightness(brightness);
    // This has to follow SetBrightness, which writes both levels and would overwrite the second
    // one.
    if (secondSliceLevel >= 0) {
        m_Record.lSliceLevel2 = secondSliceLevel;
    }
}

CBinalise::~CBinalise() {
    if (m_pfnRelease != nullptr) {
        m_pfnRelease(&m_Record);
    }
    LogLifeCycle("destructor");
}

bool CBinalise::IsUnloaded() const {
    return m_pfnBinalize == nullptr ? false : QorCFilter::IsUnloaded();
}

LONG CBinalise::SetParam(LONG value) {
    m_Record.lParam = value;
    return GetParam();
}

LONG CBinalise::SetMode(LONG mode) {
    if (mode != -1) {
        // The release comes before the new mode is stored, so the library gets the record back
        // still holding the old mode.
        m_pfnRelease(&m_Record);
        m_Record.lMode = mode;
        m_pfnCreate(&m_Record);
    }
    return m_Record.lMode;
}

LONG CBinalise::SetBrightness(LONG brightness) {
    m_Record.lSliceLevel = m_pfnSlice(brightness);
    m_Record.lSliceLevel2 = m_Record.lSliceLevel;
    return m_Record.lSliceLevel;
}

LONG CBinalise::Binarise(CImageInfo& destination, CImageInfo& source) {
    return CallBlock(m_pfnBinalize, destination, source, &m_Record);
}

LONG CBinalise::IpStart(CImageInfo& destination, CImageInfo& source) {
    return Binarise(destination, source);
}
LONG CBinalise::IpCont(CImageInfo& destination, CImageInfo& source) {
    return Binarise(destination, source);
}
LONG CBinalise::IpFinish(CImageInfo& destination, CImageInfo& source) {
    return Binarise(destination, source);
}
LONG CBinalise::IpFunc(CImageInfo& destination, CImageInfo& source) {
    return Binarise(destination, source);
}
