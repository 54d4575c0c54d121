// The blank-page skip on a started driver whose re-scanned page images the test makes: the
// judgement by the slider's level (level 0 never finds a blank page), the dropping of blank
// sheets until a printed one is held, and the stop key during the skip.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "interface/IsisTagNumbers.h"
#include "support/ParameterNames.h"

namespace {

constexpr BYTE BlankSheet = 0;
constexpr BYTE PrintedSheet = 1;

// The re-sampling step of the blank skip makes the next sheet's image (its first byte tells
// the sheet: 0 blank, else printed), and the judgement finds a page blank by that byte.
class BlankSkipDriver : public TestMakerDriver {
public:
    BlankSkipDriver() : TestMakerDriver(TestModel()) {}

    // The blank-skip level mode: the slider 0 to 100.
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_bBlankSkipModes = {false, true};
        m_Caps.m_BlankSkipLevel = {0, 100, 10, 1};
    }
    bool IsFlatbedReported() override { return true; }

    bool ReSamplingProc(CFilterParams*, LONG step, BYTE) override {
        if (step != 600)
            return false;
        ++sheetsScanned;
        auto* image = new CImageInfo(8, 8, 8, 1, LINE_ORDER);
        image->GetPtr()[0] = sheets.at(static_cast<size_t>(sheetsScanned - 1));
        image->GetPtr()[1] = static_cast<BYTE>(sheetsScanned);
        m_ScanSupport.m_pPageFrontImageBuffer.SetImage(image);
        return true;
    }
    LONG JudgeBlankImage(CImageInfo* image, LONG threshold) override {
        thresholds.push_back(threshold);
        return image->GetPtr()[0] == BlankSheet ? 1 : 0;
    }
    void CheckPanelStop(LONG) override {
        if (stopAtSheet != 0 && sheetsScanned + 1 == stopAtSheet)
            throw static_cast<LONG>(PIX_ERR_NOPAGE);
    }
    // The sheet the held image came from (0 for none).
    int HeldSheet() const {
        const CImageInfo* image = m_ScanSupport.m_pPageFrontImageBuffer.GetImage();
        return image != nullptr ? image->GetPtr()[1] : 0;
    }

    std::vector<BYTE> sheets;
    int sheetsScanned = 0;
    int stopAtSheet = 0;
    std::vector<LONG> thresholds;
};

class BlankSkip : public MakerDriverTest {
protected:
    BlankSkipDriver& Started() {
        auto made = std::make_unique<BlankSkipDriver>();
        BlankSkipDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.m_ScanSupport.m_bQor_Front = true;
        // The feeder with blank skip on, at the slider's middle.
        started.ScanType.SetLong(0, 3);
        started.TagBlankSkip.SetLong(0, 1);
        started.BlankSkipSliceNew.SetLong(0, 50);
        EXPECT_EQ(started.BlankSkipSliceNew.GetLong(0), 50);
        return started;
    }
    void TearDown() override {
        if (driver != nullptr)
            static_cast<BlankSkipDriver&>(*driver).ApplicationClose();
        MakerDriverTest::TearDown();
    }
};

struct JudgementCase {
    const char* title;
    LONG level;
    BYTE sheet;
    LONG result;
    std::vector<LONG> thresholds;  // the judgement's dot counts
    bool held;                     // the page is held after the judgement
};

