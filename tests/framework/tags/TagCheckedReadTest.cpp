// Checked reads and writes: a stored value comes back within the tag's current choices (the
// nearest step of a range, a tie going up, the range's ends; a value a list does not hold reads
// as the list's default, whatever the list's order), disabled tags answer their disabled value
// and ignore writes unless the driver sets many tags at once, the scan thread reads through the
// driver read, and defaults fill as many elements as the choice has defaults.
#include <vector>

#include "tags/TagTestSupport.h"

namespace {

using CheckedRead = TagTest;

// The steps count from the minimum: 112 is 12 above the step at 100 and 13 below 125, so it reads
// 100, while 113 reads 125. Of the steps 575 and 600, 590 is nearer to 600. With a step that is 0
// in whole numbers, values inside the range stay as they are.
TEST_F(CheckedRead, LongRangeGivesTheNearestStep) {
    const struct {
        SDKRatC minimum, maximum, step;
        LONG stored;
        LONG read;
    } cases[] = {
        {50, 600, 25, 112, 100},
        {50, 600, 25, 113, 125},
        {50, 600, 25, 40, 50},
        {50, 600, 25, 650, 600},
        {50, 600, 25, 590, 600},
        {50, 600, 25, 137, 125},
        {0, 10, 3, 10, 10},  // the maximum, though not a step point
        {0, 10, 3, 4, 3},
        {0, 10, 3, 5, 6},
        {0, 100, SDKRatC(1, 2), 37, 37},  // the step reads as 0 in whole numbers
        {0, 100, 0, 37, 37},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << test.minimum.ToLong() << ".." << test.maximum.ToLong() << " step "
                     << test.step.ToDouble() << ", stored " << test.stored);
        // A new tag for each case, so no choice or stored value carries over to the next one.
        FixtureLongTag tag(&driver, "Ranged");
        tag.behaviour.makeChoice = [&test](auto&) {
            return new SDKChoiceRangeC(test.minimum, test.maximum, test.step, test.minimum, 1,
                                       nullptr);
        };
        tag.Initialize();  // no index tags: no need to register
        tag.SetLong(0, test.stored);
        EXPECT_EQ(tag.GetLongCheck(0, false), test.read);
        // The check works on the answer only. A stored 650 reads as 600 but remains 650, so a
        // later change of choices can bring it back.
        EXPECT_EQ(tag.GetLong(0), test.stored);  // the stored value stays
    }
}

// Unlike a range, a list does not move to a neighbour: 250 lies between 200 and 300 and reads as
// the default. The default itself need not be in the list, as the cases with {7} and default 9
// show.
TEST_F(CheckedRead, LongListKeepsHeldValuesAndDefaultsTheRest) {
    const struct {
        std::vector<LONG> list;
        LONG defaultValue;
        LONG stored;
        LONG read;
    } cases[] = {
        {{100, 200, 300, 400}, 300, 250, 300},
        {{100, 200, 300, 400}, 300, 200, 200},
        {{100, 200, 300, 400}, 300, 400, 400},
        {{300, 400, 200, 100}, 300, 100, 100},  // found by the full search
        {{300, 400, 200, 100}, 300, 250, 300},
        {{7}, 9, 7, 7},
        {{7}, 9, 8, 9},
        {{}, 5, 3, 5},  // an empty list reads no element
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << test.stored);
        // Stands outside the lambda and before the tag, because the choice receives a pointer to
        // these elements.
        std::vector<SDKLongC> elements(test.list.begin(), test.list.end());
        FixtureLongTag tag(&driver, "Listed");
        tag.behaviour.makeChoice = [&](auto&) {
            return new SDKChoiceListLongC(static_cast<LONG>(elements.size()), elements.data(),
                                          test.defaultValue, nullptr);
        };
        tag.Initialize();  // no index tags: no need to register
        tag.SetLong(0, test.stored);
        EXPECT_EQ(tag.GetLongCheck(0, false), test.read);
    }
}

