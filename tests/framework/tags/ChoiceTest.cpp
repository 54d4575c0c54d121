// The choice kinds: ranges (count, values by index, first/last/step codes, the 1201 values of a
// range without step, inverted ranges that still offer one value), explicit lists of longs and
// texts (index codes, text look-up), one-value choices and the kit's any-value choices, and the
// refusal of indexes and value kinds a choice does not hold.
#include <utility>
#include <vector>

#include "tags/TagTestSupport.h"
#include "tags/values/SDKChoiceAnyC.h"
#include "tags/values/SDKChoiceOneC.h"

namespace {

using Choice = TagTest;

// An index below the count yields minimum plus index times step. Without a step the range is cut
// into 1200 equal parts, so 0..100 has 1201 values, index 1 is 100/1200 = 1/12 and index 600 is
// 50. Three codes, each accepted as a negative or as its 16-bit form, sit beside the indexes: -1
// or 0xFFFF for the first value, -2 or 0xFFFE for the last, -3 or 0xFFFD for the step itself.
TEST_F(Choice, RangeCountsAndValues) {
    const struct {
        const char* what;
        SDKRatC minimum, maximum, step;
        LONG count;
        // The last-value code need not match the highest index: in 0..10 step 3, index 3 gives 9
        // while 0xFFFE gives the maximum, 10. In the inverted 10..0 the same code gives 10, the
        // one value on offer.
        std::vector<std::pair<LONG, SDKRatC>> values;
    } cases[] = {
        {"0..100 without step",
         0,
         100,
         0,
         1201,
         {{600, 50}, {1, SDKRatC(1, 12)}, {0xFFFF, 0}, {0xFFFE, 100}, {1200, 100}, {0xFFFD, 0}}},
        {"50..600 step 1",
         50,
         600,
         1,
         551,
         {{0xFFFF, 50}, {-1, 50}, {0xFFFE, 600}, {-2, 600}, {0xFFFD, 1}, {-3, 1}, {550, 600}}},
        {"0..10 step 3", 0, 10, 3, 4, {{0, 0}, {1, 3}, {2, 6}, {3, 9}, {0xFFFE, 10}}},
        {"1/2..3/2 step 1/4",
         SDKRatC(1, 2),
         SDKRatC(3, 2),
         SDKRatC(1, 4),
         5,
         {{0, SDKRatC(1, 2)}, {1, SDKRatC(3, 4)}, {2, 1}, {3, SDKRatC(5, 4)}, {4, SDKRatC(3, 2)}}},
        // Inverted, or stepping away from the maximum: the minimum alone, never a count below 1.
        {"10..0 step 1", 10, 0, 1, 1, {{0, 10}, {0xFFFF, 10}, {0xFFFE, 10}}},
        {"0..10 step -1", 0, 10, -1, 1, {{0, 0}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // The default of 7 lies outside some of these ranges, such as 50..600, and no check here
        // depends on it.
        SDKChoiceRangeC range(test.minimum, test.maximum, test.step, 7, 1, nullptr);
        EXPECT_EQ(range.GetCount(), test.count);
        EXPECT_EQ(range.GetFlags(), SDKChoiceFlagRange);
        EXPECT_TRUE(range.IsRange());
        for (const auto& [index, expected] : test.values) {
            EXPECT_EQ(range.GetRational(index), expected) << "index " << index;
            // A range answers in both kinds, and the long must be what ToLong makes of the same
            // rational, fractions included.
            EXPECT_EQ(LONG{range.GetLong(index)}, expected.ToLong()) << "index " << index;
        }
        // The count is the first index past the end, and -4 is the first negative beyond the three
        // codes.
        ExpectIsisError(PIX_ERR_PARAM, [&] { range.GetRational(test.count); });
        ExpectIsisError(PIX_ERR_PARAM, [&] { range.GetLong(-4); });
    }
}

TEST_F(Choice, RangeKeepsItsDefaultsAndHoldsNoText) {
    // The default 7/2 falls between two steps and is still kept as given; read as a long it
    // becomes 3, whatever the index.
    SDKChoiceRangeC gamma(0, 255, 1, SDKRatC(7, 2), 256, nullptr);
    EXPECT_EQ(gamma.GetRationalDefault(0), SDKRatC(7, 2));
    EXPECT_EQ(LONG{gamma.GetLongDefault(5)}, 3);
    EXPECT_EQ(gamma.GetDefaultCount(), 256);
    EXPECT_EQ(gamma.GetList(), nullptr);
    ExpectIsisError(PIX_ERR_PARAM, [&] { gamma.GetAscii(0); });
    ExpectIsisError(PIX_ERR_PARAM, [&] { gamma.FindAscii("1", nullptr); });
}

TEST_F(Choice, LongListResolvesFirstAndLastAndRefusesOtherIndexes) {
    const SDKLongC values[] = {100, 200, 300};
    SDKChoiceListLongC list(3, values, 200, nullptr);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetFlags(), SDKChoiceFlagList);
    EXPECT_FALSE(list.IsRange());
    // The choice holds the caller's pointer here, so the array has to outlive the choice. With
    // modifications it holds an array of its own instead.
    EXPECT_EQ(list.GetArray(), values);  // the creator's array, unmodified
    EXPECT_EQ(LONG{list.GetLongDefault(0)}, 200);
    EXPECT_EQ(list.GetDefaultCount(), 1);
    const std::pair<LONG, LONG> resolved[] = {
        {-1, 100}, {0xFFFF, 100}, {-2, 300}, {0xFFFE, 300}, {1, 200}};
    for (const auto& [index, expected] : resolved) {
        EXPECT_EQ(LONG{list.GetLong(index)}, expected) << "index " << index;
    }
    // A list has no step, so -3 and 0xFFFD are refused like any bad index; 3 is the count, and
    // 0x10000 lies just above the 16-bit codes.
    for (LONG refused : {-3, 0xFFFD, 3, -4, 0x10000}) {
        ExpectIsisError(PIX_ERR_PARAM, [&] { list.GetLong(refused); });
    }
    ExpectIsisError(PIX_ERR_PARAM, [&] { list.GetRational(0); });
    ExpectIsisError(PIX_ERR_PARAM, [&] { list.GetAscii(0); });

    // A null array is accepted when the count is zero and no modifications are passed, but then
    // even the first and last codes have nothing to resolve to.
    SDKChoiceListLongC empty(0, nullptr, 5, nullptr);
    EXPECT_EQ(empty.GetCount(), 0);
    ExpectIsisError(PIX_ERR_PARAM, [&] { empty.GetLong(-1); });
    ExpectIsisError(PIX_ERR_PARAM, [&] { empty.GetLong(-2); });
}

// A bad array is the creator's mistake and fails in the constructor with the software error,
// whereas a bad index from the caller gives the parameter error.
TEST_F(Choice, ListRefusesAMalformedArray) {
    const SDKLongC values[] = {1};
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { SDKChoiceListLongC(-1, values, 1, nullptr); });
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { SDKChoiceListLongC(2, nullptr, 1, nullptr); });
}

