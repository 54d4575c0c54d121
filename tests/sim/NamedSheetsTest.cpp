// What the sensors see in the feeder: the black backing beside and past a sheet (the flatbed's
// lid stays white), and the named sheets, each rendered at a low resolution as the feeder
// delivers it and handed to the page algorithm it is made for: its size found against the
// backing, its skew measured, its text's direction read, its holes found, its specks left
// uncounted; the marks of every printed sheet read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ContentBounds.h"
#include "InkCount.h"
#include "NamedSheets.h"
#include "PageDeskew.h"
#include "PunchHoles.h"
#include "ScanGeometry.h"
#include "SheetImage.h"
#include "TextOrientation.h"
#include "support/ParameterNames.h"

using namespace tovex;
using tovex::test::PrintTitle;
using tovex::test::TitleName;

namespace {

constexpr sim::Colour16 kBlack{0, 0, 0};
constexpr sim::Colour16 kWhite{0xFFFF, 0xFFFF, 0xFFFF};

// A simplex grey feeder scan of `pixels` by any number of lines at `dpi`, from the path's left
// edge and the sheet's top.
sim::ScanGeometry FeederGrey(unsigned dpi, std::uint32_t pixels) {
    sim::ScanGeometry geometry;
    geometry.flatbed = false;
    geometry.bits = 8;
    geometry.channels = 1;
    geometry.xDpi = dpi;
    geometry.yDpi = dpi;
    geometry.windowPixels = pixels;
    return geometry;
}

// The grey page the feeder delivers of `sheet`'s front (or back), `pixels` by `lines`.
std::vector<std::uint8_t> FeederPage(const sim::Sheet& sheet, unsigned dpi, std::uint32_t pixels,
                                     std::uint32_t lines, bool back = false) {
    const sim::ScanGeometry geometry = FeederGrey(dpi, pixels);
    std::vector<std::uint8_t> page(std::size_t{pixels} * lines);
    for (std::uint32_t line = 0; line < lines; ++line)
        geometry.RenderLine(back ? *sheet.back : *sheet.front, nullptr, sheet.width, sheet.length,
                            line, std::span(page).subspan(std::size_t{line} * pixels, pixels));
    return page;
}

// Pixels for `units` at `dpi`, rounded.
int Pixels(double units, unsigned dpi) {
    return static_cast<int>(std::lround(units * dpi / 1200));
}

// A feeder page a sheet's own size at `dpi` plus an inch of backing right of and below it.
struct BackedPage {
    std::vector<std::uint8_t> grey;
    int width = 0;
    int height = 0;
};
BackedPage WithBacking(const sim::Sheet& sheet, unsigned dpi, bool back = false) {
    BackedPage page;
    page.width = Pixels(sheet.width + 1200, dpi);
    page.height = Pixels(sheet.length + 1200, dpi);
    page.grey = FeederPage(sheet, dpi, static_cast<std::uint32_t>(page.width),
                           static_cast<std::uint32_t>(page.height), back);
    return page;
}

// One bit a pixel, most significant bit first, 1 where the grey is below half.
std::vector<std::uint8_t> OneBit(const BackedPage& page, std::int32_t& sync) {
    sync = (page.width + 7) / 8;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(sync) * page.height, 0);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.grey[static_cast<std::size_t>(y) * page.width + x] < 128)
                bits[static_cast<std::size_t>(y) * sync + x / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
    return bits;
}

sim::Sheet Named(const std::string& name, unsigned number = 5) {
    std::string error;
    auto sheet = sim::MakeNamedSheet(name, number, error);
    EXPECT_TRUE(sheet) << name << ": " << error;
    return sheet ? *sheet : sim::Sheet{};
}

// ---- The backing ----

