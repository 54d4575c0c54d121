// The test chart and pictures from PNG files.
#include "SheetImage.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tovex::sim {

namespace {

constexpr std::uint16_t kWhite = 0xFFFF;
constexpr std::int64_t kUnitsPerInch = 1200;

// The centre of grid pixel `index` at `dpi`, in units of 1/1200 inch.
std::int64_t CentreUnits(std::int64_t index, unsigned dpi) {
    // Pixel i spans i to i + 1, so its centre lies (2i + 1) / 2 pixels in; taking the half from
    // the 1200 keeps the sum in whole numbers. Pixel 0 at 300 dpi is centred on 600 / 300 = 2
    // units. The division drops fractions, and `dpi` must not be 0, which the callers test first.
    return (2 * index + 1) * (kUnitsPerInch / 2) / dpi;
}

// Only the low byte of `value8` counts, so a growing value wraps from 255 to 0 and the colour
// field repeats as a ramp.
std::uint16_t Wide(unsigned value8, unsigned fine) {
    return static_cast<std::uint16_t>(((value8 & 0xFF) << 8) | (fine & 0xFF));
}

// ChartMark takes the identity mark's place and square width from the layout but its height and
// bit count from TestChart, so the two sets of numbers must agree.
static_assert(MarkLayout{}.identityLeft == TestChart::kIdentityLeft &&
              MarkLayout{}.identityTop == TestChart::kIdentityTop &&
              MarkLayout{}.identitySquareWidth == TestChart::kIdentitySquareWidth);

}  // namespace

std::optional<Colour16> ChartMark(std::int64_t ux, std::int64_t uy, unsigned number, bool back,
                                  const MarkLayout& layout) {
    constexpr Colour16 kBlack{0, 0, 0};
    // Orientation square: a quarter inch at the top-left corner, a quarter inch in.
    if (ux >= 300 && ux < 600 && uy >= 300 && uy < 600)
        return kBlack;
    // Side mark at the top-right region: one square on the front, two on the back.
    const std::int64_t markTop = 300;
    if (uy >= markTop && uy < markTop + 240) {
        // Counted leftwards from the right edge: with 3000 the first square covers ux 2761 to
        // 3000, the back's second one 2281 to 2520.
        const std::int64_t fromRight = layout.sideMarkRight - ux;
        if (fromRight >= 0 && fromRight < 240)
            return kBlack;
        if (back && fromRight >= 480 && fromRight < 720)
            return kBlack;
    }
    // Identity mark: the number in binary beside the side marks, black and white only, so that
    // no curve, depth or threshold changes it.
    constexpr unsigned kBits = TestChart::kIdentityBits;
    if (uy >= layout.identityTop && uy < layout.identityTop + TestChart::kIdentitySquareHeight &&
        ux >= layout.identityLeft &&
        ux < layout.identityLeft + std::int64_t{kBits} * layout.identitySquareWidth) {
        // The leftmost square holds the highest bit: at ux 3240 the quotient is 0 and the bit 23;
        // in the last square, 6000 to 6119, the quotient is 23 and the bit 0. Higher bits of
        // `number` are not drawn.
        const auto bit =
            kBits - 1 -
            static_cast<unsigned>((ux - layout.identityLeft) / layout.identitySquareWidth);
        // A 0 bit is painted white instead of returning nothing, or the caller's colour field
        // would show in its square.
        return ((number >> bit) & 1) != 0 ? kBlack : Colour16{kWhite, kWhite, kWhite};
    }
    // Scale ruler: a tick every 1/10 inch along the top, 1/20 inch long.
    if (uy < 60 && ux % 120 < 12)
        return kBlack;
    return std::nullopt;
}

Colour16 TestChart::Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const {
    if (x < 0 || y < 0 || xDpi == 0 || yDpi == 0)
        return {kWhite, kWhite, kWhite};
    const std::int64_t ux = CentreUnits(x, xDpi);
    const std::int64_t uy = CentreUnits(y, yDpi);
    if (const auto mark = ChartMark(ux, uy, number_, side_ == Side::Back))
        return *mark;
    const unsigned seed = number_ * 29 + (side_ == Side::Back ? 101 : 0);
    const auto fine = static_cast<unsigned>(ux ^ (uy * 3) ^ seed);
    // Chart 1's front has seed 29. At 300 dpi pixel (400, 300) is centred on (1602, 1202), which
    // gives the high bytes 100 + 29 = 129 for red, 100 + 58 = 158 for green and 200 + 87 = 287,
    // wrapped to 31, for blue.
    return {Wide(static_cast<unsigned>(ux / 16 + seed), fine),
            Wide(static_cast<unsigned>(uy / 12 + 2 * seed), fine >> 1),
            Wide(static_cast<unsigned>((ux + 2 * uy) / 20 + 3 * seed), fine >> 2)};
}

Sheet Sheet::Chart(unsigned number, double width, double length) {
    Sheet sheet;
    sheet.front = std::make_shared<TestChart>(number, TestChart::Side::Front);
    sheet.back = std::make_shared<TestChart>(number, TestChart::Side::Back);
    sheet.width = width;
    sheet.length = length;
    return sheet;
}

Sheet Sheet::Pictures(std::shared_ptr<const PictureSheet> front,
                      std::shared_ptr<const PictureSheet> back) {
    Sheet sheet;
    // The size is read before `front` is moved from below, and `front` must not be null. 2550
    // pixels at 300 dpi make 10200 units.
    sheet.width = double(front->Width()) * 1200 / front->Dpi();
    sheet.length = double(front->Height()) * 1200 / front->Dpi();
    sheet.front = std::move(front);
    sheet.back =
        back ? std::shared_ptr<const SheetImage>(std::move(back)) : std::make_shared<BlankSide>();
    return sheet;
}

