// The shading corrector of one filter index: each sample is measured against the black and the
// white reference at its position across the line and stretched so that the white reference
// maps to the table's target level. Up to five reference tables (black always; white, red,
// green, blue for each target that is not 0) and two per-line routines chosen by bit depth and
// channel count. Integer arithmetic only: one gain-table look-up and one multiplication per
// sample.
#pragma once

#include <windows.h>

#include <memory>

#include "imaging/shading/CShadingTable.h"

class CShading {
public:
    // Throws -4500 when memory runs out.
    CShading(LONG white, LONG red, LONG green, LONG blue);
    virtual ~CShading();
    CShading(const CShading&) = delete;
    CShading& operator=(const CShading&) = delete;

    // Stores the geometry and the ratio, gives the ratio and sample size to every table and
    // picks the two routines; false (routines unchanged) for a kind and depth it has none for.
    bool Initialize(LONG pixels, LONG sync, LONG bits, LONG kind, LONG ratioNumerator,
                    LONG ratioDenominator);
    // The first (second) routine over the whole lines in `bytes`; a line index below 0 means no
    // per-line factors.
    void CorrectLines(BYTE* data, DWORD bytes, LONG lineIndex);
    void CorrectLines2(BYTE* data, DWORD bytes, LONG lineIndex);

    LONG m_lLineIndex = -1;
    LONG m_lLineCount = 0;
    LONG m_lPixels = 0;
    LONG m_lSync = 0;
    LONG m_lBits = 8;
    LONG m_lKind = 1;
    LONG m_lRatioNumerator = 1;
    LONG m_lRatioDenominator = 1;
    std::unique_ptr<CShadingTable> m_pBlack;
    std::unique_ptr<CShadingTable> m_pWhite;
    std::unique_ptr<CShadingTable> m_pRed;
    std::unique_ptr<CShadingTable> m_pGreen;
    std::unique_ptr<CShadingTable> m_pBlue;

private:
    enum class Routine {
        None,
        Reference8,
        Reference8Planes,
        Reference12,
        Reference16,
        Coefficient12,
        Coefficient16
    };
    void Run(Routine routine, BYTE* data, DWORD bytes, LONG lineIndex);
    void Reference8Line(BYTE* line, CShadingTable& white);
    void ReferenceWordsLine(WORD* line, const WORD* factor, bool rounding);
    void CoefficientLine(WORD* line, bool rounding);

    Routine m_First = Routine::Reference8;
    Routine m_Second = Routine::None;
};
