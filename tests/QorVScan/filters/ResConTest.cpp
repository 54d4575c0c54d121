// The resolution converter: step tables, averaging of pairs, line merging, replication, a full
// output buffer and the formats it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filters/CQorResCon.h"
#include "support/ParameterNames.h"

namespace {

// One ratio and the step table expected for it. The members run destination first, as StepTable
// takes them, while the titles read source first: "4 to 2" is destination 2, source 4.
struct StepCase {
    std::string title;
    LONG destination;
    LONG source;
    // One entry per source pixel or line: how many outputs are made once it has been taken in. A 0
    // holds it back to be merged with the next one, and a 2 writes it twice, so the entries add up
    // to the destination count.
    std::vector<DWORD> steps;
};

class StepTable : public ::testing::TestWithParam<StepCase> {};

}  // namespace

TEST_P(StepTable, MatchesTheKnownTables) {
    const StepCase& test = GetParam();
    EXPECT_EQ(CQorResCon::StepTable(test.destination, test.source), test.steps);
}

// In "5 to 3" the steps 1, 0, 1, 0, 1 pass the first source through alone and then merge two
// pairs, giving three outputs. In "3 to 4" the steps 1, 1, 2 put the extra output on the last
// source.
INSTANTIATE_TEST_SUITE_P(
    ResConTest, StepTable,
    ::testing::Values(StepCase{"4 to 2", 2, 4, {0, 1, 0, 1}}, StepCase{"3 to 2", 2, 3, {1, 0, 1}},
                      StepCase{"5 to 3", 3, 5, {1, 0, 1, 0, 1}}, StepCase{"2 to 4", 4, 2, {2, 2}},
                      StepCase{"3 to 4", 4, 3, {1, 1, 2}}, StepCase{"equal", 3, 3, {1, 1, 1}}),
    tovex::test::TitleName());

// Halves the width only; the 1 to 1 line ratio makes each source line yield one output line. The
// pair sum 31 is odd on purpose: the expected 15 pins down that the half is dropped, where
// rounding up would give 16.
TEST(ResConTest, HalvingAGreyLineAveragesPairs) {
    CQorResCon converter;
    ASSERT_TRUE(converter.SetFormat(8, 1));
    ASSERT_TRUE(converter.SetXRatio(300, 600));
    ASSERT_TRUE(converter.SetYRatio(1, 1));
    std::vector<BYTE> line(600);
    for (int i = 0; i < 600; ++i)
        line[i] = static_cast<BYTE>(i % 2 == 0 ? 10 : 21);
    std::vector<BYTE> out(300, 0);
    converter.SetOutputBuffer(out.data(), 300);
    converter.SetOutputStride(300);
    converter.Reset();
    EXPECT_EQ(converter.ProcessLine(line.data(), 600), 1);
    EXPECT_EQ(out, std::vector<BYTE>(300, 15));  // (10 + 21) / 2
}

TEST(ResConTest, FiveLinesToThreeMergeOneTwoAndThreeFour) {
    CQorResCon converter;
    ASSERT_TRUE(converter.SetFormat(8, 1));
    ASSERT_TRUE(converter.SetXRatio(2, 2));
    ASSERT_TRUE(converter.SetYRatio(3, 5));
    std::vector<BYTE> out(6, 0);
    converter.SetOutputBuffer(out.data(), 6);
    converter.SetOutputStride(2);
    converter.Reset();
    const BYTE values[5] = {10, 20, 40, 60, 100};
    int written = 0;
    for (BYTE value : values) {
        const BYTE line[2] = {value, value};
        written += converter.ProcessLine(line, 2);
    }
    // Flush returns a line count as ProcessLine does, so the total holds whichever of the two
    // calls delivers the last line.
    written += converter.Flush();
    EXPECT_EQ(written, 3);
    EXPECT_EQ(out, (std::vector<BYTE>{10, 10, 30, 30, 80, 80}));
}

TEST(ResConTest, EnlargementReplicatesAndAFullOutputTakesNothingMore) {
    CQorResCon converter;
    ASSERT_TRUE(converter.SetFormat(8, 3));
    ASSERT_TRUE(converter.SetXRatio(4, 2));
    ASSERT_TRUE(converter.SetYRatio(4, 3));
    std::vector<BYTE> out(4 * 12, 0);
    // Room for exactly four lines of 12 bytes, which the three source lines fill with their steps
    // 1, 1, 2.
    converter.SetOutputBuffer(out.data(), static_cast<DWORD>(out.size()));
    converter.SetOutputStride(12);
    converter.Reset();
    const BYTE first[6] = {1, 2, 3, 4, 5, 6};
    // The second argument counts pixels, not bytes: 2 pixels of three samples are the 6 bytes of
    // the line.
    EXPECT_EQ(converter.ProcessLine(first, 2), 1);
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 12),
              (std::vector<BYTE>{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}));
    EXPECT_EQ(converter.ProcessLine(first, 2), 1);
    EXPECT_EQ(converter.ProcessLine(first, 2), 2);  // the third source line is doubled
    // The buffer is full: a further line makes nothing and writes nothing.
    const std::vector<BYTE> before = out;
    // A full buffer is reported as 0 lines, unlike the -1 for a converter that cannot work at all.
    EXPECT_EQ(converter.ProcessLine(first, 2), 0);
    EXPECT_EQ(out, before);
}