TEST_F(Choice, TextListAnswersTextsAndFindsItemsByExactText) {
    const SDKAsciiChoiceItemC items[] = {{"Letter", 10, 11}, {"A4", 20, 21}, {nullptr, 30, 31}};
    SDKChoiceListAsciiC list(3, items, items[1], nullptr);
    EXPECT_STREQ(list.GetAscii(0), "Letter");
    EXPECT_STREQ(list.GetAscii(-2), "");  // an item without text reads empty
    // Lengths include the terminating zero: six letters and one make 7. The default count follows
    // the same rule, 3 for "A4".
    EXPECT_EQ(list.GetAsciiLen(0), 7);
    EXPECT_STREQ(list.GetAsciiDefault(), "A4");
    EXPECT_EQ(list.GetDefaultCount(), 3);
    EXPECT_EQ(list.GetItem(1)->value, 20);
    ExpectIsisError(PIX_ERR_PARAM, [&] { list.GetLong(0); });
    ExpectIsisError(PIX_ERR_PARAM, [&] { list.GetItem(-3); });

    const struct {
        const char* text;
        LONG value;
        LONG extra;
    } lookUps[] = {{"A4", 20, 21}, {"Letter", 10, 11}, {"a4", 0, 0}, {"Legal", 0, 0}};
    for (const auto& test : lookUps) {
        // Starting at -1 shows that a miss writes 0 to the extra number rather than leaving it
        // alone. A miss therefore looks the same as an item whose two numbers are 0.
        LONG extra = -1;
        EXPECT_EQ(list.FindAscii(test.text, &extra), test.value) << test.text;
        EXPECT_EQ(extra, test.extra) << test.text;
    }
    EXPECT_EQ(list.FindAscii("A4", nullptr), 20);
}

