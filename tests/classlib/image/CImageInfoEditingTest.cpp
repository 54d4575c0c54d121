// Image editing: re-laying lines (align, pack, shift, delete), fills cut to the image,
// pasting, mirroring, flipping, views and rotation by quarter turns. Layouts an operation does
// not serve show the "No Code Here" message and change nothing. Lines re-laid from a start
// column never read past a caller's buffer, which has no spare line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image/CImageInfo.h"
#include "IsisErrorCodes.h"
#include "TestMachine.h"

namespace {

using ImageEditingTest = TestMachine;

// An 8-bit grey image whose pixel (x, y) is x + 10 y (mod 256).
std::unique_ptr<CImageInfo> NumberedGrey(LONG width, LONG sync, LONG height) {
    // The arguments are width, sync (the bytes from one line to the next), height, bits per
    // sample, planes and order. A sync above the width leaves padding at the end of each line,
    // which the loops below do not write.
    auto image = std::make_unique<CImageInfo>(width, sync, height, 8, 1, PIXEL_ORDER);
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            image->GetPtr()[y * sync + x] = static_cast<BYTE>(x + 10 * y);
        }
    }
    return image;
}

// Copies the whole buffer, padding included, so comparing two snapshots also reveals a stray write
// behind the width.
std::vector<BYTE> Bytes(const CImageInfo& image) {
    return std::vector<BYTE>(image.GetPtr(), image.GetPtr() + image.GetSize());
}

