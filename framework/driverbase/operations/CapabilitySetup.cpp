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
    const SDKPropertyTableC table(GetCapabilityTable(), m_Model.m_lCapabilitySection);
    const bool optionBitTest = CheckOptionBit(table.GetLong(11100, DefaultOptionFlags));
    m_Model.m_Capabilities.ReadImageFormats(table);
    SetupPageSizes();
    m_Model.m_Capabilities.ReadScanOptions(table, optionBitTest);
}

void SDKDriverBaseC::SetupPageSizes() {
    m_Model.m_Capabilities.ReadPageSizes(
        SDKPropertyTableC(GetCapabilityTable(), m_Model.m_lCapabilitySection));
}

void SDKDriverBaseC::GetMinimumWidth(SDKRatC* width) {
    if (width != nullptr) {
        *width = Capabilities().m_MinWidth;
    }
}

void SDKDriverBaseC::GetMinimumLength(SDKRatC* length) {
    if (length != nullptr) {
        *length = Capabilities().m_MinLength;
    }
}

bool SDKDriverBaseC::IsRotationAvailable() {
    return true;
}

// Palette colour is offered when the model has one-, two- or four-bit colour and palette modes.
bool SDKDriverBaseC::IsImageType(LONG kind) {
    const LONG samples = ValueOf(NamedTag(SDKNamedTag::SamplesPerPixel), 0);
    const LONG bits = ValueOf(NamedTag(SDKNamedTag::BitsPerSample), 0);
    const SDKCapabilitiesC& capabilities = Capabilities();
    const bool paletteOffered = (capabilities.m_bColor1Bit || capabilities.m_bColor2Or4Bit) &&
                                (capabilities.m_lPaletteFlags & 1) != 0;
    const bool palette = paletteOffered && ValueOf(NamedTag(SDKNamedTag::PhotoMetric), 0) == 3;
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
    if (ValueOf(NamedTag(SDKNamedTag::SamplesPerPixel), 0) == 3) {
        return SDKImageColour;
    }
    if (ValueOf(NamedTag(SDKNamedTag::BitsPerSample), 0) < 2) {
        return SDKImageBitonal;
    }
    return IsImageType(SDKImageColour) ? SDKImageColour : SDKImageGrey;
}

// The orientations are read as bytes; a driver without them is upright.
LONG SDKDriverBaseC::GetTotalOrientation() {
    const LONG scan = ValueOf(NamedTag(SDKNamedTag::ScanOrientation), 1) & 0xFF;
    const LONG data = ValueOf(NamedTag(SDKNamedTag::DataOrientation), 1) & 0xFF;
    return ((data - scan) % 4 + 4) % 4 + 1;
}

LONG SDKDriverBaseC::GetBitsPerPixelRounded() {
    const LONG bits = ValueOf(NamedTag(SDKNamedTag::BitsPerSample), 1);
    if (bits > 8) {
        return 16;
    }
    if (bits >= 5) {
        return 8;
    }
    return bits == 3 ? 4 : bits;
}

LONG SDKDriverBaseC::GetBytesPerLine() {
    const LONG width = ValueOf(NamedTag(SDKNamedTag::ImageWidth), 0);
    return (GetBitsPerPixelRounded() * width + 7) / 8;
}

bool SDKDriverBaseC::IsCapability13100On() {
    const LONG value = Capabilities().m_lCapability13100;
    return (value & 1) != 0 && ((value & 2) != 0 || IsImageType(SDKImageBitonal));
}

bool SDKDriverBaseC::IsCapability13200On() {
    return (Capabilities().m_lCapability13200 & 1) != 0 &&
           ((Capabilities().m_lCapability13100 & 2) != 0 || IsImageType(SDKImageBitonal));
}
