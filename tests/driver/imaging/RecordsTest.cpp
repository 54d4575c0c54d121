// The per-page records and the block operations: a new record is zero, a forwarded-tags record
// copies into a block leaving the block's own fields alone, the defaults and tests of the block
// (one table), kept lines below the upper offset, and the field dump of a 2169 record in the
// queue trace.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "image/CImageInfo.h"
#include "imaging/records/AddonParamC.h"
#include "imaging/records/ForwardTagsBlock.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/records/StopWatchC.h"
#include "messages/SDKMsgTagC.h"

namespace {

// Fills the fields of a page record by hand and checks what the record's own methods make of them,
// so most tests need neither a scanner nor a queue. Tests of methods that can show a message run
// on a test machine, which collects the texts, and the last test sends records through a real
// driver queue and reads the log. In the block tests a fresh record starts at zero and a case sets
// just the fields it depends on. This helper supports that starting point by comparing raw bytes,
// padding included.
bool AllRecordBytesZero(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t index = 0; index < size; ++index) {
        if (bytes[index] != 0) {
            return false;
        }
    }
    return true;
}

TEST(ForwardTagsRecord, ANewRecordIsAllZero) {
    ForwardTagsC record;
    // The byte check covers m_Param alone; the two line counts lie outside it and are checked
    // separately. ClearExtra is the call that puts those counts back to zero.
    EXPECT_TRUE(AllRecordBytesZero(&record.m_Param, sizeof record.m_Param));
    EXPECT_EQ(record.lInputLines, 0);
    EXPECT_EQ(record.lOutputLines, 0);
    record.lInputLines = 5;
    record.lOutputLines = 6;
    record.ClearExtra();
    EXPECT_EQ(record.lInputLines + record.lOutputLines, 0);
    record.m_Param.TrueBitsPerSample = 8;
    record.m_Param.TrueSamplesPerPixel = 3;
    // Bits per pixel is the product of the two true values: 8 x 3 = 24.
    EXPECT_EQ(record.GetTrueBitsPerPixel(), 24);

    const AddonParamC addon;
    // The kind of record has to be recognisable from its address, because the queue trace below
    // sends both kinds under the same tag 2169.
    EXPECT_EQ(PointerRecordType(&addon), AddonParamRecordType);
    EXPECT_EQ(addon.lScannerOffsetX, 0);
    EXPECT_EQ(addon.stAddString[0], '\0');
    const ForwardTagsBlock block;
    EXPECT_EQ(PointerRecordType(&block), ForwardTagsRecordType);
}

// The values are distinct so that a field copied to the wrong place shows up. The fields set on
// the page beforehand, such as the resolutions and FilterIndex, are the ones the copy must leave
// as they were.
TEST(ForwardTagsRecord, ACopiedBlockLeavesTheBlocksOwnFieldsAlone) {
    ForwardTagsBlock sent;
    sent.lImageWidth = 1700;
    sent.lImageLength = 2200;
    sent.lScannerState = 0x80000801u;
    sent.lCompression = 6;
    sent.lTrueComp = 1;
    sent.lImageRotate = 90;
    // The gamma table travels as an integer and becomes a pointer in the page record. This value
    // is no real address, so the test compares it as a number and never reads through it.
    sent.lGammaDataPointer = 0x1234;
    sent.ratImageWidthPercentage = {2, 1};
    sent.lTextEnhancedContrast = 9;
    ForwardTagsC page;
    page.m_Param.bProcess = 1;
    page.m_Param.XRes = {300, 1};
    page.m_Param.YRes = {200, 1};
    page.m_Param.Fillorder = 2;
    page.m_Param.NegaPosiJudge = 1;
    page.m_Param.PresentTransferLine = 1;
    page.m_Param.FilterIndex = 1;
    CopyForwardTagsBlock(sent, page.m_Param);
    EXPECT_EQ(page.m_Param.Width, 1700);
    EXPECT_EQ(page.m_Param.Length, 2200);
    EXPECT_EQ(page.m_Param.ScannerState, 0x80000801u);
    EXPECT_EQ(page.m_Param.Comp, 6);
    EXPECT_EQ(page.m_Param.TrueComp, 1);
    EXPECT_EQ(page.m_Param.ImageRotate, 90);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(page.m_Param.pbGammaData), 0x1234);
    EXPECT_EQ(page.m_Param.ImageWidthRatio.lNumerator, 2);
    EXPECT_EQ(page.m_Param.TextEnhancedContrast, 9);
    EXPECT_EQ(page.m_Param.bProcess, 1);
    EXPECT_EQ(page.m_Param.XRes.lNumerator, 300);
    EXPECT_EQ(page.m_Param.YRes.lNumerator, 200);
    EXPECT_EQ(page.m_Param.Fillorder, 2);
    EXPECT_EQ(page.m_Param.NegaPosiJudge, 1);
    EXPECT_EQ(page.m_Param.PresentTransferLine, 1);
    EXPECT_EQ(page.m_Param.FilterIndex, 1);
    EXPECT_EQ(page.m_Param.lpAddonInfo, nullptr);
    // Takes the made-up address out again before the record is destroyed.
    page.m_Param.pbGammaData = nullptr;
}

