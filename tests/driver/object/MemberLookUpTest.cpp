// Finding the driver's tag members: by name in any case at any time; by ISIS number only once
// the driver has read the numbers (the connection tags at the open, every other at the start),
// the two conditional numbers only when the model's capabilities offer the function, and a
// member reached by name only never by 0. Unknown names and numbers find nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "MakerDriverTestSupport.h"

namespace {

// The members with these two numbers exist in every driver built here and can be found by name,
// but their numbers depend on the capabilities; the last test covers them.
constexpr WORD ManualTimeoutNumber = 0x06A6;
constexpr WORD Group3OptionsNumber = 0x0124;

using MemberLookUp = MakerDriverTest;

// The cast to unsigned char matters, since the character functions are undefined for a negative
// char. The parameter's type also selects the plain one-argument form of std::tolower and
// std::toupper.
std::string Cased(const char* name, int (*change)(int)) {
    std::string text = name;
    for (char& letter : text) {
        letter = static_cast<char>(change(static_cast<unsigned char>(letter)));
    }
    return text;
}

// Every other letter changed to upper case.
std::string Mixed(const char* name) {
    // The change starts with the first letter and the letters between keep their case, so "Window"
    // becomes "WiNdOw".
    std::string text = name;
    for (size_t index = 0; index < text.size(); index += 2) {
        text[index] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[index])));
    }
    return text;
}

// The driver is built but neither opened nor started, so the names must work before any number is
// read. The tag list and the member table run in parallel: the same position means the same member
// in both.
TEST_F(MemberLookUp, EveryNameInAnyCaseFindsItsMember) {
    Build();
    const auto& list = driver->TagList();
    for (size_t position = 0; position < DriverMemberCount; ++position) {
        const char* name = DriverMembers[position].name;
        SCOPED_TRACE(name);
        SDKTagBaseC* member = list[position].tag;
        EXPECT_EQ(driver->FindTagByName(name), member);
        EXPECT_EQ(driver->FindTagByName(Cased(name, std::tolower).c_str()), member);
        EXPECT_EQ(driver->FindTagByName(Cased(name, std::toupper).c_str()), member);
        EXPECT_EQ(driver->GetTagByName(Mixed(name).c_str()), member);
    }
    // Fixed positions tie two names to their places without going through the table.
    EXPECT_EQ(driver->FindTagByName("QORSCANORIENTATION"), list[103].tag);
    EXPECT_EQ(driver->FindTagByName("qordeskew"), list[184].tag);
}

// The three stages are checked on one driver, in the order in which an application reaches them:
// after the build no number is known, after the open those of the connection tags, after the start
// all the fixed ones. At each stage FindTag answers an unknown number with null, while GetTag
// raises PIX_ERR_NOTAG.
TEST_F(MemberLookUp, NumbersAreKnownOnlyOnceTheDriverReadsThem) {
    Build();
    for (const DriverMemberRow& row : DriverMembers) {
        if (row.number != 0) {
            EXPECT_EQ(driver->FindTag(row.number), nullptr) << row.name;
        }
    }
    ExpectIsisFailure(PIX_ERR_NOTAG, [this] { driver->GetTag(0x0600); });

    // The open reads the numbers of the connection tags (Rescan has none).
    driver->ApplicationOpen();
    const auto& list = driver->TagList();
    for (const DriverMemberRow& row : DriverMembers) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        // Every other numbered member must still be unknown here, so a number read too early fails
        // the test as well.
        const bool connection = name == "Configurations" || name == "Config_1" ||
                                name == "ScannerID" || name == "DefaultPageSize";
        if (row.number != 0) {
            EXPECT_EQ(driver->FindTag(row.number), connection ? list[row.position].tag : nullptr);
        }
    }

    // The start reads every other number.
    driver->ApplicationStart();
    for (const DriverMemberRow& row : DriverMembers) {
        // Conditional numbers are left out, because whether they are found depends on the model.
        if (row.number != 0 && row.numberRule == NumberRule::Fixed) {
            EXPECT_EQ(driver->FindTag(row.number), list[row.position].tag) << row.name;
            EXPECT_EQ(driver->GetTag(row.number), list[row.position].tag) << row.name;
            EXPECT_EQ(list[row.position].tag->GetTagID(), row.number) << row.name;
        }
    }
}

