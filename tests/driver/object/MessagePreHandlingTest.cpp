// The maker's pre-handling of the application's messages: the obsolete tag number 0x1061 reads
// ManualFeedEx and the driver's own number is refused there; the spread size doubles the image
// width unless PageSize was just set in scan-dialog mode (a flag of each driver); choices the
// driver answers itself; null parameters are parameter errors; the stack states and the
// LastError / LastScannerError bookkeeping; the scanner's connection state; ScanType's
// manual-feed forms.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisDefinitions.h"
#include "MakerDriverTestSupport.h"
#include "RotatedPageSize.h"
#include "support/ParameterNames.h"
#include "support/ScriptedStillImageDevice.h"

namespace {

constexpr StiDeviceEntry TovexDevices[] = {{"VARKON Tovex USB", 150, StiBusUsb}, {nullptr, 0, 0}};

class PreHandlingDriver : public TestMakerDriver {
public:
    explicit PreHandlingDriver(std::vector<SDKCapabilityPair> pairs = TestModel())
        : TestMakerDriver(std::move(pairs)) {}
    void InitializeScanner() override { ++initializeCalls; }
    void InitializeVariable() override {}
    // The model's panel operations, counted.
    void SetPanelState(LONG state, LONG flag) override { panelStates.push_back({state, flag}); }
    void SetPanelCounter(LONG count) override { panelCounters.push_back(count); }
    LONG TestUnitReadyWithWait(LONG, LONG) override {
        ++readyTests;
        return 0;
    }
    const StiDeviceEntry* GetStiDeviceList() override { return TovexDevices; }
    bool IsFlatbedReported() override { return flatbedReported; }
    // An orientation translation that shows its direction: a set stores the next code, a read
    // gives the one before.
    LONG PassThroughValue(LONG value, bool set) override {
        translations.push_back({value, set});
        return set ? value + 1 : value - 1;
    }
    std::vector<std::pair<LONG, bool>> translations;
    // The scanner's job titles.
    std::string ReadJobData(LONG job) override { return jobTitles[job]; }
    void SendJobData(LONG job, const char* text) override { jobTitles[job] = text; }
    std::map<LONG, std::string> jobTitles;
    using SDK_DRIVERC::RecordError;
    using SDK_DRIVERC::RunPostSteps;

