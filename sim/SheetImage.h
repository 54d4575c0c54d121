// What lies on the glass or in the feeder, as the sensor sees it: a generated test chart or a
// picture from a PNG file. Either answers the colour of a pixel of a grid laid over the sheet
// at a resolution, so that a page scanned at that resolution can be compared with the same
// sheet rendered here, byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovex::sim {

// Red, green and blue, 16 bits each (white is 0xFFFF).
using Colour16 = std::array<std::uint16_t, 3>;

// What the sensors see in the feeder's path where no sheet lies: beside a sheet, past its end
// and through its holes. The backing is black, so that a sheet's edges show against it.
inline constexpr Colour16 kFeederBacking{0, 0, 0};

class SheetImage {
public:
    virtual ~SheetImage() = default;
    // The colour of pixel (x, y) of the grid at xDpi by yDpi laid from the sheet's top-left
    // corner. Pixels off the picture are white.
    virtual Colour16 Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const = 0;
};

// Where a sheet's marks lie, in units of 1/1200 inch from its top-left corner (below). The
// chart's layout, and a compact one for a sheet narrower than the chart's identity mark.
struct MarkLayout {
    // The front's side mark is the square left of this (the back's second one 240 units
    // further left).
    std::int64_t sideMarkRight = 3000;
    std::int64_t identityLeft = 3240;
    std::int64_t identityTop = 300;
    std::int64_t identitySquareWidth = 120;
    // The side marks as the chart has them, the identity mark below them in squares of 80
    // units from 300 to 2220: a business card's width holds them all.
    static MarkLayout Compact() { return {2100, 300, 720, 80}; }
};

// The chart's marks at point (ux, uy) (units), black or white; nothing where none lies: the
// orientation square (a quarter inch, a quarter inch in from the top-left corner), the side mark
// (one square on the front, two on the back), the identity mark (`number` in kIdentityBits
// squares of 240 units high, highest bit first, black for 1) and the ruler's 1/10-inch ticks
// along the top edge.
std::optional<Colour16> ChartMark(std::int64_t ux, std::int64_t uy, unsigned number, bool back,
                                  const MarkLayout& layout = {});

// The generated chart: a smooth colour field that changes along both axes and differently in
// each channel (so that a channel out of line or a mirrored line shows), a black orientation
// square at the top-left, a scale ruler of 1/10-inch black ticks along the top edge, and a side
// mark (one square on the front, two on the back) at the top-right. `number` varies the field
// so that sheets of a batch differ, and is written beside the side marks as a black-and-white
// identity mark: kIdentityBits squares, the number in binary, highest bit first, black for 1.
class TestChart final : public SheetImage {
public:
    enum class Side { Front, Back };
    // The identity mark, in units of 1/1200 inch from the sheet's top-left corner.
    static constexpr unsigned kIdentityBits = 24;
    static constexpr std::int64_t kIdentityLeft = 3240;
    static constexpr std::int64_t kIdentityTop = 300;
    static constexpr std::int64_t kIdentitySquareWidth = 120;
    static constexpr std::int64_t kIdentitySquareHeight = 240;

    TestChart(unsigned number, Side side) : number_(number), side_(side) {}
    Colour16 Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const override;

private:
    unsigned number_;
    Side side_;
};

// A picture from a PNG file, taken as 300 dpi and sampled at the nearest pixel.
class PictureSheet final : public SheetImage {
public:
    static constexpr std::uint32_t kMostPixels = 8192u * 8192u;  // 192 MiB of RGB at most
    // Nothing, with `error` set, for a file that cannot be read, is not a PNG, or is larger
    // than kMostPixels.
    static std::shared_ptr<PictureSheet> Load(const std::string& path, std::string& error);
    Colour16 Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const override;
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    unsigned Dpi() const { return dpi_; }

private:
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    unsigned dpi_ = 300;
    std::vector<std::uint8_t> rgb_;  // 8-bit RGB rows
};

// A side with nothing on it.
class BlankSide final : public SheetImage {
public:
    Colour16 Pixel(std::int64_t, std::int64_t, unsigned, unsigned) const override {
        return {0xFFFF, 0xFFFF, 0xFFFF};
    }
};

// Two sheets fed as one, overlapping: where the upper sheet lies the sensor sees it, elsewhere
// the lower one; each lies from its own offset down the pair, in units of 1/1200 inch.
class OverlappingSheets final : public SheetImage {
public:
    struct Layer {
        std::shared_ptr<const SheetImage> image;
        double from = 0;
        double length = 0;
    };
    OverlappingSheets(Layer upper, Layer lower)
        : upper_(std::move(upper)), lower_(std::move(lower)) {}
    Colour16 Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const override;

private:
    Layer upper_;
    Layer lower_;
};

// A side laid `from` units to the right across the path (the feeder's backing to its left), as
// a card lies that comes through the business-card chute.
class ShiftedSide final : public SheetImage {
public:
    ShiftedSide(std::shared_ptr<const SheetImage> image, double from)
        : image_(std::move(image)), from_(from) {}
    Colour16 Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const override;

private:
    std::shared_ptr<const SheetImage> image_;
    double from_;
};

// One sheet: its two sides and its size in units of 1/1200 inch.
struct Sheet {
    // A double feed: the second sheet lies this far down the first, so that two letter sheets
    // make one 17000 units long.
    static constexpr double kDoubleFeedOffset = 3800;
    static constexpr double kLetterWidth = 10200;
    static constexpr double kLetterLength = 13200;
    std::shared_ptr<const SheetImage> front;
    std::shared_ptr<const SheetImage> back;
    double width = kLetterWidth;
    double length = kLetterLength;

    // Chart `number`, front and back.
    static Sheet Chart(unsigned number, double width = kLetterWidth, double length = kLetterLength);
    // Pictures on both sides (a blank back without one), the sheet as large as the front.
    static Sheet Pictures(std::shared_ptr<const PictureSheet> front,
                          std::shared_ptr<const PictureSheet> back);
    // `first` and `second` fed together: the front sensor sees the first sheet's front and, below
    // it, the second's; the back sensor the second sheet's back and, above it, the first's.
    static Sheet DoubleFeed(Sheet first, Sheet second);
    // The business-card chute guides a card this far in from the path's left edge (as the front
    // sensor sees it; the back sensor sees the card's back at the same place), where the host's
    // card window starts.
    static constexpr double kChuteLeft = 3800;
    // `card` fed through the open chute: both sides kChuteLeft to the right, the sheet as wide
    // as the card's right edge lies across the path.
    static Sheet ThroughChute(Sheet card);
};

// The 8-bit grey of a colour and the 1-bit value of the grey (1 = black, below half).
std::uint8_t Grey8(const Colour16& colour);
std::uint16_t Grey16(const Colour16& colour);
inline bool BlackDot(const Colour16& colour) {
    return Grey8(colour) < 128;
}

}  // namespace tovex::sim