// Members without a number keep the ID 0 even after the start, so a plain comparison of IDs would
// match one of them. The lookup of 0 is therefore tried both before the numbers are read and
// afterwards.
TEST_F(MemberLookUp, AMemberReachedByNameOnlyIsNeverFoundByZero) {
    Build();
    EXPECT_EQ(driver->FindTag(0), nullptr);
    ExpectIsisFailure(PIX_ERR_NOTAG, [this] { driver->GetTag(0); });
    driver->ApplicationOpen();
    driver->ApplicationStart();
    EXPECT_EQ(driver->FindTag(0), nullptr);
    ExpectIsisFailure(PIX_ERR_NOTAG, [this] { driver->GetTag(0); });
    for (const DriverMemberRow& row : DriverMembers) {
        if (row.number == 0) {
            EXPECT_EQ(driver->TagList()[row.position].tag->GetTagID(), 0) << row.name;
        }
    }
}

// An empty or null name is answered with null, not with an error, so a caller of FindTagByName
// needn't check it first.
TEST_F(MemberLookUp, UnknownNamesAndNumbersFindNothing) {
    Start();
    EXPECT_EQ(driver->FindTagByName("NoSuchSetting"), nullptr);
    EXPECT_EQ(driver->FindTagByName(""), nullptr);
    EXPECT_EQ(driver->FindTagByName(nullptr), nullptr);
    ExpectIsisFailure(PIX_ERR_NOTAG, [this] { driver->GetTagByName("NoSuchSetting"); });
    EXPECT_EQ(driver->FindTag(0x7777), nullptr);
    ExpectIsisFailure(PIX_ERR_NOTAG, [this] { driver->GetTag(0x7777); });
    // Only the low 16 bits of a number count.
    EXPECT_EQ(driver->FindTag(0x10000 | 0x0600), driver->FindTagByName("Configurations"));
}

struct ConditionalCase {
    const char* description;
    std::vector<SDKCapabilityPair> capabilities;
    bool manualTimeout;
    bool group3Options;
};

// The two values for key 11100 differ in the bit 0x10000 alone, so that bit decides about the
// manual time-out. For Group 3, 0x3 and 0x5 share their lowest bit and each adds one more, and
// either is enough, under different keys.
TEST_F(MemberLookUp, ConditionalNumbersFollowTheCapabilities) {
    const ConditionalCase cases[] = {
        {"this model: no manual time-out, no Group 3", {}, false, false},
        {"manual feed with a time-out", {{11100, 0x1DCBD}}, true, false},
        {"manual feed without a time-out", {{11100, 0x0DCBD}}, false, false},
        {"Group 3 one-dimensional for bitonal", {{1004, 0x3}}, false, true},
        {"Group 3 two-dimensional for colour", {{1204, 0x5}}, false, true},
        {"both", {{11100, 0x1DCBD}, {1104, 0x7}}, true, true},
    };
    for (const ConditionalCase& test : cases) {
        SCOPED_TRACE(test.description);
        Start(TestModel(test.capabilities));
        // The lookup by name succeeds whatever the model offers, which gives the member to compare
        // with. A member whose function isn't offered reports the ID 0 and can't be found by its
        // number.
        SDKTagBaseC* manualTimeout = driver->FindTagByName("ManualTimeout");
        SDKTagBaseC* group3Options = driver->FindTagByName("Group3Options");
        EXPECT_EQ(driver->FindTag(ManualTimeoutNumber),
                  test.manualTimeout ? manualTimeout : nullptr);
        EXPECT_EQ(manualTimeout->GetTagID(), test.manualTimeout ? ManualTimeoutNumber : 0);
        EXPECT_EQ(driver->FindTag(Group3OptionsNumber),
                  test.group3Options ? group3Options : nullptr);
        EXPECT_EQ(group3Options->GetTagID(), test.group3Options ? Group3OptionsNumber : 0);
        // Each case closes and releases its driver, so the next one starts with a fresh driver and
        // its own capabilities.
        driver->ApplicationClose();
        driver.reset();
    }
}

}  // namespace
