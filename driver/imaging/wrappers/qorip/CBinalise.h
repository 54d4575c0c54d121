// Binarisation through the image-processing library: every block call binarises its block
// whole (BinalizeRectEx) with the record's mode and slice levels; the library keeps its handle
// in the record between CreateBinalizeHandle and ReleaseBinalizeHandle.
#pragma once

#include <windows.h>

#include "QorIpExports.h"
#include "imaging/wrappers/QorCFilter.h"

class CBinalise : public QorCFilter {
public:
    // A second slice level of 0 or more replaces the one the brightness gives.
    CBinalise(LONG mode, LONG brightness, LONG secondSliceLevel);
    ~CBinalise() override;

    LPCSTR GetClassName() const override { return "CBinalise"; }
    bool IsUnloaded() const override;
    LONG SetParam(LONG value) override;
    LONG GetParam() const override { return m_Record.lParam; }
    LONG IpStart(CImageInfo& destination, CImageInfo& source) override;
    LONG IpCont(CImageInfo& destination, CImageInfo& source) override;
    LONG IpFinish(CImageInfo& destination, CImageInfo& source) override;
    LONG IpFunc(CImageInfo& destination, CImageInfo& source) override;

    // A mode other than -1 replaces the library's handle for the new mode; the mode.
    LONG SetMode(LONG mode);
    // Both slice levels from the brightness; the first.
    LONG SetBrightness(LONG brightness);
    const QorIpBinalizeParams& Record() const { return m_Record; }

private:
    LONG Binarise(CImageInfo& destination, CImageInfo& source);

    QorIpBinalizeParams m_Record{};
    qorip::BinalizeRectExProc m_pfnBinalize = nullptr;
    qorip::CreateBinalizeHandleProc m_pfnCreate = nullptr;
    qorip::ReleaseBinalizeHandleProc m_pfnRelease = nullptr;
    qorip::BrightnessToSlicelevelProc m_pfnSlice = nullptr;
};
