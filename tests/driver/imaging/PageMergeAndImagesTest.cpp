// The spread page's merge (side by side, the shorter half filled, the layouts it refuses), the
// blank-page test's arithmetic and its dot count, packing to the output width, and the page
// images made from buffers, data messages and large buffers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "support/TemporaryMachine.h"
#include "buffers/CLargeBuffer.h"
#include "files/CRegistryKey.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/BlankPageTest.h"
#include "imaging/steps/PageImages.h"
#include "imaging/steps/PageMerge.h"
#include "messages/SDKMsgDataC.h"
#include "support/LiveCount.h"
#include "tovex/ui_testing.h"

namespace {

using tovex::test::LiveCount;

// A page half whose bytes are repeatable noise and whose live count shows when the merge deletes
// it. The noise makes a misplaced or unshifted bit visible, which an evenly filled page would
// hide.
struct CountedHalf : CImageInfo, LiveCount<CountedHalf> {
    CountedHalf(LONG width, LONG height, LONG bits, LONG samples, LONG order)
        : CImageInfo(width, height, bits, samples, order) {
        // The seed follows from the size alone: 100 by 50 gives 750 and 60 by 40 gives 460. Two
        // halves of the same width and height therefore hold the same noise, so the merges whose
        // pixels are compared use halves of different sizes.
        std::mt19937 random(static_cast<unsigned>(width * 7 + height));
        // The fill runs over the whole buffer and not just the pixels. A 60 pixel line ends in the
        // middle of its eighth byte, so the four bits behind it are noise too, and the merge has
        // to clear them or they would show up in its own padding.
        for (LONG index = 0; index < GetSize(); ++index) {
            GetPtr()[index] = static_cast<BYTE>(random());
        }
    }
};

class PageMerge : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The count belongs to the type and outlives a test, so it starts again here. Otherwise a
        // half leaked by one test would fail the next one.
        CountedHalf::ResetCount();
    }
};

TEST_F(PageMerge, OneBitHalvesSideBySideWithTheShorterRightFilledWithOnes) {
    // Right halves wider than 64 pixels are added eight bytes at a time, shifted (a left width
    // that is not whole bytes) or not; behind a left of whole bytes the right's bytes are copied,
    // its padding bits cleared.
    struct Widths {
        LONG left, right;
    };
    // The left widths choose the path: 100 is 12 bytes and 4 bits and 103 is 12 bytes and 7 bits,
    // so the right half must be shifted, while 96 is exactly 12 bytes. A right half of 60 stays
    // below the 64 pixel limit, while 150 and 203 go beyond it and leave a rest.
    for (const Widths widths :
         {Widths{100, 60}, Widths{100, 150}, Widths{96, 150}, Widths{103, 203}}) {
        auto* left = new CountedHalf(widths.left, 50, 1, 1, LINE_ORDER);
        auto* right = new CountedHalf(widths.right, 40, 1, 1, LINE_ORDER);
        // Only the left half gets a resolution, so the 200 expected of the merged page can only
        // have come from the left.
        left->SetResolution(200, 200);
        // The merge deletes both halves, so the expected pixels are kept in copies. Each copy is
        // given its source's line length, which is what allows the whole buffer to be copied in
        // one go.
        CImageInfo leftCopy(left->GetInfo()->lWidth, left->Sync(), 50, 1, 1, LINE_ORDER);
        std::memcpy(leftCopy.GetPtr(), left->GetPtr(), static_cast<std::size_t>(left->GetSize()));
        CImageInfo rightCopy(widths.right, right->Sync(), 40, 1, 1, LINE_ORDER);
        std::memcpy(rightCopy.GetPtr(), right->GetPtr(),
                    static_cast<std::size_t>(right->GetSize()));

        CImageInfo* merged = MergeLeftRight(left, right, kMergeByteAlignedLines);
        EXPECT_EQ(CountedHalf::Live(), 0) << "both halves are deleted";
        const LONG width = widths.left + widths.right;
        ASSERT_EQ(merged->Width(), width);
        ASSERT_EQ(merged->Height(), 50);
        // With this flag the lines end on the next whole byte instead of a multiple of four: 100 +
        // 150 = 250 pixels take (250 + 7) / 8 = 32 bytes, with 6 padding bits behind them.
        EXPECT_EQ(merged->Sync(), (width + 7) / 8);
        EXPECT_EQ(merged->XResolution(), 200);
        for (LONG y = 0; y < 50; ++y) {
            for (LONG x = 0; x < width; ++x) {
                const bool expected = x < widths.left ? leftCopy.GetBit(x, y) != 0
                                      : y < 40        ? rightCopy.GetBit(x - widths.left, y) != 0
                                                      : true;
                ASSERT_EQ(merged->GetBit(x, y) != 0, expected)
                    << widths.left << "+" << widths.right << " at " << x << "," << y;
            }
            // The bits behind the pixels are 0.
            const BYTE* line = merged->GetPtr() + static_cast<std::ptrdiff_t>(merged->Sync()) * y;
            for (LONG x = width; x < merged->Sync() * 8; ++x) {
                // Pixels run from the highest bit down. For a width of 250 the first padding bit
                // is x = 250, in byte 31 at shift 7 - 2 = 5. A width of 160 fills its 20 bytes,
                // and the loop does not run.
                ASSERT_EQ((line[x / 8] >> (7 - x % 8)) & 1, 0)
                    << widths.left << "+" << widths.right << " padding at " << x << "," << y;
            }
        }
        delete merged;
    }
}

