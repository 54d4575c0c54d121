// Drawing cases: primitives without text drawn into 32-bit DIB sections, each answered with a
// hash of the pixels (and a few pixels by name), for the drawing that is exact on Windows:
// lines without their last pixel, the mixes of SetROP2, rectangles without their right and
// bottom edges, fills, PatBlt's raster operations, and XOR drawing that restores the picture.
#include <cstdint>
#include <cstdio>

#include "Win32Cases.h"

namespace {

// Runs GDI calls on small off-screen bitmaps and turns the resulting pixels into short text
// answers. The cases that draw into a Canvas read its pixels back straight from the section's
// memory as a hash, single pixels or an all-white test, while the two depth cases build their own
// bitmaps and hash raw bytes. Each case creates and frees its own device contexts, bitmaps, pens
// and brushes, so no drawing state passes from one to the next. PaintCases at the end pairs each
// function with the name it is listed under.
constexpr int kSide = 16;

// A memory DC with a white top-down 16 x 16 DIB section; Release lets both go.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint32_t* bits = nullptr;

    Canvas() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kSide;
        // A negative height makes the section top-down, so row 0 lies first in memory and At can
        // index with y * kSide + x.
        info.bmiHeader.biHeight = -kSide;
        info.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel fills one std::uint32_t and rows need no padding, which lets the
        // loops below treat the bitmap as one flat array.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        bits = static_cast<std::uint32_t*>(pixels);
        // A new section starts zeroed, that is black. The null test skips the fill when the
        // section could not be created.
        for (int i = 0; bits != nullptr && i < kSide * kSide; ++i)
            bits[i] = 0x00FFFFFF;
        dc = CreateCompatibleDC(nullptr);
        // The DC's original bitmap is kept because a bitmap has to be selected out of its DC
        // before it can be deleted.
        previous = SelectObject(dc, bitmap);
    }
    // The order matters: put the old bitmap back, delete the DC, then delete the bitmap that no DC
    // holds any more.
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // A copy would own the same handles, and both destructors would delete them.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // FNV-1a over the pixels' colours, in hexadecimal.
    std::string Hash() const {
        // A section that failed to create gives a word that can't be mistaken for eight hex
        // digits.
        if (bits == nullptr)
            return "none";
        std::uint32_t hash = 2166136261u;
        for (int i = 0; i < kSide * kSide; ++i) {
            // The top byte of a 32-bit BI_RGB pixel carries no colour and GDI may change it, so it
            // is kept out of the hash.
            const std::uint32_t pixel = bits[i] & 0x00FFFFFFu;
            // Bytes go in lowest first: a pixel 0x00RRGGBB feeds blue, then green, then red.
            for (int shift = 0; shift < 24; shift += 8) {
                hash ^= (pixel >> shift) & 0xFFu;
                hash *= 16777619u;
            }
        }
        // Eight hex digits and the terminating NUL.
        char text[9];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
        return text;
    }
    // Answers false when there are no pixels at all, so a canvas that failed to create never
    // counts as restored.
    bool AllWhite() const {
        for (int i = 0; bits != nullptr && i < kSide * kSide; ++i) {
            if ((bits[i] & 0x00FFFFFFu) != 0x00FFFFFFu)
                return false;
        }
        return bits != nullptr;
    }
    // Gives the colour as 0xRRGGBB, the reverse of COLORREF's byte order, so compare it with plain
    // hex numbers and not with RGB(). Neither coordinate is checked; both must lie in 0 to 15.
    std::uint32_t At(int x, int y) const { return bits[y * kSide + x] & 0x00FFFFFFu; }
};

