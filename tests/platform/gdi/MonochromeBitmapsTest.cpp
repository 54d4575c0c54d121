// Drawing on monochrome bitmaps and reading them back: PatBlt fills with white or black or
// inverts, BitBlt copies between surfaces (and within one), both cut at the bitmaps' edges;
// GetDIBits answers the header query and reads rows bottom first, padded to 4 bytes with clear
// bits, with a colour table of black and white; GetBitmapBits reads the bits as CreateBitmap
// takes them, rows top first in whole 16-bit words.
#include <cstring>

#include "DrawingTestMachine.h"

namespace {

class MonochromeBitmaps : public DrawingTestMachine {};

TEST_F(MonochromeBitmaps, PatternOperationsFillAndInvertWithinTheBitmap) {
    HBITMAP bitmap = nullptr;
    HDC surface = SurfaceWithBitmap(10, 4, &bitmap);
    EXPECT_TRUE(PatBlt(surface, 1, 1, 4, 2, WHITENESS));
    EXPECT_TRUE(PatBlt(surface, 8, 3, -3, -5, WHITENESS));  // reaches back, cut at the top
    EXPECT_TRUE(PatBlt(surface, 2, 0, 2, 2, BLACKNESS));
    EXPECT_TRUE(PatBlt(surface, 7, -1, 20, 20, DSTINVERT));  // cut at three edges
    const std::vector<std::string> expected = {
        "#####..#..",
        "#.##...#..",
        "#......#..",
        "#######...",
    };
    EXPECT_EQ(Pixels(surface, bitmap), expected);
    SetLastError(0);
    EXPECT_FALSE(PatBlt(surface, 0, 0, 1, 1, 0x00F00021));  // a pattern needs a brush
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MonochromeBitmaps, CopiesAreCutAtBothBitmaps) {
    HBITMAP sourceBitmap = nullptr;
    HDC source = SurfaceWithBitmap(4, 3, &sourceBitmap);
    PatBlt(source, 0, 0, 2, 3, WHITENESS);  // left half white: "..##"
    HBITMAP targetBitmap = nullptr;
    HDC target = SurfaceWithBitmap(6, 4, &targetBitmap);
    // From (1, 1) of the source, a 10 x 10 block: only 3 x 2 of it exists there.
    EXPECT_TRUE(BitBlt(target, 4, 0, 10, 10, source, 1, 1, SRCCOPY));
    // Starting left of the source: the missing column is left out.
    EXPECT_TRUE(BitBlt(target, 0, 3, 3, 1, source, -1, 0, SRCCOPY));
    const std::vector<std::string> expected = {
        "####.#",  // source (1,1) and (2,1) at x 4 and 5; x 6 would be beyond the target
        "####.#", "######",
        "#..###",  // source columns 0 and 1 at x 1 and 2; x 0 kept
    };
    EXPECT_EQ(Pixels(target, targetBitmap), expected);
}

TEST_F(MonochromeBitmaps, ABitmapCopiesOntoItselfAsItWasBefore) {
    HBITMAP bitmap = nullptr;
    HDC surface = SurfaceWithBitmap(6, 1, &bitmap);
    PatBlt(surface, 0, 0, 1, 1, WHITENESS);
    PatBlt(surface, 2, 0, 1, 1, WHITENESS);
    ASSERT_EQ(Pixels(surface, bitmap), std::vector<std::string>{".#.###"});
    EXPECT_TRUE(BitBlt(surface, 1, 0, 5, 1, surface, 0, 0, SRCCOPY));
    EXPECT_EQ(Pixels(surface, bitmap), std::vector<std::string>{"..#.##"});
}

TEST_F(MonochromeBitmaps, TheHeaderQueryDescribesTheBitmap) {
    HBITMAP bitmap = nullptr;
    HDC surface = SurfaceWithBitmap(150, 3, &bitmap);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_NE(GetDIBits(surface, bitmap, 0, 3, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 150);
    EXPECT_EQ(info.bmiHeader.biHeight, 3);
    EXPECT_EQ(info.bmiHeader.biPlanes, 1);
    EXPECT_EQ(info.bmiHeader.biBitCount, 1);
    EXPECT_EQ(info.bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(info.bmiHeader.biSizeImage, 3u * 20u);  // 19 bytes of pixels, padded to 20
}

// A 12 x 3 bitmap: the read-back rows are 4 bytes, bottom first, with every bit past pixel 12
// clear, and the colours are black then white.
TEST_F(MonochromeBitmaps, RowsAreReadBottomFirstWithClearPadding) {
    HBITMAP bitmap = nullptr;
    HDC surface = SurfaceWithBitmap(12, 3, &bitmap);
    PatBlt(surface, 0, 0, 12, 1, WHITENESS);  // top row white
    PatBlt(surface, 0, 2, 1, 1, WHITENESS);   // bottom row: first pixel white
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    auto* header = reinterpret_cast<BITMAPINFO*>(&info);
    ASSERT_NE(GetDIBits(surface, bitmap, 0, 3, nullptr, header, DIB_RGB_COLORS), 0);
    BYTE rows[12];
    std::memset(rows, 0xEE, sizeof rows);
    EXPECT_EQ(GetDIBits(surface, bitmap, 0, 3, rows, header, DIB_RGB_COLORS), 3);
    const BYTE expected[12] = {0x80, 0x00, 0, 0, 0x00, 0x00, 0, 0, 0xFF, 0xF0, 0, 0};
    EXPECT_EQ(std::memcmp(rows, expected, sizeof rows), 0);
    EXPECT_EQ(info.colours[0].rgbRed + info.colours[0].rgbGreen + info.colours[0].rgbBlue, 0);
    EXPECT_EQ(info.colours[1].rgbRed & info.colours[1].rgbGreen & info.colours[1].rgbBlue, 0xFF);
    // Scan lines from the second one up: two rows, the middle and the top.
    std::memset(rows, 0xEE, sizeof rows);
    EXPECT_EQ(GetDIBits(surface, bitmap, 1, 10, rows, header, DIB_RGB_COLORS), 2);
    EXPECT_EQ(std::memcmp(rows, expected + 4, 8), 0);
    EXPECT_EQ(rows[8], 0xEE);
}

TEST_F(MonochromeBitmaps, ReadingInAnotherFormatIsRefused) {
    HBITMAP bitmap = nullptr;
    HDC surface = SurfaceWithBitmap(8, 2, &bitmap);
    BYTE rows[64] = {};
    struct Case {
        const char* what;
        WORD bitCount;
        LONG height;
        UINT usage;
    };
    const Case cases[] = {
        {"16 bits a pixel", 16, 2, DIB_RGB_COLORS},
        {"another height", 1, 3, DIB_RGB_COLORS},
        {"palette indexes", 1, 2, DIB_PAL_COLORS},
    };
    for (const Case& c : cases) {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = 8;
        info.header.biHeight = c.height;
        info.header.biPlanes = 1;
        info.header.biBitCount = c.bitCount;
        SetLastError(0);
        EXPECT_EQ(
            GetDIBits(surface, bitmap, 0, 2, rows, reinterpret_cast<BITMAPINFO*>(&info), c.usage),
            0)
            << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
    }
}

// A 20 x 3 bitmap's rows are two 16-bit words each (bits 20-31 clear), top row first; a count
// short of the whole gets what fits (a row cut in its middle too), a larger one the whole, no
// buffer the size; a negative count (all of it, into a buffer of unknown size) and a handle that
// is no bitmap are refused.
TEST_F(MonochromeBitmaps, GetBitmapBitsReadsTheRowsTopFirstInWholeWords) {
    const BYTE rows[3][4] = {
        {0xF0, 0x0F, 0xA0, 0x00}, {0x12, 0x34, 0x50, 0x00}, {0xFF, 0xFF, 0xF0, 0x00}};
    HBITMAP bitmap = CreateBitmap(20, 3, 1, 1, rows);
    ASSERT_NE(bitmap, nullptr);
    KeepObject(bitmap);
    EXPECT_EQ(GetBitmapBits(bitmap, 0, nullptr), 12);
    BYTE all[16];
    std::memset(all, 0xCC, sizeof all);
    EXPECT_EQ(GetBitmapBits(bitmap, sizeof all, all), 12);
    EXPECT_EQ(std::memcmp(all, rows, 12), 0);
    EXPECT_EQ(all[12], 0xCC);  // nothing past the bits
    BYTE part[8];
    std::memset(part, 0xCC, sizeof part);
    EXPECT_EQ(GetBitmapBits(bitmap, 6, part), 6);
    EXPECT_EQ(std::memcmp(part, rows, 6), 0);
    EXPECT_EQ(part[6], 0xCC);
    SetLastError(0);
    EXPECT_EQ(GetBitmapBits(bitmap, -1, all), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(GetBitmapBits(reinterpret_cast<HBITMAP>(Surface()), sizeof all, all), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// What drawing made is what the bits say: a PatBlt's white block reads as set bits.
TEST_F(MonochromeBitmaps, GetBitmapBitsReadsWhatWasDrawn) {
    HBITMAP bitmap = nullptr;
    HDC surface = SurfaceWithBitmap(10, 2, &bitmap);
    ASSERT_TRUE(PatBlt(surface, 3, 1, 6, 1, WHITENESS));
    BYTE bits[4] = {};
    ASSERT_EQ(GetBitmapBits(bitmap, sizeof bits, bits), 4);
    const BYTE want[4] = {0x00, 0x00, 0x1F, 0x80};
    EXPECT_EQ(std::memcmp(bits, want, sizeof want), 0);
}

}  // namespace
