// The value types besides rationals: texts that own their copy and read "" for no text, choice
// items that copy their text, and the counted element arrays of a tag's value set (deep copies
// that keep rationals as stored, resizing that keeps the leading elements, and element access
// that refuses indexes outside the array).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "IsisDefinitions.h"
#include "tags/values/SDKAsciiChoiceItemC.h"
#include "tags/values/SDKLongC.h"
#include "tags/values/SDKRatC.h"
#include "tags/SDKTagVersionC.h"

namespace {

TEST(ValueTypes, TextOwnsItsCopy) {
    char source[] = "Letter";
    SDKAsciiC text(source);
    source[0] = 'X';
    EXPECT_STREQ(text, "Letter");

    SDKAsciiC copy(text);
    copy = "A4";
    EXPECT_STREQ(text, "Letter");
    EXPECT_STREQ(copy, "A4");

    // A text taken from the object's own copy survives the assignment.
    copy = static_cast<const char*>(copy);
    EXPECT_STREQ(copy, "A4");
    const SDKAsciiC& self = copy;
    copy = self;
    EXPECT_STREQ(copy, "A4");
}

TEST(ValueTypes, NoTextReadsEmptyAndCopiesAsNoText) {
    const SDKAsciiC none(nullptr);
    EXPECT_TRUE(none.IsNull());
    ASSERT_NE(static_cast<const char*>(none), nullptr);
    EXPECT_STREQ(none, "");
    const SDKAsciiC copy(none);
    EXPECT_TRUE(copy.IsNull());
    EXPECT_FALSE(SDKAsciiC("").IsNull());

    SDKAsciiC text("abc");
    text = static_cast<const char*>(nullptr);
    EXPECT_TRUE(text.IsNull());
}

TEST(ValueTypes, ChoiceItemCopiesTextValueAndExtra) {
    SDKAsciiChoiceItemC item("Feeder", 3, 9);
    SDKAsciiChoiceItemC copy = item;
    item.text = "Flatbed";
    EXPECT_STREQ(copy.text, "Feeder");
    EXPECT_EQ(copy.value, 3);
    EXPECT_EQ(copy.extra, 9);
    const SDKAsciiChoiceItemC bare;
    EXPECT_TRUE(bare.text.IsNull());
    EXPECT_EQ(bare.value, 0);
}

std::vector<LONG> ElementsOf(const SDKTagVersionC<SDKLongC>& version) {
    std::vector<LONG> elements;
    for (LONG index = 0; index < version.Count(); ++index) {
        elements.push_back(version[index]);
    }
    return elements;
}

TEST(ValueTypes, ResizeKeepsTheLeadingElements) {
    const struct {
        std::vector<LONG> before;
        LONG count;
        std::vector<LONG> after;
    } cases[] = {
        {{7}, 3, {7, 0, 0}},
        {{7, 8, 9}, 1, {7}},
        {{7, 8}, 0, {}},
        {{7, 8}, -4, {}},  // a negative count counts as 0
    };
    for (const auto& test : cases) {
        SDKTagVersionC<SDKLongC> version;
        version.Resize(static_cast<LONG>(test.before.size()));
        for (size_t index = 0; index < test.before.size(); ++index) {
            version[static_cast<LONG>(index)] = test.before[index];
        }
        version.Resize(test.count);
        EXPECT_EQ(ElementsOf(version), test.after);
    }
}

TEST(ValueTypes, ValueSetStartsWithOneDefaultElementAndCopiesDeeply) {
    SDKTagVersionC<SDKAsciiC> texts;
    ASSERT_EQ(texts.Count(), 1);
    EXPECT_TRUE(texts[0].IsNull());
    texts[0] = "abc";
    SDKTagVersionC<SDKAsciiC> copy(texts);
    texts[0] = "xyz";
    EXPECT_STREQ(copy[0], "abc");

    // Rationals are copied as stored, not normalised.
    SDKTagVersionC<SDKRatC> rationals;
    rationals[0] = SDKRatC(4, 8);
    SDKTagVersionC<SDKRatC> rationalCopy;
    rationalCopy = rationals;
    EXPECT_EQ(rationalCopy[0].Numerator(), 4);
    EXPECT_EQ(rationalCopy[0].Denominator(), 8);
}

TEST(ValueTypes, CheckedElementAccessRefusesOutsideIndexes) {
    SDKTagVersionC<SDKLongC> version;
    version.Resize(2);
    version.At(1) = 5;
    EXPECT_EQ(LONG{version.At(1)}, 5);
    for (LONG index : {2, -1, 0xFFFF}) {
        try {
            version.At(index);
            ADD_FAILURE() << "index " << index << " must be refused";
        } catch (LONG code) {
            EXPECT_EQ(code, PIX_ERR_PARAM);
        }
    }
}

}  // namespace
