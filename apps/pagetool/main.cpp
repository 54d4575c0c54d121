// pagetool: runs one of the driver's image-library wrappers over a PNG into a PNG.
//
//   pagetool COMMAND INPUT.png OUTPUT.png [--mode N] [--angle DEGREES] [--dpi N]
//
// Commands: deskew (Skevrin through CRemSlant), median (CMedian), binarise (CBinalise; --mode 0
// threshold at 128, 1 error diffusion, 8 text), autosize (the sheet's content through
// CDetectWidth, cut out with CClipImage), holes (punch holes through CDeleteHole), rotate
// (CPivolt, --angle 90 by default, clockwise), jpeg (the page encoded by QorJpgDC at quality 75
// through CJpgDCEncoder and decoded again through CJpgDCDecoder; the coded size is printed). The
// libraries are loaded as the driver loads them, from the maker's shared folder (tovexinstall lays
// them there). A colour PNG is worked on in colour where the wrapper takes colour, otherwise as
// grey. Exit code 0 done, 1 the library or a file failed, 2 a bad command line.
#include <png.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/jpeg/CJpgDCFilter.h"
#include "imaging/wrappers/others/CDeleteHole.h"
#include "imaging/wrappers/others/CPivolt.h"
#include "imaging/wrappers/others/CRemSlant.h"
#include "imaging/wrappers/qorip/CBinalise.h"
#include "imaging/wrappers/qorip/CDetectWidth.h"
#include "imaging/wrappers/qorip/CLineBlockFilter.h"
#include "imaging/wrappers/qorip/CSimpleFilters.h"

namespace {

const char* const kUsage =
    "usage: pagetool COMMAND INPUT.png OUTPUT.png [--mode N] [--angle DEGREES] [--dpi N]\n"
    "  COMMAND: deskew, median, binarise (--mode 0, 1 or 8), autosize, holes,\n"
    "           rotate (--angle, default 90, clockwise), jpeg\n";

struct UsageError {
    std::string text;
};

struct Options {
    std::string command;
    std::string input;
    std::string output;
    LONG mode = 0;
    double angle = 90.0;
    LONG dpi = 300;
};

LONG Number(const char* text, const char* option) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -100000 || value > 100000)
        throw UsageError{std::string(option) + " needs a number"};
    return static_cast<LONG>(value);
}

Options Parse(int argc, char** argv) {
    Options options;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--mode" || argument == "--angle" || argument == "--dpi") {
            if (i + 1 >= argc)
                throw UsageError{argument + " needs a value"};
            const LONG value = Number(argv[++i], argument.c_str());
            if (argument == "--mode")
                options.mode = value;
            else if (argument == "--angle")
                options.angle = value;
            else if (value < 1 || value > 2400)
                throw UsageError{"--dpi takes 1 to 2400"};
            else
                options.dpi = value;
        } else if (argument.rfind("--", 0) == 0) {
            throw UsageError{"unknown option: " + argument};
        } else {
            words.push_back(argument);
        }
    }
    if (words.size() != 3)
        throw UsageError{"a command, an input and an output are needed"};
    options.command = words[0];
    options.input = words[1];
    options.output = words[2];
    const char* const commands[] = {"deskew", "median", "binarise", "autosize",
                                    "holes",  "rotate", "jpeg"};
    bool known = false;
    for (const char* command : commands)
        known = known || options.command == command;
    if (!known)
        throw UsageError{"unknown command: " + options.command};
    if (options.command == "binarise" && options.mode != 0 && options.mode != 1 &&
        options.mode != 8)
        throw UsageError{"--mode takes 0, 1 or 8"};
    return options;
}

