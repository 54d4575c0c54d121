// Collects the image tags the driver forwards ahead of each window's data.
#include "ModuleLinkReceiver.h"

#include <cstdint>

#include "IsisDefinitions.h"

namespace {
constexpr WORD ImageWidthTag = 256;
constexpr WORD ImageLengthTag = 257;
constexpr WORD BitsPerSampleTag = 258;
constexpr WORD CompressionTag = 259;
constexpr WORD PhotometricTag = 262;
constexpr WORD SamplesPerPixelTag = 277;
constexpr WORD XResolutionTag = 282;
constexpr WORD YResolutionTag = 283;

// The whole dots per inch of a rational resolution; 0 (unknown) for none, a zero denominator or
// a value that is not positive.
LONG DotsPerInch(const LONG* rational) {
    if (rational == nullptr || rational[1] == 0) {
        return 0;
    }
    const std::int64_t value = std::int64_t{rational[0]} / std::int64_t{rational[1]};
    return value > 0 && value <= 0x7FFFFFFF ? static_cast<LONG>(value) : 0;
}
}  // namespace

IsisModuleLink ModuleLinkReceiver::Link() {
    return IsisModuleLink{&ModuleLinkReceiver::Receive, 0, this, 0};
}

LONG ModuleLinkReceiver::Receive(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                                 LONG_PTR parameter2) {
    if (handle == nullptr) {
        return PIX_ERR_PARAM;
    }
    return static_cast<ModuleLinkReceiver*>(handle)->OnMessage(message, parameter1, parameter2);
}

LONG ModuleLinkReceiver::OnMessage(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    switch (message) {
        case PIX_TAG_SET_LONG:
            SetLong(IsisTagOf(parameter1), static_cast<LONG>(parameter2));
            return 0;
        case PIX_TAG_SET_RATIONAL: {
            const auto* rational = reinterpret_cast<const LONG*>(parameter2);
            const WORD tag = IsisTagOf(parameter1);
            if (tag == XResolutionTag) {
                m_Page.xResolution = DotsPerInch(rational);
            } else if (tag == YResolutionTag) {
                m_Page.yResolution = DotsPerInch(rational);
            }
            return 0;
        }
        case PIX_DRV_DATA:
            ++m_lDataBlocks;
            return 0;
        default:
            // Every other message (notices, colour maps, stack and page messages) is accepted:
            // a non-zero answer would end the driver's scan.
            return 0;
    }
}

void ModuleLinkReceiver::SetLong(WORD tag, LONG value) {
    switch (tag) {
        case ImageWidthTag:
            m_Page.width = value;
            break;
        case ImageLengthTag:
            m_Page.length = value;
            break;
        case BitsPerSampleTag:
            m_Page.bitsPerSample = value;
            break;
        case CompressionTag:
            m_Page.compression = value;
            break;
        case PhotometricTag:
            m_Page.photometric = value;
            break;
        case SamplesPerPixelTag:
            m_Page.samplesPerPixel = value;
            break;
        default:
            break;
    }
}
