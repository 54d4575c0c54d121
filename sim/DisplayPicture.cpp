// The display picture and its PNG form.
#include "DisplayPicture.h"

#include <png.h>

#include <bit>
#include <cstdio>
#include <vector>

#include "base/ScopedHandle.h"

namespace tovex::sim {
namespace {

// Gives access to the packed one-bit picture dot by dot and renders it as text or PNG, both
// through IsDark. WritePng paints dark and light dots in these two greys.
constexpr std::uint8_t kDarkGrey = 0x10;
constexpr std::uint8_t kLightGrey = 0xE8;

}  // namespace

bool DisplayPicture::IsDark(unsigned x, unsigned y) const {
    if (x >= kWidth || y >= kHeight)
        return false;
    // Dot (10, 1) is in byte 1 * 20 + 10 / 8 = 21, under the mask 0x80 >> 2 = 0x20.
    return (bytes_[y * kRowBytes + x / 8] & (0x80u >> (x % 8))) != 0;
}

void DisplayPicture::SetDark(unsigned x, unsigned y, bool dark) {
    if (x >= kWidth || y >= kHeight)
        return;
    std::uint8_t& byte = bytes_[y * kRowBytes + x / 8];
    const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
    byte = static_cast<std::uint8_t>(dark ? (byte | bit) : (byte & ~bit));
}

// Counting bits equals counting dots because a row's 20 bytes hold exactly 160 dots, with no
// padding.
unsigned DisplayPicture::DarkDots() const {
    unsigned count = 0;
    for (std::uint8_t byte : bytes_)
        count += static_cast<unsigned>(std::popcount(byte));
    return count;
}

std::string DisplayPicture::ToText() const {
    std::string text;
    text.reserve((kWidth + 1) * kHeight);
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = 0; x < kWidth; ++x)
            text.push_back(IsDark(x, y) ? '#' : '.');
        text.push_back('\n');
    }
    return text;
}

bool DisplayPicture::WritePng(const std::filesystem::path& path, unsigned scale) const {
    // Tested before the file is opened, since "wb" would already have emptied an existing one.
    if (scale == 0 || scale > 64)
        return false;
    tovex::base::ScopedStdioFile file(std::fopen(path.c_str(), "wb"));
    if (!file.IsValid())
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both failures: without `png` there is no `info` either, and libpng's destroy call
    // accepts a null structure.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const unsigned width = kWidth * scale;
    const unsigned height = kHeight * scale;
    // Built before setjmp, so it is alive when a long jump lands there and is freed by the return.
    std::vector<std::uint8_t> row(width);
    // libpng reports errors by long jump; nothing here owns resources across it but the
    // structures released below and the file closed by its holder.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.Get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < height; ++y) {
        // Integer division repeats each dot: at scale 4, pixels 0 to 3 show dot 0, and the image
        // is 640 x 128.
        for (unsigned x = 0; x < width; ++x)
            row[x] = IsDark(x / scale, y / scale) ? kDarkGrey : kLightGrey;
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may fail to reach the disk only now, so the flush decides the result.
    return std::fflush(file.Get()) == 0;
}

}  // namespace tovex::sim
