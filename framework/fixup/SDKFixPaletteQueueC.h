// The palette fix-up layer of the scan queue: when the application chose a colour-reduction
// method (ColorReductMethod, tag 4159, sent with the page and consumed here) above 1, an
// uncompressed colour window becomes palette colour: the new SamplesPerPixel, BitsPerSample,
// PhotometricInterpretation (3) and ColorMap tags come ahead of the data, and each pixel becomes
// its palette index.
#pragma once

#include <windows.h>

#include "fixup/transforms/FixUpPalette.h"
#include "fixup/transforms/FixUpWindowLayer.h"
#include "fixup/SDKConvert8to4C.h"
#include "IsisTagNumbers.h"

class SDKFixPaletteQueueC : public SDKConvert8to4C {
public:
    static constexpr WORD ColorReductMethodTag = IsisTag::ColorReductMethod;

    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;
    // Logs what the scan side puts, as the application side logs what it reads.
    void PutBuffer(SDKMsgC* message) override;

private:
    // What this layer does with a window's data.
    class Conversion : public FixUpWindowConversion {
    public:
        bool TakeTag(WORD tag, LONG value) override;
        bool StartWindow(const FixUpImageFormat& format,
                         std::deque<std::unique_ptr<SDKMsgC>>& output) override;
        void Convert(std::span<const BYTE> data, std::vector<BYTE>& converted) override {
            m_palette.Convert(data, converted);
        }
        void Finish(std::vector<BYTE>& converted) override { m_palette.Finish(converted); }
        DWORD OutputLineBytes() const override;

    private:
        FixUpPalette m_palette;
        LONG m_method = 0;
        LONG m_width = 1728;
        LONG m_bitsPerSample = 1;
    };

    Conversion m_conversion;
    FixUpWindowLayer m_layer{m_conversion};
};
