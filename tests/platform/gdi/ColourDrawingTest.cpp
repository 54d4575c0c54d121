// Colour drawing in 32-bit DIB sections: lines in all eight octants start at their first point
// and leave out their last, with Bresenham's pixels; the sixteen mixes of SetROP2; XOR twice
// restores the picture, and so does DrawFocusRect; rectangles leave out their right and
// bottom edges and keep a hollow brush's inside; FillRect takes a system colour index plus
// one; PatBlt with brushes; bottom-up sections keep their first row last in memory; stock
// objects are never deleted, selected ones not while selected; text is drawn in the text
// colour on an opaque or transparent background, DrawTextA breaks words, measures and
// underlines '&' prefixes, and fonts report their metrics.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "DrawingTestMachine.h"
#include "support/ParameterNames.h"

namespace {

constexpr std::uint32_t kCanvasWhite = 0x00FFFFFF;

class ColourDrawing : public DrawingTestMachine {
protected:
    // A memory DC with a white 16 x 16 DIB section selected (top-down unless `bottomUp`).
    HDC Canvas(bool bottomUp = false) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kSide;
        info.bmiHeader.biHeight = bottomUp ? kSide : -kSide;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(bitmap, nullptr);
        EXPECT_NE(bits, nullptr);
        KeepObject(bitmap);
        bitmap_ = bitmap;
        bits_ = static_cast<std::uint32_t*>(bits);
        bottomUp_ = bottomUp;
        for (int i = 0; i < kSide * kSide; ++i)
            bits_[i] = kCanvasWhite;
        HDC dc = Surface();
        EXPECT_NE(SelectObject(dc, bitmap), nullptr);
        return dc;
    }
    std::uint32_t At(int x, int y) const {
        const int row = bottomUp_ ? kSide - 1 - y : y;
        return bits_[row * kSide + x] & 0x00FFFFFFu;
    }
    int CountNotWhite() const {
        int count = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x)
                count += At(x, y) != kCanvasWhite ? 1 : 0;
        }
        return count;
    }
    bool AllWhite() const { return CountNotWhite() == 0; }

    static constexpr int kSide = 16;
    std::uint32_t* bits_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    bool bottomUp_ = false;
};

struct LineOctant {
    const char* title;
    POINT to;
};

class Lines : public ColourDrawing, public ::testing::WithParamInterface<LineOctant> {};

}  // namespace

TEST_P(Lines, StartAtTheFirstPointAndLeaveOutTheLast) {
    HDC dc = Canvas();
    const POINT to = GetParam().to;
    MoveToEx(dc, 8, 8, nullptr);
    ASSERT_TRUE(LineTo(dc, to.x, to.y));
    EXPECT_EQ(At(8, 8), 0u);
    EXPECT_EQ(At(to.x, to.y), kCanvasWhite);
    EXPECT_EQ(CountNotWhite(), std::max(std::abs(to.x - 8), std::abs(to.y - 8)));
    // The current position moved to the end.
    POINT previous{};
    MoveToEx(dc, 0, 0, &previous);
    EXPECT_EQ(previous.x, to.x);
    EXPECT_EQ(previous.y, to.y);
}

INSTANTIATE_TEST_SUITE_P(EightOctants, Lines,
                         ::testing::Values(LineOctant{"east by south east", {13, 10}},
                                           LineOctant{"south by south east", {10, 13}},
                                           LineOctant{"south by south west", {6, 13}},
                                           LineOctant{"west by south west", {3, 10}},
                                           LineOctant{"west by north west", {3, 6}},
                                           LineOctant{"north by north west", {6, 3}},
                                           LineOctant{"north by north east", {10, 3}},
                                           LineOctant{"east by north east", {13, 6}}),
                         tovex::test::TitleName{});