TEST(ResConTest, RefusesWhatItCannotConvert) {
    CQorResCon converter;
    EXPECT_FALSE(converter.SetFormat(16, 1));
    EXPECT_FALSE(converter.SetFormat(8, 2));
    EXPECT_FALSE(converter.SetXRatio(0, 5));
    EXPECT_FALSE(converter.SetYRatio(3, -1));
    const BYTE line[8] = {};
    EXPECT_EQ(converter.ProcessLine(line, 4), -1);  // no output buffer
    ASSERT_TRUE(converter.SetFormat(1, 1));
    ASSERT_TRUE(converter.SetXRatio(8, 8));
    // The width stays 8 to 8, so only this 2 to 1 line ratio calls for averaging. The setter
    // accepts it; the refusal comes from ProcessLine and Flush.
    ASSERT_TRUE(converter.SetYRatio(1, 2));
    BYTE out[4] = {};
    converter.SetOutputBuffer(out, sizeof out);
    converter.SetOutputStride(1);
    EXPECT_EQ(converter.ProcessLine(line, 8), -1);  // bi-level cannot be averaged
    EXPECT_EQ(converter.Flush(), -1);
}

// The filter takes an output buffer without zeros first when the converter says its lines are
// written whole: for every width ratio up to 45 source pixels and lengths that reduce, keep and
// enlarge, a whole-width source leaves no byte of a written line unwritten exactly when
// WritesWholeLines says so (the step tables give every destination pixel a value, so it always
// does).
TEST(ResConTest, WritesWholeLinesSaysWhetherEveryByteOfALineIsWritten) {
    struct Ratio {
        LONG destination, source;
    };
    std::vector<Ratio> widths;
    for (LONG d = 1; d <= 20; ++d)
        for (LONG src = 1; src <= 45; ++src)
            widths.push_back({d, src});
    const Ratio lengths[] = {{1, 1}, {2, 3}, {3, 2}};
    int whole = 0;
    for (const Ratio& width : widths) {
        for (const Ratio& length : lengths) {
            SCOPED_TRACE(testing::Message()
                         << width.source << " to " << width.destination << " pixels, "
                         << length.source << " to " << length.destination << " lines");
            CQorResCon converter;
            ASSERT_TRUE(converter.SetFormat(8, 3));
            ASSERT_TRUE(converter.SetXRatio(width.destination, width.source));
            ASSERT_TRUE(converter.SetYRatio(length.destination, length.source));
            const DWORD lineBytes = converter.OutputLineBytes();
            // 0xEE marks bytes not yet written. The stride equals the line size, so no gap between
            // lines can keep the marker.
            std::vector<BYTE> out(lineBytes * static_cast<std::size_t>(length.destination), 0xEE);
            converter.SetOutputBuffer(out.data(), static_cast<DWORD>(out.size()));
            converter.SetOutputStride(lineBytes);
            converter.Reset();
            // Copies and averages of 7 are 7 again, so converted data can never be mistaken for
            // the 0xEE marker.
            const std::vector<BYTE> line(3 * static_cast<std::size_t>(width.source), 7);
            int written = 0;
            for (LONG y = 0; y < length.source; ++y)
                written += converter.ProcessLine(line.data(), width.source);
            // A -1 from Flush must not be subtracted from the number of lines written.
            written += std::max(converter.Flush(), 0);
            // Needed before the search below: a line that was never delivered would still hold
            // 0xEE and look like a hole in a written one.
            ASSERT_EQ(written, length.destination);
            const bool unwritten = std::find(out.begin(), out.end(), 0xEE) != out.end();
            EXPECT_EQ(converter.WritesWholeLines(), !unwritten);
            whole += unwritten ? 0 : 1;
        }
    }
    // The comparison in the loop would also pass if both sides were false. This count demands
    // whole lines in all 20 × 45 × 3 = 2700 combinations.
    EXPECT_EQ(whole, static_cast<int>(widths.size() * std::size(lengths)));
}
