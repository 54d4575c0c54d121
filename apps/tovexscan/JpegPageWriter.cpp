// JPEG page writer through libjpeg. Lines are converted to black-is-zero grey or RGB one at a
// time, so no second copy of the page is made.
#include "JpegPageWriter.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <memory>
#include <stdexcept>

static_assert(JpegPageWriter::LargestSide == JPEG_MAX_DIMENSION);

namespace {

[[noreturn]] void JpegFailure(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    throw std::runtime_error(std::string("JPEG: ") + text);
}

// One line as the compressor takes it: grey 8 bits black-is-zero, or RGB.
void ConvertLine(const ScannedPage& page, const BYTE* source, std::vector<BYTE>& line) {
    if (page.samplesPerPixel == 3) {
        line.assign(source, source + page.LineBytes());
        return;
    }
    const bool whiteIsZero = page.photometric == 0;
    for (LONG x = 0; x < page.width; ++x) {
        BYTE grey = 0;
        if (page.bitsPerSample == 1) {
            const bool set = (source[x / 8] >> (7 - x % 8)) & 1;
            grey = set == whiteIsZero ? 0 : 255;
        } else {
            grey = whiteIsZero ? static_cast<BYTE>(255 - source[x]) : source[x];
        }
        line[static_cast<std::size_t>(x)] = grey;
    }
}

void Compress(std::FILE* file, const ScannedPage& page) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = JpegFailure;
    jpeg_create_compress(&info);
    // Frees the compressor also when a failure unwinds through here.
    std::unique_ptr<jpeg_compress_struct, void (*)(jpeg_compress_struct*)> guard(
        &info, [](jpeg_compress_struct* compressor) { jpeg_destroy_compress(compressor); });
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(page.width);
    info.image_height = static_cast<JDIMENSION>(page.length);
    info.input_components = page.samplesPerPixel == 3 ? 3 : 1;
    info.in_color_space = page.samplesPerPixel == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, JpegPageWriter::Quality, TRUE);
    // The density fields hold 16 bits; a resolution beyond them is left unstated, not cut.
    const auto fits = [](LONG resolution) { return resolution > 0 && resolution <= 0xFFFF; };
    if (fits(page.xResolution) && fits(page.yResolution)) {
        info.density_unit = 1;  // dots per inch
        info.X_density = static_cast<UINT16>(page.xResolution);
        info.Y_density = static_cast<UINT16>(page.yResolution);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<BYTE> line(static_cast<std::size_t>(page.width) *
                           static_cast<std::size_t>(info.input_components));
    const std::size_t lineBytes = page.LineBytes();
    for (LONG y = 0; y < page.length; ++y) {
        ConvertLine(page, page.data.data() + static_cast<std::size_t>(y) * lineBytes, line);
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

}  // namespace

std::string JpegPageWriter::Write(const ScannedPage& page) {
    std::string problem = PageDataProblem(page, m_pages + 1, true);
    if (problem.empty() && page.compression != 6 &&
        (page.width > LargestSide || page.length > LargestSide)) {
        problem = "page " + std::to_string(m_pages + 1) + ": " + std::to_string(page.width) +
                  " x " + std::to_string(page.length) +
                  " pixels is larger than a JPEG file can hold (" + std::to_string(LargestSide) +
                  " pixels a side at most)";
    }
    if (!problem.empty()) {
        throw std::runtime_error(problem + "; nothing written");
    }
    const std::string name = PageFileName(m_pattern, m_pages + 1);
    WriteStagedFile(name, m_replace, [&](std::FILE* file) {
        if (page.compression != 6) {
            Compress(file, page);
        } else if (std::fwrite(page.data.data(), 1, page.data.size(), file) != page.data.size()) {
            // WriteStagedFile names the file and the system's reason.
            throw std::runtime_error("the stream was not written whole");
        }
    });
    ++m_pages;
    return name;
}
