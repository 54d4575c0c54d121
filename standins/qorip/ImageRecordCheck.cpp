// The image record checks of the image-processing library.
#include "ImageRecordCheck.h"

#include <cstring>

#include "base/CheckedArithmetic.h"
#include "imaging/RasterPix.h"

namespace tovex::qorip {

using tovex::base::TryMultiply;

// Reads only the leading size word, so a caller may test a record of unknown type before touching
// its other fields. The size must match exactly; a longer record fails too.
bool HasSize(const void* params, std::size_t size) {
    if (params == nullptr)
        return false;
    // Copied bytewise, so the address need not be aligned for a LONG.
    LONG word = 0;
    std::memcpy(&word, params, sizeof word);
    return word >= 0 && static_cast<std::size_t>(word) == size;
}

std::optional<ImageLayout> CheckImage(const ImageInfoRecord* record, unsigned formats) {
    if (record == nullptr || record->lSize != static_cast<LONG>(sizeof(ImageInfoRecord)))
        return std::nullopt;
    ImageLayout image;
    image.width = record->lWidth;
    image.height = record->lHeight;
    image.bits = record->lBps;
    image.samples = record->lSpp;
    if (image.width < 1 || image.width > kMaximumSide || image.height < 0 ||
        image.height > kMaximumSide)
        return std::nullopt;
    unsigned format = 0;
    if (image.bits == 1 && image.samples == 1)
        format = kOneBit;
    else if (image.bits == 8 && image.samples == 1)
        format = kGrey;
    else if (image.bits == 8 && image.samples == 3 &&
             (record->lOrder == PIXEL_ORDER || record->lOrder == LINE_ORDER))
        format = kColour;
    // An unknown depth or sample order leaves format at 0, which matches no mask and is refused
    // here as well.
    if ((format & formats) == 0)
        return std::nullopt;
    image.planes = format == kColour && record->lOrder == LINE_ORDER;
    // Interleaved colour has three samples side by side in a line; planar colour has one per plane
    // line.
    const int packed = image.samples == 3 && !image.planes ? 3 : 1;
    const auto bitsPerLine = TryMultiply<std::size_t>(image.width, image.bits, packed);
    const auto pixels = TryMultiply<std::size_t>(image.width, image.height);
    // The line must hold its samples rounded up to whole bytes: 10 one-bit pixels need a sync of
    // 2, 10 interleaved colour pixels 30, and 10 planar ones 10 for each plane.
    if (!bitsPerLine || !pixels || *pixels > kMaximumPixels || record->lSync < 0 ||
        static_cast<std::size_t>(record->lSync) < (*bitsPerLine + 7) / 8)
        return std::nullopt;
    image.sync = static_cast<std::size_t>(record->lSync);
    // A planar line spans three syncs. The buffer must cover every line in full, the last one's
    // padding included.
    const auto lineBytes = TryMultiply<std::size_t>(image.sync, image.planes ? 3 : 1);
    const auto bytes = lineBytes ? TryMultiply<std::size_t>(*lineBytes, image.height)
                                 : std::optional<std::size_t>();
    if (!bytes || record->lBufferSize < 0 || static_cast<std::size_t>(record->lBufferSize) < *bytes)
        return std::nullopt;
    if (*bytes > 0 && record->lpBuffer == nullptr)
        return std::nullopt;
    image.lineBytes = *lineBytes;
    image.data = record->lpBuffer;
    return image;
}

void GreyOfLine(const ImageLayout& image, int y, std::uint8_t* grey) {
    const std::uint8_t* line = image.Line(y);
    if (image.bits == 1) {
        // The leftmost pixel is the top bit: x = 10 tests mask 0x20 of byte 1.
        for (int x = 0; x < image.width; ++x)
            grey[x] = (line[x / 8] & (0x80 >> (x % 8))) != 0 ? 0 : 255;
    } else if (image.samples == 1) {
        std::memcpy(grey, line, static_cast<std::size_t>(image.width));
    } else {
        // One loop serves both colour layouts: the step is 3 for interleaved samples and 1 for
        // planes.
        const std::size_t step = image.SampleStep();
        const std::uint8_t* red = image.Sample(y, 0);
        const std::uint8_t* green = image.Sample(y, 1);
        const std::uint8_t* blue = image.Sample(y, 2);
        for (int x = 0; x < image.width; ++x)
            grey[x] = tovex::imaging::Luminance(red[x * step], green[x * step], blue[x * step]);
    }
}

// The result has no padding, so line y starts at y × width whatever the image's sync; an image of
// no lines gives an empty vector.
std::vector<std::uint8_t> GreyOfImage(const ImageLayout& image) {
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        GreyOfLine(image, y, grey.data() + static_cast<std::size_t>(y) * image.width);
    return grey;
}

}  // namespace tovex::qorip
