// Blanks and control characters cut from the ends of a text, as the system's character types
// say, and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "helpers/TrimSpaces.h"

namespace {

struct TrimCase {
    const char* text;
    const char* right;  // after TrimRightSpaces
    const char* left;   // after TrimLeftSpaces
};

class TrimSpaces : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimSpaces, CutsOnlyTheEnds) {
    const TrimCase& c = GetParam();
    std::string right = c.text;
    EXPECT_EQ(TrimRightSpaces(right.data()), 0);
    EXPECT_STREQ(right.c_str(), c.right);
    std::string left = c.text;
    EXPECT_EQ(TrimLeftSpaces(left.data()), 0);
    EXPECT_STREQ(left.c_str(), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TrimSpaces,
    testing::Values(TrimCase{"   ", "", ""}, TrimCase{"", "", ""},
                    TrimCase{"A4 wide  ", "A4 wide", "A4 wide  "},
                    TrimCase{"  A4 wide", "  A4 wide", "A4 wide"},
                    // Tabs, line ends, other controls and the no-break space are cut too.
                    TrimCase{"\t\x01 name\r\n", "\t\x01 name", "name\r\n"},
                    TrimCase{"\xA0name\xA0", "\xA0name", "name\xA0"},
                    // Punctuation and letters of the code page stay.
                    TrimCase{". \xE9t\xE9 .", ". \xE9t\xE9 .", ". \xE9t\xE9 ."}));

TEST(TrimSpacesNull, ANullTextIsLeftAlone) {
    EXPECT_EQ(TrimRightSpaces(nullptr), 0);
    EXPECT_EQ(TrimLeftSpaces(nullptr), 0);
}

}  // namespace
