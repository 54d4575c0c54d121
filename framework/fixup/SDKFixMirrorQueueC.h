// The mirror fix-up layer of the scan queue: on request (tags 30783 and 30784) each line of an
// uncompressed window is mirrored and/or cut to a narrower width; the new width is announced
// with an ImageWidth tag ahead of the data and is forgotten at every window done. A width wider
// than the image's, or a pixel size without a defined mirror, is refused with PIX_ERR_PARAM.
#pragma once

#include <windows.h>

#include "fixup/transforms/FixUpMirror.h"
#include "fixup/transforms/FixUpWindowLayer.h"
#include "fixup/SDKFixPackQueueC.h"
#include "IsisTagNumbers.h"

class SDKFixMirrorQueueC : public SDKFixPackQueueC {
public:
    static constexpr WORD MirrorTag = IsisTag::Mirror;
    static constexpr WORD NewWidthTag = IsisTag::MirrorNewWidth;

    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;

private:
    // What this layer does with a window's data.
    class Conversion : public FixUpWindowConversion {
    public:
        bool TakeTag(WORD tag, LONG value) override;
        bool StartWindow(const FixUpImageFormat& format,
                         std::deque<std::unique_ptr<SDKMsgC>>& output) override;
        void Convert(std::span<const BYTE> data, std::vector<BYTE>& converted) override {
            m_mirror.Convert(data, converted);
        }
        DWORD OutputLineBytes() const override { return m_mirror.OutputLineBytes(); }
        void WindowDone() override { m_newWidth = 0; }

    private:
        FixUpMirror m_mirror;
        bool m_mirrorLines = false;
        LONG m_newWidth = 0;
    };

    Conversion m_conversion;
    FixUpWindowLayer m_layer{m_conversion};
};
