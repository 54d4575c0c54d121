// The Tovex's forwarded tags and page parameter block over scripted territories (the plain one
// and the one with margins, in pixels) on a scanner of 600 dpi basic resolution: the image tags
// in their order, then the pointer message with the record (one table of settings and the
// record field each decides), the record freed with a message no stage consumed; the page
// parameter block (one table), and -4463 without a basic resolution; a page the driver has
// filtered already, and the territories kept while both sides are set up the same way.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "IsisTagNumbers.h"
#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "model/PanelSettingsHandOver.h"
#include "object/pageprocessing/PageImageBuffer.h"
#include "scanflow/ForwardTagsMessage.h"
#include "scanflow/PageParameters.h"
#include "support/ParameterNames.h"

namespace {

// Drives the tag forwarding and the page parameter block with the hardware's answers scripted: the
// overrides below hand out stored structures and count how often the driver asks for them. A test
// calls Started for a driver with 600 dpi basic resolution, changes settings or scripted geometry,
// then either runs _ScanForwardTags and takes the queued messages off again, or fills a parameter
// block directly. Scripted values must be changed after Started, which writes the inquiry and
// territories itself. The call counters show whether kept territories were used instead of
// computed again.
class ForwardVob : public TestVob {
public:
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override {
        // A null pointer is handed back untouched, so a caller that passes none gets none. The
        // flag is ignored: the scripted inquiry is the answer either way.
        if (info != nullptr)
            *info = m_Inquiry;
        return info;
    }
    void GetScanAreaPixels(ScanAreaPixels* area, LONG, LONG) override {
        // Counted apart from the territories, because the scan area and the territories are
        // forgotten on different occasions; ForwardedTerritories compares the two counts.
        ++m_nScanAreas;
        *area = m_Area;
    }
    void ImageTerritoryPLUS(ImageTerritory* territory, ScanAreaPixels&, bool, bool, LONG) override {
        ++m_nTerritories;
        *territory = m_Plain;
    }
    // Gives the territory with the margins round it. The arguments are ignored, so a case changes
    // the result by writing m_Margin, not by setting a margin on the driver.
    void ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels&, LONG, bool, LONG,
                                   LONG, LONG) override {
        ++m_nMarginTerritories;
        *territory = m_Margin;
    }
    // The hardware's size detection (the model's re-sampling hook, which the automatic size's
    // state bit asks) is not the subject here.
    bool IsHardwareSizeDetect(LONG) override { return false; }
    ScannerInquiryInfo m_Inquiry{};
    // The last two numbers agree with the WindowWidth and WindowLength that Started puts in the
    // inquiry. A case that changes the page length here leaves both territories as they were.
    ScanAreaPixels m_Area{2550, 3300, 5102, 8400};
    ImageTerritory m_Plain{};
    ImageTerritory m_Margin{};
    LONG m_nScanAreas = 0;
    LONG m_nTerritories = 0;
    LONG m_nMarginTerritories = 0;

    using SDK_DRIVERC::m_ScanFlow;
};

// Reads the value back because a setting that did not take it would only show later as a puzzling
// record. A failed ASSERT leaves this helper alone: the calling test goes on, though it is marked
// failed.
void SetForwardResolution(ForwardVob& driver, LONG dpi) {
    driver.XResolution.SetRational(0, SDKRatC(dpi, 1));
    driver.YResolution.SetRational(0, SDKRatC(dpi, 1));
    ASSERT_EQ(driver.XResolution.GetRational(0).ToLong(), dpi);
}
// Samples come first, then bits: 3, 8 is a colour page, 1, 8 a grey one and 1, 1 a black and white
// one. Both are written before either is read back, so the check covers the pair as it finally
// stands.
void SetForwardKind(ForwardVob& driver, LONG samples, LONG bits) {
    driver.SamplesPerPixel.SetLong(0, samples);
    driver.BitsPerSample.SetLong(0, bits);
    ASSERT_EQ(driver.SamplesPerPixel.GetLong(0), samples);
    ASSERT_EQ(driver.BitsPerSample.GetLong(0), bits);
}

