// The Tovex's shading file name (the still-image connection's file, the device-number file of
// a driver not yet open, a name that does not fit its buffer) and the split of a shading line
// (one table of lengths).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "support/ParameterNames.h"

namespace {

class ShadingFile : public ModelTest {
protected:
    // <maker folder><module base name>, as the virtual scanner's path begins.
    static std::string Folder() {
        const std::string path = SDK_VobC::VirtualScannerPath();
        return path.substr(0, path.size() - std::string("\\QorVSTarsin.dll").size());
    }
};

TEST_F(ShadingFile, TheNameFollowsTheConnection) {
    TestVob& unopened = BuildVob();
    char name[MAX_PATH] = {};
    EXPECT_EQ(unopened.GetShadingFileName(name), name);
    EXPECT_EQ(std::string(name), Folder() + "\\Shading0.dat");
    TestVob& started = StartVob();
    EXPECT_EQ(started.GetShadingFileName(name), name);
    EXPECT_EQ(std::string(name), Folder() + "\\ShadingSTI.dat");
    EXPECT_EQ(started.GetShadingFileName(nullptr), nullptr);
}

TEST_F(ShadingFile, ANameThatDoesNotFitIsNoName) {
    TestVob& driver = StartVob();
    const std::string expected = Folder() + "\\ShadingSTI.dat";
    std::vector<char> buffer(expected.size() + 8, 'x');
    // Exactly the name and its terminator.
    EXPECT_EQ(driver.GetShadingFileName(buffer.data(), expected.size() + 1), buffer.data());
    EXPECT_EQ(std::string(buffer.data()), expected);
    // One character short, or too short for the folder: no name, and nothing past the size.
    for (const size_t size : {expected.size(), Folder().size(), size_t{4}}) {
        SCOPED_TRACE(size);
        std::fill(buffer.begin(), buffer.end(), 'x');
        EXPECT_EQ(driver.GetShadingFileName(buffer.data(), size), nullptr);
        EXPECT_EQ(buffer[0], '\0');
        for (size_t i = size; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 'x') << i;
    }
}

struct ShadingSplitCase {
    const char* title;
    std::string line;
    std::string split;
};

class ShadingSplit : public ShadingFile, public ::testing::WithParamInterface<ShadingSplitCase> {};

TEST_P(ShadingSplit, TheEvenBytesComeBeforeTheOddOnes) {
    const ShadingSplitCase& entry = GetParam();
    TestVob& driver = BuildVob();
    std::vector<BYTE> line = Bytes(entry.line);
    // A guard byte behind the line stays as it is.
    line.push_back(0xEE);
    driver.SplitShadingLine(line.data(), static_cast<LONG>(line.size() - 1));
    std::vector<BYTE> expected = Bytes(entry.split);
    expected.push_back(0xEE);
    EXPECT_EQ(line, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShadingSplit,
    ::testing::Values(ShadingSplitCase{"six bytes", "01 02 03 04 05 06", "01 03 05 02 04 06"},
                      ShadingSplitCase{"one pair", "0A 0B", "0A 0B"},
                      ShadingSplitCase{"odd length unchanged", "01 02 03 04 05", "01 02 03 04 05"},
                      ShadingSplitCase{"zero length unchanged", "", ""}),
    tovex::test::TitleName());

void PrintTo(const ShadingSplitCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

TEST_F(ShadingFile, ANegativeOrNullLineIsLeftAlone) {
    TestVob& driver = BuildVob();
    std::vector<BYTE> line = Bytes("01 02 03 04");
    driver.SplitShadingLine(line.data(), -4);
    driver.SplitShadingLine(nullptr, 4);
    EXPECT_EQ(line, Bytes("01 02 03 04"));
}

}  // namespace
