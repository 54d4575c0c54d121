// The mirror fix-up layer of the scan queue: on request (tags 30783 and 30784) each line of an
// uncompressed window is mirrored and/or cut to a narrower width; the new width is announced
// with an ImageWidth tag ahead of the data and is forgotten at every window done. A width wider
// than the image's, or a pixel size without a defined mirror, is refused with PIX_ERR_PARAM.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include "FixUpMirror.h"
#include "SDKFixPackQueueC.h"

class SDKFixMirrorQueueC : public SDKFixPackQueueC {
public:
    static constexpr WORD MirrorTag = 30783;
    static constexpr WORD NewWidthTag = 30784;

    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;

private:
    SDKMsgC* Process(std::unique_ptr<SDKMsgC> message);
    bool TakeTag(WORD tag, LONG value);
    void StartWindowData();
    void DropWindow();

    std::deque<std::unique_ptr<SDKMsgC>> m_output;
    bool m_newWindow = false;
    bool m_active = false;
    FixUpMirror m_mirror;
    std::vector<BYTE> m_converted;
    bool m_mirrorLines = false;
    LONG m_newWidth = 0;
    LONG m_width = 1728;
    LONG m_bitsPerSample = 1;
    LONG m_compression = 1;
    LONG m_samplesPerPixel = 1;
};
