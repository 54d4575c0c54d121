// Vantrel.dll: 6 mm holes 12 mm from the edge vanish into the paper's colour while a 6 mm dot in
// the middle of the page, a square hole-sized mark and a 12 mm disc in the edge band stay; on
// grey and one-bit pages by themselves, and on a grey page and an added colour page at 200 dpi
// from a one-bit reference at 100 dpi; records the library cannot use answer -1 with 87.
#include <gtest/gtest.h>

#include "ImageLibraryFixtures.h"
#include "Vantrel.h"

using namespace tovex::test;

namespace {

constexpr double kPageWidthMm = 120, kPageHeightMm = 100;
constexpr double kHolePaper = 230, kHoleDark = 15;

struct Mark {
    double x, y;  // middle, in millimetres
    bool hole;    // what must vanish
};
// Two punch holes, a dot mid-page, a square and an oversize disc in the edge bands.
const Mark kHoles[] = {{12, 30, true}, {12, 70, true}};
const Mark kKept[] = {{60, 50, false}, {50, 10, false}, {105, 50, false}};

double HoleSheet(double xMm, double yMm) {
    for (const Mark& hole : kHoles)
        if (InDisc(xMm, yMm, hole.x, hole.y, 3.0))
            return kHoleDark;
    if (InDisc(xMm, yMm, 60, 50, 3.0) || InRect(xMm, yMm, 47, 7, 6, 6) ||
        InDisc(xMm, yMm, 105, 50, 6.0))
        return kHoleDark;
    if (yMm > 80 && yMm < 82 && xMm > 30 && xMm < 90)
        return kHoleDark;  // a rule of text
    return kHolePaper;
}

GreyPage HoleSheetAt(std::int32_t dpi) {
    const auto width = static_cast<std::int32_t>(kPageWidthMm * dpi / 25.4);
    const auto height = static_cast<std::int32_t>(kPageHeightMm * dpi / 25.4);
    const double perPixel = 25.4 / dpi;
    return RenderTurned(
        width, height, [&](double x, double y) { return HoleSheet(x * perPixel, y * perPixel); },
        0.0, 1);
}

std::int32_t HolePixels(double mm, std::int32_t dpi) {
    return static_cast<std::int32_t>(mm * dpi / 25.4);
}

// The darkest sample within 3 mm of a mark's middle.
int DarkestAround(const GreyPage& page, const Mark& mark, std::int32_t dpi) {
    int darkest = 255;
    for (std::int32_t y = HolePixels(mark.y - 3, dpi); y <= HolePixels(mark.y + 3, dpi); ++y)
        for (std::int32_t x = HolePixels(mark.x - 3, dpi); x <= HolePixels(mark.x + 3, dpi); ++x)
            darkest = std::min<int>(darkest, page.At(x, y));
    return darkest;
}

DeleteHoleImageDesc DescribeHolePage(BYTE* buffer, LONG width, LONG height, LONG lineSync, LONG dpi,
                                     BYTE bits) {
    DeleteHoleImageDesc desc{};
    desc.buffer = buffer;
    desc.width = width;
    desc.height = height;
    desc.lineSync = lineSync;
    desc.bufferSize = lineSync * height;
    desc.resolution = dpi;
    desc.bitsPerPixel = bits;
    return desc;
}

class Vantrel : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Loaded());
        one_ = library_.Bind<ImgDeleteHole1Function>("ImgDeleteHole1");
        two_ = library_.Bind<ImgDeleteHole2Function>("ImgDeleteHole2");
    }
    ImageLibrary library_{"Vantrel.dll"};
    ImgDeleteHole1Function one_ = nullptr;
    ImgDeleteHole2Function two_ = nullptr;
};

TEST_F(Vantrel, HolesOfAGreyPageTakeThePapersColourAndTheOtherMarksStay) {
    GreyPage page = HoleSheetAt(100);
    const DeleteHoleImageDesc desc =
        DescribeHolePage(page.samples.data(), page.width, page.height, page.sync, 100, 8);
    const DeleteHoleOption1 option{sizeof(DeleteHoleOption1), 128, 0};
    EXPECT_EQ(one_(&desc, nullptr, &option), 2);
    for (const Mark& hole : kHoles)
        EXPECT_NEAR(DarkestAround(page, hole, 100), kHolePaper, 3);
    for (const Mark& kept : kKept)
        EXPECT_LT(DarkestAround(page, kept, 100), 50);
}