// Here the left half is the shorter one, with 3 lines against 4, and the depth is 8 bits. The
// missing line is filled with zeros, where the one-bit merge fills with ones.
TEST_F(PageMerge, GreyAndColourHalvesWithTheShorterLeftFilledWithZeros) {
    for (const LONG samples : {1, 3}) {
        for (const LONG order : {LINE_ORDER, PIXEL_ORDER}) {
            auto* left = new CountedHalf(5, 3, 8, samples, order);
            auto* right = new CountedHalf(6, 4, 8, samples, order);
            // The source bytes and line lengths are taken before the call, because both halves are
            // gone once the merge returns.
            std::vector<BYTE> leftBytes(left->GetPtr(), left->GetPtr() + left->GetSize());
            std::vector<BYTE> rightBytes(right->GetPtr(), right->GetPtr() + right->GetSize());
            const LONG leftSync = left->Sync();
            const LONG rightSync = right->Sync();
            CImageInfo* merged = MergeLeftRight(left, right, 0);
            ASSERT_EQ(merged->Width(), 11);
            ASSERT_EQ(merged->Height(), 4);
            // Without the byte-aligned flag the merged lines are padded to a multiple of four: 11
            // grey bytes need at least 12, and 33 colour bytes at least 36.
            EXPECT_EQ(merged->Sync() % 4, 0);
            // Colour in line order stores each page line as three successive lines of one sample
            // each, while pixel order keeps three bytes together per pixel. The check therefore
            // walks storage lines: 12 for the planes of a 4 line page, and 4 otherwise.
            const bool planes = samples == 3 && order == LINE_ORDER;
            const LONG units = planes ? 3 : 1;
            const LONG bytesPerPixel = planes ? 1 : samples;
            for (LONG unit = 0; unit < 4 * units; ++unit) {
                const BYTE* out = merged->GetPtr() + unit * merged->Sync();
                for (LONG byte = 0; byte < 11 * bytesPerPixel; ++byte) {
                    const LONG leftEnd = 5 * bytesPerPixel;
                    const BYTE expected =
                        byte < leftEnd ? (unit < 3 * units ? leftBytes[unit * leftSync + byte] : 0)
                                       : rightBytes[unit * rightSync + byte - leftEnd];
                    ASSERT_EQ(out[byte], expected) << samples << "/" << order << " " << unit;
                }
            }
            delete merged;
        }
    }
    EXPECT_EQ(CountedHalf::Live(), 0);
}

