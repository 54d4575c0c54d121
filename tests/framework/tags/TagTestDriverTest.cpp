// The test driver's setting tags: once set up, every tag holds its default in every window,
// offers its choices (a list of sides and scan types, a resolution range, page-size names),
// keeps a value per window where it has one, and is locked while one side is addressed where
// it has not.
#include "tags/TagTestSupport.h"

namespace {

class TestDriverTagsTest : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        tags.RegisterWith(driver);
        driver.UseWindowTag(&tags.window);
        tags.SetUp();
        driver.RefreshTagIds();
    }

    TagTestDriver driver;
    TestDriverTags tags{&driver};
};

TEST_F(TestDriverTagsTest, RegisteredByNumberWithTheirKinds) {
    const struct {
        WORD id;
        SDKTagBaseC* tag;
        LONG type;
        LONG choiceFlags;
        LONG choiceCount;
        bool perWindow;
    } cases[] = {
        {SDKWindowTagId, &tags.window, SDKTagTypeLong, SDKChoiceFlagList, 3, false},
        {0x0514, &tags.scanType, SDKTagTypeLong, SDKChoiceFlagList, 4, false},
        {0x011A, &tags.resolution, SDKTagTypeRational, SDKChoiceFlagRange, 551, true},
        {0x050E, &tags.pageSize, SDKTagTypeAscii, SDKChoiceFlagList, 3, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tag->GetName());
        EXPECT_EQ(driver.FindTag(test.id), test.tag);
        EXPECT_EQ(test.tag->GetType(), test.type);
        EXPECT_EQ(test.tag->GetChoice()->GetFlags(), test.choiceFlags);
        EXPECT_EQ(test.tag->GetChoice()->GetCount(), test.choiceCount);
        EXPECT_EQ(test.tag->IsPerWindow(), test.perWindow);
        EXPECT_EQ(test.tag->GetIndexMax(), test.perWindow ? 3 : 1);
    }
    EXPECT_FALSE(tags.window.IsSaveable());
    EXPECT_TRUE(tags.pageSize.IsSaveable());
}

TEST_F(TestDriverTagsTest, EveryWindowHoldsItsDefault) {
    EXPECT_EQ(tags.window.GetLong(0), 0);
    EXPECT_EQ(tags.scanType.GetLong(0), 0);
    for (LONG side : {-1, 0, 1}) {
        tags.window.SetLong(0, side);
        EXPECT_EQ(tags.resolution.GetRational(0), SDKRatC(300)) << side;
        EXPECT_STREQ(tags.pageSize.GetAscii(), "Letter") << side;
    }
}

TEST_F(TestDriverTagsTest, WindowsKeepTheirOwnValues) {
    tags.window.SetLong(0, -1);
    tags.resolution.SetRationalCheck(0, 200);
    tags.pageSize.SetAsciiCheck("A4");
    EXPECT_TRUE(tags.scanType.IsLocked());
    tags.window.SetLong(0, 0);
    EXPECT_FALSE(tags.scanType.IsLocked());
    // At both sides a read shows the front, which kept its values.
    EXPECT_EQ(tags.resolution.GetRationalCheck(0, false), SDKRatC(300));
    EXPECT_STREQ(tags.pageSize.GetAsciiCheck(false), "Letter");
    // A write at both sides reaches both.
    tags.resolution.SetRationalCheck(0, 150);
    tags.window.SetLong(0, -1);
    EXPECT_EQ(tags.resolution.GetRationalCheck(0, false), SDKRatC(150));
    EXPECT_STREQ(tags.pageSize.GetAsciiCheck(false), "A4");
    // Checked reads bring stored values into the choices.
    tags.resolution.SetRational(0, 1200);
    tags.pageSize.SetAscii("B5");
    EXPECT_EQ(tags.resolution.GetRationalCheck(0, false), SDKRatC(600));
    EXPECT_STREQ(tags.pageSize.GetAsciiCheck(false), "Letter");
}

TEST_F(TestDriverTagsTest, ModificationsNarrowTheChoices) {
    tags.scanType.AddAllowedChoice(3);
    tags.scanType.AddAllowedChoice(4);
    EXPECT_EQ(tags.scanType.GetChoice()->GetCount(), 2);
    EXPECT_EQ(tags.scanType.GetLongCheck(0, false), 3);  // 0 is gone; the default moved
    tags.pageSize.AddExcludedChoice("Letter");
    tags.window.SetLong(0, 1);
    EXPECT_STREQ(tags.pageSize.GetAsciiCheck(false), "A4");
    tags.resolution.AddExcludedChoice(300);
    EXPECT_EQ(tags.resolution.GetChoice()->GetCount(), 550);
}

// Each tag finds its index tags in its own driver, so two open drivers never share a window.
TEST_F(TestDriverTagsTest, TwoDriversKeepTheirOwnWindows) {
    TagTestDriver otherDriver;
    TestDriverTags otherTags(&otherDriver);
    otherTags.RegisterWith(otherDriver);
    otherDriver.UseWindowTag(&otherTags.window);
    otherTags.SetUp();
    EXPECT_EQ(otherTags.resolution.GetIndexEntry(0).tag, &otherTags.window);
    EXPECT_EQ(tags.resolution.GetIndexEntry(0).tag, &tags.window);

    otherTags.window.SetLong(0, -1);
    otherTags.resolution.SetRational(0, 75);
    EXPECT_EQ(tags.resolution.GetRationalCheck(0, false), SDKRatC(300));
    tags.window.SetLong(0, -1);
    EXPECT_EQ(tags.resolution.GetRational(0), SDKRatC(300));
    EXPECT_EQ(otherTags.resolution.GetRational(0), SDKRatC(75));
}

}  // namespace
