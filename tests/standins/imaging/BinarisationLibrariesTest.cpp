// lumalib32.dll and Tolmaric_Ex.dll: text on a ground that darkens across the page, which no one
// level separates, comes out clean from both: lumalib32 in the complement (ink 1) within a job,
// Tolmaric_Ex with ink 1 answering 0, or 1 with the complement for a dark ground; Tolmaric_Ex's
// brightness makes the page lighter as it rises; jobs, parameter blocks and records the libraries
// cannot use are refused with 87 and nothing written.
#include <gtest/gtest.h>

#include <cstring>

#include "ImageLibraryFixtures.h"
#include "Lumalib32.h"
#include "TolmaricEx.h"

using namespace tovex::test;

namespace {

constexpr std::int32_t kShadedWidth = 240;
constexpr std::int32_t kShadedHeight = 120;

// The ground darkens from 235 on the left to 115 on the right; strokes are 80 below it.
double Ground(double x) {
    return 235 - 120 * x / kShadedWidth;
}
bool IsStroke(double x, double y) {
    return std::fmod(y, 30) >= 10 && std::fmod(y, 30) < 14 && std::fmod(x, 24) < 16;
}
GreyPage ShadedText() {
    return RenderTurned(
        kShadedWidth, kShadedHeight,
        [](double x, double y) { return Ground(x) - (IsStroke(x, y) ? 80 : 0); }, 0.0);
}

// The share of pixels whose bit is not what the drawing says (`inkBit` for strokes), leaving
// out a pixel's width around every stroke edge.
double WrongShare(const BitPage& bits, bool inkBit) {
    std::int64_t wrong = 0, counted = 0;
    for (std::int32_t y = 1; y < kShadedHeight - 1; ++y) {
        for (std::int32_t x = 1; x < kShadedWidth - 1; ++x) {
            const bool stroke = IsStroke(x + 0.5, y + 0.5);
            if (stroke != IsStroke(x - 0.5, y + 0.5) || stroke != IsStroke(x + 1.5, y + 0.5) ||
                stroke != IsStroke(x + 0.5, y - 0.5) || stroke != IsStroke(x + 0.5, y + 1.5))
                continue;
            ++counted;
            wrong += bits.At(x, y) != (stroke ? inkBit : !inkBit);
        }
    }
    return static_cast<double>(wrong) / static_cast<double>(counted);
}

LMTRParameterBlock DriverBlock() {
    LMTRParameterBlock block{};
    const LONG integers[] = {8, 1, 1, 1, 1, 0};
    for (int i = 0; i < 6; ++i)
        block.words[i].integer = integers[i];
    block.words[6].real = 0.1f;
    block.words[7].real = 1.5f;
    block.words[8].real = 21.0f;
    block.words[9].integer = 245;
    block.words[10].integer = 25;
    block.words[11].integer = 64;
    block.words[12].integer = 64;
    return block;
}

class Lumalib : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Loaded());
        start_ = library_.Bind<StartLMTRJOB32Function>("StartLMTRJOB32");
        set_ = library_.Bind<SetLMTRParameter32Function>("SetLMTRParameter32");
        binarize_ = library_.Bind<LMTRBinarize32Function>("LMTRBinarize32");
        end_ = library_.Bind<EndLMTRJOB32Function>("EndLMTRJOB32");
        version_ = library_.Bind<LMTRVersion32Function>("LMTRVersion32");
    }
    ImageLibrary library_{"lumalib32.dll"};
    StartLMTRJOB32Function start_ = nullptr;
    SetLMTRParameter32Function set_ = nullptr;
    LMTRBinarize32Function binarize_ = nullptr;
    EndLMTRJOB32Function end_ = nullptr;
    LMTRVersion32Function version_ = nullptr;
};

