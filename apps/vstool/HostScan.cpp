// vstool host-scan: the pictures are checked with libpng (at most 8192 x 8192 pixels, as the
// simulated scanner takes pictures) and fed as one sheet into vstool's simulated scanner; the
// library reads it through the low-level driver, and the page read back through READ(10) is
// written as a PNG through a temporary name.
#include "HostScan.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <stdexcept>
#include <vector>

#include "base/ByteFields.h"
#include "windows.h"

namespace vstool {
namespace {

// Checked against the PNG header before the pixel buffer is sized, so one colour picture takes at
// most 8192 x 8192 x 3 = 201326592 bytes.
constexpr unsigned kMaximumSide = 8192;
// 10224 / 1200 is 8.52 inches, which makes 2556 pixels at 300 dpi.
constexpr DWORD kFullWidthUnits = 10224;  // the scanner's widest window, 1/1200 inch
// 1 MiB, or 0x100000. The length bytes of the READ command in HostScan spell out the same number,
// so the two must change together.
constexpr DWORD kTransfer = 1 << 20;
// The simulated scanner takes a picture as 300 dpi.
constexpr DWORD kPictureDpi = 300;

// Pixels are 8-bit samples, row after row from the top without padding: width x height x samples
// bytes.
struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    unsigned samples = 1;
    std::vector<BYTE> pixels;
};

Picture ReadPng(const std::string& path, bool colour) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error(path + ": not a readable PNG picture");
    if (image.width == 0 || image.height == 0 || image.width > kMaximumSide ||
        image.height > kMaximumSide) {
        png_image_free(&image);
        throw std::runtime_error(path + ": the picture is larger than 8192 x 8192 pixels");
    }
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.samples = colour ? 3 : 1;
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it. libpng
    // converts whatever the file holds to this format, so grey and bw scans both load as 8-bit
    // grey.
    image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    // With no background given, libpng composes transparent pixels onto the buffer, which resize
    // has filled with zeros, so they come out black. A row stride of 0 means tightly packed rows.
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        throw std::runtime_error(path + ": not a readable PNG picture");
    }
    return picture;
}

// The record's call-backs: the library answers for the scanner on the low-level driver and passes
// nothing back, but a record without them is refused.
int WINAPI NothingWritten(BYTE*, BYTE*, DWORD, void*) {
    return VS_RESULT_NOT_FORWARDED;
}
int WINAPI NothingRead(BYTE*, BYTE*, DWORD, void*) {
    return VS_RESULT_NOT_FORWARDED;
}
int WINAPI NothingDone(BYTE*, DWORD, void*) {
    return VS_RESULT_NOT_FORWARDED;
}

}  // namespace

// The record holds the context as a plain pointer and does not own it. Fields not set here stay
// zero.
VSInformation LowLevelRecord(void* context, DWORD maximumTransfer) {
    VSInformation record{};
    record.ExecWriteCallback = &NothingWritten;
    record.ExecReadCallback = &NothingRead;
    record.ExecNoneCallback = &NothingDone;
    record.pContext = context;
    record.dwMaximumTransfer = maximumTransfer;
    record.dwSize = sizeof record;
    return record;
}

// Builds the SET WINDOW data: an 8-byte header and one 44-byte window descriptor, 52 bytes in all.
// Position and size are in 1/1200 inch whatever the resolution, and multi-byte fields are
// big-endian.
std::vector<BYTE> WindowData(BYTE identifier, const HostScanOptions& options, DWORD x, DWORD y,
                             DWORD widthUnits, DWORD lengthUnits) {
    std::vector<BYTE> data(52, 0);
    data[7] = 44;
    data[8] = identifier;
    tovex::base::WriteBig16(data, 10, static_cast<std::uint16_t>(options.dpi));
    tovex::base::WriteBig16(data, 12, static_cast<std::uint16_t>(options.dpi));
    tovex::base::WriteBig32(data, 14, x);
    tovex::base::WriteBig32(data, 18, y);
    tovex::base::WriteBig32(data, 22, widthUnits);
    tovex::base::WriteBig32(data, 26, lengthUnits);
    data[30] = static_cast<BYTE>(options.brightness);
    data[32] = static_cast<BYTE>(options.contrast);
    // This byte and the next go together: colour sends 5 with 8 bits, grey 2 with 8 bits, bw 0
    // with 1 bit. WritePng relies on the same mode names to work out the line length.
    data[33] = options.mode == "colour" ? 5 : options.mode == "grey" ? 2 : 0;
    data[34] = options.mode == "bw" ? 1 : 8;
    return data;
}

