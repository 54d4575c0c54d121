// GlyphbitsAuto tries font heights 16 down to 9 (with a character extra of 2 below 12) and
// keeps the first attempt that is not truncated; a text that fits at no height leaves the
// height-9 attempt in the buffer; a failure ends the attempts at once.
#include <optional>
#include <string>

#include "GlyphbitsMachine.h"

namespace {

class GlyphbitsAuto : public GlyphbitsMachine {
protected:
    // What GlyphbitsIndirect gives at one font height and character extra.
    OutputRows RenderAt(LPCSTR text, LONG fontHeight, LONG charExtra, DWORD& result) {
        OutputRows output(kDisplayHeight, kDisplayPitch);
        GlyphbitsParams request = Request(output, text, kPackagedFace, fontHeight, kDisplayWidth);
        request.nCharExtra = charExtra;
        result = indirect_(&request);
        return output;
    }
};

TEST_F(GlyphbitsAuto, AShortTextFitsAtTheLargestHeight) {
    DWORD atSixteen = 0;
    const OutputRows expected = RenderAt("Ready", 16, 0, atSixteen);
    ASSERT_EQ(atSixteen, 0u);
    OutputRows output(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(auto_(output.Data(), "Ready", kPackagedFace, DEFAULT_CHARSET, kDisplayWidth,
                    kDisplayHeight, kDisplayPitch),
              0u);
    EXPECT_EQ(output.Bytes(), expected.Bytes());
}

// A text long enough to need one of the small heights, which draw with a character extra of 2:
// the first attempt that fits is the answer.
TEST_F(GlyphbitsAuto, TheFirstHeightThatFitsIsKept) {
    struct Attempt {
        LONG fontHeight;
        LONG charExtra;
    };
    const Attempt attempts[] = {{16, 0}, {15, 0}, {14, 0}, {13, 0},
                                {12, 0}, {11, 2}, {10, 2}, {9, 2}};
    std::string text;
    std::optional<OutputRows> expected;
    LONG fittingHeight = 0;
    // Longer and longer texts until the first height that fits is one of the small ones.
    for (std::size_t length = 30; length < 200 && (fittingHeight == 0 || fittingHeight > 11);
         length += 2) {
        text.assign(length, 'e');
        fittingHeight = 0;
        for (const Attempt& attempt : attempts) {
            DWORD result = 0;
            OutputRows output =
                RenderAt(text.c_str(), attempt.fontHeight, attempt.charExtra, result);
            if (result != GLYPHBITS_TEXT_TRUNCATED) {
                ASSERT_EQ(result, 0u);
                fittingHeight = attempt.fontHeight;
                expected = output;
                break;
            }
        }
        ASSERT_NE(fittingHeight, 0) << "no height fits " << length << " characters";
    }
    ASSERT_TRUE(fittingHeight > 0 && fittingHeight <= 11) << fittingHeight;
    OutputRows output(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(auto_(output.Data(), text.c_str(), kPackagedFace, DEFAULT_CHARSET, kDisplayWidth,
                    kDisplayHeight, kDisplayPitch),
              0u);
    EXPECT_EQ(output.Bytes(), expected->Bytes()) << text.size();
}

TEST_F(GlyphbitsAuto, ATextThatFitsAtNoHeightLeavesTheLastAttempt) {
    const std::string text(400, 'W');
    DWORD atNine = 0;
    const OutputRows expected = RenderAt(text.c_str(), 9, 2, atNine);
    ASSERT_EQ(atNine, GLYPHBITS_TEXT_TRUNCATED);
    OutputRows output(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(auto_(output.Data(), text.c_str(), kPackagedFace, DEFAULT_CHARSET, kDisplayWidth,
                    kDisplayHeight, kDisplayPitch),
              GLYPHBITS_NO_FONT_FITS);
    EXPECT_EQ(output.Bytes(), expected.Bytes());
    // The character extra of the small heights is in it: without it the picture differs.
    DWORD withoutExtra = 0;
    EXPECT_NE(RenderAt(text.c_str(), 9, 0, withoutExtra).Bytes(), expected.Bytes());
}

TEST_F(GlyphbitsAuto, AFailureEndsTheAttemptsAtOnce) {
    OutputRows output(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(auto_(output.Data(), "Wide", kPackagedFace, DEFAULT_CHARSET, 3, kDisplayHeight,
                    kDisplayPitch),
              1u);
    EXPECT_EQ(output.Bytes(), OutputRows(kDisplayHeight, kDisplayPitch).Bytes());
}

}  // namespace
