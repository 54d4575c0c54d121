// The blank-skip thresholds: the slider level's dot-count threshold, and QorScanParam.dat in the
// maker's shared folder over the model's thresholds, where a key that is missing, is not a
// number of its range or is cut short keeps the model's value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "MakerDriverTestSupport.h"
#include "runtime/ModuleBaseName.h"
#include "scanflow/BlankSkipParameters.h"
#include "support/ParameterNames.h"
#include "tovex/paths.h"

namespace {

struct DotThresholdCase {
    const char* title;
    LONG level;
    // The threshold that level 100 must reach.
    LONG productMaximum;
    LONG threshold;
};

void PrintTo(const DotThresholdCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class DotThreshold : public ::testing::TestWithParam<DotThresholdCase> {};

// Up to level 50 the threshold is 25 times the level, which makes 1250 at the turn. Above it the
// rest of the way to the product's limit is shared evenly over 50 levels. Level 75 of 40087: 1250
// + 25 * 38837 / 50 = 20668.5, cut to 20668.
TEST_P(DotThreshold, RisesByTwentyFiveALevelThenEvenlyToTheProductsLimit) {
    EXPECT_EQ(BlankSkipDotThreshold(GetParam().level, GetParam().productMaximum),
              GetParam().threshold);
}

// With the largest limit, the step above level 50 multiplied by the remaining distance exceeds 32
// bits before the division, so the result is right only if the product is formed in a wider type.
// With a limit of 250 the distance is -1000 and the threshold falls from 1250 to 250. Levels are
// clamped first: 250 gives the value of 100, and -7 that of 0.
INSTANTIATE_TEST_SUITE_P(
    Levels, DotThreshold,
    ::testing::Values(DotThresholdCase{"level 0", 0, 40087, 0},
                      DotThresholdCase{"level 49", 49, 40087, 1225},
                      DotThresholdCase{"level 50", 50, 40087, 1250},
                      DotThresholdCase{"level 75 truncated", 75, 40087, 20668},
                      DotThresholdCase{"level 100 the products limit", 100, 40087, 40087},
                      DotThresholdCase{"the largest limit at 100", 100, 0x7FFFFFFF, 0x7FFFFFFF},
                      DotThresholdCase{"a limit below 1250 falls", 100, 250, 250},
                      DotThresholdCase{"above 100 counts as 100", 250, 40087, 40087},
                      DotThresholdCase{"below 0 counts as 0", -7, 40087, 0}),
    tovex::test::TitleName());

// What the file holds, and what differs afterwards from the Varkon Tovex's thresholds.
struct FileCase {
    const char* title;
    // The lines below the section header; the test writes the header itself.
    std::string body;
    // Edits copies of the model's values into what the driver should hold. Whatever it leaves
    // alone is thereby expected to be unchanged.
    std::function<void(BlankSkipThresholds&, LevelCapability&)> expected;
};

void PrintTo(const FileCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// In the order minimum, maximum, default and step.
const LevelCapability ModelLevel{0, 100, 10, 1};

// Writes the keys first to last, each with its index plus one, so a value that ends up in the
// wrong entry is noticed.
std::string Plus(int first, int last) {
    std::string lines;
    for (int index = first; index <= last; ++index)
        lines +=
            "BlankSkipPlus_" + std::to_string(index) + "=" + std::to_string(index + 1) + "\r\n";
    return lines;
}

class ThresholdsFile : public MakerDriverTest, public ::testing::WithParamInterface<FileCase> {
protected:
    // The section is named after the running module, here the test program itself, so the name is
    // asked for at run time and not written out.
    static std::string Section() {
        char name[MAX_PATH] = {};
        SDKGetModuleBaseName(name, sizeof name);
        return std::string(name) + "_BlankSkip";
    }

    // The file in the shared folder, named in the registry as the installer names it.
    static void WriteFile(const std::string& body) {
        SetMachineString("SOFTWARE\\Varkon Electronics Inc.\\Shared Files", nullptr,
                         kTestSharedFolder);
        // The driver looks for a Windows path; this is the place on the host that stands for it.
        const auto path =
            tovex::platform::HostPath(std::string(kTestSharedFolder) + "\\QorScanParam.dat");
        // A fatal failure leaves only this function. The calling test goes on without a file and
        // then fails in its own comparisons.
        ASSERT_TRUE(path.has_value());
        // The stream creates the file but not its folders, so these come first.
        std::filesystem::create_directories(path->parent_path());
        // Binary mode keeps the line ends as given. The temporary stream is closed at the end of
        // the statement, so the file is complete before the driver reads it.
        std::ofstream(*path, std::ios::binary) << body;
    }

    // The driver with the model's thresholds, then the file read.
    TestMakerDriver& ReadWithModelDefaults() {
        TestMakerDriver& read = Build();
        // Both defaults have to be in place before the read, which replaces single values in them
        // and leaves the others standing.
        read.m_Caps.m_BlankSkipThresholds = TovexBlankSkipThresholds();
        read.m_Caps.m_BlankSkipLevel = ModelLevel;
        // The result is 1 with or without a file, so it does not tell whether anything was taken
        // over; the tests compare the values for that.
        EXPECT_EQ(read.ReadBlankSkipParameters(), 1);
        return read;
    }
};

TEST_P(ThresholdsFile, ReplacesOnlyTheValuesItHoldsInTheirRange) {
    WriteFile("[" + Section() + "]\r\n" + GetParam().body);
    TestMakerDriver& read = ReadWithModelDefaults();
    // Starts from the same defaults as the driver, so each case has to name only its differences.
    BlankSkipThresholds thresholds = TovexBlankSkipThresholds();
    LevelCapability level = ModelLevel;
    GetParam().expected(thresholds, level);
    const BlankSkipThresholds& got = read.BlankSkipThresholdValues();
    EXPECT_EQ(got.lMaxLimitDotCount, thresholds.lMaxLimitDotCount);
    EXPECT_EQ(got.lProductMaxLimitDotCount, thresholds.lProductMaxLimitDotCount);
    EXPECT_EQ(got.lTurningPoint, thresholds.lTurningPoint);
    EXPECT_EQ(got.lTurningPointDotCount, thresholds.lTurningPointDotCount);
    EXPECT_EQ(got.lPlusLength, thresholds.lPlusLength);
    // Compares the whole table, so an entry written beyond the given length shows up too.
    EXPECT_EQ(got.dBlankSkipPlus, thresholds.dBlankSkipPlus);
    EXPECT_EQ(read.m_Caps.m_BlankSkipLevel.lMin, level.lMin);
    EXPECT_EQ(read.m_Caps.m_BlankSkipLevel.lMax, level.lMax);
    EXPECT_EQ(read.m_Caps.m_BlankSkipLevel.lDefault, level.lDefault);
    // No case sets a step, so the model's 1 must survive even where the other three level values
    // are replaced.
    EXPECT_EQ(read.m_Caps.m_BlankSkipLevel.lStep, 1);
}

// A number counts only if the entire text is one: 12x, 1.5.2 and 0x10 are refused, not read up to
// the first bad character, and nan and inf are refused as well. The sign is judged by key: -3 is a
// turning point, but -5 is no product limit. For length, a 1 with 252 zeros (253 characters) is
// read, while one with 253 zeros is not.
INSTANTIATE_TEST_SUITE_P(
    Files, ThresholdsFile,
    ::testing::Values(
        FileCase{"an empty section keeps the models thresholds", "",
                 [](BlankSkipThresholds&, LevelCapability&) {}},
        FileCase{"every key read",
                 "MaxLimitDotCount=5000\r\nProductMaxLimitDotCount= 9000 \r\nMax=90\r\nMin=5\r\n"
                 "Default=+20\r\nTurningPoint=-3\r\nTurningPointDotCount=77\r\n"
                 "BlankSkipPlusLength=2\r\nBlankSkipPlus_0=250\r\nBlankSkipPlus_1=-0.25\r\n",
                 [](BlankSkipThresholds& thresholds, LevelCapability& level) {
                     // The file of this case also has blanks around 9000 and a plus sign before
                     // 20; both numbers are still read.
                     thresholds.lMaxLimitDotCount = 5000;
                     thresholds.lProductMaxLimitDotCount = 9000;
                     thresholds.lTurningPoint = -3;
                     thresholds.lTurningPointDotCount = 77;
                     thresholds.lPlusLength = 2;
                     thresholds.dBlankSkipPlus[0] = 250;
                     thresholds.dBlankSkipPlus[1] = -0.25;
                     // The three keys fill minimum, maximum and default; the 1 is the model's
                     // step.
                     level = {5, 90, 20, 1};
                 }},
        FileCase{"one value of length 1 changes the first entry only",
                 "BlankSkipPlusLength=1\r\nBlankSkipPlus_0=300\r\nBlankSkipPlus_1=7\r\n",
                 [](BlankSkipThresholds& thresholds, LevelCapability&) {
                     // The file also holds BlankSkipPlus_1=7, but a length of 1 ends the reading
                     // after entry 0, so entry 1 keeps the model's value.
                     thresholds.lPlusLength = 1;
                     thresholds.dBlankSkipPlus[0] = 300;
                 }},
        FileCase{"a length of 25 reads twenty values", "BlankSkipPlusLength=25\r\n" + Plus(0, 24),
                 [](BlankSkipThresholds& thresholds, LevelCapability&) {
                     // The length is cut to 20 and stored that way; the file's entries 20 to 24
                     // are not read.
                     thresholds.lPlusLength = 20;
                     for (int index = 0; index < 20; ++index)
                         thresholds.dBlankSkipPlus[static_cast<size_t>(index)] = index + 1;
                 }},
        FileCase{"words and part numbers keep the models values",
                 "MaxLimitDotCount=many\r\nProductMaxLimitDotCount=12x\r\nTurningPoint=\r\n"
                 "BlankSkipPlusLength=two\r\nBlankSkipPlus_0=abc\r\nBlankSkipPlus_1=nan\r\n"
                 "BlankSkipPlus_2=inf\r\nBlankSkipPlus_3=1.5.2\r\nBlankSkipPlus_4=0x10\r\n",
                 [](BlankSkipThresholds&, LevelCapability&) {}},
        FileCase{"huge and negative values keep the models values",
                 "MaxLimitDotCount=99999999999\r\nProductMaxLimitDotCount=-5\r\n"
                 "TurningPointDotCount=-2147483649\r\nBlankSkipPlusLength=-1\r\n"
                 "BlankSkipPlus_0=1e999\r\n",
                 [](BlankSkipThresholds&, LevelCapability&) {}},
        FileCase{"a level range that does not hold its default is not taken",
                 "Max=150\r\nMin=0\r\nDefault=10\r\n",
                 [](BlankSkipThresholds&, LevelCapability&) {}},
        FileCase{"a level range of inverted ends is not taken", "Max=20\r\nMin=30\r\n",
                 [](BlankSkipThresholds&, LevelCapability&) {}},
        FileCase{
            "a value that fills its buffer is cut and not read",
            "BlankSkipPlusLength=1\r\nBlankSkipPlus_0=1" + std::string(253, '0') + "\r\n",
            [](BlankSkipThresholds& thresholds, LevelCapability&) { thresholds.lPlusLength = 1; }},
        FileCase{"the largest values that fit are read",
                 "MaxLimitDotCount=2147483647\r\nTurningPoint=-2147483648\r\n"
                 "BlankSkipPlus_0=1" +
                     std::string(252, '0') + "\r\n",
                 [](BlankSkipThresholds& thresholds, LevelCapability&) {
                     thresholds.lMaxLimitDotCount = 2147483647;
                     // Written as a subtraction because 2147483648 does not fit a 32-bit integer,
                     // so the lowest value cannot be written as one negated literal of that type.
                     thresholds.lTurningPoint = -2147483647 - 1;
                     // This file gives no length, so the model's own decides how many entries are
                     // read, and entry 0 is among them.
                     thresholds.dBlankSkipPlus[0] = 1e252;
                 }}),
    tovex::test::TitleName());

using ThresholdsFileAbsent = ThresholdsFile;

// Without the file, or without the registry's shared folder (the program files' folder is then
// looked in), the model's thresholds stay.
TEST_F(ThresholdsFileAbsent, LeavesTheModelsThresholds) {
    // The alias makes these plain TEST_F tests of a parameterised fixture. GetParam must not be
    // called in them, since they have no parameter.
    TestMakerDriver& read = ReadWithModelDefaults();
    EXPECT_EQ(read.BlankSkipThresholdValues().lMaxLimitDotCount, 1931188);
    EXPECT_EQ(read.BlankSkipThresholdValues().lProductMaxLimitDotCount, 40087);
    EXPECT_EQ(read.BlankSkipThresholdValues().dBlankSkipPlus[11], 1.1);
    // Now the registry names the folder, but the file is still missing from it. The second read on
    // the same driver must change nothing either.
    SetMachineString("SOFTWARE\\Varkon Electronics Inc.\\Shared Files", nullptr, kTestSharedFolder);
    EXPECT_EQ(read.ReadBlankSkipParameters(), 1);
    EXPECT_EQ(read.BlankSkipThresholdValues().lPlusLength, 14);
    EXPECT_EQ(read.m_Caps.m_BlankSkipLevel.lDefault, 10);
}

// Another section of the file is not the driver's.
TEST_F(ThresholdsFileAbsent, ReadsOnlyTheDriversOwnSection) {
    // The foreign section comes first and holds a key the driver knows. Reading without regard to
    // sections would give a dot count of 5 in place of the model's 1931188, while the 6 shows that
    // the driver's own section was found behind it.
    WriteFile("[Other_BlankSkip]\r\nMaxLimitDotCount=5\r\n[" + Section() +
              "]\r\nProductMaxLimitDotCount=6\r\n");
    TestMakerDriver& read = ReadWithModelDefaults();
    EXPECT_EQ(read.BlankSkipThresholdValues().lMaxLimitDotCount, 1931188);
    EXPECT_EQ(read.BlankSkipThresholdValues().lProductMaxLimitDotCount, 6);
}

}  // namespace
