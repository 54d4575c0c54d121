// Text in colour and the measures of fonts: TextOutA on windows' surfaces and DIB sections
// (the text colour, an opaque or transparent background, underlines), DrawTextA with its
// alignment, word breaks and '&' prefixes, GetTextMetricsA, CreateFontIndirectA, MulDiv and
// GetDeviceCaps. Glyphs are the FreeType faces' one-bit glyphs, cached per face.
#include <algorithm>
#include <cstring>
#include <optional>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/GdiObjects.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winbase.h"
#include "winerror.h"
#include "wingdi.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

namespace {

// Called with the font's glyph lock held.
std::int64_t WidthOf(FontFace& face, const char* text, int count, int extra) {
    // A character the face has no advance for adds nothing, not even `extra`. Going through
    // unsigned char keeps codes from 128 up positive where char is signed.
    std::int64_t width = 0;
    for (int i = 0; i < count; ++i) {
        if (const std::optional<int> advance = face.AdvanceOf(static_cast<unsigned char>(text[i])))
            width += *advance + extra;
    }
    return width;
}

// The surface's font measures, with its glyph lock held by the caller's scope.
struct Measures {
    int cell = 0;
    int ascent = 0;
};

// A line of DrawTextA: its characters without prefixes and the one to underline.
struct TextLine {
    std::string text;
    // An index into `text` after the prefixes are gone, not into the caller's string. -1 matches
    // no index in ColourTextOut's loop, so nothing is underlined.
    int underlined = -1;
};

// Takes the '&' prefixes out of a line: "&&" is one '&', '&' marks the next character.
TextLine WithoutPrefixes(const std::string& text) {
    TextLine line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Example: "&File && E&xit" becomes "File & Exit" with `underlined` first 0 and then 8,
        // because the last mark wins. A '&' that ends the text has nothing to mark and stays as a
        // plain character.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&')
                line.underlined = static_cast<int>(line.text.size());
        }
        line.text += text[i];
    }
    return line;
}

}  // namespace

