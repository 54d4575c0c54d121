// 8-to-4-bit fix-up layer: decides at each window's first data and converts the window's data
// through FixUpEightToFour.
#include "fixup/SDKConvert8to4C.h"

#include "messages/SDKMsgTagC.h"
#include "IsisTagNumbers.h"

SDKMsgC* SDKConvert8to4C::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) {
    // The layer below is handed over as a callable, so the window layer can fetch input with the
    // reader's own timeout, yield function and category.
    return m_layer.Next(
        [&] { return SDKFixMirrorQueueC::GetBuffer(timeoutMilliseconds, yield, category); });
}

bool SDKConvert8to4C::Conversion::TakeTag(WORD tag, LONG value) {
    if (tag != EnableTag) {
        return true;
    }
    // The setting holds for later windows until the next EnableTag.
    m_enabled = value != 0;
    return false;
}

bool SDKConvert8to4C::Conversion::StartWindow(const FixUpImageFormat& format,
                                              std::deque<std::unique_ptr<SDKMsgC>>& output) {
    // Only uncompressed data with one 8-bit sample per pixel qualifies. Otherwise no tag is added
    // to the output.
    if (!m_enabled || format.samplesPerPixel != 1 || format.bitsPerSample != 8 ||
        format.compression != 1) {
        return false;
    }
    // Kept because OutputLineBytes derives the line size from it: 1729 pixels need 865 bytes.
    m_width = format.width;
    m_converter.Start(m_width);
    output.push_back(std::make_unique<SDKMsgTagLongC>(IsisTag::BitsPerSample, 4));
    return true;
}