TEST_F(ColourDrawing, ALineTakesBresenhamsPixels) {
    HDC dc = Canvas();
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 5, 2);
    for (const POINT point : {POINT{0, 0}, POINT{1, 0}, POINT{2, 1}, POINT{3, 1}, POINT{4, 2}})
        EXPECT_EQ(At(point.x, point.y), 0u) << point.x << "," << point.y;
    EXPECT_EQ(CountNotWhite(), 5);
}

TEST_F(ColourDrawing, EveryMixOfSetROP2) {
    HDC dc = Canvas();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xF0, 0xF0, 0xF0));
    KeepObject(pen);
    SelectObject(dc, pen);
    // Pen 0xF0 on pixel 0xCC, in every channel.
    const BYTE expected[16] = {0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F,
                               0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF};
    for (int mix = R2_BLACK; mix <= R2_WHITE; ++mix) {
        SCOPED_TRACE(mix);
        SetPixel(dc, 0, mix - 1, RGB(0xCC, 0xCC, 0xCC));
        SetROP2(dc, mix);
        EXPECT_EQ(GetROP2(dc), mix);
        MoveToEx(dc, 0, mix - 1, nullptr);
        LineTo(dc, 1, mix - 1);
        const BYTE value = expected[mix - 1];
        EXPECT_EQ(At(0, mix - 1), static_cast<std::uint32_t>(value * 0x010101u));
    }
    SetLastError(0);
    EXPECT_EQ(SetROP2(dc, 17), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SelectObject(dc, GetStockObject(BLACK_PEN));
}

TEST_F(ColourDrawing, XorAndFocusRectanglesDrawnTwiceRestoreThePicture) {
    HDC dc = Canvas();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    KeepObject(pen);
    SelectObject(dc, pen);
    SetROP2(dc, R2_XORPEN);
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(dc, 1, 1, nullptr);
        LineTo(dc, 14, 9);
        if (pass == 0)
            EXPECT_EQ(At(1, 1), 0x0000FFFFu);  // white less red
    }
    EXPECT_TRUE(AllWhite());
    const RECT focus{2, 2, 10, 8};
    ASSERT_TRUE(DrawFocusRect(dc, &focus));
    EXPECT_EQ(At(2, 2), 0u);
    EXPECT_EQ(At(3, 2), kCanvasWhite);  // dots, every other pixel
    EXPECT_EQ(At(5, 5), kCanvasWhite);  // inside untouched
    ASSERT_TRUE(DrawFocusRect(dc, &focus));
    EXPECT_TRUE(AllWhite());
    SelectObject(dc, GetStockObject(BLACK_PEN));
}

