// Checking a caller's pixel buffer, and copying it into and out of Leptonica's images: Leptonica
// keeps each line in 32-bit words whose pixels run from the most significant byte, so lines are
// copied byte by byte and the words swapped once on this little-endian machine.
#include "RasterPix.h"

#include <leptonica/allheaders.h>

#include <cstring>

#include "base/CheckedArithmetic.h"

namespace tovex::imaging {

using tovex::base::TryMultiply;

namespace {

// Colour takes a full 32-bit word per pixel, while 1 and 8 bits keep their depth. PixFromRaster
// creates with this depth and PixToRaster checks against it, so the two directions must go on
// sharing it.
std::int32_t PixDepthOf(const Raster& raster) {
    return raster.bitsPerPixel == 24 ? 32 : raster.bitsPerPixel;
}

// Bytes the pixels of one line of one plane fill, without padding: a width of 10 gives 2 at one
// bit, 30 for interleaved colour, and 10 for grey or a single colour plane.
std::size_t PlaneBytes(const Raster& raster) {
    if (raster.bitsPerPixel == 1)
        return (static_cast<std::size_t>(raster.width) + 7) / 8;
    if (raster.bitsPerPixel == 24 && !raster.linePlanar)
        return static_cast<std::size_t>(raster.width) * 3;
    return static_cast<std::size_t>(raster.width);
}

}  // namespace

// The range checks come first because PlaneBytes casts the width to an unsigned type, where a
// negative width would turn into a huge one.
std::optional<std::size_t> RasterBytes(const Raster& raster) {
    if (raster.buffer == nullptr || raster.width < 1 || raster.height < 1 ||
        raster.width > kLargestSide || raster.height > kLargestSide || raster.sync < 1)
        return std::nullopt;
    if (raster.bitsPerPixel != 1 && raster.bitsPerPixel != 8 && raster.bitsPerPixel != 24)
        return std::nullopt;
    // LineStride triples sync whenever linePlanar is set, so a planar grey or one-bit raster would
    // step over two lines out of three.
    if (raster.linePlanar && raster.bitsPerPixel != 24)
        return std::nullopt;
    if (static_cast<std::size_t>(raster.sync) < PlaneBytes(raster))
        return std::nullopt;
    // sync has no upper limit above, so with three planes and 30,000 lines the product can exceed
    // a 32-bit size_t.
    return TryMultiply<std::size_t>(raster.sync, raster.linePlanar ? 3 : 1, raster.height);
}

std::size_t LineStride(const Raster& raster) {
    // Widened before multiplying, as three times a large sync would overflow 32 signed bits.
    return static_cast<std::size_t>(raster.sync) * (raster.linePlanar ? 3 : 1);
}

PixHolder PixFromRaster(const Raster& raster) {
    // The pixels start out unset, so the loops below must write each one.
    PixHolder pix(pixCreateNoInit(raster.width, raster.height, PixDepthOf(raster)));
    if (!pix)
        return nullptr;
    const std::size_t stride = LineStride(raster);
    const std::int32_t wpl = pixGetWpl(pix.get());
    l_uint32* words = pixGetData(pix.get());
    if (raster.bitsPerPixel != 24) {
        const std::size_t bytes = PlaneBytes(raster);
        for (std::int32_t y = 0; y < raster.height; ++y) {
            auto* line = reinterpret_cast<std::uint8_t*>(words + static_cast<std::size_t>(y) * wpl);
            std::memcpy(line, raster.buffer + stride * y, bytes);
            std::memset(line + bytes, 0, static_cast<std::size_t>(wpl) * 4 - bytes);
        }
        // The copy put the leftmost byte at the lowest address, the least significant end of the
        // word here; Leptonica expects it at the most significant. One swap covers the whole
        // image, so it must follow the last line.
        pixEndianByteSwap(pix.get());
        // The last copied byte can carry the caller's bits beyond the width (6 of them at width
        // 10), which the memset above does not reach.
        if (raster.bitsPerPixel == 1)
            pixSetPadBits(pix.get(), 0);
        return pix;
    }
    for (std::int32_t y = 0; y < raster.height; ++y) {
        const std::uint8_t* line = raster.buffer + stride * y;
        l_uint32* out = words + static_cast<std::size_t>(y) * wpl;
        for (std::int32_t x = 0; x < raster.width; ++x) {
            std::uint32_t red, green, blue;
            if (raster.linePlanar) {
                red = line[x];
                green = line[raster.sync + x];
                blue = line[2 * static_cast<std::size_t>(raster.sync) + x];
            } else {
                red = line[3 * x];
                green = line[3 * x + 1];
                blue = line[3 * x + 2];
            }
            // Built by shifts, the word already has Leptonica's order, so colour needs no swap;
            // the low byte stays 0.
            out[x] = (red << 24) | (green << 16) | (blue << 8);
        }
    }
    return pix;
}

// Reads the words by shifts and never swaps them, so the Pix is unchanged afterwards. Nothing is
// written to the buffer unless depth and size match.
bool PixToRaster(Pix* pix, const Raster& raster) {
    if (pix == nullptr || pixGetDepth(pix) != PixDepthOf(raster) ||
        pixGetWidth(pix) != raster.width || pixGetHeight(pix) != raster.height)
        return false;
    const std::size_t stride = LineStride(raster);
    const std::int32_t wpl = pixGetWpl(pix);
    const l_uint32* words = pixGetData(pix);
    if (raster.bitsPerPixel != 24) {
        const std::size_t whole = raster.bitsPerPixel == 1 ? raster.width / 8 : raster.width;
        const int restBits = raster.bitsPerPixel == 1 ? raster.width % 8 : 0;
        for (std::int32_t y = 0; y < raster.height; ++y) {
            const l_uint32* in = words + static_cast<std::size_t>(y) * wpl;
            std::uint8_t* line = raster.buffer + stride * y;
            // Byte 5, for example, comes from word 1 shifted right by 16.
            for (std::size_t i = 0; i < whole; ++i)
                line[i] = static_cast<std::uint8_t>(in[i / 4] >> (24 - 8 * (i % 4)));
            if (restBits != 0) {
                const auto value =
                    static_cast<std::uint8_t>(in[whole / 4] >> (24 - 8 * (whole % 4)));
                // Ones for the pixels still inside the line: with 2 left over, 0xFF00 >> 2 is
                // 0x3FC0, cut to 0xC0. The caller's other 6 bits survive the merge.
                const auto mask = static_cast<std::uint8_t>(0xFF00 >> restBits);
                line[whole] = static_cast<std::uint8_t>((line[whole] & ~mask) | (value & mask));
            }
        }
        return true;
    }
    for (std::int32_t y = 0; y < raster.height; ++y) {
        const l_uint32* in = words + static_cast<std::size_t>(y) * wpl;
        std::uint8_t* line = raster.buffer + stride * y;
        for (std::int32_t x = 0; x < raster.width; ++x) {
            const auto red = static_cast<std::uint8_t>(in[x] >> 24);
            const auto green = static_cast<std::uint8_t>(in[x] >> 16);
            const auto blue = static_cast<std::uint8_t>(in[x] >> 8);
            if (raster.linePlanar) {
                line[x] = red;
                line[raster.sync + x] = green;
                line[2 * static_cast<std::size_t>(raster.sync) + x] = blue;
            } else {
                line[3 * x] = red;
                line[3 * x + 1] = green;
                line[3 * x + 2] = blue;
            }
        }
    }
    return true;
}

// Grey rasters are copied as they are; the other depths are converted pixel by pixel. The buffer
// is read unchecked, so the raster must have passed RasterBytes.
PixHolder GreyPixFromRaster(const Raster& raster) {
    if (raster.bitsPerPixel == 8)
        return PixFromRaster(raster);
    PixHolder pix(pixCreateNoInit(raster.width, raster.height, 8));
    if (!pix)
        return nullptr;
    const std::size_t stride = LineStride(raster);
    const std::int32_t wpl = pixGetWpl(pix.get());
    l_uint32* words = pixGetData(pix.get());
    for (std::int32_t y = 0; y < raster.height; ++y) {
        const std::uint8_t* line = raster.buffer + stride * y;
        l_uint32* out = words + static_cast<std::size_t>(y) * wpl;
        for (std::int32_t x = 0; x < raster.width; ++x) {
            // One-bit pixels run from the top bit down: x = 10 tests 0x20 in byte 1.
            std::uint8_t value;
            if (raster.bitsPerPixel == 1)
                value = (line[x / 8] & (0x80 >> (x % 8))) != 0 ? 0 : 255;
            else if (raster.linePlanar)
                value = Luminance(line[x], line[raster.sync + x],
                                  line[2 * static_cast<std::size_t>(raster.sync) + x]);
            else
                value = Luminance(line[3 * x], line[3 * x + 1], line[3 * x + 2]);
            // Places the sample by its index in Leptonica's word order, so no byte swap follows as
            // in PixFromRaster.
            SET_DATA_BYTE(out, x, value);
        }
    }
    return pix;
}

}  // namespace tovex::imaging