TEST_F(PageMerge, HalvesThatDoNotMatchAreRefusedAndDeletedAndOneHalfComesBackAlone) {
    DriverLogCapture log;
    auto* right = new CountedHalf(6, 4, 8, 1, LINE_ORDER);
    // A missing half is no error. The other one comes back as the same object, still alive and
    // owned by the caller, which is why right and left can be used again below.
    EXPECT_EQ(MergeLeftRight(nullptr, right, 0), right);
    auto* left = new CountedHalf(6, 4, 8, 1, LINE_ORDER);
    EXPECT_EQ(MergeLeftRight(left, nullptr, 0), left);

    // A refusal still consumes both halves: left and the new one-bit half are deleted before the
    // LONG is thrown. Only right is left alive, hence the count of 1.
    EXPECT_THROW(MergeLeftRight(left, new CountedHalf(6, 4, 1, 1, LINE_ORDER), 0), LONG);
    EXPECT_EQ(CountedHalf::Live(), 1) << "the left half and the one-bit half are gone";
    auto* negative = new CountedHalf(6, 4, 8, 1, LINE_ORDER);
    negative->MarkNegative(true);
    // The two halves agree in size and depth and differ only in the negative mark, which is enough
    // for a refusal.
    EXPECT_THROW(MergeLeftRight(right, negative, 0), LONG);
    // These two halves match each other in everything, so it is the 16-bit format itself that the
    // merge refuses.
    EXPECT_THROW(MergeLeftRight(new CountedHalf(6, 4, 16, 1, LINE_ORDER),
                                new CountedHalf(6, 4, 16, 1, LINE_ORDER), 0),
                 LONG);
    EXPECT_EQ(CountedHalf::Live(), 0);
    // Three merges were refused above, and each one logs the deletion of its left and its right
    // half.
    EXPECT_GE(log.CountLinesWith(": delete pLeft"), 3);
    EXPECT_GE(log.CountLinesWith(": delete pRight"), 3);
}

TEST(BlankPageArithmetic, TheThresholdAgainstTheDotsOverTheCorrectedDivisor) {
    // The table holds pairs of a resolution and its correction: 300 with 0.5, then 200 with 1.5. A
    // resolution without a pair gets the correction 0, as 600 does below.
    std::array<double, 160> table{};
    table[0] = 300;
    table[1] = 0.5;
    table[2] = 200;
    table[3] = 1.5;
    EXPECT_DOUBLE_EQ(BlankSkipCorrection(table, 200), 1.5);
    EXPECT_DOUBLE_EQ(BlankSkipCorrection(table, 600), 0.0);
    // The divisor is the resolution over 100 plus the correction: 200 / 100 + 1.5 = 3.5. A page is
    // blank when the quotient is strictly below the threshold, so 20 is blank against 21 but not
    // against 20.
    EXPECT_TRUE(IsBlankByDots(70, 200, table, 21)) << "70 / 3.5 = 20";
    EXPECT_FALSE(IsBlankByDots(70, 200, table, 20));
    EXPECT_FALSE(IsBlankByDots(0, 200, table, 0)) << "threshold 0 is never blank";
    // The resolution is divided as a whole number, so 50 / 100 is 0, and without a correction the
    // divisor is 0 as well. Such a page counts as not blank, even with no dots and a high
    // threshold.
    EXPECT_FALSE(IsBlankByDots(0, 50, table, 100)) << "a divisor of 0";
    // A pair (0, 0) ends the table: a later 600 pair is not seen.
    table[6] = 600;
    table[7] = 4;
    EXPECT_DOUBLE_EQ(BlankSkipCorrection(table, 600), 0.0);
    EXPECT_FALSE(IsBlankByDots(90, 600, table, 15)) << "90 / 6 = 15";
    // The 4 of the hidden pair would make the divisor 10 and the quotient 9, and then 90 dots
    // would be blank too. With the divisor 6, 89 dots give about 14.8, just below 15.
    EXPECT_TRUE(IsBlankByDots(89, 600, table, 15));
}

TEST_F(PageMerge, TheBlankTestTakesAMeasuredCountAndTheImagesResolution) {
    std::array<double, 160> table{};
    CImageInfo page(8, 8, 1, 1, LINE_ORDER);
    // The two resolutions differ to show which one counts. The horizontal 300 gives the divisor 3
    // and makes 29 dots blank, while the vertical 150 would give 1 and a quotient of 29.
    page.SetResolution(300, 150);
    DriverLogCapture log;
    EXPECT_EQ(IsBlankPage(&page, 0, 128, 10, DWORD{29}, table), 1);  // 29 / 3 < 10
    EXPECT_EQ(IsBlankPage(&page, 0, 128, 10, DWORD{30}, table), 0);
    // A missing page is not blank, although its count of 0 is below the threshold.
    EXPECT_EQ(IsBlankPage(nullptr, 0, 128, 10, DWORD{0}, table), 0);
    EXPECT_TRUE(log.HasLine("IsBlankPage  xpos 0, ypos 0, width 8, height 8, sync 4"));
}

