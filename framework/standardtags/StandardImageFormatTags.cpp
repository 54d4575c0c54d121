// The standard image-format tags.
#include "standardtags/StandardImageFormatTags.h"

#include "standardtags/ImageFormatRules.h"
#include "tags/IndexTagRestorer.h"
#include "tags/values/SDKChoiceAnyC.h"
#include "IsisTagNumbers.h"

namespace {

// Works out which image formats can be chosen and which values the device gets for them. The
// choices build on each other in one direction: samples per pixel come first, bits per sample
// depend on them, compression on both, photometric on all three, and the scanned palette depth on
// samples, bits and photometric. A read in the other direction would make these rules circular.
// For the device, DriverGetLong settles the window and then calls the tag's DeviceValue, which
// combines the tag's own checked value with the stored values of its neighbours.
constexpr LONG CompressionNone = 1;
constexpr LONG CompressionGroup4 = 4;
constexpr LONG CompressionJpeg = 6;
constexpr LONG CompressionJbig = 0x8765;
constexpr LONG PhotometricPalette = 3;

// Mode-mask bits: one-sample depths, colour depths, and the palette sources.
constexpr LONG OneSampleDepths = 0xFFFF;
// Bits 16 to 27 stand for colour depths 1 to 12, so a shift right by 16 turns them into the same
// layout as the one-sample depths.
constexpr LONG ColourDepths = 0x0FFF0000;
constexpr LONG PaletteSources = static_cast<LONG>(0xF0000000u);
// Either of the two top bits stands for an 8-bit palette image, and bit 29 below them for a 4-bit
// one; BitsPerSample turns them into depths 8 and 4.
constexpr LONG EightBitPaletteSources = static_cast<LONG>(0xC0000000u);
constexpr LONG FourBitPaletteSource = 0x20000000;

// Depths 1 ... 32 for the set bits of a depth mask, rising.
std::vector<SDKLongC> DepthsOf(DWORD depthBits) {
    // Bit n stands for depth n + 1: a mask of 0x81 gives 1 and 8. Callers use the first entry as
    // the default, so the rising order makes the smallest depth the default.
    std::vector<SDKLongC> depths;
    for (LONG bit = 0; bit < 32; ++bit) {
        if ((depthBits & (1u << bit)) != 0) {
            depths.push_back(bit + 1);
        }
    }
    return depths;
}

}  // namespace

// Moves the window tag to 1 for the time of the read if the tag addresses both sides. The move has
// to come before DeviceValue, because the overrides also read neighbouring tags, and the old
// window may be put back only once the value is held in a local.
template <class Typed>
LONG SDKImageFormatTagC<Typed>::DriverGetLong(LONG element) {
    IndexTagRestorer window;
    if (this->IsBothSides()) {
        SDKTagBaseC& windowTag = this->Required(SDKNamedTag::Window);
        window.Remember(&windowTag);
        windowTag.SetLong(0, 1);
    }
    const LONG value = DeviceValue(element);
    window.Restore();
    return value;
}

// The member template is defined in this source file, so other sources can link only to the
// instantiations made here. A format tag built on another value class needs its own line.
template class SDKImageFormatTagC<SDKTagLongC>;

// ---- SamplesPerPixel ----

SDKChoicePtrC SDKTagSamplesPerPixelC::GetChoice() {
    SDKDriverBaseC& driver = Driver();
    const SDKCapabilitiesC& capabilities = Capabilities();
    // These dialog cases come before the mode mask and the model's list, so neither can bring
    // colour back in.
    if ((capabilities.m_ColorBitsList.empty() && SDKIsDialogFlag10(driver)) ||
        SDKIsDialogFlag01(driver)) {
        return OneValue(1);
    }
    // If there is a mode mask, it replaces the model's list. Palette sources count as one sample,
    // since a palette pixel is a single index. A mask of 0x00010001 offers 1 and 3 with 1 as
    // default; a mask with colour depths alone offers just 3.
    if (const std::optional<LONG> allowed = SDKAllowedModeMask(driver)) {
        std::vector<SDKLongC> samples;
        if ((*allowed & (OneSampleDepths | PaletteSources)) != 0) {
            samples.push_back(1);
        }
        if ((*allowed & ColourDepths) != 0) {
            samples.push_back(3);
        }
        return samples.empty() ? OneValue(1) : OwnedListOf(samples, samples.front());
    }
    if (capabilities.m_SamplesPerPixelList.empty()) {
        return OneValue(1);
    }
    return ListOf(capabilities.m_SamplesPerPixelList, capabilities.m_SamplesPerPixelList.front());
}

