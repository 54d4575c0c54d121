// Drawing cases: primitives without text drawn into 32-bit DIB sections, each answered with a
// hash of the pixels (and a few pixels by name), for the drawing that is exact on Windows:
// lines without their last pixel, the mixes of SetROP2, rectangles without their right and
// bottom edges, fills, PatBlt's raster operations, and XOR drawing that restores the picture.
#include <cstdint>
#include <cstdio>

#include "Win32Cases.h"

namespace {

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
        info.bmiHeader.biHeight = -kSide;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        bits = static_cast<std::uint32_t*>(pixels);
        for (int i = 0; bits != nullptr && i < kSide * kSide; ++i)
            bits[i] = 0x00FFFFFF;
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // FNV-1a over the pixels' colours, in hexadecimal.
    std::string Hash() const {
        if (bits == nullptr)
            return "none";
        std::uint32_t hash = 2166136261u;
        for (int i = 0; i < kSide * kSide; ++i) {
            const std::uint32_t pixel = bits[i] & 0x00FFFFFFu;
            for (int shift = 0; shift < 24; shift += 8) {
                hash ^= (pixel >> shift) & 0xFFu;
                hash *= 16777619u;
            }
        }
        char text[9];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
        return text;
    }
    bool AllWhite() const {
        for (int i = 0; bits != nullptr && i < kSide * kSide; ++i) {
            if ((bits[i] & 0x00FFFFFFu) != 0x00FFFFFFu)
                return false;
        }
        return bits != nullptr;
    }
    std::uint32_t At(int x, int y) const { return bits[y * kSide + x] & 0x00FFFFFFu; }
};

std::string LinesInEightOctants() {
    Canvas canvas;
    const POINT ends[] = {{13, 10}, {10, 13}, {6, 13}, {3, 10}, {3, 6}, {6, 3},
                          {10, 3},  {13, 6},  {15, 8}, {8, 15}, {1, 8}, {8, 1}};
    for (const POINT& end : ends) {
        MoveToEx(canvas.dc, 8, 8, nullptr);
        LineTo(canvas.dc, end.x, end.y);
    }
    return Answer("hash", canvas.Hash(), "end", canvas.At(13, 10) == 0x00FFFFFFu);
}

std::string MixesOfSetROP2() {
    Canvas canvas;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xF0, 0x5A, 0x0F));
    HGDIOBJ previous = SelectObject(canvas.dc, pen);
    std::string values;
    for (int mix = R2_BLACK; mix <= R2_WHITE; ++mix) {
        SetPixel(canvas.dc, 0, mix - 1, RGB(0xCC, 0x33, 0xAA));
        SetROP2(canvas.dc, mix);
        MoveToEx(canvas.dc, 0, mix - 1, nullptr);
        LineTo(canvas.dc, 1, mix - 1);
        char text[8];
        std::snprintf(text, sizeof text, "%06x,", static_cast<unsigned>(canvas.At(0, mix - 1)));
        values += text;
    }
    SelectObject(canvas.dc, previous);
    DeleteObject(pen);
    return Answer("pixels", values);
}

std::string RectanglesAndFills() {
    Canvas canvas;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ previous = SelectObject(canvas.dc, red);
    Rectangle(canvas.dc, 1, 1, 7, 5);
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    Rectangle(canvas.dc, 8, 1, 14, 6);
    SelectObject(canvas.dc, red);
    HGDIOBJ previousPen = SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    Rectangle(canvas.dc, 1, 8, 5, 12);
    SelectObject(canvas.dc, previousPen);
    const RECT fill{8, 8, 12, 10};
    FillRect(canvas.dc, &fill,
             reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOWTEXT + 1)));
    const RECT frame{10, 11, 15, 15};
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
    PatBlt(canvas.dc, 4, 4, 8, 8, PATINVERT);
    PatBlt(canvas.dc, 2, 10, 4, 4, BLACKNESS);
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
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(canvas.dc, 1, 2, nullptr);
        LineTo(canvas.dc, 14, 7);
    }
    const bool lineRestored = canvas.AllWhite();
    const RECT focus{2, 2, 11, 9};
    DrawFocusRect(canvas.dc, &focus);
    const bool focusDrawn = !canvas.AllWhite();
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
    HBITMAP mono = CreateCompatibleBitmap(monoDc, 4, 1);
    HGDIOBJ previous = SelectObject(monoDc, mono);
    PatBlt(monoDc, 0, 0, 4, 1, BLACKNESS);
    PatBlt(monoDc, 1, 0, 1, 1, WHITENESS);
    PatBlt(monoDc, 3, 0, 1, 1, WHITENESS);
    SetTextColor(canvas.dc, RGB(255, 0, 0));
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    BitBlt(canvas.dc, 0, 0, 4, 1, monoDc, 0, 0, SRCCOPY);
    char first[32];
    std::snprintf(first, sizeof first, "%06x,%06x", static_cast<unsigned>(canvas.At(0, 0)),
                  static_cast<unsigned>(canvas.At(1, 0)));
    SetBkColor(canvas.dc, RGB(255, 0, 0));
    BitBlt(monoDc, 0, 0, 4, 1, canvas.dc, 0, 0, SRCCOPY);
    std::string bits;
    for (int x = 0; x < 4; ++x)
        bits += GetPixel(monoDc, x, 0) == RGB(255, 255, 255) ? '.' : '#';
    BitBlt(canvas.dc, 8, 8, 4, 1, canvas.dc, 0, 0, SRCINVERT);
    const std::string inverted = canvas.Hash();
    SelectObject(monoDc, previous);
    DeleteObject(mono);
    DeleteDC(monoDc);
    return Answer("colour", first, "mono", bits, "hash", inverted);
}

}  // namespace

std::vector<Win32Case> PaintCases() {
    return {
        {"paint.lines_in_eight_octants", LinesInEightOctants},
        {"paint.mixes_of_setrop2", MixesOfSetROP2},
        {"paint.rectangles_and_fills", RectanglesAndFills},
        {"paint.raster_operations_of_patblt", RasterOperationsOfPatBlt},
        {"paint.xor_drawn_twice_restores", XorDrawnTwiceRestores},
        {"paint.monochrome_colour_conversion", MonochromeColourConversion},
    };
}