// A feeder scan wider and longer than the sheet: the sheet where it lies, black beside it and
// past its end.
TEST(FeederBacking, BesideAndPastASheetTheSensorSeesBlack) {
    const sim::Sheet sheet = sim::Sheet::Chart(3, 4800, 2400);  // 4 x 2 inches
    const sim::TestChart chart(3, sim::TestChart::Side::Front);
    constexpr unsigned kSheetDpi = 100;
    const std::vector<std::uint8_t> page = FeederPage(sheet, kSheetDpi, 600, 300);
    for (const int y : {0, 50, 199}) {
        for (const int x : {0, 200, 399})
            EXPECT_EQ(page[y * 600 + x], sim::Grey8(chart.Pixel(x, y, kSheetDpi, kSheetDpi)))
                << x << "," << y;
        for (const int x : {400, 599})
            EXPECT_EQ(page[y * 600 + x], 0) << x << "," << y;
    }
    for (const int x : {0, 399, 599})
        EXPECT_EQ(page[250 * 600 + x], 0) << x;
}

// Duplex: the back sensor's first pixels lie left of the sheet and see the backing too.
TEST(FeederBacking, TheDuplexBackSensorsFirstPixelsSeeTheBacking) {
    sim::ScanGeometry geometry = FeederGrey(100, 200);
    geometry.duplex = true;
    geometry.trimPixels = 3;
    const sim::Sheet sheet = sim::Sheet::Chart(4);
    std::vector<std::uint8_t> line(geometry.LineBytes());
    geometry.RenderLine(*sheet.front, sheet.back.get(), sheet.width, sheet.length, 20, line);
    const sim::TestChart back(4, sim::TestChart::Side::Back);
    for (const std::uint32_t p : {0u, 2u})
        EXPECT_EQ(line[200 + p], 0) << p;
    for (const std::uint32_t p : {3u, 100u})
        EXPECT_EQ(line[200 + p], sim::Grey8(back.Pixel(p - 3, 20, 100, 100))) << p;
}

// On the glass the lid lies over the sheet: beyond it the sensor sees white.
TEST(FeederBacking, TheFlatbedsLidStaysWhite) {
    sim::ScanGeometry geometry = FeederGrey(100, 200);
    geometry.flatbed = true;
    const sim::TestChart chart(2, sim::TestChart::Side::Front);
    std::vector<std::uint8_t> line(geometry.LineBytes());
    geometry.RenderLine(chart, nullptr, 1200, 1200, 150, line);  // a line past the sheet
    for (const std::uint32_t p : {0u, 199u})
        EXPECT_EQ(line[p], 255) << p;
}

// ---- Sizes and marks ----

struct SizeCase {
    const char* title;
    const char* name;
    double width;
    double length;
    bool compactMarks;
};