// A palette image is scanned in colour.
LONG SDKTagSamplesPerPixelC::DeviceValue(LONG element) {
    const LONG value = GetLongCheck(element, true);
    SDKDriverBaseC& driver = Driver();
    const LONG bits = SDKStoredLong(driver, SDKNamedTag::BitsPerSample);
    // Only 4-bit and 8-bit palette images become three samples; a one-sample image of another
    // depth keeps its value even if the photometric value is 3.
    if (SDKStoredLong(driver, SDKNamedTag::PhotoMetric) == PhotometricPalette && value == 1 &&
        (bits == 4 || bits == 8)) {
        return 3;
    }
    return value;
}

// ---- BitsPerSample ----

SDKChoicePtrC SDKTagBitsPerSampleC::GetChoice() {
    SDKDriverBaseC& driver = Driver();
    const SDKCapabilitiesC& capabilities = Capabilities();
    const bool oneSample = RequiredValue(SDKNamedTag::SamplesPerPixel) == 1;
    if (SDKIsDialogFlag01(driver)) {
        return OneValue(1);
    }
    // Samples per pixel choose between the grey and the colour list; the dialog case below swaps
    // in the matching application list and so goes past the mode mask.
    const std::vector<SDKLongC>* list =
        oneSample ? &capabilities.m_GreyBitsList : &capabilities.m_ColorBitsList;
    if (SDKIsDialogFlag10(driver)) {
        list = oneSample ? &capabilities.m_GreyBitsAppList : &capabilities.m_ColorBitsAppList;
    } else if (const std::optional<LONG> allowed = SDKAllowedModeMask(driver)) {
        DWORD depthBits = 0;
        if (oneSample) {
            // Drops the colour depths but keeps the palette bits for the two tests below. For a
            // mask of 0x40000001, the palette bit adds depth bit 7, and the final masking leaves
            // 0x81: depths 1 and 8, with 1 as default.
            depthBits = static_cast<DWORD>(*allowed) & 0xF000FFFFu;
            if ((depthBits & static_cast<DWORD>(EightBitPaletteSources)) != 0) {
                depthBits |= 1u << 7;
            }
            if ((depthBits & static_cast<DWORD>(FourBitPaletteSource)) != 0) {
                depthBits |= 1u << 3;
            }
            // The palette bits have done their work; left in, they would come out of DepthsOf as
            // depths 29 to 32.
            depthBits &= 0x0FFFFFFFu;
        } else {
            depthBits = (static_cast<DWORD>(*allowed) & static_cast<DWORD>(ColourDepths)) >> 16;
        }
        std::vector<SDKLongC> depths = DepthsOf(depthBits);
        return depths.empty() ? OneValue(1) : OwnedListOf(depths, depths.front());
    }
    if (list->empty()) {
        return OneValue(1);
    }
    return ListOf(*list, list->front());
}

// A palette image is scanned at the palette's colour depth; 4-bit grey that the model makes
// from an 8-bit scan is scanned with 8 bits.
LONG SDKTagBitsPerSampleC::DeviceValue(LONG element) {
    const LONG value = GetLongCheck(element, true);
    SDKDriverBaseC& driver = Driver();
    const LONG samples = SDKStoredLong(driver, SDKNamedTag::SamplesPerPixel);
    if (SDKStoredLong(driver, SDKNamedTag::PhotoMetric) == PhotometricPalette && samples == 1) {
        // The scan depth counts all three colours, so a third of it is the depth per sample: 12
        // gives 4, 6 gives 2 and 3 gives 1. Without that tag, a 4-bit palette image is scanned
        // with 1 bit per colour and other depths stay as they are.
        if (Named(SDKNamedTag::ScanBitsPerPixel) != nullptr) {
            return SDKStoredLong(driver, SDKNamedTag::ScanBitsPerPixel) / 3;
        }
        return value == 4 ? 1 : value;
    }
    if (samples == 1 && value == 4 && Capabilities().m_bGrey4Forced) {
        return 8;
    }
    return value;
}

// ---- PhotoMetric ----