TEST_F(Lumalib, ShadedTextComesOutCleanWithInkOne) {
    const GreyPage page = ShadedText();
    ASSERT_EQ(page.sync, (kShadedWidth + 3) / 4 * 4);
    const LONG job = start_();
    ASSERT_NE(job, 0);
    const LMTRParameterBlock block = DriverBlock();
    ASSERT_EQ(set_(job, &block), 0);
    BitPage bits(kShadedWidth, kShadedHeight);
    const LMTRImage image{page.samples.data(), bits.bytes.data(), kShadedWidth, kShadedHeight};
    ASSERT_EQ(binarize_(job, &image), 0);
    EXPECT_LT(WrongShare(bits, true), 0.01);
    EXPECT_EQ(end_(job), 0);
    EXPECT_EQ(end_(job), 87);
    EXPECT_EQ(version_(), 0x0100);
}

// Blocks of a page binarise each on its own within the one job; the white and black levels
// decide whatever the neighbourhood says.
TEST_F(Lumalib, BlocksOfAJobAndTheFixedLevels) {
    const GreyPage page = ShadedText();
    const LONG job = start_();
    ASSERT_NE(job, 0);
    BitPage whole(kShadedWidth, kShadedHeight);
    for (std::int32_t first = 0; first < kShadedHeight; first += 40) {
        const LMTRImage block{&page.samples[static_cast<std::size_t>(first) * page.sync],
                              &whole.bytes[static_cast<std::size_t>(first) * whole.sync],
                              kShadedWidth, 40};
        ASSERT_EQ(binarize_(job, &block), 0);
    }
    EXPECT_LT(WrongShare(whole, true), 0.02);
    EXPECT_EQ(end_(job), 0);

    GreyPage levels(64, 16, 250);
    for (std::int32_t x = 32; x < 64; ++x)
        for (std::int32_t y = 0; y < 16; ++y)
            levels.At(x, y) = 20;
    BitPage bits(64, 16);
    const LMTRImage image{levels.samples.data(), bits.bytes.data(), 64, 16};
    // Handle 0, as after a failed start: the values StartLMTRJOB32 sets.
    ASSERT_EQ(binarize_(0, &image), 0);
    EXPECT_EQ(bits.Count(true), 32 * 16);
    for (std::int32_t y = 0; y < 16; ++y)
        EXPECT_TRUE(bits.At(40, y) && !bits.At(10, y));
}

TEST_F(Lumalib, UnknownJobsAndUnusableBlocksOrImagesAreRefused) {
    const LONG job = start_();
    LMTRParameterBlock block = DriverBlock();
    EXPECT_EQ(set_(job + 1000, &block), 87);
    block.words[0].integer = 16;
    EXPECT_EQ(set_(job, &block), 87);
    block = DriverBlock();
    block.words[8].real = 1.0f;
    EXPECT_EQ(set_(job, &block), 87);
    block = DriverBlock();
    block.words[9].integer = 20;
    EXPECT_EQ(set_(job, &block), 87);
    EXPECT_EQ(set_(job, nullptr), 87);
    std::vector<BYTE> bytes(64, 0x5A);
    const LMTRImage noWidth{bytes.data(), bytes.data(), 0, 4};
    SetLastError(0);
    EXPECT_EQ(binarize_(job, &noWidth), 87);
    EXPECT_EQ(GetLastError(), 87u);
    const LMTRImage noDestination{bytes.data(), nullptr, 8, 4};
    EXPECT_EQ(binarize_(job, &noDestination), 87);
    const LMTRImage fine{bytes.data(), bytes.data() + 32, 8, 4};
    EXPECT_EQ(binarize_(job + 1000, &fine), 87);
    EXPECT_EQ(binarize_(job, nullptr), 87);
    EXPECT_EQ(bytes[40], 0x5A);
    EXPECT_EQ(end_(job), 0);
}

// The job table lives from the library's load to its unload: a job of an earlier load is
// unknown after the next.
TEST(LumalibLoad, JobsGoWithTheLibrary) {
    LONG job = 0;
    {
        ImageLibrary first("lumalib32.dll");
        ASSERT_TRUE(first.Loaded());
        job = first.Bind<StartLMTRJOB32Function>("StartLMTRJOB32")();
        ASSERT_NE(job, 0);
    }
    ImageLibrary second("lumalib32.dll");
    ASSERT_TRUE(second.Loaded());
    EXPECT_EQ(second.Bind<EndLMTRJOB32Function>("EndLMTRJOB32")(job), 87);
}

