// The host program's table of tag names against the maker's driver's own member list: every
// numbered tag the driver offers is known by its name, both ways, whatever the case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "DriverMemberList.h"
#include "TagNames.h"

namespace {

struct Member {
    const char* name;
    WORD id;
};

#define TOVEX_MEMBER_ROW(position, name, base, kind, id, numbering, setters, panel, saveable, \
                         behaviour)                                                           \
    Member{#name, TOVEX_DRIVER_MEMBER_NUMBER(id, name)},
constexpr Member kMembers[] = {TOVEX_DRIVER_MEMBERS(TOVEX_MEMBER_ROW)};
#undef TOVEX_MEMBER_ROW

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
    return text;
}

TEST(TagNames, EveryNumberedTagOfTheDriverHasItsName) {
    int numbered = 0;
    for (const Member& member : kMembers) {
        if (member.id == 0) {
            continue;  // reached by name only
        }
        ++numbered;
        SCOPED_TRACE(member.name);
        EXPECT_EQ(TagNameOf(member.id), member.name);
        EXPECT_EQ(TagIdOf(member.name), member.id);
        EXPECT_EQ(TagIdOf(Lower(member.name)), member.id);
    }
    EXPECT_GT(numbered, 100);
    EXPECT_EQ(TagIdOf("ScannerConnected"), WORD{0x1728});
    EXPECT_EQ(TagIdOf("0x1728"), WORD{0x1728});
    EXPECT_EQ(TagIdOf("NoSuchTag"), std::nullopt);
    EXPECT_EQ(TagNameOf(0x7FFF), "");
}

}  // namespace
