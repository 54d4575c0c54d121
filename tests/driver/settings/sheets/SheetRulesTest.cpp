// The sheet counters, the feeder alignment, the orientations and the detection switches on the
// maker's driver: what they offer on a model with and without each feature, what they read,
// what a set changes, and which sets clear the selected user preference.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"
#include "tovex/wait_testing.h"

namespace {

// The maker's driver with the model's features of the test's choosing.
class FeatureDriver : public TestMakerDriver {
public:
    using TestMakerDriver::TestMakerDriver;
    // The base call comes first, so the values below overwrite whatever it left in the
    // capabilities.
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        // Only the second entry is on, which is why the length row of kDetectionCases is the one
        // that expects both 0 and 1.
        m_Caps.m_bDoubleFeedDetection = {false, true, false};
        if (allDetections) {
            m_Caps.m_bDoubleFeedDetection = {true, true, true};
            m_Caps.m_bDetectStaple = true;
            m_Caps.m_bVerifyCount = true;
            m_Caps.m_bScanMixtureOffered = true;
        }
    }
    // Read only inside NewDriver, so a change made after that has run leaves the capabilities as
    // they are.
    bool allDetections = false;
};

class SheetRulesTest : public MakerDriverTest {
protected:
    // Builds a driver whose capability 11100 holds optionWord and hands it to the fixture. Each
    // call replaces the fixture's driver, so a reference or tag pointer from an earlier call must
    // not be used after the next one.
    FeatureDriver& StartFeatures(LONG optionWord = 0xDCBD, bool allDetections = false) {
        auto owned = std::make_unique<FeatureDriver>(TestModel({{11100, optionWord}}));
        // Taken before the move below, which leaves owned empty.
        FeatureDriver& features = *owned;
        // Has to be set before the driver is opened and started, so that NewDriver finds it.
        features.allDetections = allDetections;
        driver = std::move(owned);
        driver->ApplicationOpen();
        driver->ApplicationStart();
        return features;
    }
};

TEST_F(SheetRulesTest, CountersStartAtZeroAndCountOnFromASetValue) {
    FeatureDriver& features = StartFeatures();
    EXPECT_EQ(features.TagScannedPageCount.GetLong(0), 0);
    EXPECT_EQ(features.TagFeedCount.GetLong(0), 0);
    features.TagScannedPageCount.SetLong(0, 100);
    // One call moves both counters: 100 becomes 101 and the untouched feed count goes from 0 to 1.
    features.CountUpScannedPages(true, true);
    EXPECT_EQ(features.TagScannedPageCount.GetLong(0), 101);
    // Index 3 reads the same 101 as index 0, so the count is not kept per index.
    EXPECT_EQ(features.TagScannedPageCount.GetLong(3), 101);
    EXPECT_EQ(features.TagFeedCount.GetLong(0), 1);
    EXPECT_EQ(features.TagScannedPageCount.GetTwainInfo(), 0x8035);
    EXPECT_EQ(features.TagFeedCount.GetTwainInfo(), 0x8036);
    // The count stays within the tag's range.
    features.TagFeedCount.SetLong(0, 2147483647);
    // The feed count already holds the largest signed 32-bit value, so one more must leave it
    // there instead of wrapping to a negative number.
    features.CountUpScannedPages(false, true);
    EXPECT_EQ(features.TagFeedCount.GetLong(0), 2147483647);
    EXPECT_FALSE(features.TagScannedPageCount.IsSaveable());
}

// The scan thread counts while the application reads: no count is lost and every read is one
// the counter held.
TEST_F(SheetRulesTest, ACountOnAnotherThreadLosesNothing) {
    FeatureDriver& features = StartFeatures();
    constexpr int Pages = 2000;
    // Ends the reading loop below. The thread captures this flag and the driver by reference, so
    // both must outlive the join.
    std::atomic<bool> counting{true};
    tovex::platform::TestThread scan([&] {
        for (int page = 0; page < Pages; ++page) {
            features.TagScannedPageCount.AddCount(1);
        }
        counting = false;
    });
    LONG last = 0;
    bool ordered = true;
    while (counting) {
        const LONG read = features.TagScannedPageCount.GetLong(0);
        // Reads may repeat but must not go backwards or pass 2000. If the thread finishes before
        // the loop starts, ordered stays true and the final count is the remaining check.
        ordered = ordered && read >= last && read <= Pages;
        last = read;
    }
    // The total is final only after the join.
    scan.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(features.TagScannedPageCount.GetLong(0), Pages);
}