Sheet Sheet::DoubleFeed(Sheet first, Sheet second) {
    Sheet pair;
    pair.width = std::max(first.width, second.width);
    // A short second sheet may end above the first one's end: with lengths 13200 and 5000 the pair
    // stays 13200 long, not 8800.
    pair.length = std::max(first.length, kDoubleFeedOffset + second.length);
    pair.front = std::make_shared<OverlappingSheets>(
        OverlappingSheets::Layer{first.front, 0, first.length},
        OverlappingSheets::Layer{second.front, kDoubleFeedOffset, second.length});
    // The first layer given wins where both lie, so the back swaps the order while each sheet
    // keeps its offset.
    pair.back = std::make_shared<OverlappingSheets>(
        OverlappingSheets::Layer{second.back, kDoubleFeedOffset, second.length},
        OverlappingSheets::Layer{first.back, 0, first.length});
    return pair;
}

Sheet Sheet::ThroughChute(Sheet card) {
    card.front = std::make_shared<ShiftedSide>(std::move(card.front), kChuteLeft);
    card.back = std::make_shared<ShiftedSide>(std::move(card.back), kChuteLeft);
    // The width now includes the backing to the card's left: a card 4200 wide makes a sheet of
    // 8000.
    card.width += kChuteLeft;
    return card;
}

Colour16 ShiftedSide::Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const {
    // The side's own columns start at its offset, rounded to a whole pixel.
    const auto offset = std::llround(from_ * xDpi / kUnitsPerInch);
    if (!image_ || x < offset)
        return kFeederBacking;
    return image_->Pixel(x - offset, y, xDpi, yDpi);
}

Colour16 OverlappingSheets::Pixel(std::int64_t x, std::int64_t y, unsigned xDpi,
                                  unsigned yDpi) const {
    if (y < 0 || yDpi == 0)
        return {kWhite, kWhite, kWhite};
    // A layer is chosen by the row's centre alone, its end excluded. At 100 dpi an offset of 3800
    // rounds to 317 rows: row 316, centred on 3798, still misses the layer, and row 317, centred
    // on 3810, becomes its row 0.
    const double units = static_cast<double>(CentreUnits(y, yDpi));
    for (const Layer* layer : {&upper_, &lower_}) {
        if (layer->image && units >= layer->from && units < layer->from + layer->length) {
            // The layer's own rows start at its offset, rounded to a whole row.
            const auto offsetRows = std::llround(layer->from * yDpi / kUnitsPerInch);
            return layer->image->Pixel(x, y - offsetRows, xDpi, yDpi);
        }
    }
    return {kWhite, kWhite, kWhite};
}

std::shared_ptr<PictureSheet> PictureSheet::Load(const std::string& path, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": not a readable PNG file (" + image.message + ")";
        return nullptr;
    }
    // The size is checked before the buffer is allocated, and in 64 bits: 65536 by 65536 would
    // wrap to 0 in 32 bits and pass.
    if (image.width == 0 || image.height == 0 ||
        std::uint64_t{image.width} * image.height > kMostPixels) {
        png_image_free(&image);
        error = path + ": the picture is empty or larger than " + std::to_string(kMostPixels) +
                " pixels";
        return nullptr;
    }
    // PNG_IMAGE_SIZE depends on the format, so it is set first. libpng converts grey, palette and
    // 16-bit files to these three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    auto sheet = std::make_shared<PictureSheet>();
    sheet->width_ = image.width;
    sheet->height_ = image.height;
    sheet->rgb_.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means rows without padding, as Pixel's indexing expects. Without a background
    // colour libpng blends transparent pixels onto the buffer, which resize filled with zeros, so
    // they come out black.
    if (!png_image_finish_read(&image, nullptr, sheet->rgb_.data(), 0, nullptr)) {
        error = path + ": the picture could not be decoded (" + image.message + ")";
        png_image_free(&image);
        return nullptr;
    }
    return sheet;
}

Colour16 PictureSheet::Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const {
    if (x < 0 || y < 0 || xDpi == 0 || yDpi == 0)
        return {kWhite, kWhite, kWhite};
    // Rounding down repeats or skips source pixels: at 600 dpi columns 0 and 1 both read column 0,
    // at 100 dpi column 1 reads column 3.
    const std::int64_t px = x * dpi_ / xDpi;
    const std::int64_t py = y * dpi_ / yDpi;
    if (px >= width_ || py >= height_)
        return {kWhite, kWhite, kWhite};
    const std::uint8_t* rgb = &rgb_[(static_cast<std::size_t>(py) * width_ + px) * 3];
    // Times 257 copies the byte into both halves, so 255 becomes 65535 and the high byte is still
    // the file's value.
    return {static_cast<std::uint16_t>(rgb[0] * 257), static_cast<std::uint16_t>(rgb[1] * 257),
            static_cast<std::uint16_t>(rgb[2] * 257)};
}

std::uint16_t Grey16(const Colour16& colour) {
    // The weights add up to 65536, so equal channels keep their value, and white's sum, 65535 *
    // 65536, still fits 32 bits.
    return static_cast<std::uint16_t>((std::uint32_t{colour[0]} * 19661 +
                                       std::uint32_t{colour[1]} * 38666 +
                                       std::uint32_t{colour[2]} * 7209) >>
                                      16);
}

std::uint8_t Grey8(const Colour16& colour) {
    return static_cast<std::uint8_t>(Grey16(colour) >> 8);
}

}  // namespace tovex::sim