SDKChoicePtrC SDKTagPhotoMetricC::GetChoice() {
    SDKDriverBaseC& driver = Driver();
    const SDKCapabilitiesC& capabilities = Capabilities();
    const LONG samples = RequiredValue(SDKNamedTag::SamplesPerPixel);
    const LONG bits = RequiredValue(SDKNamedTag::BitsPerSample);
    const LONG compression = RequiredValue(SDKNamedTag::Compression);
    // The order of the tests matters: colour and bitonal images are settled first, then the
    // compressions that fix the value at 1, and only what remains can be offered a palette.
    if (samples == 3) {
        return OneValue(2);
    }
    if (bits == 1) {
        return OneValue(capabilities.m_bJbigBitonal && compression == CompressionJbig ? 1 : 0);
    }
    if ((samples == 1 && capabilities.m_bJpegGrey && compression == CompressionJpeg) ||
        compression == CompressionJbig) {
        return OneValue(1);
    }
    // The palette depth is tied to the colour scan behind it: 4 bits need the 1-bit colour
    // capability, 8 bits the 2-or-4-bit one.
    if ((capabilities.m_lPaletteFlags & 1) != 0 && SDKIsDialogFlag40(driver) &&
        ((capabilities.m_bColor1Bit && bits == 4) || (capabilities.m_bColor2Or4Bit && bits == 8))) {
        static const SDKLongC withPalette[] = {0, PhotometricPalette};
        return ListOf(2, withPalette, 0);
    }
    if (samples == 1 && bits == 4 && capabilities.m_bJbigGrey) {
        return OneValue(0);
    }
    if (const std::optional<LONG> allowed = SDKAllowedModeMask(driver)) {
        std::vector<SDKLongC> values;
        if ((*allowed & OneSampleDepths) != 0) {
            values.push_back(0);
            if (bits == 8 && capabilities.m_bJpegGrey) {
                values.push_back(1);
            }
        }
        if ((*allowed & PaletteSources) != 0) {
            values.push_back(PhotometricPalette);
        }
        // The list must not be empty, because its first entry is taken as the default below.
        if (values.empty()) {
            values.push_back(0);
        }
        return OwnedListOf(values, values.front());
    }
    return OneValue(0);
}

// The model's photometric value of the image type the settings give.
LONG SDKTagPhotoMetricC::DeviceValue(LONG) {
    SDKDriverBaseC& driver = Driver();
    const SDKCapabilitiesC& capabilities = Capabilities();
    const LONG samples = SDKStoredLong(driver, SDKNamedTag::SamplesPerPixel);
    const LONG bits = SDKStoredLong(driver, SDKNamedTag::BitsPerSample);
    const bool palette = (capabilities.m_bColor2Or4Bit || capabilities.m_bColor1Bit) &&
                         SDKStoredLong(driver, SDKNamedTag::PhotoMetric) == PhotometricPalette;
    // A palette image counts as colour here although it has one sample, in line with the three
    // samples that SamplesPerPixel reports to the device.
    if (samples == 3 || (bits > 1 && palette)) {
        return capabilities.m_Photometric[SDKImageColour];
    }
    return capabilities.m_Photometric[bits > 1 ? SDKImageGrey : SDKImageBitonal];
}

// ---- ScanBitsPerPixel ----

SDKChoicePtrC SDKTagScanBitsPerPixelC::GetChoice() {
    const SDKCapabilitiesC& capabilities = Capabilities();
    const LONG samples = RequiredValue(SDKNamedTag::SamplesPerPixel);
    const LONG bits = RequiredValue(SDKNamedTag::BitsPerSample);
    const LONG photometric = RequiredValue(SDKNamedTag::PhotoMetric);
    if (samples == 1 && photometric == PhotometricPalette) {
        // Depths are totals over three colours: 6 is 3 x 2 bits and 12 is 3 x 4 bits. The deepest
        // one found is the default. If neither is available, control falls through to samples
        // times bits, which gives 8.
        if (bits == 8) {
            std::vector<SDKLongC> depths;
            if (capabilities.m_bColor2Bit) {
                depths.push_back(6);
            }
            for (const SDKLongC& colourBits : capabilities.m_ColorBitsList) {
                if (colourBits == 4) {
                    depths.push_back(12);
                }
            }
            if (!depths.empty()) {
                return OwnedListOf(depths, depths.back());
            }
        } else if (bits == 4) {
            return OneValue(3);
        }
    }
    // For images without a palette this is the plain pixel depth, such as 3 x 8 = 24 for colour or
    // 1 x 1 = 1 for bitonal.
    return OneValue(samples * bits);
}

// ---- Compression ----