std::string LinesInEightOctants() {
    Canvas canvas;
    // Seen from the centre (8, 8), the first eight ends lie one in each octant, such as (13, 10)
    // at offset (5, 2), and the last four lie on the axes.
    const POINT ends[] = {{13, 10}, {10, 13}, {6, 13}, {3, 10}, {3, 6}, {6, 3},
                          {10, 3},  {13, 6},  {15, 8}, {8, 15}, {1, 8}, {8, 1}};
    for (const POINT& end : ends) {
        MoveToEx(canvas.dc, 8, 8, nullptr);
        LineTo(canvas.dc, end.x, end.y);
    }
    // LineTo leaves out its end point and no other line crosses (13, 10), so that pixel must still
    // be white.
    return Answer("hash", canvas.Hash(), "end", canvas.At(13, 10) == 0x00FFFFFFu);
}

std::string MixesOfSetROP2() {
    Canvas canvas;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xF0, 0x5A, 0x0F));
    HGDIOBJ previous = SelectObject(canvas.dc, pen);
    std::string values;
    // The sixteen mixes run from R2_BLACK = 1 to R2_WHITE = 16, so mix - 1 gives each its own row
    // and exactly fills the canvas height.
    for (int mix = R2_BLACK; mix <= R2_WHITE; ++mix) {
        SetPixel(canvas.dc, 0, mix - 1, RGB(0xCC, 0x33, 0xAA));
        SetROP2(canvas.dc, mix);
        // Going from x = 0 to x = 1 draws one pixel, since the end is left out. For R2_XORPEN, pen
        // f05a0f on cc33aa gives 3c69a5.
        MoveToEx(canvas.dc, 0, mix - 1, nullptr);
        LineTo(canvas.dc, 1, mix - 1);
        char text[8];
        std::snprintf(text, sizeof text, "%06x,", static_cast<unsigned>(canvas.At(0, mix - 1)));
        values += text;
    }
    // The pen has to leave the DC before it is deleted.
    SelectObject(canvas.dc, previous);
    DeleteObject(pen);
    return Answer("pixels", values);
}

std::string RectanglesAndFills() {
    Canvas canvas;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ previous = SelectObject(canvas.dc, red);
    // The DC's default black pen draws the outline over columns 1 to 6 and rows 1 to 4; the red
    // brush fills what lies inside it.
    Rectangle(canvas.dc, 1, 1, 7, 5);
    // With the null brush only the outline is drawn and the inside keeps its white.
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    Rectangle(canvas.dc, 8, 1, 14, 6);
    SelectObject(canvas.dc, red);
    // With a null pen Rectangle comes out one pixel smaller each way, so this one fills columns 1
    // to 3 and rows 8 to 10.
    HGDIOBJ previousPen = SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    Rectangle(canvas.dc, 1, 8, 5, 12);
    SelectObject(canvas.dc, previousPen);
    // FillRect also accepts a system colour index plus one in place of a brush handle. It fills
    // columns 8 to 11 and rows 8 and 9.
    const RECT fill{8, 8, 12, 10};
    FillRect(canvas.dc, &fill,
             reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOWTEXT + 1)));
    const RECT frame{10, 11, 15, 15};
    // FrameRect draws a border one pixel wide with the brush, not the pen, here on columns 10 to
    // 14 and rows 11 to 14.
    FrameRect(canvas.dc, &frame, red);
    SelectObject(canvas.dc, previous);
    DeleteObject(red);
    return Answer("hash", canvas.Hash());
}

std::string RasterOperationsOfPatBlt() {
    Canvas canvas;
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    HGDIOBJ previous = SelectObject(canvas.dc, green);
    PatBlt(canvas.dc, 0, 0, 8, 8, PATCOPY);
    // The squares overlap on 4 to 7 both ways: there green XOR green gives black, while on white
    // the result is ff37ff.
    PatBlt(canvas.dc, 4, 4, 8, 8, PATINVERT);
    PatBlt(canvas.dc, 2, 10, 4, 4, BLACKNESS);
    // Inverts across the edge of the black block: columns 3 to 5 turn from black to white, and
    // columns 6 to 8 invert what lay beside it.
    PatBlt(canvas.dc, 3, 11, 6, 2, DSTINVERT);
    PatBlt(canvas.dc, 12, 0, -3, 3, WHITENESS);
    SelectObject(canvas.dc, previous);
    DeleteObject(green);
    return Answer("hash", canvas.Hash());
}