void PrintTo(const SizeCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class NamedSheetSize : public ::testing::TestWithParam<SizeCase> {};

// The number the identity mark of `side` carries, read at the centre of each square at `dpi`.
unsigned ReadIdentity(const sim::SheetImage& side, const sim::MarkLayout& layout, unsigned dpi) {
    unsigned read = 0;
    const std::int64_t row =
        (layout.identityTop + sim::TestChart::kIdentitySquareHeight / 2) * dpi / 1200;
    for (unsigned bit = 0; bit < sim::TestChart::kIdentityBits; ++bit) {
        const std::int64_t centre =
            layout.identityLeft + layout.identitySquareWidth * bit + layout.identitySquareWidth / 2;
        read =
            (read << 1) | (sim::BlackDot(side.Pixel(centre * dpi / 1200, row, dpi, dpi)) ? 1 : 0);
    }
    return read;
}

// The sheet has its size; against the backing the page's content (the width detector's
// algorithm) is the sheet, to a pixel; each side carries the side marks and the number.
TEST_P(NamedSheetSize, IsItsSizeOnTheBackingWithTheChartsMarks) {
    const SizeCase& c = GetParam();
    const sim::Sheet sheet = Named(c.name, 0xA5C3);
    EXPECT_NEAR(sheet.width, c.width, 0.5);
    EXPECT_NEAR(sheet.length, c.length, 0.5);
    constexpr unsigned kSheetDpi = 100;
    const BackedPage page = WithBacking(sheet, kSheetDpi);
    imaging::ContentRect content;
    ASSERT_EQ(imaging::FindLightContent(
                  {page.grey.data(), static_cast<std::size_t>(page.width), page.width, page.height},
                  content),
              imaging::ImagingResult::Done);
    EXPECT_EQ(content.x, 0);
    EXPECT_EQ(content.y, 0);
    EXPECT_NEAR(content.width, c.width * kSheetDpi / 1200, 1);
    EXPECT_NEAR(content.height, c.length * kSheetDpi / 1200, 1);

    const sim::MarkLayout layout = c.compactMarks ? sim::MarkLayout::Compact() : sim::MarkLayout{};
    const std::int64_t markRow = 420 * kSheetDpi / 1200;
    auto markAt = [&](const sim::SheetImage& side, std::int64_t unitsLeftOfRight) {
        return side.Pixel((layout.sideMarkRight - unitsLeftOfRight) * kSheetDpi / 1200, markRow,
                          kSheetDpi, kSheetDpi);
    };
    EXPECT_EQ(markAt(*sheet.front, 120), kBlack);
    EXPECT_EQ(markAt(*sheet.front, 600), kWhite);
    EXPECT_EQ(markAt(*sheet.back, 120), kBlack);
    EXPECT_EQ(markAt(*sheet.back, 600), kBlack);
    EXPECT_EQ(ReadIdentity(*sheet.front, layout, kSheetDpi), 0xA5C3u);
    EXPECT_EQ(ReadIdentity(*sheet.back, layout, kSheetDpi), 0xA5C3u);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, NamedSheetSize,
    ::testing::Values(
        SizeCase{"A5", "size=A5", 148 * 1200 / 25.4, 210 * 1200 / 25.4, false},
        SizeCase{"card", "size=card", 51 * 1200 / 25.4, 89 * 1200 / 25.4, true},
        SizeCase{"half_letter", "size=half", 6600, 10200, false},
        SizeCase{"A4", "size=A4", 210 * 1200 / 25.4, 297 * 1200 / 25.4, false},
        SizeCase{"letter", "size=letter", 10200, 13200, false},
        SizeCase{"drawn_100x150", "size=100x150", 100 * 1200 / 25.4, 150 * 1200 / 25.4, true},
        SizeCase{"feeders_widest_longest", "size=216x356", 216 * 1200 / 25.4, 356 * 1200 / 25.4,
                 false},
        SizeCase{"A5_two_holes", "size=A5,holes=2", 148 * 1200 / 25.4, 210 * 1200 / 25.4, false},
        SizeCase{"holes", "holes", 10200, 13200, false},
        SizeCase{"upside_down", "upside-down", 10200, 13200, false}),
    TitleName());

// ---- What each sheet shows ----

// The skewed sheet measures as turned by its angle, either way (the deskew's algorithm on the
// page as the feeder delivers it at 100 dpi grey).
TEST(NamedSheets, TheSkewedSheetMeasuresItsAngle) {
    for (const double degrees : {3.0, -2.0}) {
        SCOPED_TRACE(degrees);
        const sim::Sheet sheet = Named("skew=" + std::to_string(degrees));
        // The bounding box of the turned A5 sheet.
        const double radians = std::fabs(degrees) * 3.14159265358979 / 180;
        EXPECT_NEAR(sheet.width,
                    sim::kA5Width * std::cos(radians) + sim::kA5Length * std::sin(radians), 0.5);
        BackedPage page = WithBacking(sheet, 100);
        std::vector<std::uint8_t> straight(page.grey.size());
        const imaging::Raster source{page.grey.data(), page.width, page.width, page.height, 8};
        const imaging::Raster destination{straight.data(), page.width, page.width, page.height, 8};
        imaging::DeskewOutcome outcome;
        ASSERT_EQ(imaging::DeskewPage(source, destination, 128, false, &outcome),
                  imaging::kDeskewDone);
        EXPECT_NEAR(outcome.slant, degrees, 0.2);
        // The corners of the box beside the paper are the backing.
        EXPECT_EQ(sheet.front->Pixel(0, 0, 100, 100), kBlack);
    }
}

// The upside-down sheet's text reads as turned half round; the same text upright (the sheet
// skewed by 0) as upright.
TEST(NamedSheets, TheUpsideDownSheetsTextReadsUpsideDown) {
    struct Case {
        const char* name;
        std::int32_t turn;
    };
    for (const Case c : {Case{"upside-down", 180}, Case{"skew=0", 0}}) {
        SCOPED_TRACE(c.name);
        const sim::Sheet sheet = Named(c.name);
        constexpr unsigned kSheetDpi = 200;
        BackedPage page;
        page.width = Pixels(sheet.width, kSheetDpi);
        page.height = Pixels(sheet.length, kSheetDpi);
        page.grey = FeederPage(sheet, kSheetDpi, page.width, page.height);
        std::int32_t sync = 0;
        std::vector<std::uint8_t> bits = OneBit(page, sync);
        const imaging::Raster raster{bits.data(), sync, page.width, page.height, 1};
        std::int32_t turn = -1;
        ASSERT_EQ(imaging::FindTextOrientation(raster, kSheetDpi, &turn),
                  imaging::kOrientationFound);
        EXPECT_EQ(turn, c.turn);
    }
}

// Three holes at the left edge on both sides (the hole remover's algorithm at 100 dpi grey);
// the A5 sheet's marks near its edges are no holes.
TEST(NamedSheets, ThePunchedSheetHasThreeHolesOnBothSides) {
    for (const bool back : {false, true}) {
        BackedPage page = WithBacking(Named("holes"), 100, back);
        EXPECT_EQ(page.grey[std::size_t(Pixels(sim::kHoleCentresTop[1], 100)) * page.width +
                            Pixels(sim::kHoleCentreLeft, 100)],
                  0);
        const imaging::HolePage holes{{page.grey.data(), page.width, page.width, page.height, 8},
                                      100};
        EXPECT_EQ(imaging::RemoveHoles(holes, 128, false), 3) << back;
    }
    BackedPage plain = WithBacking(Named("size=A5"), 100);
    const imaging::HolePage none{{plain.grey.data(), plain.width, plain.width, plain.height, 8},
                                 100};
    EXPECT_EQ(imaging::RemoveHoles(none, 128, false), 0);
}

// The blank sheet shows faint specks, which are no ink to the blank-page judge at 100 dpi, not
// even counted one by one; it carries no mark.
TEST(NamedSheets, TheBlankSheetsSpecksAreNoInk) {
    const sim::Sheet sheet = Named("blank");
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back);
        // A three-inch square of the sheet at 300 dpi.
        int specks = 0;
        for (std::int64_t y = 0; y < 900; ++y)
            for (std::int64_t x = 0; x < 900; ++x) {
                const sim::Colour16 colour =
                    (back ? sheet.back : sheet.front)->Pixel(x, y, 300, 300);
                if (colour != kWhite) {
                    ++specks;
                    EXPECT_GE(sim::Grey8(colour), 160) << x << "," << y;
                }
            }
        // One speck, 3 x 3 pixels, in each half-inch square.
        EXPECT_EQ(specks, 6 * 6 * 9);
        BackedPage page;
        page.width = 850;
        page.height = 1100;
        page.grey = FeederPage(sheet, 100, 850, 1100, back);
        std::int32_t sync = 0;
        std::vector<std::uint8_t> bits = OneBit(page, sync);
        std::int64_t ink = -1;
        ASSERT_EQ(
            imaging::CountInk(
                {bits.data(), static_cast<std::size_t>(sync), page.width, page.height}, 0, 0, ink),
            imaging::ImagingResult::Done);
        EXPECT_EQ(ink, 0);
    }
}