TEST_F(CheckedRead, LongRangeListedByModificationsChecksAsAList) {
    FixtureLongTag tag(&driver, "Modified");
    tag.behaviour.makeChoice = [](auto& self) {
        // Passing the tag's own modifications, where the other tests pass nullptr, is what lets
        // the exclusion below affect the choice.
        return new SDKChoiceRangeC(50, 600, 1, 300, 1, self.GetChoiceModifications());
    };
    Adopt(tag);
    // With one value excluded the range behaves as a list: 40 is not raised to the minimum 50 but
    // reads as the default 300, just like the excluded 100 itself.
    tag.AddExcludedChoice(100);
    const struct {
        LONG stored;
        LONG read;
    } cases[] = {{100, 300}, {101, 101}, {40, 300}, {600, 600}};
    for (const auto& test : cases) {
        tag.SetLong(0, test.stored);
        EXPECT_EQ(tag.GetLongCheck(0, false), test.read) << test.stored;
    }
}

// The value 13/8 lies halfway between 3/2 and 7/4, and the tie goes up. Below and above the range,
// 1/4 and 11 read as its ends. List values match by value and not by fields, so 2/4 is found as
// 1/2, while 1/3 gives the default 3/4.
TEST_F(CheckedRead, RationalRangeAndList) {
    const SDKRatC listed[] = {SDKRatC(1, 2), SDKRatC(3, 4)};
    const struct {
        bool list;
        SDKRatC stored;
        SDKRatC read;
    } cases[] = {
        // (13/8 - 1/2 + 1/8) / (1/4) = 5 steps: 1/2 + 5/4 = 7/4.
        {false, SDKRatC(13, 8), SDKRatC(7, 4)},
        {false, SDKRatC(1, 4), SDKRatC(1, 2)},
        {false, 11, 10},
        {true, SDKRatC(2, 4), SDKRatC(1, 2)},
        {true, SDKRatC(1, 3), SDKRatC(3, 4)},
    };
    for (const auto& test : cases) {
        FixtureRatTag tag(&driver, "Scale");
        // The return type is spelled out because the two branches return pointers to different
        // classes, from which a lambda cannot deduce one type.
        tag.behaviour.makeChoice = [&](auto&) -> SDKChoiceBaseC* {
            if (test.list) {
                return new SDKChoiceListRatC(2, listed, listed[1], nullptr);
            }
            return new SDKChoiceRangeC(SDKRatC(1, 2), 10, SDKRatC(1, 4), 1, 1, nullptr);
        };
        tag.Initialize();  // no index tags: no need to register
        tag.SetRational(0, test.stored);
        EXPECT_EQ(tag.GetRationalCheck(0, false), test.read)
            << test.stored.Numerator() << "/" << test.stored.Denominator();
    }
}

TEST_F(CheckedRead, TextOutsideTheListReadsTheDefaultInTheTagsOwnBuffer) {
    const SDKAsciiChoiceItemC sizes[] = {{"Letter"}, {"A4"}};
    const SDKAsciiChoiceItemC sources[] = {{"Feeder"}, {"Flatbed"}};
    FixtureAsciiTag size(&driver, "Size");
    size.behaviour.makeChoice = [&](auto&) {
        return new SDKChoiceListAsciiC(2, sizes, sizes[0], nullptr);
    };
    FixtureAsciiTag source(&driver, "Source");
    source.behaviour.makeChoice = [&](auto&) {
        return new SDKChoiceListAsciiC(2, sources, sources[1], nullptr);
    };
    Adopt(size).SetAscii("A4");
    EXPECT_STREQ(size.GetAsciiCheck(false), "A4");
    size.SetAscii("Legal");
    Adopt(source).SetAscii("a4");
    // Both pointers are taken before either is compared. If the tags shared one buffer, the second
    // read would replace the first text and both would show "Flatbed".
    const char* sizeRead = size.GetAsciiCheck(false);
    const char* sourceRead = source.GetAsciiCheck(false);
    EXPECT_STREQ(sizeRead, "Letter");  // still valid after the other tag's read
    EXPECT_STREQ(sourceRead, "Flatbed");
    EXPECT_STREQ(size.GetAscii(), "Legal");

    FixtureAsciiTag free(&driver, "Free");  // any text
    Adopt(free).SetAscii("anything");
    EXPECT_STREQ(free.GetAsciiCheck(false), "anything");
}

