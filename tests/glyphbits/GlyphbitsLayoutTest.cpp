// Layout: the text is broken into lines character by character (line ends are characters like
// any other), each line as long as fits the width left beside the picture; lines that would
// end below the canvas are left out and reported, and the height the text needs is written
// back when asked for. The picture sits at the margins and the text starts after it and its
// gap. With the packaged font the tests check facts (breaks, heights, placement) measured by
// the platform; with the test font they check exact pixels.
#include <string>

#include "GlyphbitsMachine.h"

namespace {

class GlyphbitsLayout : public GlyphbitsMachine {
protected:
    // Rows [top, top + count) of `lower` equal rows [0, count) of `upper`, byte for byte.
    static bool RowsMatch(const OutputRows& lower, LONG top, const OutputRows& upper, LONG count) {
        for (LONG row = 0; row < count; ++row) {
            for (LONG index = 0; index < lower.BytesPerLine(); ++index) {
                if (lower.Byte(top + row, index) != upper.Byte(row, index))
                    return false;
            }
        }
        return true;
    }
};

// Three lines of four M's each on a canvas with room for two: the first two are drawn exactly
// as the eight M's that fit, the third is left out, and the needed height is written back
// only when the low byte of the flag is set.
TEST_F(GlyphbitsLayout, LinesBelowTheCanvasAreLeftOutAndTheNeededHeightReported) {
    constexpr LONG kFontHeight = 14;
    constexpr LONG kTop = 1;
    constexpr LONG kLineSpace = 2;
    const SIZE line = Extent(kPackagedFace, kFontHeight, 0, "MMMM");
    ASSERT_GT(Extent(kPackagedFace, kFontHeight, 0, "MMMMM").cx, line.cx);
    const LONG width = line.cx;
    const LONG height = kTop + 3 * line.cy + kLineSpace - 1;  // two lines and a bit

    OutputRows fitting(height, 4);
    GlyphbitsParams twoLines = Request(fitting, "MMMMMMMM", kPackagedFace, kFontHeight, width);
    twoLines.nTop = kTop;
    twoLines.nLineSpace = kLineSpace;
    ASSERT_EQ(indirect_(&twoLines), 0u);

    struct Case {
        DWORD updateHeight;
        bool written;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{0x100, false}, Case{0x101, true}}) {
        OutputRows output(height, 4);
        GlyphbitsParams request =
            Request(output, "MMMMMMMMMMMM", kPackagedFace, kFontHeight, width);
        request.nTop = kTop;
        request.nLineSpace = kLineSpace;
        request.bUpdateHeight = c.updateHeight;
        EXPECT_EQ(indirect_(&request), GLYPHBITS_TEXT_TRUNCATED) << c.updateHeight;
        EXPECT_EQ(output.Bytes(), fitting.Bytes()) << output.Picture(width);
        EXPECT_EQ(request.nHeight, c.written ? kTop + 3 * line.cy + 2 * kLineSpace : height)
            << c.updateHeight;
    }
}

