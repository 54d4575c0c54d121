// Palette fix-up layer: decides at each window's first data and converts the window's data
// through FixUpPalette.
#include "fixup/SDKFixPaletteQueueC.h"

#include "messages/SDKMsgTagC.h"
#include "IsisTagNumbers.h"

namespace {
// Turns suitable colour windows into palette indexes by plugging Conversion into the shared
// FixUpWindowLayer, which GetBuffer feeds from the 8-to-4 layer. TakeTag keeps the chosen method,
// StartWindow decides from it and the image format, and OutputLineBytes relies on the width and
// depth StartWindow stored. PutBuffer belongs to the scan side and only adds logging.
constexpr LONG kPaletteColour = 3;
}  // namespace

SDKMsgC* SDKFixPaletteQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield,
                                        DWORD category) {
    return m_layer.Next(
        [&] { return SDKConvert8to4C::GetBuffer(timeoutMilliseconds, yield, category); });
}

bool SDKFixPaletteQueueC::Conversion::TakeTag(WORD tag, LONG value) {
    if (tag != ColorReductMethodTag) {
        return true;
    }
    m_method = value;
    return false;
}

bool SDKFixPaletteQueueC::Conversion::StartWindow(const FixUpImageFormat& format,
                                                  std::deque<std::unique_ptr<SDKMsgC>>& output) {
    // Both tests come before any state or output changes, so a window that is turned down gets no
    // new tags.
    if (format.compression != 1 ||
        !FixUpPalette::Applies(m_method, format.samplesPerPixel, format.bitsPerSample)) {
        return false;
    }
    m_width = format.width;
    m_bitsPerSample = format.bitsPerSample;
    m_palette.Start(m_bitsPerSample, m_width);
    const std::pair<WORD, LONG> announced[] = {
        {IsisTag::SamplesPerPixel, 1},
        {IsisTag::BitsPerSample, FixUpPalette::OutputBitsPerSample(m_bitsPerSample)},
        {IsisTag::PhotoMetric, kPaletteColour},
        {IsisTag::ColorMap, 0}};
    for (const auto& [tag, value] : announced) {
        output.push_back(std::make_unique<SDKMsgTagLongC>(tag, value));
    }
    return true;
}

DWORD SDKFixPaletteQueueC::Conversion::OutputLineBytes() const {
    const auto width = static_cast<DWORD>(m_width);
    // One-bit samples become two pixels per output byte, with an odd last pixel taking a byte of
    // its own: width 1729 gives 865 bytes. Deeper samples give one byte per pixel.
    return m_bitsPerSample == 1 ? (width + 1) / 2 : width;
}

void SDKFixPaletteQueueC::PutBuffer(SDKMsgC* message) {
    // The log call needs a real message to refer to; a null pointer skips it but is still passed
    // down.
    if (message != nullptr) {
        SDKLogQueueMessage("ScanQueue", *message);
    }
    SDKConvert8to4C::PutBuffer(message);
}
