// Mirror fix-up layer: decides at each window's first data and converts the window's data
// through FixUpMirror.
#include "fixup/SDKFixMirrorQueueC.h"

#include "messages/SDKMsgTagC.h"
#include "IsisTagNumbers.h"

SDKMsgC* SDKFixMirrorQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield,
                                       DWORD category) {
    return m_layer.Next(
        [&] { return SDKFixPackQueueC::GetBuffer(timeoutMilliseconds, yield, category); });
}

bool SDKFixMirrorQueueC::Conversion::TakeTag(WORD tag, LONG value) {
    switch (tag) {
        case MirrorTag:
            m_mirrorLines = value != 0;
            return false;
        case NewWidthTag:
            m_newWidth = value;
            return false;
        default:
            return true;
    }
}

bool SDKFixMirrorQueueC::Conversion::StartWindow(const FixUpImageFormat& format,
                                                 std::deque<std::unique_ptr<SDKMsgC>>& output) {
    const bool newWidth = m_newWidth != 0 && m_newWidth != format.width;
    if (format.compression != 1 || !(m_mirrorLines || newWidth)) {
        return false;
    }
    // Refuses widths and pixel sizes it cannot serve before anything is announced.
    m_mirror.Start(format.bitsPerSample * format.samplesPerPixel, format.width,
                   newWidth ? m_newWidth : 0, m_mirrorLines);
    if (newWidth) {
        output.push_back(std::make_unique<SDKMsgTagLongC>(IsisTag::ImageWidth, m_newWidth));
    }
    return true;
}
