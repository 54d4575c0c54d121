// The named sheets: plain paper with the chart's marks and the one thing each sheet shows.
#include "NamedSheets.h"

#include <leptonica/allheaders.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

namespace tovex::sim {

namespace {

constexpr std::uint16_t kPaper = 0xFFFF;  // white paper
constexpr double kUnitsAnInch = 1200;
constexpr double kLetterWidth = Sheet::kLetterWidth;
constexpr double kLetterLength = Sheet::kLetterLength;

// The centre of grid pixel `index` at `dpi`, in units.
double PixelCentreUnits(std::int64_t index, unsigned dpi) {
    return (double(index) + 0.5) * kUnitsAnInch / dpi;
}

// The sample text: Latin lines with many ascenders and descenders, from which the direction
// of a page can be told, and straight lines of text, from which its skew can be measured.
const char* const kSampleText[] = {
    "The quick brown fox jumps over the lazy",     "dog while people read letters typed by",
    "hand: quality, playful, height, dip. Paper",  "jams happen when the feeder grabs two",
    "sheets together, yet the scanner keeps",      "going; pages by the dozen pile up quickly.",
    "Typography gives us glyphs with ascenders",   "and descenders: bdfhk and gjpqy. Left alone,",
    "a long paragraph shows which way is up.",     "Judge the deskew by eye, then apply the",
    "right angle quickly. Everybody enjoys happy", "days, though the weekly log grows longer.",
};
constexpr int kTextLines = 30;
constexpr int kTextPoints = 14;  // the bitmap font's size
constexpr int kTextDpi = 300;
constexpr int kTextLineStep = 70;  // pixels at kTextDpi
constexpr int kTextWidth = 1500;   // pixels at kTextDpi: 5 inches

// The sample text drawn once, one bit a pixel at kTextDpi (1 = ink), by Leptonica's bitmap font.
class TextBlock {
public:
    TextBlock() : height_(40 + kTextLines * kTextLineStep) {
        ink_.assign(static_cast<std::size_t>(kTextWidth) * height_, 0);
        Pix* page = pixCreate(kTextWidth, height_, 1);
        L_BMF* font = bmfCreate(nullptr, kTextPoints);
        if (page != nullptr && font != nullptr) {
            for (int line = 0; line < kTextLines; ++line) {
                l_int32 width = 0, overflow = 0;
                pixSetTextline(page, font, kSampleText[line % std::size(kSampleText)], 1, 30,
                               50 + line * kTextLineStep, &width, &overflow);
            }
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < kTextWidth; ++x) {
                    l_uint32 value = 0;
                    pixGetPixel(page, x, y, &value);
                    ink_[static_cast<std::size_t>(y) * kTextWidth + x] = value != 0 ? 1 : 0;
                }
        }
        if (font != nullptr)
            bmfDestroy(&font);
        if (page != nullptr)
            pixDestroy(&page);
    }

    // Ink at point (ux, uy), in units from the block's top-left corner.
    bool Ink(double ux, double uy) const {
        if (ux < 0 || uy < 0)
            return false;
        const auto x = static_cast<std::int64_t>(ux * kTextDpi / kUnitsAnInch);
        const auto y = static_cast<std::int64_t>(uy * kTextDpi / kUnitsAnInch);
        if (x >= kTextWidth || y >= height_)
            return false;
        return ink_[static_cast<std::size_t>(y) * kTextWidth + static_cast<std::size_t>(x)] != 0;
    }

private:
    int height_;
    std::vector<std::uint8_t> ink_;
};

std::shared_ptr<const TextBlock> SampleText() {
    static const auto text = std::make_shared<const TextBlock>();
    return text;
}

// One side of a named sheet: white paper of `width` by `length` units with what it carries.
class PrintedSide final : public SheetImage {
public:
    struct Content {
        std::optional<unsigned> number;  // the chart's marks with this number; none: no marks
        bool back = false;
        MarkLayout layout;
        std::shared_ptr<const TextBlock> text;
        bool textUpsideDown = false;
        bool specks = false;
        bool holes = false;
    };
    PrintedSide(double width, double length, Content content)
        : width_(width), length_(length), content_(std::move(content)) {}

