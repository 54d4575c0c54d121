// What a page read from the simulated scanner should hold: a side of a chart rendered in the
// caller's format, and the first place two pages differ for a failure message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SheetImage.h"

namespace tovex::test {

using Bytes = std::vector<std::uint8_t>;

// One side of a page as the scanner should deliver it: the chart's pixels in the caller's
// format (colour as red, green, blue; 16-bit samples little-endian; 1 bit black as 1).
inline Bytes RenderExpected(const sim::SheetImage& side, unsigned bits, unsigned xDpi,
                            unsigned yDpi, std::int64_t left, std::int64_t top,
                            std::uint32_t pixels, std::uint32_t lines) {
    const std::uint32_t lineBytes = (pixels * bits + 7) / 8;  // 1 bit: zero bits to the byte
    Bytes page(std::size_t{lineBytes} * lines, 0);
    for (std::uint32_t j = 0; j < lines; ++j) {
        std::uint8_t* line = page.data() + std::size_t{j} * lineBytes;
        for (std::uint32_t i = 0; i < pixels; ++i) {
            const sim::Colour16 c = side.Pixel(left + i, top + j, xDpi, yDpi);
            switch (bits) {
                case 1:
                    if (sim::BlackDot(c))
                        line[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
                    break;
                case 8:
                    line[i] = sim::Grey8(c);
                    break;
                case 16:
                    line[2 * i] = static_cast<std::uint8_t>(sim::Grey16(c));
                    line[2 * i + 1] = static_cast<std::uint8_t>(sim::Grey16(c) >> 8);
                    break;
                case 24:
                    for (unsigned k = 0; k < 3; ++k)
                        line[3 * i + k] = static_cast<std::uint8_t>(c[k] >> 8);
                    break;
                case 48:
                    for (unsigned k = 0; k < 3; ++k) {
                        line[6 * i + 2 * k] = static_cast<std::uint8_t>(c[k]);
                        line[6 * i + 2 * k + 1] = static_cast<std::uint8_t>(c[k] >> 8);
                    }
                    break;
            }
        }
    }
    return page;
}

// The first line where two pages differ, for the message.
inline std::string FirstDifference(const Bytes& got, const Bytes& want, std::uint32_t lineBytes) {
    if (got.size() != want.size())
        return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i])
            return "line " + std::to_string(i / lineBytes) + " byte " +
                   std::to_string(i % lineBytes) + ": " + std::to_string(got[i]) + " not " +
                   std::to_string(want[i]);
    }
    return "none";
}

}  // namespace tovex::test