TEST_F(ColourDrawing, RectanglesLeaveOutTheirRightAndBottomEdges) {
    HDC dc = Canvas();
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Rectangle(dc, 2, 2, 6, 5));
    EXPECT_EQ(At(2, 2), 0u);
    EXPECT_EQ(At(5, 4), 0u);
    EXPECT_EQ(At(6, 2), kCanvasWhite);
    EXPECT_EQ(At(3, 5), kCanvasWhite);
    EXPECT_EQ(At(3, 3), kCanvasWhite);  // a hollow brush leaves the inside alone
    EXPECT_EQ(CountNotWhite(), 10);

    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    KeepObject(red);
    SelectObject(dc, red);
    SelectObject(dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(dc, 8, 8, 12, 11));  // without a pen one pixel smaller
    EXPECT_EQ(At(8, 8), 0x00FF0000u);
    EXPECT_EQ(At(10, 9), 0x00FF0000u);
    EXPECT_EQ(At(11, 8), kCanvasWhite);
    EXPECT_EQ(At(8, 10), kCanvasWhite);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));

    const RECT face{0, 12, 4, 16};
    ASSERT_TRUE(FillRect(dc, &face, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
    EXPECT_EQ(At(0, 12), 0x00F0F0F0u);
    EXPECT_EQ(At(3, 15), 0x00F0F0F0u);
    const RECT frame{12, 0, 16, 4};
    ASSERT_TRUE(FrameRect(dc, &frame, GetSysColorBrush(COLOR_HIGHLIGHT)));
    EXPECT_EQ(At(12, 0), 0x000078D7u);
    EXPECT_EQ(At(13, 1), kCanvasWhite);
}

TEST_F(ColourDrawing, EllipsesFillTheirInsideWithTheBrush) {
    HDC dc = Canvas();
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    KeepObject(blue);
    SelectObject(dc, blue);
    ASSERT_TRUE(Ellipse(dc, 0, 0, 16, 16));
    EXPECT_EQ(At(8, 8), 0x000000FFu);
    EXPECT_EQ(At(0, 0), kCanvasWhite);
    EXPECT_EQ(At(0, 8), 0u);  // the pen's outline at the left
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(ColourDrawing, PatBltUsesTheSelectedBrush) {
    HDC dc = Canvas(true);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    KeepObject(green);
    SelectObject(dc, green);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 2, 2, PATCOPY));
    EXPECT_EQ(At(1, 1), 0x0000FF00u);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 1, 1, PATINVERT));
    EXPECT_EQ(At(0, 0), 0u);
    ASSERT_TRUE(PatBlt(dc, 4, 4, 1, 1, BLACKNESS));
    ASSERT_TRUE(PatBlt(dc, 4, 4, 1, 1, DSTINVERT));
    EXPECT_EQ(At(4, 4), kCanvasWhite);
    // Bottom-up: the first row lies last in memory.
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    EXPECT_EQ(bits_[(kSide - 1) * kSide] & 0x00FFFFFFu, 0x00010203u);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(ColourDrawing, StockAndSelectedObjectsStay) {
    HDC dc = Canvas();
    LOGBRUSH brush{};
    ASSERT_EQ(GetObjectA(GetStockObject(NULL_BRUSH), sizeof brush, &brush),
              static_cast<int>(sizeof brush));
    EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_NULL));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // harmless
    EXPECT_NE(GetStockObject(DEFAULT_GUI_FONT), nullptr);
    EXPECT_NE(GetStockObject(ANSI_VAR_FONT), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    KeepObject(dashed);
    LOGPEN description{};
    ASSERT_EQ(GetObjectA(dashed, sizeof description, &description),
              static_cast<int>(sizeof description));
    EXPECT_EQ(description.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(SelectObject(dc, dashed), GetStockObject(BLACK_PEN));
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(dashed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 15, 0);
    EXPECT_EQ(CountNotWhite(), 15);  // shorter than a dash
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), dashed);
    EXPECT_EQ(SetTextColor(dc, RGB(1, 1, 1)), 0u);
    EXPECT_EQ(SetBkColor(dc, RGB(2, 2, 2)), kCanvasWhite);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // GetDIBits describes a DIB section in its own depth.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(GetDIBits(dc, bitmap_, 0, 0, nullptr, &info, DIB_RGB_COLORS), kSide);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
}

