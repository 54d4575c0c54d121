// The checks an entry of the image-processing library makes on an image record before it reads
// or writes a byte: the size word, the dimensions, the depth, and that the lines the record
// describes fit in the buffer size it states (every product through TryMultiply). What passes
// is described by an ImageLayout, from which the entries take lines and planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "QorIpExports.h"

namespace tovex::qorip {

// The depths an entry takes, or-ed together.
inline constexpr unsigned kOneBit = 1;  // 1 bit, 1 sample
inline constexpr unsigned kGrey = 2;    // 8 bits, 1 sample
inline constexpr unsigned kColour = 4;  // 8 bits, 3 samples, either layout
// The library's ceiling, a side and a whole image.
inline constexpr int kMaximumSide = 1000000;
inline constexpr std::size_t kMaximumPixels = 0x7FFFFFFF;

struct ImageLayout {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int bits = 8;
    int samples = 1;
    bool planes = false;        // line-sequential colour
    std::size_t sync = 0;       // bytes per line of one plane
    std::size_t lineBytes = 0;  // bytes per line of all planes

    std::uint8_t* Line(int y) const { return data + static_cast<std::size_t>(y) * lineBytes; }
    // Sample `k` of the first pixel of line `y`, and the distance to the next pixel's.
    std::uint8_t* Sample(int y, int k) const {
        return Line(y) +
               (planes ? static_cast<std::size_t>(k) * sync : static_cast<std::size_t>(k));
    }
    std::size_t SampleStep() const { return samples == 3 && !planes ? 3 : 1; }
    bool SameFormat(const ImageLayout& other) const {
        return width == other.width && bits == other.bits && samples == other.samples &&
               planes == other.planes && sync == other.sync;
    }
};

// The record's layout when it is sound and of one of `formats`; nothing otherwise. A record
// of no lines passes with any buffer address.
std::optional<ImageLayout> CheckImage(const ImageInfoRecord* record, unsigned formats);

// The record's parameter size word, read only when the address is not null.
bool HasSize(const void* params, std::size_t size);

// A record's value within [low, high].
inline bool Within(LONG value, LONG low, LONG high) {
    return value >= low && value <= high;
}

// Line `y` as grey samples: colour by its luminance, one bit 0 for 1 (dark) and 255 for 0.
void GreyOfLine(const ImageLayout& image, int y, std::uint8_t* grey);

// The whole image as one grey plane of width × height bytes, line by line as GreyOfLine.
std::vector<std::uint8_t> GreyOfImage(const ImageLayout& image);

}  // namespace tovex::qorip