// Names and values the option cannot take are refused, naming them.
TEST(NamedSheets, UnknownNamesAndBadAnglesAreRefused) {
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"skew=", "skew= takes an angle in degrees from -10 to 10, not \"\""},
        {"skew=11", "skew= takes an angle in degrees from -10 to 10, not \"11\""},
        {"skew=3deg", "skew= takes an angle in degrees from -10 to 10, not \"3deg\""},
        {"skew=nan", "skew= takes an angle in degrees from -10 to 10, not \"nan\""},
        {"size=A3",
         "size= takes A5, A4, letter, half, card or WIDTHxLENGTH in millimetres from "
         "50x70 to 216x356, not \"A3\""},
        {"size=49x100",
         "size= takes A5, A4, letter, half, card or WIDTHxLENGTH in millimetres "
         "from 50x70 to 216x356, not \"49x100\""},
        {"size=100x357",
         "size= takes A5, A4, letter, half, card or WIDTHxLENGTH in millimetres "
         "from 50x70 to 216x356, not \"100x357\""},
        {"size=100x",
         "size= takes A5, A4, letter, half, card or WIDTHxLENGTH in millimetres "
         "from 50x70 to 216x356, not \"100x\""},
        {"holes=5", "holes= takes 2, 3 or 4, not \"5\""},
        {"faint=0", "faint= takes a number of squares from 1 to 400, not \"0\""},
        {"faint=2.5", "faint= takes a number of squares from 1 to 400, not \"2.5\""},
        {"blank,faint=3", "a sheet is either blank or faint, not both: \"blank,faint=3\""},
        {"size=card,holes=4", "the holes of \"size=card,holes=4\" do not fit on its sheet"},
        {"size=A5,", "no sheet is named \"size=A5,\""},
        {"size=A5,tilt=3", "no sheet is named \"size=A5,tilt=3\""},
        {"Blank", "no sheet is named \"Blank\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(sim::MakeNamedSheet(c.name, 1, error)) << c.name;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(sim::NamedSheetList().size(), 13u);
}