TEST_F(PageMerge, PackingTakesTheOutputWidthByTheTurnAndShortensTheLines) {
    ForwardTagsC block;
    block.m_Param.AddScaleWidth = 100;
    block.m_Param.AddScaleLength = 90;
    // The page has 100 pixels in lines of 16 bytes and 5 lines. Packing moves the lines together
    // in the same object: 100 bits need 12.5 bytes, so the new line length is 13.
    CImageInfo page(100, 16, 5, 1, 1, LINE_ORDER);
    CImageInfo* packed = PackPage(&page, block);
    EXPECT_EQ(packed, &page);
    EXPECT_EQ(page.Width(), 100);
    EXPECT_EQ(page.Sync(), 13);

    CImageInfo turned(100, 16, 5, 1, 1, LINE_ORDER);
    // A page turned by 90 has its sides exchanged, so its width is read from AddScaleLength, here
    // 90. With bit 22 set as well, the two turns cancel out and AddScaleWidth counts again.
    block.m_Param.ImageRotate = 90;  // turned by the filter, state bit 22 clear
    PackPage(&turned, block);
    EXPECT_EQ(turned.Width(), 90);
    block.m_Param.ScannerState = 1u << 22;  // and turned back by the quarter turn
    CImageInfo both(100, 16, 5, 1, 1, LINE_ORDER);
    PackPage(&both, block);
    EXPECT_EQ(both.Width(), 100);

    block.m_Param.ScannerState = 0;
    block.m_Param.ImageRotate = 0;
    // A 16 byte line holds at most 128 one-bit pixels, so 129 is one too many. Zero and negative
    // widths are refused as well, and the page keeps its old width and line length because the
    // check comes before any change.
    for (const LONG width : {0, -3, 129}) {
        block.m_Param.AddScaleWidth = width;
        CImageInfo bad(100, 16, 5, 1, 1, LINE_ORDER);
        EXPECT_THROW(PackPage(&bad, block), LONG) << width;
        EXPECT_EQ(bad.Width(), 100);
        EXPECT_EQ(bad.Sync(), 16);
    }
    EXPECT_EQ(PackPage(nullptr, block), nullptr);
}

TEST_F(PageMerge, ImagesFromBuffersDeriveTheirHeightAndAdjustTheirLines) {
    std::vector<BYTE> planes(6000);
    for (std::size_t index = 0; index < planes.size(); ++index) {
        planes[index] = static_cast<BYTE>(index);
    }
    // A height of 0 asks for it to be derived. One page line takes three sample lines of 100
    // bytes, so 6000 / 300 gives 20.
    CImageInfo* derived = CreateImageInfo(planes.data(), 6000, 100, 100, 0, 8, 3, LINE_ORDER);
    EXPECT_EQ(derived->Height(), 20);
    EXPECT_EQ(std::memcmp(derived->GetPtr(), planes.data(), 6000), 0);
    delete derived;

    DriverLogCapture log;
    std::vector<BYTE> wide(102 * 4);
    for (std::size_t index = 0; index < wide.size(); ++index) {
        wide[index] = static_cast<BYTE>(index % 102);
    }
    CImageInfo* adjusted = CreateImageInfo(wide.data(), 102 * 4, 100, 100, 4, 8, 1, PIXEL_ORDER);
    EXPECT_TRUE(log.HasLine("CreateImageInfo adjust sync (pImg->Sync()=100, lBufSync=102)"));
    for (LONG line = 0; line < 4; ++line) {
        for (LONG x = 0; x < 100; ++x) {
            ASSERT_EQ(adjusted->GetByte(x, line), x);
        }
    }
    delete adjusted;

    struct Refused {
        DWORD size;
        LONG width, sync, height, order, code;
    };
    // A height cannot be derived from a line length of 0, nor in pixel order, and an empty buffer
    // is refused even with a height. The last case asks for 40 grey pixels from lines of 10 bytes.
    for (const Refused& refused : {Refused{100, 10, 0, 0, LINE_ORDER, PIX_ERR_SOFTWARE},
                                   Refused{0, 10, 0, 4, LINE_ORDER, PIX_ERR_SOFTWARE},
                                   Refused{100, 10, 10, 0, PIXEL_ORDER, PIX_ERR_SOFTWARE},
                                   Refused{100, -1, 10, 4, LINE_ORDER, PIX_ERR_PARAM},
                                   Refused{100, 70000, 0x20000, 1, LINE_ORDER, PIX_ERR_PARAM},
                                   Refused{100, 40, 10, 4, LINE_ORDER, PIX_ERR_PARAM}}) {
        try {
            // The delete is reached only if no error is thrown, so an image made by mistake is
            // freed before the failure is recorded.
            delete CreateImageInfo(planes.data(), refused.size, refused.width, refused.sync,
                                   refused.height, 8, 1, refused.order);
            ADD_FAILURE() << refused.width << " " << refused.sync << " " << refused.height;
        } catch (LONG code) {
            EXPECT_EQ(code, refused.code) << refused.width << " " << refused.sync;
        }
    }
    const auto boxes = tovex::platform::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u) << "the pixel-ordered page without a height";
    // A result of 0 from rfind with start 0 means the text begins with these words; whatever
    // follows them is left open.
    EXPECT_EQ(boxes[0].text.rfind("No Code Here", 0), 0u) << boxes[0].text;
}

