// Blank skip, job separation, batch partition and the scan wait on the maker's driver: the
// level, fraction and thousandths forms of the blank-skip sensitivity kept in step (one
// conversion each way, the echo dropped), the blank-skip switch and its views, the partition's
// choices and its cascade into separator detection, the scan wait of automatic feeding, and the
// change notices of these settings.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"

namespace {

// The maker's driver in the blank-skip level mode (the slider 0 to 100, default 10), with both
// units, recording what it sends to the scan panel.
class BlankSkipDriver : public TestMakerDriver {
public:
    BlankSkipDriver() : TestMakerDriver(TestModel()) {}

    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_bBlankSkipModes = {false, true};
        m_Caps.m_BlankSkipLevel = {0, 100, 10, 1};
    }
    bool IsFlatbedReported() override { return true; }
    void SendSettingsToPanel(LONG tag, LONG code) override { panelNotices.push_back({tag, code}); }

    std::vector<std::pair<LONG, LONG>> panelNotices;
};

class BlankSkipAndPartition : public MakerDriverTest {
protected:
    BlankSkipDriver& Started() {
        auto made = std::make_unique<BlankSkipDriver>();
        BlankSkipDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        return started;
    }
    // The feeder with blank skip on: the level and the thousandths are enabled.
    BlankSkipDriver& StartedWithBlankSkip() {
        BlankSkipDriver& started = Started();
        started.ScanType.SetLong(0, 3);
        started.TagBlankSkip.SetLong(0, 1);
        return started;
    }
};

// A set of the level (BlankSkipSliceNew) or of the fraction (BlankSkipSlice, in thousandths),
// then the level and the fraction read.
struct SensitivityCase {
    const char* title;
    bool setLevel;
    LONG value;
    LONG level;
    LONG thousandths;
};