// A picture read from a PNG into an image of the driver's kind (8-bit grey or RGB, lines on 4
// bytes); null when the file cannot be read.
std::unique_ptr<CImageInfo> ReadPng(const std::string& path, bool allowColour, LONG dpi) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return nullptr;
    const bool colour = allowColour && (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    if (image.width < 1 || image.height < 1 || image.width > 30000 || image.height > 30000) {
        png_image_free(&image);
        return nullptr;
    }
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    const LONG samples = colour ? 3 : 1;
    auto picture = std::make_unique<CImageInfo>(
        static_cast<LONG>(image.width), static_cast<LONG>(image.height), 8, samples, PIXEL_ORDER);
    picture->SetResolution(dpi, dpi);
    const std::size_t row = static_cast<std::size_t>(image.width) * samples;
    for (png_uint_32 y = 0; y < image.height; ++y)
        std::memcpy(picture->GetPtr() + static_cast<std::size_t>(picture->Sync()) * y,
                    pixels.data() + row * y, row);
    return picture;
}

// Writes 1-bit (1 white, or 1 black when the image is marked negative), 8-bit grey or RGB
// images; false when the file cannot be written.
bool WritePng(const std::string& path, const CImageInfo& picture) {
    const bool bits = picture.Bps() == 1;
    const LONG samples = bits ? 1 : picture.Spp();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width());
    image.height = static_cast<png_uint_32>(picture.Height());
    image.format = samples == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    const std::size_t row = static_cast<std::size_t>(picture.Width()) * samples;
    std::vector<png_byte> pixels(row * image.height);
    for (LONG y = 0; y < picture.Height(); ++y) {
        const BYTE* line = picture.GetPtr() + static_cast<std::size_t>(picture.Sync()) * y;
        png_byte* out = pixels.data() + row * y;
        if (!bits) {
            std::memcpy(out, line, row);
            continue;
        }
        const png_byte set = picture.IsNegative() ? 0 : 255;
        for (LONG x = 0; x < picture.Width(); ++x)
            out[x] = (line[x / 8] & (0x80 >> (x % 8))) != 0 ? set : 255 - set;
    }
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// An empty image of the source's kind and resolution, `width` × `height`.
std::unique_ptr<CImageInfo> Blank(const CImageInfo& source, LONG width, LONG height, LONG bits = 8,
                                  LONG samples = 0) {
    auto image = std::make_unique<CImageInfo>(width, height, bits,
                                              samples != 0 ? samples : source.Spp(), PIXEL_ORDER);
    image->SetResolution(source.XResolution(), source.YResolution());
    return image;
}

// An 8 x 8 grey JPEG: the coder encodes the owner's image when an image has been decoded, so the
// encoder is started by feeding it this one.
const BYTE kStarter[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06, 0x05, 0x08,
    0x07, 0x07, 0x07, 0x09, 0x09, 0x08, 0x0A, 0x0C, 0x14, 0x0D, 0x0C, 0x0B, 0x0B, 0x0C, 0x19, 0x12,
    0x13, 0x0F, 0x14, 0x1D, 0x1A, 0x1F, 0x1E, 0x1D, 0x1A, 0x1C, 0x1C, 0x20, 0x24, 0x2E, 0x27, 0x20,
    0x22, 0x2C, 0x23, 0x1C, 0x1C, 0x28, 0x37, 0x29, 0x2C, 0x30, 0x31, 0x34, 0x34, 0x34, 0x1F, 0x27,
    0x39, 0x3D, 0x38, 0x32, 0x3C, 0x2E, 0x33, 0x34, 0x32, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08,
    0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00, 0x14,
    0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x3F, 0xFF, 0xD9};

// The page through JPEG and back.
std::unique_ptr<CImageInfo> JpegRoundTrip(const CImageInfo& page) {
    CJpgDCEncoder encoder(page.Width(), page.Height(), 8, page.Spp());
    encoder.m_Image.SetResolution(page.XResolution(), page.YResolution());
    const std::size_t row = static_cast<std::size_t>(page.Width()) * page.Spp();
    for (LONG y = 0; y < page.Height(); ++y)
        std::memcpy(encoder.m_Image.GetPtr() + static_cast<std::size_t>(encoder.m_Image.Sync()) * y,
                    page.GetPtr() + static_cast<std::size_t>(page.Sync()) * y, row);
    encoder.Feed(kStarter, static_cast<LONG>(sizeof kStarter));
    encoder.EndOfStream();
    const DWORD size = encoder.m_Output.GetSize();
    std::vector<BYTE> coded(size);
    encoder.m_Output.SetPointer(0, nullptr, 0);
    encoder.m_Output.Read(coded.data(), size);
    std::printf("jpeg: %u bytes\n", static_cast<unsigned>(size));
    CJpgDCDecoder decoder;
    decoder.Feed(coded.data(), static_cast<LONG>(coded.size()));
    std::unique_ptr<CImageInfo> decoded(decoder.TakeImage());
    if (!decoded)
        throw PIX_ERR_PARAM;
    return decoded;
}

