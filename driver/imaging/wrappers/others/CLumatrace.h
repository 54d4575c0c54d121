// Adaptive binarisation through "lumalib32.dll": a job spans a page (opened by IpStart or IpFunc,
// closed by IpFinish, IpFunc or the destructor); every block call binarises its block and then
// complements the destination, since the library writes ink as 1.
#pragma once

#include <windows.h>

#include "imaging/wrappers/QorCFilter.h"
#include "Lumalib32.h"

class CLumatrace : public QorCFilter {
public:
    CLumatrace();
    ~CLumatrace() override;

    LPCSTR GetClassName() const override { return "CLumatrace"; }
    LPCSTR GetLibraryName() const override { return "lumalib32.dll"; }
    // Opens a job when none is open; the job handle (0: none could be opened).
    LONG StartJob();
    LONG Binarize(CImageInfo& destination, CImageInfo& source);
    void EndJob();
    LONG IpStart(CImageInfo& destination, CImageInfo& source) override;
    LONG IpCont(CImageInfo& destination, CImageInfo& source) override;
    LONG IpFinish(CImageInfo& destination, CImageInfo& source) override;
    LONG IpFunc(CImageInfo& destination, CImageInfo& source) override;

    // Overwritten from the driver's settings after construction.
    LMTRParameterBlock m_Parameters{};

private:
    LONG BinarizeAndInvert(CImageInfo& destination, CImageInfo& source);

    LONG m_lJob = 0;
    bool m_bJobOpen = false;
    StartLMTRJOB32Function m_pfnStart = nullptr;
    SetLMTRParameter32Function m_pfnSetParameter = nullptr;
    LMTRBinarize32Function m_pfnBinarize = nullptr;
    EndLMTRJOB32Function m_pfnEnd = nullptr;
};
