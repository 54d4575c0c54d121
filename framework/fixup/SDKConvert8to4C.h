// The 8-to-4-bit fix-up layer of the scan queue: while its tag (EnableTag) is on, each window's
// 8-bit grey data leaves it as 4-bit data, two pixels a byte.
#pragma once

#include <windows.h>

#include "fixup/transforms/FixUpEightToFour.h"
#include "fixup/transforms/FixUpWindowLayer.h"
#include "fixup/SDKFixMirrorQueueC.h"
#include "IsisTagNumbers.h"

class SDKConvert8to4C : public SDKFixMirrorQueueC {
public:
    static constexpr WORD EnableTag = IsisTag::EightToFour;

    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;

private:
    // What this layer does with a window's data.
    class Conversion : public FixUpWindowConversion {
    public:
        bool TakeTag(WORD tag, LONG value) override;
        bool StartWindow(const FixUpImageFormat& format,
                         std::deque<std::unique_ptr<SDKMsgC>>& output) override;
        void Convert(std::span<const BYTE> data, std::vector<BYTE>& converted) override {
            m_converter.Convert(data, converted);
        }
        void Finish(std::vector<BYTE>& converted) override { m_converter.Finish(converted); }
        DWORD OutputLineBytes() const override { return (static_cast<DWORD>(m_width) + 1) / 2; }

    private:
        FixUpEightToFour m_converter;
        bool m_enabled = false;
        LONG m_width = 1728;
    };

    Conversion m_conversion;
    FixUpWindowLayer m_layer{m_conversion};
};
