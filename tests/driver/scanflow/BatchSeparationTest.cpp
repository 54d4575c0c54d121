// Batch separation and its separator page: the request is recorded (for the TWAIN bridge too in
// scan-dialog mode); the first read of the next page queues JobSepDetected 1, the separator
// page and DetectJobSep 2 and ends the batch with PIX_ERR_BATCHSEP (PIX_ERR_ENDZONE in
// scan-dialog mode, which also ends the batch loop or turns to the back side); the TWAIN form
// sends the notice and zero-filled messages of at most 8,192 bytes as DetectJobSep asks; the
// separator line is sized in checked arithmetic (200 dpi bitonal over 8.5 in: 1700 pixels,
// 216 bytes); a JPEG batch's line is a JPEG stream of that line in the page's format.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerInstallation.h"
#include "ScanStepsDriver.h"
#include "image/CImageInfo.h"
#include "imaging/jpeg/CJpgDCFilter.h"
#include "interface/IsisTagNumbers.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/MaxCountSemaphore.h"
#include "scanflow/SeparatorPage.h"
#include "support/ParameterNames.h"

namespace {

// A tag message as tag and value, a data message as its size (tag 0) with every byte zero.
struct Queued {
    // 0 marks a data message and 0xFFFF a message of no known kind, so neither can pass for a real
    // tag in a comparison.
    DWORD tag;
    LONG_PTR value;
    bool operator==(const Queued&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails. The
// stream goes back to decimal after the tag, or the value would print in hexadecimal too.
void PrintTo(const Queued& entry, std::ostream* stream) {
    *stream << "{0x" << std::hex << entry.tag << std::dec << ", " << entry.value << "}";
}

// Turns drained messages into plain values, so that one vector comparison checks their kind, order
// and content. The messages stay owned by the caller's vector; the casts only borrow them.
std::vector<Queued> Describe(const std::vector<std::unique_ptr<SDKMsgC>>& messages) {
    std::vector<Queued> described;
    for (const auto& message : messages) {
        if (auto* tag = dynamic_cast<SDKMsgTagLongC*>(message.get())) {
            described.push_back({tag->GetTag(), tag->GetValue()});
        } else if (auto* rational = dynamic_cast<SDKMsgTagRatC*>(message.get())) {
            // The denominator is dropped: 200/1 and 200/2 would both be described as 200.
            described.push_back({rational->GetTag(), rational->GetNumerator()});
        } else if (auto* data = dynamic_cast<SDKMsgDataBaseC*>(message.get())) {
            const BYTE* bytes = data->GetPtr();
            // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns
            // void. A byte that is not zero fails the test, but the message is still described by
            // its size.
            EXPECT_TRUE(std::all_of(bytes, bytes + data->GetSize(), [](BYTE b) { return b == 0; }));
            described.push_back({0, static_cast<LONG_PTR>(data->GetSize())});
        } else {
            // A null pointer fails the three casts as well and lands here. The odd entry makes the
            // comparison fail, where skipping the message would hide it.
            described.push_back({0xFFFF, -1});
        }
    }
    return described;
}

class BatchSeparation : public MakerDriverTest {
protected:
    // A started driver at 200 dpi bitonal whose scan queue keeps what it is given.
    ScanStepsDriver& Started(std::vector<SDKCapabilityPair> model = TestModel()) {
        // The reference is taken before the pointer moves into the fixture's driver. It stays good
        // because the move hands over ownership and leaves the object where it is. The driver then
        // lives until the fixture lets it go, so tests may keep the reference to their end.
        auto made = std::make_unique<ScanStepsDriver>(std::move(model));
        ScanStepsDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        // Numerator and denominator: 200/1 dpi in both directions. The sizes expected below, 1700
        // pixels and 216 bytes, hang on this value.
        const LONG resolution[2] = {200, 1};
        started.TagSetRational(IsisTag::XResolution, 0, resolution);
        started.TagSetRational(IsisTag::YResolution, 0, resolution);
        // No reader takes the data: they stay queued for the test.
        started.ScanQueue().SetMaxBytes(MaxCountSemaphore::NoLimit);
        return started;
    }
    void TearDown() override {
        // The cast is unchecked, so a test of this fixture must make its driver through Started. A
        // test that made none leaves the pointer null and skips the close. The application is
        // closed before the base class tears down.
        if (driver != nullptr)
            static_cast<ScanStepsDriver&>(*driver).ApplicationClose();
        MakerDriverTest::TearDown();
    }
    // The separator page's messages at 200 dpi bitonal, without a position.
    static std::vector<Queued> SeparatorPage(const ScanStepsDriver& started) {
        (void)started;
        // The order counts, since whole vectors are compared. 200 dpi over 8.5 in gives 1700
        // pixels; at one bit each they need 213 bytes, which are padded to the 216 of the closing
        // data message. The page is one line long, so that single message is its whole image.
        return {{IsisTag::ProcessThisPage, 0},
                {IsisTag::ImageWidth, 1700},
                {IsisTag::ImageLength, 1},
                {IsisTag::XPosition, 0},
                {IsisTag::YPosition, 0},
                {IsisTag::XResolution, 200},
                {IsisTag::YResolution, 200},
                {IsisTag::BitsPerSample, 1},
                {IsisTag::SamplesPerPixel, 1},
                {IsisTag::Compression, 1},
                {0, 216}};
    }
};

TEST_F(BatchSeparation, TheHookRecordsTheRequestAndForTheBridgeInScanDialogMode) {
    ScanStepsDriver& started = Started();
    DriverLogCapture log;
    started.HandleBatchSep();
    EXPECT_TRUE(started.m_ScanSteps.m_bBatchSepPending);
    EXPECT_FALSE(started.m_ScanSteps.m_bTwainExecBatchSep);
    // The second request differs from the first only in this mode, so the bridge's flag must come
    // from it. The mode is switched off again before teardown closes the driver.
    started.m_Lifecycle.m_bScanDialogMode = true;
    started.HandleBatchSep();
    started.m_Lifecycle.m_bScanDialogMode = false;
    EXPECT_TRUE(started.m_ScanSteps.m_bTwainExecBatchSep);
    EXPECT_TRUE(log.HasLine("Set m_bTwainExecBatchSep to true"));
}

TEST_F(BatchSeparation, AFirstReadWithoutARequestGoesOnAndForgetsTheKeptPage) {
    ScanStepsDriver& started = Started();
    // Set beforehand so that the check below sees it being cleared; a flag that started out false
    // would prove nothing.
    started.m_ScanSteps.m_bReSamplingNotErase = true;
    // False tells the caller to go on reading the page. With a request the same call does not
    // return but throws, as the next tests show.
    EXPECT_FALSE(started.PatchCodeBatchPartitionProc());
    EXPECT_FALSE(started.m_ScanSteps.m_bReSamplingNotErase);
    EXPECT_TRUE(started.ScanQueue().IsEmpty());
    EXPECT_TRUE(started.processThisPage.empty());
}

TEST_F(BatchSeparation, OutsideScanDialogModeTheTagsPrecedeTheBatchSeparation) {
    ScanStepsDriver& started = Started();
    DriverLogCapture log;
    started.HandleBatchSep();
    ExpectIsisFailure(PIX_ERR_BATCHSEP, [&] { started.PatchCodeBatchPartitionProc(); });
    // The expected queue has thirteen entries: the notice with 1, the eleven messages of the
    // separator page, then DetectJobSep with 2. An entry that came late, twice or not at all would
    // break the comparison.
    std::vector<Queued> expected{{IsisTag::JobSepDetected, 1}};
    for (const Queued& entry : SeparatorPage(started))
        expected.push_back(entry);
    expected.push_back({IsisTag::DetectJobSep, 2});
    EXPECT_EQ(Describe(ScanStepsDriver::Drain(started.ScanQueue())), expected);
    // One page was announced, as one not to be processed, which agrees with the ProcessThisPage
    // value of 0 in the queue.
    EXPECT_EQ(started.processThisPage, std::vector<bool>{false});
    // The separation sets the flag that a read without a request clears, so the page that set off
    // the separation is kept for the next batch.
    EXPECT_TRUE(started.m_ScanSteps.m_bReSamplingNotErase);
    EXPECT_TRUE(log.HasLine("PatchCodeBatchPartitionProc: throw PIX_ERR_BATCHSEP"));
}

// In scan-dialog mode the page ends instead: on the last front window without scan-ahead the
// batch loop ends after it; with scan-ahead on a two-sided page the back side follows.
TEST_F(BatchSeparation, InScanDialogModeThePageEndsAndTheLoopEndsOrTurnsToTheBack) {
    ScanStepsDriver& started = Started();
    started.m_Lifecycle.m_bScanDialogMode = true;
    // The window is set before the request, with the loop flag on, so that the flag found false
    // afterwards was cleared by the page's end.
    started.TagSetLong(IsisTag::Window, 0, 1);
    started.m_Scan.m_bContinueBatch = true;
    started.HandleBatchSep();
    ExpectIsisFailure(PIX_ERR_ENDZONE, [&] { started.PatchCodeBatchPartitionProc(); });
    EXPECT_FALSE(started.m_Scan.m_bContinueBatch);
    // Empties the queue between the two halves. The content is not checked here; the test is about
    // the loop flag and the side.
    ScanStepsDriver::Drain(started.ScanQueue());

    // The first half cleared this flag, so it has to be set again before the second half can show
    // that it survives. HandleBatchSep is not called again: the one request above serves both
    // halves.
    started.m_Scan.m_bContinueBatch = true;
    started.m_Scan.m_bDuplex = true;
    started.m_Scan.m_bFront = true;
    started.m_Panel.m_bScanAheadOn = true;
    // Put back to 1 so that the -1 read below is a change made by the turn to the back side.
    started.TagSetLong(IsisTag::Window, 0, 1);
    ExpectIsisFailure(PIX_ERR_ENDZONE, [&] { started.PatchCodeBatchPartitionProc(); });
    EXPECT_TRUE(started.m_Scan.m_bContinueBatch);
    EXPECT_FALSE(started.m_Scan.m_bFront);
    EXPECT_EQ(started.TagGetLongNE(IsisTag::Window, 0, 0), -1);
    ScanStepsDriver::Drain(started.ScanQueue());
    // The panel, window and mode settings are undone here because teardown still closes this
    // driver.
    started.m_Panel.m_bScanAheadOn = false;
    started.TagSetLong(IsisTag::Window, 0, 0);
    started.m_Lifecycle.m_bScanDialogMode = false;
}

struct TwainCase {
    const char* title;
    // Becomes m_lDetectJobSepCode, which together with the flag decides what TwainExecBatchSep
    // sends.
    LONG detectJobSep;
    LONG flag;
    LONG lineBytes;
    // 1 the notice alone, 0 nothing, -1 the notice, the data and PIX_ERR_ENDZONE.
    int outcome;
    // What the scan queue must hold; empty unless the outcome is -1.
    std::vector<Queued> data;
};

void PrintTo(const TwainCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class TwainSeparation : public BatchSeparation, public ::testing::WithParamInterface<TwainCase> {};

TEST_P(TwainSeparation, SendsWhatDetectJobSepAsksFor) {
    ScanStepsDriver& started = Started();
    started.m_ScanSteps.m_lDetectJobSepCode = GetParam().detectJobSep;
    started.lineBytes = GetParam().lineBytes;
    if (GetParam().outcome < 0) {
        // This outcome ends in a throw, so there is no return value to compare. The other outcomes
        // return true when the notice was sent and false when nothing was.
        ExpectIsisFailure(PIX_ERR_ENDZONE, [&] { started.TwainExecBatchSep(GetParam().flag); });
        // The line is asked for once, at the 200 dpi set by Started.
        EXPECT_EQ(started.lineResolutions, std::vector<LONG>{200});
    } else {
        EXPECT_EQ(started.TwainExecBatchSep(GetParam().flag), GetParam().outcome == 1);
    }
    // The notice is expected for 1 and for -1 alike: the cases that send data send it as well.
    const std::vector<Queued> notice = GetParam().outcome != 0
                                           ? std::vector<Queued>{{IsisTag::JobSepDetected, 1}}
                                           : std::vector<Queued>{};
    // Two queues are checked: the notice belongs in the next page's queue and the zero-filled data
    // in the scan queue. A notice put into the scan queue would fail both comparisons.
    EXPECT_EQ(Describe(ScanStepsDriver::Drain(*started.NextPageQueue())), notice);
    EXPECT_EQ(Describe(ScanStepsDriver::Drain(started.ScanQueue())), GetParam().data);
}

// Code 1 is tried with both flags: 0 sends the notice and 1 sends nothing. Codes 2 and 6 send data
// too. A line of 20000 bytes is cut into 8192, 8192 and the remaining 3616, while one of 216 bytes
// fits a single message.
INSTANTIATE_TEST_SUITE_P(Codes, TwainSeparation,
                         ::testing::Values(TwainCase{"1 with flag 0 the notice", 1, 0, 216, 1, {}},
                                           TwainCase{"1 with flag 1 nothing", 1, 1, 216, 0, {}},
                                           TwainCase{"3 with flag 0 the notice", 3, 0, 216, 1, {}},
                                           TwainCase{"no separation nothing", 0, 0, 216, 0, {}},
                                           TwainCase{"an unknown code nothing", 7, 0, 216, 0, {}},
                                           TwainCase{"2 one line", 2, 1, 216, -1, {{0, 216}}},
                                           TwainCase{"6 a line over three messages",
                                                     6,
                                                     0,
                                                     20000,
                                                     -1,
                                                     {{0, 8192}, {0, 8192}, {0, 3616}}}),
                         tovex::test::TitleName());

// In scan-dialog mode, once a page: the record carries the bridge flag.
TEST_F(BatchSeparation, TheBridgesStateIsHandedOverOnceAPageInScanDialogMode) {
    ScanStepsDriver& started = Started();
    // Outside scan-dialog mode the call must save nothing and must not count as the page's one
    // save, or the calls below would leave the list empty.
    started.SaveTwainBatchSepState();
    EXPECT_TRUE(started.savedRecords.empty());
    started.m_Lifecycle.m_bScanDialogMode = true;
    started.m_ScanSteps.m_bTwainExecBatchSep = true;
    started.SaveTwainBatchSepState();
    // The repeat must add no second record; m_bTwainBatchSepSaved marks the page as done.
    started.SaveTwainBatchSepState();
    started.m_Lifecycle.m_bScanDialogMode = false;
    EXPECT_EQ(started.savedRecords, std::vector<DWORD>{1});
    EXPECT_TRUE(started.m_ScanSteps.m_bTwainBatchSepSaved);
}

TEST_F(BatchSeparation, KindOneHundredQueuesTheLineAlone) {
    ScanStepsDriver& started = Started();
    // With 100 none of the page's tags are sent, only the line's data.
    started.BatchSeparationByCaseColorMode(100);
    EXPECT_EQ(Describe(ScanStepsDriver::Drain(started.ScanQueue())),
              (std::vector<Queued>{{0, 216}}));
}

// A width the line cannot have ends the page before anything is queued.
TEST_F(BatchSeparation, ASeparatorWithoutAWidthIsRefusedAndQueuesNothing) {
    ScanStepsDriver& started = Started();
    // A width of 0/1 in gives no line size, as the "no width" case of SeparatorLineSizes shows.
    // The size must therefore be known before the first tag is queued, or the reader would get
    // half a separator page.
    started.maximumWidth = SDKRatC(0, 1);
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { started.BatchSeparationByCaseColorMode(0); });
    EXPECT_TRUE(started.ScanQueue().IsEmpty());
}

// A model that offers JPEG for grey pages, and a grey JPEG batch at 200 dpi on it.
std::vector<SDKCapabilityPair> JpegGreyModel() {
    return TestModel({{1104, 0x41}});
}

void MakeJpegGrey(ScanStepsDriver& started) {
    started.TagSetLong(IsisTag::BitsPerSample, 0, 8);
    started.TagSetLong(IsisTag::SamplesPerPixel, 0, 1);
    started.TagSetLong(IsisTag::Compression, 0, 6);
}

TEST_F(BatchSeparation, AJpegBatchsLineIsAJpegStreamOfOneLineOfThePagesFormat) {
    // The coder library has to be in place before the line is made; the test after this one shows
    // the refusal without it.
    InstallShared("QorJpgDC.dll", "QorJpgDC.dll");
    ScanStepsDriver& started = Started(JpegGreyModel());
    MakeJpegGrey(started);
    // Makes sure the driver accepted compression 6. Had it kept another value, the line would not
    // be a JPEG and the checks below would fail for the wrong reason.
    ASSERT_EQ(started.TagGetLongNE(IsisTag::Compression, 0, 1), 6);
    started.BatchSeparationByCaseColorMode(100);
    const std::vector<std::unique_ptr<SDKMsgC>> queued =
        ScanStepsDriver::Drain(started.ScanQueue());
    ASSERT_EQ(queued.size(), 1u);
    auto* data = dynamic_cast<SDKMsgDataBaseC*>(queued[0].get());
    ASSERT_NE(data, nullptr);
    // Fatal, because the bytes are read by index next.
    ASSERT_GT(data->GetSize(), 4u);
    const BYTE* bytes = data->GetPtr();
    // FF D8 is the start-of-image marker that opens a JPEG stream.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    CJpgDCDecoder decoder;
    ASSERT_EQ(decoder.Feed(bytes, static_cast<LONG>(data->GetSize())), 0);
    // TakeImage hands the image over, so the test has to free it. The decoded size shows that the
    // stream holds a complete image of one line, not a piece of a longer page.
    const std::unique_ptr<CImageInfo> line(decoder.TakeImage());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Width(), 1700);
    EXPECT_EQ(line->Height(), 1);
    EXPECT_EQ(line->Spp(), 1);
}

// Without the coder library the separator is refused before anything is queued.
TEST_F(BatchSeparation, AJpegLineWithoutItsCoderQueuesNothing) {
    ScanStepsDriver& started = Started(JpegGreyModel());
    MakeJpegGrey(started);
    ASSERT_EQ(started.TagGetLongNE(IsisTag::Compression, 0, 1), 6);
    // The failure is thrown as a LONG. Only its type is checked here, not its code.
    EXPECT_THROW(started.BatchSeparationByCaseColorMode(0), LONG);
    EXPECT_TRUE(started.ScanQueue().IsEmpty());
}

struct LineCase {
    const char* title;
    SDKRatC width;
    SDKRatC resolution;
    bool bitonal;
    LONG samples;
    // Empty when the inputs allow no line.
    std::optional<SeparatorLine> line;
};

void PrintTo(const LineCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SeparatorLineSizes : public ::testing::TestWithParam<LineCase> {};

TEST_P(SeparatorLineSizes, AreWholeWordsOrNothing) {
    const std::optional<SeparatorLine> line = SeparatorLineSize(
        GetParam().width, GetParam().resolution, GetParam().bitonal, GetParam().samples);
    // Fatal, because the expected line is dereferenced below whenever a line came back.
    ASSERT_EQ(line.has_value(), GetParam().line.has_value());
    if (line) {
        EXPECT_EQ(line->lWidth, GetParam().line->lWidth);
        EXPECT_EQ(line->lBytesPerLine, GetParam().line->lBytesPerLine);
    }
}

// The width is the product cut to whole pixels: 100/3 gives 33, whose 5 bytes become 8, and
// 200/1000 gives 0 and so no line. Colour needs 2550 * 3 = 7650 bytes and gets 7656, not the
// nearer 7652; the byte counts in this table are all multiples of eight. In the last case the
// width, 0x7FFFFFF0, still fits 32 bits and only the multiplication by the samples goes beyond
// them.
INSTANTIATE_TEST_SUITE_P(
    Lines, SeparatorLineSizes,
    ::testing::Values(
        LineCase{
            "bitonal 200 dpi over 8.5 in", {17, 2}, {200, 1}, true, 1, SeparatorLine{1700, 216}},
        LineCase{
            "grey 300 dpi over 8.5 in", {17, 2}, {300, 1}, false, 1, SeparatorLine{2550, 2552}},
        LineCase{
            "colour 300 dpi over 8.5 in", {17, 2}, {300, 1}, false, 3, SeparatorLine{2550, 7656}},
        LineCase{"a width truncated", {1, 3}, {100, 1}, true, 1, SeparatorLine{33, 8}},
        LineCase{"no width", {0, 1}, {200, 1}, true, 1, std::nullopt},
        LineCase{"below one pixel", {1, 1000}, {200, 1}, true, 1, std::nullopt},
        LineCase{"a negative resolution", {17, 2}, {-200, 1}, true, 1, std::nullopt},
        LineCase{"no samples", {17, 2}, {200, 1}, false, 0, std::nullopt},
        LineCase{"a width beyond 32 bits", {0x7FFFFFFF, 1}, {0x7FFFFFFF, 1}, true, 1, std::nullopt},
        LineCase{"a line beyond 32 bits",
                 {0x7FFFFFFF, 0x7FFFFFFF},
                 {0x7FFFFFF0, 1},
                 false,
                 0x7FFFFFFF,
                 std::nullopt}),
    tovex::test::TitleName());

}  // namespace