    LONG Message(WORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        return HandleMessage(nullptr, message, parameter1, parameter2);
    }
    LONG GetLongOf(WORD tag, LONG* value) {
        return Message(PIX_TAG_GET_LONG, tag, reinterpret_cast<LONG_PTR>(value));
    }
    bool flatbedReported = false;
    int readyTests = 0;
    int initializeCalls = 0;
    std::vector<std::pair<LONG, LONG>> panelStates;
    std::vector<LONG> panelCounters;
};

class MessagePreHandling : public MakerDriverTest {
protected:
    PreHandlingDriver& Started(std::vector<SDKCapabilityPair> pairs = TestModel()) {
        auto made = std::make_unique<PreHandlingDriver>(std::move(pairs));
        PreHandlingDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        return started;
    }
};

TEST_F(MessagePreHandling, TheObsoleteTagNumberReadsManualFeedExAndTheDriversOwnIsRefused) {
    DriverLogCapture log;
    PreHandlingDriver& started = Started();
    LONG value = -7;
    EXPECT_EQ(started.GetLongOf(0x1061, &value), 0);
    EXPECT_EQ(value, started.ManualFeedEx.GetLong(0));
    EXPECT_EQ(started.readyTests, 1);
    EXPECT_TRUE(log.HasLine("Tag 0x1061 is converted to 0x85c"));
    value = -7;
    EXPECT_EQ(static_cast<DWORD>(started.GetLongOf(0x085C, &value)), 0xEE6A0000u);
    EXPECT_EQ(value, -7);
    // A reply that names the driver's number names the application's.
    value = 0x085C;
    started.RunPostSteps(PIX_TAG_GET_LONG, 0, reinterpret_cast<LONG_PTR>(&value), 0);
    EXPECT_EQ(value, 0x1061);
    started.ApplicationClose();
}

// ScanType read and written by the application (here with Window 1) takes the manual-feed forms:
// during manual feeding the flatbed reads as the feeder, a feeder set is dropped and a flatbed
// set switches manual feeding off first.
TEST_F(MessagePreHandling, ScanTypeGoesThroughItsManualFeedForms) {
    PreHandlingDriver& started = Started();
    started.flatbedReported = true;
    started.ScanType.SetLong(0, 2);
    started.ManualFeedEx.SetLong(0, 2);
    ASSERT_EQ(started.ManualFeedEx.GetLong(0), 2);
    started.Window.SetLong(0, 1);
    ASSERT_EQ(started.Window.GetLong(0), 1);
    const LONG_PTR windowOne = IsisTag::ScanType;
    LONG value = -7;
    EXPECT_EQ(started.Message(PIX_TAG_GET_LONG, windowOne, reinterpret_cast<LONG_PTR>(&value)), 0);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(started.Message(PIX_TAG_SET_LONG, windowOne, 3), 0);
    EXPECT_EQ(started.ScanType.GetLong(0), 2);
    EXPECT_EQ(started.ManualFeedEx.GetLong(0), 2);
    EXPECT_EQ(started.Message(PIX_TAG_SET_LONG, windowOne, 2), 0);
    EXPECT_EQ(started.ManualFeedEx.GetLong(0), 0);
    EXPECT_EQ(started.GetLongOf(IsisTag::ScanType, &value), 0);
    EXPECT_EQ(value, 2);
    // Without manual feeding a set goes on as any other.
    EXPECT_EQ(started.Message(PIX_TAG_SET_LONG, windowOne, 4), 0);
    EXPECT_EQ(started.ScanType.GetLong(0), 4);
    started.ApplicationClose();
}

// With text enhancement offered and switched on, the application's Brightness is the
// text-enhancement brightness: a read answers it, a set of -2 stores the model's level of key
// 4001 in every window; with text enhancement off both go to Brightness itself.
TEST_F(MessagePreHandling, TheOrientationGoesThroughTheTranslationBothWays) {
    PreHandlingDriver& started = Started();
    EXPECT_EQ(started.Message(PIX_TAG_SET_LONG, IsisTag::DataOrientation, 1), 0);
    EXPECT_EQ(started.DataOrientation.GetLong(0), 2);
    LONG value = 0;
    EXPECT_EQ(started.GetLongOf(IsisTag::DataOrientation, &value), 0);
    EXPECT_EQ(value, 1);
    LONG defaultValue = 0;
    EXPECT_EQ(started.Message(PIX_TAG_GET_LONG_DEF, IsisTag::DataOrientation,
                              reinterpret_cast<LONG_PTR>(&defaultValue)),
              0);
    EXPECT_EQ(defaultValue, started.DataOrientation.GetLongDefault(0) - 1);
    EXPECT_EQ(started.translations, (std::vector<std::pair<LONG, bool>>{
                                        {1, true}, {2, false}, {defaultValue + 1, false}}));
    // Other tags are not translated.
    started.translations.clear();
    EXPECT_EQ(started.GetLongOf(IsisTag::Brightness, &value), 0);
    EXPECT_TRUE(started.translations.empty());
}

TEST_F(MessagePreHandling, BrightnessIsTheTextEnhancementBrightnessWhileTextEnhancementIsOn) {
    PreHandlingDriver& started = Started(TestModel({{1001, 1}, {4001, 160}}));
    started.FilterTextEnhancedEx.SetLong(0, 1);
    started.FilterTextEnhancedMode.SetLong(0, 1);
    started.FilterTextEnhanced.SetLong(0, 1);
    ASSERT_TRUE(started.TextEnhanceBrightness.IsEnabled());
    started.TextEnhanceBrightness.SetLong(0, 77);
    LONG value = -7;
    EXPECT_EQ(started.GetLongOf(IsisTag::Brightness, &value), 0);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(started.Message(PIX_TAG_SET_LONG, IsisTag::Brightness, -2), 0);
    for (LONG window : {0, 1, -1}) {
        SCOPED_TRACE(window);
        started.Window.SetLong(0, window);
        EXPECT_EQ(started.TextEnhanceBrightness.GetLong(0), 160);
    }
    started.Window.SetLong(0, 0);
    EXPECT_EQ(started.Message(PIX_TAG_SET_LONG, IsisTag::Brightness, 99), 0);
    EXPECT_EQ(started.TextEnhanceBrightness.GetLong(0), 99);

    // Text enhancement off withholds its brightness, which keeps its value.
    started.FilterTextEnhanced.SetLong(0, 0);
    EXPECT_EQ(started.Message(PIX_TAG_SET_LONG, IsisTag::Brightness, 140), 0);
    EXPECT_EQ(started.TextEnhanceBrightness.UserGetLong(0), 99);
    EXPECT_EQ(started.GetLongOf(IsisTag::Brightness, &value), 0);
    EXPECT_EQ(value, 140);
    started.ApplicationClose();
}

TEST_F(MessagePreHandling, TheSpreadSizeDoublesTheWidthUnlessPageSizeWasJustSetInScanDialogMode) {
    PreHandlingDriver& started = Started();
    started.TagSpreadSize.SetLong(0, 1);
    started.ScanningSide.SetLong(0, 0);
    started.TagBlankSkip.SetLong(0, 0);
    started.DataOrientation.SetLong(0, 3);
    const LONG width = started.ImageWidth.GetLong(0);
    ASSERT_GT(width, 0);
    LONG value = 0;
    EXPECT_EQ(started.GetLongOf(0x100, &value), 0);
    EXPECT_EQ(value, 2 * width);
    // Scan-dialog mode, PageSize set: the tag answers, until any other message.
    LONG_PTR information = 0;
    started.Message(PIX_TAG_GET_TWAIN_INFO, 0x100, reinterpret_cast<LONG_PTR>(&information));
    EXPECT_TRUE(started.IsScanDialogMode());
    const char* pageSize = started.PageSize.GetAscii();
    ASSERT_NE(pageSize, nullptr);
    const std::string text = pageSize;
    EXPECT_EQ(started.Message(PIX_TAG_SET_ASCII, 0x50E, reinterpret_cast<LONG_PTR>(text.c_str())),
              0);
    // Another driver of the process keeps its own flag.
    PreHandlingDriver other;
    EXPECT_FALSE(other.m_Messages.m_bPageSizeSetInScanDialog);
    EXPECT_EQ(started.GetLongOf(0x100, &value), 0);
    EXPECT_EQ(value, started.ImageWidth.GetLong(0));
    LONG resolution[2] = {};
    started.Message(PIX_TAG_GET_RATIONAL, 0x11B, reinterpret_cast<LONG_PTR>(resolution));
    EXPECT_EQ(started.GetLongOf(0x100, &value), 0);
    EXPECT_EQ(value, 2 * started.ImageWidth.GetLong(0));
    started.ApplicationClose();
}

struct SpreadCase {
    const char* title;
    LONG message;
    WORD tag;
    LONG dataOrientation;
    bool rotatedPage;
    // The answer: the factor and whether it is the width's tag that is doubled.
    LONG factor;
    bool ofWidth;
};

void PrintTo(const SpreadCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const SpreadCase kSpreadCases[] = {
    {"the width upright", PIX_TAG_GET_LONG, 0x100, 1, false, 2, true},
    {"the length upright", PIX_TAG_GET_LONG, 0x101, 1, false, 1, false},
    {"the width delivered across", PIX_TAG_GET_LONG, 0x100, 2, false, 1, true},
    {"the length delivered across", PIX_TAG_GET_LONG, 0x101, 2, false, 2, false},
    {"the width of a rotated page", PIX_TAG_GET_LONG, 0x100, 1, true, 2, false},
    {"the length of a rotated page", PIX_TAG_GET_LONG, 0x101, 1, true, 1, true},
    {"the width's default", PIX_TAG_GET_LONG_DEF, 0x100, 1, false, 2, true},
    {"the width's choice", PIX_CHOICE_GET_LONG, 0x100, 1, false, 2, true},
};

class SpreadSizeAnswers : public MessagePreHandling,
                          public ::testing::WithParamInterface<SpreadCase> {};

// With spread pages, one side and no blank skip, the size across the fold doubles; a rotated
// page answers with the other dimension.
TEST_P(SpreadSizeAnswers, TheSpreadPageAnswersForBothHalves) {
    const SpreadCase& test = GetParam();
    PreHandlingDriver& started = Started();
    started.TagSpreadSize.SetLong(0, 1);
    started.ScanningSide.SetLong(0, 0);
    started.TagBlankSkip.SetLong(0, 0);
    started.m_Caps.m_lOptionUnits = test.rotatedPage ? 0x8 : 0;
    tovex::test::SelectRotatedPageSize(started, test.rotatedPage);
    started.DataOrientation.SetLong(0, test.dataOrientation);
    const LONG width = started.ImageWidth.GetLong(0);
    const LONG length = started.ImageLength.GetLong(0);
    ASSERT_NE(width, length);
    LONG value = 0;
    EXPECT_EQ(started.Message(test.message, test.tag, reinterpret_cast<LONG_PTR>(&value)), 0);
    EXPECT_EQ(value, test.factor * (test.ofWidth ? width : length));
    started.ApplicationClose();
}

INSTANTIATE_TEST_SUITE_P(Spreads, SpreadSizeAnswers, ::testing::ValuesIn(kSpreadCases),
                         tovex::test::TitleName());

TEST_F(MessagePreHandling, SomeChoicesAreTheDriversOwn) {
    PreHandlingDriver& started = Started();
    WORD count = 0;
    EXPECT_EQ(started.Message(PIX_CHOICE_GET_COUNT, 0x848, reinterpret_cast<LONG_PTR>(&count)), 0);
    EXPECT_EQ(count, 1);
    LONG flags = 0;
    EXPECT_EQ(started.Message(PIX_CHOICE_GET_FLAGS, 0x848, reinterpret_cast<LONG_PTR>(&flags)), 0);
    EXPECT_EQ(flags, 0x20000);
    const auto before = ChoiceValues(started.XResolution);
    EXPECT_EQ(started.Message(PIX_CHOICE_MODIFY_LONG, 0x11A, 300), 0);
    EXPECT_EQ(ChoiceValues(started.XResolution), before);
    started.ApplicationClose();
}

TEST_F(MessagePreHandling, NullParametersAreParameterErrors) {
    PreHandlingDriver& started = Started();
    struct Case {
        WORD message;
        LONG_PTR parameter1;
    };
    for (const Case& each :
         {Case{PIX_DRV_PERMS, 0}, Case{PIX_DRV_EXTENDED_DIALOG, 0},
          Case{PIX_DRV_GET_STRING, PIX_ERR_PARAM}, Case{PIX_TAG_GET_ASCII, 0x866 | (64 << 16)},
          Case{PIX_TAG_GET_LENGTH, 0x866}, Case{PIX_TAG_GET_LONG, 0x1728}}) {
        SCOPED_TRACE(each.message);
        const LONG_PTR parameter2 = each.message == PIX_DRV_PERMS ? 1 : 0;
        const LONG_PTR parameter1 = each.message == PIX_DRV_PERMS ? 0 : each.parameter1;
        EXPECT_EQ(IsisCodeOf(started.Message(each.message, parameter1, parameter2)), PIX_ERR_PARAM);
    }
    // A gamma file of a tag that is not a gamma table: -4501, nothing read and nothing restored.
    started.GammaGrayFront.SetLength(4);
    started.GammaGrayFront.SetLong(2, 9);
    const LONG width = started.ImageWidth.GetLong(0);
    EXPECT_EQ(static_cast<DWORD>(started.Message(PIX_DRV_READGAMMAFILE, 0x100, 0)), 0xEE6B0000u);
    EXPECT_EQ(started.GammaGrayFront.GetLength(), 4);
    EXPECT_EQ(started.GammaGrayFront.GetLong(2), 9);
    EXPECT_EQ(started.ImageWidth.GetLong(0), width);
    started.ApplicationClose();
}

TEST_F(MessagePreHandling, TheJobTitleAndThePermsModelAreCopiedWithinTheirBuffers) {
    PreHandlingDriver& started = Started();
    started.JobNumber.SetLong(0, 1);
    started.JobTitle.SetAscii("Invoices");
    char buffer[5] = {};
    EXPECT_EQ(started.Message(PIX_TAG_GET_ASCII, 0x866 | (sizeof buffer << 16),
                              reinterpret_cast<LONG_PTR>(buffer)),
              0);
    EXPECT_STREQ(buffer, "Invo");
    LONG length = 0;
    EXPECT_EQ(started.Message(PIX_TAG_GET_LENGTH, 0x866, reinterpret_cast<LONG_PTR>(&length)), 0);
    EXPECT_EQ(length, 9);
    const std::string model(400, 'm');
    started.Message(PIX_DRV_PERMS, reinterpret_cast<LONG_PTR>(model.c_str()), 0);
    EXPECT_EQ(std::string(started.m_Messages.m_szPermsModel), std::string(259, 'm'));
    started.ApplicationClose();
}

TEST_F(MessagePreHandling, TheScanAheadStackEndsOnErrorsOtherThanTheEndOfTheZone) {
    PreHandlingDriver& started = Started();
    started.m_Messages.m_bScanAheadStack = true;
    started.RunPostSteps(PIX_DRV_DATA, 0, 0, PIX_ERR_ENDZONE);
    EXPECT_TRUE(started.m_Messages.m_bScanAheadStack);
    started.RunPostSteps(PIX_DRV_DATA, 0, 0, PIX_ERR_NOMEM);
    EXPECT_FALSE(started.m_Messages.m_bScanAheadStack);
    started.ApplicationClose();
}

TEST_F(MessagePreHandling, ScannerErrorsAreRecordedApartFromOtherErrors) {
    PreHandlingDriver& started = Started();
    started.RecordError(PIX_ERR_NOMEM);
    EXPECT_EQ(started.LastError.GetLong(0), PIX_ERR_NOMEM);
    EXPECT_EQ(started.LastScannerError.GetLong(0), 0);
    started.RecordError(-4431);
    EXPECT_EQ(started.LastError.GetLong(0), -4431);
    EXPECT_EQ(started.LastScannerError.GetLong(0), -4431);
    EXPECT_TRUE(IsScannerErrorCode(-4791));
    EXPECT_FALSE(IsScannerErrorCode(-4411));
    started.ApplicationClose();
}

TEST_F(MessagePreHandling, ScannerConnectedFollowsTheStillImageDevice) {
    PreHandlingDriver& started = Started();
    LONG value = -1;
    EXPECT_EQ(started.GetLongOf(0x1728, &value), 0);
    EXPECT_EQ(value, 0);
    {
        tovex::test::ScriptedStillImageDevice device;
        EXPECT_EQ(started.GetLongOf(0x1728, &value), 0);
        EXPECT_EQ(value, 1);
    }
    EXPECT_EQ(started.GetLongOf(0x1728, &value), 0);
    EXPECT_EQ(value, 0);
    started.ApplicationClose();
}

// The scan-ahead clear drops both buffered pages, restarts the panel's count and state and
// makes the scanner ready again, so that the next page is scanned anew.
TEST_F(MessagePreHandling, TheScanAheadClearErasesBothBufferedPagesAndResetsThePanel) {
    PreHandlingDriver& started = Started();
    started.m_ScanSupport.m_pPageFrontImageBuffer.SetPagePresent(true);
    started.m_ScanSupport.m_pPageBackImageBuffer.SetPagePresent(true);
    const int initializedBefore = started.initializeCalls;
    started.panelStates.clear();
    started.panelCounters.clear();
    EXPECT_EQ(started.Message(PIX_DRV_SCANAHEADCLEAR, 0, 0), 0);
    EXPECT_FALSE(started.m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent());
    EXPECT_FALSE(started.m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent());
    EXPECT_EQ(started.panelCounters, std::vector<LONG>{0});
    EXPECT_EQ(started.panelStates, (std::vector<std::pair<LONG, LONG>>{{1, 1}}));
    EXPECT_EQ(started.initializeCalls, initializedBefore + 1);
    started.ApplicationClose();
}

// The panel state by type goes through the driver's own operation, which a model replaces.
TEST_F(MessagePreHandling, ThePanelStateByTypeReachesTheModelsPanelState) {
    PreHandlingDriver& started = Started();
    ASSERT_NE(started.m_Panel.m_pQorPanel, nullptr);
    started.PanelMode.SetLong(0, 1);
    ASSERT_NE(started.PanelMode.GetLong(0), 0);
    started.panelStates.clear();
    for (LONG type : {1, 2, 3}) {
        started.SetPanelStateByType(type);
    }
    EXPECT_EQ(started.panelStates, (std::vector<std::pair<LONG, LONG>>{{1, 0}, {4, 0}}));
    started.PanelMode.SetLong(0, 0);
    started.SetPanelStateByType(1);
    EXPECT_EQ(started.panelStates.size(), 2u);
    started.ApplicationClose();
}

}  // namespace