// The same sheet scanned with 16 mm of the dark backing round it and turned by 1.5 degrees: the
// holes lie 28 mm and more from the page's edges, but in the bands along the paper's.
TEST_F(Vantrel, HolesOfASheetOnTheBackingAreFoundFromThePapersEdges) {
    constexpr std::int32_t kDpi = 100;
    constexpr double kBackingMm = 16;
    const auto width = static_cast<std::int32_t>((kPageWidthMm + 2 * kBackingMm) * kDpi / 25.4);
    const auto height = static_cast<std::int32_t>((kPageHeightMm + 2 * kBackingMm) * kDpi / 25.4);
    const double perPixel = 25.4 / kDpi;
    auto onBacking = [&](double x, double y) {
        const double xMm = x * perPixel - kBackingMm, yMm = y * perPixel - kBackingMm;
        return InRect(xMm, yMm, 0, 0, kPageWidthMm, kPageHeightMm) ? HoleSheet(xMm, yMm) : 20.0;
    };
    GreyPage page = RenderTurned(width, height, onBacking, 1.5, 2);
    const DeleteHoleImageDesc desc =
        DescribeHolePage(page.samples.data(), page.width, page.height, page.sync, kDpi, 8);
    const DeleteHoleOption1 option{sizeof(DeleteHoleOption1), 128, 0};
    EXPECT_EQ(one_(&desc, nullptr, &option), 2);
    // Nothing dark is left near where the holes were on the turned page, the kept marks stay.
    const double turn = 1.5 * 3.14159265358979 / 180;
    auto turned = [&](const Mark& mark) {
        const double cx = width / 2.0, cy = height / 2.0;
        const double px = (mark.x + kBackingMm) / perPixel - cx;
        const double py = (mark.y + kBackingMm) / perPixel - cy;
        // Counter-clockwise as seen on a page whose y runs down.
        return Mark{(std::cos(turn) * px + std::sin(turn) * py + cx) * perPixel,
                    (-std::sin(turn) * px + std::cos(turn) * py + cy) * perPixel, mark.hole};
    };
    for (const Mark& hole : kHoles)
        EXPECT_GT(DarkestAround(page, turned(hole), kDpi), 128);
    for (const Mark& kept : kKept)
        EXPECT_LT(DarkestAround(page, turned(kept), kDpi), 50);
}

TEST_F(Vantrel, HolesOfAOneBitPageTakeThePapersValueInEitherPolarity) {
    const GreyPage grey = HoleSheetAt(100);
    for (bool paperBit : {true, false}) {
        SCOPED_TRACE(paperBit ? "paper 1" : "paper 0");
        BitPage bits = Binarised(grey, !paperBit);
        const DeleteHoleImageDesc desc =
            DescribeHolePage(bits.bytes.data(), bits.width, bits.height, bits.sync, 100, 1);
        const DeleteHoleOption1 option{sizeof(DeleteHoleOption1), 128, 1};
        EXPECT_EQ(one_(&desc, nullptr, &option), 2);
        for (const Mark& hole : kHoles)
            EXPECT_EQ(bits.At(HolePixels(hole.x, 100), HolePixels(hole.y, 100)), paperBit);
        for (const Mark& kept : kKept)
            EXPECT_EQ(bits.At(HolePixels(kept.x, 100), HolePixels(kept.y, 100)), !paperBit);
    }
}