class ForwardTags : public ModelTest {
protected:
    // Opens and starts the driver before the scripted values are put in, so what a test sees comes
    // from these values and not from the start. The reference stays valid until TearDown resets
    // the pointer; a second call in one test would destroy the first driver.
    ForwardVob& Started() {
        forward = std::make_unique<ForwardVob>();
        forward->ApplicationOpen();
        forward->ApplicationStart();
        forward->m_Inquiry.Basic_X_Resolution = 600;
        forward->m_Inquiry.Basic_Y_Resolution = 600;
        forward->m_Inquiry.WindowWidth = 5102;
        forward->m_Inquiry.WindowLength = 8400;
        // 2550 by 3300 pixels at 300 dpi, 10 pixels of margin round them.
        forward->m_Plain = {0, 0, 2550, 3300, 0, 0, 2550, 3300, 0};
        // Starts 10 pixels before the plain territory on both axes and is 20 larger each way: 2550
        // + 2 x 10 = 2570 and 3300 + 2 x 10 = 3320. The expected positions of 10 in the records
        // come from this offset.
        forward->m_Margin = {-10, -10, 2570, 3320, 0, 0, 2570, 3320, 0};
        forward->m_ScanSupport.m_bQor_Front = true;
        // The test's own thread both fills and empties the queue, so with a byte limit there would
        // be no other thread to make room for a message that had to wait.
        forward->ScanQueue().SetMaxBytes(MaxCountSemaphore::NoLimit);
        return *forward;
    }
    // Undoes the bulk-setting flag that the BorderMode case leaves on and frees messages still
    // queued while the driver exists. The driver goes before the base fixture takes down what it
    // was built over. The guard covers a test that ended before Started made a driver.
    void TearDown() override {
        if (forward) {
            forward->SetBulkSetting(false);
            Drain();
        }
        forward.reset();
        ModelTest::TearDown();
    }
    // Takes ownership of each message as it leaves the queue, so a caller that ignores the result
    // frees them at once. Emptiness is tested before every read, so GetBuffer is never called on
    // an empty queue.
    std::vector<std::unique_ptr<SDKMsgC>> Drain() {
        std::vector<std::unique_ptr<SDKMsgC>> messages;
        while (!forward->ScanQueue().IsEmpty())
            messages.emplace_back(forward->ScanQueue().GetBuffer(1, nullptr, 0));
        return messages;
    }
    // The model's tag messages (the ones after the framework's) and its record.
    struct Forwarded {
        std::vector<std::pair<WORD, LONG_PTR>> tags;
        // Null when too few messages came or the last one was not the pointer message; callers
        // must assert on it before they read a field.
        std::unique_ptr<ForwardTagsBlock> record;
    };
    // Empties the queue first so that messages from the start or from an earlier page are not
    // counted, then reads the result from the end, as the number of framework messages ahead is
    // not fixed here.
    Forwarded Forward() {
        Drain();
        forward->_ScanForwardTags(0);
        std::vector<std::unique_ptr<SDKMsgC>> messages = Drain();
        Forwarded forwarded;
        EXPECT_GE(messages.size(), 8u);
        if (messages.size() < 8)
            return forwarded;
        auto* pointer = dynamic_cast<ForwardTagsMessageC*>(messages.back().get());
        EXPECT_NE(pointer, nullptr);
        // Takes the record out of its message, which is destroyed when this function returns; the
        // record then lives as long as the returned structure.
        if (pointer != nullptr)
            forwarded.record = pointer->TakeRecord();
        // The last eight messages are seven tags and the pointer message. With 20 messages the
        // loop reads indexes 12 to 18 and stops before 19, the pointer message.
        for (size_t i = messages.size() - 8; i + 1 < messages.size(); ++i) {
            auto* tag = dynamic_cast<SDKMsgTagLongC*>(messages[i].get());
            EXPECT_NE(tag, nullptr);
            if (tag != nullptr)
                forwarded.tags.emplace_back(tag->GetTag(), tag->GetValue());
        }
        return forwarded;
    }
    std::unique_ptr<ForwardVob> forward;
};

