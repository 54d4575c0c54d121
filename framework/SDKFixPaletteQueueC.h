// The palette fix-up layer of the scan queue: when the application chose a colour-reduction
// method (ColorReductMethod, tag 4159, sent with the page and consumed here) above 1, an
// uncompressed colour window becomes palette colour: the new SamplesPerPixel, BitsPerSample,
// PhotometricInterpretation (3) and ColorMap tags come ahead of the data, and each pixel becomes
// its palette index.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include "FixUpPalette.h"
#include "SDKConvert8to4C.h"

class SDKFixPaletteQueueC : public SDKConvert8to4C {
public:
    static constexpr WORD ColorReductMethodTag = 4159;

    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;

private:
    SDKMsgC* Process(std::unique_ptr<SDKMsgC> message);
    bool TakeTag(WORD tag, LONG value);
    void StartWindowData();
    DWORD OutputLineBytes() const;
    void DropWindow();

    std::deque<std::unique_ptr<SDKMsgC>> m_output;
    bool m_newWindow = false;
    bool m_active = false;
    FixUpPalette m_palette;
    std::vector<BYTE> m_converted;
    LONG m_method = 0;
    LONG m_width = 1728;
    LONG m_bitsPerSample = 1;
    LONG m_compression = 1;
    LONG m_samplesPerPixel = 1;
};
