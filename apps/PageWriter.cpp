// Page geometry, file names from a pattern and the choice of writer.
#include "PageWriter.h"

#include <cctype>
#include <stdexcept>

#include "JpegPageWriter.h"
#include "PngPageWriter.h"
#include "TiffPageWriter.h"

// Works out how many bytes a page's raster needs, builds output names from a pattern and creates
// the writer for a format. IsCompleteRaster relies on LineBytes to compare the data held with the
// data required. PageFileName parses the pattern and falls back to WithSuffix when it finds no
// number field.
std::size_t ScannedPage::LineBytes() const {
    const auto bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerSample) *
                      static_cast<std::size_t>(samplesPerPixel);
    // Rounds up to whole bytes: 1001 bitonal pixels take 126 bytes.
    return (bits + 7) / 8;
}

bool ScannedPage::IsCompleteRaster() const {
    const bool knownFormat = (bitsPerSample == 1 && samplesPerPixel == 1) ||
                             (bitsPerSample == 8 && (samplesPerPixel == 1 || samplesPerPixel == 3));
    // Width and length are tested before the multiplication, since a negative value would become a
    // huge size. Surplus data is accepted.
    return compression == 1 && knownFormat && width > 0 && length > 0 &&
           data.size() >= LineBytes() * static_cast<std::size_t>(length);
}

namespace {

// The width is a minimum: 12345 in a field of 4 keeps its five digits.
std::string NumberField(int number, bool zeroFill, std::size_t width) {
    std::string digits = std::to_string(number);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), zeroFill ? '0' : ' ');
    }
    return digits;
}

std::string WithSuffix(const std::string& name, int number) {
    if (number == 1) {
        return name;
    }
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    // A dot in a directory name is no extension: page 2 of "out.v2/page" is "out.v2/page-2", while
    // "page.tif" gives "page-2.tif".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string suffix = "-" + std::to_string(number);
    return hasExtension ? name.substr(0, dot) + suffix + name.substr(dot) : name + suffix;
}

}  // namespace

std::string PageFileName(const std::string& pattern, int number) {
    std::string name;
    bool numbered = false;
    for (std::size_t index = 0; index < pattern.size(); ++index) {
        if (pattern[index] != '%') {
            name += pattern[index];
            continue;
        }
        std::size_t next = index + 1;
        if (next < pattern.size() && pattern[next] == '%') {
            name += '%';
            index = next;
            continue;
        }
        // Only looks at the zero; the digit loop below consumes it as part of the width, so "%04d"
        // gives 4.
        const bool zeroFill = next < pattern.size() && pattern[next] == '0';
        std::size_t width = 0;
        // Stopping at 100 keeps a long digit run from overflowing the width; such a field is
        // refused below.
        while (next < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[next])) &&
               width < 100) {
            width = width * 10 + static_cast<std::size_t>(pattern[next] - '0');
            ++next;
        }
        if (next >= pattern.size() || pattern[next] != 'd' || numbered || width >= 100) {
            throw std::runtime_error("bad output name pattern \"" + pattern +
                                     "\": use one %d (or %04d) for the page number");
        }
        numbered = true;
        name += NumberField(number, zeroFill, width);
        index = next;
    }
    return numbered ? name : WithSuffix(name, number);
}

std::unique_ptr<PageWriter> MakePageWriter(PageFormat format, const std::string& pattern,
                                           bool multiPage) {
    switch (format) {
        case PageFormat::Tiff:
            return std::make_unique<TiffPageWriter>(pattern, multiPage);
        case PageFormat::Png:
            return std::make_unique<PngPageWriter>(pattern);
        case PageFormat::Jpeg:
            return std::make_unique<JpegPageWriter>(pattern);
    }
    // Reached only by a value outside the enumeration.
    throw std::runtime_error("unknown page format");
}
