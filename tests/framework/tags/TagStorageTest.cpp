// The typed tags' storage: element numbers checked against the current value set, lengths per
// value set, saved values that cover every window, the scan thread's working copy that leaves
// the live values alone, and the reading forms of each typed tag.
#include <thread>

#include "tags/TagTestSupport.h"

namespace {

using TagStorage = TagTest;

TEST_F(TagStorage, ElementsOutsideTheValueSetAreRefused) {
    FixtureLongTag tag(&driver, "Elements");
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { tag.GetLong(0); });  // before set-up
    Adopt(tag).SetLength(2);
    tag.SetLong(1, 5);
    EXPECT_EQ(tag.GetLong(1), 5);
    for (LONG element : {2, -1, 0xFFFF}) {
        ExpectIsisError(PIX_ERR_PARAM, [&] { tag.GetLong(element); });
        ExpectIsisError(PIX_ERR_PARAM, [&] { tag.SetLong(element, 1); });
    }
    ExpectIsisError(PIX_ERR_PARAM, [&] { tag.SetLength(-1); });
    EXPECT_EQ(tag.GetLength(), 2);
}

TEST_F(TagStorage, LengthsBelongToTheCurrentValueSet) {
    FixtureLongTag table(&driver, "Table");
    table.behaviour.indexTagNames = {"Window"};
    Adopt(table);
    SetWindow(1);
    table.SetLength(3);
    EXPECT_EQ(table.SetLongAll(8), 3);
    EXPECT_EQ(table.GetLong(2), 8);
    SetWindow(-1);
    EXPECT_EQ(table.GetLength(), 1);
    EXPECT_EQ(table.GetLong(0), 0);

    // A text's length is its text's; SetLength counts elements and leaves the text.
    FixtureAsciiTag text(&driver, "Text");
    Adopt(text).SetAscii("abc");
    EXPECT_EQ(text.GetLength(), 4);
    text.SetLength(3);
    EXPECT_STREQ(text.GetAscii(), "abc");
    EXPECT_EQ(text.GetLength(), 4);
    text.SetAscii(nullptr);
    EXPECT_STREQ(text.GetAscii(), "");
}

// Assigning a number to a long tag sets every element of its current value set, unchecked.
TEST_F(TagStorage, AssigningALongSetsEveryElement) {
    FixtureLongTag tag(&driver, "Counter");
    Adopt(tag).SetLength(3);
    tag.SetLong(1, 5);
    SDKTagLongC& counter = tag;
    EXPECT_EQ(&(counter = 0), &counter);
    for (LONG element = 0; element < 3; ++element) {
        EXPECT_EQ(tag.GetLong(element), 0);
    }
    counter = -7;
    EXPECT_EQ(tag.GetLong(2), -7);
    EXPECT_EQ(static_cast<LONG>(counter), -7);
}

TEST_F(TagStorage, SavedValuesCoverEveryWindow) {
    FixtureLongTag tag(&driver, "Saved");
    tag.behaviour.indexTagNames = {"Window"};
    Adopt(tag);
    auto setAll = [&](LONG base) {
        for (LONG side : {-1, 0, 1}) {
            SetWindow(side);
            tag.SetLong(0, base + side);
        }
    };
    auto valueOf = [&](LONG side) {
        SetWindow(side);
        return tag.GetLong(0);
    };
    setAll(10);
    tag.SaveValue();
    setAll(20);
    tag.SaveValue();
    setAll(30);
    tag.FlushValue();  // drops the values of 20
    EXPECT_EQ(valueOf(1), 31);
    tag.RestoreValue();
    for (LONG side : {-1, 0, 1}) {
        EXPECT_EQ(valueOf(side), 10 + side);
    }
    ExpectIsisError(PIX_ERR_PARAM, [&] { tag.RestoreValue(); });
    ExpectIsisError(PIX_ERR_PARAM, [&] { tag.FlushValue(); });
}

TEST_F(TagStorage, ScanThreadWorksOnASnapshot) {
    FixtureLongTag tag(&driver, "Snapshot");
    Adopt(tag).SetLong(0, 5);
    tag.CreateCopy();
    driver.BecomeScanThread(true);
    tag.SetLong(0, 7);
    EXPECT_EQ(tag.GetLong(0), 7);
    tag.SaveValue();
    EXPECT_EQ(tag.GetSavedCount(), 1);
    LONG seenByApplication = 0;
    std::thread application([&] { seenByApplication = tag.GetLong(0); });
    application.join();
    EXPECT_EQ(seenByApplication, 5);

    // A second copy replaces the first with a fresh snapshot of the live values.
    tag.CreateCopy();
    EXPECT_EQ(tag.GetLong(0), 5);
    EXPECT_EQ(tag.GetSavedCount(), 0);
    driver.EndScan();
    EXPECT_EQ(tag.GetSavedCount(), 0);  // the live values' stack was never touched
    tag.DeleteCopy();
    EXPECT_FALSE(tag.HasWorkingCopy());
    EXPECT_EQ(tag.GetLong(0), 5);

    // A scan thread id without a running scan (a page-loaded check) reads the live values.
    tag.CreateCopy();
    driver.BecomeScanThread(false);
    tag.SetLong(0, 9);
    driver.BecomeScanThread(true);
    EXPECT_EQ(tag.GetLong(0), 5);
    driver.EndScan();
    EXPECT_EQ(tag.GetLong(0), 9);
    tag.DeleteCopy();
}

TEST_F(TagStorage, InitializeAgainStartsAfresh) {
    FixtureLongTag tag(&driver, "Again");
    tag.behaviour.indexTagNames = {"Window"};
    Adopt(tag).SetLong(0, 3);
    tag.SaveValue();
    tag.Initialize();
    EXPECT_EQ(tag.GetIndexMax(), 3);  // not multiplied again
    EXPECT_EQ(tag.GetLong(0), 0);
    ExpectIsisError(PIX_ERR_PARAM, [&] { tag.RestoreValue(); });
}

TEST_F(TagStorage, TypedTagsReadTheirOwnWay) {
    FixtureLongTag number(&driver, "Number");
    Adopt(number).SetLength(2);
    number.SetValueNoCheck(DWORD{0xFFFFFFFF});
    EXPECT_EQ(number.GetLong(1), -1);
    number.SetValueNoCheck(12);
    EXPECT_EQ(LONG{number}, 12);
    EXPECT_EQ(number.GetType(), SDKTagTypeLong);

    FixtureRatTag scale(&driver, "Scale");
    Adopt(scale).SetRational(0, SDKRatC(7, 2));
    EXPECT_EQ(LONG{scale}, 3);
    EXPECT_EQ(SDKRatC{scale}, SDKRatC(7, 2));
    LONG numerator = 0;
    LONG denominator = 0;
    scale.GetRationalCopy(numerator, denominator);
    EXPECT_EQ(numerator, 7);
    EXPECT_EQ(denominator, 2);
    scale.SetLong(0, 3);  // a long is stored as value/1
    EXPECT_EQ(scale.GetRational(0), SDKRatC(3, 1));
    EXPECT_EQ(scale.GetLong(0), 1);  // reading it as a long is the kit's default
    EXPECT_EQ(scale.GetType(), SDKTagTypeRational);

    FixtureAsciiTag name(&driver, "Name");
    Adopt(name).SetAscii("scanner");
    EXPECT_STREQ(static_cast<const char*>(name), "scanner");
    EXPECT_EQ(name.GetType(), SDKTagTypeAscii);
}

}  // namespace
