// The named sheets: plain paper with the chart's marks and the one thing each sheet shows.
#include "NamedSheets.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

namespace tovex::sim {

namespace {

// Turns a sheet name into a sheet whose two sides compute their colour point by point, together
// with a record of what was made. The name is split at its commas, each part is checked and stored
// in one request, and the request is then tested for parts that clash or do not fit. From it come
// the content of front and back and the truth, and then either an upright sheet or one turned
// inside its bounding box. Positions are in units of 1/1200 inch, so a side looks the same
// whatever resolution it is sampled at.
constexpr std::uint16_t kPaper = 0xFFFF;  // white paper
constexpr double kUnitsAnInch = 1200;
constexpr double kLetterWidth = Sheet::kLetterWidth;
constexpr double kLetterLength = Sheet::kLetterLength;

// The centre of grid pixel `index` at `dpi`, in units.
double PixelCentreUnits(std::int64_t index, unsigned dpi) {
    // At 300 dpi a pixel is 4 units wide, so pixel 0 is sampled at 2 and pixel 1 at 6. Sampling
    // the centre keeps samples off edges that fall on whole pixels.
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
// One pixel is 4 units, so the block is 6000 units wide and (40 + 30 * 70) * 4 = 8560 long.
// Starting at 600 and 1200 it ends at 6600 and 9760, just inside an A5 sheet of about 6992 by
// 9921; larger values here would run off that sheet.
constexpr int kTextWidth = 1500;   // pixels at kTextDpi: 5 inches

// The sample text drawn once, one bit a pixel at kTextDpi (1 = ink), by Leptonica's bitmap font.
class TextBlock {
public:
    TextBlock() : height_(40 + kTextLines * kTextLineStep) {
        // The ink starts as all zeros, so if Leptonica cannot make the page or the font the block
        // is simply empty and the sheet has no text.
        ink_.assign(static_cast<std::size_t>(kTextWidth) * height_, 0);
        Pix* page = pixCreate(kTextWidth, height_, 1);
        L_BMF* font = bmfCreate(nullptr, kTextPoints);
        if (page != nullptr && font != nullptr) {
            for (int line = 0; line < kTextLines; ++line) {
                l_int32 width = 0, overflow = 0;
                pixSetTextline(page, font, kSampleText[line % std::size(kSampleText)], 1, 30,
                               50 + line * kTextLineStep, &width, &overflow);
            }
            // The bitmap is copied to one byte a pixel, so that Ink needs no Leptonica call and
            // the page can be destroyed here.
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
        // Negative points are refused before the conversion below, which cuts towards zero and
        // would take a point just left of the block for column 0.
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
    // Built at the first call and then shared, so that the text is drawn once however many sheets
    // carry it. The block is const, which lets sides share it without copying.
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
        // Besides cutting the discs, a list that is not empty moves the text to the punched
        // sheet's left margin.
        std::vector<SheetTruth::Hole> holes;
        unsigned faintSquares = 0;
    };
    PrintedSide(double width, double length, Content content)
        : width_(width), length_(length), content_(std::move(content)) {}

    Colour16 Pixel(std::int64_t x, std::int64_t y, unsigned xDpi, unsigned yDpi) const override {
        // A resolution of 0 would make the point's coordinates infinite, so it is answered with
        // plain paper before any division.
        if (x < 0 || y < 0 || xDpi == 0 || yDpi == 0)
            return {kPaper, kPaper, kPaper};
        return At(PixelCentreUnits(x, xDpi), PixelCentreUnits(y, yDpi));
    }

    // The side at point (ux, uy), in units from its top-left corner.
    Colour16 At(double ux, double uy) const {
        // The order of the tests is the order of the layers: a hole removes whatever is printed
        // there, then come squares, marks, text and specks, and paper is what remains. Moving a
        // test changes what shows where two things overlap.
        if (InHole(ux, uy))
            return kFeederBacking;
        if (content_.faintSquares != 0 && OnFaintSquare(ux, uy))
            return {0, 0, 0};
        if (content_.number && ux >= 0 && uy >= 0) {
            if (const auto mark =
                    ChartMark(static_cast<std::int64_t>(ux), static_cast<std::int64_t>(uy),
                              *content_.number, content_.back, content_.layout))
                return *mark;
        }
        if (content_.text) {
            // The point is turned half round instead of the text. On a half-letter sheet, 6600 by
            // 10200 units, the point (6000, 9000) becomes (600, 1200), the corner where the text
            // block starts. The marks were looked up with the point as it came, so they stay
            // upright.
            const double tx = content_.textUpsideDown ? width_ - ux : ux;
            const double ty = content_.textUpsideDown ? length_ - uy : uy;
            const double left = content_.holes.empty() ? kTextLeft : kPunchedTextLeft;
            if (content_.text->Ink(tx - left, ty - kTextTop))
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
        // The place depends on the cell's column and row alone, so a speck stays put at every
        // resolution and in every run. The products may overflow, which for unsigned numbers is a
        // defined wrap.
        const std::uint32_t hash = (column * 2654435761u) ^ (row * 40503u + 0x9E37u);
        // The offset runs from 30 to 569, so a speck of 12 units ends at 581 at most and stays
        // inside its cell of 600; this is why testing the point's own cell is enough. For column
        // 0, row 0 the hash is 40503, which gives left 3 + 30 = 33 and top 9 + 30 = 39.
        const double left = double(hash % 540) + 30;
        const double top = double((hash >> 12) % 540) + 30;
        const double dx = ux - column * kSpeckGrid - left;
        const double dy = uy - row * kSpeckGrid - top;
        return dx >= 0 && dx < kSpeckSize && dy >= 0 && dy < kSpeckSize;
    }

    bool InHole(double ux, double uy) const {
        const double radius = kHoleDiameter / 2;
        for (const SheetTruth::Hole& hole : content_.holes) {
            const double dx = ux - hole.left;
            const double dy = uy - hole.top;
            // Comparing squares avoids a root; a point exactly on the rim counts as paper.
            if (dx * dx + dy * dy < radius * radius)
                return true;
        }
        return false;
    }

    // The faint sheet's squares: rows of them across the middle of the sheet, kFaintSquareStep
    // apart, each row as many as fit between half-inch margins, the rows from the middle down.
    bool OnFaintSquare(double ux, double uy) const {
        const FaintGrid grid = Grid();
        // This comes before the conversions to unsigned, which are undefined for a negative value
        // of -1 or below.
        if (ux < grid.left || uy < grid.top)
            return false;
        const auto column = static_cast<unsigned>((ux - grid.left) / kFaintSquareStep);
        const auto row = static_cast<unsigned>((uy - grid.top) / kFaintSquareStep);
        // Squares are numbered along the row and then down. With 18 to a row and 20 asked for, the
        // second row has columns 0 and 1, since column 2 would be number 18 + 2 = 20. The product
        // is taken in 64 bits so that a point far down the sheet cannot wrap round to a low
        // number.
        if (column >= grid.perRow ||
            std::uint64_t{row} * grid.perRow + column >= content_.faintSquares)
            return false;
        // Ink fills the first 96 units of each 480-unit step both ways, leaving 384 units of paper
        // before the next square.
        return ux - grid.left - column * kFaintSquareStep < kFaintSquareUnits &&
               uy - grid.top - row * kFaintSquareStep < kFaintSquareUnits;
    }
    struct FaintGrid {
        double left = 0;
        double top = 0;
        unsigned perRow = 1;
    };
    FaintGrid Grid() const {
        FaintGrid grid;
        // An A4 sheet is about 9921 units wide, so (9921 - 1200) / 480 = 18.2 gives 18 squares a
        // row. The lower limit of 1 keeps a row from having no columns. MakeRequested works out
        // the same number for its fit test, so the two must change together.
        grid.perRow = std::max(1u, static_cast<unsigned>((width_ - 1200) / kFaintSquareStep));
        // On the 1/50-inch grid (whole pixels at 100, 150, 200, 300 and 600 dpi).
        grid.left = 600;
        // For A4 the middle lies at about 7015.7 units, which rounds down to 292 * 24 = 7008.
        grid.top = std::floor(length_ / 2 / 24) * 24;
        return grid;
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
        // The box's centre maps to the paper's centre. At 10 degrees, a point 1000 units to the
        // right of it reads the paper about 985 to the right and 174 below the centre, so the
        // paper's right side appears lifted.
        const double ux = qx * cos_ - qy * sin_ + width_ / 2;
        const double uy = qx * sin_ + qy * cos_ + length_ / 2;
        // The bounds must be tested here, because At knows no right or lower edge and would answer
        // with paper where the box's corners show the backing.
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
    // Set here and in TurnedSheet, so that a caller can fill both sides alike and need not tell
    // them apart.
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

// `paper` (its two sides, `width` by `length` units) turned `degrees` counter-clockwise (as
// seen) about its centre: the sheet is the turned paper's bounding box.
Sheet TurnedSheet(double width, double length, double degrees, PrintedSide::Content front,
                  PrintedSide::Content back) {
    // The absolute values give a turn to either side the same box. An A5 sheet at 3 or -3 degrees
    // becomes about 7502 by 10274 units.
    const double cos = std::fabs(std::cos(degrees * std::numbers::pi / 180));
    const double sin = std::fabs(std::sin(degrees * std::numbers::pi / 180));
    Sheet sheet;
    // The box must be known before the sides are made, since each TurnedSide takes it to find the
    // centre it turns about.
    sheet.width = width * cos + length * sin;
    sheet.length = width * sin + length * cos;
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

// What a name asks for, its parts joined by commas.
struct SheetRequest {
    // Being optional tells a skew of 0 from none at all: skew=0 still gives an A5 sheet with text.
    std::optional<double> skew;
    std::optional<double> width;  // units
    std::optional<double> length;
    bool compactMarks = false;
    bool blank = false;
    bool upsideDown = false;
    unsigned holes = 0;
    std::optional<unsigned> faint;
};

// A number that is the whole of `text`.
std::optional<double> WholeNumber(std::string_view text) {
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the parse to end at the end of the text refuses input such as 3deg. The finite
    // test is needed because from_chars also accepts inf and nan.
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Tries the fixed names first and then reads WIDTHxLENGTH. The request is changed only on success,
// and all three size fields are set together, so a later size replaces an earlier one completely.
bool TakeSize(std::string_view value, SheetRequest& request, std::string& error) {
    struct Known {
        const char* name;
        double width;
        double length;
        bool compact;
    };
    constexpr Known kKnown[] = {
        {"A5", kA5Width, kA5Length, false},
        {"a5", kA5Width, kA5Length, false},
        {"A4", kA4Width, kA4Length, false},
        {"a4", kA4Width, kA4Length, false},
        {"letter", kLetterWidth, kLetterLength, false},
        {"half", kHalfLetterWidth, kHalfLetterLength, false},
        {"card", kCardWidth, kCardLength, true},
    };
    for (const Known& known : kKnown)
        if (value == known.name) {
            request.width = known.width;
            request.length = known.length;
            request.compactMarks = known.compact;
            return true;
        }
    // The split is at the first x. In 100x150x2 the length would be 150x2, which is not a whole
    // number text, so the size is refused.
    const std::size_t by = value.find('x');
    const auto width =
        by == std::string_view::npos ? std::nullopt : WholeNumber(value.substr(0, by));
    const auto length =
        by == std::string_view::npos ? std::nullopt : WholeNumber(value.substr(by + 1));
    if (!width || !length || *width < kNarrowestSheetMillimetres ||
        *width > kWidestSheetMillimetres || *length < kShortestSheetMillimetres ||
        *length > kLongestSheetMillimetres) {
        error =
            "size= takes A5, A4, letter, half, card or WIDTHxLENGTH in millimetres from 50x70 "
            "to 216x356, not \"" +
            std::string(value) + "\"";
        return false;
    }
    request.width = *width * kUnitsPerMillimetre;
    request.length = *length * kUnitsPerMillimetre;
    // The chart's identity mark is wider than a narrow sheet.
    request.compactMarks = *width * kUnitsPerMillimetre < kA5Width;
    // Reached with both numbers in range, the limits included.
    return true;
}

// One part of a name; false, with `error` set, for a part it cannot take.
bool TakePart(std::string_view part, std::string_view name, SheetRequest& request,
              std::string& error) {
    constexpr std::string_view kSkew = "skew=", kSize = "size=", kHoles = "holes=",
                               kFaint = "faint=";
    // A part given twice overwrites what the first one stored, so holes,holes=2 gives two holes.
    // Parts may come in any order, because clashes between them are judged later in MakeRequested.
    if (part.starts_with(kSkew)) {
        const std::string_view value = part.substr(kSkew.size());
        const auto degrees = WholeNumber(value);
        // The limits themselves are allowed: -10 and 10 pass, 10.5 does not.
        if (!degrees || !(std::fabs(*degrees) <= kMostSkewDegrees)) {
            error = "skew= takes an angle in degrees from -10 to 10, not \"" + std::string(value) +
                    "\"";
            return false;
        }
        request.skew = *degrees;
        return true;
    }
    if (part.starts_with(kSize))
        return TakeSize(part.substr(kSize.size()), request, error);
    if (part == "holes") {
        request.holes = 3;
        return true;
    }
    if (part.starts_with(kHoles)) {
        const std::string_view value = part.substr(kHoles.size());
        if (value != "2" && value != "3" && value != "4") {
            error = "holes= takes 2, 3 or 4, not \"" + std::string(value) + "\"";
            return false;
        }
        // The test above leaves a single digit from 2 to 4, so its distance from the character 0
        // is the count.
        request.holes = static_cast<unsigned>(value[0] - '0');
        return true;
    }
    if (part.starts_with(kFaint)) {
        const std::string_view value = part.substr(kFaint.size());
        const auto squares = WholeNumber(value);
        // The value is read as a floating-point number, so 1e2 is taken as 100, while 2.5 fails
        // the comparison with its floor. After these tests the conversion to unsigned is exact.
        if (!squares || *squares < 1 || *squares > kMostFaintSquares ||
            *squares != std::floor(*squares)) {
            error = "faint= takes a number of squares from 1 to 400, not \"" + std::string(value) +
                    "\"";
            return false;
        }
        request.faint = static_cast<unsigned>(*squares);
        return true;
    }
    if (part == "blank") {
        request.blank = true;
        return true;
    }
    if (part == "upside-down") {
        request.upsideDown = true;
        return true;
    }
    error = "no sheet is named \"" + std::string(name) + "\"";
    return false;
}

// The holes' centres on paper `length` units long.
std::vector<SheetTruth::Hole> HolePlaces(unsigned holes, double length) {
    std::vector<SheetTruth::Hole> places;
    // Three holes have fixed distances from the top whatever the paper's length; two and four are
    // placed about its middle.
    if (holes == 3) {
        for (const double top : kHoleCentresTop)
            places.push_back({kHoleCentreLeft, top});
        return places;
    }
    const double middle = length / 2;
    // Two holes lie 40 mm above and below the middle; four lie at -120, -40, 40 and 120 mm from
    // it. With no holes asked for, the loop does not run and the list stays empty.
    for (unsigned hole = 0; hole < holes; ++hole)
        places.push_back({kHoleCentreLeft, middle + (hole - (holes - 1) / 2.0) * kHoleSpacing});
    return places;
}

std::optional<NamedSheet> MakeRequested(const SheetRequest& request, std::string_view name,
                                        unsigned number, std::string& error) {
    if (request.blank && request.faint) {
        error = "a sheet is either blank or faint, not both: \"" + std::string(name) + "\"";
        return std::nullopt;
    }
    if ((request.blank || request.faint) && request.upsideDown) {
        error = "a blank or faint sheet has no text to turn: \"" + std::string(name) + "\"";
        return std::nullopt;
    }
    // A skewed sheet is A5 unless its size is given; any other a letter sheet.
    const bool skewed = request.skew.has_value();
    const double width = request.width.value_or(skewed ? kA5Width : kLetterWidth);
    const double length = request.length.value_or(skewed ? kA5Length : kLetterLength);
    NamedSheet made;
    made.truth.skewDegrees = request.skew.value_or(0);
    made.truth.widthMillimetres = width / kUnitsPerMillimetre;
    made.truth.lengthMillimetres = length / kUnitsPerMillimetre;
    made.truth.holes = HolePlaces(request.holes, length);
    // The lowest of three holes reaches 11700 + 153.5 units, more than the 9921 of an A5 sheet. So
    // size=A5,holes is refused, and so is skew=3,holes, whose size defaults to A5, while
    // skew=3,holes=2 fits.
    for (const SheetTruth::Hole& hole : made.truth.holes)
        if (hole.top - kHoleDiameter / 2 < 0 || hole.top + kHoleDiameter / 2 > length) {
            error = "the holes of \"" + std::string(name) + "\" do not fit on its sheet";
            return std::nullopt;
        }

    PrintedSide::Content front, back;
    if (request.blank || request.faint) {
        front.specks = back.specks = true;
        // The squares go on the front alone; the back of a faint sheet has just its specks.
        front.faintSquares = request.faint.value_or(0);
        made.truth.content = request.faint.has_value();
        // A square of 96 units is 2.032 mm a side, or about 4.13 square millimetres, so faint=10
        // records about 41.3.
        made.truth.inkSquareMillimetres = front.faintSquares * kFaintSquareUnits *
                                          kFaintSquareUnits /
                                          (kUnitsPerMillimetre * kUnitsPerMillimetre);
        const double rows = std::ceil(double(front.faintSquares) /
                                      std::max(1.0, std::floor((width - 1200) / kFaintSquareStep)));
        // The rows start at the middle and must end half an inch above the lower edge. On A4 that
        // leaves about 6416 units, or 13 rows of 480, so 234 squares fit and 235 are refused.
        if (length / 2 + rows * kFaintSquareStep > length - 600) {
            error = "the squares of \"" + std::string(name) + "\" do not fit on its sheet";
            return std::nullopt;
        }
    } else {
        front = Marks(number);
        back = Marks(number);
        if (request.compactMarks)
            front.layout = back.layout = MarkLayout::Compact();
        // Text goes on the front alone, and just for a skewed or upside-down sheet; a sheet that
        // merely has a size or holes carries its marks without text.
        if (skewed || request.upsideDown)
            front.text = SampleText();
        front.textUpsideDown = request.upsideDown;
    }
    // The holes drawn are taken from the truth, so the sheet and its record cannot disagree.
    front.holes = back.holes = made.truth.holes;
    // Front and back are moved from here, so anything the truth needs from them has to be read
    // before this step.
    made.sheet = skewed
                     ? TurnedSheet(width, length, *request.skew, std::move(front), std::move(back))
                     : PlainSheet(width, length, std::move(front), std::move(back));
    return made;
}

// This list is for display; TakePart does not consult it, so a new name has to be added in both
// places.
constexpr NamedSheetEntry kNamedSheets[] = {
    {"skew=DEGREES", "an A5 sheet of text turned DEGREES (-10 to 10) counter-clockwise"},
    {"size=A5", "an A5 sheet (148 x 210 mm)"},
    {"size=A4", "an A4 sheet (210 x 297 mm)"},
    {"size=letter", "a letter sheet (8.5 x 11 inches)"},
    {"size=card", "a business card (51 x 89 mm)"},
    {"size=half", "a half-letter sheet (5.5 x 8.5 inches)"},
    {"size=WxH", "a sheet W by H millimetres (50x70 to 216x356)"},
    {"blank", "a letter sheet with nothing on it but faint specks"},
    {"faint=N", "the blank sheet with N small black squares (1 to 400)"},
    {"upside-down", "a letter sheet of text printed upside down"},
    {"holes", "a letter sheet with three punch holes at its left edge"},
    {"holes=N", "two, three or four punch holes at the left edge"},
    {"A,B", "names joined: size=A4,skew=3,holes=2"},
};

}  // namespace

std::span<const NamedSheetEntry> NamedSheetList() {
    return kNamedSheets;
}

std::optional<NamedSheet> MakeNamedSheetWithTruth(std::string_view name, unsigned number,
                                                  std::string& error) {
    SheetRequest request;
    std::string_view rest = name;
    // The loop runs at least once, so that an empty name reaches TakePart and is refused there.
    // For size=A4,skew=3 the first pass takes size=A4 and leaves skew=3, and the second finds no
    // comma and ends the loop.
    do {
        const std::size_t comma = rest.find(',');
        if (!TakePart(rest.substr(0, comma), name, request, error))
            return std::nullopt;
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        // A trailing comma leaves nothing to read, which would otherwise end the loop as if the
        // name were complete; blank, with a comma after it is therefore refused.
        if (comma != std::string_view::npos && rest.empty()) {
            error = "no sheet is named \"" + std::string(name) + "\"";
            return std::nullopt;
        }
    } while (!rest.empty());
    return MakeRequested(request, name, number, error);
}

// Moves the point relative to the paper's centre, turns it and measures it from the box's corner.
// The truth holds millimetres, so its size is converted to units first. For A5 at 3 degrees the
// paper's corner (0, 0) lands at about (0, 366), touching the box's left edge.
SheetTruth::Hole NamedSheet::OnSheet(double left, double top) const {
    const double radians = truth.skewDegrees * std::numbers::pi / 180;
    const double dx = left - truth.widthMillimetres * kUnitsPerMillimetre / 2;
    const double dy = top - truth.lengthMillimetres * kUnitsPerMillimetre / 2;
    // The turn the sheet's sides undo (TurnedSide), done.
    return {dx * std::cos(radians) + dy * std::sin(radians) + sheet.width / 2,
            -dx * std::sin(radians) + dy * std::cos(radians) + sheet.length / 2};
}

std::optional<Sheet> MakeNamedSheet(std::string_view name, unsigned number, std::string& error) {
    auto made = MakeNamedSheetWithTruth(name, number, error);
    if (!made)
        return std::nullopt;
    return std::move(made->sheet);
}

}  // namespace tovex::sim
