// PNG files of pictures through libpng.
#include "paint/PngWriter.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <system_error>

#include "system/HostErrors.h"
#include "winerror.h"

namespace tovex::platform::user {
namespace {

// libpng reports its errors by a long jump to the set-up point: only plain data lives between
// the two, so that nothing with a destructor is skipped. Returns false when libpng failed.
bool WriteRows(std::FILE* file, png_uint_32 width, png_uint_32 height, const std::uint32_t* pixels,
               png_byte* row) {
    // With no error handlers passed, libpng uses its own, which jump to the set-up point below; a
    // failure before that point shows as a null result instead.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Control comes back here with a nonzero value when a libpng call below fails. Neither png nor
    // info is assigned after this point, so both can still be used for the cleanup.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        const std::uint32_t* source = pixels + static_cast<std::size_t>(y) * width;
        for (png_uint_32 x = 0; x < width; ++x) {
            // The casts keep the low 8 bits, so 0x00336699 gives 0x33, 0x66, 0x99 and the top byte
            // of the pixel is dropped.
            row[3 * x] = static_cast<png_byte>(source[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(source[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

DWORD WritePng(const std::filesystem::path& path, LONG width, LONG height,
               const std::vector<std::uint32_t>& pixels) {
    // A PNG holds at least one pixel.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return ERROR_INVALID_PARAMETER;
    // The temporary file sits beside the target, so the rename stays in one directory; the process
    // id keeps two processes from writing to the same name.
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return HostErrors::FromErrno(errno, temporary);
    // The row buffer is owned here and not in WriteRows, because a jump there would skip the
    // vector's destructor.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    bool written = WriteRows(file, static_cast<png_uint_32>(width),
                             static_cast<png_uint_32>(height), pixels.data(), row.data());
    // Buffered data may fail to reach the disk only at the flush or the close, so both results
    // count. The first error is kept, and the file is closed before it is renamed or removed.
    int error = written && std::ferror(file) != 0 ? EIO : 0;
    if (std::fflush(file) != 0 && error == 0)
        error = errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (!written && error == 0)
        error = EIO;
    if (error == 0) {
        std::error_code renameError;
        std::filesystem::rename(temporary, path, renameError);
        if (!renameError)
            return ERROR_SUCCESS;
        error = renameError.value();
    }
    // A separate code keeps a failed removal from hiding the error that is reported.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return HostErrors::FromErrno(error, path);
}

}  // namespace tovex::platform::user
