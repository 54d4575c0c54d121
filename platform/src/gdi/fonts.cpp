// Fonts and text: CreateFontA, SetTextCharacterExtra, GetTextExtentPoint32A and TextOutA.
//
// A font is opened when it is made, so a face that no installed font serves fails there. Text
// is in the ANSI code page, one byte a character. An extent is the sum of the characters'
// advances (whole pixels) plus the character extra after every character, and its height is
// the font's cell. TextOutA draws black text on an opaque white box of that extent, its
// top-left corner at (x, y).
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "gdi/GdiObjects.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

namespace {

constexpr int kExtraFailure = std::numeric_limits<int>::min();  // 0x80000000

// Called with the font's glyph lock held. The width of the text, or nothing with the last
// error set.
std::optional<std::int64_t> TextWidth(FontFace& face, LPCSTR text, int count, int extra) {
    std::int64_t width = 0;
    for (int index = 0; index < count; ++index) {
        const std::optional<int> advance = face.AdvanceOf(static_cast<unsigned char>(text[index]));
        if (!advance)
            return std::nullopt;
        width += *advance + extra;
    }
    return width;
}

void DrawGlyph(MonoBitmap& target, const Glyph& glyph, std::int64_t penX, std::int64_t baseline) {
    const std::int64_t left = penX + glyph.left;
    const std::int64_t top = baseline - glyph.top;
    for (int row = 0; row < glyph.rows; ++row) {
        const std::int64_t y = top + row;
        if (y < 0 || y >= target.Height())
            continue;
        for (int column = 0; column < glyph.width; ++column) {
            const std::int64_t x = left + column;
            if (x >= 0 && x < target.Width() && glyph.IsInk(column, row))
                target.SetWhite(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), false);
        }
    }
}

}  // namespace

HFONT WINAPI CreateFontA(int cHeight, int, int, int, int cWeight, DWORD bItalic, DWORD bUnderline,
                         DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR pszFaceName) try {
    FontRequest request;
    request.height = cHeight;
    request.weight = cWeight;
    request.italic = bItalic != 0;
    request.underline = bUnderline != 0;
    // Windows keeps LF_FACESIZE - 1 characters of the name.
    if (pszFaceName != nullptr)
        request.faceName.assign(pszFaceName, strnlen(pszFaceName, LF_FACESIZE - 1));
    auto face = FontFace::Open(request);
    if (!face)
        return nullptr;
    auto font = std::make_shared<FontObject>(std::move(request), std::move(face));
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    return static_cast<HFONT>(table.Add(std::move(font)));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HFONT>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto surface = table.Find<SurfaceObject>(hdc, ObjectKind::Surface);
    if (!surface)
        return FailWith(ERROR_INVALID_HANDLE, kExtraFailure);
    const int previous = surface->characterExtra;
    surface->characterExtra = extra;
    return previous;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
    std::shared_ptr<FontObject> font;
    int characterExtra = 0;
    if (!FontOfSurface(hdc, font, characterExtra))
        return FALSE;
    if (c < 0 || (c > 0 && lpString == nullptr) || psizl == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(font->glyphLock);
    FontFace* face = font->Face();
    if (face == nullptr)
        return FALSE;
    const auto width = TextWidth(*face, lpString, c, characterExtra);
    if (!width)
        return FALSE;
    if (*width < std::numeric_limits<LONG>::min() || *width > std::numeric_limits<LONG>::max())
        return FailWith(ERROR_ARITHMETIC_OVERFLOW);
    psizl->cx = static_cast<LONG>(*width);
    psizl->cy = face->CellHeight();
    return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) try {
    if (c < 0 || (c > 0 && lpString == nullptr))
        return FailWith(ERROR_INVALID_PARAMETER);
    bool handled = false;
    const bool drawn = ColourTextOut(hdc, x, y, lpString, c, -1, handled);
    if (handled)
        return drawn ? TRUE : FALSE;
    const auto state = StateOfSurface(hdc);
    if (!state)
        return FALSE;
    if (c < 0 || (c > 0 && lpString == nullptr))
        return FailWith(ERROR_INVALID_PARAMETER);
    std::scoped_lock lock(state->font->glyphLock, state->bitmap->pixelLock);
    FontFace* face = state->font->Face();
    if (face == nullptr)
        return FALSE;
    const auto width = TextWidth(*face, lpString, c, state->characterExtra);
    if (!width)
        return FALSE;
    MonoBitmap& target = state->bitmap->pixels;
    // The opaque background: white behind the whole extent.
    target.FillRectangle(x, y, x + *width, std::int64_t{y} + face->CellHeight(), true);
    std::int64_t penX = x;
    const std::int64_t baseline = std::int64_t{y} + face->Ascent();
    for (int index = 0; index < c; ++index) {
        // The width took the advances alone: a glyph that cannot be rendered fails here.
        const Glyph* glyph = face->GlyphOf(static_cast<unsigned char>(lpString[index]));
        if (glyph == nullptr)
            return FALSE;
        DrawGlyph(target, *glyph, penX, baseline);
        penX += glyph->advance + state->characterExtra;
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)
