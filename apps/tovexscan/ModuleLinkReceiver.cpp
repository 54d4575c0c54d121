// Collects the image tags the driver forwards ahead of each window's data.
#include "ModuleLinkReceiver.h"

#include <cstdint>

#include "IsisDefinitions.h"
#include "IsisTagNumbers.h"

namespace {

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
            if (tag == IsisTag::XResolution) {
                m_Page.xResolution = DotsPerInch(rational);
            } else if (tag == IsisTag::YResolution) {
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
        case IsisTag::ImageWidth:
            m_Page.width = value;
            break;
        case IsisTag::ImageLength:
            m_Page.length = value;
            break;
        case IsisTag::BitsPerSample:
            m_Page.bitsPerSample = value;
            break;
        case IsisTag::Compression:
            m_Page.compression = value;
            break;
        case IsisTag::PhotoMetric:
            m_Page.photometric = value;
            break;
        case IsisTag::SamplesPerPixel:
            m_Page.samplesPerPixel = value;
            break;
        default:
            break;
    }
}
