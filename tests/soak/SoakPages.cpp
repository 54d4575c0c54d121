// Telling a chart page by its marks, and reading page files through libtiff.
#include "soak/SoakPages.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <optional>
#include <vector>

#include "base/CheckedArithmetic.h"

namespace tovex::test::soak {

namespace {

// The marks in units of 1/1200 inch from the sheet's top-left corner, by their middle: the row
// of the side and identity squares (300 to 540 units down), the front's side square (240 units
// ending 2.5 inches in), the back's second one, the first identity square (from 3240 units in,
// 120 units wide).
constexpr unsigned kMarkRowUnits = 420;
constexpr unsigned kFrontMarkUnits = 2880;
constexpr unsigned kBackMarkUnits = 2400;
constexpr unsigned kFirstIdentityUnits = 3300;
constexpr unsigned kIdentityStepUnits = 120;
constexpr unsigned kSideMarkUnits = 240;
constexpr int kIdentityBits = 24;
constexpr std::uint8_t kDark = 64;
constexpr std::uint8_t kSameBlack = 8;

std::uint32_t Pixels(unsigned units, unsigned dpi) {
    return static_cast<std::uint32_t>(std::uint64_t{units} * dpi / 1200);
}

// libtiff's warnings and errors go to stderr by default; the soak reports a bad file itself.
void Quiet(const char*, const char*, va_list) {}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

}  // namespace

std::string TellChartPage(const ChartSheetPage& page, unsigned dpi) {
    const std::uint32_t last = Pixels(
        kFirstIdentityUnits + (kIdentityBits - 1) * kIdentityStepUnits + kIdentityStepUnits / 4,
        dpi);
    if (dpi == 0 || page.width <= last || page.length <= Pixels(kMarkRowUnits + 80, dpi) ||
        page.pixels.size() < std::size_t{page.width} * page.length)
        return "too small";
    // The brightest of nine points across the middle half of a square.
    const auto brightest = [&](unsigned centreUnits, unsigned widthUnits) {
        std::uint8_t most = 0;
        for (unsigned dx :
             {centreUnits - widthUnits / 4, centreUnits, centreUnits + widthUnits / 4})
            for (unsigned dy : {kMarkRowUnits - 80, kMarkRowUnits, kMarkRowUnits + 80})
                most = std::max(most, page.At(Pixels(dx, dpi), Pixels(dy, dpi)));
        return most;
    };
    const auto isBlack = [&](unsigned centreUnits, unsigned widthUnits) {
        return brightest(centreUnits, widthUnits) < kDark;
    };
    const std::uint8_t black = brightest(kFrontMarkUnits, kSideMarkUnits);
    if (black >= kDark)
        return "no side mark";
    unsigned number = 0;
    for (int bit = 0; bit < kIdentityBits; ++bit)
        number = number << 1 |
                 (isBlack(kFirstIdentityUnits + static_cast<unsigned>(bit) * kIdentityStepUnits,
                          kIdentityStepUnits)
                      ? 1u
                      : 0u);
    // Where the back has its second square the front shows the chart's field, which is as dark
    // as 24 across a square's middle on some fronts (chart 13's): the back's square is as black
    // as the front's.
    const bool back = brightest(kBackMarkUnits, kSideMarkUnits) <= black + kSameBlack;
    return (back ? "B" : "F") + std::to_string(number);
}

std::uint32_t ChartPageWidth(unsigned dpi) {
    return Pixels(10200, dpi);
}

std::uint32_t ChartPageLength(unsigned dpi) {
    return Pixels(13200, dpi);
}

SoakPage ReadPageFile(const std::filesystem::path& file, unsigned batch, unsigned dpi) {
    SoakPage page;
    page.file = file.filename().string();
    page.batch = batch;
    TIFFSetWarningHandler(&Quiet);
    TIFFSetErrorHandler(&Quiet);
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(file.c_str(), "r"));
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    if (!tiff || TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &length) != 1) {
        page.told = "no readable image";
        return page;
    }
    // No sheet the feeder takes gives a page more than twice a chart page's size: a larger
    // one is not read.
    const std::optional<std::size_t> pixels = base::TryMultiply<std::size_t>(width, length);
    if (width == 0 || length == 0 || width / 2 > ChartPageWidth(dpi) ||
        length / 2 > ChartPageLength(dpi) || !pixels) {
        page.told = std::to_string(width) + " x " + std::to_string(length) + " pixels";
        return page;
    }
    // Any depth and photometric as RGBA; the green channel of a grey page is its brightness.
    std::vector<std::uint32_t> raster(*pixels);
    const bool read = TIFFReadRGBAImageOriented(tiff.get(), width, length, raster.data(),
                                                ORIENTATION_TOPLEFT, 1) == 1;
    ChartSheetPage chart;
    chart.width = width;
    chart.length = length;
    chart.pixels.resize(raster.size());
    for (std::size_t i = 0; i < raster.size(); ++i)
        chart.pixels[i] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
    page.told = TellChartPage(chart, dpi);
    page.whole = read && width == ChartPageWidth(dpi) && length == ChartPageLength(dpi);
    return page;
}

}  // namespace tovex::test::soak
