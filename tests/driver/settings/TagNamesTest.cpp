// The maker's tag names: the driver's own table of 104 pairs (searched in its order), cut to
// the caller's buffer; other numbers go to the log library's constant names, which answer -1
// without the library and leave the buffer alone.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "MakerDriverTestSupport.h"
#include "MakerInstallation.h"
#include "settings/names/MakerTagNames.h"

namespace {

using TagNames = MakerDriverTest;

TEST_F(TagNames, TheTableHoldsEachNumberOnceInItsOwnOrder) {
    ASSERT_EQ(MakerTagNameCount, 104u);
    std::set<DWORD> numbers;
    for (size_t index = 0; index < MakerTagNameCount; ++index) {
        EXPECT_TRUE(numbers.insert(MakerTagNames[index].number).second);
    }
    EXPECT_EQ(MakerTagNames[0].number, 0x0700u);
    EXPECT_EQ(MakerTagNames[26].number, 0x1062u);  // between 0x071d and 0x071e
    EXPECT_EQ(MakerTagNames[103].number, 0x0879u);
    EXPECT_STREQ(FindMakerTagName(0x085C), "TAG_QOR_INTERNAL_MANUALFEED");
    EXPECT_EQ(FindMakerTagName(0x072F), nullptr);
}

TEST_F(TagNames, ANameIsCutToTheBuffer) {
    TestMakerDriver& maker = Build();
    // TAG_ZQ_JOBSEPHISTORY has 20 characters.
    EXPECT_EQ(maker.GetTagName(0x0853, nullptr, 0, 0), 21);
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(maker.GetTagName(0x0853, buffer, 10, 0), 9);
    EXPECT_STREQ(buffer, "TAG_ZQ_JO");
    EXPECT_EQ(buffer[10], 'x');
    EXPECT_EQ(maker.GetTagName(0x0853, buffer, sizeof buffer, 0), 20);
    EXPECT_STREQ(buffer, "TAG_ZQ_JOBSEPHISTORY");
    EXPECT_EQ(maker.GetTagName(0x1062, buffer, sizeof buffer, 0), 26);
    EXPECT_STREQ(buffer, "TAG_QOR_FILTER_CROP_METHOD");
}

TEST_F(TagNames, ABufferOfNoCharactersIsNotWritten) {
    TestMakerDriver& maker = Build();
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(maker.GetTagName(0x0853, buffer, 0, 0), 0);
    EXPECT_EQ(maker.GetTagName(0x0853, buffer, -5, 0), 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
}

TEST_F(TagNames, OtherNumbersWithoutTheLogLibraryAnswerMinusOne) {
    TestMakerDriver& maker = Build();
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(maker.GetTagName(0x072F, buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(maker.GetTagName(0x072F, nullptr, 0, 0), -1);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
}

TEST_F(TagNames, OtherNumbersGoToTheLogLibrary) {
    InstallShared("qorpanel.dll", "qorpanel.dll");
    TestMakerDriver& maker = Build();
    char buffer[32] = {};
    const std::string expected = "TagAutoSizeMedthod";
    EXPECT_EQ(maker.GetTagName(0x072F, buffer, sizeof buffer, 0),
              static_cast<int>(expected.size()));
    EXPECT_EQ(buffer, expected);
    // A number the library does not know either.
    EXPECT_LT(maker.GetTagName(0x7ABC, buffer, sizeof buffer, 0), 0);
    // The driver's own table still comes first.
    EXPECT_EQ(maker.GetTagName(0x0853, nullptr, 0, 0), 21);
}

}  // namespace
