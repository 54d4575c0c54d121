// The standard image-option tags.
#include "standardtags/StandardImageOptionTags.h"

#include <algorithm>

#include "tags/values/SDKChoiceOneC.h"

namespace {

// Supplies the finer image options, each enabled or offered according to the format tags and the
// model's capabilities. Planar configuration and fill order also translate what the device is
// told. The colour map stores nothing: its entries are computed from their index and the current
// bits per sample, with all reds first, then the greens, then the blues.
constexpr LONG CompressionGroup3 = 3;
constexpr LONG ChunkyForeign = 5000;
constexpr LONG PhotometricPalette = 3;
constexpr LONG FullIntensity = 65535;

// Red, green and blue entries of an 8-bit palette: the colour cube's levels 0 ... 5 scaled to
// 0 ... 255. Red indexes beyond the cube's 216 colours are kept within 255.
LONG CubeEntry(LONG entry) {
    // An index splits into 36 x red + 6 x green + blue. Colour 100 is 2, 4, 4, so entries 100, 356
    // and 612 give 102, 204 and 204.
    if (entry >= 512) {
        return ((entry - 512) % 6) * 255 / 5;
    }
    if (entry >= 256) {
        return (((entry - 256) / 6) % 6) * 255 / 5;
    }
    return std::min<LONG>((entry / 36) * 255 / 5, 255);
}

// The eight colours of a 4-bit palette: red on for entries 4 ... 7, green for 2, 3, 6, 7 and
// blue for the odd entries; the upper eight entries of each colour are black.
LONG EightColourEntry(LONG entry) {
    // Tested before the colours are told apart, since each block of 16 has the same black upper
    // half. Colour 5 reads entries 5, 21 and 37: red full, green 0, blue full.
    if (entry % 16 >= 8) {
        return 0;
    }
    if (entry >= 32) {
        return FullIntensity * ((entry - 32) % 2);
    }
    if (entry >= 16) {
        return FullIntensity * (((entry - 16) / 2) % 2);
    }
    return entry / 4 != 0 ? FullIntensity : 0;
}

}  // namespace

bool SDKTagKFactorC::IsEnabled() {
    return RequiredValue(SDKNamedTag::Compression) == CompressionGroup3;
}

SDKChoicePtrC SDKTagKFactorC::GetChoice() {
    return RangeOf(0, 255, 1, 4);
}

bool SDKTagPlanarConfigurationC::IsEnabled() {
    return RequiredValue(SDKNamedTag::SamplesPerPixel) == 3;
}

SDKChoicePtrC SDKTagPlanarConfigurationC::GetChoice() {
    const std::vector<SDKLongC>& planar = Capabilities().m_PlanarList;
    if (planar.empty()) {
        return OneValue(1);
    }
    return ListOf(planar, planar.front());
}

LONG SDKTagPlanarConfigurationC::DriverGetLong(LONG element) {
    const LONG value = GetLongCheck(element, true);
    // Only the device sees 5000; the tag itself still reads 1.
    return value == 1 && !Capabilities().m_bChunkyNative ? ChunkyForeign : value;
}

LONG SDKTagFillOrderC::DriverGetLong(LONG) {
    return Capabilities().m_FillOrder;
}

WORD SDKTagGroup3OptionsC::GetTagID() {
    const SDKCapabilitiesC& capabilities = Capabilities();
    return capabilities.m_bG3OneD || capabilities.m_bG3TwoD ? 0x0124 : 0;
}

SDKChoicePtrC SDKTagGroup3OptionsC::GetChoice() {
    static const SDKLongC options[] = {0, 1};
    const SDKCapabilitiesC& capabilities = Capabilities();
    if (capabilities.m_bG3OneD && capabilities.m_bG3TwoD) {
        return ListOf(2, options, 0);
    }
    // With a single capability the value is fixed: 1 for two-dimensional coding, otherwise 0.
    return OneValue(capabilities.m_bG3TwoD ? 1 : 0);
}

bool SDKTagColorReductMethodC::IsEnabled() {
    return (Capabilities().m_lPaletteFlags & 1) != 0 &&
           RequiredValue(SDKNamedTag::PhotoMetric) == PhotometricPalette;
}

SDKChoicePtrC SDKTagColorReductMethodC::GetChoice() {
    // Flag bit 2 adds method 2; the default is 3 either way.
    if ((Capabilities().m_lPaletteFlags & 2) != 0) {
        return RangeOf(2, 3, 1, 3);
    }
    return OneValue(3);
}

bool SDKTagDitherC::IsEnabled() {
    return Driver().IsImageType(SDKImageBitonal);
}

SDKChoicePtrC SDKTagDitherC::GetChoice() {
    const std::vector<SDKAsciiChoiceItemC>& dithers = Capabilities().m_Dithers;
    if (dithers.empty()) {
        return new SDKChoiceOneAsciiC("None");
    }
    return new SDKChoiceListAsciiC(static_cast<LONG>(dithers.size()), dithers.data(),
                                   dithers.front(), GetChoiceModifications());
}

const char* SDKTagDitherC::GetDisabledValue() {
    return KeepTranslation(TextKind::Shown, "None");
}

SDKChoicePtrC SDKTagColorMapC::GetChoice() {
    // A 4-bit palette has 16 colours with three components, hence 48 entries.
    const LONG count = RequiredValue(SDKNamedTag::BitsPerSample) == 4 ? 48 : LargestCount;
    return RangeOf(0, 65535, 1, 0, count);
}

LONG SDKTagColorMapC::GetLong(LONG element) {
    // The bound is the largest map at every depth, so a 4-bit image does not narrow it.
    if (element < 0 || element >= LargestCount) {
        throw PIX_ERR_PARAM;
    }
    if (RequiredValue(SDKNamedTag::BitsPerSample) == 8) {
        return CubeEntry(element);
    }
    return EightColourEntry(element);
}