TEST_F(ForwardTags, TheImageTagsComeInTheirOrderThenTheRecord) {
    ForwardVob& driver = Started();
    SetForwardResolution(driver, 300);
    SetForwardKind(driver, 1, 8);
    const Forwarded forwarded = Forward();
    ASSERT_NE(forwarded.record, nullptr);
    const ForwardTagsBlock& record = *forwarded.record;
    // Compression, photometric and planar values are compared with the record's own fields, so
    // this proves that tags and record agree, not which values they hold. The width tag is the
    // unraised 2570, while the record's lImageWidth is 2572.
    const std::vector<std::pair<WORD, LONG_PTR>> expected{
        {IsisTag::BitsPerSample, 8},
        {IsisTag::SamplesPerPixel, 1},
        {IsisTag::Compression, record.lCompression},
        {IsisTag::PhotoMetric, record.lPhotometricInterpretation},
        {IsisTag::PlanarConfiguration, record.lPlanarConfiguration},
        {IsisTag::ImageWidth, 2570},
        {IsisTag::ImageLength, 3320}};
    EXPECT_EQ(forwarded.tags, expected);
    EXPECT_EQ(record.lType, 1);
    EXPECT_EQ(record.lImageWidth, 2572);  // raised to a multiple of 4
    EXPECT_EQ(record.lImageLength, 3320);
    EXPECT_EQ(record.lTrueImageWidth, 2550);
    EXPECT_EQ(record.lTrueImageLength, 3300);
    EXPECT_EQ(record.lXPosition, 10);
    EXPECT_EQ(record.lAbsoluteYPosition, 10);
    EXPECT_EQ(record.lTransferWidthSync, 2570);
    EXPECT_EQ(record.lPagePackingMode, 1);
}

// One row of the settings table. The set function runs after the common 300 dpi and one sample of
// one bit, so it may override them; fields picks record values in the same order as expected lists
// them.
struct ForwardTagsCase {
    const char* title;
    std::function<void(ForwardVob&)> set;
    std::function<std::vector<LONG>(const ForwardTagsBlock&)> fields;
    std::vector<LONG> expected;
};

class ForwardedRecords : public ForwardTags,
                         public ::testing::WithParamInterface<ForwardTagsCase> {};