TEST_F(Vantrel, AReferenceAtOneHundredDpiClearsThePageAndTheAddedPage) {
    const BitPage reference = Binarised(HoleSheetAt(100));
    const GreyPage grey = HoleSheetAt(200);
    GreyPage page = grey;
    // The added page in colour: the grey in red, green and blue.
    const LONG colourSync = grey.width * 3;
    std::vector<BYTE> colour(static_cast<std::size_t>(colourSync) * grey.height);
    for (std::int32_t y = 0; y < grey.height; ++y)
        for (std::int32_t x = 0; x < grey.width; ++x)
            for (int k = 0; k < 3; ++k)
                colour[static_cast<std::size_t>(y) * colourSync + x * 3 + k] = grey.At(x, y);
    const DeleteHoleImageDesc pageDesc =
        DescribeHolePage(page.samples.data(), page.width, page.height, page.sync, 200, 8);
    const DeleteHoleImageDesc addedDesc =
        DescribeHolePage(colour.data(), grey.width, grey.height, colourSync, 200, 24);
    const DeleteHoleImageDesc referenceDesc =
        DescribeHolePage(const_cast<BYTE*>(reference.bytes.data()), reference.width,
                         reference.height, reference.sync, 100, 1);
    DeleteHoleOption2 option{};
    option.size = sizeof(DeleteHoleOption2);
    option.hasAddedPage = 1;
    option.addedPage = &addedDesc;
    EXPECT_EQ(two_(&pageDesc, nullptr, &referenceDesc, &option), 2);
    for (const Mark& hole : kHoles) {
        EXPECT_NEAR(DarkestAround(page, hole, 200), kHolePaper, 3);
        const std::size_t middle = static_cast<std::size_t>(HolePixels(hole.y, 200)) * colourSync +
                                   HolePixels(hole.x, 200) * 3;
        EXPECT_NEAR(colour[middle], kHolePaper, 3);
    }
    for (const Mark& kept : kKept)
        EXPECT_LT(DarkestAround(page, kept, 200), 50);
}

TEST_F(Vantrel, RecordsTheLibraryCannotUseAreRefused) {
    GreyPage page(64, 64, 200);
    BitPage reference(64, 64);
    const std::vector<BYTE> before = page.samples;
    const DeleteHoleImageDesc good = DescribeHolePage(page.samples.data(), 64, 64, 64, 100, 8);
    const DeleteHoleOption1 option{sizeof(DeleteHoleOption1), 128, 0};
    struct Case {
        const char* title;
        DeleteHoleImageDesc desc;
        DeleteHoleOption1 option;
    };
    DeleteHoleImageDesc shortBuffer = good;
    shortBuffer.bufferSize = 64 * 63;
    DeleteHoleImageDesc shortLines = good;
    shortLines.lineSync = 60;
    DeleteHoleImageDesc sixteenBits = good;
    sixteenBits.bitsPerPixel = 16;
    DeleteHoleImageDesc noResolution = good;
    noResolution.resolution = 0;
    DeleteHoleImageDesc noBuffer = good;
    noBuffer.buffer = nullptr;
    const Case cases[] = {
        {"a buffer shorter than its lines", shortBuffer, option},
        {"lines shorter than the width", shortLines, option},
        {"sixteen bits", sixteenBits, option},
        {"no resolution", noResolution, option},
        {"no buffer", noBuffer, option},
        {"an option record of another size", good, {16, 128, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SetLastError(0);
        EXPECT_EQ(one_(&c.desc, nullptr, &c.option), -1);
        EXPECT_EQ(GetLastError(), 87u);
    }
    EXPECT_EQ(one_(&good, nullptr, nullptr), -1);
    EXPECT_EQ(one_(nullptr, nullptr, &option), -1);
    // The reference must be one bit; the second option record must state its own size.
    DeleteHoleOption2 option2{};
    option2.size = sizeof(DeleteHoleOption2);
    EXPECT_EQ(two_(&good, nullptr, &good, &option2), -1);
    const DeleteHoleImageDesc bits =
        DescribeHolePage(reference.bytes.data(), 64, 64, reference.sync, 100, 1);
    EXPECT_EQ(two_(&good, nullptr, &bits, &option2), 0);
    option2.size = 40;
    EXPECT_EQ(two_(&good, nullptr, &bits, &option2), -1);
    option2.size = sizeof(DeleteHoleOption2);
    option2.hasAddedPage = 1;
    EXPECT_EQ(two_(&good, nullptr, &bits, &option2), -1);  // no added page given
    EXPECT_EQ(page.samples, before);
}

}  // namespace