// Takes the picture's height from the number of bytes delivered, not from the size asked for;
// bytes after the last whole line are dropped. The file gets its final name only once it is
// complete.
void WritePng(const std::string& path, const std::vector<BYTE>& bytes, DWORD width,
              const HostScanOptions& options) {
    const bool bw = options.mode == "bw";
    const unsigned samples = options.mode == "colour" ? 3 : 1;
    // One-bit lines are padded to whole bytes: 2550 pixels take (2550 + 7) / 8 = 319 bytes.
    const std::size_t line = bw ? (width + 7) / 8 : std::size_t(width) * samples;
    const std::size_t lines = line == 0 ? 0 : bytes.size() / line;
    if (lines == 0)
        throw std::runtime_error("the scan delivered no lines");
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + temporary);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports a later write error by jumping back to this setjmp, which then returns
    // non-zero and enters the clean-up branch. It is evaluated only when both structures exist,
    // since the jump buffer lives in the first.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, static_cast<png_uint_32>(lines), bw ? 1 : 8,
                 samples == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The virtual scanner's one-bit lines have paper 1, as a grey PNG's white is 1.
    std::vector<BYTE> row(line);
    for (std::size_t y = 0; y < lines; ++y) {
        std::memcpy(row.data(), bytes.data() + y * line, line);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::error_code error;
    // Closing flushes buffered data, so a full disk may show up only here. The file must be closed
    // before the rename, because Windows does not rename a file that is open this way.
    if (std::fclose(file) == 0)
        std::filesystem::rename(temporary, path, error);  // replaces an older file, also on Windows
    else
        error = std::make_error_code(std::errc::io_error);
    if (error) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

namespace {

// For calls where 0 is the only good answer. The READ loop does not use it, since a page's last
// block ends with a check condition.
void Check(int result, const char* what) {
    if (result != 0)
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(result));
}

// Puts "-back" before the extension: "scan.png" becomes "scan-back.png". A dot in a folder name
// does not count, so "out.d/page" becomes "out.d/page-back".
std::string BackName(const std::string& output) {
    const std::size_t dot = output.find_last_of('.');
    const std::size_t slash = output.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return output + "-back";
    return output.substr(0, dot) + "-back" + output.substr(dot);
}

}  // namespace