// The values are stored while the tags are enabled. Once disabled, checked reads give a fixed
// answer and checked writes are dropped without an error; the unchecked getters still show what is
// stored.
TEST_F(CheckedRead, DisabledTagsAnswerTheirDisabledValueUnlessBulkSetting) {
    FixtureLongTag number(&driver, "Number");
    FixtureRatTag scale(&driver, "Scale");
    FixtureAsciiTag text(&driver, "Text");
    Adopt(number).SetLong(0, 5);
    Adopt(scale).SetRational(0, SDKRatC(5, 2));
    Adopt(text).SetAscii("kept");
    number.behaviour.enabled = false;
    scale.behaviour.enabled = false;
    text.behaviour.enabled = false;

    EXPECT_EQ(number.GetLongCheck(0, false), 0);
    EXPECT_EQ(scale.GetRationalCheck(0, false), SDKRatC(0, 1));
    EXPECT_STREQ(text.GetAsciiCheck(false), "bad; called SDKTagAsciiC::GetDisabledValue");
    EXPECT_EQ(LONG{number.GetDisabledChoice()->GetLong(0)}, 0);
    number.SetLongCheck(0, 6);
    scale.SetRationalCheck(0, 6);
    text.SetAsciiCheck("changed");
    EXPECT_EQ(number.GetLong(0), 5);
    EXPECT_EQ(scale.GetRational(0), SDKRatC(5, 2));
    EXPECT_STREQ(text.GetAscii(), "kept");

    driver.SetBulkSetting(true);
    // The tags are still disabled here. The bulk flag alone makes the checked read return the
    // stored 5 and lets the following writes through.
    EXPECT_EQ(number.GetLongCheck(0, false), 5);
    number.SetLongCheck(0, 6);
    scale.SetRationalCheck(0, 6);
    text.SetAsciiCheck("changed");
    driver.SetBulkSetting(false);
    EXPECT_EQ(number.GetLong(0), 6);
    EXPECT_EQ(scale.GetRational(0), SDKRatC(6, 1));
    EXPECT_STREQ(text.GetAscii(), "changed");
}

// The stored 4 reads as 5, the nearest step, on both routes, so going through the driver read does
// not bypass the check. The second read comes after EndScan and leaves the counter at 1.
TEST_F(CheckedRead, ScanThreadReadsThroughTheDriverRead) {
    FixtureLongTag tag(&driver, "Scanned");
    tag.behaviour.makeChoice = [](auto&) { return new SDKChoiceRangeC(0, 10, 5, 0, 1, nullptr); };
    Adopt(tag).SetLong(0, 4);
    driver.BecomeScanThread(true);
    EXPECT_EQ(tag.GetLongCheck(0, false), 5);
    EXPECT_EQ(tag.behaviour.driverReads, 1);
    driver.EndScan();
    EXPECT_EQ(tag.GetLongCheck(0, false), 5);
    EXPECT_EQ(tag.behaviour.driverReads, 1);
}

TEST_F(CheckedRead, DefaultsFillAsManyElementsAsTheChoiceHasDefaults) {
    FixtureRatTag curve(&driver, "Curve");
    curve.behaviour.makeChoice = [](auto&) {
        // The default 3/2 is not a step of this range, and it is stored as given for all four
        // elements. The checked reads' rounding does not apply to defaults.
        return new SDKChoiceRangeC(0, 255, 1, SDKRatC(3, 2), 4, nullptr);
    };
    Adopt(curve).SetDefault();
    // An assertion that ends the test, because element 3 read next exists only if the length is 4.
    ASSERT_EQ(curve.GetLength(), 4);
    EXPECT_EQ(curve.GetRational(3), SDKRatC(3, 2));
    EXPECT_EQ(curve.GetDefaultLength(), 4);
    EXPECT_EQ(curve.GetRationalDefault(-1), SDKRatC(3, 2));

    const SDKAsciiChoiceItemC sizes[] = {{"Letter"}, {"A4"}};
    FixtureAsciiTag size(&driver, "Size");
    size.behaviour.makeChoice = [&](auto&) {
        return new SDKChoiceListAsciiC(2, sizes, sizes[1], nullptr);
    };
    Adopt(size).SetLength(2);
    size.SetDefault();
    EXPECT_STREQ(size.GetAscii(), "A4");
    char buffer[3] = {};
    size.GetAsciiDefault(sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "A4");
    // The size includes the terminating null, so 2 leaves room for one character and the text is
    // cut to "A". The 3 used before just fits "A4".
    size.GetAsciiDefault(2, buffer);
    EXPECT_STREQ(buffer, "A");
    // The size would be large enough; the null buffer alone is what gets refused.
    ExpectIsisError(PIX_ERR_PARAM, [&] { size.GetAsciiDefault(4, nullptr); });
}

}  // namespace