std::string XorDrawnTwiceRestores() {
    Canvas canvas;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(10, 200, 30));
    HGDIOBJ previous = SelectObject(canvas.dc, pen);
    SetROP2(canvas.dc, R2_XORPEN);
    // XOR with the same pen undoes itself: white ffffff becomes f537e1 on the first pass and
    // ffffff again on the second. Both passes must use the same end points.
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(canvas.dc, 1, 2, nullptr);
        LineTo(canvas.dc, 14, 7);
    }
    const bool lineRestored = canvas.AllWhite();
    const RECT focus{2, 2, 11, 9};
    DrawFocusRect(canvas.dc, &focus);
    // Without this check a DrawFocusRect that drew nothing would also pass as restored.
    const bool focusDrawn = !canvas.AllWhite();
    // DrawFocusRect works by XOR, so a second call with the same rectangle removes the first.
    DrawFocusRect(canvas.dc, &focus);
    const bool focusRestored = canvas.AllWhite();
    SelectObject(canvas.dc, previous);
    DeleteObject(pen);
    return Answer("line", lineRestored, "focus_drawn", focusDrawn, "focus", focusRestored);
}

// BitBlt between a one-bit bitmap and colour: one-bit black takes the destination's text
// colour and white its background colour; colour equal to the source's background colour
// becomes white, the rest black.
std::string MonochromeColourConversion() {
    Canvas canvas;
    HDC monoDc = CreateCompatibleDC(nullptr);
    // A new memory DC holds a one-bit bitmap, so a bitmap compatible with it is monochrome.
    // Passing canvas.dc would give a colour one.
    HBITMAP mono = CreateCompatibleBitmap(monoDc, 4, 1);
    HGDIOBJ previous = SelectObject(monoDc, mono);
    // After the three fills the four pixels are black, white, black, white.
    PatBlt(monoDc, 0, 0, 4, 1, BLACKNESS);
    PatBlt(monoDc, 1, 0, 1, 1, WHITENESS);
    PatBlt(monoDc, 3, 0, 1, 1, WHITENESS);
    SetTextColor(canvas.dc, RGB(255, 0, 0));
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    // The black pixels arrive as red and the white ones as blue, so the first two should read
    // ff0000,0000ff.
    BitBlt(canvas.dc, 0, 0, 4, 1, monoDc, 0, 0, SRCCOPY);
    char first[32];
    std::snprintf(first, sizeof first, "%06x,%06x", static_cast<unsigned>(canvas.At(0, 0)),
                  static_cast<unsigned>(canvas.At(1, 0)));
    // In the copy back the canvas is the source, so its background colour now decides which pixels
    // turn white: red does, blue doesn't, and the text should be .#.#
    SetBkColor(canvas.dc, RGB(255, 0, 0));
    BitBlt(monoDc, 0, 0, 4, 1, canvas.dc, 0, 0, SRCCOPY);
    std::string bits;
    for (int x = 0; x < 4; ++x)
        bits += GetPixel(monoDc, x, 0) == RGB(255, 255, 255) ? '.' : '#';
    // XORs the row onto white pixels, which puts the complements 00ffff and ffff00 into the hash.
    BitBlt(canvas.dc, 8, 8, 4, 1, canvas.dc, 0, 0, SRCINVERT);
    const std::string inverted = canvas.Hash();
    SelectObject(monoDc, previous);
    DeleteObject(mono);
    DeleteDC(monoDc);
    return Answer("colour", first, "mono", bits, "hash", inverted);
}

