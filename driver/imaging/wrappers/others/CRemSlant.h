// Deskew through "Skevrin.dll": the mode (one-bit or not, plus 4 for the option mode), one
// whole-image call (rm_slant with the source's bits per pixel, 124 for a line-planar colour
// source, and the slant parameter 128), then the size and the angle found.
#pragma once

#include <windows.h>

#include <array>

#include "imaging/wrappers/QorCFilter.h"
#include "Skevrin.h"

class CRemSlant : public QorCFilter {
public:
    CRemSlant();
    ~CRemSlant() override;

    LPCSTR GetClassName() const override { return "CRemSlant"; }
    LPCSTR GetLibraryName() const override { return "Skevrin.dll"; }
    LONG SetSlantMode(const CImageInfo& image, bool optionMode);
    LONG QueryMode();
    LONG GetWidth() { return m_pfnGetWidth(); }
    LONG GetHeight() { return m_pfnGetHeight(); }
    double GetSlant() { return m_pfnGetSlant(); }
    LONG IpFunc(CImageInfo& destination, CImageInfo& source) override;

    LONG m_lSlantParameter = 128;
    LONG m_lMode = 0;
    std::array<LONG, 6> m_Information{};

private:
    RmSlantFunction m_pfnRmSlant = nullptr;
    GetSlantFunction m_pfnGetSlant = nullptr;
    RmsGetSizeFunction m_pfnGetWidth = nullptr;
    RmsGetSizeFunction m_pfnGetHeight = nullptr;
    RmsModeSetFunction m_pfnModeSet = nullptr;
    RmsGetInfoFunction m_pfnGetInfo = nullptr;
};
