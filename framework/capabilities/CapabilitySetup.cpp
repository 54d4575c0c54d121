// The driver's capability set-up from the configured model's table, and what the driver tells
// from the current image settings: the image type, the total orientation, the rounded bits per
// pixel and the add-on switches that depend on them.
#include "driverbase/SDKDriverBaseC.h"
#include "capabilities/SDKPropertyTableC.h"

namespace {

constexpr LONG DefaultOptionFlags = 0x25;

// A tag's element 0, or `fallback` when the driver has no such tag.
LONG ValueOf(SDKTagBaseC* tag, LONG fallback) {
    return tag != nullptr ? tag->GetLong(0) : fallback;
}

}  // namespace

void SDKDriverBaseC::SetupCapabilities() {
    const SDKPropertyTableC table(GetCapabilityTable(), m_lCapabilitySection);
    const bool optionBitTest = CheckOptionBit(table.GetLong(11100, DefaultOptionFlags));
    m_Capabilities.ReadImageFormats(table);
    SetupPageSizes();
    m_Capabilities.ReadScanOptions(table, optionBitTest);
}

void SDKDriverBaseC::SetupPageSizes() {
    m_Capabilities.ReadPageSizes(SDKPropertyTableC(GetCapabilityTable(), m_lCapabilitySection));
}

void SDKDriverBaseC::GetMinimumWidth(SDKRatC* width) {
    if (width != nullptr) {
        *width = m_Capabilities.m_MinWidth;
    }
}

void SDKDriverBaseC::GetMinimumLength(SDKRatC* length) {
    if (length != nullptr) {
        *length = m_Capabilities.m_MinLength;
    }
}

bool SDKDriverBaseC::IsRotationAvailable() {
    return true;
}

// Palette colour is offered when the model has one-, two- or four-bit colour and palette modes.
bool SDKDriverBaseC::IsImageType(LONG kind) {
    const LONG samples = ValueOf(m_NamedTags.Get(SDKNamedTag::SamplesPerPixel), 0);
    const LONG bits = ValueOf(m_NamedTags.Get(SDKNamedTag::BitsPerSample), 0);
    const bool paletteOffered = (m_Capabilities.m_bColor1Bit || m_Capabilities.m_bColor2Or4Bit) &&
                                (m_Capabilities.m_lPaletteFlags & 1) != 0;
    const bool palette =
        paletteOffered && ValueOf(m_NamedTags.Get(SDKNamedTag::PhotoMetric), 0) == 3;
    switch (kind) {
        case SDKImageBitonal:
            return samples == 1 && bits == 1;
        case SDKImageGrey:
            return samples == 1 && bits >= 1 && !palette;
        case SDKImageColour:
            return samples == 3 || (samples == 1 && palette);
        default:
            return false;
    }
}

LONG SDKDriverBaseC::GetImageType() {
    if (ValueOf(m_NamedTags.Get(SDKNamedTag::SamplesPerPixel), 0) == 3) {
        return SDKImageColour;
    }
    if (ValueOf(m_NamedTags.Get(SDKNamedTag::BitsPerSample), 0) < 2) {
        return SDKImageBitonal;
    }
    return IsImageType(SDKImageColour) ? SDKImageColour : SDKImageGrey;
}

// The orientations are read as bytes; a driver without them is upright.
LONG SDKDriverBaseC::GetTotalOrientation() {
    const LONG scan = ValueOf(m_NamedTags.Get(SDKNamedTag::ScanOrientation), 1) & 0xFF;
    const LONG data = ValueOf(m_NamedTags.Get(SDKNamedTag::DataOrientation), 1) & 0xFF;
    return ((data - scan) % 4 + 4) % 4 + 1;
}

LONG SDKDriverBaseC::GetBitsPerPixelRounded() {
    const LONG bits = ValueOf(m_NamedTags.Get(SDKNamedTag::BitsPerSample), 1);
    if (bits > 8) {
        return 16;
    }
    if (bits >= 5) {
        return 8;
    }
    return bits == 3 ? 4 : bits;
}

LONG SDKDriverBaseC::GetBytesPerLine() {
    const LONG width = ValueOf(m_NamedTags.Get(SDKNamedTag::ImageWidth), 0);
    return (GetBitsPerPixelRounded() * width + 7) / 8;
}

bool SDKDriverBaseC::IsCapability13100On() {
    const LONG value = m_Capabilities.m_lCapability13100;
    return (value & 1) != 0 && ((value & 2) != 0 || IsImageType(SDKImageBitonal));
}

bool SDKDriverBaseC::IsCapability13200On() {
    return (m_Capabilities.m_lCapability13200 & 1) != 0 &&
           ((m_Capabilities.m_lCapability13100 & 2) != 0 || IsImageType(SDKImageBitonal));
}
