// Colour to grey, and the custom colour drop-out and emphasis: grey = (299 red + 587 green +
// 114 blue + 500) ÷ 1000; a pixel whose three samples each lie within `range` of the given
// colour becomes white (drop-out) or black (emphasis) instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovex::imaging {

struct ColourDrop {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    int range = 0;        // 0-255
    bool dropOut = true;  // white; else black
};

// One line of `width` pixels whose samples lie `step` bytes apart in each of the three colour
// planes given (pixel-interleaved: the same line at offsets 0, 1, 2 with step 3).
void DropColourLine(const ColourDrop& drop, const std::uint8_t* red, const std::uint8_t* green,
                    const std::uint8_t* blue, std::size_t step, int width, std::uint8_t* grey);

}  // namespace tovex::imaging