TEST_F(Choice, OneValueChoicesIgnoreTheIndex) {
    SDKChoiceOneLongC one(7);
    EXPECT_EQ(one.GetCount(), 1);
    EXPECT_EQ(one.GetFlags(), SDKChoiceFlagList);
    EXPECT_EQ(LONG{one.GetLong(5)}, 7);
    EXPECT_EQ(LONG{one.GetLongDefault(-3)}, 7);
    // Only the index is ignored; a value of the wrong kind is still refused.
    ExpectIsisError(PIX_ERR_PARAM, [&] { one.GetRational(0); });

    EXPECT_EQ(SDKChoiceOneRatC(SDKRatC(1, 3)).GetRational(9), SDKRatC(1, 3));

    char text[] = "Front";
    SDKChoiceOneAsciiC oneText(text);
    text[0] = 'X';  // the choice keeps its own copy
    EXPECT_STREQ(oneText.GetAscii(3), "Front");
    EXPECT_STREQ(oneText.GetAsciiDefault(), "Front");
    EXPECT_EQ(oneText.GetDefaultCount(), 6);
}

TEST_F(Choice, KitChoicesReportTheTagsCurrentValue) {
    FixtureLongTag number(&driver, "Number");
    Adopt(number).SetLong(0, 42);
    // The value is set before the choice is fetched, so these checks do not tell whether a choice
    // already held follows a later change of the tag.
    SDKChoicePtrC choice = number.GetChoice();
    EXPECT_EQ(choice->GetCount(), 1);
    EXPECT_EQ(choice->GetFlags(), SDKChoiceFlagAny);
    EXPECT_EQ(LONG{choice->GetLong(5)}, 42);
    EXPECT_EQ(LONG{choice->GetLongDefault(0)}, 42);
    // A value of another kind is a dummy, not an error.
    EXPECT_EQ(choice->GetRational(0), SDKRatC(0, 1));
    EXPECT_STREQ(choice->GetAscii(0), "bad");

    FixtureAsciiTag name(&driver, "Name");
    Adopt(name).SetAscii("scan");
    SDKChoicePtrC textChoice = name.GetChoice();
    EXPECT_STREQ(textChoice->GetAscii(0), "scan");
    EXPECT_EQ(textChoice->GetAsciiLen(0), 5);
    EXPECT_STREQ(textChoice->GetAsciiDefault(), "scan");
    EXPECT_EQ(LONG{textChoice->GetLong(0)}, 0);
    // Look-up has no dummy answer: it fails even for the text the choice currently offers.
    ExpectIsisError(PIX_ERR_PARAM, [&] { textChoice->FindAscii("scan", nullptr); });

    FixtureRatTag scale(&driver, "Scale");
    Adopt(scale).SetRational(0, SDKRatC(3, 4));
    EXPECT_EQ(scale.GetChoice()->GetRational(2), SDKRatC(3, 4));
}

TEST_F(Choice, AnEmptyHolderFailsInsteadOfCrashing) {
    SDKChoicePtrC none;
    EXPECT_FALSE(none);
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { none->GetCount(); });
    // Assigning a raw pointer hands the object over to the holder, so the caller must not delete
    // it.
    none = new SDKChoiceOneLongC(1);
    none = new SDKChoiceOneLongC(2);  // the first one is deleted, not leaked
    EXPECT_EQ(LONG{none->GetLong(0)}, 2);
}

}  // namespace