TEST_F(PageMerge, ImagesFromMessagesAndLargeBuffers) {
    ForwardTagsC block;
    block.m_Param.Width = 16;
    block.m_Param.TransferWidthSync = 2;
    block.m_Param.TrueSamplesPerPixel = 1;
    block.m_Param.BitsPerSample = 1;
    block.m_Param.XRes = {300, 1};
    block.m_Param.YRes = {300, 1};
    // The page's horizontal resolution is XRes divided by this ratio, 300 / (3 / 2) = 200. The
    // length ratio is 1, so the vertical one stays 300.
    block.m_Param.ImageWidthRatio = {3, 2};
    block.m_Param.ImageLengthRatio = {1, 1};
    block.m_Param.Photo = 0;
    SDKMsgDataVarC* message = SDKMsgDataVarC::Create(6);
    ASSERT_NE(message, nullptr);
    std::memset(message->GetPtr(), 0xA5, 6);
    CImageInfo* page = CreateImageInfoFromMessage(message, block);
    // The height comes from the message size: 6 bytes in transfer lines of 2 bytes make 3 lines.
    EXPECT_EQ(page->Height(), 3);
    EXPECT_EQ(page->Sync(), 4) << "the transfer line rounded up to 4 bytes";
    EXPECT_EQ(page->XResolution(), 200);
    EXPECT_EQ(page->YResolution(), 300);
    EXPECT_TRUE(page->IsNegative()) << "white is zero";
    delete page;
    block.m_Param.TransferWidthSync = 0;
    // Without a transfer line length there is no height to derive, so the call throws. The message
    // stays with the caller in every case here and is deleted once, at the end.
    EXPECT_THROW(CreateImageInfoFromMessage(message, block), LONG);
    message->SetSize(0);
    // An empty message gives no page and no error, although the transfer line length is still 0,
    // so the size is looked at first.
    EXPECT_EQ(CreateImageInfoFromMessage(message, block), nullptr);
    delete message;

    CLargeBuffer buffer;
    buffer.Initialize();
    // Eight lines of 2 bytes and one byte more, so the buffer does not end on a line boundary.
    std::vector<BYTE> bytes(2 * 8 + 1, 0x3C);
    buffer.Write(bytes.data(), static_cast<DWORD>(bytes.size()), false);
    CImageInfo* raw = RawBufferToImage(buffer, 16, 2, 8, 1, 1, LINE_ORDER);
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->IsNegative()) << "one-bit pages are marked negative";
    EXPECT_EQ(raw->GetPtr()[16], 0x3C) << "the remainder lands in the spare line";
    delete raw;
    // Four lines of 2 bytes hold 8 bytes, and even a spare line makes only 10, so the 17 bytes do
    // not fit and nothing is cut off silently.
    EXPECT_THROW(RawBufferToImage(buffer, 16, 2, 4, 1, 1, LINE_ORDER), LONG)
        << "more bytes than the image holds";
}

}  // namespace