TEST_P(ForwardedRecords, EachSettingDecidesItsFields) {
    const ForwardTagsCase& entry = GetParam();
    ForwardVob& driver = Started();
    SetForwardResolution(driver, 300);
    SetForwardKind(driver, 1, 1);
    entry.set(driver);
    const Forwarded forwarded = Forward();
    ASSERT_NE(forwarded.record, nullptr);
    EXPECT_EQ(entry.fields(*forwarded.record), entry.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardedRecords,
    ::testing::Values(
        ForwardTagsCase{"colour is one chunky RGB sample",
                        [](ForwardVob& d) { SetForwardKind(d, 3, 8); },
                        [](const ForwardTagsBlock& r) {
                            // The three samples are folded into one in lSamplesPerPixel, and the
                            // real count survives only in lTrueSamplesPerPixel.
                            return std::vector<LONG>{
                                r.lSamplesPerPixel,     r.lPhotometricInterpretation,
                                r.lPlanarConfiguration, r.lTrueSamplesPerPixel,
                                r.lFrontDropOut,        r.lColorEnhance};
                        },
                        {1, 2, 1, 3, 0, 0}},
        ForwardTagsCase{"text enhancement takes eight bits",
                        [](ForwardVob& d) {
                            // The page itself remains one bit, which lTrueBitsPerSample keeps,
                            // while the other bit fields describe the eight-bit data.
                            d.FilterTextEnhanced.SetLong(0, 1);
                            ASSERT_EQ(d.FilterTextEnhanced.GetLong(0), 1);
                        },
                        [](const ForwardTagsBlock& r) {
                            return std::vector<LONG>{r.lBitsPerSample, r.lUsedBitsPerSample,
                                                     r.lPhotometricInterpretation,
                                                     r.lTrueBitsPerSample};
                        },
                        {8, 8, 1, 1}},
        ForwardTagsCase{"a width of 1001 goes as 1004 with the true width kept",
                        [](ForwardVob& d) {
                            // 1001 is not a multiple of 4 and the next one is 1004. The plain
                            // width of 990 is made different on purpose: it shows that the other
                            // three fields come from the plain territory and not from the one with
                            // margins.
                            d.m_Margin.ImageWidthPLUS = 1001;
                            d.m_Plain.ImageWidthPLUS = 990;
                        },
                        [](const ForwardTagsBlock& r) {
                            return std::vector<LONG>{r.lImageWidth, r.lTrueImageWidth,
                                                     r.lAddScaleWidth, r.lScanPageWidth};
                        },
                        {1004, 990, 990, 990}},
        ForwardTagsCase{"Marginmm 3 at 200 dpi",
                        [](ForwardVob& d) {
                            // Replaces the 300 dpi set by the test body. 3 mm is 3 x 200 / 25.4 =
                            // 23.6 pixels, and the fraction is dropped to give 23.
                            SetForwardResolution(d, 200);
                            d.m_Caps.m_Margin.bOffered = true;
                            d.Margin.SetLong(0, 1);
                            d.Marginmm.SetLong(0, 3);
                            ASSERT_EQ(d.Marginmm.GetLong(0), 3);
                        },
                        [](const ForwardTagsBlock& r) { return std::vector<LONG>{r.lMargin}; },
                        {23}},
        ForwardTagsCase{"BorderMode 1 is 300 x 10205 / 600 pixels wide",
                        [](ForwardVob& d) {
                            // The Tovex offers no border choice (its setting
                            // reads as disabled): the bulk-setting flag lets
                            // the setting be read as set.
                            d.BorderMode.UserSetLong(0, 1);
                            d.SetBulkSetting(true);
                            ASSERT_EQ(d.BorderMode.GetLong(0), 1);
                            // The expected lXPosition is this 12 itself, with no 10 pixels of
                            // margin added. The width, 300 x 10205 / 600 = 5102.5, is cut to 5102,
                            // and the length follows the scan area's 3333 instead of the
                            // territory's 3300.
                            d.m_Plain.ImageXPositionPLUS = 12;
                            d.m_Area.lPageLength = 3333;
                        },
                        [](const ForwardTagsBlock& r) {
                            return std::vector<LONG>{r.lScanPageWidth, r.lScanPageLength,
                                                     r.lXPosition, r.lYPosition};
                        },
                        {5102, 3333, 12, 0}},
        ForwardTagsCase{"the back side is not the front",
                        [](ForwardVob& d) { d.m_ScanSupport.m_bQor_Front = false; },
                        [](const ForwardTagsBlock& r) {
                            return std::vector<LONG>{
                                static_cast<LONG>(r.lScannerState & ScannerState::Front)};
                        },
                        {0}}),
    tovex::test::TitleName());

// Found by GoogleTest through the parameter's namespace, so it must stay in the same one as the
// type. Without it a failing case would be printed as raw bytes instead of its title.
void PrintTo(const ForwardTagsCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// Nobody calls TakeRecord here, so the record is still in its message when Drain's ignored result
// is destroyed. Tracing has to be on before that, as the log line is the only evidence of the
// freeing.
TEST_F(ForwardTags, ARecordNoStageConsumedIsFreedWithItsMessage) {
    ForwardVob& driver = Started();
    TraceOn();
    driver._ScanForwardTags(0);
    Drain();
    EXPECT_EQ(LogLinesWith("VobScanForwardTags : delete lpForwardTags").size(), 1u);
}

// A page the driver has filtered already (the page buffer in use holds its image) goes with the
// filtered image's tags alone: no record, no pointer message.
TEST_F(ForwardTags, AnAlreadyFilteredPageForwardsItsImagesTagsAlone) {
    ForwardVob& driver = Started();
    SetForwardResolution(driver, 300);
    SetForwardKind(driver, 1, 8);
    Drain();
    driver._ScanForwardTags(0);
    // An ordinary page is forwarded first to learn how many messages the framework adds: the total
    // less the model's eight. The filtered page is then expected to give that number plus five.
    const size_t frameworkTags = Drain().size() - 8;
    PageImageBuffer& page = driver.m_ScanSupport.m_pPageFrontImageBuffer;
    page.SetPagePresent(true);
    page.SetImageFiltered(true);
    // The image is 1001 by 77 with one bit, unlike the 2570 by 3320 territory and the eight-bit
    // setting, so the tags can only match if they are taken from the image.
    page.SetImage(new CImageInfo(1001, 77, 1, 1, 0));
    TraceOn();
    driver._ScanForwardTags(0);
    const std::vector<std::unique_ptr<SDKMsgC>> messages = Drain();
    ASSERT_EQ(messages.size(), frameworkTags + 5);
    std::vector<std::pair<WORD, LONG_PTR>> tags;
    for (size_t i = frameworkTags; i < messages.size(); ++i) {
        auto* tag = dynamic_cast<SDKMsgTagLongC*>(messages[i].get());
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(dynamic_cast<ForwardTagsMessageC*>(tag), nullptr);
        tags.emplace_back(tag->GetTag(), tag->GetValue());
    }
    const std::vector<std::pair<WORD, LONG_PTR>> expected{
        {IsisTag::ImageWidth, 1001},
        {IsisTag::ImageLength, 77},
        {IsisTag::BitsPerSample, 1},
        {IsisTag::SamplesPerPixel, 1},
        {IsisTag::PlanarConfiguration, driver.PlanarConfiguration.GetLong(0)}};
    EXPECT_EQ(tags, expected);
    // A record was still made and freed by the driver itself, although no message carried it; the
    // count of one shows it neither leaked nor was freed twice.
    EXPECT_EQ(LogLinesWith(": delete lpForwardTags").size(), 1u);
    // Filtered but without its image: -4433, and still no record goes.
    page.SetImage(nullptr);
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { driver._ScanForwardTags(0); });
    // Framework messages may have been queued before the failure, so the queue need not be empty;
    // only a record message is ruled out.
    for (const std::unique_ptr<SDKMsgC>& message : Drain())
        EXPECT_EQ(dynamic_cast<ForwardTagsMessageC*>(message.get()), nullptr);
}

// While both sides are set up the same way, the scan area and each side's territories are
// computed once: pages forwarded (F front, B back), the page-loaded check (L), the batch's end
// (E) and a hand-over of the panel's settings taken by the scan thread (H) in order, then how
// often the scan area and the territories were computed.
struct TerritoryCacheCase {
    const char* title;
    // Goes into m_bFrontBackSame. When false nothing is kept, so FBF computes the scan area and
    // both territories three times.
    bool sameSettings;
    const char* steps;
    LONG scanAreas;
    // Expected for the plain and the margin territory alike, since computing a side asks once for
    // each.
    LONG territories;
};

class ForwardedTerritories : public ForwardTags,
                             public ::testing::WithParamInterface<TerritoryCacheCase> {};

TEST_P(ForwardedTerritories, AreComputedOnceWhileBothSidesAreTheSame) {
    const TerritoryCacheCase& entry = GetParam();
    ForwardVob& driver = Started();
    SetForwardResolution(driver, 300);
    driver.m_ScanFlow.m_bFrontBackSame = entry.sameSettings;
    // In FBFB the first F computes the scan area and the front's territories, B adds the back's,
    // and the second sheet uses what was kept: 1 and 2. In the long case the counts after each
    // pair are 1 and 2, then 2 and 2 after L, 3 and 4 after E, 4 and 6 after H. L therefore costs
    // a new scan area but leaves the territories kept.
    for (const char* step = entry.steps; *step != '\0'; ++step) {
        switch (*step) {
            case 'F':
            case 'B': {
                // Chooses whose territories the page uses; with both sides alike, front and back
                // are still kept apart.
                driver.m_ScanSupport.m_bQor_Front = *step == 'F';
                const Forwarded forwarded = Forward();
                ASSERT_NE(forwarded.record, nullptr);
                // The kept territories give the record what computed ones gave.
                EXPECT_EQ(forwarded.record->lTrueImageWidth, 2550);
                EXPECT_EQ(forwarded.record->lImageLength, 3320);
                break;
            }
            case 'L':
                // On the flatbed without a manual feed the check ends at once (-4401).
                driver.m_bFlatbedReported = true;
                driver.DocumentPlace.SetLong(0, 1);
                ASSERT_EQ(driver.DocumentPlace.GetLong(0), 1);
                // The check is meant to fail here, and the scan area must be computed again all
                // the same.
                ExpectIsisFailure(PIX_ERR_NOPAGE, [&] { driver._ScanPageLoaded(0); });
                break;
            case 'E':
                driver.ResetBatchState();
                break;
            case 'H': {
                driver.m_Batch.m_bScanThreadRunning = true;
                // The value left is the one the setting already has, so the new computation is
                // caused by the hand-over itself and not by a changed brightness. It is left while
                // the scan thread counts as running, and the test stops if it is not accepted.
                ASSERT_TRUE(driver.m_Vob.m_PanelHandOver.Leave(
                    {{&driver.BrightnessManualBack, PanelSettingsHandOver::WithoutWindows,
                      driver.BrightnessManualBack.GetLong(0)}},
                    driver));
                // The test's thread poses as the scan thread so that it may take the settings; the
                // id and the running flag are put back afterwards so that the next steps run as
                // before.
                driver.SetScanThreadId(GetCurrentThreadId());
                driver.TakePanelSettings();
                driver.SetScanThreadId(0);
                driver.m_Batch.m_bScanThreadRunning = false;
                break;
            }
        }
    }
    EXPECT_EQ(driver.m_nScanAreas, entry.scanAreas);
    EXPECT_EQ(driver.m_nTerritories, entry.territories);
    EXPECT_EQ(driver.m_nMarginTerritories, entry.territories);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardedTerritories,
    ::testing::Values(TerritoryCacheCase{"both sides of two sheets", true, "FBFB", 1, 2},
                      TerritoryCacheCase{"sides set up apart", false, "FBF", 3, 3},
                      // F, B; L: the scan area again, F, B; E: all again, F, B; H: all again, F, B.
                      TerritoryCacheCase{
                          "the page-loaded check, the batch's end and a panel hand-over forget",
                          true, "FBLFBEFBHFB", 4, 6}),
    tovex::test::TitleName());

void PrintTo(const TerritoryCacheCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

TEST_F(ForwardTags, WithoutABasicResolutionNothingIsForwarded) {
    ForwardVob& driver = Started();
    // Only the X resolution is cleared and Y stays 600, so one missing value is enough for the
    // refusal. It must follow Started, which sets both.
    driver.m_Inquiry.Basic_X_Resolution = 0;
    Drain();
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION, [&] { driver._ScanForwardTags(0); });
    for (const std::unique_ptr<SDKMsgC>& message : Drain())
        EXPECT_EQ(dynamic_cast<ForwardTagsMessageC*>(message.get()), nullptr);
    // The parameter block has its own way in, so the same refusal is checked there separately.
    FltParam block{};
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION,
                      [&] { driver.FillImageTerritory(block, 0, 0, 0, 0, 0); });
}

