// Colour bitmaps and device-independent bitmaps: DIB sections of every depth keep their pixels
// in the caller's memory in that depth (a colour going into an indexed one as the nearest of
// its table) and describe themselves through GetObjectA; GetDIBits reads and SetDIBits writes
// every depth with Windows' default tables; SetDIBitsToDevice places a part of a DIB from its
// lower-left corner; CreateBitmap and CreateCompatibleBitmap make colour bitmaps; headers whose
// sizes do not fit are refused before anything is allocated and leave nothing behind; hatched
// brushes, Chord and DrawFrameControl draw in colour; GetBitmapBits reads a 32-bit bitmap's
// pixels as blue, green, red and a zero byte.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DrawingTestMachine.h"
#include "support/ParameterNames.h"

namespace {

constexpr COLORREF kSectionRed = RGB(255, 0, 0);
constexpr COLORREF kSectionBlue = RGB(0, 0, 255);
constexpr COLORREF kSectionWhite = RGB(255, 255, 255);

// A BITMAPINFO with room for 256 colours.
struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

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

class ColourBitmaps : public DrawingTestMachine {
protected:
    // A memory DC with a new section selected.
    HDC WithSection(const Info& info, void** bits, HBITMAP* made = nullptr) {
        HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                                           DIB_RGB_COLORS, bits, nullptr, 0);
        EXPECT_NE(section, nullptr);
        KeepObject(section);
        if (made != nullptr)
            *made = section;
        HDC dc = Surface();
        EXPECT_NE(SelectObject(dc, section), nullptr);
        return dc;
    }
};

struct SectionCase {
    const char* title;
    WORD bitCount;
    bool bottomUp;
    LONG stride;       // bytes from one row to the next, 4 pixels wide
    std::size_t byte;  // where pixel (1, 0) (the top row) starts in memory
    BYTE expected[3];  // its bytes once red is set
};

class SectionDepths : public ColourBitmaps, public ::testing::WithParamInterface<SectionCase> {};

}  // namespace

TEST_P(SectionDepths, KeepTheirPixelsInTheirOwnDepthAndTable) {
    const SectionCase& c = GetParam();
    Info info = Header(4, c.bottomUp ? 3 : -3, c.bitCount);
    // Indexed depths: black, white, red, blue (the rest black).
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    info.colours[2] = RGBQUAD{0, 0, 255, 0};
    info.colours[3] = RGBQUAD{255, 0, 0, 0};
    if (c.bitCount == 1)
        info.header.biClrUsed = 2;
    void* bits = nullptr;
    HBITMAP section = nullptr;
    HDC dc = WithSection(info, &bits, &section);
    ASSERT_NE(bits, nullptr);
    const auto* bytes = static_cast<const BYTE*>(bits);
    // New sections are all zero: black.
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0, 0, 0));
    const COLORREF wanted = c.bitCount == 1 ? kSectionWhite : kSectionRed;
    // A colour near red lands on red where the table has it.
    SetPixel(dc, 1, 0, c.bitCount == 1 ? RGB(200, 200, 200) : RGB(250, 6, 6));
    if (c.bitCount <= 8)
        EXPECT_EQ(GetPixel(dc, 1, 0), wanted);
    SetPixel(dc, 1, 0, wanted);
    EXPECT_EQ(GetPixel(dc, 1, 0), wanted);
    const std::size_t pixelBytes = c.bitCount >= 24 ? 3 : 1;
    for (std::size_t i = 0; i < pixelBytes; ++i)
        EXPECT_EQ(bytes[c.byte + i], c.expected[i]) << i;
    // The other rows stay untouched.
    const std::size_t otherRow = c.bottomUp ? 0 : static_cast<std::size_t>(c.stride);
    for (LONG i = 0; i < c.stride; ++i)
        EXPECT_EQ(bytes[otherRow + static_cast<std::size_t>(i)], 0) << i;

    DIBSECTION description{};
    ASSERT_EQ(GetObjectA(section, sizeof description, &description),
              static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(description.dsBm.bmBitsPixel, c.bitCount);
    EXPECT_EQ(description.dsBm.bmWidthBytes, c.stride);
    EXPECT_EQ(description.dsBm.bmBits, bits);
    EXPECT_EQ(description.dsBmih.biHeight, c.bottomUp ? 3 : -3);
    EXPECT_EQ(description.dsBmih.biSizeImage, static_cast<DWORD>(3 * c.stride));
}