namespace {

class DriverPageSteps : public MakerMachine {};

// The driver object's steps near the end of the page filter: the mirror, add-on and blank check
// pass the page on; the quarter turn, the stretch, packing and the merge do their work on it. A
// model class may replace each of them.
TEST_F(DriverPageSteps, TheDriverObjectsGeometryStepsConsumeOrPassThePage) {
    TestMakerDriver driver(TestModel());
    SDK_DRIVERC& common = driver;
    ForwardTagsC block;
    // Each step hands back the page to go on with, which may be a new object, so page is
    // reassigned after every step that can replace it.
    CImageInfo* page = new CImageInfo(8, 4, 8, 1, LINE_ORDER);
    EXPECT_EQ(common.FLTMirror(page, block), page);
    EXPECT_EQ(common.FLTAddon(page, block), page);
    EXPECT_EQ(common.FLTBlankCheck(page, block), page);
    EXPECT_EQ(common.FLTRotate90(page, block), page) << "no turn asked for";

    // Bit 22 asks for the quarter turn, and the 8 by 4 page becomes 4 by 8. The halving ratios
    // below then bring it to 2 by 4.
    block.m_Param.ScannerState = 1u << 22 | 1u << 11;
    page = common.FLTRotate90(page, block);
    EXPECT_EQ(page->Width(), 4);
    EXPECT_EQ(page->Height(), 8);

    block.m_Param.ImageWidthRatio = {1, 2};
    block.m_Param.ImageLengthRatio = {1, 2};
    page = common.FLTStretch(page, block, 0x3);
    EXPECT_EQ(page->Width(), 2);
    EXPECT_EQ(page->Height(), 4);

    // The state is cleared so that packing sees no turn and takes AddScaleWidth. One grey pixel
    // needs one byte, so the line length shrinks to 1.
    block.m_Param.ScannerState = 0;
    block.m_Param.AddScaleWidth = 1;
    EXPECT_EQ(common.FLTPacking(page, block), page);
    EXPECT_EQ(page->Width(), 1);
    EXPECT_EQ(page->Sync(), 1);

    // The merge consumes both pages: widths 1 + 3 make 4, and the taller left page sets the height
    // of 4. Only the merged page is left to delete.
    CImageInfo* merged = common.MergeLeftRight(page, new CImageInfo(3, 2, 8, 1, LINE_ORDER), 1);
    EXPECT_EQ(merged->Width(), 4);
    EXPECT_EQ(merged->Height(), 4);
    delete merged;
}

// The halves of a merge are dumped while their counters are on: the left as
// DebugPelvoraLeft005.bmp in the temporary folder, its counter then 6; the right not at all.
TEST_F(DriverPageSteps, AMergeDumpsTheHalvesWhoseCountersAreOn) {
    TestMakerDriver driver(TestModel());
    auto key = std::make_unique<CRegistryKey>();
    ASSERT_EQ(key->Create(HKEY_CURRENT_USER, "Software\\Varkon Electronics Inc.\\Test\\General"),
              ERROR_SUCCESS);
    // The counter is both the switch and the number in the file name: 5 turns the dump on and
    // names it 005, and the value then moves on to 6. The right half has no value, which reads as
    // 0 and means off.
    key->SetDWORD(5, "DebugPelvoraLeft");
    driver.m_Lifecycle.m_lpregGeneral = std::move(key);
    CImageInfo* merged = driver.MergeLeftRight(new CImageInfo(8, 4, 8, 1, LINE_ORDER),
                                               new CImageInfo(8, 4, 8, 1, LINE_ORDER), 0);
    delete merged;
    char folder[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    EXPECT_NE(GetFileAttributesA((std::string(folder) + "DebugPelvoraLeft005.bmp").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((std::string(folder) + "DebugPelvoraRight000.bmp").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(driver.m_Lifecycle.m_lpregGeneral->GetDWORD("DebugPelvoraLeft", 0), 6u);
    EXPECT_EQ(driver.m_Lifecycle.m_lpregGeneral->GetDWORD("DebugPelvoraRight", 0), 0u);
}

}  // namespace