void PrintTo(const SensitivityCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const SensitivityCase kSensitivityCases[] = {
    {"level 50 gives 50 per mille", true, 50, 50, 50},
    {"50 per mille gives level 50", false, 50, 50, 50},
    {"level 51 gives 53 per mille", true, 51, 51, 53},
    {"53 per mille gives level 51", false, 53, 51, 53},
    {"52 per mille gives level 50", false, 52, 50, 52},
    {"level 60 gives 80 per mille", true, 60, 60, 80},
    // The level's echo back to the fraction is dropped: 81 stays 81, not 80.
    {"81 per mille gives level 60 without an echo", false, 81, 60, 81},
    {"level 100 gives 200 per mille", true, 100, 100, 200},
    {"level 10 gives 10 per mille", true, 10, 10, 10},
};

class Sensitivity : public BlankSkipAndPartition,
                    public ::testing::WithParamInterface<SensitivityCase> {};

TEST_P(Sensitivity, TheLevelAndTheFractionFollowEachOtherOnce) {
    const SensitivityCase& test = GetParam();
    BlankSkipDriver& skip = StartedWithBlankSkip();
    ASSERT_TRUE(skip.BlankSkipSliceNew.IsEnabled());
    if (test.setLevel) {
        skip.BlankSkipSliceNew.SetLong(0, test.value);
    } else {
        skip.BlankSkipSlice.SetRational(0, SDKRatC(test.value, 1000));
    }
    EXPECT_EQ(skip.BlankSkipSliceNew.GetLong(0), test.level);
    EXPECT_EQ(skip.BlankSkipSlice.GetRational(0), SDKRatC(test.thousandths, 1000));
    // The thousandths forms read the fraction.
    EXPECT_EQ(skip.BlankSkipSliceEx.GetLong(0), test.thousandths);
    EXPECT_EQ(skip.BlankSkipSliceCompatible.GetLong(0), test.thousandths);
}

INSTANTIATE_TEST_SUITE_P(Forms, Sensitivity, ::testing::ValuesIn(kSensitivityCases),
                         tovex::test::TitleName());

TEST_F(BlankSkipAndPartition, TheThousandthsSetTheFractionAndTheLevel) {
    BlankSkipDriver& skip = StartedWithBlankSkip();
    skip.BlankSkipSliceEx.SetLong(0, 81);
    EXPECT_EQ(skip.BlankSkipSlice.GetRational(0), SDKRatC(81, 1000));
    EXPECT_EQ(skip.BlankSkipSliceNew.GetLong(0), 60);
    skip.BlankSkipSliceCompatible.SetLong(0, 20);
    EXPECT_EQ(skip.BlankSkipSliceNew.GetLong(0), 20);
    // The percentage with one decimal: entry 81 of 0 ... 200.
    EXPECT_STREQ(skip.BlankSkipSliceEx.GetChoiceText(81, 0), " 8.1 %");
    EXPECT_STREQ(skip.BlankSkipSliceEx.GetChoiceText(200, 0), "20.0 %");
}

TEST_F(BlankSkipAndPartition, ChoicesOfTheSensitivityFollowTheMode) {
    BlankSkipDriver& skip = StartedWithBlankSkip();
    EXPECT_EQ(ChoiceValues(skip.TagBlankSkipMode), (std::vector<LONG>{1}));
    SDKChoicePtrC fraction = skip.BlankSkipSlice.GetChoice();
    EXPECT_EQ(fraction->GetRational(0), SDKRatC(0, 1000));
    EXPECT_EQ(fraction->GetRational(0xFFFE), SDKRatC(200, 1000));
    EXPECT_EQ(fraction->GetRationalDefault(0), SDKRatC(10, 1000));
    const std::vector<LONG> levels = ChoiceValues(skip.BlankSkipSliceNew);
    ASSERT_EQ(levels.size(), 101u);
    EXPECT_EQ(levels.back(), 100);
    // Outside the level mode the fraction has its own range and default, and the mode is 0.
    skip.m_Caps.m_bBlankSkipModes = {true, false};
    EXPECT_EQ(ChoiceValues(skip.TagBlankSkipMode), (std::vector<LONG>{0}));
    EXPECT_EQ(skip.BlankSkipSlice.GetChoice()->GetRationalDefault(0), SDKRatC(2, 1000));
    skip.m_Caps.m_bBlankSkipModes = {true, true};
    EXPECT_EQ(ChoiceValues(skip.TagBlankSkipMode), (std::vector<LONG>{0, 1}));
}

// The blank-skip switch: the automatic place's "skip blank page" option reads as on; the
// flatbed of a model with both units and spread pages switch it off; the older number is the
// same switch.
TEST_F(BlankSkipAndPartition, TheBlankSkipSwitchAndItsViews) {
    BlankSkipDriver& skip = Started();
    skip.ScanType.SetLong(0, 0);
    skip.FeederAutomaticOption.SetLong(0, 2);
    ASSERT_EQ(skip.TagBlankSkip.UserGetLong(0), 1);
    EXPECT_EQ(skip.TagBlankSkip.GetLong(0), 1);
    EXPECT_TRUE(skip.BlankSkipSliceEx.IsEnabled());
    skip.FeederAutomaticOption.SetLong(0, 0);
    EXPECT_EQ(skip.TagBlankSkip.GetLong(0), 0);
    EXPECT_FALSE(skip.BlankSkipSliceEx.IsEnabled());
    // Duplex: no sensitivity; flatbed: no blank skip at all.
    skip.ScanType.SetLong(0, 4);
    skip.TagBlankSkip.SetLong(0, 1);
    EXPECT_FALSE(skip.BlankSkipSliceEx.IsEnabled());
    skip.ScanType.SetLong(0, 2);
    EXPECT_FALSE(skip.TagBlankSkip.IsEnabled());
    skip.ScanType.SetLong(0, 3);
    EXPECT_TRUE(skip.TagBlankSkip.IsEnabled());
    skip.panelNotices.clear();
    skip.BlankSkipCompatible.SetLong(0, 0);
    EXPECT_EQ(skip.TagBlankSkip.GetLong(0), 0);
    EXPECT_EQ(skip.panelNotices, (std::vector<std::pair<LONG, LONG>>{{0x084A, 0x17}}));
    EXPECT_EQ(skip.BlankSkipSliceCompatible.GetLong(0), 2);  // disabled: the fraction default
    skip.TagSpreadSize.SetLong(0, 1);
    EXPECT_FALSE(skip.TagBlankSkip.IsEnabled());
}

TEST_F(BlankSkipAndPartition, BatchPartitionChoicesFollowTheFeedingAndThePlace) {
    BlankSkipDriver& skip = Started();
    // Standard feeding: disabled, reads 0 and takes no set.
    EXPECT_FALSE(skip.TagBatchPartition.IsEnabled());
    skip.TagBatchPartition.SetLong(0, 1);
    EXPECT_EQ(skip.TagBatchPartition.GetLong(0), 0);
    EXPECT_FALSE(skip.AutoNewFile.IsEnabled());
    skip.ManualFeedEx.SetLong(0, 2);
    // The common driver has the panel's partition; a model without it offers 0 and 1.
    EXPECT_EQ(ChoiceValues(skip.TagBatchPartition), (std::vector<LONG>{0, 1, 2}));
    skip.m_Caps.m_bPanelBatchPartition = false;
    EXPECT_EQ(ChoiceValues(skip.TagBatchPartition), (std::vector<LONG>{0, 1}));
    EXPECT_EQ(ChoiceValues(skip.AutoNewFile), (std::vector<LONG>{0, 1}));
    // The extended form drops the patch code's high word.
    skip.TagBatchPartitionEx.SetLong(0, 0x10001);
    EXPECT_EQ(skip.TagBatchPartition.GetLong(0), 1);
    EXPECT_EQ(skip.TagBatchPartitionEx.GetLong(0), 1);
    EXPECT_EQ(skip.AutoNewFile.GetLong(0), 1);
    EXPECT_STREQ(skip.TagBatchPartitionEx.GetChoiceText(1, 0), "Auto");
    EXPECT_STREQ(skip.TagBatchPartition.GetChoiceText(0, 0), "None");
    // Separator detection is never enabled: the partition's write into it is dropped.
    EXPECT_EQ(skip.DetectJobSep.GetLong(0), 0);
    EXPECT_EQ(ChoiceValues(skip.DetectJobSep), (std::vector<LONG>{0}));
    // On the flatbed no automatic partition.
    skip.ManualFeedEx.SetLong(0, 0);
    skip.DocumentPlace.SetLong(0, 1);
    skip.m_Caps.m_bPanelBatchPartition = true;
    skip.m_Caps.m_bAutoBatchPartition = true;
    skip.SetBulkSetting(true);
    EXPECT_EQ(ChoiceValues(skip.TagBatchPartition), (std::vector<LONG>{0, 2}));
    skip.SetBulkSetting(false);
}

// Under the driver's own walks separator detection offers 0 and 2 (0 alone on the flatbed);
// switched on while the extended partition is 0 it makes that the patch code, whose low word
// (0) reaches the partition, which switches detection off again.
TEST_F(BlankSkipAndPartition, SeparatorDetectionCascadesThroughThePartition) {
    BlankSkipDriver& skip = Started();
    skip.SetBulkSetting(true);
    EXPECT_EQ(ChoiceValues(skip.DetectJobSep), (std::vector<LONG>{0, 2}));
    ASSERT_EQ(skip.TagBatchPartitionEx.GetLong(0), 0);
    skip.DetectJobSep.SetLong(0, 2);
    EXPECT_EQ(skip.DetectJobSep.GetLong(0), 0);
    EXPECT_EQ(skip.TagBatchPartition.GetLong(0), 0);
    // With a partition first, detection stays on.
    skip.TagBatchPartition.SetLong(0, 1);
    EXPECT_EQ(skip.DetectJobSep.GetLong(0), 2);
    skip.ScanType.SetLong(0, 2);
    EXPECT_EQ(ChoiceValues(skip.DetectJobSep), (std::vector<LONG>{0}));
    skip.SetBulkSetting(false);
}

TEST_F(BlankSkipAndPartition, TheScanWaitIsOfferedOnlyInAutomaticFeeding) {
    BlankSkipDriver& skip = Started();
    for (const LONG feeding : {0, 2}) {
        SCOPED_TRACE(feeding);
        skip.ManualFeedEx.SetLong(0, feeding);
        EXPECT_FALSE(skip.TagScanWait.IsEnabled());
        EXPECT_EQ(ChoiceValues(skip.TagScanWait), (std::vector<LONG>{0}));
    }
    skip.ManualFeedEx.SetLong(0, 3);
    ASSERT_EQ(skip.ManualFeedEx.GetLong(0), 3);
    const std::vector<LONG> seconds = ChoiceValues(skip.TagScanWait);
    ASSERT_EQ(seconds.size(), 61u);
    EXPECT_EQ(seconds.back(), 60);
    // Texts by value; the text the tag hands out stays whole while another tag hands out its own.
    const std::string five = skip.TagScanWait.ChoiceTextOf(5);
    const std::string sixty = skip.TagScanWait.ChoiceTextOf(60);
    EXPECT_EQ(five, "5 sec");
    EXPECT_EQ(sixty, "60 sec");
    const char* kept = skip.TagScanWait.GetChoiceText(5, 0);
    EXPECT_STREQ(kept, "5 sec");
    EXPECT_STREQ(skip.ManualFeedEx.GetChoiceText(2, 0), "Automatic Feeding");
    EXPECT_STREQ(kept, "5 sec");
    skip.TagScanWait.SetLong(0, 5);
    EXPECT_EQ(skip.TagScanWaitDlg.GetLong(0), 5);
    EXPECT_TRUE(skip.TagScanWaitDlg.IsEnabled());
    // The dialog copy writes the wait through its member.
    skip.TagScanWaitDlg.SetLong(0, 7);
    EXPECT_EQ(skip.TagScanWait.GetLong(0), 7);
}

// The dialogs' copies: ManualFeedDlg stays enabled with ManualFeedEx's choices and value;
// TagScanWaitDlg is TagScanWait's.
TEST_F(BlankSkipAndPartition, TheDialogCopiesFollowTheirSettings) {
    BlankSkipDriver& skip = Started();
    EXPECT_EQ(ChoiceValues(skip.JobSepDetected), (std::vector<LONG>{0}));
    EXPECT_TRUE(skip.ManualFeedDlg.IsEnabled());
    EXPECT_EQ(ChoiceValues(skip.ManualFeedDlg), ChoiceValues(skip.ManualFeedEx));
    skip.ManualFeedDlg.SetLong(0, 3);
    EXPECT_EQ(skip.ManualFeedEx.GetLong(0), 3);
    EXPECT_EQ(skip.ManualFeedDlg.GetLong(0), 3);
    EXPECT_STREQ(skip.ManualFeedDlg.GetChoiceText(2, 0), "Automatic Feeding");
    EXPECT_TRUE(skip.TagScanWaitDlg.IsEnabled());
    // Without the model's scan wait both are disabled and read 0.
    skip.m_Caps.m_ScanWait.bOffered = false;
    EXPECT_FALSE(skip.TagScanWait.IsEnabled());
    EXPECT_FALSE(skip.TagScanWaitDlg.IsEnabled());
    EXPECT_EQ(skip.TagScanWaitDlg.GetLong(0), 0);
}

// A setting set to its current value sends nothing and keeps the selected preference; a change
// clears it, and the panel hears of the settings it shows.
struct SettingNoticeCase {
    const char* title;
    std::vector<std::pair<const char*, LONG>> before;
    const char* tag;
    LONG other;
    bool notifiesPanel;
    bool clearsOnEverySet;
};

void PrintTo(const SettingNoticeCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const SettingNoticeCase kSettingNoticeCases[] = {
    {"TagBlankSkip", {{"ScanType", 3}}, "TagBlankSkip", 1, true, false},
    {"BlankSkipSliceNew",
     {{"ScanType", 3}, {"TagBlankSkip", 1}, {"BlankSkipSliceNew", 20}},
     "BlankSkipSliceNew",
     60,
     false,
     false},
    {"TagScanWait", {{"ManualFeedEx", 3}}, "TagScanWait", 12, false, false},
    // TagBatchPartition clears the selection on every set, as its rule says.
    {"TagBatchPartition", {{"ManualFeedEx", 2}}, "TagBatchPartition", 1, false, true},
};

class SettingNotices : public BlankSkipAndPartition,
                       public ::testing::WithParamInterface<SettingNoticeCase> {};

TEST_P(SettingNotices, OnlyAChangeIsAnnounced) {
    const SettingNoticeCase& test = GetParam();
    BlankSkipDriver& skip = Started();
    for (const auto& [name, value] : test.before) {
        SDKTagBaseC* tag = skip.FindTagByName(name);
        ASSERT_NE(tag, nullptr) << name;
        tag->SetLong(0, value);
    }
    SDKTagBaseC* tag = skip.FindTagByName(test.tag);
    ASSERT_NE(tag, nullptr);
    ASSERT_NO_FATAL_FAILURE(SelectPreference());
    skip.panelNotices.clear();

    tag->SetLong(0, tag->GetLong(0));
    EXPECT_STREQ(skip.UserPreference.GetAscii(), test.clearsOnEverySet ? "" : "Mine");
    EXPECT_TRUE(skip.panelNotices.empty());
    skip.UserPreference.SDKTagAsciiC::SetAscii("Mine");

    tag->SetLong(0, test.other);
    ASSERT_EQ(tag->GetLong(0), test.other);
    EXPECT_STREQ(skip.UserPreference.GetAscii(), "");
    if (test.notifiesPanel) {
        EXPECT_EQ(skip.panelNotices, (std::vector<std::pair<LONG, LONG>>{{0x084A, 0x17}}));
    } else {
        EXPECT_TRUE(skip.panelNotices.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Notices, SettingNotices, ::testing::ValuesIn(kSettingNoticeCases),
                         tovex::test::TitleName());

// A restore of the same settings announces as their set does: nothing when it brings back the
// value the setting holds, the cleared selection (and the panel's notice where the panel shows
// the setting) when it brings back another.
class SettingRestoreNotices : public BlankSkipAndPartition,
                              public ::testing::WithParamInterface<SettingNoticeCase> {};

TEST_P(SettingRestoreNotices, OnlyARestoreThatChangesTheValueIsAnnounced) {
    const SettingNoticeCase& test = GetParam();
    BlankSkipDriver& skip = Started();
    for (const auto& [name, value] : test.before) {
        SDKTagBaseC* tag = skip.FindTagByName(name);
        ASSERT_NE(tag, nullptr) << name;
        tag->SetLong(0, value);
    }
    SDKTagBaseC* tag = skip.FindTagByName(test.tag);
    ASSERT_NE(tag, nullptr);
    const LONG first = tag->GetLong(0);
    ASSERT_NE(first, test.other);
    tag->SaveValue();
    tag->SetLong(0, test.other);
    ASSERT_EQ(tag->GetLong(0), test.other);
    tag->SaveValue();
    ASSERT_NO_FATAL_FAILURE(SelectPreference());
    skip.panelNotices.clear();

    tag->RestoreValue();
    ASSERT_EQ(tag->GetLong(0), test.other);
    EXPECT_STREQ(skip.UserPreference.GetAscii(), "Mine");
    EXPECT_TRUE(skip.panelNotices.empty());

    tag->RestoreValue();
    ASSERT_EQ(tag->GetLong(0), first);
    EXPECT_STREQ(skip.UserPreference.GetAscii(), "");
    if (test.notifiesPanel) {
        EXPECT_EQ(skip.panelNotices, (std::vector<std::pair<LONG, LONG>>{{0x084A, 0x17}}));
    } else {
        EXPECT_TRUE(skip.panelNotices.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Notices, SettingRestoreNotices, ::testing::ValuesIn(kSettingNoticeCases),
                         tovex::test::TitleName());

}  // namespace
