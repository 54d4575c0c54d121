// The Tovex's forwarded tags and page parameter block over scripted territories (the plain one
// and the one with margins, in pixels) on a scanner of 600 dpi basic resolution: the image tags
// in their order, then the pointer message with the record (one table of settings and the
// record field each decides), the record freed with a message no stage consumed; the page
// parameter block (one table), and -4463 without a basic resolution.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "IsisTagNumbers.h"
#include "ModelTestSupport.h"
#include "imaging/records/ForwardTagsC.h"
#include "scanflow/ForwardTagsMessage.h"
#include "scanflow/PageParameters.h"
#include "support/ParameterNames.h"

namespace {

class ForwardVob : public TestVob {
public:
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override {
        if (info != nullptr)
            *info = m_Inquiry;
        return info;
    }
    void ImageTerritoryPLUS(ImageTerritory* territory, ScanAreaPixels&, bool, bool, LONG) override {
        *territory = m_Plain;
    }
    void ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels&, LONG, bool, LONG,
                                   LONG, LONG) override {
        *territory = m_Margin;
    }
    ScannerInquiryInfo m_Inquiry{};
    ImageTerritory m_Plain{};
    ImageTerritory m_Margin{};
};

void SetForwardResolution(ForwardVob& driver, LONG dpi) {
    driver.XResolution.SetRational(0, SDKRatC(dpi, 1));
    driver.YResolution.SetRational(0, SDKRatC(dpi, 1));
    ASSERT_EQ(driver.XResolution.GetRational(0).ToLong(), dpi);
}
void SetForwardKind(ForwardVob& driver, LONG samples, LONG bits) {
    driver.SamplesPerPixel.SetLong(0, samples);
    driver.BitsPerSample.SetLong(0, bits);
    ASSERT_EQ(driver.SamplesPerPixel.GetLong(0), samples);
    ASSERT_EQ(driver.BitsPerSample.GetLong(0), bits);
}

class ForwardTags : public ModelTest {
protected:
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
        forward->m_Margin = {-10, -10, 2570, 3320, 0, 0, 2570, 3320, 0};
        forward->m_ScanSupport.m_bQor_Front = true;
        forward->ScanQueue().SetMaxBytes(MaxCountSemaphore::NoLimit);
        return *forward;
    }
    void TearDown() override {
        if (forward)
            Drain();
        forward.reset();
        ModelTest::TearDown();
    }
    std::vector<std::unique_ptr<SDKMsgC>> Drain() {
        std::vector<std::unique_ptr<SDKMsgC>> messages;
        while (!forward->ScanQueue().IsEmpty())
            messages.emplace_back(forward->ScanQueue().GetBuffer(1, nullptr, 0));
        return messages;
    }
    // The model's tag messages (the ones after the framework's) and its record.
    struct Forwarded {
        std::vector<std::pair<WORD, LONG_PTR>> tags;
        std::unique_ptr<ForwardTagsBlock> record;
    };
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
        if (pointer != nullptr)
            forwarded.record = pointer->TakeRecord();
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
    ::testing::Values(ForwardTagsCase{"colour is one chunky RGB sample",
                                      [](ForwardVob& d) { SetForwardKind(d, 3, 8); },
                                      [](const ForwardTagsBlock& r) {
                                          return std::vector<LONG>{
                                              r.lSamplesPerPixel,     r.lPhotometricInterpretation,
                                              r.lPlanarConfiguration, r.lTrueSamplesPerPixel,
                                              r.lFrontDropOut,        r.lColorEnhance};
                                      },
                                      {1, 2, 1, 3, 0, 0}},
                      ForwardTagsCase{"text enhancement takes eight bits",
                                      [](ForwardVob& d) {
                                          d.FilterTextEnhanced.SetLong(0, 1);
                                          ASSERT_EQ(d.FilterTextEnhanced.GetLong(0), 1);
                                      },
                                      [](const ForwardTagsBlock& r) {
                                          return std::vector<LONG>{
                                              r.lBitsPerSample, r.lUsedBitsPerSample,
                                              r.lPhotometricInterpretation, r.lTrueBitsPerSample};
                                      },
                                      {8, 8, 1, 1}},
                      ForwardTagsCase{"a width of 1001 goes as 1004 with the true width kept",
                                      [](ForwardVob& d) {
                                          d.m_Margin.ImageWidthPLUS = 1001;
                                          d.m_Plain.ImageWidthPLUS = 990;
                                      },
                                      [](const ForwardTagsBlock& r) {
                                          return std::vector<LONG>{r.lImageWidth, r.lTrueImageWidth,
                                                                   r.lAddScaleWidth,
                                                                   r.lScanPageWidth};
                                      },
                                      {1004, 990, 990, 990}},
                      ForwardTagsCase{
                          "Marginmm 3 at 200 dpi",
                          [](ForwardVob& d) {
                              SetForwardResolution(d, 200);
                              d.m_Caps.m_Margin.bOffered = true;
                              d.Margin.SetLong(0, 1);
                              d.Marginmm.SetLong(0, 3);
                              ASSERT_EQ(d.Marginmm.GetLong(0), 3);
                          },
                          [](const ForwardTagsBlock& r) { return std::vector<LONG>{r.lMargin}; },
                          {23}},
                      ForwardTagsCase{"the back side is not the front",
                                      [](ForwardVob& d) { d.m_ScanSupport.m_bQor_Front = false; },
                                      [](const ForwardTagsBlock& r) {
                                          return std::vector<LONG>{static_cast<LONG>(
                                              r.lScannerState & ScannerState::Front)};
                                      },
                                      {0}}),
    tovex::test::TitleName());

void PrintTo(const ForwardTagsCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

TEST_F(ForwardTags, ARecordNoStageConsumedIsFreedWithItsMessage) {
    ForwardVob& driver = Started();
    TraceOn();
    driver._ScanForwardTags(0);
    Drain();
    EXPECT_EQ(LogLinesWith("VobScanForwardTags : delete lpForwardTags").size(), 1u);
}

TEST_F(ForwardTags, WithoutABasicResolutionNothingIsForwarded) {
    ForwardVob& driver = Started();
    driver.m_Inquiry.Basic_X_Resolution = 0;
    Drain();
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION, [&] { driver._ScanForwardTags(0); });
    for (const std::unique_ptr<SDKMsgC>& message : Drain())
        EXPECT_EQ(dynamic_cast<ForwardTagsMessageC*>(message.get()), nullptr);
    FltParam block{};
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION,
                      [&] { driver.FillImageTerritory(block, 0, 0, 0, 0, 0); });
}

struct PageParameterBlockCase {
    const char* title;
    std::function<void(ForwardVob&)> set;
    LONG resolution;
    BYTE flagB;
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
                                   return std::vector<LONG>{
                                       b.XPosition, b.YPosition, b.AbsoluteXPosition,
                                       static_cast<LONG>(b.ScannerState & ScannerState::AutoSize)};
                               },
                               {0, 0, 0, 0}}),
    tovex::test::TitleName());

void PrintTo(const PageParameterBlockCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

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