TEST_F(ColourDrawing, BitBltConvertsBetweenOneBitAndColourByTheDCsColours) {
    HDC dc = Canvas();
    // A one-bit 4 x 1 bitmap: black, white, black, white.
    HBITMAP mono = nullptr;
    HDC monoDc = SurfaceWithBitmap(4, 1, &mono);
    PatBlt(monoDc, 1, 0, 1, 1, WHITENESS);
    PatBlt(monoDc, 3, 0, 1, 1, WHITENESS);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(dc, 0, 0, 4, 1, monoDc, 0, 0, SRCCOPY));
    EXPECT_EQ(At(0, 0), 0x00FF0000u);  // black takes the text colour
    EXPECT_EQ(At(1, 0), 0x000000FFu);  // white the background colour
    // Colour to one bit: the source's background colour is white, the rest black.
    SetBkColor(dc, RGB(255, 0, 0));
    ASSERT_TRUE(BitBlt(monoDc, 0, 0, 4, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(Pixels(monoDc, mono), (std::vector<std::string>{".#.#"}));  // red, blue, red, blue
    ASSERT_TRUE(BitBlt(monoDc, 0, 0, 4, 1, dc, 0, 2, SRCCOPY));           // a white row: not red
    EXPECT_EQ(Pixels(monoDc, mono), (std::vector<std::string>{"####"}));
    EXPECT_EQ(GetPixel(monoDc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(SetPixel(monoDc, 0, 0, RGB(200, 200, 200)), RGB(255, 255, 255));
    // Colour to colour, within one section; SRCINVERT twice restores.
    ASSERT_TRUE(BitBlt(dc, 8, 8, 4, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(At(8, 8), 0x00FF0000u);
    ASSERT_TRUE(BitBlt(dc, 8, 8, 4, 1, dc, 0, 0, SRCINVERT));
    EXPECT_EQ(At(8, 8), 0u);
    ASSERT_TRUE(BitBlt(dc, 8, 8, 4, 1, dc, 0, 0, SRCINVERT));
    EXPECT_EQ(At(8, 8), 0x00FF0000u);
    ASSERT_TRUE(BitBlt(dc, 8, 9, 2, 1, dc, 0, 0, SRCAND));
    EXPECT_EQ(At(8, 9), 0x00FF0000u);  // white and red
}

TEST_F(ColourDrawing, TextTakesTheTextColourOnItsBackground) {
    InstallTinyFont();
    HDC dc = Canvas();
    HFONT font = CreateFontA(4, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, kTinyFace);
    ASSERT_NE(font, nullptr);
    KeepObject(font);
    HGDIOBJ previous = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    ASSERT_TRUE(TextOutA(dc, 1, 1, "A", 1));
    EXPECT_EQ(At(1, 1), 0x00FF0000u);  // the block's top row
    EXPECT_EQ(At(2, 2), 0x000000FFu);  // its hole shows the background
    EXPECT_EQ(At(4, 1), 0x000000FFu);  // the advance's last column
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(dc, 8, 1, "A", 1));
    EXPECT_EQ(At(9, 2), kCanvasWhite);

    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(metrics.tmHeight, 4);
    EXPECT_EQ(metrics.tmAscent, 3);
    EXPECT_EQ(metrics.tmDescent, 1);
    EXPECT_EQ(metrics.tmAveCharWidth, 4);  // ((52 x 4) / 26 + 1) / 2
    EXPECT_EQ(metrics.tmWeight, FW_NORMAL);
    SelectObject(dc, previous);
}

TEST_F(ColourDrawing, DrawTextBreaksWordsMeasuresAndUnderlinesPrefixes) {
    InstallTinyFont();
    HDC dc = Canvas();
    HFONT font = CreateFontA(4, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, kTinyFace);
    KeepObject(font);
    HGDIOBJ previous = SelectObject(dc, font);
    // Every character is 4 pixels wide: "AB AB" fills 20, the third word goes below.
    RECT measured{0, 0, 20, 0};
    EXPECT_EQ(DrawTextA(dc, "AB AB AB", -1, &measured, DT_CALCRECT | DT_WORDBREAK), 8);
    EXPECT_EQ(measured.right, 20);
    EXPECT_EQ(measured.bottom, 8);
    RECT prefixed{0, 0, 100, 0};
    EXPECT_EQ(DrawTextA(dc, "&&&AB", -1, &prefixed, DT_CALCRECT | DT_SINGLELINE), 4);
    EXPECT_EQ(prefixed.right, 12);  // "&AB": "&&" is one '&', the prefix none
    EXPECT_TRUE(AllWhite());        // measuring draws nothing

    // 'B' is a bar on the baseline; its prefix adds a line below it across the advance.
    RECT line{0, 0, 16, 4};
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, "&BA", -1, &line, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(At(3, 3), kCanvasWhite);
    DrawTextA(dc, "&BA", -1, &line, DT_SINGLELINE);
    EXPECT_EQ(At(3, 3), 0u);
    // Centred in a wider rectangle: "AB" is 8 wide, so it starts at 4.
    RECT centred{0, 8, 16, 12};
    DrawTextA(dc, "AB", 2, &centred, DT_SINGLELINE | DT_CENTER);
    EXPECT_EQ(At(3, 8), kCanvasWhite);
    EXPECT_EQ(At(4, 8), 0u);
    SetLastError(0);
    EXPECT_EQ(DrawTextA(dc, "AB", 2, &centred, DT_MODIFYSTRING), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SelectObject(dc, previous);
}

TEST_F(ColourDrawing, FontsDescribeThemselvesAndScreensHaveNinetySixDots) {
    InstallTinyFont();
    LOGFONTA description{};
    description.lfHeight = 4;
    description.lfUnderline = 1;
    std::memcpy(description.lfFaceName, kTinyFace, std::strlen(kTinyFace));
    HFONT font = CreateFontIndirectA(&description);
    ASSERT_NE(font, nullptr);
    KeepObject(font);
    LOGFONTA back{};
    ASSERT_EQ(GetObjectA(font, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, 4);
    EXPECT_EQ(back.lfUnderline, 1);
    EXPECT_STREQ(back.lfFaceName, kTinyFace);
    HDC dc = Canvas();
    HGDIOBJ previous = SelectObject(dc, font);
    TextOutA(dc, 0, 0, "B", 1);
    EXPECT_EQ(At(3, 3), 0u);  // an underlined font underlines everything
    SelectObject(dc, previous);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(0x7FFFFFFF, 4, 1), -1);
}

TEST_F(ColourDrawing, EdgesAndTheClipBox) {
    HDC dc = Canvas();
    RECT rect{0, 0, 6, 6};
    ASSERT_TRUE(DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST));
    EXPECT_EQ(At(0, 0), 0x00A0A0A0u);   // the outer line's shadow above and left
    EXPECT_EQ(At(5, 5), kCanvasWhite);  // its highlight below and right
    EXPECT_EQ(At(1, 1), 0x00696969u);   // the inner line's dark shadow
    EXPECT_EQ(At(4, 4), 0x00E3E3E3u);   // and its light
    EXPECT_EQ(At(2, 2), 0x00F0F0F0u);   // the middle in the face colour
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.right, 4);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 16);
    EXPECT_EQ(box.bottom, 16);
}

TEST_F(ColourDrawing, AlphaBlendWithConstantAndPerPixelAlpha) {
    HDC dc = Canvas();
    // Black over white at the constant alphas 255 and 128.
    PatBlt(dc, 0, 0, 4, 1, BLACKNESS);
    BLENDFUNCTION opaque{AC_SRC_OVER, 0, 255, 0};
    ASSERT_TRUE(AlphaBlend(dc, 0, 4, 4, 1, dc, 0, 0, 4, 1, opaque));
    EXPECT_EQ(At(0, 4), 0u);
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(dc, 0, 5, 4, 1, dc, 0, 0, 4, 1, half));
    EXPECT_EQ(At(0, 5), 0x007F7F7Fu);  // 255 x 127 / 255
    // A premultiplied pixel: half-transparent red over white.
    bits_[2 * kSide + 8] = 0x80800000u;  // alpha 128, red 128
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dc, 8, 6, 1, 1, dc, 8, 2, 1, 1, perPixel));
    EXPECT_EQ(At(8, 6), 0x00FF7F7Fu);  // red 128 + 127, green and blue 127
    SetLastError(0);
    EXPECT_FALSE(AlphaBlend(dc, 0, 0, 2, 2, dc, 0, 0, 1, 1, opaque));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // Found by name in msimg32, as a program binds it.
    HMODULE library = LoadLibraryA("msimg32.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(library, "AlphaBlend")),
              reinterpret_cast<void*>(&AlphaBlend));
    FreeLibrary(library);
}
