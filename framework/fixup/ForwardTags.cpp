// The order and values of the forwarded image tags.
#include "fixup/ForwardTags.h"

#include "IsisDefinitions.h"

namespace {

constexpr WORD kWidth = 256;
constexpr WORD kLength = 257;
constexpr WORD kBitsPerSample = 258;
constexpr WORD kCompression = 259;
constexpr WORD kPhotometric = 262;
constexpr WORD kFillOrder = 266;
constexpr WORD kOrientation = 274;
constexpr WORD kSamplesPerPixel = 277;
constexpr WORD kXResolution = 282;
constexpr WORD kYResolution = 283;
constexpr WORD kPlanarConfiguration = 284;
constexpr WORD kTag292 = 292;
constexpr WORD kColorReductMethod = 4159;
constexpr WORD kEightToFour = 30779;
constexpr WORD kJpegFix = 30787;
constexpr WORD kForceUncompressed = 30788;
constexpr WORD kLineAlignment = 41055;
constexpr LONG kPaletteColour = 3;
constexpr LONG kDefaultColorReductMethod = 3;

void Long(std::vector<ForwardTagsMessage>& messages, WORD tag, LONG value) {
    messages.push_back({tag, false, value, 0});
}

void Rational(std::vector<ForwardTagsMessage>& messages, WORD tag, ForwardTagsRational value) {
    messages.push_back({tag, true, value.numerator, value.denominator});
}

// The back side of a duplex sheet is seen mirrored, so its left and right turns swap.
LONG SideOrientation(const ForwardTagsPage& page) {
    LONG orientation = page.totalOrientation;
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
    return page.orientationSupported && page.rotationMode == 0 && page.deviceWindowMode != 1 &&
           page.totalOrientation % 2 == 0;
}

void SizeAndResolution(const ForwardTagsPage& page, std::vector<ForwardTagsMessage>& messages) {
    const bool turned = IsTurned(page);
    Long(messages, kWidth, turned ? page.length : page.width);
    Long(messages, kLength, turned ? page.width : page.length);
    Rational(messages, kXResolution, turned ? page.yResolution : page.xResolution);
    Rational(messages, kYResolution, turned ? page.xResolution : page.yResolution);
}

LONG ColorReductMethod(const ForwardTagsPage& page) {
    const bool palette = page.samplesPerPixel == 1 &&
                         (page.bitsPerSample == 8 || page.bitsPerSample == 4) &&
                         page.photometric == kPaletteColour;
    return palette ? page.colorReductMethod.value_or(kDefaultColorReductMethod) : 0;
}

}  // namespace

void ForwardTagsFor(const ForwardTagsPage& page, std::vector<ForwardTagsMessage>& messages) {
    Long(messages, kSamplesPerPixel, page.samplesPerPixel);
    Long(messages, kBitsPerSample, page.bitsPerSample);
    if (page.userCompression == 1 && page.compression != 1) {
        Long(messages, kForceUncompressed, 1);
    }
    Long(messages, kCompression, page.compression);
    if (page.tag292) {
        Long(messages, kTag292, *page.tag292);
    }
    Long(messages, kPhotometric, page.photometric);
    if (page.planarConfiguration && page.samplesPerPixel == 3) {
        Long(messages, kPlanarConfiguration, *page.planarConfiguration);
    }
    if (!page.fillOrder) {
        throw PIX_ERR_NOTAG;
    }
    Long(messages, kFillOrder, *page.fillOrder);
    Long(messages, kLineAlignment, page.lineAlignment);
    if (page.orientationSupported && page.rotationMode == 1) {
        const LONG orientation = SideOrientation(page);
        if (orientation != 1) {
            Long(messages, kOrientation, orientation);
        }
    }
    SizeAndResolution(page, messages);
    Long(messages, kColorReductMethod, ColorReductMethod(page));
    const bool eightToFour = page.samplesPerPixel == 1 && page.bitsPerSample == 4 &&
                             page.photometric != kPaletteColour && page.grey4Forced;
    Long(messages, kEightToFour, eightToFour ? 1 : 0);
    if (page.forwardJpegFix) {
        Long(messages, kJpegFix, 1);
    }
}
