// Shading correction: the 8-bit reference correction (x = b gives 0, x >= w gives 255), 12- and
// 16-bit clamping at 4,095 with truncation or rounding, per-line factors held at the last one,
// three planes against one black line (an indexed 8-bit call only reports "No Code Here"), the
// reduction of the reference lines by 300/600 and 400/600; and the shading data file:
// records written and found by id and equal resolution (1200/2 finds 600/1) byte for byte, a
// record larger than the caller's buffer refused, and a record running past the end of the file
// ending the search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MakerInstallation.h"
#include "imaging/shading/CShading.h"
#include "imaging/shading/CShadingDataFile.h"

namespace {

std::vector<BYTE> ShadingWords(std::initializer_list<WORD> values) {
    std::vector<BYTE> bytes(values.size() * 2);
    size_t index = 0;
    for (WORD value : values) {
        std::memcpy(bytes.data() + index, &value, 2);
        index += 2;
    }
    return bytes;
}

std::vector<WORD> ShadingWordsOf(const std::vector<BYTE>& bytes) {
    std::vector<WORD> words(bytes.size() / 2);
    std::memcpy(words.data(), bytes.data(), words.size() * 2);
    return words;
}

TEST(Shading, EightBitSamplesAreStretchedBetweenBlackAndWhite) {
    CShading shading(255, 0, 0, 0);
    ASSERT_TRUE(shading.Initialize(4, 4, 8, 1, 1, 1));
    const BYTE black[] = {10, 10, 10, 200};
    const BYTE white[] = {210, 210, 210, 100};
    shading.m_pBlack->SetData(black, 4, nullptr, 0);
    shading.m_pWhite->SetData(white, 4, nullptr, 0);
    BYTE line[] = {10, 110, 230, 50};
    shading.CorrectLines(line, sizeof line, -1);
    EXPECT_EQ(line[0], 0);    // x = b
    EXPECT_EQ(line[1], 127);  // 100 x ceil(255 x 256 / 200) / 256
    EXPECT_EQ(line[2], 255);  // x >= w
    EXPECT_EQ(line[3], 255);  // w <= b
    EXPECT_EQ(shading.m_pRed, nullptr);
    EXPECT_FALSE(shading.Initialize(4, 4, 12, 3, 1, 1));
}

TEST(Shading, TwelveAndSixteenBitResultsClampAt4095AndSixteenBitsRound) {
    for (const LONG bits : {12L, 16L}) {
        CShading shading(4095, 0, 0, 0);
        ASSERT_TRUE(shading.Initialize(3, 6, bits, 1, 1, 1));
        const auto black = ShadingWords({0, 100, 0});
        const auto white = ShadingWords({0xF000 | 3000, 3100, 3000});
        shading.m_pBlack->SetData(black.data(), 6, nullptr, 0);
        shading.m_pWhite->SetData(white.data(), 6, nullptr, 0);
        auto line = ShadingWords({1, 3100, 0xF000 | 1500});
        shading.CorrectLines(line.data(), static_cast<DWORD>(line.size()), -1);
        const auto words = ShadingWordsOf(line);
        // gain[3000] = ceil(4095 x 4096 / 3000) = 5592; 1 x 5592 / 4096 = 1.37.
        EXPECT_EQ(words[0], bits == 12 ? 1 : 1);
        EXPECT_EQ(words[1], 4095);
        // 1500 x 5592 / 4096 = 2047.85: truncated for 12 bits, rounded for 16.
        EXPECT_EQ(words[2], bits == 12 ? 2047 : 2048);
    }
}

TEST(Shading, PerLineFactorsStopAtTheLastOne) {
    CShading shading(4095, 0, 0, 0);
    ASSERT_TRUE(shading.Initialize(1, 2, 12, 1, 1, 1));
    const auto black = ShadingWords({0});
    const auto white = ShadingWords({2000});
    const auto factors = ShadingWords({4096, 2048});
    shading.m_pBlack->SetData(black.data(), 2, nullptr, 0);
    shading.m_pWhite->SetData(white.data(), 2, factors.data(), 4);
    shading.m_lLineCount = 2;
    shading.m_lLineIndex = 0;
    auto lines = ShadingWords({1000, 1000, 1000});
    shading.CorrectLines(lines.data(), static_cast<DWORD>(lines.size()), 5);
    const auto words = ShadingWordsOf(lines);
    // Start beyond the factors: every line uses the last (0.5), so r = 1000 and x >= r.
    EXPECT_EQ(words[0], 4095);
    EXPECT_EQ(words[2], 4095);
    EXPECT_EQ(shading.m_lLineIndex, 3);
}

TEST(Shading, ReferenceLinesAreReducedByTheRatio) {
    CShading half(255, 0, 0, 0);
    ASSERT_TRUE(half.Initialize(6, 6, 8, 1, 300, 600));
    const BYTE line[] = {0, 1, 2, 3, 4, 5};
    half.m_pWhite->SetData(line, 6, nullptr, 0);
    EXPECT_EQ(std::vector<BYTE>(half.m_pWhite->GetLinePtr(0), half.m_pWhite->GetLinePtr(0) + 3),
              (std::vector<BYTE>{0, 2, 4}));
    CShading twoThirds(255, 0, 0, 0);
    ASSERT_TRUE(twoThirds.Initialize(6, 6, 8, 1, 400, 600));
    twoThirds.m_pWhite->SetData(line, 6, nullptr, 0);
    EXPECT_EQ(
        std::vector<BYTE>(twoThirds.m_pWhite->GetLinePtr(0), twoThirds.m_pWhite->GetLinePtr(0) + 4),
        (std::vector<BYTE>{0, 1, 3, 4}));
    EXPECT_EQ(twoThirds.m_pWhite->GetLineSize(), 6u);
    EXPECT_EQ(twoThirds.m_pWhite->GetLinePtr(6), nullptr);
}

class ShadingPlanes : public TestMachine {};

TEST_F(ShadingPlanes, ThreePlanesUseTheirOwnWhiteAndOneBlackAndIndexedCallsChangeNothing) {
    CShading shading(255, 255, 200, 100);
    ASSERT_TRUE(shading.Initialize(2, 2, 8, 3, 1, 1));
    const BYTE black[] = {0, 0};
    const BYTE white[] = {200, 200};
    shading.m_pBlack->SetData(black, 2, nullptr, 0);
    for (CShadingTable* table :
         {shading.m_pRed.get(), shading.m_pGreen.get(), shading.m_pBlue.get()}) {
        table->SetData(white, 2, nullptr, 0);
    }
    BYTE line[] = {100, 250, 100, 0, 100, 100};  // red, green, blue planes of two pixels
    shading.CorrectLines(line, sizeof line, -1);
    // Half of the white level gives half of each plane's target.
    EXPECT_EQ(line[0], 127);
    EXPECT_EQ(line[1], 255);
    EXPECT_EQ(line[2], 100);
    EXPECT_EQ(line[3], 0);
    EXPECT_EQ(line[4], 50);
    BYTE unchanged[] = {1, 2, 3, 4, 5, 6};
    shading.CorrectLines(unchanged, sizeof unchanged, 0);
    EXPECT_EQ(unchanged[0], 1);
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0], "No Code Here FilterProcess\\Shading : 956");
}