namespace tovex::platform::gdi {

// Draws one line with its top-left cell corner at (x, y). `handled` tells the caller whether this
// path took the call: while it is false nothing was drawn and another path may draw, as DrawTextA
// does with TextOutA. Once it is true the return value alone tells success from failure.
bool ColourTextOut(HDC hdc, int x, int y, const char* text, int count, int underlined,
                   bool& handled) {
    handled = false;
    const auto target = ColourTargetOf(hdc);
    if (!target) {
        // ERROR_NOT_SUPPORTED only means that the surface is not drawn in colour, so it is cleared
        // before the caller tries its other path. Other errors stay for the caller to see.
        if (GetLastError() == ERROR_NOT_SUPPORTED)
            SetLastError(ERROR_SUCCESS);
        return false;
    }
    handled = true;
    // The glyph lock covers the face's measures and glyphs, the surface lock the pixels. Taking
    // both in one scoped_lock avoids a deadlock with a thread that takes them in another order.
    std::scoped_lock lock(target->font->glyphLock, target->surface->lock);
    FontFace* face = target->font->Face();
    if (face == nullptr)
        return false;
    const std::int64_t width = WidthOf(*face, text, count, target->characterExtra);
    ColourSurface& surface = *target->surface;
    // Moves a point by the target's origin and writes it if it lies on the surface and in one of
    // the clip rectangles. The bounds are tested in 64 bits before narrowing to LONG, so a far-off
    // coordinate cannot wrap round onto the surface.
    const auto plot = [&](std::int64_t px, std::int64_t py, COLORREF colour) {
        const std::int64_t sx = px + target->origin.x;
        const std::int64_t sy = py + target->origin.y;
        if (sx < 0 || sy < 0 || sx >= surface.Width() || sy >= surface.Height())
            return;
        const LONG lx = static_cast<LONG>(sx);
        const LONG ly = static_cast<LONG>(sy);
        for (const RECT& clip : target->clip) {
            // Right and bottom edges are exclusive. The return after the first match keeps
            // overlapping rectangles from writing the pixel twice.
            if (lx >= clip.left && lx < clip.right && ly >= clip.top && ly < clip.bottom) {
                surface.Set(lx, ly, ColourSurface::PixelOf(colour));
                return;
            }
        }
    };
    const int cell = face->CellHeight();
    // The background goes down before the glyphs, which plot only their ink and would otherwise be
    // painted over. It spans the full cell height and the whole measured width, character extra
    // included.
    if (target->backgroundMode == OPAQUE) {
        for (std::int64_t py = y; py < std::int64_t{y} + cell; ++py) {
            for (std::int64_t px = x; px < x + width; ++px)
                plot(px, py, target->backgroundColour);
        }
    }
    const std::int64_t baseline = std::int64_t{y} + face->Ascent();
    const bool underlineAll = target->font->Request().underline;
    std::int64_t penX = x;
    for (int index = 0; index < count; ++index) {
        const Glyph* glyph = face->GlyphOf(static_cast<unsigned char>(text[index]));
        if (glyph == nullptr)
            continue;
        const std::int64_t left = penX + glyph->left;
        // `top` counts upwards from the baseline: with y 20, an ascent of 12 and a glyph top of 9,
        // the first row is 20 + 12 - 9 = 23.
        const std::int64_t top = baseline - glyph->top;
        for (int row = 0; row < glyph->rows; ++row) {
            for (int column = 0; column < glyph->width; ++column) {
                if (glyph->IsInk(column, row))
                    plot(left + column, top + row, target->textColour);
            }
        }
        const int step = glyph->advance + target->characterExtra;
        if (underlineAll || index == underlined) {
            // One pixel below the baseline (within the cell), under the character's advance.
            const std::int64_t row =
                std::min<std::int64_t>(baseline + 1, std::int64_t{y} + cell - 1);
            for (std::int64_t px = penX; px < penX + glyph->advance; ++px)
                plot(px, row, target->textColour);
        }
        penX += step;
    }
    return true;
}

}  // namespace tovex::platform::gdi

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) try {
    if (lptm == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    std::shared_ptr<FontObject> font;
    int extra = 0;
    if (!FontOfSurface(hdc, font, extra))
        return FALSE;
    // Held to the end, since WidthOf and the AdvanceOf calls below need it.
    std::lock_guard lock(font->glyphLock);
    FontFace* face = font->Face();
    if (face == nullptr)
        return FALSE;
    // Filled in a local and copied out at the end, so a failure on the way leaves the caller's
    // structure untouched.
    TEXTMETRICA metrics{};
    metrics.tmHeight = face->CellHeight();
    metrics.tmAscent = face->Ascent();
    metrics.tmDescent = face->CellHeight() - face->Ascent();
    // The average width by Windows' rule for dialogs: the letters' extent over 26, rounded.
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const std::int64_t letters = WidthOf(*face, kLetters, 52, 0);
    // Example: letters 400 wide in total give 400 / 26 = 15, then (15 + 1) / 2 = 8, the rounded
    // form of 400 / 52 = 7.7.
    metrics.tmAveCharWidth = static_cast<LONG>((letters / 26 + 1) / 2);
    LONG widest = 0;
    // Covers the same range as tmFirstChar and tmLastChar. The counter is an int because an
    // unsigned char could never reach 256 to end the loop.
    for (int character = 32; character < 256; ++character) {
        if (const std::optional<int> advance =
                face->AdvanceOf(static_cast<unsigned char>(character)))
            widest = std::max<LONG>(widest, *advance);
    }
    metrics.tmMaxCharWidth = widest;
    const FontRequest& request = font->Request();
    // A weight of 0 is FW_DONTCARE, a request and not a real weight, so it is reported as normal.
    metrics.tmWeight = request.weight != 0 ? request.weight : FW_NORMAL;
    metrics.tmDigitizedAspectX = 96;
    metrics.tmDigitizedAspectY = 96;
    metrics.tmFirstChar = 32;
    metrics.tmLastChar = 255;
    metrics.tmDefaultChar = '?';
    metrics.tmBreakChar = ' ';
    metrics.tmItalic = request.italic ? 1 : 0;
    metrics.tmUnderlined = request.underline ? 1 : 0;
    // Despite its name, a set TMPF_FIXED_PITCH bit means variable pitch.
    metrics.tmPitchAndFamily = TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE;
    metrics.tmCharSet = ANSI_CHARSET;
    *lptm = metrics;
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) try {
    if (lplf == nullptr)
        return FailWith<HFONT>(ERROR_INVALID_PARAMETER);
    // Zeroed and one byte longer than what is copied, so the last byte always ends the string.
    char face[LF_FACESIZE] = {};
    std::memcpy(face, lplf->lfFaceName, LF_FACESIZE - 1);  // the name may lack its end
    return CreateFontA(lplf->lfHeight, lplf->lfWidth, lplf->lfEscapement, lplf->lfOrientation,
                       lplf->lfWeight, lplf->lfItalic, lplf->lfUnderline, lplf->lfStrikeOut,
                       lplf->lfCharSet, lplf->lfOutPrecision, lplf->lfClipPrecision,
                       lplf->lfQuality, lplf->lfPitchAndFamily, face);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HFONT>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0)
        return -1;
    // Rounded half away from zero, as Windows rounds; -1 when the result does not fit.
    const std::int64_t product = std::int64_t{nNumber} * nNumerator;
    // Widened before the sign change below, because the smallest int has no positive counterpart
    // in 32 bits.
    std::int64_t denominator = nDenominator;
    std::int64_t numerator = product;
    if (denominator < 0) {
        denominator = -denominator;
        numerator = -numerator;
    }
    // Half the divisor is added to the magnitude, so both signs round alike: 5 * 3 / 2 gives (15 +
    // 1) / 2 = 8, and -5 * 3 / 2 gives -8.
    const std::int64_t half = denominator / 2;
    const std::int64_t result =
        numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    std::shared_ptr<FontObject> font;
    int extra = 0;
    // The lookup serves only to reject a bad handle; the font and extra are not used. A null DC
    // skips it and gets the same answers.
    if (hdc != nullptr && !FontOfSurface(hdc, font, extra))
        return 0;
    // Every DC stands for the one screen: 96 dots per inch, 32 bits a pixel.
    switch (index) {
        case HORZRES:
            return 1920;
        case VERTRES:
            return 1080;
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        default:
            return 0;
    }
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) try {
    // DT_MODIFYSTRING asks for the caller's string to be changed, which this function never does,
    // so it is refused.
    if (lprc == nullptr || lpchText == nullptr || (format & DT_MODIFYSTRING) != 0)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    const std::size_t length =
        cchText < 0 ? std::strlen(lpchText) : static_cast<std::size_t>(cchText);
    const std::string text(lpchText, length);
    std::shared_ptr<FontObject> font;
    int extra = 0;
    if (!FontOfSurface(hdc, font, extra))
        return 0;
    std::vector<TextLine> lines;
    int cell = 0;
    // Runs parallel to `lines`: widths[i] is the drawn width of lines[i], used for the alignment
    // below.
    std::vector<std::int64_t> widths;
    {
        // This scope must end before the drawing loop, because ColourTextOut takes the same glyph
        // lock itself.
        std::lock_guard lock(font->glyphLock);
        FontFace* face = font->Face();
        if (face == nullptr)
            return 0;
        cell = face->CellHeight();
        // Measures what will be drawn: prefixes are removed first, so a '&' that only marks a
        // character takes no room in the wrapping.
        const auto measure = [&](const std::string& part) {
            const TextLine line =
                (format & DT_NOPREFIX) ? TextLine{part, -1} : WithoutPrefixes(part);
            return WidthOf(*face, line.text.data(), static_cast<int>(line.text.size()), extra);
        };
        // Lines end at line breaks (not with DT_SINGLELINE) and, with DT_WORDBREAK, before a
        // word that would pass the rectangle's right edge.
        std::vector<std::string> pieces;
        if (format & DT_SINGLELINE) {
            std::string single;
            for (char character : text)
                single += (character == '\r' || character == '\n') ? ' ' : character;
            pieces.push_back(single);
        } else {
            std::string current;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\r' || text[i] == '\n') {
                    // A CR LF pair is one break; either character alone is one as well.
                    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                        ++i;
                    pieces.push_back(current);
                    current.clear();
                } else {
                    current += text[i];
                }
            }
            // The last line has no break to end it, so it is added here. Empty text therefore
            // gives one empty line.
            pieces.push_back(current);
        }
        const std::int64_t room = std::int64_t{lprc->right} - lprc->left;
        for (const std::string& piece : pieces) {
            // A piece that fits is kept as it stands; only longer ones are split into words.
            if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE) || measure(piece) <= room) {
                lines.push_back((format & DT_NOPREFIX) ? TextLine{piece, -1}
                                                       : WithoutPrefixes(piece));
                continue;
            }
            std::string line;
            std::size_t start = 0;
            while (start < piece.size()) {
                std::size_t end = piece.find(' ', start);
                if (end == std::string::npos)
                    end = piece.size();
                const std::string word = piece.substr(start, end - start);
                const std::string candidate = line.empty() ? word : line + " " + word;
                // Greedy filling: with 10-pixel characters and room for 50, "ab cd" measures
                // exactly 50 and stays, "ab cd ef" would be 80, so "ab cd" is closed and "ef"
                // starts the next line. A word wider than the room on its own is not split, since
                // an empty line takes whatever comes.
                if (!line.empty() && measure(candidate) > room) {
                    lines.push_back((format & DT_NOPREFIX) ? TextLine{line, -1}
                                                           : WithoutPrefixes(line));
                    line = word;
                } else {
                    line = candidate;
                }
                // Steps over the space. After the last word this passes the end of the piece and
                // stops the loop.
                start = end + 1;
            }
            lines.push_back((format & DT_NOPREFIX) ? TextLine{line, -1} : WithoutPrefixes(line));
        }
        for (const TextLine& line : lines)
            widths.push_back(
                WidthOf(*face, line.text.data(), static_cast<int>(line.text.size()), extra));
    }
    const int height = cell * static_cast<int>(lines.size());
    // Measuring only: the right and bottom edges are set from the text, left and top stay, and
    // nothing is drawn.
    if (format & DT_CALCRECT) {
        const std::int64_t widest =
            widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
        lprc->right = static_cast<LONG>(std::min<std::int64_t>(std::int64_t{lprc->left} + widest,
                                                               std::numeric_limits<LONG>::max()));
        lprc->bottom = lprc->top + height;
        return height;
    }
    LONG top = lprc->top;
    // Vertical alignment applies to single lines only. Example: top 10, bottom 40 and a cell of 16
    // centre at 10 + (30 - 16) / 2 = 17.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = lprc->top + (lprc->bottom - lprc->top - cell) / 2;
        else if (format & DT_BOTTOM)
            top = lprc->bottom - cell;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        LONG left = lprc->left;
        // DT_CENTER wins over DT_RIGHT when both are given. A line wider than the rectangle starts
        // left of it: 120 in a width of 100 begins 10 pixels before the left edge.
        if (format & DT_CENTER)
            left = static_cast<LONG>(lprc->left + (lprc->right - lprc->left - widths[i]) / 2);
        else if (format & DT_RIGHT)
            left = static_cast<LONG>(lprc->right - widths[i]);
        const TextLine& line = lines[i];
        bool handled = false;
        ColourTextOut(hdc, left, top + static_cast<LONG>(i) * cell, line.text.data(),
                      static_cast<int>(line.text.size()), line.underlined, handled);
        // Tests `handled`, not the result: a colour surface that failed to draw must not be drawn
        // again by TextOutA.
        if (!handled)
            TextOutA(hdc, left, top + static_cast<LONG>(i) * cell, line.text.data(),
                     static_cast<int>(line.text.size()));
    }
    return height;
}
// The strings and vectors above can throw when memory runs out; this closes the function's try
// block, with 0 as the failure value.
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)
