// The profile text format: sections, hexadecimal and decimal number lists, texts, comments and
// continuation lines, names compared without regard to case.
#include <gtest/gtest.h>

#include <climits>

#include "LLDProfileParser.h"

using tovex::lld::ParseProfile;
using tovex::lld::ProfileKey;
using tovex::lld::ProfileSection;

namespace {

// The only key of the only section of `text`.
ProfileKey OnlyKey(const std::string& text) {
    // The header is needed, because a key before any section is dropped.
    const std::vector<ProfileSection> sections = ParseProfile("[S]\n" + text);
    EXPECT_EQ(sections.size(), 1u);
    // Returns an empty key, so that the caller's checks fail without indexing a missing element.
    // The ASSERT macros cannot serve here, as they need a function that returns void.
    if (sections.empty() || sections[0].keys.size() != 1) {
        ADD_FAILURE() << "expected one key in: " << text;
        return {};
    }
    return sections[0].keys[0];
}

}  // namespace

TEST(ProfileParser, NumberListsInBothBases) {
    struct Case {
        const char* line;
        const char* name;
        std::vector<std::int32_t> numbers;
    };
    // A trailing x or X on the name selects hexadecimal and is cut from the stored name. In a
    // decimal list 1A is 1 * 10 + 10 = 20, and leading zeros do not mean octal. An item left empty
    // counts as 0, also after a final comma, and numbers too large for 32 bits stop at the limits.
    const Case cases[] = {
        {"Window=0,0,10224,14032", "Window", {0, 0, 10224, 14032}},
        {"Window=0,0,10224,14032 ; left, top, width, length", "Window", {0, 0, 10224, 14032}},
        {"Regx=03,93,a2,1F", "Reg", {3, 0x93, 0xA2, 0x1F}},
        {"RegX=ff", "Reg", {255}},
        {"DarkShadingx=-100,000,F000", "DarkShading", {-0x100, 0, 0xF000}},
        {"Offset=-5, 7 ,  9", "Offset", {-5, 7, 9}},
        // Letters A-F are digits in decimal numbers too.
        {"Odd=1A,b", "Odd", {20, 11}},
        // Whatever follows a number up to the next comma is skipped.
        {"Version=0080xyz?,2", "Version", {80, 2}},
        {"Empty=1,,2,", "Empty", {1, 0, 2, 0}},
        {"Slash=4,5/comment", "Slash", {4, 5}},
        {"Huge=99999999999,-99999999999", "Huge", {INT_MAX, INT_MIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ProfileKey key = OnlyKey(c.line);
        EXPECT_EQ(key.name, c.name);
        EXPECT_FALSE(key.isText);
        EXPECT_EQ(key.numbers, c.numbers);
    }
}

TEST(ProfileParser, TextValues) {
    struct Case {
        const char* text;
        const char* value;
    };
    // Commas stay part of a text, and blanks at both ends go. A semicolon starts a comment but a
    // slash does not, unlike in a number list, so paths survive. A backslash joins the next line
    // directly, with nothing put between.
    const Case cases[] = {
        {"Include=Common, Speed1\n", "Common, Speed1"},
        {"Include=Common \t ; trailing blanks and a comment go\n", "Common"},
        {"Path=a/b\n", "a/b"},
        {"Include=Common,\\ rest of this line is skipped\nSpeed2G\n", "Common,Speed2G"},
        {"Name=  leading blanks go\n", "leading blanks go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ProfileKey key = OnlyKey(c.text);
        EXPECT_TRUE(key.isText);
        EXPECT_EQ(key.text, c.value);
    }
}

TEST(ProfileParser, ContinuedListIsOneKey) {
    // The hexadecimal base set by the first line holds for the continued ones: 30 is read as 0x30.
    // The comma before a backslash adds no empty item, so three lines give eight numbers, and both
    // line endings are accepted.
    const std::vector<ProfileSection> sections = ParseProfile(
        "[Common]\r\n"
        "Regx=00,15,01,20,\\\r\n"
        "      02,30,\\ anything here is skipped\n"
        "      03,40\n"
        "Next=1\n");
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_EQ(sections[0].keys.size(), 2u);
    EXPECT_EQ(sections[0].keys[0].numbers,
              (std::vector<std::int32_t>{0, 0x15, 1, 0x20, 2, 0x30, 3, 0x40}));
    EXPECT_EQ(sections[0].keys[1].name, "Next");
}

TEST(ProfileParser, SectionsAndStrayLines) {
    const std::vector<ProfileSection> sections = ParseProfile(
        "Orphan=1\n"  // before any section: dropped
        "; a comment\n"
        "/ another comment\n"
        "[First]\n"
        "A=1\n"
        "[Broken\n"  // no "]": the line is dropped, keys stay in [First]
        "B=2\n"
        "not a key\n"
        "Blank =3\n"  // the blank belongs to the name
        "[Second] trailing\n"
        "C=4\n");
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, "First");
    // A, B and "Blank ": the line without an equals sign adds no key.
    ASSERT_EQ(sections[0].keys.size(), 3u);
    EXPECT_EQ(sections[0].keys[1].name, "B");
    EXPECT_EQ(sections[0].keys[2].name, "Blank ");
    // The lookup ignores case but not blanks, so the name without its trailing blank is not found.
    EXPECT_EQ(sections[0].Find("Blank"), nullptr);
    EXPECT_EQ(sections[1].name, "Second");
    ASSERT_EQ(sections[1].keys.size(), 1u);
    EXPECT_EQ(sections[1].keys[0].Number(0), 4);
}

TEST(ProfileParser, NamesCompareWithoutCase) {
    const std::vector<ProfileSection> sections = ParseProfile("[S]\nRegx=10,01\n");
    ASSERT_EQ(sections.size(), 1u);
    for (const char* name : {"Reg", "reg", "REG"}) {
        const ProfileKey* key = sections[0].Find(name);
        ASSERT_NE(key, nullptr) << name;
        EXPECT_EQ(key->numbers, (std::vector<std::int32_t>{0x10, 1}));
    }
    // The x was only a mark for the base; the key must be looked up without it.
    EXPECT_EQ(sections[0].Find("Regx"), nullptr);
}

TEST(ProfileParser, MissingValuesReadAsFallback) {
    const ProfileKey key = OnlyKey("Pair=7,8\n");
    // Indices count from 0, so 1 is the last value present. Past the end the caller's fallback is
    // returned, or 0 where none is given.
    EXPECT_EQ(key.Number(1), 8);
    EXPECT_EQ(key.Number(2), 0);
    EXPECT_EQ(key.Number(5, -1), -1);
}