    Colour16 Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const override {
        if (x < 0 || y < 0 || xDpi == 0 || yDpi == 0)
            return {kPaper, kPaper, kPaper};
        return At(PixelCentreUnits(x, xDpi), PixelCentreUnits(y, yDpi));
    }

    // The side at point (ux, uy), in units from its top-left corner.
    Colour16 At(double ux, double uy) const {
        if (content_.holes && InHole(ux, uy))
            return kFeederBacking;
        if (content_.number && ux >= 0 && uy >= 0) {
            if (const auto mark =
                    ChartMark(static_cast<std::int64_t>(ux), static_cast<std::int64_t>(uy),
                              *content_.number, content_.back, content_.layout))
                return *mark;
        }
        if (content_.text) {
            const double tx = content_.textUpsideDown ? width_ - ux : ux;
            const double ty = content_.textUpsideDown ? length_ - uy : uy;
            if (content_.text->Ink(tx - kTextLeft, ty - kTextTop))
                return {0, 0, 0};
        }
        if (content_.specks && OnSpeck(ux, uy))
            return {kSpeckGrey, kSpeckGrey, kSpeckGrey};
        return {kPaper, kPaper, kPaper};
    }

private:
    // A speck, a hundredth of an inch square, light grey, in each half-inch square of the
    // sheet, at a place of its own.
    static constexpr std::uint16_t kSpeckGrey = 0xB4B4;
    static constexpr double kSpeckGrid = 600;
    static constexpr double kSpeckSize = 12;
    static bool OnSpeck(double ux, double uy) {
        if (ux < 0 || uy < 0)
            return false;
        const auto column = static_cast<std::uint32_t>(ux / kSpeckGrid);
        const auto row = static_cast<std::uint32_t>(uy / kSpeckGrid);
        const std::uint32_t hash = (column * 2654435761u) ^ (row * 40503u + 0x9E37u);
        const double left = double(hash % 540) + 30;
        const double top = double((hash >> 12) % 540) + 30;
        const double dx = ux - column * kSpeckGrid - left;
        const double dy = uy - row * kSpeckGrid - top;
        return dx >= 0 && dx < kSpeckSize && dy >= 0 && dy < kSpeckSize;
    }

    static bool InHole(double ux, double uy) {
        const double radius = kHoleDiameter / 2;
        for (const double top : kHoleCentresTop) {
            const double dx = ux - kHoleCentreLeft;
            const double dy = uy - top;
            if (dx * dx + dy * dy < radius * radius)
                return true;
        }
        return false;
    }

    double width_;
    double length_;
    Content content_;
};

// A side turned `degrees` counter-clockwise (as seen) about its centre and laid in its bounding
// box of `boxWidth` by `boxLength` units; the box's corners beside the paper are the backing.
class TurnedSide final : public SheetImage {
public:
    TurnedSide(std::shared_ptr<const PrintedSide> side, double width, double length, double degrees,
               double boxWidth, double boxLength)
        : side_(std::move(side)),
          width_(width),
          length_(length),
          cos_(std::cos(degrees * std::numbers::pi / 180)),
          sin_(std::sin(degrees * std::numbers::pi / 180)),
          boxWidth_(boxWidth),
          boxLength_(boxLength) {}