// FNV-1a over bytes, in hexadecimal.
std::string HashBytes(const BYTE* bytes, std::size_t count) {
    // No byte is masked here, unlike in Hash, so 32-bit pixels need their top byte cleared first,
    // as GetDIBitsDepths does.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

// A BITMAPINFO with room for 256 colours.
struct Info {
    // The table must follow the header directly, because the struct is passed to GDI as a
    // BITMAPINFO.
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// Everything not set stays zero: biClrUsed = 0 means a full table for the bit depth, and the
// colours start out black. A positive height makes the DIB bottom-up.
Info Header(LONG width, LONG height, WORD bitCount) {
    Info info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = bitCount;
    info.header.biCompression = BI_RGB;
    return info;
}

// DIB sections of 1, 4, 8 and 24 bits keep what is drawn in their own depth: a colour going
// into an indexed one becomes the nearest colour of its table.
std::string DibSectionDepths() {
    std::string answer;
    for (const WORD bitCount : {1, 4, 8, 24}) {
        Info info = Header(8, 4, bitCount);
        // RGBQUAD lists blue first, so entries 1 to 4 are white, red, blue and green, and entry 0
        // stays black. One bit reaches only entries 0 and 1, and 24 bits use no table.
        info.colours[1] = RGBQUAD{255, 255, 255, 0};
        info.colours[2] = RGBQUAD{0, 0, 255, 0};
        info.colours[3] = RGBQUAD{255, 0, 0, 0};
        info.colours[4] = RGBQUAD{0, 128, 0, 0};
        if (bitCount == 4)
            info.header.biClrUsed = 5;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
        if (section == nullptr || bits == nullptr) {
            answer += "none,";
            continue;
        }
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, section);
        // With the full set of colours, the four pixels lie nearest to red, blue, green and white
        // in turn.
        SetPixel(dc, 0, 0, RGB(250, 10, 10));
        SetPixel(dc, 1, 0, RGB(10, 10, 240));
        SetPixel(dc, 2, 1, RGB(0, 100, 0));
        SetPixel(dc, 3, 2, RGB(200, 200, 200));
        const RECT fill{4, 1, 7, 3};
        FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Rows are padded to whole 32-bit units: 4, 4, 8 and 24 bytes for the four depths.
        const std::size_t rowBytes = (8 * bitCount + 31) / 32 * 4;
        answer += HashBytes(static_cast<const BYTE*>(bits), rowBytes * 4);
        // Plus means the pixel snapped to the table's pure red. At 24 bits it keeps (250, 10, 10)
        // and gives a minus.
        answer += GetPixel(dc, 0, 0) == RGB(255, 0, 0) ? "+," : "-,";
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(section);
    }
    return Answer("hashes", answer);
}

// GetDIBits of a 32-bit colour bitmap at 1, 4 and 8 bits: the default colour tables and each
// pixel's nearest index; SetDIBits from those bits back into colour.
std::string GetDIBitsDepths() {
    const std::uint32_t row[6] = {0x00FF0000u, 0x000000FFu, 0x00808080u,
                                  0x00C0C0C0u, 0x00123456u, 0x00FFFFFFu};
    HBITMAP colour = CreateBitmap(6, 1, 1, 32, row);
    HDC dc = CreateCompatibleDC(nullptr);
    std::string answer;
    for (const WORD bitCount : {1, 4, 8, 24}) {
        Info info = Header(6, 1, bitCount);
        BYTE bits[32] = {};
        // GetDIBits also writes the colour table into info, which is why SetDIBits below can reuse
        // it. Neither bitmap may be selected into a DC during these calls, so dc never holds one.
        const int lines =
            GetDIBits(dc, colour, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
        // 2, 16 or 256 table entries. At 24 bits there are none, and the hash of no bytes is its
        // start value, 811c9dc5.
        const int entries = bitCount <= 8 ? 1 << bitCount : 0;
        answer += std::to_string(lines) + ":" + HashBytes(bits, 8) + "/" +
                  HashBytes(reinterpret_cast<const BYTE*>(info.colours),
                            sizeof(RGBQUAD) * static_cast<std::size_t>(entries));
        HBITMAP back = CreateBitmap(6, 1, 1, 32, nullptr);
        const int written =
            SetDIBits(dc, back, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
        std::uint32_t read[6] = {};
        // Reading back at 32 bits gives one layout for all depths, so the hashes show what each
        // depth lost.
        Info wide = Header(6, 1, 32);
        GetDIBits(dc, back, 0, 1, read, reinterpret_cast<BITMAPINFO*>(&wide), DIB_RGB_COLORS);
        for (std::uint32_t& pixel : read)
            pixel &= 0x00FFFFFFu;
        answer += "=" + std::to_string(written) + ":" +
                  HashBytes(reinterpret_cast<const BYTE*>(read), sizeof read) + ",";
        DeleteObject(back);
    }
    DeleteDC(dc);
    DeleteObject(colour);
    return Answer("depths", answer);
}

// SetDIBitsToDevice from an 8-bit bottom-up DIB: the whole picture, then part of the scan
// lines with a source rectangle counted from the bottom row.
std::string SetDIBitsToDevicePlaces() {
    Canvas canvas;
    Info info = Header(3, 4, 8);
    info.header.biClrUsed = 5;
    // Entry 1 is blue 40 and red 200, entry 4 blue 160 and red 50, so each index has its own
    // colour.
    for (int i = 1; i < 5; ++i)
        info.colours[i] = RGBQUAD{static_cast<BYTE>(i * 40), 0, static_cast<BYTE>(250 - i * 50), 0};
    // Three pixels and one padding byte per row. rows[0] is the bottom row of the picture.
    const BYTE rows[4][4] = {{1, 2, 3}, {2, 3, 4}, {3, 4, 1}, {4, 1, 2}};
    const BITMAPINFO* header = reinterpret_cast<const BITMAPINFO*>(&info);
    // Fills columns 1 to 3 and rows 2 to 5, with rows[0] landing on row 5.
    const int whole =
        SetDIBitsToDevice(canvas.dc, 1, 2, 3, 4, 0, 0, 0, 4, rows, header, DIB_RGB_COLORS);
    const int part =
        SetDIBitsToDevice(canvas.dc, 8, 8, 2, 3, 1, 0, 1, 2, rows[1], header, DIB_RGB_COLORS);
    return Answer("whole", whole, "part", part, "hash", canvas.Hash());
}

// Hatched brushes in FillRect, opaque on the background colour and transparent.
std::string HatchedBrushes() {
    Canvas canvas;
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
        const LOGBRUSH description{BS_HATCHED, RGB(255, 0, 0), static_cast<ULONG_PTR>(hatch)};
        HBRUSH brush = CreateBrushIndirect(&description);
        // Hatches 0 to 3 are drawn with the DC's default opaque background. From HS_CROSS = 4 on,
        // the gaps keep the white canvas.
        if (hatch == HS_CROSS)
            SetBkMode(canvas.dc, TRANSPARENT);
        // Three areas of 5 x 8 to a row: hatch 4 covers columns 5 to 9 and rows 8 to 15.
        const RECT area{(hatch % 3) * 5, (hatch / 3) * 8, (hatch % 3) * 5 + 5, (hatch / 3) * 8 + 8};
        FillRect(canvas.dc, &area, brush);
        // FillRect takes the brush as an argument, so it was never selected and can go at once.
        DeleteObject(brush);
    }
    return Answer("hash", canvas.Hash());
}

}  // namespace

// The functions have internal linkage, so a new case is reached only once it has an entry here.
std::vector<Win32Case> PaintCases() {
    return {
        {"paint.lines_in_eight_octants", LinesInEightOctants},
        {"paint.mixes_of_setrop2", MixesOfSetROP2},
        {"paint.rectangles_and_fills", RectanglesAndFills},
        {"paint.raster_operations_of_patblt", RasterOperationsOfPatBlt},
        {"paint.xor_drawn_twice_restores", XorDrawnTwiceRestores},
        {"paint.monochrome_colour_conversion", MonochromeColourConversion},
        {"paint.dib_section_depths", DibSectionDepths},
        {"paint.getdibits_depths", GetDIBitsDepths},
        {"paint.setdibitstodevice", SetDIBitsToDevicePlaces},
        {"paint.hatched_brushes", HatchedBrushes},
    };
}