INSTANTIATE_TEST_SUITE_P(
    EveryDepth, SectionDepths,
    ::testing::Values(SectionCase{"one bit bottom up", 1, true, 4, 8, {0x40}},
                      SectionCase{"one bit top down", 1, false, 4, 0, {0x40}},
                      SectionCase{"four bits bottom up", 4, true, 4, 8, {0x02}},
                      SectionCase{"four bits top down", 4, false, 4, 0, {0x02}},
                      SectionCase{"eight bits bottom up", 8, true, 4, 9, {0x02}},
                      SectionCase{"eight bits top down", 8, false, 4, 1, {0x02}},
                      SectionCase{"24 bits bottom up", 24, true, 12, 27, {0x00, 0x00, 0xFF}},
                      SectionCase{"24 bits top down", 24, false, 12, 3, {0x00, 0x00, 0xFF}},
                      SectionCase{"32 bits bottom up", 32, true, 16, 36, {0x00, 0x00, 0xFF}},
                      SectionCase{"32 bits top down", 32, false, 16, 4, {0x00, 0x00, 0xFF}}),
    tovex::test::TitleName{});

TEST_F(ColourBitmaps, GetDIBitsAndSetDIBitsTakeEveryDepthWithWindowsTables) {
    // A 32-bit bitmap of three colours in a row: red, blue, grey 0x808080.
    const std::uint32_t row[3] = {0x00FF0000u, 0x000000FFu, 0x00808080u};
    HBITMAP colour = CreateBitmap(3, 1, 1, 32, row);
    ASSERT_NE(colour, nullptr);
    KeepObject(colour);
    BITMAP description{};
    ASSERT_EQ(GetObjectA(colour, sizeof description, &description),
              static_cast<int>(sizeof description));
    EXPECT_EQ(description.bmBitsPixel, 32);
    EXPECT_EQ(description.bmBits, nullptr);  // not a section
    HDC dc = Surface();
    struct Case {
        WORD bitCount;
        std::vector<BYTE> bytes;  // the row read
    };
    // The VGA table has red at 9, blue at 12, grey at 7; the 8-bit default table red at 249,
    // blue at 252, and grey first in its ramp, at 164.
    const Case cases[] = {
        {1, {0x20, 0, 0, 0}},  // red and blue nearer black, grey nearer white
        {4, {0x9C, 0x70, 0, 0}},
        {8, {249, 252, 164, 0}},
        {24, {0, 0, 0xFF, 0xFF, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0}},
        {32, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitCount);
        Info info = Header(3, 1, c.bitCount);
        BYTE bits[16];
        std::memset(bits, 0xEE, sizeof bits);
        ASSERT_EQ(
            GetDIBits(dc, colour, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
            1);
        EXPECT_EQ(std::vector<BYTE>(bits, bits + c.bytes.size()), c.bytes);
        EXPECT_EQ(info.header.biSizeImage, static_cast<DWORD>(c.bytes.size()));
        if (c.bitCount == 4) {
            EXPECT_EQ(info.colours[9].rgbRed, 0xFF);
            EXPECT_EQ(info.colours[7].rgbGreen, 0x80);
            EXPECT_EQ(info.colours[8].rgbGreen, 0xC0);
        }
        // Written back from that depth into a fresh bitmap, the colours read back as the
        // depth kept them.
        HBITMAP copy = CreateBitmap(3, 1, 1, 32, nullptr);
        ASSERT_NE(copy, nullptr);
        KeepObject(copy);
        ASSERT_EQ(
            SetDIBits(dc, copy, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
            1);
        Info wide = Header(3, 1, 32);
        std::uint32_t back[3] = {};
        ASSERT_EQ(
            GetDIBits(dc, copy, 0, 1, back, reinterpret_cast<BITMAPINFO*>(&wide), DIB_RGB_COLORS),
            1);
        if (c.bitCount == 1) {
            EXPECT_EQ(back[0], 0u);
            EXPECT_EQ(back[2], 0x00FFFFFFu);
        } else {
            EXPECT_EQ(back[0], row[0]);
            EXPECT_EQ(back[1], row[1]);
            EXPECT_EQ(back[2], row[2]);
        }
    }
}

TEST_F(ColourBitmaps, SetDIBitsToDevicePlacesTheScanLinesItIsGiven) {
    void* bits = nullptr;
    Info canvas = Header(8, -8, 32);
    HDC dc = WithSection(canvas, &bits);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // An 8-bit bottom-up DIB of 2 x 4: rows from the bottom have indexes 1, 2, 3, 4.
    Info info = Header(2, 4, 8);
    info.header.biClrUsed = 5;
    info.colours[1] = RGBQUAD{0, 0, 0x11, 0};
    info.colours[2] = RGBQUAD{0, 0, 0x22, 0};
    info.colours[3] = RGBQUAD{0, 0, 0x33, 0};
    info.colours[4] = RGBQUAD{0, 0, 0x44, 0};
    const BYTE rows[4][4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    // The whole DIB at (1, 2): its top row (index 4) lands at y = 2.
    ASSERT_EQ(SetDIBitsToDevice(dc, 1, 2, 2, 4, 0, 0, 0, 4, rows,
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              4);
    EXPECT_EQ(pixels[2 * 8 + 1], 0x00440000u);
    EXPECT_EQ(pixels[5 * 8 + 2], 0x00110000u);
    EXPECT_EQ(pixels[5 * 8 + 3], 0u);
    // Two scan lines from scan line 1 (indexes 2 and 3) and a source of one column and the
    // three bottom rows: scan line 0 was not given, so the bottom row of the three is not drawn.
    std::memset(bits, 0, 8 * 8 * 4);
    ASSERT_EQ(SetDIBitsToDevice(dc, 5, 0, 1, 3, 1, 0, 1, 2, rows[1],
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              2);
    EXPECT_EQ(pixels[0 * 8 + 5], 0x00330000u);
    EXPECT_EQ(pixels[1 * 8 + 5], 0x00220000u);
    EXPECT_EQ(pixels[2 * 8 + 5], 0u);
    // A top-down DIB counts from its top.
    Info topDown = Header(2, -4, 8);
    topDown.header.biClrUsed = 5;
    std::memcpy(topDown.colours, info.colours, sizeof(RGBQUAD) * 5);
    std::memset(bits, 0, 8 * 8 * 4);
    ASSERT_EQ(SetDIBitsToDevice(dc, 0, 0, 1, 2, 0, 1, 0, 4, rows,
                                reinterpret_cast<BITMAPINFO*>(&topDown), DIB_RGB_COLORS),
              4);
    EXPECT_EQ(pixels[0], 0x00220000u);
    EXPECT_EQ(pixels[8], 0x00330000u);
}

TEST_F(ColourBitmaps, BitmapsMadeFromBitsAndCompatibleWithColourDCs) {
    // One bit: rows of whole 16-bit words, a set bit white.
    const BYTE mono[4] = {0xA0, 0x00, 0x40, 0x00};
    BITMAP given{0, 3, 2, 2, 1, 1, const_cast<BYTE*>(mono)};
    HBITMAP bitmap = CreateBitmapIndirect(&given);
    ASSERT_NE(bitmap, nullptr);
    KeepObject(bitmap);
    HDC surface = Surface();
    ASSERT_NE(SelectObject(surface, bitmap), nullptr);
    EXPECT_EQ(Pixels(surface, bitmap), (std::vector<std::string>{".#.", "#.#"}));
    // 24 bits (kept in 32): rows of whole 16-bit words of blue, green, red.
    const BYTE deep[8] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    HBITMAP colour = CreateBitmap(2, 1, 1, 24, deep);
    ASSERT_NE(colour, nullptr);
    KeepObject(colour);
    HDC dc = Surface();
    ASSERT_NE(SelectObject(dc, colour), nullptr);
    EXPECT_EQ(GetPixel(dc, 0, 0), kSectionBlue);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
    // Compatible with a DC holding a colour bitmap: colour; with a fresh one: monochrome.
    BITMAP description{};
    HBITMAP compatible = CreateCompatibleBitmap(dc, 5, 4);
    ASSERT_NE(compatible, nullptr);
    KeepObject(compatible);
    ASSERT_NE(GetObjectA(compatible, sizeof description, &description), 0);
    EXPECT_EQ(description.bmBitsPixel, 32);
    EXPECT_EQ(description.bmWidthBytes, 20);
    HBITMAP plain = CreateCompatibleBitmap(Surface(), 5, 4);
    ASSERT_NE(plain, nullptr);
    KeepObject(plain);
    ASSERT_NE(GetObjectA(plain, sizeof description, &description), 0);
    EXPECT_EQ(description.bmBitsPixel, 1);
    // The header query answers a section's own depth.
    void* bits = nullptr;
    HBITMAP section = nullptr;
    Info eight = Header(3, 2, 8);
    WithSection(eight, &bits, &section);
    Info query{};
    query.header.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(GetDIBits(dc, section, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&query),
                        DIB_RGB_COLORS),
              2);
    EXPECT_EQ(query.header.biBitCount, 8);
    EXPECT_EQ(query.header.biSizeImage, 8u);
}

struct BadHeader {
    const char* title;
    LONG width;
    LONG height;
    WORD bitCount;
    DWORD headerSize;
    DWORD error;
};

class BadHeaders : public ColourBitmaps, public ::testing::WithParamInterface<BadHeader> {};

TEST_P(BadHeaders, AreRefusedAndLeaveNothingBehind) {
    const BadHeader& c = GetParam();
    Info info = Header(c.width, c.height, c.bitCount);
    info.header.biSize = c.headerSize;
    const BITMAPINFO* header = reinterpret_cast<const BITMAPINFO*>(&info);
    const std::size_t before = tovex::platform::DrawingObjectsInUse();
    void* bits = &info;
    SetLastError(0);
    EXPECT_EQ(CreateDIBSection(nullptr, header, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(bits, nullptr);
    BYTE row[64] = {};
    HDC dc = SurfaceWithBitmap(4, 4);
    SetLastError(0);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 4, 0, 0, 0, 1, row, header, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetLastError(), c.error);
    SetLastError(0);
    EXPECT_EQ(CreateDIBitmap(dc, &info.header, CBM_INIT, row, header, DIB_RGB_COLORS), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    // The DC and its bitmap are the test's; nothing else was left.
    EXPECT_EQ(tovex::platform::DrawingObjectsInUse(), before + 2);
}

INSTANTIATE_TEST_SUITE_P(
    SizesThatDoNotFit, BadHeaders,
    ::testing::Values(
        BadHeader{"sixteen bits", 4, 4, 16, 40, ERROR_NOT_SUPPORTED},
        BadHeader{"no width", 0, 4, 8, 40, ERROR_INVALID_PARAMETER},
        BadHeader{"no height", 4, 0, 8, 40, ERROR_INVALID_PARAMETER},
        BadHeader{"short header", 4, 4, 8, 12, ERROR_INVALID_PARAMETER},
        BadHeader{"header past its largest form", 4, 4, 8, 4096, ERROR_INVALID_PARAMETER},
        BadHeader{"rows past the ceiling", 0x7FFFFFFF, 4, 32, 40, ERROR_NOT_ENOUGH_MEMORY},
        BadHeader{"image past the ceiling", 65536, 65536, 24, 40, ERROR_NOT_ENOUGH_MEMORY}),
    tovex::test::TitleName{});

struct HatchCase {
    const char* title;
    int hatch;
    int lines;  // pixels of the 8 x 8 pattern in the brush's colour
    POINT on;
    POINT off;
};

class Hatches : public ColourBitmaps, public ::testing::WithParamInterface<HatchCase> {};

TEST_P(Hatches, DrawTheirPatternOverTheBackgroundColour) {
    const HatchCase& c = GetParam();
    void* bits = nullptr;
    Info canvas = Header(8, -8, 32);
    HDC dc = WithSection(canvas, &bits);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    const LOGBRUSH description{BS_HATCHED, kSectionRed, static_cast<ULONG_PTR>(c.hatch)};
    HBRUSH brush = CreateBrushIndirect(&description);
    ASSERT_NE(brush, nullptr);
    KeepObject(brush);
    SetBkColor(dc, kSectionBlue);
    const RECT all{0, 0, 8, 8};
    ASSERT_TRUE(FillRect(dc, &all, brush));
    int red = 0;
    int blue = 0;
    for (int i = 0; i < 64; ++i) {
        red += pixels[i] == 0x00FF0000u ? 1 : 0;
        blue += pixels[i] == 0x000000FFu ? 1 : 0;
    }
    EXPECT_EQ(red, c.lines);
    EXPECT_EQ(blue, 64 - c.lines);
    EXPECT_EQ(GetPixel(dc, c.on.x, c.on.y), kSectionRed);
    EXPECT_EQ(GetPixel(dc, c.off.x, c.off.y), kSectionBlue);
    // Transparent: the background stays; PatBlt and Rectangle fill with it alike.
    std::memset(bits, 0, 8 * 8 * 4);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, brush);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 8, 8, PATCOPY));
    EXPECT_EQ(GetPixel(dc, c.on.x, c.on.y), kSectionRed);
    EXPECT_EQ(GetPixel(dc, c.off.x, c.off.y), RGB(0, 0, 0));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

INSTANTIATE_TEST_SUITE_P(
    EveryHatch, Hatches,
    ::testing::Values(HatchCase{"horizontal", HS_HORIZONTAL, 8, {0, 3}, {0, 4}},
                      HatchCase{"vertical", HS_VERTICAL, 8, {4, 0}, {3, 0}},
                      HatchCase{"forward diagonal", HS_FDIAGONAL, 8, {2, 2}, {1, 2}},
                      HatchCase{"backward diagonal", HS_BDIAGONAL, 8, {7, 0}, {0, 0}},
                      HatchCase{"cross", HS_CROSS, 15, {4, 6}, {5, 6}},
                      HatchCase{"diagonal cross", HS_DIAGCROSS, 16, {7, 7}, {1, 0}}),
    tovex::test::TitleName{});

TEST_F(ColourBitmaps, AChordFillsTheSideOfItsArc) {
    void* bits = nullptr;
    Info canvas = Header(16, -16, 32);
    HDC dc = WithSection(canvas, &bits);
    std::memset(bits, 0xFF, 16 * 16 * 4);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    SelectObject(dc, black);
    // Counter-clockwise from the bottom middle to the top middle: the right half.
    ASSERT_TRUE(Chord(dc, 0, 0, 16, 16, 8, 16, 8, 0));
    EXPECT_EQ(GetPixel(dc, 12, 8), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 3, 8), kSectionWhite);
    EXPECT_EQ(GetPixel(dc, 15, 0), kSectionWhite);  // outside the ellipse
    // The other way round: the left half.
    std::memset(bits, 0xFF, 16 * 16 * 4);
    ASSERT_TRUE(Chord(dc, 0, 0, 16, 16, 8, 0, 8, 16));
    EXPECT_EQ(GetPixel(dc, 3, 8), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 12, 8), kSectionWhite);
    // The same point twice: the whole ellipse.
    std::memset(bits, 0xFF, 16 * 16 * 4);
    ASSERT_TRUE(Chord(dc, 0, 0, 16, 16, 16, 8, 16, 8));
    EXPECT_EQ(GetPixel(dc, 3, 8), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 12, 8), RGB(0, 0, 0));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(ColourBitmaps, FrameControlsDrawPushFramesAndArrows) {
    void* bits = nullptr;
    Info canvas = Header(17, -17, 32);
    HDC dc = WithSection(canvas, &bits);
    RECT button{0, 0, 17, 17};
    ASSERT_TRUE(DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH));
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(GetPixel(dc, 16, 16), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(GetPixel(dc, 8, 8), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(button.right, 17);  // left as it was without DFCS_ADJUSTRECT
    ASSERT_TRUE(
        DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_ADJUSTRECT));
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(button.left, 2);
    EXPECT_EQ(button.right, 15);
    // A combo box's arrow: a triangle pointing down in the button text colour, in the middle.
    for (const UINT state : {0u, static_cast<UINT>(DFCS_INACTIVE)}) {
        SCOPED_TRACE(state);
        RECT arrow{0, 0, 17, 17};
        ASSERT_TRUE(DrawFrameControl(dc, &arrow, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | state));
        const COLORREF ink = GetSysColor(state != 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < 17; ++y) {
            if (GetPixel(dc, 8, y) == ink) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        ASSERT_GE(top, 0);
        // Wider at the top than at the tip, and symmetric.
        int topWidth = 0;
        for (int x = 0; x < 17; ++x)
            topWidth += GetPixel(dc, x, top) == ink ? 1 : 0;
        EXPECT_GT(topWidth, 1);
        EXPECT_EQ(GetPixel(dc, 7, bottom), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(GetPixel(dc, 8 - topWidth / 2, top), ink);
        EXPECT_EQ(GetPixel(dc, 8 + topWidth / 2, top), ink);
    }
    SetLastError(0);
    EXPECT_FALSE(DrawFrameControl(dc, &button, DFC_CAPTION, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(ColourBitmaps, GetBitmapBitsReadsA32BitBitmapsPixelsInItsOwnDepth) {
    const BYTE pixels[2][8] = {{0x10, 0x20, 0x30, 0x00, 0xFF, 0x00, 0x00, 0x00},
                               {0x00, 0x00, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x00}};
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, pixels);
    ASSERT_NE(bitmap, nullptr);
    KeepObject(bitmap);
    EXPECT_EQ(GetBitmapBits(bitmap, 0, nullptr), 16);
    BYTE bits[16] = {};
    ASSERT_EQ(GetBitmapBits(bitmap, sizeof bits, bits), 16);
    EXPECT_EQ(std::memcmp(bits, pixels, sizeof bits), 0);
}
