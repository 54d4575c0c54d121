// What every tag member of the maker's driver does, whatever its value kind: the choice gate
// (a disabled member offers its disabled choice, its full choice while the driver sets many
// tags at once), reads and writes through the kit's checks, user operations that reach the
// behaviour's own storage directly, the kit's neutral answers for another value kind; and what
// the generic behaviour answers from the member table.
#include <gtest/gtest.h>

#include <string>

#include "MakerDriverTestSupport.h"

namespace {

using DriverTagMember = MakerDriverTest;

// With a manual feed that has a time-out, ManualTimeout offers 0 and -1 (no time-out, its
// default); it is enabled only by a "ManualFeed" tag, which this driver does not have, so it
// stays disabled and reads its disabled value, the model's time-out 30.
std::vector<SDKCapabilityPair> ManualFeedModel() {
    return TestModel({{11100, 0x1DCBD}});
}

TEST_F(DriverTagMember, ADisabledMemberOffersItsDisabledChoiceExceptWhileBulkSetting) {
    TestMakerDriver& maker = Start(ManualFeedModel());
    ASSERT_FALSE(maker.ManualTimeout.IsEnabled());
    EXPECT_EQ(ChoiceValues(maker.ManualTimeout), (std::vector<LONG>{30}));
    maker.SetBulkSetting(true);
    EXPECT_EQ(ChoiceValues(maker.ManualTimeout), (std::vector<LONG>{0, -1}));
    maker.SetBulkSetting(false);
    EXPECT_EQ(ChoiceValues(maker.ManualTimeout), (std::vector<LONG>{30}));
}

TEST_F(DriverTagMember, ChecksGuardTheMemberAndUserOperationsBypassThem) {
    TestMakerDriver& maker = Start(ManualFeedModel());
    // A disabled member takes no set and reads its disabled value...
    maker.ManualTimeout.SetLong(0, 0);
    EXPECT_EQ(maker.ManualTimeout.UserGetLong(0), -1);
    // ...while its user set stores at once, unchecked and out of its range.
    maker.ManualTimeout.UserSetLong(0, 99);
    EXPECT_EQ(maker.ManualTimeout.UserGetLong(0), 99);
    EXPECT_EQ(maker.ManualTimeout.GetLong(0), 30);
    // While bulk setting the stored value reads, brought into the list (its default).
    maker.SetBulkSetting(true);
    EXPECT_EQ(maker.ManualTimeout.GetLong(0), -1);
    maker.ManualTimeout.SetLong(0, 0);
    EXPECT_EQ(maker.ManualTimeout.UserGetLong(0), 0);
    maker.SetBulkSetting(false);
}

TEST_F(DriverTagMember, RationalAndTextMembersReadThroughTheChecksToo) {
    TestMakerDriver& maker = Start();
    // XResolution offers 50 ... 600 dpi: a stored 9999 reads as 600.
    maker.XResolution.UserSetRational(0, SDKRatC(9999, 1));
    EXPECT_EQ(maker.XResolution.UserGetRational(0), SDKRatC(9999, 1));
    EXPECT_EQ(maker.XResolution.GetRational(0), SDKRatC(600, 1));
    maker.XResolution.SetRational(0, SDKRatC(200, 1));
    EXPECT_EQ(maker.XResolution.GetRational(0), SDKRatC(200, 1));
    // Configurations offers one text: any other stored text reads as it.
    maker.Configurations.UserSetAscii("Another Device");
    EXPECT_STREQ(maker.Configurations.UserGetAscii(), "Another Device");
    EXPECT_STREQ(maker.Configurations.GetAscii(), "Select Device");
}

TEST_F(DriverTagMember, AnotherValueKindEndsInTheKitsNeutralAnswers) {
    TestMakerDriver& maker = Start();
    EXPECT_STREQ(maker.ScanType.GetAscii(), "bad");
    EXPECT_EQ(maker.ScanType.GetRational(0), SDKRatC(1, 1));
    EXPECT_EQ(maker.JobTitle.GetLong(0), 1);
    EXPECT_STREQ(maker.ScanType.UserGetAscii(), "bad");
}

template <class Member>
concept HasOwnerDriver = requires(Member& member) {
    member.GetOwnerDriver();
};

TEST_F(DriverTagMember, PerWindowMembersNameTheirDriver) {
    static_assert(HasOwnerDriver<PageSizeTagC>);
    static_assert(HasOwnerDriver<GammaFactorGrayFrontTagC>);
    static_assert(!HasOwnerDriver<ScanTypeTagC>);
    TestMakerDriver& maker = Build();
    EXPECT_EQ(maker.PageSize.GetOwnerDriver(), &maker);
    EXPECT_EQ(maker.Brightness.pDriver, &maker);
    EXPECT_EQ(maker.Brightness.GetDriver(), &maker);
}

struct GenericCase {
    const char* name;
    WORD number;
    bool saveable;
};

TEST_F(DriverTagMember, GenericBehavioursAnswerTheirNumberAndWhetherTheyAreSaved) {
    const GenericCase cases[] = {
        {"ScanAhead", 0x050D, true},          // saved, though the kit's class says not
        {"PreviewSpeed", 0, true},            // saved without a number
        {"JobSepDetected", 0x05A8, false},    // the kit's class: never saved
        {"PageWidth", 0, false},              // by name only, not saved
        {"BizChuteStatus", 0, true},          // saved without a number
        {"ScannerConnected", 0x1728, false},  // a number, not saved
        {"FeederJamless", 0x0759, false},     // only where the model offers it
        {"Gamma", 0x050F, true},              // the kit's rule
        {"Window", 0x069A, false},
    };
    TestMakerDriver& maker = Start();
    for (const GenericCase& test : cases) {
        SCOPED_TRACE(test.name);
        SDKTagBaseC* member = maker.FindTagByName(test.name);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->GetTagID(), test.number);
        EXPECT_EQ(member->IsSaveable(), test.saveable);
    }
}

}  // namespace
