// One font at one size, read with FreeType. Each face has its own FreeType library, so that
// faces used by different threads share nothing.
#include "gdi/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <cmath>
#include <cstdlib>
#include <limits>

#include "system/CallFailure.h"
#include "text/AnsiCodePage.h"
#include "winerror.h"

namespace tovex::platform::gdi {

struct FontFace::FreeTypeHandles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeHandles() {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

namespace {

constexpr int kFractionBits = 6;  // FreeType's 26.6 fixed point

long RoundedPixels(FT_Pos position) {
    return (position + (1 << (kFractionBits - 1))) >> kFractionBits;
}

long RoundedDivision(long long numerator, long long denominator) {
    return static_cast<long>(std::llround(static_cast<double>(numerator) / denominator));
}

// The font's own ascent and descent in font units, as Windows measures its cell.
std::pair<long, long> DesignCell(FT_Face face) {
    const auto* metrics = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (metrics != nullptr && metrics->usWinAscent + metrics->usWinDescent > 0)
        return {metrics->usWinAscent, metrics->usWinDescent};
    return {face->ascender, -static_cast<long>(face->descender)};
}

}  // namespace

FontFace::FontFace(std::unique_ptr<FreeTypeHandles> handles) : handles_(std::move(handles)) {}

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const FontRequest& request) {
    if (request.height < -kLargestHeight || request.height > kLargestHeight)
        return FailWith<std::unique_ptr<FontFace>>(ERROR_INVALID_PARAMETER);
    const auto file = FontCatalogue::Find(request.faceName, request.weight, request.italic);
    if (!file)
        return FailWith<std::unique_ptr<FontFace>>(ERROR_FILE_NOT_FOUND);
    auto handles = std::make_unique<FreeTypeHandles>();
    if (FT_Init_FreeType(&handles->library) != 0)
        return FailWith<std::unique_ptr<FontFace>>(ERROR_NOT_ENOUGH_MEMORY);
    if (FT_New_Face(handles->library, file->file.c_str(), file->faceIndex, &handles->face) != 0)
        return FailWith<std::unique_ptr<FontFace>>(ERROR_BAD_FORMAT);
    std::unique_ptr<FontFace> face(new FontFace(std::move(handles)));
    const int height = request.height != 0 ? request.height : kDefaultCellHeight;
    if (!face->SetSize(height))
        return FailWith<std::unique_ptr<FontFace>>(ERROR_BAD_FORMAT);
    return face;
}

bool FontFace::SetSize(int height) {
    FT_Face face = handles_->face;
    const long wanted = std::labs(height);
    if (!FT_IS_SCALABLE(face)) {
        // A bitmap font: the size nearest to the height asked for.
        if (face->num_fixed_sizes <= 0)
            return false;
        int nearest = 0;
        for (int index = 1; index < face->num_fixed_sizes; ++index) {
            if (std::labs(face->available_sizes[index].height - wanted) <
                std::labs(face->available_sizes[nearest].height - wanted))
                nearest = index;
        }
        if (FT_Select_Size(face, nearest) != 0)
            return false;
        ascent_ = static_cast<int>(RoundedPixels(face->size->metrics.ascender));
        descent_ = static_cast<int>(RoundedPixels(-face->size->metrics.descender));
        return true;
    }
    const auto [designAscent, designDescent] = DesignCell(face);
    const long designCell = designAscent + designDescent;
    if (designCell <= 0 || face->units_per_EM == 0)
        return false;
    long em = 0;
    if (height > 0) {
        // The cell is exactly the height; the em follows from the font's proportions.
        em = RoundedDivision(static_cast<long long>(wanted) * face->units_per_EM, designCell);
        ascent_ = static_cast<int>(
            RoundedDivision(static_cast<long long>(wanted) * designAscent, designCell));
        descent_ = static_cast<int>(wanted) - ascent_;
    } else {
        em = wanted;
        ascent_ = static_cast<int>(
            RoundedDivision(static_cast<long long>(em) * designAscent, face->units_per_EM));
        descent_ = static_cast<int>(
            RoundedDivision(static_cast<long long>(em) * designDescent, face->units_per_EM));
    }
    return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(em, 1L))) == 0;
}

std::optional<int> FontFace::AdvanceOf(unsigned char character) {
    if (glyphs_[character])
        return glyphs_[character]->advance;
    if (advances_[character])
        return advances_[character];
    FT_Face face = handles_->face;
    const FT_UInt index = FT_Get_Char_Index(face, AnsiCodePage::ToUnicode(character));
    // The same hinting as the rendered glyph's, so the same advance; scaled advances come in
    // 16.16 units, the glyph slot's in 26.6.
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, index, FT_LOAD_TARGET_MONO, &advance) != 0)
        return FailWith<std::optional<int>>(ERROR_INVALID_DATA);
    advances_[character] = static_cast<int>(RoundedPixels(advance >> 10));
    return advances_[character];
}

const Glyph* FontFace::GlyphOf(unsigned char character) {
    if (glyphs_[character])
        return glyphs_[character].get();
    FT_Face face = handles_->face;
    const FT_UInt index = FT_Get_Char_Index(face, AnsiCodePage::ToUnicode(character));
    // A character the font lacks shows the font's missing-character glyph (index 0).
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return FailWith<const Glyph*>(ERROR_INVALID_DATA);
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    auto glyph = std::make_unique<Glyph>();
    glyph->advance = static_cast<int>(RoundedPixels(slot->advance.x));
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->width = static_cast<int>(bitmap.width);
    glyph->rows = static_cast<int>(bitmap.rows);
    glyph->pitch = (glyph->width + 7) / 8;
    glyph->bits.assign(static_cast<std::size_t>(glyph->pitch) * bitmap.rows, 0);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* source =
            bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            // Monochrome rendering gives one bit per pixel; a font with grey bitmaps of its
            // own is cut at half intensity, and colour bitmaps show nothing.
            bool ink = false;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                ink = (source[column / 8] & (0x80u >> (column % 8))) != 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                ink = source[column] >= 128;
            if (ink)
                glyph->bits[row * static_cast<unsigned>(glyph->pitch) + column / 8] |=
                    static_cast<std::uint8_t>(0x80u >> (column % 8));
        }
    }
    glyphs_[character] = std::move(glyph);
    return glyphs_[character].get();
}

}  // namespace tovex::platform::gdi
