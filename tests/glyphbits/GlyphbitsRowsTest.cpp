// Rows: the canvas row (one bit per pixel, padded to 4 bytes) is copied into each output row
// up to the smaller of the two lengths; output bytes beyond the canvas row keep what the
// caller had there, and the padding bits at a canvas row's end arrive as ink.
#include "GlyphbitsMachine.h"

namespace {

class GlyphbitsRows : public GlyphbitsMachine {
protected:
    static constexpr BYTE kFilling = 0x5A;

    DWORD Render(OutputRows& output, LONG width, LPCSTR text = "Rows and pitches") {
        return glyphbits_(output.Data(), text, kPackagedFace, DEFAULT_CHARSET, 16, width,
                          output.Height(), output.BytesPerLine());
    }
};

TEST_F(GlyphbitsRows, APitchBeyondTheCanvasRowLeavesTheRestOfEveryRow) {
    OutputRows output(kDisplayHeight, kDisplayPitch, kFilling);
    ASSERT_EQ(Render(output, kDisplayWidth), 0u);
    EXPECT_TRUE(output.AnyInk(0, 0, kDisplayWidth, kDisplayHeight));
    for (LONG row = 0; row < kDisplayHeight; ++row) {
        for (LONG index = 20; index < kDisplayPitch; ++index)
            ASSERT_EQ(output.Byte(row, index), kFilling) << row << ":" << index;
    }
}

TEST_F(GlyphbitsRows, APitchShorterThanTheCanvasRowCutsEveryRow) {
    constexpr LONG kPitch = 16;
    constexpr const char* kWideText = "Rows of the display cut short";
    OutputRows whole(kDisplayHeight, kDisplayPitch, kFilling);
    ASSERT_EQ(Render(whole, kDisplayWidth, kWideText), 0u);
    OutputRows cut(kDisplayHeight, kPitch, kFilling);
    ASSERT_EQ(Render(cut, kDisplayWidth, kWideText), 0u);
    for (LONG row = 0; row < kDisplayHeight; ++row) {
        for (LONG index = 0; index < kPitch; ++index)
            ASSERT_EQ(cut.Byte(row, index), whole.Byte(row, index)) << row << ":" << index;
    }
    // The text reaches beyond the cut, so the cut is not empty luck.
    EXPECT_TRUE(whole.AnyInk(kPitch * 8, 0, kDisplayWidth, kDisplayHeight));
}

// 150 pixels take 19 bytes, padded to 20: pixels 150 to 159 are padding and come out as ink.
TEST_F(GlyphbitsRows, ThePaddingBitsOfACanvasRowAreInk) {
    constexpr LONG kWidth = 150;
    OutputRows output(kDisplayHeight, kDisplayPitch, kFilling);
    ASSERT_EQ(Render(output, kWidth, "Pad"), 0u);
    for (LONG row = 0; row < kDisplayHeight; ++row) {
        for (LONG x = kWidth; x < kDisplayWidth; ++x)
            ASSERT_TRUE(output.Ink(x, row)) << x << "," << row;
        EXPECT_EQ(output.Byte(row, 20), kFilling) << row;
    }
    // The canvas's own pixels are not inked: below the one line of text they are clear.
    EXPECT_TRUE(output.AnyInk(0, 0, kWidth, 16));
    EXPECT_FALSE(output.AnyInk(0, 16, kWidth, kDisplayHeight));
}

}  // namespace