SDKChoicePtrC SDKTagCompressionC::GetChoice() {
    SDKDriverBaseC& driver = Driver();
    const SDKCapabilitiesC& capabilities = Capabilities();
    // Tags the driver does not have come back as null and are skipped; one add-on that is switched
    // on is enough to rule out compression.
    for (SDKTagBaseC* addOn : {ById(IsisTag::BitonalAddOn), Named(SDKNamedTag::PatchcodeEnabled),
                               Named(SDKNamedTag::BarcodeEnabled)}) {
        if (addOn != nullptr && addOn->GetLong(0) != 0) {
            return OneValue(CompressionNone);
        }
    }
    const LONG samples = RequiredValue(SDKNamedTag::SamplesPerPixel);
    const LONG bits = RequiredValue(SDKNamedTag::BitsPerSample);
    const std::vector<SDKLongC>* lists = capabilities.m_CompressionList;
    if (driver.GetTotalOrientation() != 1 && capabilities.m_lRotationMode == 1) {
        // The filter stage rotates the image: it writes uncompressed or Group 4 pages.
        static const SDKLongC rotated[] = {CompressionNone, CompressionGroup4};
        const bool bitonal = samples == 1 && bits == 1;
        // The count cuts the shared array short: Group 4 is its second entry and is reached only
        // for bitonal images on a model with m_bG4.
        return ListOf(capabilities.m_bG4 && bitonal ? 2 : 1, rotated, CompressionNone);
    }
    // This test has to stay ahead of the next ones: it settles 8-bit grey, which keeps JPEG and
    // loses JBIG. Where m_bJpeg is set, one-sample images of other depths then lose JPEG, as does
    // colour at other than 8 bits per sample.
    if (samples == 1 && bits == 8) {
        return ListWithout(lists[SDKImageGrey], CompressionJbig);
    }
    if (capabilities.m_bJpeg && samples == 1 && bits != 8) {
        return ListWithout(lists[bits == 1 ? SDKImageBitonal : SDKImageGrey], CompressionJpeg);
    }
    if (capabilities.m_bJbigGrey && samples == 1 && bits > 4) {
        return ListWithout(lists[SDKImageGrey], CompressionJbig);
    }
    if (capabilities.m_bJbigGrey && samples == 1 && (bits == 2 || bits == 3)) {
        return OneValue(CompressionJbig);
    }
    if (capabilities.m_bJpeg && samples == 3 && bits != 8) {
        return ListWithout(lists[SDKImageColour], CompressionJpeg);
    }
    // What gets here uses the model's list for its image type unchanged, with the first code as
    // default; 8-bit colour is one such case.
    const int type = samples == 3 ? SDKImageColour : bits != 1 ? SDKImageGrey : SDKImageBitonal;
    if (lists[type].empty()) {
        return OneValue(CompressionNone);
    }
    return ListOf(lists[type], lists[type].front());
}

// A list without one code offers what is left; without anything left, no compression.
SDKChoiceBaseC* SDKTagCompressionC::ListWithout(const std::vector<SDKLongC>& list, LONG left) {
    std::vector<SDKLongC> kept;
    for (const SDKLongC& code : list) {
        if (code != left) {
            kept.push_back(code);
        }
    }
    if (kept.empty()) {
        return OneValue(CompressionNone);
    }
    // Read before the move: the order in which arguments are evaluated is not fixed, so
    // kept.front() inside the call could meet a vector already emptied.
    const LONG first = kept.front();
    return OwnedListOf(std::move(kept), first);
}

// While an add-on or the filter stage's rotation works on the pages, the device delivers them
// uncompressed, or in Group 4 for bitonal images where the choice offers it.
LONG SDKTagCompressionC::DeviceValue(LONG element) {
    SDKDriverBaseC& driver = Driver();
    // Any rotation mode other than 0 counts here, while GetChoice narrows its list only for mode
    // 1. In the other modes the search below therefore runs over the model's ordinary list.
    if (SDKIsAnyAddOnEnabled(driver) ||
        (driver.GetTotalOrientation() != 1 && Capabilities().m_lRotationMode != 0)) {
        SDKChoicePtrC choice = GetChoice();
        bool offersGroup4 = false;
        for (LONG entry = 0; entry < choice->GetCount(); ++entry) {
            offersGroup4 = offersGroup4 || choice->GetLong(entry) == CompressionGroup4;
        }
        // With mode 1, a turned bitonal page on a model with m_bG4 has the choice 1 and 4, so the
        // device is told 4; a grey page is told 1.
        return offersGroup4 && driver.IsImageType(SDKImageBitonal) ? CompressionGroup4
                                                                   : CompressionNone;
    }
    return GetLongCheck(element, true);
}

// ---- ModeLimit ----

SDKChoicePtrC SDKTagModeLimitC::GetChoice() {
    return new SDKChoiceAnyLongC(this, 0, 1);
}
