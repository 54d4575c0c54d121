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
#include "tovex/SystemErrorText.h"

namespace {

// Draws a text, with an optional picture before it, into a 1-bit raster and saves that raster as
// two greyscale PNG files. The command line is parsed and converted to the system code page first,
// so bad input ends the program before the library is loaded. The rendering function is then
// called with shrinking font heights until the text fits or the smallest height has been tried.
// The same rows go to WritePng twice, at scale 1 and at scale 4. Each stage has its own exit code.
constexpr LONG kWidth = 160;
constexpr LONG kHeight = 32;
// 160 pixels take 20 bytes, so WritePng reads the first half of each 40-byte line and skips the
// rest.
constexpr LONG kBytesPerLine = 40;
constexpr LONG kPictureGap = 7;
constexpr LONG kCharacterSet = DEFAULT_CHARSET;
constexpr LONG kLargestFont = 16;
constexpr LONG kSmallestFont = 12;
constexpr unsigned kEnlargement = 4;
constexpr png_byte kInk = 0x00;
constexpr png_byte kBackground = 0xFF;

const char* const kUsage =
    "usage: GlyphbitsPicture TEXT [--picture NUMBER] [--face NAME] [--output FILE.png]\n"
    "Renders TEXT into the scanner's 160 x 32 display picture (font heights 16 down to 12,\n"
    "as the virtual scanner does) after picture NUMBER of Glyphbits.dll (32510 hatched sheet,\n"
    "32511 page entering a scanner, 32513 warning) and writes FILE.png (default display.png)\n"
    "and an enlarged copy FILE-x4.png. TEXT and NAME are UTF-8; each character must be one\n"
    "of the system code page. Exit codes: 0 written, 1 usage, 2 rendering, 3 file.\n";

// While parsing, text and face hold the arguments as given; ParseOptions converts both to the
// system code page before it returns them.
struct Options {
    std::string text;
    std::optional<WORD> picture;
    std::string face = "MS Sans Serif";
    std::filesystem::path output = "display.png";
};

// A command line the program cannot follow; the text says why.
struct BadCommandLine {
    std::string text;
};

// The pictures of Glyphbits.dll itself.
constexpr WORD kPictures[] = {GLYPHBITS_PICTURE_HATCHED_SHEET, GLYPHBITS_PICTURE_PAGE_ENTERING,
                              GLYPHBITS_PICTURE_WARNING};

WORD PictureNumber(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    // strtoul by itself would accept leading blanks and a sign, and would turn "-1" into a huge
    // value, so the text must be digits only. errno catches numbers too large for unsigned long.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || errno != 0 ||
        *end != '\0' || number == 0 || number > 0xFFFF)
        throw BadCommandLine{"--picture needs a number from 1 to 65535, not \"" + text + "\""};
    for (const WORD picture : kPictures) {
        if (picture == number)
            return picture;
    }
    throw BadCommandLine{"Glyphbits.dll has no picture " + text +
                         " (32510 hatched sheet, 32511 page entering a scanner, 32513 warning)"};
}

// The command line's UTF-8 text in the system code page, which the renderer takes; a
// character the code page lacks is refused rather than drawn as something else.
std::string InSystemCodePage(const std::string& text, const char* what) {
    if (text.empty())
        return text;
    // The length -1 makes the conversion include the terminating null, so valid text gives at
    // least 1. MB_ERR_INVALID_CHARS turns malformed UTF-8 into a failure instead of replacement
    // characters.
    const int wideLength =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
    if (wideLength <= 0)
        throw BadCommandLine{std::string("the ") + what + " is not UTF-8 text"};
    std::vector<WCHAR> wide(static_cast<std::size_t>(wideLength));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, wide.data(), wideLength);
    BOOL lacking = FALSE;
    // WC_NO_BEST_FIT_CHARS stops Windows from choosing a similar-looking character, so a missing
    // one sets the lacking flag and is refused below.
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), -1, nullptr,
                                           0, nullptr, &lacking);
    std::vector<char> narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), -1, narrow.data(), length,
                            nullptr, &lacking);
    if (length <= 0 || lacking)
        throw BadCommandLine{std::string("the ") + what + " \"" + text +
                             "\" has a character the system code page does not have"};
    // The buffer ends with the converted null, which ends the returned string too.
    return narrow.data();
}

