// Orvand.dll: a page of text turned by 0, 90, 180 or 270 degrees is recognised as such (the out
// value is the clockwise turn that sets it upright), in either polarity; a page without text
// answers 1 with the out value 0; bad images answer 87.
#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <iterator>

#include "ImageLibraryFixtures.h"
#include "Orvand.h"
#include "RasterPix.h"
#include "support/ParameterNames.h"

using namespace tovex::test;
using tovex::imaging::PixHolder;

namespace {

const char* const kParagraph[] = {
    "The quick brown fox jumps over the lazy dog while people",
    "read letters typed by hand: quality, playful, height, dip.",
    "Paper jams happen when the feeder grabs two sheets together,",
    "yet the scanner keeps going; pages by the dozen pile up quickly.",
    "Typography gives us glyphs with ascenders and descenders: bdfhk",
    "and gjpqy. Left alone, a long paragraph shows which way is up.",
    "Judge the deskew by eye, then apply the right angle quickly.",
    "Everybody enjoys happy days, though the weekly log grows longer.",
};

// A one-bit page of text at 300 dpi (ink 1), as Leptonica's own bitmap font draws it: a
// paragraph of sixteen lines, enough for a clear answer in each of the four directions.
PixHolder TextPage() {
    constexpr int kLines = 16;
    constexpr int kLineStep = 46;
    PixHolder page(pixCreate(1150, 60 + kLines * kLineStep, 1));
    L_BMF* font = bmfCreate(nullptr, 10);
    EXPECT_NE(font, nullptr);
    for (int line = 0; line < kLines; ++line) {
        l_int32 width = 0, overflow = 0;
        pixSetTextline(page.get(), font, kParagraph[line % std::size(kParagraph)], 1, 30,
                       40 + line * kLineStep, &width, &overflow);
    }
    bmfDestroy(&font);
    return page;
}

// The page's lines as the library takes them: most significant bit first.
std::vector<BYTE> PixLineBytes(Pix* pix, LONG* sync) {
    *sync = pixGetWpl(pix) * 4;
    std::vector<BYTE> bytes(static_cast<std::size_t>(*sync) * pixGetHeight(pix));
    const l_uint32* words = pixGetData(pix);
    for (std::size_t i = 0; i < bytes.size() / 4; ++i)
        for (int k = 0; k < 4; ++k)
            bytes[i * 4 + k] = static_cast<BYTE>(words[i] >> (24 - 8 * k));
    return bytes;
}

struct Turn {
    const char* title;
    int clockwiseQuarters;  // how the page was turned
    LONG expected;          // the clockwise turn that sets it upright
};

const Turn kTurns[] = {
    {"upright", 0, 0},
    {"turned a quarter clockwise", 1, 270},
    {"upside down", 2, 180},
    {"turned a quarter counter-clockwise", 3, 90},
};

void PrintTo(const Turn& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class OrvandLibrary : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Loaded());
        recognise_ = library_.Bind<OcrRecognizeDirectionFunction>("OcrRecognizeDirection");
    }
    ImageLibrary library_{"Orvand.dll"};
    OcrRecognizeDirectionFunction recognise_ = nullptr;
};

class Orvand : public OrvandLibrary, public testing::WithParamInterface<Turn> {};

TEST_P(Orvand, RecognisesTheTextsDirectionInEitherPolarity) {
    PixHolder turned(pixRotateOrth(TextPage().get(), GetParam().clockwiseQuarters));
    ASSERT_TRUE(turned);
    for (bool inkOne : {true, false}) {
        SCOPED_TRACE(inkOne ? "ink 1" : "ink 0");
        if (!inkOne)
            pixInvert(turned.get(), turned.get());
        LONG sync = 0;
        std::vector<BYTE> bytes = PixLineBytes(turned.get(), &sync);
        const OcrDirectionImage image{bytes.data(), sync, pixGetWidth(turned.get()),
                                      pixGetHeight(turned.get()), 300};
        LONG direction = -1;
        EXPECT_EQ(recognise_(&image, &direction), 0);
        EXPECT_EQ(direction, GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, Orvand, testing::ValuesIn(kTurns), TitleName());

TEST_F(OrvandLibrary, APageWithoutTextOrABadImageGivesNoDirection) {
    std::vector<BYTE> blank(64 * 200, 0);
    const OcrDirectionImage image{blank.data(), 64, 500, 200, 300};
    LONG direction = -1;
    EXPECT_EQ(recognise_(&image, &direction), 1);
    EXPECT_EQ(direction, 0);
    const OcrDirectionImage shortLines{blank.data(), 60, 500, 200, 300};
    direction = -1;
    SetLastError(0);
    EXPECT_EQ(recognise_(&shortLines, &direction), 87);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(recognise_(nullptr, &direction), 87);
    EXPECT_EQ(recognise_(&image, nullptr), 87);
}

}  // namespace