struct PageParameterBlockCase {
    const char* title;
    std::function<void(ForwardVob&)> set;
    // Zero takes the driver's setting, 300 dpi in this table; 200 replaces it for both axes.
    LONG resolution;
    // With 1, text enhancement leaves a one-bit page at one bit; with 0, it is described as eight
    // bits.
    BYTE flagB;
    // Samples and bits of zero take the driver's settings; 3 and 8 describe a colour page although
    // the settings say grey.
    LONG samples;
    LONG bits;
    std::function<std::vector<LONG>(const FltParam&)> fields;
    std::vector<LONG> expected;
};

class PageParameterBlocks : public ForwardTags,
                            public ::testing::WithParamInterface<PageParameterBlockCase> {};

TEST_P(PageParameterBlocks, TheBlockDescribesThePageInWork) {
    const PageParameterBlockCase& entry = GetParam();
    ForwardVob& driver = Started();
    SetForwardResolution(driver, 300);
    SetForwardKind(driver, 1, 8);
    entry.set(driver);
    // Whatever the block held before goes.
    ForwardTagsC page;
    // Any address that is not null would do: it and the index of 5 are stale values that must be
    // gone after the call, which shows that the block is cleared and not just partly overwritten.
    page.m_Param.lpOcrArea = &page;
    page.m_Param.FilterIndex = 5;
    driver.FillImageTerritory(page.m_Param, 0, entry.resolution, entry.flagB, entry.samples,
                              entry.bits);
    EXPECT_EQ(page.m_Param.lpOcrArea, nullptr);
    EXPECT_EQ(page.m_Param.FilterIndex, 0);
    EXPECT_EQ(entry.fields(page.m_Param), entry.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageParameterBlocks,
    ::testing::Values(
        PageParameterBlockCase{"the settings' grey page",
                               [](ForwardVob&) {},
                               0,
                               0,
                               0,
                               0,
                               [](const FltParam& b) {
                                   // Width stays 2570 here, where the forwarded record raises it
                                   // to 2572. TransferWidthSync is also 2570, one byte for each
                                   // eight-bit pixel of the width with margins.
                                   return std::vector<LONG>{b.Width,
                                                            b.Length,
                                                            b.TrueWidth,
                                                            b.ScanPageLength,
                                                            b.XPosition,
                                                            b.AbsoluteYPosition,
                                                            b.XRes.lNumerator,
                                                            b.Photo,
                                                            b.BitsPerSample,
                                                            b.TransferWidthSync,
                                                            b.NegaPosi,
                                                            b.PresentTransferLine,
                                                            b.Page_Packing_Mode,
                                                            b.ImageWidthRatio.lDenominator};
                               },
                               {2570, 3320, 2550, 3300, 10, 10, 300, 1, 8, 2570, 1, 1, 1, 1}},
        PageParameterBlockCase{
            "a resolution of its own",
            [](ForwardVob&) {},
            200,
            0,
            0,
            0,
            [](const FltParam& b) {
                return std::vector<LONG>{b.XRes.lNumerator, b.XRes.lDenominator, b.YRes.lNumerator};
            },
            {200, 1, 200}},
        PageParameterBlockCase{"colour samples",
                               [](ForwardVob&) {},
                               0,
                               0,
                               3,
                               8,
                               [](const FltParam& b) {
                                   // Unlike the forwarded record, the block keeps three samples.
                                   // TransferWidthSync stays at 2570 and is not multiplied by the
                                   // samples, which would give 7710.
                                   return std::vector<LONG>{b.SamplesPerPixel, b.Photo, b.Planar,
                                                            b.TransferWidthSync, b.FrontDropOut};
                               },
                               {3, 2, 1, 2570, 0}},
        PageParameterBlockCase{
            "one bit",
            [](ForwardVob& d) { SetForwardKind(d, 1, 1); },
            0,
            0,
            0,
            0,
            [](const FltParam& b) {
                // 2570 one-bit pixels fill 321.25 bytes, so the transfer width has to be raised to
                // 322 to hold the last two pixels.
                return std::vector<LONG>{b.BitsPerSample, b.Photo, b.TransferWidthSync};
            },
            {1, 0, 322}},
        PageParameterBlockCase{
            "text enhancement, and flag B keeping the bits",
            [](ForwardVob& d) {
                SetForwardKind(d, 1, 1);
                d.FilterTextEnhanced.SetLong(0, 1);
                ASSERT_EQ(d.FilterTextEnhanced.GetLong(0), 1);
            },
            0,
            1,
            0,
            0,
            [](const FltParam& b) {
                return std::vector<LONG>{b.BitsPerSample, b.UsedBitsPerSample, b.Photo};
            },
            {1, 1, 0}},
        PageParameterBlockCase{"text enhancement without flag B",
                               [](ForwardVob& d) {
                                   SetForwardKind(d, 1, 1);
                                   // The same settings as in the case before, but without flag B:
                                   // bits and used bits become 8 and Photo turns from 0 to 1,
                                   // while TrueBitsPerSample still tells that the page has one
                                   // bit.
                                   d.FilterTextEnhanced.SetLong(0, 1);
                                   ASSERT_EQ(d.FilterTextEnhanced.GetLong(0), 1);
                               },
                               0,
                               0,
                               0,
                               0,
                               [](const FltParam& b) {
                                   return std::vector<LONG>{b.BitsPerSample, b.UsedBitsPerSample,
                                                            b.Photo, b.TrueBitsPerSample};
                               },
                               {8, 8, 1, 1}},
        PageParameterBlockCase{"automatic size without deskew",
                               [](ForwardVob& d) {
                                   d.TagAutoSize.SetLong(0, 1);
                                   ASSERT_EQ(d.TagAutoSize.GetLong(0), 1);
                               },
                               0,
                               0,
                               0,
                               0,
                               [](const FltParam& b) {
                                   // The positions are 0 here, where the grey page above has an
                                   // XPosition of 10 from the margin, and the AutoSize state bit
                                   // stays clear although the setting reads as 1.
                                   return std::vector<LONG>{
                                       b.XPosition, b.YPosition, b.AbsoluteXPosition,
                                       static_cast<LONG>(b.ScannerState & ScannerState::AutoSize)};
                               },
                               {0, 0, 0, 0}}),
    tovex::test::TitleName());

void PrintTo(const PageParameterBlockCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// Addresses are compared, not contents: the block refers to the driver's tables and holds no copy,
// so it must not be used after the driver is gone. The same page object is filled twice, which
// shows that the gamma pointer follows the side and that the front's does not linger.
TEST_F(ForwardTags, TheBlockPointsAtTheDriversOwnCorrectionData) {
    ForwardVob& driver = Started();
    ForwardTagsC page;
    driver.MakePageParameters(page, 0, 0, 0);
    EXPECT_EQ(page.m_Param.pbGammaData, &driver.m_ScanSupport.m_GammaColorDataFront);
    EXPECT_EQ(page.m_Param.pFrontBackShadingData, &driver.m_ScanSupport.m_ShadingData);
    driver.m_ScanSupport.m_bQor_Front = false;
    driver.MakePageParameters(page, 0, 0, 0);
    EXPECT_EQ(page.m_Param.pbGammaData, &driver.m_ScanSupport.m_GammaColorDataBack);
}

}  // namespace
