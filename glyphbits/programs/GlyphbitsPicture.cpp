// GlyphbitsPicture: renders a text (and one of Glyphbits.dll's pictures) into the scanner's
// 160 x 32 display picture the way the virtual scanner asks for it, and writes it as a PNG,
// with a copy enlarged four times beside it, for people to look at.
//
//     GlyphbitsPicture "Scanning..." --picture 32511 --output display.png
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Glyphbits.h"

namespace {

// One bit per pixel makes a row of 160 pixels 20 bytes of ink data; the pitch of 40 leaves the
// second half of each row unused. Renderer and PNG writer must agree on this pitch, since both
// find row n at byte n * 40.
constexpr LONG kWidth = 160;
constexpr LONG kHeight = 32;
constexpr LONG kBytesPerLine = 40;
constexpr LONG kPictureGap = 7;
constexpr LONG kCharacterSet = DEFAULT_CHARSET;
constexpr LONG kLargestFont = 16;
constexpr LONG kSmallestFont = 12;
constexpr unsigned kEnlargement = 4;
// The PNG is 8-bit grey, so an ink bit of 1 turns into black and a 0 into white.
constexpr png_byte kInk = 0x00;
constexpr png_byte kBackground = 0xFF;

const char* const kUsage =
    "usage: GlyphbitsPicture TEXT [--picture NUMBER] [--face NAME] [--output FILE.png]\n"
    "Renders TEXT into the scanner's 160 x 32 display picture (font heights 16 down to 12,\n"
    "as the virtual scanner does) after picture NUMBER of Glyphbits.dll (32510 hatched sheet,\n"
    "32511 page entering a scanner, 32513 warning) and writes FILE.png (default display.png)\n"
    "and an enlarged copy FILE-x4.png.\n";

// Only the text has to be given; an empty picture number means the text is drawn alone.
struct Options {
    std::string text;
    std::optional<WORD> picture;
    std::string face = "MS Sans Serif";
    std::filesystem::path output = "display.png";
};

// Accepts a whole decimal number from 1 to 65535, the range a resource number can hold. Zero is
// refused because MAKEINTRESOURCEA(0) is a null pointer, which the renderer reads as no picture.
std::optional<WORD> PictureNumber(const char* text) {
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an older error would
    // otherwise look like a bad number.
    errno = 0;
    const unsigned long number = std::strtoul(text, &end, 10);
    // The end pointer catches both a text without digits ("abc", end still at the start) and
    // trailing characters ("32511x", end at the x).
    if (errno != 0 || end == text || *end != '\0' || number == 0 || number > 0xFFFF)
        return std::nullopt;
    return static_cast<WORD>(number);
}

// Options and text may come in any order, and a repeated option keeps its last value. An empty
// result makes main print the usage.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    // A flag of its own, since an empty TEXT argument is accepted and could not be told from a
    // missing one.
    bool haveText = false;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool hasValue = index + 1 < argc;
        // An option given last, without its value, fails its own test here, is kept from being the
        // text by its leading dashes, and so ends in the refusal below.
        if (argument == "--picture" && hasValue) {
            options.picture = PictureNumber(argv[++index]);
            if (!options.picture)
                return std::nullopt;
        } else if (argument == "--face" && hasValue) {
            options.face = argv[++index];
        } else if (argument == "--output" && hasValue) {
            options.output = argv[++index];
        } else if (!haveText && argument.rfind("--", 0) != 0) {
            options.text = argument;
            haveText = true;
        } else {
            return std::nullopt;
        }
    }
    if (!haveText)
        return std::nullopt;
    return options;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the one-bit rows as a grey PNG, each source pixel becoming a square of scale by scale
