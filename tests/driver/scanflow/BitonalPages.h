// A one-bit page as the application receives it, read as its photometric interpretation says
// (0: 1 is black; 1: 1 is white): its pixels as brightness, where the chart's marks tell its
// sheet and side, and its count of black pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SimulatedRoad.h"

namespace tovex::test {

struct SeenPage {
    ChartSheetPage page;
    std::size_t black = 0;
    std::string fault;  // why the page could not be read, or empty
};

inline SeenPage See(const RoadPage& tags) {
    const std::vector<BYTE>& data = tags.pixels;
    SeenPage seen;
    if (tags.bits != 1 || (tags.photometric != 0 && tags.photometric != 1)) {
        seen.fault = "bits " + std::to_string(tags.bits) + ", photometric " +
                     std::to_string(tags.photometric);
        return seen;
    }
    const std::size_t lineBytes = (static_cast<std::size_t>(tags.width) + 7) / 8;
    if (tags.width <= 0 || data.size() % lineBytes != 0) {
        seen.fault = "not whole lines";
        return seen;
    }
    // Photometric 0 (white is zero): a set bit is black.
    const bool setIsBlack = tags.photometric == 0;
    seen.page.width = static_cast<std::uint32_t>(tags.width);
    seen.page.length = static_cast<std::uint32_t>(data.size() / lineBytes);
    seen.page.pixels.reserve(static_cast<std::size_t>(seen.page.width) * seen.page.length);
    for (std::uint32_t y = 0; y < seen.page.length; ++y)
        for (std::uint32_t x = 0; x < seen.page.width; ++x) {
            const bool set = (data[y * lineBytes + x / 8] >> (7 - x % 8) & 1) != 0;
            const bool black = set == setIsBlack;
            seen.black += black ? 1 : 0;
            seen.page.pixels.push_back(black ? 0 : 255);
        }
    return seen;
}

}  // namespace tovex::test