class Tolmaric : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Loaded());
        binarise_ = library_.Bind<TableBinaExFunction>("Table_Bina_Ex");
    }
    LONG Run(GreyPage& page, BitPage& bits, LONG brightness) {
        const TolmaricSource source{page.samples.data(), page.sync,  page.height, 0, 0,
                                    page.width,          page.height};
        const TolmaricDestination destination{bits.bytes.data(),
                                              static_cast<LONG>(bits.bytes.size()), bits.sync};
        return binarise_(source, destination, brightness);
    }
    ImageLibrary library_{"Tolmaric_Ex.dll"};
    TableBinaExFunction binarise_ = nullptr;
};

TEST_F(Tolmaric, ShadedTextComesOutCleanWithInkOne) {
    GreyPage page = ShadedText();
    BitPage bits(kShadedWidth, kShadedHeight);
    EXPECT_EQ(Run(page, bits, 128), 0);
    EXPECT_LT(WrongShare(bits, true), 0.01);
}

TEST_F(Tolmaric, ADarkGroundIsWrittenAsTheComplementAndAnswersOne) {
    GreyPage page = RenderTurned(
        kShadedWidth, kShadedHeight,
        [](double x, double y) { return IsStroke(x, y) ? 220.0 : 40.0; }, 0.0);
    BitPage bits(kShadedWidth, kShadedHeight);
    EXPECT_EQ(Run(page, bits, 128), 1);
    // Complemented, the bright strokes are 1 and the dark ground 0: the wrapper's inversion
    // gives the ground 1, dark.
    EXPECT_LT(WrongShare(bits, true), 0.01);
}

TEST_F(Tolmaric, AHigherBrightnessGivesALighterPage) {
    GreyPage page = RenderTurned(
        kShadedWidth, kShadedHeight,
        [](double x, double y) { return IsStroke(x, y) ? 120.0 : 220.0; }, 0.0);
    std::vector<std::int64_t> paper;
    for (LONG brightness : {20, 128, 250}) {
        BitPage bits(kShadedWidth, kShadedHeight);
        ASSERT_EQ(Run(page, bits, brightness), 0);
        paper.push_back(bits.Count(false));
    }
    EXPECT_LE(paper[0], paper[1]);
    EXPECT_LE(paper[1], paper[2]);
    EXPECT_LT(paper[0], paper[2] / 2);
    // Out of range means 128.
    BitPage middle(kShadedWidth, kShadedHeight), outOfRange(kShadedWidth, kShadedHeight);
    ASSERT_EQ(Run(page, middle, 128), 0);
    ASSERT_EQ(Run(page, outOfRange, 0), 0);
    EXPECT_EQ(middle.bytes, outOfRange.bytes);
}

TEST_F(Tolmaric, StructuresTheLibraryCannotUseAreRefusedWithNothingWritten) {
    GreyPage page(64, 8, 200);
    std::vector<BYTE> out(64, 0x5A);
    struct Case {
        const char* title;
        TolmaricSource source;
        TolmaricDestination destination;
    };
    const Case cases[] = {
        {"destination smaller than its lines",
         {page.samples.data(), 64, 8, 0, 0, 64, 8},
         {out.data(), 31, 4}},
        {"destination lines shorter than the width",
         {page.samples.data(), 64, 8, 0, 0, 64, 8},
         {out.data(), 64, 2}},
        {"two heights", {page.samples.data(), 64, 8, 0, 0, 64, 9}, {out.data(), 64, 8}},
        {"source lines shorter than the width",
         {page.samples.data(), 60, 8, 0, 0, 64, 8},
         {out.data(), 64, 8}},
        {"no source", {nullptr, 64, 8, 0, 0, 64, 8}, {out.data(), 64, 8}},
        {"no destination", {page.samples.data(), 64, 8, 0, 0, 64, 8}, {nullptr, 64, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SetLastError(0);
        EXPECT_EQ(binarise_(c.source, c.destination, 128), 87);
        EXPECT_EQ(GetLastError(), 87u);
        EXPECT_EQ(out, std::vector<BYTE>(64, 0x5A));
    }
}

}  // namespace
