// The JPEG fix-up layer of the scan queue: when enabled for a page (tag 30787), a JPEG-compressed
// window is collected whole and its header corrected before the reader gets it: the frame size
// from the window's ImageWidth and ImageLength, and a JFIF APP0 with the XResolution. The
// messages that come with the window (tags, its window done) follow the corrected data in the
// order they came.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include "fixup/SDKFixPaletteQueueC.h"
#include "IsisTagNumbers.h"

class SDKFixJPEGQueueC : public SDKFixPaletteQueueC {
public:
    static constexpr WORD EnableTag = IsisTag::JpegFixUp;

    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;

private:
    SDKMsgC* Process(std::unique_ptr<SDKMsgC> message);
    void TakeTag(const SDKMsgC& message);
    // Ends the collection: the corrected window, then the held messages, into the output.
    void Correct();

    std::deque<std::unique_ptr<SDKMsgC>> m_output;
    std::deque<std::unique_ptr<SDKMsgC>> m_held;
    std::vector<BYTE> m_collected;
    bool m_newWindow = false;
    bool m_active = false;
    bool m_enabled = false;
    LONG m_width = 0;
    LONG m_length = 0;
    LONG m_compression = 1;
    LONG m_resolution = 0;
};