// One row of the table: set prepares the block, and read asks the record one question. Yes/no
// answers are widened to 0 or 1 so that they share the LONG result with the numeric ones.
struct BlockCase {
    const char* name;
    std::function<void(FltParam&)> set;
    std::function<LONG(const ForwardTagsC&)> read;
    LONG expected;
};

// There is no test machine behind these cases, so methods that may show a message belong in
// KeptLines instead.
class BlockOperations : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockOperations, AnswerAsTheirTableSays) {
    ForwardTagsC record;
    GetParam().set(record.m_Param);
    EXPECT_EQ(GetParam().read(record), GetParam().expected);
}

// The shift is unsigned, so n may run from 0 to 31; bit 31 would not fit a signed int.
constexpr DWORD StateBit(int n) {
    return 1u << n;
}

// Several rows pin defaults: brightness 0 and -1 both read as 128, and contrast 0 reads as 4,
// while brightness -3 means automatic. Others pin limits: a length of -5 passes 0 lines, a length
// of 7 cuts a request for 10 to 7, and 250 bytes align down to 200, the last whole multiple of a
// sync of 100.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockOperations,
    testing::Values(
        BlockCase{"Brightness0", [](FltParam& p) { p.Brightness = 0; },
                  [](const ForwardTagsC& r) { return r.GetBrightness(); }, 128},
        BlockCase{"BrightnessMinus1", [](FltParam& p) { p.Brightness = -1; },
                  [](const ForwardTagsC& r) { return r.GetBrightness(); }, 128},
        BlockCase{"BrightnessMinus3IsAutomatic", [](FltParam& p) { p.Brightness = -3; },
                  [](const ForwardTagsC& r) { return LONG{r.IsAutoBrightness()}; }, 1},
        BlockCase{"BrightnessMinus3IsAutoExposure", [](FltParam& p) { p.Brightness = -3; },
                  [](const ForwardTagsC& r) { return LONG{r.IsAutoExposure()}; }, 1},
        BlockCase{"BrightnessMinus1IsNotAutomatic", [](FltParam& p) { p.Brightness = -1; },
                  [](const ForwardTagsC& r) { return LONG{r.IsAutoBrightness()}; }, 0},
        BlockCase{"Contrast0", [](FltParam& p) { p.Contrast = 0; },
                  [](const ForwardTagsC& r) { return r.GetContrast(); }, 4},
        BlockCase{"Contrast7", [](FltParam& p) { p.Contrast = 7; },
                  [](const ForwardTagsC& r) { return r.GetContrast(); }, 7},
        BlockCase{"Rotate270Exchanged", [](FltParam& p) { p.ImageRotate = 270; },
                  [](const ForwardTagsC& r) { return LONG{r.IsSizeExchanged()}; }, 1},
        BlockCase{"Rotate90WithBit22NotExchanged",
                  [](FltParam& p) {
                      // Bit 22 reverses the exchange that a quarter turn calls for. Rotation 270
                      // alone exchanges the sizes, 90 with the bit does not, and the bit without
                      // rotation does. A rotation of -90 is not treated as a quarter turn.
                      p.ImageRotate = 90;
                      p.ScannerState = StateBit(22);
                  },
                  [](const ForwardTagsC& r) { return LONG{r.IsSizeExchanged()}; }, 0},
        BlockCase{"RotateMinus90NotExchanged", [](FltParam& p) { p.ImageRotate = -90; },
                  [](const ForwardTagsC& r) { return LONG{r.IsSizeExchanged()}; }, 0},
        BlockCase{"Bit22AloneExchanged", [](FltParam& p) { p.ScannerState = StateBit(22); },
                  [](const ForwardTagsC& r) { return LONG{r.IsSizeExchanged()}; }, 1},
        BlockCase{"JpegNeverPassesThrough", [](FltParam& p) { p.Comp = 6; },
                  [](const ForwardTagsC& r) { return LONG{r.IsJpegPassThrough()}; }, 0},
        BlockCase{"JpegNeedsPageProcessing", [](FltParam& p) { p.Comp = 6; },
                  [](const ForwardTagsC& r) { return LONG{r.NeedsPageProcessing()}; }, 1},
        BlockCase{"PlainPageNeedsNoPageProcessing",
                  [](FltParam& p) {
                      // The ratios differ in their numbers but not in value: 1 x 2 equals 1 x 2
                      // across, so the page does not count as scaled.
                      p.ImageWidthRatio = {1, 1};
                      p.ImageLengthRatio = {2, 2};
                  },
                  [](const ForwardTagsC& r) { return LONG{r.NeedsPageProcessing()}; }, 0},
        BlockCase{"ScalingByCrossProducts",
                  [](FltParam& p) {
                      // Here the cross products differ, 1 x 2 against 1 x 1, so width and length
                      // are scaled differently.
                      p.ImageWidthRatio = {1, 1};
                      p.ImageLengthRatio = {1, 2};
                  },
                  [](const ForwardTagsC& r) { return LONG{r.IsScaling()}; }, 1},
        BlockCase{"JpegThawing",
                  [](FltParam& p) {
                      // Compression 6 together with a true compression of 1 is what asks for the
                      // JPEG page processing.
                      p.Comp = 6;
                      p.TrueComp = 1;
                  },
                  [](const ForwardTagsC& r) { return LONG{r.NeedsJpegPageProcessing()}; }, 1},
        BlockCase{"BackSideDropOut",
                  [](FltParam& p) {
                      // With bit 11 of ScannerState clear the page counts as a back side, so the
                      // answer is 3 and the front value is ignored.
                      p.FrontDropOut = 1;
                      p.BackDropOut = 3;
                  },
                  [](const ForwardTagsC& r) { return r.GetDropOut(); }, 3},
        BlockCase{"FrontSideDropOut",
                  [](FltParam& p) {
                      // The same two values with bit 11 set select the front side's 1.
                      p.ScannerState = StateBit(11);
                      p.FrontDropOut = 1;
                      p.BackDropOut = 3;
                  },
                  [](const ForwardTagsC& r) { return r.GetDropOut(); }, 1},
        BlockCase{"AutoNegaPosiTakesTheJudge",
                  [](FltParam& p) {
                      // A setting of 2 leaves the decision to the judge, so the answer is
                      // NegaPosiJudge's 1 and not the 2 itself.
                      p.NegaPosi = 2;
                      p.NegaPosiJudge = 1;
                  },
                  [](const ForwardTagsC& r) { return r.GetNegaPosi(); }, 1},
        BlockCase{"ShadingSkippedByBit24", [](FltParam& p) { p.ScannerState = StateBit(24); },
                  [](const ForwardTagsC& r) { return LONG{r.IsShadingEnabled()}; }, 0},
        BlockCase{"DeskewAutoSizeNeedsBit14",
                  [](FltParam& p) { p.ScannerState = StateBit(0) | StateBit(3); },
                  [](const ForwardTagsC& r) { return LONG{r.IsDeskewAutoSize()}; }, 0},
        BlockCase{"BinaryFilterFromThinLine", [](FltParam& p) { p.ScannerState2 = StateBit(2); },
                  [](const ForwardTagsC& r) { return LONG{r.IsBinaryFilter()}; }, 1},
        BlockCase{"DeleteHoleFromState2", [](FltParam& p) { p.ScannerState2 = StateBit(4); },
                  [](const ForwardTagsC& r) { return LONG{r.IsDeleteHole()}; }, 1},
        BlockCase{"LinesToPassNeverBelowZero", [](FltParam& p) { p.Length = -5; },
                  [](const ForwardTagsC& r) { return r.GetLinesToPass(10); }, 0},
        BlockCase{"LinesToPassLimitedByLength", [](FltParam& p) { p.Length = 7; },
                  [](const ForwardTagsC& r) { return r.GetLinesToPass(10); }, 7},
        BlockCase{"AlignToInputSync", [](FltParam& p) { p.TransferWidthSync = 100; },
                  [](const ForwardTagsC& r) { return static_cast<LONG>(r.AlignToInputSync(250)); },
                  200},
        BlockCase{"GammaWithoutDataIsNull", [](FltParam&) {},
                  [](const ForwardTagsC& r) { return LONG{r.GetGammaGray() == nullptr}; }, 1}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// SetPackingFlag returns the state from before the call: 1 sets the flag, -1 clears it, and 0 asks
// without changing it. Traced through, 1 returns false and sets, 0 reports true, -1 returns true
// and clears, and the last 0 reports false.
TEST(ForwardTagsRecord, PackingFlagAndBit15) {
    ForwardTagsC record;
    EXPECT_FALSE(record.SetPackingFlag(1));
    EXPECT_TRUE(record.SetPackingFlag(0));
    EXPECT_TRUE(record.SetPackingFlag(-1));
    EXPECT_FALSE(record.SetPackingFlag(0));
    record.m_Param.ScannerState = StateBit(15);
    EXPECT_TRUE(record.IsBit15());
    record.ClearBit15();
    EXPECT_FALSE(record.IsBit15());
}

TEST(ForwardTagsRecord, StopWatchWithoutStartMeasuresFromZero) {
    StopWatchC watch;
    EXPECT_EQ(watch.m_llStart, 0);
    // With start and stop both 0, an argument of 0 must give 0; a fresh counter reading in the
    // calculation would give a large number instead.
    watch.m_llStop = 0;
    EXPECT_EQ(watch.GetMicroseconds(0), 0);
    watch.Start();
    const LONGLONG elapsed = watch.GetMicroseconds(1);
    // The elapsed time may be 0 when the two readings fall close together, so the test asks for no
    // more than a value that is not negative.
    EXPECT_GE(elapsed, 0);
    EXPECT_GE(watch.m_llStop, watch.m_llStart);
}

class KeptLines : public TestMachine {};

// The upper offset is subtracted from the input lines: 4 - 2 = 2 lines are kept. In the second
// part 1 - 2 would be negative, and the height must become 0 instead.
TEST_F(KeptLines, TheReceivedLinesMoveToTheStartAndFewerThanTheOffsetLeaveNone) {
    CImageInfo image(8, 4, 8, 1, 0);  // 8 x 4 grey, sync 8
    // Every line is filled with its own number, 1 to 4, so a moved line can be recognised. After
    // the call the former third and fourth lines, 3 and 4, stand first and second.
    for (LONG line = 0; line < 4; ++line) {
        std::memset(image.GetPtr() + line * image.Sync(), line + 1,
                    static_cast<size_t>(image.Sync()));
    }
    ForwardTagsC record;
    record.m_Param.UpperOffsetLine = 2;
    record.lInputLines = 4;  // two image lines received
    record.KeepReceivedImageLines(image);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(image.GetPtr()[0], 3);
    EXPECT_EQ(image.GetPtr()[image.Sync()], 4);

    CImageInfo second(8, 4, 8, 1, 0);
    record.lInputLines = 1;  // below the upper offset
    record.KeepReceivedImageLines(second);
    EXPECT_EQ(second.Height(), 0);
}

// One input line takes 10 x 3 = 30 bytes. 90 bytes are exactly 3 lines and show nothing; 95 leave
// a remainder of 5, so the message appears and the count is still 3.
TEST_F(KeptLines, ALineCountThatIsNotWholeShowsTheMessageOnceAndTruncates) {
    ForwardTagsC record;
    record.m_Param.TransferWidthSync = 10;
    record.m_Param.TrueSamplesPerPixel = 3;
    EXPECT_EQ(record.GetInputLineCount(90), 3);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(record.GetInputLineCount(95), 3);
    // The size is asserted before element 0 is read, and it also proves that the whole count
    // before it added no message.
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0], "line packing error");
}

