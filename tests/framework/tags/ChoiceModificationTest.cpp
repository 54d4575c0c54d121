// Choice modification: the application's excluded and allowed values (sets in which 1/2 and
// 2/4 are one value and texts compare exactly), how a list or range keeps only the admitted
// values, never ends empty (the middle value stays), moves a default that did not survive, and
// turns a range into a list unless it has 64000 values or more; and how a tag collects the
// modifications it hands to its choices.
#include <iterator>
#include <vector>

#include "tags/TagTestSupport.h"

namespace {

using ChoiceModification = TagTest;

std::vector<LONG> LongsOf(SDKChoiceBaseC& choice) {
    std::vector<LONG> values;
    for (LONG index = 0; index < choice.GetCount(); ++index) {
        values.push_back(choice.GetLong(index));
    }
    return values;
}

TEST(ChoiceModificationLists, HoldEachValueOnce) {
    CNodeList<SDKRatC> list;
    list.Add(SDKRatC(1, 2));
    list.Add(SDKRatC(2, 4));  // the same value
    list.Add(3);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHead()->GetValue(), SDKRatC(3));  // newest first
    EXPECT_TRUE(list.Contains(SDKRatC(50, 100)));
    list.Remove(SDKRatC(1, 2));
    EXPECT_FALSE(list.Contains(SDKRatC(1, 2)));
    EXPECT_EQ(list.GetCount(), 1);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());

    CNodeList<SDKAsciiChoiceItemC> texts;
    texts.Add(SDKAsciiChoiceItemC("A4", 1, 2));
    EXPECT_TRUE(texts.Contains(SDKAsciiChoiceItemC("A4", 9, 9)));  // numbers do not count
    EXPECT_FALSE(texts.Contains(SDKAsciiChoiceItemC("a4")));
    texts.Add(SDKAsciiChoiceItemC(nullptr));
    EXPECT_TRUE(texts.Contains(SDKAsciiChoiceItemC("")));  // no text is the empty text
}

TEST_F(ChoiceModification, LongListKeepsTheAdmittedValues) {
    const SDKLongC values[] = {100, 200, 300};
    const struct {
        const char* what;
        std::vector<LONG> excluded;
        std::vector<LONG> allowed;
        std::vector<LONG> kept;
        LONG defaultValue;
    } cases[] = {
        {"no modifications in the lists", {}, {}, {100, 200, 300}, 200},
        {"200 excluded", {200}, {}, {100, 300}, 100},
        {"only 400 allowed", {}, {400}, {200}, 200},  // nothing survives: the middle value
        {"100 and 300 allowed, 300 excluded", {300}, {100, 300}, {100}, 100},
        {"everything excluded", {100, 200, 300}, {}, {200}, 200},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        CNodeListManager<SDKRatC> modifications;
        for (LONG value : test.excluded) {
            modifications.AddExcluded(value);
        }
        for (LONG value : test.allowed) {
            modifications.AddAllowed(value);
        }
        SDKChoiceListLongC list(3, values, 200, &modifications);
        EXPECT_EQ(LongsOf(list), test.kept);
        EXPECT_EQ(LONG{list.GetLongDefault(0)}, test.defaultValue);
        EXPECT_NE(list.GetArray(), values);  // the survivors belong to the choice
    }
}

TEST_F(ChoiceModification, RationalAndTextListsCompareAsTheListsDo) {
    const SDKRatC rationals[] = {SDKRatC(1, 4), SDKRatC(2, 4), SDKRatC(3, 4)};
    CNodeListManager<SDKRatC> rationalModifications;
    rationalModifications.AddExcluded(SDKRatC(1, 2));
    SDKChoiceListRatC rationalList(3, rationals, SDKRatC(2, 4), &rationalModifications);
    ASSERT_EQ(rationalList.GetCount(), 2);
    EXPECT_EQ(rationalList.GetRational(1), SDKRatC(3, 4));
    EXPECT_EQ(rationalList.GetRationalDefault(0), SDKRatC(1, 4));

    const SDKAsciiChoiceItemC items[] = {{"Letter", 1, 0}, {"A4", 2, 0}, {"Legal", 3, 0}};
    // Excluded by text alone, whatever the item's value; letter case counts.
    const struct {
        const char* excluded;
        LONG count;
        const char* defaultText;
        LONG valueOfA4;
    } cases[] = {{"A4", 2, "Letter", 0}, {"a4", 3, "A4", 2}, {"Letter", 2, "A4", 2}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.excluded);
        CNodeListManager<SDKAsciiChoiceItemC> modifications;
        modifications.AddExcluded(SDKAsciiChoiceItemC(test.excluded, 77, 0));
        SDKChoiceListAsciiC list(3, items, items[1], &modifications);
        EXPECT_EQ(list.GetCount(), test.count);
        EXPECT_STREQ(list.GetAsciiDefault(), test.defaultText);
        EXPECT_EQ(list.FindAscii("A4", nullptr), test.valueOfA4);
    }
}

