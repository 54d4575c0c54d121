// The standard brightness and contrast tags: the combined tag reads and writes its automatic
// and manual tags (-3 is automatic brightness, 0 automatic contrast, and brightness -2, -1 and 0
// store the model's three levels); its choice follows what the automatic tag offers; the
// automatic setting shows and is typed as "Auto"; the automatic tag is offered only for image
// types that have it and while the application's modifications leave both settings.
#include "tags/standard/StandardTagTestSupport.h"

namespace {

using StandardAdjustmentTags = StandardTagTest;

TEST_F(StandardAdjustmentTags, BrightnessWritesItsAutomaticAndManualTags) {
    StandardTagDriver& scanner = Start(TestModel({{4005, 1}}));
    const struct {
        LONG written;
        LONG automatic;
        LONG manual;
        LONG read;
    } cases[] = {
        {-3, 1, 128, -3}, {-1, 0, 128, 128},  {-2, 0, 150, 150},
        {0, 0, 115, 115}, {200, 0, 200, 200},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.written);
        scanner.brightness.SetLong(0, test.written);
        EXPECT_EQ(scanner.brightnessAuto.GetLong(0), test.automatic);
        EXPECT_EQ(scanner.brightnessManual.SDKTagLongC::GetLong(0), test.manual);
        EXPECT_EQ(scanner.brightness.GetLong(0), test.read);
    }
}

TEST_F(StandardAdjustmentTags, ContrastZeroIsAutomatic) {
    StandardTagDriver& scanner = Start(TestModel({{4101, 1}}));
    // Bitonal images have no automatic contrast (key 1002): it stays with the device.
    EXPECT_FALSE(scanner.contrastAuto.IsEnabled());
    EXPECT_EQ(ChoiceValues(scanner.contrast), std::vector<LONG>{0});
    scanner.bitsPerSample.SetLong(0, 8);
    scanner.contrast.SetLong(0, 0);
    EXPECT_EQ(scanner.contrastAuto.GetLong(0), 1);
    EXPECT_EQ(scanner.contrast.GetLong(0), 0);
    scanner.contrast.SetLong(0, 40);
    EXPECT_EQ(scanner.contrastAuto.GetLong(0), 0);
    EXPECT_EQ(scanner.contrast.GetLong(0), 40);
    // The manual default is the middle of 1 ... maximum.
    EXPECT_EQ(scanner.contrastManual.GetChoice()->GetLongDefault(0), 128);
}

TEST_F(StandardAdjustmentTags, ChoicesFollowWhatTheAutomaticTagOffers) {
    const struct {
        LONG automaticMaximum;
        std::vector<LONG> automaticChoices;
        LONG brightnessFirst;
        LONG brightnessDefault;
        LONG contrastFirst;
    } cases[] = {
        {0, {0}, -2, 128, 1},
        {1, {0, 1}, -3, -3, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.automaticMaximum);
        StandardTagDriver& scanner =
            Start(TestModel({{4005, test.automaticMaximum}, {4101, test.automaticMaximum}}));
        scanner.bitsPerSample.SetLong(0, 8);
        EXPECT_EQ(ChoiceValues(scanner.brightnessAuto), test.automaticChoices);
        SDKChoicePtrC brightness = scanner.brightness.GetChoice();
        EXPECT_EQ(brightness->GetLong(0xFFFF), test.brightnessFirst);
        EXPECT_EQ(brightness->GetLong(0xFFFE), 255);
        EXPECT_EQ(brightness->GetLongDefault(0), test.brightnessDefault);
        EXPECT_EQ(scanner.contrast.GetChoice()->GetLong(0xFFFF), test.contrastFirst);
    }
}

TEST_F(StandardAdjustmentTags, TheAutomaticSettingReadsAndIsTypedAsAuto) {
    Translate("Auto", "Automatik");
    StandardTagDriver& scanner = Start(TestModel({{4005, 1}}));
    scanner.brightness.SetLong(0, -3);
    EXPECT_STREQ(scanner.brightness.GetValueText(0, 0), "Automatik");
    EXPECT_STREQ(scanner.brightness.GetChoiceText(0, 0), "Automatik");
    EXPECT_STREQ(scanner.brightness.GetChoiceText(4, 0), "1");
    scanner.brightness.SetValueTextAuto(0, "90", 0);
    EXPECT_EQ(scanner.brightness.GetLong(0), 90);
    EXPECT_STREQ(scanner.brightness.GetValueText(0, 0), "90");
    scanner.brightness.SetValueTextAuto(0, "Automatik", 0);
    EXPECT_EQ(scanner.brightness.GetLong(0), -3);
    // The plain text form finds the entry by its text too.
    scanner.brightness.SetValueText("120", 0);
    EXPECT_EQ(scanner.brightness.GetLong(0), 120);
    scanner.brightness.SetValueText("Automatik", 0);
    EXPECT_EQ(scanner.brightness.GetLong(0), -3);
}

TEST_F(StandardAdjustmentTags, TheAutomaticTagIsOfferedOnlyForImageTypesThatHaveIt) {
    // No automatic brightness for bitonal images (key 1001); grey has it.
    StandardTagDriver& scanner = Start(TestModel({{4005, 1}, {1001, 0}}));
    EXPECT_FALSE(scanner.brightnessAuto.IsEnabled());
    scanner.bitsPerSample.SetLong(0, 8);
    EXPECT_TRUE(scanner.brightnessAuto.IsEnabled());
}

TEST_F(StandardAdjustmentTags, ModificationsOfTheCombinedTagDecideAboutAutomatic) {
    StandardTagDriver& scanner = Start(TestModel({{4005, 1}, {1100, 0}}));
    EXPECT_TRUE(scanner.brightnessAuto.IsEnabled());
    scanner.brightness.AddExcludedChoice(-3);
    EXPECT_FALSE(scanner.brightnessAuto.IsEnabled());
    EXPECT_EQ(scanner.brightnessAuto.GetDisabledValue(), 0);
    scanner.brightness.ClearExcludedChoices();
    // Allowing only manual levels also takes automatic away.
    scanner.brightness.AddAllowedChoice(100);
    EXPECT_FALSE(scanner.brightnessAuto.IsEnabled());
    scanner.brightness.AddAllowedChoice(-3);
    EXPECT_TRUE(scanner.brightnessAuto.IsEnabled());
    EXPECT_EQ(scanner.brightnessAuto.GetDisabledValue(), 1);
    // The manual tag offers what the combined tag's modifications leave.
    scanner.brightness.SetLong(0, 100);
    EXPECT_EQ(ChoiceValues(scanner.brightnessManual), std::vector<LONG>{100});
}

}  // namespace