void PrintTo(const JudgementCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class BlankJudgement : public BlankSkip, public ::testing::WithParamInterface<JudgementCase> {};

TEST_P(BlankJudgement, DropsABlankPageOnly) {
    const JudgementCase& test = GetParam();
    BlankSkipDriver& maker = Started();
    maker.BlankSkipSliceNew.SetLong(0, test.level);
    ASSERT_EQ(maker.BlankSkipSliceNew.GetLong(0), test.level);
    maker.sheets = {test.sheet};
    maker.ReSamplingProc(nullptr, 600, 0);
    PageImageBuffer& front = maker.m_ScanSupport.m_pPageFrontImageBuffer;
    front.SetImageFiltered(true);
    front.SetPagePresent(true);
    EXPECT_EQ(maker.WhitePaperSkip(), test.result);
    EXPECT_EQ(maker.thresholds, test.thresholds);
    EXPECT_EQ(front.IsPagePresent(), test.held);
    EXPECT_EQ(front.GetImage() != nullptr, test.held);
    EXPECT_TRUE(maker.m_Commands.m_ScannerState.IsSet(ScannerStateMask::BlankSkipProcDoneYes));
    // A page judged once is not judged again.
    if (test.held) {
        EXPECT_EQ(maker.WhitePaperSkip(), 0);
        EXPECT_EQ(maker.thresholds, test.thresholds);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BlankJudgement,
    ::testing::Values(JudgementCase{"level 0 never finds a blank page", 0, BlankSheet, 0, {}, true},
                      JudgementCase{"a blank page at level 49", 49, BlankSheet, 1, {1225}, false},
                      JudgementCase{
                          "a printed page at level 50", 50, PrintedSheet, 0, {1250}, true}),
    tovex::test::TitleName());

TEST_F(BlankSkip, NoHeldPageIsNeverBlank) {
    BlankSkipDriver& maker = Started();
    DriverLogCapture log;
    EXPECT_EQ(maker.WhitePaperSkip(), 0);
    EXPECT_TRUE(maker.thresholds.empty());
    EXPECT_TRUE(log.HasLine("WhitePaperSkip return PreScanAndBlankSkip(432) : "));
}

TEST_F(BlankSkip, ThreeBlankSheetsAreDroppedAndThePrintedOneIsHeld) {
    BlankSkipDriver& maker = Started();
    ASSERT_NE(maker.TagReadPage.GetLong(0) & 4, 0);
    maker.sheets = {BlankSheet, BlankSheet, BlankSheet, PrintedSheet};
    DriverLogCapture log;
    maker.BlankSkipFunction(3, nullptr);
    EXPECT_EQ(maker.sheetsScanned, 4);
    EXPECT_EQ(maker.HeldSheet(), 4);
    EXPECT_TRUE(maker.m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent());
    EXPECT_EQ(log.CountLinesWith("WhitePaperSkip return blank page"), 3);
    EXPECT_EQ(log.CountLinesWith("WhitePaperSkip return not blank page"), 1);
    EXPECT_FALSE(maker.m_ScanFlow.m_bLastPageBlank);
    // The page load's call after the page start's judges nothing more.
    maker.BlankSkipFunction(2, nullptr);
    EXPECT_EQ(maker.sheetsScanned, 4);
    EXPECT_TRUE(log.HasLine("BlankSkipFunction return m_ScannerState"));
}

TEST_F(BlankSkip, TheStopKeyEndsTheSkipWithNoPage) {
    BlankSkipDriver& maker = Started();
    ASSERT_NE(maker.TagReadPage.GetLong(0) & 4, 0);
    maker.sheets = {BlankSheet, BlankSheet, PrintedSheet};
    maker.stopAtSheet = 2;
    DriverLogCapture log;
    ExpectIsisFailure(PIX_ERR_NOPAGE, [&] { maker.BlankSkipFunction(3, nullptr); });
    EXPECT_EQ(maker.sheetsScanned, 1);
    EXPECT_TRUE(maker.m_Commands.m_bStopKeyPressed.load());
    EXPECT_FALSE(maker.m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent());
    EXPECT_TRUE(log.HasLine("PreScanAndBlankSkip(192) : throw -4401"));
}

TEST_F(BlankSkip, NothingRunsWithTheSkipOff) {
    BlankSkipDriver& maker = Started();
    maker.TagBlankSkip.SetLong(0, 0);
    ASSERT_EQ(maker.TagReadPage.GetLong(0) & 4, 0);
    maker.sheets = {BlankSheet};
    DriverLogCapture log;
    maker.BlankSkipFunction(3, nullptr);
    EXPECT_EQ(maker.sheetsScanned, 0);
    EXPECT_FALSE(log.HasLine("BlankSkipFunction Start"));
}

}  // namespace
