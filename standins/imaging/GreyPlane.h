// A rectangle of one-byte samples as the imaging routines read and write it: the first byte,
// the distance in bytes from one line to the next, and the size in pixels. A colour image is
// handed over as three such planes (a pixel-interleaved one with its samples three bytes apart
// is first split by the caller).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovex::imaging {

struct GreyPlane {
    const std::uint8_t* data = nullptr;
    std::size_t stride = 0;
    int width = 0;
    int height = 0;
};

struct GreyTarget {
    std::uint8_t* data = nullptr;
    std::size_t stride = 0;
};

// What a routine reports; nothing has been written to its target unless it answers Done.
enum class ImagingResult { Done, NoMemory };

}  // namespace tovex::imaging
