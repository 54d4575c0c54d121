// Gamma conversion through the image-processing library: three conversion tables (one per
// colour channel) of 2^bits entries, filled from the caller's tables (spread when they are
// shorter) or as a straight line, adjustable by brightness, inversion and the library's
// GetGammaData, and applied to a whole image in one call (GammaFuncEx for 8 bits, GammaFunc16Ex
// for 12 and 16). Entries a shorter table cannot reach are 0.
#pragma once

#include <windows.h>

#include <memory>

#include "QorIpExports.h"
#include "imaging/wrappers/QorCFilter.h"

class CGamma : public QorCFilter {
public:
    // Bits 0 counts as 8; a depth other than 8, 12 or 16 fails as a missing export (-4703).
    // Table 1 has `tableLength` entries, tables 2 and 3 have 256; a null table gives the
    // straight line.
    CGamma(LONG bits, const BYTE* table1, const BYTE* table2, const BYTE* table3, LONG tableLength);
    ~CGamma() override;

    LPCSTR GetClassName() const override { return "CGamma"; }
    // The gamma export, its result unchecked.
    LONG IpFunc(CImageInfo& destination, CImageInfo& source) override;

    void AddBrightness(LONG delta);
    void Invert();
    // GetGammaData for each table (the third value plus 0x10000 when `invert`).
    void MakeTables(LONG value1, LONG value2, LONG value3, LONG value4, bool invert);

    LONG GetTableLength() const { return m_lTableLength; }
    const BYTE* GetTable(int index) const { return m_Tables[index].get(); }

private:
    void FillTable(int index, const BYTE* source, LONG sourceLength);

    QorIpGammaParams m_Record{};
    qorip::GammaFuncExProc m_pfnGamma = nullptr;  // GammaFunc16Ex has the same type
    qorip::GetGammaDataProc m_pfnGetGammaData = nullptr;
    LONG m_lBits = 8;
    LONG m_lTableLength = 256;
    LONG m_lLowest = 0;
    LONG m_lHighest = 255;
    std::unique_ptr<BYTE[]> m_Tables[3];
};