TEST_F(SheetRulesTest, FeederAlignmentIsTheModelsOneValue) {
    EXPECT_EQ(ChoiceValues(StartFeatures(0xDCBD).FeederAlignment), (std::vector<LONG>{2}));
    EXPECT_EQ(StartFeatures(0xDCBD).FeederAlignment.GetLong(0), 2);
    // 0xDCAD differs from 0xDCBD in bit 0x10 alone: with the bit set the one choice is 2, with it
    // clear the choice is 0.
    EXPECT_EQ(ChoiceValues(StartFeatures(0xDCAD).FeederAlignment), (std::vector<LONG>{0}));
    EXPECT_EQ(driver->FeederAlignment.GetTwainInfo(), 0x1102D);
}

TEST_F(SheetRulesTest, DuplexOrientationIsOffOnThisModel) {
    FeatureDriver& features = StartFeatures();
    EXPECT_EQ(ChoiceValues(features.DuplexOrientation), (std::vector<LONG>{1}));
    // 2 is not among the choices here, so the set is dropped and the value stays 1.
    features.DuplexOrientation.SetLong(0, 2);
    EXPECT_EQ(features.DuplexOrientation.GetLong(0), 1);
    // The flag widens the choices to 1 and 2, without which the check with 2 below would have no
    // value to change to.
    features.SetBulkSetting(true);
    EXPECT_EQ(ChoiceValues(features.DuplexOrientation), (std::vector<LONG>{1, 2}));
    ExpectOnlyAChangingRestoreClears(features.DuplexOrientation, 2);
    features.SetBulkSetting(false);
}

TEST_F(SheetRulesTest, ScanOrientationLivesInDataOrientation) {
    FeatureDriver& features = StartFeatures();
    SelectPreference();
    // Read from the driver rather than assumed, so that the set that follows is certain to change
    // nothing.
    const LONG current = features.QorScanOrientation.GetLong(0);
    features.QorScanOrientation.SetLong(0, current);
    EXPECT_TRUE(PreferenceSelected());

    // DataOrientation takes the four orientations; the codes of all four.
    features.QorScanOrientation.SetLong(0, 4);
    EXPECT_EQ(features.DataOrientation.GetLong(0), 2);
    EXPECT_EQ(features.QorScanOrientation.GetLong(0), 4);
    EXPECT_FALSE(PreferenceSelected());
    features.QorScanOrientation.SetLong(0, 2);
    EXPECT_EQ(features.DataOrientation.GetLong(0), 4);
    EXPECT_EQ(features.QorScanOrientation.GetLong(0), 2);
    // Set from the other side: the scan orientation follows at once, because it is worked out from
    // DataOrientation.
    features.DataOrientation.SetLong(0, 1);
    EXPECT_EQ(features.QorScanOrientation.GetLong(0), 1);
    // Pairs of scan orientation code and DataOrientation value. 1 and 3 map to themselves while 2
    // and 4 trade places, so the same swap serves both directions.
    const LONG codes[][2] = {{1, 1}, {2, 4}, {3, 3}, {4, 2}};
    for (const auto& code : codes) {
        EXPECT_EQ(Orientation::DataOrientationOfCode(code[0]), code[1]);
        EXPECT_EQ(Orientation::CodeOfDataOrientation(code[1]), code[0]);
    }
    // A code outside 1 to 4 falls back to 1.
    EXPECT_EQ(Orientation::DataOrientationOfCode(9), 1);
    const char* const texts[] = {"0 degrees", "90 degrees", "180 degrees", "270 degrees"};
    for (LONG entry = 0; entry < 4; ++entry) {
        EXPECT_STREQ(features.QorScanOrientation.GetChoiceText(entry, 0), texts[entry]);
    }

    // Automatic direction recognition disables it: it reads 1 and ignores sets.
    features.RecognizeDirection.SetLong(0, 1);
    ASSERT_EQ(features.RecognizeDirection.GetLong(0), 1);
    EXPECT_EQ(features.QorScanOrientation.GetLong(0), 1);
    EXPECT_EQ(ChoiceValues(features.QorScanOrientation), (std::vector<LONG>{1}));
    features.QorScanOrientation.SetLong(0, 4);
    // DataOrientation was left at 1 above; had the set of 4 got through, it would now read 2.
    EXPECT_EQ(features.DataOrientation.GetLong(0), 1);
}