TEST_F(ChoiceModification, ModifiedRangeBecomesAListBelow64000Values) {
    const struct {
        const char* what;
        SDKRatC maximum;
        std::vector<LONG> excluded;
        LONG flags;
        LONG count;
        LONG defaultValue;
    } cases[] = {
        {"empty lists", 600, {}, SDKChoiceFlagList, 551, 300},
        {"default excluded", 600, {300, 50}, SDKChoiceFlagList, 549, 51},
        {"63999 values", 63998, {300}, SDKChoiceFlagList, 63998, 0},
        {"64000 values stay a range", 63999, {300}, SDKChoiceFlagRange, 64000, 300},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        CNodeListManager<SDKRatC> modifications;
        for (LONG value : test.excluded) {
            modifications.AddExcluded(value);
        }
        const SDKRatC minimum = test.maximum == 600 ? 50 : 0;
        SDKChoiceRangeC range(minimum, test.maximum, 1, 300, 1, &modifications);
        EXPECT_EQ(range.GetFlags(), test.flags);
        EXPECT_EQ(range.GetCount(), test.count);
        EXPECT_EQ(LONG{range.GetLongDefault(0)}, test.defaultValue);
        EXPECT_TRUE(range.IsRange());
        EXPECT_EQ(range.GetList() != nullptr, test.flags == SDKChoiceFlagList);
    }
}

TEST_F(ChoiceModification, RangeWithFractionalStepsIsFilteredValueByValue) {
    CNodeListManager<SDKRatC> modifications;
    modifications.AddAllowed(SDKRatC(3, 4));
    modifications.AddAllowed(SDKRatC(10, 8));
    SDKChoiceRangeC range(SDKRatC(1, 2), SDKRatC(3, 2), SDKRatC(1, 4), 1, 1, &modifications);
    ASSERT_EQ(range.GetCount(), 2);
    EXPECT_EQ(range.GetRational(0), SDKRatC(3, 4));
    EXPECT_EQ(range.GetRational(-2), SDKRatC(5, 4));
    EXPECT_EQ(range.GetRationalDefault(0), SDKRatC(3, 4));
    // A listed range answers the step code like any list.
    ExpectIsisError(PIX_ERR_PARAM, [&] { range.GetRational(0xFFFD); });
}

TEST_F(ChoiceModification, NothingToOfferIsASoftwareError) {
    CNodeListManager<SDKRatC> modifications;
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { SDKChoiceListLongC(0, nullptr, 0, &modifications); });
    CNodeListManager<SDKAsciiChoiceItemC> textModifications;
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] {
        SDKChoiceListAsciiC(0, nullptr, SDKAsciiChoiceItemC(), &textModifications);
    });
}

// The application's messages in turn: allow 200, exclude 200 too, clear the allowed values,
// take 200 off the excluded values.
TEST_F(ChoiceModification, TagCollectsModificationsForItsChoices) {
    const SDKLongC values[] = {100, 200, 300};
    FixtureLongTag tag(&driver, "Listed");
    tag.behaviour.makeChoice = [&values](ConfigurableTag<SDKTagLongC>& self) {
        return new SDKChoiceListLongC(3, values, 300, self.GetChoiceModifications());
    };
    Adopt(tag);
    EXPECT_EQ(tag.GetChoiceModifications(), nullptr);
    const struct {
        void (*modify)(SDKTagLongC&);
        std::vector<LONG> kept;
        LONG defaultValue;
    } steps[] = {
        {[](SDKTagLongC& t) { t.AddAllowedChoice(200); }, {200}, 200},
        {[](SDKTagLongC& t) { t.AddExcludedChoice(200); }, {200}, 200},
        {[](SDKTagLongC& t) { t.ClearAllowedChoices(); }, {100, 300}, 300},
        {[](SDKTagLongC& t) { t.RemoveExcludedChoice(200); }, {100, 200, 300}, 300},
        {[](SDKTagLongC& t) { t.AddExcludedChoice(300); }, {100, 200}, 100},
        {[](SDKTagLongC& t) { t.ClearExcludedChoices(); }, {100, 200, 300}, 300},
    };
    for (size_t step = 0; step < std::size(steps); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        steps[step].modify(tag);
        SDKChoicePtrC choice = tag.GetChoice();
        EXPECT_EQ(LongsOf(*choice.Get()), steps[step].kept);
        EXPECT_EQ(LONG{choice->GetLongDefault(0)}, steps[step].defaultValue);
    }
}

// A first modification, even one that clears, gives the tag its lists; from then on its ranges
// are offered as lists.
TEST_F(ChoiceModification, ClearingCreatesTheListsAndListsTheRanges) {
    FixtureRatTag tag(&driver, "Ranged");
    tag.behaviour.makeChoice = [](ConfigurableTag<SDKTagRatC>& self) {
        return new SDKChoiceRangeC(50, 600, 1, 300, 1, self.GetChoiceModifications());
    };
    Adopt(tag);
    EXPECT_EQ(tag.GetChoice()->GetFlags(), SDKChoiceFlagRange);
    tag.ClearAllowedChoices();
    ASSERT_NE(tag.GetChoiceModifications(), nullptr);
    EXPECT_EQ(tag.GetChoice()->GetFlags(), SDKChoiceFlagList);
    EXPECT_EQ(tag.GetChoice()->GetCount(), 551);

    // Rationals are held normalised, so 3/6 removes what 1/2 added.
    tag.AddExcludedChoice(SDKRatC(100, 1));
    tag.AddAllowedChoice(SDKRatC(1, 2));
    tag.RemoveAllowedChoice(SDKRatC(3, 6));
    EXPECT_EQ(tag.GetChoice()->GetCount(), 550);

    FixtureAsciiTag text(&driver, "Named");
    Adopt(text);
    ExpectIsisError(PIX_ERR_PARAM, [&] { text.AddExcludedChoice(nullptr); });
    text.AddExcludedChoice("A4");
    EXPECT_TRUE(text.GetChoiceModifications()->IsExcluded(SDKAsciiChoiceItemC("A4")));
}

}  // namespace
