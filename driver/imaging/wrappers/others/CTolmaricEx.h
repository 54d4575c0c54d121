// Table binarisation through "Tolmaric_Ex.dll" (Table_Bina_Ex): every block call binarises the
// whole block. The source goes as seven words (address, bytes per line, height, 0, 0, width,
// height), the destination as three (address, size, bytes per line), both by value, with the
// brightness. A result of 1 means the library wrote the complement: the destination is then
// switched to its inverted form once. The buffers are described in the log, never probed.
#pragma once

#include <windows.h>

#include "imaging/wrappers/QorCFilter.h"
#include "TolmaricEx.h"

class CTolmaricEx : public QorCFilter {
public:
    CTolmaricEx();
    ~CTolmaricEx() override;

    LPCSTR GetClassName() const override { return "CTolmaricEx"; }
    LPCSTR GetLibraryName() const override { return "Tolmaric_Ex.dll"; }
    void SetBrightness(LONG brightness) { m_lBrightness = brightness; }
    LONG IpStart(CImageInfo& destination, CImageInfo& source) override;
    LONG IpCont(CImageInfo& destination, CImageInfo& source) override;
    LONG IpFinish(CImageInfo& destination, CImageInfo& source) override;
    LONG IpFunc(CImageInfo& destination, CImageInfo& source) override;

private:
    LONG Binarise(CImageInfo& destination, CImageInfo& source);

    TableBinaExFunction m_pfnTableBinaEx = nullptr;
    LONG m_lBrightness = 0;
};