    Colour16 Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const override {
        if (x < 0 || y < 0 || xDpi == 0 || yDpi == 0)
            return {kPaper, kPaper, kPaper};
        // The point relative to the box's centre, turned back onto the upright sheet (y down:
        // a counter-clockwise turn as seen lifts the sheet's right side).
        const double qx = PixelCentreUnits(x, xDpi) - boxWidth_ / 2;
        const double qy = PixelCentreUnits(y, yDpi) - boxLength_ / 2;
        const double ux = qx * cos_ - qy * sin_ + width_ / 2;
        const double uy = qx * sin_ + qy * cos_ + length_ / 2;
        if (ux < 0 || uy < 0 || ux >= width_ || uy >= length_)
            return kFeederBacking;
        return side_->At(ux, uy);
    }

private:
    std::shared_ptr<const PrintedSide> side_;
    double width_;
    double length_;
    double cos_;
    double sin_;
    double boxWidth_;
    double boxLength_;
};

Sheet PlainSheet(double width, double length, PrintedSide::Content front,
                 PrintedSide::Content back) {
    Sheet sheet;
    sheet.width = width;
    sheet.length = length;
    back.back = true;
    sheet.front = std::make_shared<PrintedSide>(width, length, std::move(front));
    sheet.back = std::make_shared<PrintedSide>(width, length, std::move(back));
    return sheet;
}

PrintedSide::Content Marks(unsigned number) {
    PrintedSide::Content content;
    content.number = number;
    return content;
}

std::optional<Sheet> SkewedSheet(std::string_view value, unsigned number, std::string& error) {
    double degrees = 0;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), degrees);
    if (value.empty() || failure != std::errc{} || end != value.data() + value.size() ||
        !(std::fabs(degrees) <= kMostSkewDegrees)) {
        error =
            "skew= takes an angle in degrees from -10 to 10, not \"" + std::string(value) + "\"";
        return std::nullopt;
    }
    const double width = kA5Width;
    const double length = kA5Length;
    const double cos = std::fabs(std::cos(degrees * std::numbers::pi / 180));
    const double sin = std::fabs(std::sin(degrees * std::numbers::pi / 180));
    Sheet sheet;
    sheet.width = width * cos + length * sin;
    sheet.length = width * sin + length * cos;
    PrintedSide::Content front = Marks(number);
    front.text = SampleText();
    PrintedSide::Content back = Marks(number);
    back.back = true;
    sheet.front =
        std::make_shared<TurnedSide>(std::make_shared<PrintedSide>(width, length, std::move(front)),
                                     width, length, degrees, sheet.width, sheet.length);
    // Seen from the back sensor's side the sheet lies turned the same way in its columns.
    sheet.back =
        std::make_shared<TurnedSide>(std::make_shared<PrintedSide>(width, length, std::move(back)),
                                     width, length, degrees, sheet.width, sheet.length);
    return sheet;
}

constexpr NamedSheetEntry kNamedSheets[] = {
    {"skew=DEGREES", "an A5 sheet of text turned DEGREES (-10 to 10) counter-clockwise"},
    {"size=A5", "an A5 sheet (148 x 210 mm)"},
    {"size=card", "a business card (51 x 89 mm)"},
    {"size=half", "a half-letter sheet (5.5 x 8.5 inches)"},
    {"blank", "a letter sheet with nothing on it but faint specks"},
    {"upside-down", "a letter sheet of text printed upside down"},
    {"holes", "a letter sheet with three punch holes at its left edge"},
};

}  // namespace

std::span<const NamedSheetEntry> NamedSheetList() {
    return kNamedSheets;
}

std::optional<Sheet> MakeNamedSheet(std::string_view name, unsigned number, std::string& error) {
    constexpr std::string_view kSkew = "skew=";
    if (name.starts_with(kSkew))
        return SkewedSheet(name.substr(kSkew.size()), number, error);
    if (name == "size=A5" || name == "size=a5")
        return PlainSheet(kA5Width, kA5Length, Marks(number), Marks(number));
    if (name == "size=half")
        return PlainSheet(kHalfLetterWidth, kHalfLetterLength, Marks(number), Marks(number));
    if (name == "size=card") {
        PrintedSide::Content marks = Marks(number);
        marks.layout = MarkLayout::Compact();
        return PlainSheet(kCardWidth, kCardLength, marks, marks);
    }
    if (name == "blank") {
        PrintedSide::Content specks;
        specks.specks = true;
        return PlainSheet(kLetterWidth, kLetterLength, specks, specks);
    }
    if (name == "upside-down") {
        PrintedSide::Content front = Marks(number);
        front.text = SampleText();
        front.textUpsideDown = true;
        return PlainSheet(kLetterWidth, kLetterLength, std::move(front), Marks(number));
    }
    if (name == "holes") {
        PrintedSide::Content punched = Marks(number);
        punched.holes = true;
        return PlainSheet(kLetterWidth, kLetterLength, punched, punched);
    }
    error = "no sheet is named \"" + std::string(name) + "\"";
    return std::nullopt;
}

}  // namespace tovex::sim