// The command's result; throws the driver's codes as its wrappers do.
std::unique_ptr<CImageInfo> Run(const Options& options, CImageInfo& page) {
    if (options.command == "median") {
        CMedian median;
        auto out = Blank(page, page.Width(), page.Height());
        median.IpFunc(*out, page);
        return out;
    }
    if (options.command == "binarise") {
        CBinalise binarise(options.mode, 128, -1);
        auto out = Blank(page, page.Width(), page.Height(), 1, 1);
        binarise.IpFunc(*out, page);
        out->MarkNegative(true);  // the library's ink is 1
        return out;
    }
    if (options.command == "autosize") {
        CDetectWidth detect(true);
        detect.SetFallbackRect(0, 0, page.Width(), page.Height());
        detect.Detect(page.GetInfo());
        const DetectRect found = detect.m_Result;
        std::printf("content x %d y %d width %d height %d\n", static_cast<int>(found.x),
                    static_cast<int>(found.y), static_cast<int>(found.width),
                    static_cast<int>(found.height));
        CClipImage clip;
        clip.SetClipOrigin(0, 0);
        clip.SetClipRect(found.x, found.y, found.width, found.height);
        auto out = Blank(page, found.width, found.height);
        clip.IpFunc(*out, page);
        return out;
    }
    if (options.command == "deskew") {
        CRemSlant deskew;
        deskew.SetSlantMode(page, false);
        auto out = Blank(page, page.Width(), page.Height());
        const LONG result = deskew.IpFunc(*out, page);
        std::printf("slant %.2f degrees (answer %d)\n", deskew.GetSlant(),
                    static_cast<int>(result));
        return out;
    }
    if (options.command == "jpeg")
        return JpegRoundTrip(page);
    if (options.command == "holes") {
        CDeleteHole holes(page.XResolution(), page.YResolution());
        const LONG result = holes.IpFunc(page, 0);
        std::printf("holes: answer %d\n", static_cast<int>(result));
        return std::make_unique<CImageInfo>(*page.GetInfo(), true);
    }
    // rotate: a quarter or three quarters turn exchanges the sides.
    CPivolt rotate;
    rotate.SetAngle(options.angle);
    const long quarter = std::lround(options.angle / 90.0);
    const bool turned = std::abs(options.angle - 90.0 * quarter) < 1e-9 && quarter % 2 != 0;
    auto out =
        Blank(page, turned ? page.Height() : page.Width(), turned ? page.Width() : page.Height());
    rotate.IpFunc(*out, page);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = Parse(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "pagetool: %s\n%s", error.text.c_str(), kUsage);
        return 2;
    }
    const bool colour = options.command == "median" || options.command == "rotate" ||
                        options.command == "deskew" || options.command == "autosize" ||
                        options.command == "jpeg";
    std::unique_ptr<CImageInfo> page = ReadPng(options.input, colour, options.dpi);
    if (!page) {
        std::fprintf(stderr, "pagetool: cannot read %s as a PNG picture\n", options.input.c_str());
        return 1;
    }
    std::unique_ptr<CImageInfo> result;
    try {
        result = Run(options, *page);
    } catch (LONG code) {
        std::fprintf(stderr, "pagetool: %s failed with %d\n", options.command.c_str(),
                     static_cast<int>(code));
        return 1;
    } catch (...) {
        std::fprintf(stderr, "pagetool: %s failed\n", options.command.c_str());
        return 1;
    }
    if (!WritePng(options.output, *result)) {
        std::fprintf(stderr, "pagetool: cannot write %s\n", options.output.c_str());
        return 1;
    }
    return 0;
}