// The mixture switch is saved only where the model offers it; the pause type is fixed.
TEST_F(SheetRulesTest, MixtureWhereOfferedAndAFixedPauseType) {
    FeatureDriver& features = StartFeatures();
    EXPECT_FALSE(features.ScanMixture.IsSaveable());
    EXPECT_EQ(ChoiceValues(features.ScanMixture), (std::vector<LONG>{1}));
    features.ScanMixture.SetLong(0, 0);
    EXPECT_EQ(features.ScanMixture.GetLong(0), 1);
    EXPECT_EQ(features.ScanMixture.GetTwainInfo(), 0x805B);
    EXPECT_EQ(ChoiceValues(features.FeederPauseType), (std::vector<LONG>{1}));
    EXPECT_EQ(features.FeederPauseType.GetLong(0), 1);

    // This replaces the driver behind features, which is not used from here on.
    FeatureDriver& offering = StartFeatures(0xDCBD, true);
    EXPECT_TRUE(offering.ScanMixture.IsSaveable());
    EXPECT_EQ(ChoiceValues(offering.ScanMixture), (std::vector<LONG>{0, 1}));
    EXPECT_EQ(offering.ScanMixture.GetLong(0), 1);
    SelectPreference();
    // The switch already reads 1, so this set is no change and keeps the selection; the set to 0
    // further down is one and clears it.
    offering.ScanMixture.SetLong(0, 1);
    EXPECT_TRUE(PreferenceSelected());
    offering.ScanMixture.SetLong(0, 0);
    EXPECT_EQ(offering.ScanMixture.GetLong(0), 0);
    EXPECT_FALSE(PreferenceSelected());
    // The switch stands at 0 here, so 1 is a real change for the restore.
    ExpectOnlyAChangingRestoreClears(offering.ScanMixture, 1);
}

// One row per switch: the tag is looked up by name, and offered lists the choices expected on the
// plain model.
struct DetectionCase {
    const char* title;
    const char* tag;
    LONG twain;
    std::vector<LONG> offered;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DetectionCase.
void PrintTo(const DetectionCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const DetectionCase kDetectionCases[] = {
    {"thickness", "DetectDoubleFeedThickness", 0x803E, {0}},
    {"length", "DetectDoubleFeedLength", 0x803F, {0, 1}},
    {"ultrasonic", "DetectDoubleFeedUltrasonic", 0x8040, {0}},
    {"staple", "DetectStaple", 0x8042, {0}},
    {"verify count", "VerifyCount", 0x8043, {0}},
};

// SheetRulesTest is already a test fixture, so only the parameter interface is added to it.
class DetectionSwitches : public SheetRulesTest,
                          public ::testing::WithParamInterface<DetectionCase> {};

// Only the length detection is offered on this model; a set of 1 sticks only there, and only
// a change clears the selection. Under the bulk-setting flag, or on a model with every
// detection, all offer 0 and 1.
TEST_P(DetectionSwitches, OfferedWhereTheModelHasTheFunction) {
    const DetectionCase& test = GetParam();
    FeatureDriver& features = StartFeatures();
    SDKTagBaseC* tag = features.FindTagByName(test.tag);
    // An assertion rather than an expectation, because the pointer is dereferenced right after.
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetTwainInfo(), test.twain);
    EXPECT_TRUE(tag->IsSaveable());
    EXPECT_EQ(ChoiceValues(*tag), test.offered);
    SelectPreference();
    tag->SetLong(0, 0);
    EXPECT_TRUE(PreferenceSelected());
    tag->SetLong(0, 1);
    // Two listed choices mean the switch is offered. For {0, 1} the set of 1 sticks and clears the
    // selection; for {0} the value stays 0 and the selection survives.
    const bool offered = test.offered.size() == 2;
    EXPECT_EQ(tag->GetLong(0), offered ? 1 : 0);
    EXPECT_EQ(PreferenceSelected(), !offered);
    features.SetBulkSetting(true);
    EXPECT_EQ(ChoiceValues(*tag), (std::vector<LONG>{0, 1}));
    features.SetBulkSetting(false);

    // The first driver is gone after this call, and tag with it, so the tag is looked up again on
    // the new one.
    FeatureDriver& every = StartFeatures(0xDCBD, true);
    SDKTagBaseC* offeredTag = every.FindTagByName(test.tag);
    EXPECT_EQ(ChoiceValues(*offeredTag), (std::vector<LONG>{0, 1}));
    offeredTag->SetLong(0, 1);
    EXPECT_EQ(offeredTag->GetLong(0), 1);
    // The switch was just set to 1, which makes 0 the changing value.
    ExpectOnlyAChangingRestoreClears(*offeredTag, 0);
}

INSTANTIATE_TEST_SUITE_P(Detections, DetectionSwitches, ::testing::ValuesIn(kDetectionCases),
                         tovex::test::TitleName());

}  // namespace