bool ShowedNoCodeHere(const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
        // A search that may start only at position 0 is a test for the beginning of the text; what
        // follows the prefix is left open.
        if (text.rfind("No Code Here cimginf : ", 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(ImageEditingTest, AlignSyncWidensLinesAndZeroesTheNewBytes) {
    auto image = NumberedGrey(101, 101, 3);
    image->AlignSync(4, 0);
    // 101 rounds up to the next multiple of 4, and three lines of 104 bytes make 312.
    ASSERT_EQ(image->Sync(), 104);
    EXPECT_EQ(image->GetSize(), 312);
    for (LONG y = 0; y < 3; ++y) {
        const BYTE* line = image->GetPtr() + y * 104;
        EXPECT_EQ(line[0], static_cast<BYTE>(10 * y));
        EXPECT_EQ(line[100], static_cast<BYTE>(100 + 10 * y));
        EXPECT_EQ(line[101], 0);
        EXPECT_EQ(line[103], 0);
    }
    auto before = Bytes(*image);
    // Lines that are aligned already must come through a second call unchanged.
    image->AlignSync(4, 0);
    EXPECT_EQ(Bytes(*image), before);
}

TEST_F(ImageEditingTest, RemovePaddingPacksTheLines) {
    auto image = NumberedGrey(101, 104, 3);
    image->RemovePadding(0);
    ASSERT_EQ(image->Sync(), 101);
    for (LONG y = 0; y < 3; ++y) {
        EXPECT_EQ(image->GetPtr()[y * 101 + 5], static_cast<BYTE>(5 + 10 * y));
    }
}

TEST_F(ImageEditingTest, RelayingFromAColumnStaysInsideACallersBuffer) {
    // Exactly the described bytes, as a caller's buffer without a spare line has.
    std::vector<BYTE> pixels(10 * 3);
    for (size_t index = 0; index < pixels.size(); ++index) {
        pixels[index] = static_cast<BYTE>(index + 1);
    }
    CImageInfo packed(8, 10, 3, 8, 1, PIXEL_ORDER, pixels.data(), 30);
    packed.RemovePadding(3);
    EXPECT_EQ(packed.Sync(), 8);
    EXPECT_EQ(packed.GetPtr()[0], 4);
    EXPECT_EQ(packed.GetPtr()[16], 24);
    EXPECT_EQ(packed.GetPtr()[22], 30);
    // The last line reaches one byte past the caller's buffer: that byte reads as zero.
    EXPECT_EQ(packed.GetPtr()[23], 0);

    std::vector<BYTE> narrow(9 * 2);
    for (size_t index = 0; index < narrow.size(); ++index) {
        narrow[index] = static_cast<BYTE>(index + 1);
    }
    CImageInfo widened(9, 9, 2, 8, 1, PIXEL_ORDER, narrow.data(), 18);
    // The sync grows from 9 to 12, so two lines need 24 bytes where the caller gave 18. The image
    // has to move to a buffer of its own and leave the caller's bytes alone.
    widened.AlignSync(4, 3);
    ASSERT_EQ(widened.Sync(), 12);
    EXPECT_TRUE(widened.OwnsBuffer());
    EXPECT_NE(widened.GetPtr(), narrow.data());
    // The last line's bytes past the caller's buffer read as zero.
    const BYTE* last = widened.GetPtr() + 12;
    EXPECT_EQ(last[0], 13);
    EXPECT_EQ(last[5], 18);
    EXPECT_EQ(last[6], 0);
    EXPECT_EQ(narrow[0], 1);
}

TEST_F(ImageEditingTest, DeleteLinesClampsItsRun) {
    struct Case {
        LONG first, count;
        LONG heightAfter;
        BYTE firstPixelOfLine1;
    };
    const Case cases[] = {
        {0, 1, 10, 10},   // one line: nothing
        {0, 2, 8, 30},    // lines 0 and 1
        {3, 4, 6, 10},    // lines 3 to 6
        {-5, 7, 8, 30},   // clamps to lines 0 and 1
        {8, 10, 8, 10},   // lines 8 and 9
        {12, 3, 10, 10},  // wholly below: nothing
    };
    for (const auto& run : cases) {
        // A fresh image for each run, since deleting changes the height and moves the lines.
        auto image = NumberedGrey(10, 12, 10);
        image->DeleteLines(run.first, run.count);
        EXPECT_EQ(image->Height(), run.heightAfter) << run.first << "+" << run.count;
        EXPECT_EQ(image->GetSize(), 12 * run.heightAfter);
        EXPECT_EQ(image->GetPtr()[12], run.firstPixelOfLine1);
    }
}

TEST_F(ImageEditingTest, ShiftLeftDropsPixelsFromEveryLine) {
    auto image = NumberedGrey(10, 10, 3);
    image->ShiftLeft(3);
    EXPECT_EQ(image->Width(), 7);
    EXPECT_EQ(image->GetPtr()[0], 3);
    EXPECT_EQ(image->GetPtr()[10], 13);
    EXPECT_EQ(image->GetPtr()[26], 29);

    // More pixels than the 7 that are left: the call is ignored without a message, unlike the
    // unsupported 12-bit layout below.
    image->ShiftLeft(8);
    EXPECT_EQ(image->Width(), 7);
    EXPECT_TRUE(MessageTexts().empty());

    CImageInfo twelveBit(10, 16, 2, 12, 1, PIXEL_ORDER);
    twelveBit.ShiftLeft(3);
    EXPECT_EQ(twelveBit.Width(), 10);
    EXPECT_TRUE(ShowedNoCodeHere(MessageTexts()));
}

TEST_F(ImageEditingTest, ShiftLeftOfOneBitLinesShiftsTheBits) {
    CImageInfo image(16, 4, 2, 1, 1, PIXEL_ORDER);
    image.GetPtr()[0] = 0x0F;
    image.GetPtr()[1] = 0x81;
    image.GetPtr()[4] = 0x00;
    image.GetPtr()[5] = 0xFF;
    image.ShiftLeft(4);
    EXPECT_EQ(image.Width(), 12);
    EXPECT_EQ(image.GetPtr()[0], 0xF8);
    EXPECT_EQ(image.GetPtr()[1], 0x10);
    EXPECT_EQ(image.GetPtr()[4], 0x0F);
    EXPECT_EQ(image.GetPtr()[5], 0xF0);
}

TEST_F(ImageEditingTest, FillsAreCutToTheImage) {
    auto image = NumberedGrey(6, 8, 4);
    image->FillRect({4, 2, 10, 10}, 0xEE, 0, 0);
    EXPECT_EQ(image->GetByte(3, 2), 23);
    EXPECT_EQ(image->GetByte(4, 2), 0xEE);
    EXPECT_EQ(image->GetByte(5, 3), 0xEE);
    EXPECT_EQ(image->GetByte(6, 3), 0);  // padding byte, untouched

    image->FillOutside({1, 1, 2, 2}, 0x11, 0, 0);
    EXPECT_EQ(image->GetByte(0, 0), 0x11);
    EXPECT_EQ(image->GetByte(1, 1), 11);
    EXPECT_EQ(image->GetByte(2, 2), 22);
    EXPECT_EQ(image->GetByte(3, 1), 0x11);
    EXPECT_EQ(image->GetByte(1, 3), 0x11);

    image->FillColumn(2, -3, 100, 0x99);
    for (LONG y = 0; y < 4; ++y) {
        EXPECT_EQ(image->GetByte(2, y), 0x99);
    }
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ImageEditingTest, ColourFillsWriteEachPlane) {
    CImageInfo planes(4, 2, 8, 3, LINE_ORDER);
    planes.FillRow(1, 1, 2, 0x102030);
    // In line order an image line is made of one run per plane, each Sync bytes long; LineSync
    // spans all three.
    const BYTE* line = planes.GetPtr() + planes.LineSync();
    // The highest byte of the colour goes to the first plane, so 0x102030 gives 0x10, 0x20 and
    // 0x30 in turn.
    EXPECT_EQ(line[1], 0x10);
    EXPECT_EQ(line[planes.Sync() + 2], 0x20);
    EXPECT_EQ(line[2 * planes.Sync() + 1], 0x30);
    EXPECT_EQ(line[0], 0);

    CImageInfo pixels(4, 2, 8, 3, PIXEL_ORDER);
    pixels.FillColumn(1, 0, 2, 0xA0B0C0);
    // In pixel order the three samples lie side by side, so pixel 1 starts at byte 3 and its last
    // sample is byte 5.
    EXPECT_EQ(pixels.GetPtr()[3], 0xA0);
    EXPECT_EQ(pixels.GetPtr()[pixels.Sync() + 5], 0xC0);

    auto before = Bytes(pixels);
    // Row fills do not serve pixel order with three samples: the message appears and the bytes
    // stay, although the column fill above works on the same image.
    pixels.FillRow(0, 0, 4, 0xFFFFFF);
    EXPECT_EQ(Bytes(pixels), before);
    EXPECT_TRUE(ShowedNoCodeHere(MessageTexts()));
}

TEST_F(ImageEditingTest, FillPaddingWritesBehindTheWidthOfEveryPlaneLine) {
    CImageInfo image(5, 8, 2, 8, 3, LINE_ORDER);
    image.FillPadding(0x77);
    // Two lines of three planes make six runs of 8 bytes, with pixels in bytes 0 to 4 and padding
    // in 5 to 7.
    for (LONG planeLine = 0; planeLine < 6; ++planeLine) {
        EXPECT_EQ(image.GetPtr()[planeLine * 8 + 4], 0);
        EXPECT_EQ(image.GetPtr()[planeLine * 8 + 5], 0x77);
        EXPECT_EQ(image.GetPtr()[planeLine * 8 + 7], 0x77);
    }
}

TEST_F(ImageEditingTest, PasteCopiesTheOverlap) {
    auto target = NumberedGrey(6, 8, 4);
    CImageInfo source(3, 4, 3, 8, 1, PIXEL_ORDER);
    std::memset(source.GetPtr(), 0xAB, static_cast<size_t>(source.GetSize()));
    // This pixel falls left of the target when pasted at x = -1, so its value must not appear
    // there.
    source.GetPtr()[0] = 0x01;
    target->Paste(-1, 2, source);
    EXPECT_EQ(target->GetByte(0, 1), 10);
    EXPECT_EQ(target->GetByte(0, 2), 0xAB);
    EXPECT_EQ(target->GetByte(1, 3), 0xAB);
    EXPECT_EQ(target->GetByte(2, 2), 22);

    CImageInfo bits(10, 1, 1, 1, PIXEL_ORDER);
    CImageInfo ones(12, 1, 1, 1, PIXEL_ORDER);
    std::memset(ones.GetPtr(), 0xFF, 4);
    bits.GetPtr()[1] = 0x2A;
    bits.Paste(0, 0, ones);
    EXPECT_EQ(bits.GetPtr()[0], 0xFF);
    // Only the top two bits of this byte are pixels 8 and 9. They are set to 0xC0, and the padding
    // bits 0x2A must survive: together 0xEA.
    EXPECT_EQ(bits.GetPtr()[1], 0xEA);
}

TEST_F(ImageEditingTest, MirrorReversesEachLineAndKeepsPixelZeroFirst) {
    CImageInfo bits(10, 1, 1, 1, PIXEL_ORDER);
    bits.GetPtr()[0] = 0xC0;  // pixels 0 and 1
    bits.GetPtr()[1] = 0x40;  // pixel 9
    ASSERT_TRUE(bits.Mirror());
    EXPECT_EQ(bits.GetPtr()[0], 0x80);  // pixel 0 (was 9)
    EXPECT_EQ(bits.GetPtr()[1], 0xC0);  // pixels 8 and 9 (were 1 and 0)

    CImageInfo colour(3, 1, 8, 3, PIXEL_ORDER);
    // Whole pixels change places while the three samples inside each keep their order.
    std::memcpy(colour.GetPtr(), "\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    ASSERT_TRUE(colour.Mirror());
    EXPECT_EQ(std::memcmp(colour.GetPtr(), "\x07\x08\x09\x04\x05\x06\x01\x02\x03", 9), 0);

    CImageInfo words(3, 1, 16, 1, PIXEL_ORDER);
    EXPECT_FALSE(words.Mirror());
}

TEST_F(ImageEditingTest, FlipVerticalReversesTheLines) {
    auto image = NumberedGrey(4, 4, 3);
    ASSERT_TRUE(image->FlipVertical());
    EXPECT_EQ(image->GetByte(1, 0), 21);
    EXPECT_EQ(image->GetByte(1, 2), 1);
    EXPECT_TRUE(image->OwnsBuffer());
}

TEST_F(ImageEditingTest, CropCenterMakesAViewIntoABufferItDoesNotOwn) {
    auto owner = NumberedGrey(100, 100, 60);
    // Describes the owner's memory without taking it over, so the owner has to outlive the view.
    CImageInfo view(100, 100, 60, 8, 1, PIXEL_ORDER, owner->GetPtr(), owner->GetSize());
    view.CropCenter(0.5);
    EXPECT_EQ(view.Width(), 50);
    EXPECT_EQ(view.Height(), 30);
    // Half of 100 by 60 is 50 by 30, which leaves margins of 25 columns and 15 lines. Cropping
    // only moves the start of the view by 15 lines and 25 bytes; no pixel is copied.
    EXPECT_EQ(view.GetPtr(), owner->GetPtr() + 15 * 100 + 25);
    EXPECT_EQ(view.GetByte(0, 0), static_cast<BYTE>(25 + 150));

    auto before = view.GetPtr();
    // Factors above 1 or below 0 are ignored, and the view stays where it was.
    view.CropCenter(1.5);
    view.CropCenter(-0.1);
    EXPECT_EQ(view.GetPtr(), before);
}

TEST_F(ImageEditingTest, RotationAnglesReduceToQuarterTurns) {
    auto image = NumberedGrey(5, 8, 3);
    // Rotate returns a new image that the caller must delete, hence the owning pointers
    // throughout.
    std::unique_ptr<CImageInfo> quarter(image->Rotate(90));
    ASSERT_NE(quarter, nullptr);
    EXPECT_EQ(quarter->Width(), 3);
    EXPECT_EQ(quarter->Height(), 5);
    struct Turn {
        LONG angle;
        LONG sameAs;
    };
    // Angles wrap at 360 in both directions: 450 - 360 is 90, and -90 + 360 is 270.
    for (const Turn& turn : {Turn{450, 90}, Turn{-90, 270}, Turn{-270, 90}, Turn{540, 180}}) {
        std::unique_ptr<CImageInfo> rotated(image->Rotate(turn.angle));
        std::unique_ptr<CImageInfo> reference(image->Rotate(turn.sameAs));
        ASSERT_NE(rotated, nullptr);
        EXPECT_TRUE(rotated->IsEqual(*reference)) << turn.angle;
    }
    // Null is the answer both to an angle that is no quarter turn and to a sample size that is not
    // served.
    EXPECT_EQ(image->Rotate(45), nullptr);
    CImageInfo words(4, 4, 16, 1, PIXEL_ORDER);
    EXPECT_EQ(words.Rotate(90), nullptr);
}

TEST_F(ImageEditingTest, RotationMovesPixelsClockwiseAndBack) {
    auto image = NumberedGrey(5, 8, 3);
    image->SetResolution(300, 200);
    std::unique_ptr<CImageInfo> clockwise(image->Rotate(90));
    std::unique_ptr<CImageInfo> counter(image->Rotate(270));
    std::unique_ptr<CImageInfo> half(image->Rotate(180));
    for (LONG y = 0; y < 3; ++y) {
        for (LONG x = 0; x < 5; ++x) {
            BYTE pixel = image->GetByte(x, y);
            // For a height of 3, the pixel at (x, y) goes to column 2 - y of line x, so the top
            // left corner ends up at the top right.
            EXPECT_EQ(clockwise->GetByte(2 - y, x), pixel);
            EXPECT_EQ(counter->GetByte(y, 4 - x), pixel);
            EXPECT_EQ(half->GetByte(4 - x, 2 - y), pixel);
        }
    }
    EXPECT_EQ(clockwise->RGBOrder(), LINE_ORDER);
    // The resolutions keep their axes and are not swapped, even though width and height are.
    EXPECT_EQ(clockwise->XResolution(), 300);
    EXPECT_EQ(clockwise->YResolution(), 200);
    // The source is left as it was.
    EXPECT_EQ(image->GetByte(4, 2), 24);
}

TEST_F(ImageEditingTest, OneBitRotationMovesEveryBit) {
    // Eleven pixels reach into a second byte, so the turn has to carry bits over byte borders.
    CImageInfo image(11, 5, 1, 1, PIXEL_ORDER);
    image.SetBit(0, 0, true);
    image.SetBit(10, 0, true);
    image.SetBit(3, 4, true);
    image.MarkNegative(true);
    std::unique_ptr<CImageInfo> clockwise(image.Rotate(90));
    std::unique_ptr<CImageInfo> counter(image.Rotate(-90));
    std::unique_ptr<CImageInfo> half(image.Rotate(180));
    ASSERT_NE(clockwise, nullptr);
    EXPECT_TRUE(clockwise->IsNegative());
    int setBits = 0;
    for (LONG y = 0; y < 5; ++y) {
        for (LONG x = 0; x < 11; ++x) {
            bool on = image.GetBit(x, y) != 0;
            setBits += on ? 1 : 0;
            EXPECT_EQ(clockwise->GetBit(4 - y, x) != 0, on);
            EXPECT_EQ(counter->GetBit(y, 10 - x) != 0, on);
            EXPECT_EQ(half->GetBit(10 - x, 4 - y) != 0, on);
        }
    }
    // Ensures that the source still has exactly its three bits, so the comparisons above were not
    // merely zeros against zeros.
    EXPECT_EQ(setBits, 3);
}

TEST_F(ImageEditingTest, IsEqualComparesEveryPixelOfColourImages) {
    CImageInfo first(4, 2, 8, 3, PIXEL_ORDER);
    CImageInfo second(4, 2, 8, 3, PIXEL_ORDER);
    EXPECT_TRUE(first.IsEqual(second));
    // The last sample of the last pixel: beyond a third of the line.
    second.GetPtr()[second.Sync() + 11] = 1;
    EXPECT_TRUE(first.IsDifferent(second));

    CImageInfo bits(10, 1, 1, 1, PIXEL_ORDER);
    CImageInfo otherBits(10, 1, 1, 1, PIXEL_ORDER);
    // The ten pixels use the top two bits of byte 1; 0x3F sets just the six behind them, which
    // must not count as a difference.
    otherBits.GetPtr()[1] = 0x3F;  // padding bits only
    EXPECT_TRUE(bits.IsEqual(otherBits));
}

TEST_F(ImageEditingTest, SumsAndAveragesOfRectangles) {
    auto image = NumberedGrey(4, 4, 2);
    ULONGLONG count = 0;
    // The rectangle is cut to columns 2 and 3 of both lines, and the count reports the 4 pixels
    // really summed.
    EXPECT_EQ(image->SumRect({2, 0, 10, 10}, &count), 2u + 3 + 12 + 13);
    EXPECT_EQ(count, 4u);
    // Half the pixel count is added before dividing, so the average is rounded: the pixels sum to
    // 52, and 56 / 8 is 7 where plain division would give 6.
    EXPECT_EQ(image->AverageRect({0, 0, 4, 2}), (0u + 1 + 2 + 3 + 10 + 11 + 12 + 13 + 4) / 8);
    EXPECT_TRUE(MessageTexts().empty());
    // No pixel lies inside, so there is nothing to divide by: the result is 0 and one message is
    // shown.
    EXPECT_EQ(image->AverageRect({9, 9, 1, 1}), 0u);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Error"});
}

TEST_F(ImageEditingTest, PixelAccessOutsideTheImageReadsZeroAndWritesNothing) {
    auto image = NumberedGrey(4, 4, 2);
    auto before = Bytes(*image);
    image->SetByte(-1, 0, 9);
    image->SetByte(0, 2, 9);
    // The column of a word counts in words, so word 2 would be bytes 4 and 5, behind the width of
    // 4.
    image->SetWord(2, 0, 9);
    EXPECT_EQ(Bytes(*image), before);
    EXPECT_EQ(image->GetByte(4, 0), 0);
    EXPECT_EQ(image->GetByte(3, 1), 13);
    // Word 1 is made of bytes 2 and 3 of the line, the low byte first.
    EXPECT_EQ(image->GetWord(1, 1), static_cast<WORD>(12 | (13 << 8)));
}

TEST_F(ImageEditingTest, LinesColumnsAndBlocksAreCopiedOut) {
    auto image = NumberedGrey(5, 8, 4);
    std::vector<BYTE> line(8, 0xFF);
    image->GetLine(line.data(), 2);
    EXPECT_EQ(line[0], 20);
    EXPECT_EQ(line[4], 24);
    std::vector<BYTE> column(4);
    image->GetColumn(column.data(), 3);
    EXPECT_EQ(column, (std::vector<BYTE>{3, 13, 23, 33}));
    // A block: two bytes from each of three lines, the rows of the destination 4 bytes apart.
    std::vector<BYTE> block(12, 0xFF);
    image->GetBlock(block.data(), 1, 1, 2, 4, 3);
    EXPECT_EQ(block,
              (std::vector<BYTE>{11, 12, 0xFF, 0xFF, 21, 22, 0xFF, 0xFF, 31, 32, 0xFF, 0xFF}));
    // A block reaching below the image reads zeros there.
    std::vector<BYTE> below(4, 0xFF);
    image->GetBlock(below.data(), 0, 3, 2, 2, 2);
    EXPECT_EQ(below, (std::vector<BYTE>{30, 31, 0, 0}));
    EXPECT_TRUE(MessageTexts().empty());

    CImageInfo bits(8, 2, 1, 1, PIXEL_ORDER);
    // Copying a line out does not serve one-bit images and shows the message; the check above has
    // made sure that none came earlier.
    bits.GetLine(line.data(), 0);
    EXPECT_TRUE(ShowedNoCodeHere(MessageTexts()));
}

}  // namespace
