// One font at one size, read with FreeType: its cell (ascent and descent) and its glyphs,
// rendered one bit per pixel without anti-aliasing, as Windows draws text on a monochrome
// surface.
//
// A positive height asks for the cell height (ascent plus descent), a negative one for the em
// height, 0 for the default of 16 pixels. Scalable fonts take their cell from the Windows
// ascent and descent of the font; a bitmap font uses the size it has nearest to the height.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdi/FontCatalogue.h"

namespace tovex::platform::gdi {

// What CreateFontA asks for.
struct FontRequest {
    int height = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;  // drawn by the text calls, not part of the face
    std::string faceName;    // at most LF_FACESIZE - 1 characters
};

struct Glyph {
    int advance = 0;  // whole pixels
    int left = 0;     // from the pen position to the first column
    int top = 0;      // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    int pitch = 0;                   // bytes per row of `bits`
    std::vector<std::uint8_t> bits;  // rows top first, leftmost pixel in the top bit, 1 = ink

    bool IsInk(int x, int y) const {
        return (bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) +
                     static_cast<std::size_t>(x / 8)] &
                (0x80u >> (x % 8))) != 0;
    }
};

class FontFace {
public:
    static constexpr int kDefaultCellHeight = 16;
    static constexpr int kLargestHeight = 16384;

    // The face that serves the request, or null with the last error set:
    // ERROR_INVALID_PARAMETER for a height beyond kLargestHeight, ERROR_FILE_NOT_FOUND when
    // no font is installed to serve it, ERROR_BAD_FORMAT when its file cannot be read.
    static std::unique_ptr<FontFace> Open(const FontRequest& request);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int Ascent() const { return ascent_; }
    int CellHeight() const { return ascent_ + descent_; }

    // The glyph of one character of the ANSI code page; null with the last error set when
    // the font cannot render it.
    const Glyph* GlyphOf(unsigned char character);
    // The advance of one character in whole pixels, as its glyph has it, without rendering the
    // glyph (measuring a giant font must not draw it); null with the last error set when the
    // font has no answer.
    std::optional<int> AdvanceOf(unsigned char character);

private:
    struct FreeTypeHandles;
    explicit FontFace(std::unique_ptr<FreeTypeHandles> handles);
    bool SetSize(int height);

    std::unique_ptr<FreeTypeHandles> handles_;
    int ascent_ = 0;
    int descent_ = 0;
    std::array<std::unique_ptr<Glyph>, 256> glyphs_;
    std::array<std::optional<int>, 256> advances_;
};

}  // namespace tovex::platform::gdi
