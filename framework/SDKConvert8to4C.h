// The 8-to-4-bit fix-up layer of the scan queue: when the application asked for 16 grey levels
// and the scanner delivers 256 (tag 30779 sent with the page), an uncompressed 8-bit grey window
// becomes 4-bit grey, announced with a BitsPerSample tag of 4 ahead of the data. A sample still
// pending at the window done is written, so the window's last line stays whole.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include "FixUpEightToFour.h"
#include "SDKFixMirrorQueueC.h"

class SDKConvert8to4C : public SDKFixMirrorQueueC {
public:
    static constexpr WORD EnableTag = 30779;

    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;

private:
    SDKMsgC* Process(std::unique_ptr<SDKMsgC> message);
    bool TakeTag(WORD tag, LONG value);
    void StartWindowData();
    DWORD OutputLineBytes() const { return (static_cast<DWORD>(m_width) + 1) / 2; }
    void DropWindow();

    std::deque<std::unique_ptr<SDKMsgC>> m_output;
    bool m_newWindow = false;
    bool m_active = false;
    bool m_enabled = false;
    FixUpEightToFour m_converter;
    std::vector<BYTE> m_converted;
    LONG m_width = 1728;
    LONG m_bitsPerSample = 1;
    LONG m_compression = 1;
    LONG m_samplesPerPixel = 1;
};
