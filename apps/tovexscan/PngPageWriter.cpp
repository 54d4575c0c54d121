// PNG page writer through libpng. PNG grey is black-is-zero, so white-is-zero lines are inverted
// on the way out, one line at a time.
#include "PngPageWriter.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace {

// Turns one checked page into one PNG: Write tests the data, forms the name from the count of
// pages written, and has WriteStagedFile hand an open file to a short-lived PngFile. That object
// sends header, resolution, rows and end through libpng in this order. An error handler given to
// libpng must not return, so PngFailure throws; the exception unwinds through PngFile, whose
// destructor frees the libpng structures.
[[noreturn]] void PngFailure(png_structp, png_const_charp message) {
    throw std::runtime_error(std::string("PNG: ") + message);
}

void PngWarning(png_structp, png_const_charp) {}

class PngFile {
public:
    explicit PngFile(std::FILE* file) {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailure, PngWarning);
        m_info = m_png != nullptr ? png_create_info_struct(m_png) : nullptr;
        // Covers both failed allocations, as m_info stays null when m_png is null. The destructor
        // does not run for a constructor that throws, so the write struct has to be released here.
        if (m_info == nullptr) {
            png_destroy_write_struct(&m_png, nullptr);
            throw std::runtime_error("PNG: out of memory");
        }
        png_init_io(m_png, file);
    }
    ~PngFile() { png_destroy_write_struct(&m_png, &m_info); }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;

    void Write(const ScannedPage& page) {
        const int colourType = page.samplesPerPixel == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
        png_set_IHDR(m_png, m_info, static_cast<png_uint_32>(page.width),
                     static_cast<png_uint_32>(page.length), page.bitsPerSample, colourType,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Pixels per metre, rounded; a resolution beyond what the field holds is left unstated.
        const auto perMetre = [](LONG resolution) {
            // An inch is 0.0254 m, so the factor is 10000/254, and adding 127 rounds to nearest:
            // 300 dpi gives 3000127 / 254 = 11811. The 64-bit product keeps large resolutions from
            // overflowing LONG.
            return (std::int64_t{resolution} * 10000 + 127) / 254;
        };
        const auto fits = [&](LONG resolution) {
            return resolution > 0 && perMetre(resolution) <= std::int64_t{PNG_UINT_31_MAX};
        };
        if (fits(page.xResolution) && fits(page.yResolution)) {
            png_set_pHYs(m_png, m_info, static_cast<png_uint_32>(perMetre(page.xResolution)),
                         static_cast<png_uint_32>(perMetre(page.yResolution)),
                         PNG_RESOLUTION_METER);
        }
        png_write_info(m_png, m_info);
        // Only one-sample pages with photometric 0 are flipped: their byte 0x0F goes out as 0xF0.
        const bool invert = page.samplesPerPixel == 1 && page.photometric == 0;
        const std::size_t lineBytes = page.LineBytes();
        std::vector<BYTE> line(lineBytes);
        for (LONG y = 0; y < page.length; ++y) {
            const BYTE* source = page.data.data() + static_cast<std::size_t>(y) * lineBytes;
            for (std::size_t index = 0; index < lineBytes; ++index) {
                line[index] = invert ? static_cast<BYTE>(~source[index]) : source[index];
            }
            png_write_row(m_png, line.data());
        }
        png_write_end(m_png, nullptr);
    }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

}  // namespace

std::string PngPageWriter::Write(const ScannedPage& page) {
    const std::string problem = PageDataProblem(page, m_pages + 1, false);
    if (!problem.empty()) {
        throw std::runtime_error(problem + "; nothing written");
    }
    const std::string name = PageFileName(m_pattern, m_pages + 1);
    WriteStagedFile(name, m_replace, [&](std::FILE* file) { PngFile(file).Write(page); });
    // Reached only when the file is complete, so a page that fails leaves its number to the next
    // one.
    ++m_pages;
    return name;
}