// ---- Each sheet's truth ----

struct TruthCase {
    const char* title;
    const char* name;
    double skew;
    double widthMillimetres;
    double lengthMillimetres;
    bool content;
    double ink;                    // square millimetres; -1 not counted
    std::vector<double> holeTops;  // units; every hole 12 mm in from the left edge
};

void PrintTo(const TruthCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class NamedSheetTruth : public ::testing::TestWithParam<TruthCase> {};

// The truth says what was made: the paper's turn and own size, its ink and its holes; where
// the truth puts a hole (turned onto the sheet as fed) both sides show the backing, just beyond
// its rim the paper.
TEST_P(NamedSheetTruth, TellsWhatTheGeneratorMade) {
    const TruthCase& c = GetParam();
    std::string error;
    const auto made = sim::MakeNamedSheetWithTruth(c.name, 7, error);
    ASSERT_TRUE(made) << error;
    const sim::SheetTruth& truth = made->truth;
    EXPECT_DOUBLE_EQ(truth.skewDegrees, c.skew);
    EXPECT_NEAR(truth.widthMillimetres, c.widthMillimetres, 1e-9);
    EXPECT_NEAR(truth.lengthMillimetres, c.lengthMillimetres, 1e-9);
    EXPECT_EQ(truth.content, c.content);
    EXPECT_NEAR(truth.inkSquareMillimetres, c.ink, 1e-6);
    ASSERT_EQ(truth.holes.size(), c.holeTops.size());
    const double radius = truth.holeDiameter / 2;
    for (std::size_t i = 0; i < c.holeTops.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(truth.holes[i].left, sim::kHoleCentreLeft, 1e-9);
        EXPECT_NEAR(truth.holes[i].top, c.holeTops[i], 1e-9);
        for (const auto* side : {made->sheet.front.get(), made->sheet.back.get()}) {
            auto at = [&](double ux, double uy) {
                const sim::SheetTruth::Hole onSheet = made->OnSheet(ux, uy);
                return side->Pixel(static_cast<std::int64_t>(onSheet.left / 4),
                                   static_cast<std::int64_t>(onSheet.top / 4), 300, 300);
            };
            EXPECT_EQ(at(truth.holes[i].left, truth.holes[i].top), kBlack);
            EXPECT_EQ(at(truth.holes[i].left + radius + 24, truth.holes[i].top), kWhite);
        }
    }
}

constexpr double kMm = 1200 / 25.4;
INSTANTIATE_TEST_SUITE_P(
    Sheets, NamedSheetTruth,
    ::testing::Values(
        TruthCase{"skewed_A5", "skew=-4.5", -4.5, 148, 210, true, -1, {}},
        TruthCase{"skewed_A4_two_holes",
                  "size=A4,skew=2,holes=2",
                  2,
                  210,
                  297,
                  true,
                  -1,
                  {297 * kMm / 2 - 40 * kMm, 297 * kMm / 2 + 40 * kMm}},
        TruthCase{"letter_four_holes",
                  "holes=4",
                  0,
                  215.9,
                  279.4,
                  true,
                  -1,
                  {6600 - 120 * kMm, 6600 - 40 * kMm, 6600 + 40 * kMm, 6600 + 120 * kMm}},
        TruthCase{"three_holes", "holes", 0, 215.9, 279.4, true, -1, {1500, 6600, 11700}},
        TruthCase{"blank", "blank", 0, 215.9, 279.4, false, 0, {}},
        TruthCase{"faint", "faint=9", 0, 215.9, 279.4, true, 9 * 96 * 96 / (kMm * kMm), {}},
        TruthCase{"drawn_size", "size=120x80.5", 0, 120, 80.5, true, -1, {}}),
    TitleName());

// A skewed sheet of any size measures its angle; its bounding box is the turned paper's.
TEST(NamedSheets, ASkewedSheetOfAnySizeMeasuresItsAngle) {
    std::string error;
    const auto made = sim::MakeNamedSheetWithTruth("size=A4,skew=-4", 5, error);
    ASSERT_TRUE(made) << error;
    const double radians = 4 * 3.14159265358979 / 180;
    EXPECT_NEAR(made->sheet.width,
                sim::kA4Width * std::cos(radians) + sim::kA4Length * std::sin(radians), 0.5);
    EXPECT_NEAR(made->sheet.length,
                sim::kA4Width * std::sin(radians) + sim::kA4Length * std::cos(radians), 0.5);
    BackedPage page = WithBacking(made->sheet, 100);
    std::vector<std::uint8_t> straight(page.grey.size());
    const imaging::Raster source{page.grey.data(), page.width, page.width, page.height, 8};
    const imaging::Raster destination{straight.data(), page.width, page.width, page.height, 8};
    imaging::DeskewOutcome outcome;
    ASSERT_EQ(imaging::DeskewPage(source, destination, 128, false, &outcome), imaging::kDeskewDone);
    EXPECT_NEAR(outcome.slant, made->truth.skewDegrees, 0.2);
}

// Two and four holes are found as holes on both sides (the hole remover at 100 dpi grey).
TEST(NamedSheets, TwoAndFourHolesAreFoundOnBothSides) {
    for (const char* name : {"holes=2", "holes=4", "size=A5,holes=2"}) {
        std::string error;
        const auto made = sim::MakeNamedSheetWithTruth(name, 5, error);
        ASSERT_TRUE(made) << error;
        for (const bool back : {false, true}) {
            BackedPage page = WithBacking(made->sheet, 100, back);
            const imaging::HolePage holes{
                {page.grey.data(), page.width, page.width, page.height, 8}, 100};
            EXPECT_EQ(imaging::RemoveHoles(holes, 128, false),
                      static_cast<std::int32_t>(made->truth.holes.size()))
                << name << " " << back;
        }
    }
}

// The faint sheet's squares are ink the blank-page judge counts whole, at each resolution the
// grid is laid for: N squares of 0.08 inch; its back is blank; it carries no mark.
TEST(NamedSheets, TheFaintSheetsSquaresAreCountedWhole) {
    struct Case {
        const char* name;
        unsigned dpi;
        std::int64_t ink;
    };
    // 100 dpi: 8 x 8 pixels a square; 150 dpi 12 x 12; 200 dpi 16 x 16. 40 squares take four rows
    // of 12.
    const Case cases[] = {{"size=150x150,faint=1", 100, 64},
                          {"size=150x150,faint=9", 100, 9 * 64},
                          {"size=150x150,faint=40", 100, 40 * 64},
                          {"size=150x150,faint=9", 150, 9 * 144},
                          {"size=150x150,faint=9", 200, 9 * 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.dpi));
        const sim::Sheet sheet = Named(c.name);
        for (const bool back : {false, true}) {
            BackedPage page;
            page.width = Pixels(sheet.width, c.dpi);
            page.height = Pixels(sheet.length, c.dpi);
            page.grey = FeederPage(sheet, c.dpi, page.width, page.height, back);
            std::int32_t sync = 0;
            std::vector<std::uint8_t> bits = OneBit(page, sync);
            std::int64_t ink = -1;
            ASSERT_EQ(imaging::CountInk(
                          {bits.data(), static_cast<std::size_t>(sync), page.width, page.height}, 0,
                          static_cast<int>(c.dpi / 50), ink),
                      imaging::ImagingResult::Done);
            EXPECT_EQ(ink, back ? 0 : c.ink) << back;
        }
    }
}

}  // namespace
