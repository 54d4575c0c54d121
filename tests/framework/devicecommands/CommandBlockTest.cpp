// Command blocks: fields lie back to back with their defaults, numbers are big-endian and cut to
// their width, bit fields touch only their mask's bits, an invalid mask makes a dead field and a
// warning that names the block, and the dump writes one line per field with four bytes to a
// line.
#include <fstream>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "devicecommands/SDKCmdC.h"
#include "debuglog/SDKDebugLogC.h"
#include "support/HelperProcess.h"

namespace {

// The example block: 12 00 00 00 24 00.
class ExampleBlock : public SDKCmdC {
public:
    ExampleBlock()
        : SDKCmdC(
              "ExampleBlock",
              {SDKCmdFieldC::Byte("OpCode", 0x12), SDKCmdFieldC::BitField(),
               SDKCmdFieldC::Bits("EVPD", 0x01), SDKCmdFieldC::Bits("LUN", 0xE0),
               SDKCmdFieldC::Byte("PageCode"), SDKCmdFieldC::Raw("reserved_1", 1),
               SDKCmdFieldC::Byte("AllocationLength", 36), SDKCmdFieldC::Raw("reserved_2", 1)}) {}
    SDKCmdFieldC& OpCode() { return Field(0); }
    SDKCmdFieldC& EVPD() { return Field(2); }
    SDKCmdFieldC& LUN() { return Field(3); }
    SDKCmdFieldC& AllocationLength() { return Field(6); }
};

class NumberBlock : public SDKCmdC {
public:
    NumberBlock()
        : SDKCmdC("NumberBlock",
                  {SDKCmdFieldC::Word("Word", 0x0102), SDKCmdFieldC::Triple("Triple", 0x030405),
                   SDKCmdFieldC::Dword("Dword", 0x06070809)}) {}
    SDKCmdFieldC& Word() { return Field(0); }
    SDKCmdFieldC& Triple() { return Field(1); }
    SDKCmdFieldC& Dword() { return Field(2); }
};

class BadMaskBlock : public SDKCmdC {
public:
    BadMaskBlock()
        : SDKCmdC("BadMaskBlock", {SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("Odd", 0x05, 1),
                                   SDKCmdFieldC::Bits("Good", 0x08, 1)}) {}
    SDKCmdFieldC& Odd() { return Field(1); }
    SDKCmdFieldC& Good() { return Field(2); }
};

const BYTE VendorBytes[] = {'T', 'o', 'v', '%', 0x01, 'x'};

class RawBlock : public SDKCmdC {
public:
    RawBlock() : SDKCmdC("RawBlock", {SDKCmdFieldC::Raw("Vendor", 6, VendorBytes)}) {}
};

std::vector<BYTE> Bytes(const SDKCmdC& block) {
    return std::vector<BYTE>(block.GetBuffer(), block.GetBuffer() + block.GetSize());
}

TEST(CommandBlocks, StartWithTheirDefaultsBackToBack) {
    ExampleBlock block;
    EXPECT_EQ(block.GetSize(), 6);
    EXPECT_STREQ(block.GetName(), "ExampleBlock");
    EXPECT_EQ(block.InitializeResult(), 0);
    EXPECT_EQ(Bytes(block), (std::vector<BYTE>{0x12, 0, 0, 0, 0x24, 0}));
    EXPECT_EQ(block.FindField("AllocationLength"), &block.AllocationLength());
    EXPECT_EQ(block.FindField("allocationlength"), nullptr);
    EXPECT_EQ(block.GetFields()[8].GetKind(), SDKCmdFieldC::EndOfFields);

    NumberBlock numbers;
    EXPECT_EQ(Bytes(numbers), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(numbers.Dword().GetDword(), 0x06070809u);
}

TEST(CommandBlocks, NumbersAreBigEndianAndCutToTheirWidth) {
    NumberBlock block;
    block.Triple().SetTriple(0x123456);
    EXPECT_EQ(Bytes(block)[2], 0x12);
    EXPECT_EQ(Bytes(block)[3], 0x34);
    EXPECT_EQ(Bytes(block)[4], 0x56);
    block.Triple().SetTriple(0xAB123456);
    EXPECT_EQ(block.Triple().GetTriple(), 0x123456u);
    block.Word().SetWord(70000);
    EXPECT_EQ(Bytes(block)[0], 0x11);
    EXPECT_EQ(Bytes(block)[1], 0x70);
    EXPECT_EQ(block.Word().GetWord(), 70000u & 0xFFFF);
}

TEST(CommandBlocks, BitFieldsTouchOnlyTheirMask) {
    ExampleBlock block;
    block.EVPD().SetBits(1);
    block.LUN().SetBits(9);  // only the low three bits fit
    EXPECT_EQ(Bytes(block)[1], 0x21);
    EXPECT_EQ(block.LUN().GetBits(), 1u);
    EXPECT_EQ(block.EVPD().GetBits(), 1u);
    block.LUN().SetBits(0);
    EXPECT_EQ(Bytes(block)[1], 0x01);
}

TEST(CommandBlocks, ShiftTableFollowsTheRule) {
    const struct {
        BYTE mask;
        BYTE shift;
    } cases[] = {{0x01, 0},  {0x0C, 2},  {0xE0, 5},  {0x80, 7}, {0xFF, 0},
                 {0x00, 99}, {0x05, 99}, {0x09, 99}, {0xA0, 99}};
    for (const auto& c : cases)
        EXPECT_EQ(SDKCmdFieldC::ShiftOf(c.mask), c.shift) << static_cast<int>(c.mask);
}

// What the process's debug print writes while the object lives, the prefixes taken off.
class CapturedDebugPrint {
public:
    explicit CapturedDebugPrint(const tovex::test::MachineTest&)
        : file_(tovex::test::TemporaryMachine::MachineFolder("C:\\") / "debug.log") {
        SDKDebugSetFile("C:\\debug.log");
    }
    std::vector<std::string> Lines() {
        SDKDebugSetFile(nullptr);
        std::ifstream input(file_, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(input, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

private:
    std::filesystem::path file_;
};

bool EndsWith(const std::string& line, const std::string& end) {
    return line.size() >= end.size() &&
           line.compare(line.size() - end.size(), end.size(), end) == 0;
}

// Built in a process of its own by the test below, whose settings switch on the every-line
// mode; on its own it only builds the block.
TEST(CommandBlockWarning, BuildsTheBlockWithTheInvalidMask) {
    BadMaskBlock block;
    EXPECT_EQ(block.InitializeResult(), 99);
}

using CommandBlockDump = FreshRoot;

TEST_F(CommandBlockDump, TheInvalidMaskWarningNamesTheBlock) {
    WriteSetting("Scanner", "SDKDebug", "-2");
    WriteSetting("Scanner", "SDKDebugFile", "C:\\warning.log");
    // The child runs the one test whatever shard this process is.
    SetEnvironment("GTEST_TOTAL_SHARDS", "1");
    SetEnvironment("GTEST_SHARD_INDEX", "0");
    const tovex::test::ProgramRun child = tovex::test::RunProgram(
        "framework_tests", {"--gtest_filter=CommandBlockWarning.BuildsTheBlockWithTheInvalidMask"});
    ASSERT_EQ(child.exitCode, 0) << child.output;
    std::ifstream log(MachineFolder("C:\\") / "warning.log", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("WARNING: Problem initializing CMD BadMaskBlock"), std::string::npos)
        << text;
}

// The warning line goes to category 0, which only the every-line mode of the settings file
// prints; the test sees the result that leads to it.
TEST(CommandBlocks, AnInvalidMaskMakesADeadField) {
    BadMaskBlock block;
    EXPECT_EQ(block.InitializeResult(), 99);
    EXPECT_EQ(block.Odd().GetMask(), 0);
    EXPECT_EQ(block.Odd().GetBits(), 0u);
    block.Odd().SetBits(0xFF);
    EXPECT_EQ(Bytes(block)[0], 0x08);  // only the good field's default
    EXPECT_EQ(block.Good().GetBits(), 1u);
}

TEST_F(CommandBlockDump, WritesOneLinePerFieldFourBytesToALine) {
    CapturedDebugPrint print(*this);
    RawBlock raw;
    raw.Dump(SDK_DEBUG_SCSI_DATA);
    ExampleBlock example;
    example.LUN().SetBits(2);
    example.Dump(SDK_DEBUG_SCSI_DATA);
    const std::vector<std::string> lines = print.Lines();
    const std::vector<std::string> expected = {
        "Dump of \"RawBlock\" (6 bytes):",
        "Off Size  Name                      Decimal    Bytes       Ascii",
        "--- ----- ------------------------- ---------- ----------- -----",
        "0   6     Vendor                               54 6f 76 25 Tov%",
        std::string(47, ' ') + "01 78       .x",
        "--- ----- ------------------------- ---------- ----------- -----",
        "Dump of \"ExampleBlock\" (6 bytes):",
        "Off Size  Name                      Decimal    Bytes       Ascii",
        "--- ----- ------------------------- ---------- ----------- -----",
        "0   byte  OpCode                    18         12          .",
        "1   btfld                                      40          @",
        "1   bit   EVPD                      0          ",
        "1   bit   LUN                       2          ",
        "2   byte  PageCode                  0          00          .",
        "3   1     reserved_1                           00          .",
        "4   byte  AllocationLength          36         24          $",
        "5   1     reserved_2                           00          .",
        "--- ----- ------------------------- ---------- ----------- -----",
    };
    // Each expected text ends one written line, in order.
    size_t next = 0;
    for (const std::string& line : lines) {
        if (next < expected.size() && EndsWith(line, expected[next]))
            ++next;
    }
    EXPECT_EQ(next, expected.size())
        << "first missing: " << expected[std::min(next, expected.size() - 1)];
}

}  // namespace
