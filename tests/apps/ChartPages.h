// The simulated scanner's chart sheets as a page file shows them: a grey page told by its marks
// alone (one side square on the front, two on the back; the sheet number in its black-and-white
// identity squares), read at 100 dpi.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tovex::test {

// A grey page as brightness (0 black).
struct ChartSheetPage {
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t At(std::uint32_t x, std::uint32_t y) const {
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

// The chart's marks at 100 dpi (12 units of 1/1200 inch a pixel), sampled in their middle: the
// side marks end 2.5 inches from the left edge, the identity squares (24 of 1/10 inch) start
// 2.7 inches in, all a quarter inch down.
namespace chart {
constexpr std::uint32_t MarkRow = 35;
constexpr std::uint32_t FrontMarkColumn = 240;
constexpr std::uint32_t BackMarkColumn = 200;
constexpr std::uint32_t FirstIdentityColumn = 275;
constexpr std::uint32_t IdentityStep = 10;
constexpr int IdentityBits = 24;
constexpr std::uint8_t Dark = 64;
}  // namespace chart

// "F<n>" or "B<n>" as the marks of the page say.
inline std::string SheetAndSide(const ChartSheetPage& page) {
    using namespace chart;
    if (page.width < FirstIdentityColumn + IdentityBits * IdentityStep || page.length <= MarkRow)
        return "too small";
    const auto isBlack = [&](std::uint32_t x) { return page.At(x, MarkRow) < Dark; };
    if (!isBlack(FrontMarkColumn))
        return "no side mark";
    unsigned number = 0;
    for (int bit = 0; bit < IdentityBits; ++bit)
        number =
            number << 1 |
            (isBlack(FirstIdentityColumn + static_cast<std::uint32_t>(bit) * IdentityStep) ? 1u
                                                                                           : 0u);
    return (isBlack(BackMarkColumn) ? "B" : "F") + std::to_string(number);
}

}  // namespace tovex::test