// The options; nothing when --help asks for the usage.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    // A flag rather than a test for empty text, so that an explicit "" counts as the text.
    bool haveText = false;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool hasValue = index + 1 < argc;
        // Help ends parsing at once: later arguments are not looked at, but an error in an earlier
        // one has already been thrown.
        if (argument == "-h" || argument == "--help") {
            return std::nullopt;
        } else if (argument == "--picture" || argument == "--face" || argument == "--output") {
            if (!hasValue)
                throw BadCommandLine{argument + " needs a value"};
            // The next argument is the value whatever it looks like: "--face --help" sets the face
            // to "--help". A repeated option replaces the earlier value.
            const std::string value = argv[++index];
            if (argument == "--picture")
                options.picture = PictureNumber(value);
            else if (argument == "--face")
                options.face = value;
            else
                options.output = value;
        } else if (argument.rfind("--", 0) == 0) {
            // Only a double dash marks an unknown option, so "-5" is taken as the text.
            throw BadCommandLine{"unknown option " + argument};
        } else if (haveText) {
            throw BadCommandLine{"one text only: \"" + argument + "\" is a second"};
        } else {
            options.text = argument;
            haveText = true;
        }
    }
    if (!haveText)
        throw BadCommandLine{"no text given"};
    // Done after the loop, so the default face name passes through the same conversion as a given
    // one.
    options.text = InSystemCodePage(options.text, "text");
    options.face = InSystemCodePage(options.face, "face name");
    return options;
}

// The system's text of a Windows error code (the renderer answers those too).
std::string SystemText(DWORD error) {
    const std::string text = tovex::base::SystemErrorText(error);
    return text.empty() ? "unknown error" : text;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool WritePng(const std::filesystem::path& path, const std::vector<BYTE>& rows, unsigned scale) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.string().c_str(), "wb"));
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers the failure of either allocation; png_destroy_write_struct accepts a null png
    // pointer.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const unsigned width = kWidth * scale;
    const unsigned height = kHeight * scale;
    // Built before setjmp, so an error jump does not skip its destructor: the return in the error
    // branch still frees it.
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
        // Each source row is repeated scale times. At scale 4, y = 37 gives row 9, which starts at
        // byte 360.
        const BYTE* row = &rows[(y / scale) * kBytesPerLine];
        for (unsigned x = 0; x < width; ++x) {
            const unsigned column = x / scale;
            // The leftmost pixel is the highest bit. At scale 4, x = 37 gives column 9: byte 1,
            // mask 0x40.
            const bool ink = (row[column / 8] & (0x80u >> (column % 8))) != 0;
            line[x] = ink ? kInk : kBackground;
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // FileCloser drops the result of fclose, so buffered data is flushed here, where a full disk
    // can still be reported.
    return std::fflush(file.get()) == 0;
}

// Keeps the directory: "out/display.png" becomes "out/display-x4.png", and a name without an
// extension just gains "-x4".
std::filesystem::path EnlargedName(const std::filesystem::path& output) {
    std::filesystem::path enlarged = output;
    enlarged.replace_filename(output.stem().string() + "-x4" + output.extension().string());
    return enlarged;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Options> options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const BadCommandLine& bad) {
        std::fprintf(stderr, "GlyphbitsPicture: %s\n%s", bad.text.c_str(), kUsage);
        return 1;
    }
    if (!options) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const HMODULE library = LoadLibraryA("Glyphbits.dll");
    // Through void (*)(), which matches any function type.
    const FARPROC entry =
        library != nullptr ? GetProcAddress(library, "GlyphbitsIndirect") : nullptr;
    const auto render =
        reinterpret_cast<GLYPHBITSINDIRECTPROC>(reinterpret_cast<void (*)()>(entry));
    // A null here means that either the library or its entry point was not found. GetLastError is
    // read before any other call can change it.
    if (render == nullptr) {
        const DWORD error = GetLastError();
        std::fprintf(stderr, "GlyphbitsPicture: cannot load Glyphbits.dll: %s (error %u)\n",
                     SystemText(error).c_str(), static_cast<unsigned>(error));
        return 2;
    }
    std::vector<BYTE> rows(static_cast<std::size_t>(kBytesPerLine * kHeight), 0);
    // Starting as "truncated" lets the loop make its first attempt.
    DWORD result = GLYPHBITS_TEXT_TRUNCATED;
    LONG fontHeight = kLargestFont;
    // Tries heights 16, 15, 14, 13 and 12, and stops at the first result other than truncation, be
    // it success or an error. All attempts draw into the same rows.
    for (; fontHeight >= kSmallestFont && result == GLYPHBITS_TEXT_TRUNCATED; --fontHeight) {
        GlyphbitsParams request{};
        request.cbSize = GLYPHBITS_PARAMS_SIZE_FULL;
        // The picture is passed as a resource number in pointer form; null asks for text alone.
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
    // Truncation at the smallest height is not an error: the cut picture is still written, and the
    // closing message says so.
    if (result != 0 && result != GLYPHBITS_TEXT_TRUNCATED) {
        std::fprintf(stderr, "GlyphbitsPicture: rendering failed: %s (%u)\n",
                     SystemText(result).c_str(), static_cast<unsigned>(result));
        return 2;
    }
    // The loop lowers the height once more after the last attempt. A fit at 14 leaves 13, and five
    // truncations leave 11, so adding 1 gives the height used.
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
