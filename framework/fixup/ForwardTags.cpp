// The order and values of the forwarded image tags.
#include "fixup/ForwardTags.h"

#include "IsisDefinitions.h"
#include "IsisTagNumbers.h"

namespace {

constexpr LONG kPaletteColour = 3;
constexpr LONG kDefaultColorReductMethod = 3;

void Long(std::vector<ForwardTagsMessage>& messages, WORD tag, LONG value) {
    // The unused denominator is fixed at 0, so equal messages also compare equal as a whole.
    messages.push_back({tag, false, value, 0});
}

void Rational(std::vector<ForwardTagsMessage>& messages, WORD tag, ForwardTagsRational value) {
    messages.push_back({tag, true, value.numerator, value.denominator});
}

// The back side of a duplex sheet is seen mirrored, so its left and right turns swap.
LONG SideOrientation(const ForwardTagsPage& page) {
    LONG orientation = page.totalOrientation;
    // On the back of a duplex sheet 2 becomes 4 and 4 becomes 2, while 1 and 3 stay as they are.
    if (page.duplex && !page.front) {
        if (orientation == 2) {
            orientation = 4;
        } else if (orientation == 4) {
            orientation = 2;
        }
    }
    return orientation;
}

bool IsTurned(const ForwardTagsPage& page) {
    // Even orientations, 2 and 4, are the quarter turns that exchange width and length. Rotation
    // mode 0 is required here and mode 1 for the Orientation tag, so a page never gets both
    // exchanged sizes and that tag.
    return page.orientationSupported && page.rotationMode == 0 && page.deviceWindowMode != 1 &&
           page.totalOrientation % 2 == 0;
}

void SizeAndResolution(const ForwardTagsPage& page, std::vector<ForwardTagsMessage>& messages) {
    // A page 2550 wide and 3300 long with orientation 2 is announced as 3300 wide and 2550 long.
    // The resolutions change places with the sizes, so each stays with the side it was measured
    // along.
    const bool turned = IsTurned(page);
    Long(messages, IsisTag::ImageWidth, turned ? page.length : page.width);
    Long(messages, IsisTag::ImageLength, turned ? page.width : page.length);
    Rational(messages, IsisTag::XResolution, turned ? page.yResolution : page.xResolution);
    Rational(messages, IsisTag::YResolution, turned ? page.xResolution : page.yResolution);
}

LONG ColorReductMethod(const ForwardTagsPage& page) {
    const bool palette = page.samplesPerPixel == 1 &&
                         (page.bitsPerSample == 8 || page.bitsPerSample == 4) &&
                         page.photometric == kPaletteColour;
    // Only 4-bit and 8-bit palette pages get a method, 3 when none was set. Other pages get an
    // explicit 0.
    return palette ? page.colorReductMethod.value_or(kDefaultColorReductMethod) : 0;
}

}  // namespace

void ForwardTagsFor(const ForwardTagsPage& page, std::vector<ForwardTagsMessage>& messages) {
    Long(messages, IsisTag::SamplesPerPixel, page.samplesPerPixel);
    Long(messages, IsisTag::BitsPerSample, page.bitsPerSample);
    // Sent only when the user asked for compression 1 but another value is in force, and ahead of
    // the Compression tag that carries the value in force.
    if (page.userCompression == 1 && page.compression != 1) {
        Long(messages, IsisTag::ForceUncompressed, 1);
    }
    Long(messages, IsisTag::Compression, page.compression);
    if (page.tag292) {
        Long(messages, IsisTag::Group3Options, *page.tag292);
    }
    Long(messages, IsisTag::PhotoMetric, page.photometric);
    // Left out for pages that do not have three samples per pixel, even when the driver has the
    // tag.
    if (page.planarConfiguration && page.samplesPerPixel == 3) {
        Long(messages, IsisTag::PlanarConfiguration, *page.planarConfiguration);
    }
    if (!page.fillOrder) {
        throw PIX_ERR_NOTAG;
    }
    Long(messages, IsisTag::FillOrder, *page.fillOrder);
    Long(messages, IsisTag::LineAlignment, page.lineAlignment);
    if (page.orientationSupported && page.rotationMode == 1) {
        const LONG orientation = SideOrientation(page);
        // Upright is not announced. The test uses the side's own orientation, so a total of 4 goes
        // out as 2 on the back of a duplex sheet.
        if (orientation != 1) {
            Long(messages, IsisTag::Orientation, orientation);
        }
    }
    SizeAndResolution(page, messages);
    Long(messages, IsisTag::ColorReductMethod, ColorReductMethod(page));
    const bool eightToFour = page.samplesPerPixel == 1 && page.bitsPerSample == 4 &&
                             page.photometric != kPaletteColour && page.grey4Forced;
    // The 0 matters as much as the 1: the conversion layer keeps its last setting, so leaving the
    // tag out would carry an earlier page's choice over to this one.
    Long(messages, IsisTag::EightToFour, eightToFour ? 1 : 0);
    if (page.forwardJpegFix) {
        Long(messages, IsisTag::JpegFixUp, 1);
    }
}