class ShadingDataFile : public MakerMachine {
protected:
    static constexpr const char* kPath = "C:\\Shading\\LightAdj.dat";

    void SetUp() override {
        MakerMachine::SetUp();
        CreateDirectoryA("C:\\Shading", nullptr);
    }
};

TEST_F(ShadingDataFile, RecordsAreWrittenByteForByteAndFoundByEqualResolution) {
    {
        CShadingDataFile file;
        file.SetCreateAlways();  // reading and writing
        file.CQorFile::Open(kPath);
        ASSERT_TRUE(file.IsOpen()) << GetLastError();
        const BYTE sub[] = {1, 2, 3};
        const BYTE main[] = {9, 8, 7, 6};
        ASSERT_TRUE(file.AppendEntry(0x21, 600, 1, sub, sizeof sub));
        ASSERT_TRUE(file.AppendEntry(0x11, 600, 1, main, sizeof main));
    }
    const std::string stored = ReadHostFile(Host(kPath));
    const std::string expected(
        "\x02\x00\x00\x00"
        "\x21\x58\x02\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00\x01\x02\x03"
        "\x11\x58\x02\x00\x00\x01\x00\x00\x00\x04\x00\x00\x00\x09\x08\x07\x06",
        4 + 16 + 17);
    EXPECT_EQ(stored, expected);

    CShadingDataFile file;
    file.SetOpenExisting().SetReadAccess();
    file.Open(kPath);
    EXPECT_EQ(file.GetRecordCount(), 2u);
    ShadingRecordHeader wanted{0x11, 1200, 2, 0};
    ASSERT_TRUE(file.FindEntry(wanted));
    EXPECT_EQ(wanted.dataSize, 4u);
    BYTE buffer[4] = {};
    EXPECT_EQ(file.ReadEntry(buffer, sizeof buffer), buffer);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(buffer[3], 6);
    // A buffer smaller than the record is refused, untouched.
    BYTE small[3] = {0x55, 0x55, 0x55};
    EXPECT_EQ(file.ReadEntry(small, sizeof small), nullptr);
    EXPECT_EQ(small[0], 0x55);
    ShadingRecordHeader other{0x11, 300, 1, 0};
    EXPECT_FALSE(file.FindEntry(other));
}

TEST_F(ShadingDataFile, ARecordRunningPastTheEndEndsTheSearch) {
    {
        CShadingDataFile file;
        file.SetCreateAlways().SetWriteAccess();
        file.CQorFile::Open(kPath);
        ASSERT_TRUE(file.IsOpen()) << GetLastError();
        // Count, then a header announcing 1,000 bytes of which 2 are there.
        const BYTE bytes[] = {1, 0, 0, 0, 0x11, 0x58, 2, 0, 0, 1, 0, 0, 0, 0xE8, 3, 0, 0, 1, 2};
        ASSERT_EQ(file.Write(bytes, sizeof bytes), sizeof bytes);
    }
    CShadingDataFile file;
    file.SetOpenExisting().SetReadAccess();
    file.Open(kPath);
    ShadingRecordHeader wanted{0x11, 600, 1, 0};
    EXPECT_FALSE(file.FindEntry(wanted));
    BYTE buffer[2000] = {};
    EXPECT_EQ(file.ReadEntry(buffer, sizeof buffer), nullptr);
    ShadingRecordHeader later{0x22, 600, 1, 0};
    EXPECT_FALSE(file.FindEntry(later));

    CShadingDataFile closed;
    EXPECT_FALSE(closed.ReadFirst());
    EXPECT_EQ(closed.ReadEntry(buffer, sizeof buffer), nullptr);
}

}  // namespace