// Pictures and options are checked before anything is fed, so bad input leaves the simulation
// untouched. After that the order is record, windows, scan mode pages, SCAN, then one read per
// side.
void HostScan(const Exports& exports, const HostScanOptions& options, Simulation& simulation) {
    const bool colour = options.mode == "colour";
    const Picture front = ReadPng(options.input, colour);
    Picture back;
    if (!options.back.empty())
        back = ReadPng(options.back, colour);
    if (options.dpi < 50 || options.dpi > 1200)
        throw std::runtime_error("--dpi takes 50 to 1200");
    if (options.dropOut != 0 && !colour)
        throw std::runtime_error("--dropout needs --mode colour");
    DWORD x = 0;
    DWORD y = 0;
    // Pixels at 300 dpi become 1/1200 inch: 2550 pixels give 10200 units. The 64-bit product
    // cannot overflow.
    DWORD widthUnits = static_cast<DWORD>(std::uint64_t(front.width) * 1200 / kPictureDpi);
    DWORD lengthUnits = static_cast<DWORD>(std::uint64_t(front.height) * 1200 / kPictureDpi);
    if (options.area) {
        x = options.areaX;
        y = options.areaY;
        widthUnits = options.areaWidth;
        lengthUnits = options.areaLength;
        if (widthUnits == 0 || lengthUnits == 0 || x > kFullWidthUnits || lengthUnits > 16800 ||
            y > 16800)
            throw std::runtime_error("--area lies outside the scanner's window");
    }
    // A window too wide is narrowed rather than refused: a 2600-pixel picture gives 10400 units
    // and is cut to 10224. The subtraction cannot wrap, as x is 0 or was checked above; x at the
    // very edge leaves width 0, refused below.
    widthUnits = std::min<DWORD>(widthUnits, kFullWidthUnits - x);
    // Rounds down: 10200 units at 200 dpi give 1700 pixels. WritePng cuts the page's bytes into
    // lines by this width, so it must agree with the scanner's own line length.
    const DWORD width = widthUnits * options.dpi / 1200;
    const DWORD lines = lengthUnits * options.dpi / 1200;
    if (width == 0 || lines == 0)
        throw std::runtime_error("the page is smaller than one pixel at --dpi");

    std::string error;
    if (!simulation.FeedPictures(options.input, options.back, error))
        throw std::runtime_error(error);
    VSInformation record = LowLevelRecord(&simulation, kTransfer);
    // Success is 1 here, while the exec calls answer 0.
    if (exports.setInformation(&record) != 1)
        throw std::runtime_error("the virtual scanner refused the record");

    BYTE setWindow[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, 52, 0};
    BYTE defineScanMode[10] = {0xD6, 0x10, 0, 0, 24, 0};
    const bool duplex = !options.back.empty();
    for (BYTE side = 0; side < (duplex ? 2 : 1); ++side) {
        std::vector<BYTE> window = WindowData(side, options, x, y, widthUnits, lengthUnits);
        Check(exports.execWrite(setWindow, window.data(), 52), "SET WINDOW");
        if (options.rescan) {
            // The re-scan windows repeat the side's window under identifiers 2 (front) and 3
            // (back).
            window[8] = static_cast<BYTE>(side + 2);
            Check(exports.execWrite(setWindow, window.data(), 52), "SET WINDOW (re-scan)");
        }
    }
    std::vector<BYTE> page32(24, 0);
    page32[4] = 0x32;
    page32[6] = duplex ? 2 : 0;
    page32[10] = duplex ? 0x40 : 0;
    page32[13] = duplex ? 1 : 0;
    Check(exports.execWrite(defineScanMode, page32.data(), 24), "DEFINE SCAN MODE");
    if (options.dropOut != 0) {
        std::vector<BYTE> page36(24, 0);
        page36[4] = 0x36;
        page36[11] = static_cast<BYTE>(options.dropOut);
        page36[12] = static_cast<BYTE>(options.dropOut);
        Check(exports.execWrite(defineScanMode, page36.data(), 24), "DEFINE SCAN MODE");
    }
    std::vector<BYTE> page30(24, 0);
    // Sent with or without re-scan, so the setting is stated either way.
    page30[4] = 0x30;
    page30[9] = options.rescan ? 0x08 : 0;
    Check(exports.execWrite(defineScanMode, page30.data(), 24), "DEFINE SCAN MODE");
    BYTE scan[6] = {0x1B, 0, 0, 0, static_cast<BYTE>(duplex ? 2 : 1), 0};
    // The window identifiers to scan; a one-sided scan sends only the first, and byte 4 of the
    // command carries the same count.
    BYTE list[2] = {0, 1};
    Check(exports.execWrite(scan, list, duplex ? 2 : 1), "SCAN");

    for (int side = 0; side < (duplex ? 2 : 1); ++side) {
        if (options.rescan) {
            BYTE rescan[10] = {0xC3, 0, 0, 0, 0, 0, 0, 0, 1, 0};
            BYTE which = static_cast<BYTE>(side);
            Check(exports.execWrite(rescan, &which, 1), "RESCAN");
        }
        std::vector<BYTE> pageBytes;
        std::vector<BYTE> buffer(kTransfer);
        BYTE read[10] = {0x28, 0, 0, 0, 0, 0, 0x10, 0, 0, 0};
        // Full blocks answer 0 and are appended whole; the short last one ends the page. A page of
        // 2500000 bytes takes two full blocks and a third with 402848 bytes, reported as 645728
        // missing.
        for (;;) {
            const int result = exports.execRead(read, buffer.data(), kTransfer);
            if (result == 0) {
                pageBytes.insert(pageBytes.end(), buffer.begin(), buffer.end());
                continue;
            }
            BYTE sense[VS_SENSE_DATA_LENGTH] = {};
            exports.getSense(sense, sizeof sense);
            const DWORD missing = tovex::base::ReadBig32(sense, 3);
            // Only a check condition with the incorrect-length bit set and sense key 0 counts as
            // the end of the page. The limit on the missing count keeps the iterator below inside
            // the buffer; a count equal to the whole block adds nothing.
            if (result != VS_RESULT_CHECK_CONDITION || (sense[2] & 0x20) == 0 ||
                (sense[2] & 0x0F) != 0 || missing > kTransfer)
                throw std::runtime_error("READ failed: " + std::to_string(result) + ", sense key " +
                                         std::to_string(sense[2] & 0x0F) + ", ASC " +
                                         std::to_string(sense[12]));
            pageBytes.insert(pageBytes.end(), buffer.begin(), buffer.end() - missing);
            break;
        }
        const std::string name = side == 0 ? options.output : BackName(options.output);
        WritePng(name, pageBytes, width, options);
        std::printf("%s: %u x %u, %s\n", name.c_str(), static_cast<unsigned>(width),
                    static_cast<unsigned>(lines), options.mode.c_str());
    }
}

}  // namespace vstool