TEST_F(GlyphbitsLayout, AnEmptyTextLeavesTheCanvasBlankOrThePictureAlone) {
    OutputRows blank(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(glyphbits_(blank.Data(), "", kPackagedFace, DEFAULT_CHARSET, 16, kDisplayWidth,
                         kDisplayHeight, kDisplayPitch),
              0u);
    EXPECT_FALSE(blank.AnyInk(0, 0, kDisplayWidth, kDisplayHeight));

    OutputRows picture(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(glyphbitsEx_(nullptr, MAKEINTRESOURCEA(GLYPHBITS_PICTURE_WARNING), picture.Data(), "",
                           kPackagedFace, DEFAULT_CHARSET, 16, kDisplayWidth, kDisplayHeight,
                           kDisplayPitch),
              0u);
    EXPECT_TRUE(picture.AnyInk(0, 0, kPictureSide, kPictureSide));
    EXPECT_FALSE(picture.AnyInk(kPictureSide, 0, kDisplayWidth, kDisplayHeight));
    // The warning is dark with a light triangle: its middle is mostly ink.
    EXPECT_TRUE(picture.Ink(2, 16) && picture.Ink(29, 16));
    EXPECT_FALSE(picture.Ink(10, 20));
}

TEST_F(GlyphbitsLayout, AFirstCharacterWiderThanTheLineFails) {
    const std::size_t objectsBefore = ObjectsInUse();
    OutputRows narrow(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(glyphbits_(narrow.Data(), "Wide", kPackagedFace, DEFAULT_CHARSET, 16, 3,
                         kDisplayHeight, kDisplayPitch),
              1u);
    EXPECT_EQ(narrow.Bytes(), OutputRows(kDisplayHeight, kDisplayPitch).Bytes());

    // An "i" fits a canvas a little narrower than the picture, but not beside the picture.
    constexpr LONG kWidth = kPictureSide - 2;
    OutputRows withoutPicture(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(glyphbits_(withoutPicture.Data(), "i", kPackagedFace, DEFAULT_CHARSET, 16, kWidth,
                         kDisplayHeight, kDisplayPitch),
              0u);
    OutputRows withPicture(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(glyphbitsEx_(nullptr, MAKEINTRESOURCEA(GLYPHBITS_PICTURE_PAGE_ENTERING),
                           withPicture.Data(), "i", kPackagedFace, DEFAULT_CHARSET, 16, kWidth,
                           kDisplayHeight, kDisplayPitch),
              1u);
    EXPECT_EQ(withPicture.Bytes(), OutputRows(kDisplayHeight, kDisplayPitch).Bytes());
    EXPECT_EQ(ObjectsInUse(), objectsBefore);
}

// The picture at (0, 0) with a gap of 7: the test font's S has ink in its first column, which
// lands at x = 39, and the text is drawn exactly as it is alone at x = 39.
TEST_F(GlyphbitsLayout, TheTextStartsAfterThePictureAndItsGap) {
    InstallTestFont();
    OutputRows withPicture(kDisplayHeight, kDisplayPitch);
    GlyphbitsParams request = Request(withPicture, "Scanning...", kTestFace, 16, kDisplayWidth);
    request.lpszBitmap = MAKEINTRESOURCEA(GLYPHBITS_PICTURE_PAGE_ENTERING);
    request.nBitmapSpace = 7;
    ASSERT_EQ(indirect_(&request), 0u);
    EXPECT_FALSE(withPicture.AnyInk(kPictureSide, 0, 39, kDisplayHeight));
    EXPECT_EQ(withPicture.FirstInkColumn(kPictureSide, kDisplayWidth), 39);

    OutputRows alone(kDisplayHeight, kDisplayPitch);
    GlyphbitsParams textAlone = Request(alone, "Scanning...", kTestFace, 16, kDisplayWidth);
    textAlone.nLeft = 39;
    ASSERT_EQ(indirect_(&textAlone), 0u);
    for (LONG y = 0; y < kDisplayHeight; ++y) {
        for (LONG x = 39; x < kDisplayWidth; ++x)
            ASSERT_EQ(withPicture.Ink(x, y), alone.Ink(x, y)) << x << "," << y;
    }
}

// Breaks fall between characters, not words: "Scanning" on a line of four characters is
// "Scan" and then "ning", one cell plus the line spacing lower.
TEST_F(GlyphbitsLayout, LinesBreakBetweenCharacters) {
    InstallTestFont();
    constexpr LONG kLineSpace = 3;
    constexpr LONG kWidth = 4 * kTestAdvance;
    const LONG height = 2 * kTestCell + kLineSpace;
    OutputRows both(height, 4);
    GlyphbitsParams request = Request(both, "Scanning", kTestFace, kTestCell, kWidth);
    request.nLineSpace = kLineSpace;
    ASSERT_EQ(indirect_(&request), 0u);

    OutputRows first(kTestCell, 4);
    GlyphbitsParams firstRequest = Request(first, "Scan", kTestFace, kTestCell, kWidth);
    ASSERT_EQ(indirect_(&firstRequest), 0u);
    OutputRows second(kTestCell, 4);
    GlyphbitsParams secondRequest = Request(second, "ning", kTestFace, kTestCell, kWidth);
    ASSERT_EQ(indirect_(&secondRequest), 0u);

    EXPECT_TRUE(RowsMatch(both, 0, first, kTestCell)) << both.Picture(kWidth);
    EXPECT_FALSE(both.AnyInk(0, kTestCell, kWidth, kTestCell + kLineSpace));
    EXPECT_TRUE(RowsMatch(both, kTestCell + kLineSpace, second, kTestCell)) << both.Picture(kWidth);
}

// A line feed is measured and drawn like any character the font lacks (the test font's box),
// so it breaks no line.
TEST_F(GlyphbitsLayout, LineEndsAreOrdinaryCharacters) {
    InstallTestFont();
    OutputRows withLineFeed(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(glyphbits_(withLineFeed.Data(), "Sa\r\nSa", kTestFace, DEFAULT_CHARSET, kTestCell,
                         kDisplayWidth, kDisplayHeight, kDisplayPitch),
              0u);
    OutputRows withBoxes(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(glyphbits_(withBoxes.Data(), "Sa\x7f\x7fSa", kTestFace, DEFAULT_CHARSET, kTestCell,
                         kDisplayWidth, kDisplayHeight, kDisplayPitch),
              0u);
    EXPECT_EQ(withLineFeed.Bytes(), withBoxes.Bytes()) << withLineFeed.Picture(kDisplayWidth);
    EXPECT_FALSE(withLineFeed.AnyInk(0, kTestCell, kDisplayWidth, kDisplayHeight));
}

}  // namespace