class PointerRecordTrace : public MakerDriverTest {};

// Both records live on the stack and the messages carry just their addresses, so the records must
// outlive the last take. The queue dumps a record when it is put and again when it is taken.
TEST_F(PointerRecordTrace, A2169RecordAppearsInTheQueueTraceWithItsFields) {
    TestMakerDriver queues(TestModel());
    DriverLogCapture log;
    ForwardTagsBlock sent;
    sent.lImageWidth = 1700;
    sent.lScannerState = 0x800u;
    sent.ratImageWidthPercentage = {3, 2};
    sent.lTextEnhancedContrast = 77;
    sent.lTrueComp = 1;
    AddonParamC addon;
    addon.lScannerOffsetX = -4;
    std::strcpy(addon.stAddString, "PAGE 1");
    // The message object is allocated here and passed to the queue; whoever takes it out deletes
    // it, as the two takes at the end do.
    queues.QueuePutBuffer(&queues.m_Messages.m_qExtInfo,
                          new SDKMsgTagLongC(2169, reinterpret_cast<LONG_PTR>(&sent)));
    queues.QueuePutBuffer(&queues.m_Messages.m_qExtInfo,
                          new SDKMsgTagLongC(2169, reinterpret_cast<LONG_PTR>(&addon)));
    // Numbers are logged in decimal and as 32-bit hexadecimal, so -4 appears as 0xfffffffc. Ratios
    // are written as numerator/denominator and the text as it is.
    EXPECT_TRUE(log.HasLine("lpForwardTags->lImageWidth = 1700 (0x000006a4)"));
    EXPECT_TRUE(log.HasLine("lpForwardTags->lScannerState = 2048 (0x00000800)"));
    EXPECT_TRUE(log.HasLine("lpForwardTags->ratImageWidthPercentage = 3/2"));
    EXPECT_TRUE(log.HasLine("lpForwardTags->lTrueComp = 1 (0x00000001)"));
    // This field was set to 77 and still must not appear: the dump does not list every field of
    // the block. The total of 52 lines has to be counted before the first take, which would double
    // it.
    EXPECT_EQ(log.CountLinesWith("lTextEnhancedContrast"), 0);
    EXPECT_EQ(log.CountLinesWith("lpForwardTags->"), 52);
    EXPECT_TRUE(log.HasLine("lpAddonParam->lScannerOffsetX = -4 (0xfffffffc)"));
    EXPECT_TRUE(log.HasLine("lpAddonParam->stAddString = PAGE 1"));
    // The take dumps the record again.
    delete queues.QueueGetBuffer(&queues.m_Messages.m_qExtInfo, 1, nullptr, 0);
    // One line comes from the put and one from the take. It is the block that was dumped again, so
    // messages leave in the order they were put.
    EXPECT_EQ(log.CountLinesWith("lpForwardTags->lImageWidth = 1700"), 2);
    // The second take removes and frees the remaining message, the one that carries the add-on
    // record.
    delete queues.QueueGetBuffer(&queues.m_Messages.m_qExtInfo, 1, nullptr, 0);
}

}  // namespace