// pixels. False means that the file could not be opened, that libpng failed or that the final
// flush failed; a partly written file stays behind.
bool WritePng(const std::filesystem::path& path, const std::vector<BYTE>& rows, unsigned scale) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.string().c_str(), "wb"));
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        // Reached with png null as well, which libpng accepts and ignores.
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const unsigned width = kWidth * scale;
    const unsigned height = kHeight * scale;
    // Created before the jump point, so a jump back from libpng does not skip its destructor; one
    // line's buffer serves for all rows.
    std::vector<png_byte> line(width);
    // libpng reports errors by a long jump; only the structures released below and the file
    // closed by its holder live across it.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < height; ++y) {
        const BYTE* row = &rows[(y / scale) * kBytesPerLine];
        for (unsigned x = 0; x < width; ++x) {
            const unsigned column = x / scale;
            // The leftmost pixel is the top bit of its byte: column 9 is byte 1, mask 0x80 >> 1 =
            // 0x40.
            const bool ink = (row[column / 8] & (0x80u >> (column % 8))) != 0;
            line[x] = ink ? kInk : kBackground;
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Data may still sit in the stream's buffer, and the holder's fclose result is not looked at,
    // so a full disk has to show here.
    return std::fflush(file.get()) == 0;
}

// Keeps folder and extension: out/display.png becomes out/display-x4.png.
std::filesystem::path EnlargedName(const std::filesystem::path& output) {
    std::filesystem::path enlarged = output;
    enlarged.replace_filename(output.stem().string() + "-x4" + output.extension().string());
    return enlarged;
}

}  // namespace

// Exit codes: 1 for bad arguments, 2 when the library cannot be used or rendering fails, 3 when a
// PNG cannot be written.
int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const HMODULE library = LoadLibraryA("Glyphbits.dll");
    // Through void (*)(), which matches any function type.
    const FARPROC entry =
        library != nullptr ? GetProcAddress(library, "GlyphbitsIndirect") : nullptr;
    const auto render =
        reinterpret_cast<GLYPHBITSINDIRECTPROC>(reinterpret_cast<void (*)()>(entry));
    if (render == nullptr) {
        std::fprintf(stderr, "GlyphbitsPicture: cannot load Glyphbits.dll (error %u)\n",
                     static_cast<unsigned>(GetLastError()));
        return 2;
    }
    std::vector<BYTE> rows(static_cast<std::size_t>(kBytesPerLine * kHeight), 0);
    // Starts as truncated so that the loop is entered; after that only a truncated result leads to
    // the next smaller font, while success or an error ends it.
    DWORD result = GLYPHBITS_TEXT_TRUNCATED;
    LONG fontHeight = kLargestFont;
    for (; fontHeight >= kSmallestFont && result == GLYPHBITS_TEXT_TRUNCATED; --fontHeight) {
        // hInstance stays 0, so the picture comes from the library itself, and bUpdateHeight stays
        // 0, so the record's height is not written back.
        GlyphbitsParams request{};
        request.cbSize = GLYPHBITS_PARAMS_SIZE_FULL;
        request.lpszBitmap = options->picture ? MAKEINTRESOURCEA(*options->picture) : nullptr;
        request.lpBits = rows.data();
        request.lpszText = options->text.c_str();
        request.lpszFace = options->face.c_str();
        request.nCharSet = kCharacterSet;
        request.nFontHeight = fontHeight;
        request.nWidth = kWidth;
        request.nHeight = kHeight;
        request.nBytesPerLine = kBytesPerLine;
        request.nBitmapSpace = kPictureGap;
        result = render(&request);
    }
    // A text still cut at the smallest font is not an error: the rows hold the lines that fitted,
    // and they are written out.
    if (result != 0 && result != GLYPHBITS_TEXT_TRUNCATED) {
        std::fprintf(stderr, "GlyphbitsPicture: rendering failed with %u\n",
                     static_cast<unsigned>(result));
        return 2;
    }
    // The loop lowers the height once more after its last attempt: a fit at 14 leaves 13, and no
    // fit at all leaves 11 after trying 12.
    const LONG usedHeight = fontHeight + 1;
    const auto enlarged = EnlargedName(options->output);
    if (!WritePng(options->output, rows, 1) || !WritePng(enlarged, rows, kEnlargement)) {
        std::fprintf(stderr, "GlyphbitsPicture: cannot write %s: %s\n",
                     options->output.string().c_str(), std::strerror(errno));
        return 3;
    }
    std::fprintf(stderr, "GlyphbitsPicture: font height %d%s; wrote %s and %s\n",
                 static_cast<int>(usedHeight),
                 result == GLYPHBITS_TEXT_TRUNCATED ? " (the text does not fit: cut)" : "",
                 options->output.string().c_str(), enlarged.string().c_str());
    FreeLibrary(library);
    return 0;
}
