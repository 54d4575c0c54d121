// The capability table and its reading: a key is found only in the section asked for and the
// first pair wins; absent keys give their defaults, so that an empty table still describes a
// usable scanner (Letter and "Scanner's Maximum", five pages and 2 MiB ahead); page-size texts
// become packed inch dimensions; depths, compressions, resolutions, option flags and palette
// modes turn into the capability fields the standard tags build on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IsisDefinitions.h"
#include "capabilities/SDKCapabilitiesC.h"
#include "tags/values/SDKParseRational.h"
#include "capabilities/SDKPropertyTableC.h"

namespace {

// Builds small capability tables in memory and compares what the readers make of them with literal
// values. Most tests go through Read, which wraps the given pairs into a section 150, runs the
// format, page-size and option readers over it and returns the filled fields. The look-up test
// queries SDKPropertyTableC directly on a table with two sections, and the last test calls
// IsStandardMode without a table. A pair whose value is a text needs this bit in its key.
constexpr LONG Text = SDKCapabilityTextKeyBit;

// Stores the pointer itself in the pair's value, so the text must live at least until the table
// has been read.
LONG_PTR TextValue(const char* text) {
    return reinterpret_cast<LONG_PTR>(text);
}

// The fields read from `pairs` (section 150), as the driver's start reads them.
SDKCapabilitiesC Read(const std::vector<SDKCapabilityPair>& pairs, bool optionBitTest = true) {
    // Key -1 opens a section and its value is the section number, which must match the 150 given
    // to the reader below.
    std::vector<SDKCapabilityPair> table = {{-1, 150}};
    table.insert(table.end(), pairs.begin(), pairs.end());
    table.push_back({0, 0});
    // The reader gets a raw pointer into the vector, so it is made only after the last push_back,
    // which could move the pairs.
    const SDKPropertyTableC reader(table.data(), 150);
    SDKCapabilitiesC capabilities;
    capabilities.ReadImageFormats(reader);
    capabilities.ReadPageSizes(reader);
    capabilities.ReadScanOptions(reader, optionBitTest);
    return capabilities;
}

std::vector<LONG> Values(const std::vector<SDKLongC>& list) {
    return std::vector<LONG>(list.begin(), list.end());
}

TEST(CapabilityTable, LookUpFindsTheFirstPairOfTheSectionAskedFor) {
    static const char* const model151Help = "second";
    const SDKCapabilityPair table[] = {
        {-1, 150},
        {11000, 3},
        {11000, 9},
        {-2, 0},
        {-1, 151},
        {11001, 64},
        {14011 | Text, TextValue(model151Help)},
        {11000, 7},
        {0, 0},
        {11000, 99},
    };
    const SDKPropertyTableC first(table, 150);
    const SDKPropertyTableC second(table, 151);
    // The section has 11000 twice, as 3 and then 9; the earlier pair answers.
    EXPECT_EQ(first.GetLong(11000, 5), 3);
    EXPECT_EQ(second.GetLong(11000, 5), 7);
    // A key of another section is not found, even when this section lacks it.
    EXPECT_EQ(first.GetLong(11001, 2048), 2048);
    EXPECT_EQ(second.GetLong(11001, 2048), 64);
    // A text key and a long key of the same number are different entries.
    EXPECT_STREQ(second.GetAscii(14011, ""), "second");
    // Only the text form of 14011 is in the table, so the long look-up falls back to its default.
    EXPECT_EQ(second.GetLong(14011, -1), -1);
    EXPECT_STREQ(first.GetAscii(14011, "none"), "none");
    // Nothing after the end mark counts; a section that does not exist has nothing.
    EXPECT_EQ(SDKPropertyTableC(table, 152).GetLong(11000, 5), 5);
    EXPECT_EQ(SDKPropertyTableC(nullptr, 150).GetLong(11000, 5), 5);
    // Find answers the address of the pair in the table. The -2 pair at index 3 still counts as
    // part of section 150, as the next section opens only at index 4.
    EXPECT_EQ(first.Find(150, -2), &table[3]);
}

TEST(CapabilityTable, EmptyTableDescribesAUsableScanner) {
    const SDKCapabilitiesC capabilities = Read({});
    EXPECT_EQ(capabilities.m_lModeMask, 0);
    EXPECT_TRUE(capabilities.m_ModeList.empty());
    EXPECT_TRUE(capabilities.m_SamplesPerPixelList.empty());
    ASSERT_EQ(capabilities.m_Dithers.size(), 1u);
    EXPECT_STREQ(capabilities.m_Dithers[0].text, "None");
    EXPECT_EQ(capabilities.m_Dithers[0].value, 1);

    ASSERT_EQ(capabilities.m_PageSizes.size(), 2u);
    EXPECT_STREQ(capabilities.m_PageSizes[0].text, "Letter - 8.5 x 11 in");
    // A packed length has its denominator in the high half and its numerator in the low half:
    // 0x0002 and 0x0011 are 17/2, or 8.5 inches.
    EXPECT_EQ(static_cast<DWORD>(capabilities.m_PageSizes[0].value), 0x00020011u);
    EXPECT_EQ(static_cast<DWORD>(capabilities.m_PageSizes[0].extra), 0x0001000Bu);
    EXPECT_STREQ(capabilities.m_PageSizes[1].text, "Scanner's Maximum");
    // Without the keys 3102 and 3106 the maximum's width and length are 0.
    EXPECT_EQ(SDKUnpackRational(capabilities.m_PageSizes[1].value), SDKRatC(0, 1));
    EXPECT_EQ(SDKUnpackRational(capabilities.m_PageSizes[1].extra), SDKRatC(0, 1));
    EXPECT_STREQ(capabilities.m_DefaultPageSize.text, "Letter - 8.5 x 11 in");
    EXPECT_EQ(capabilities.m_DefaultPageSize.value, capabilities.m_PageSizes[0].value);

    EXPECT_EQ(Values(capabilities.m_ScanTypeList), std::vector<LONG>{0});
    EXPECT_EQ(static_cast<DWORD>(capabilities.m_lFeederValue), 0x210003u);
    // The default of 2048 kilobytes, times 1024.
    EXPECT_EQ(capabilities.m_lScanAheadBytes, 2097152);
    EXPECT_EQ(capabilities.m_nScanAheadPages, 5);
    // Range resolutions of 100 to 1200 dpi in steps of 100, 200 by default, in every group.
    for (int group = 0; group < SDKResolutionGroupCount; ++group) {
        EXPECT_EQ(capabilities.m_lResolutionType[group], SDKResolutionRange);
        // The order is default, lowest, highest, step.
        ASSERT_EQ(capabilities.m_pResolutions[group].size(), 4u);
        EXPECT_EQ(capabilities.m_pResolutions[group][0], SDKRatC(200, 1));
        EXPECT_EQ(capabilities.m_pResolutions[group][2], SDKRatC(1200, 1));
    }
    EXPECT_EQ(static_cast<LONG>(capabilities.m_BrightnessDefault), 128);
    EXPECT_EQ(capabilities.m_lDeviceWindowMode, 0);  // rotation mode 1 forces it
}

TEST(CapabilityTable, PageSizeTextsBecomePackedInchDimensions) {
    static const char a4[] = "A4 - 210 x 297 mm,21.0cm,29.7cm";
    static const char legal[] = "Legal,8.5,14";
    static const char tooLong[] =
        "A name far longer than any page-size entry should ever be and with no comma in it "
        "before its dimensions,8,11";
    static const char noLength[] = "Strip,2 in";
    const SDKCapabilitiesC capabilities = Read({{3001 | Text, TextValue(a4)},
                                                {3002 | Text, TextValue(legal)},
                                                {3003 | Text, TextValue(tooLong)},
                                                {3004 | Text, TextValue(noLength)},
                                                {3102 | Text, TextValue("8.5")},
                                                {3106 | Text, TextValue("3000")}});
    // Four sizes from the table plus the maximum, which comes last; Letter is added only when the
    // table names no size.
    ASSERT_EQ(capabilities.m_PageSizes.size(), 5u);
    EXPECT_STREQ(capabilities.m_PageSizes[0].text, "A4 - 210 x 297 mm");
    // 21.0 cm / 2.54 = 1050/127 inches, and 1050 is 0x041A over 127, 0x7F. The length is 29.7 /
    // 2.54 = 1485/127, with 1485 as 0x05CD.
    EXPECT_EQ(static_cast<DWORD>(capabilities.m_PageSizes[0].value), 0x007F041Au);
    EXPECT_EQ(static_cast<DWORD>(capabilities.m_PageSizes[0].extra), 0x007F05CDu);
    EXPECT_EQ(SDKUnpackRational(capabilities.m_PageSizes[1].value), SDKRatC(17, 2));
    EXPECT_EQ(SDKUnpackRational(capabilities.m_PageSizes[1].extra), SDKRatC(14, 1));
    // A text beyond 79 characters is cut there: the name is kept, the dimensions are lost.
    EXPECT_EQ(std::string(capabilities.m_PageSizes[2].text), std::string(tooLong, 79));
    EXPECT_EQ(SDKUnpackRational(capabilities.m_PageSizes[2].value), SDKRatC(0, 1));
    // The text has one dimension only: it is the width, and the missing length becomes 0.
    EXPECT_EQ(SDKUnpackRational(capabilities.m_PageSizes[3].value), SDKRatC(2, 1));
    EXPECT_EQ(SDKUnpackRational(capabilities.m_PageSizes[3].extra), SDKRatC(0, 1));
    // The maximum length is a plain number of inches as well.
    EXPECT_STREQ(capabilities.m_PageSizes[4].text, "Scanner's Maximum");
    EXPECT_EQ(SDKUnpackRational(capabilities.m_PageSizes[4].value), SDKRatC(17, 2));
    EXPECT_EQ(SDKUnpackRational(capabilities.m_PageSizes[4].extra), SDKRatC(3000, 1));
}

TEST(CapabilityTable, GreyAndColourDepthsGiveTheModes) {
    // Grey depths 1 and 8: depth 1 is listed a second time; colour depths 2, 4 and 8: depth 2
    // gives no mode and no bits entry, but counts as two- or four-bit colour.
    const SDKCapabilitiesC capabilities =
        Read({{1000, 1}, {1100, 1}, {1105, 0x81}, {1200, 1}, {1205, 0x8A}});
    EXPECT_EQ(Values(capabilities.m_SamplesPerPixelList), (std::vector<LONG>{1, 3}));
    // Bit n - 1 of the depth value stands for depth n, so 0x81 gives 1 and 8. The further 1 comes
    // ahead of them, from the pair {1100, 1}.
    EXPECT_EQ(Values(capabilities.m_GreyBitsList), (std::vector<LONG>{1, 1, 8}));
    EXPECT_EQ(Values(capabilities.m_ColorBitsList), (std::vector<LONG>{4, 8}));
    EXPECT_EQ(Values(capabilities.m_ColorBitsAppList), (std::vector<LONG>{8}));
    // A mode is the samples per pixel times 256 plus the bits per sample: 3 samples of 8 bits are
    // 0x308.
    EXPECT_EQ(Values(capabilities.m_ModeList),
              (std::vector<LONG>{0x101, 0x101, 0x108, 0x304, 0x308}));
    // The application's list leaves out four-bit colour, so 0x304 is missing here.
    EXPECT_EQ(Values(capabilities.m_AppModeList), (std::vector<LONG>{0x101, 0x101, 0x108, 0x308}));
    EXPECT_TRUE(capabilities.m_bColor2Bit);
    EXPECT_TRUE(capabilities.m_bColor2Or4Bit);
    EXPECT_FALSE(capabilities.m_bColor1Bit);
    // The low byte repeats the grey depths, 0x81. Bits 16 to 23 hold 0x88, which is the colour
    // value 0x8A without the bit of depth 2. The two top bits are set as well.
    EXPECT_EQ(static_cast<DWORD>(capabilities.m_lModeMask), 0xC0880081u);
    EXPECT_EQ(capabilities.m_nPaletteModes, 0);
}

TEST(CapabilityTable, PaletteModesFollowTheStandardModes) {
    const SDKCapabilitiesC capabilities =
        Read({{1200, 1}, {1205, 0x8B}, {13300, 3}});  // colour 1, 2, 4, 8
    // Depth 2 again gives no mode, so three standard modes come first and four palette modes
    // follow. The low half of a palette mode reads like a grey mode: 0x0104 is one sample of 4
    // bits.
    EXPECT_EQ(
        Values(capabilities.m_ModeList),
        (std::vector<LONG>{0x301, 0x304, 0x308, 0x03030104, 0x06030108, 0x0C030108, 0x00020108}));
    // Counts the appended modes only: 7 entries less the 3 standard ones.
    EXPECT_EQ(capabilities.m_nPaletteModes, 4);
    EXPECT_EQ(Values(capabilities.m_AppModeList), (std::vector<LONG>{0x308}));
}

TEST(CapabilityTable, CompressionBitsGiveTheCodesAndFlags) {
    const SDKCapabilitiesC capabilities = Read({{1004, 0x0F}, {1104, 0x61}, {1204, 0x51}});
    // Four bits give three codes, because the one- and two-dimensional forms of Group 3 share code
    // 3 and differ only in their flags.
    EXPECT_EQ(Values(capabilities.m_CompressionList[SDKImageBitonal]),
              (std::vector<LONG>{1, 3, 4}));
    // The codes follow the order of the bits, not their own size: 0x61 has bits 0, 5 and 6, and
    // bit 5 gives 34661 ahead of 6 from bit 6.
    EXPECT_EQ(Values(capabilities.m_CompressionList[SDKImageGrey]),
              (std::vector<LONG>{1, 34661, 6}));
    EXPECT_EQ(Values(capabilities.m_CompressionList[SDKImageColour]), (std::vector<LONG>{1, 5, 6}));
    EXPECT_TRUE(capabilities.m_bG3OneD && capabilities.m_bG3TwoD && capabilities.m_bG4);
    EXPECT_TRUE(capabilities.m_bJbigGrey);
    EXPECT_FALSE(capabilities.m_bJbigBitonal);
    EXPECT_TRUE(capabilities.m_bJpeg && capabilities.m_bJpegGrey);
}

TEST(CapabilityTable, ResolutionGroupsAreRangesListsOrFree) {
    const SDKCapabilitiesC capabilities = Read({{5000, 1},
                                                {5004, 300},
                                                {5010, 150},
                                                {5011, 300},
                                                {5012, 600},
                                                {5013, 0},
                                                {5014, 1200},
                                                {6000, 0},
                                                {6001, 50},
                                                {6002, 600},
                                                {6003, 25},
                                                {7000, 2}});
    // The zero at 5013 ends the list, so the 1200 at 5014 is not read. The count leaves out the
    // default, which the vector holds in front: 3 resolutions, 4 elements.
    EXPECT_EQ(capabilities.m_nResolutions[0], 3);
    EXPECT_EQ(
        capabilities.m_pResolutions[0],
        (std::vector<SDKRatC>{SDKRatC(300, 1), SDKRatC(150, 1), SDKRatC(300, 1), SDKRatC(600, 1)}));
    // A range has a count of 0 although its vector holds four values, so the count alone does not
    // tell it from an empty group. No default is given here, hence the 200.
    EXPECT_EQ(capabilities.m_nResolutions[1], 0);
    EXPECT_EQ(
        capabilities.m_pResolutions[1],
        (std::vector<SDKRatC>{SDKRatC(200, 1), SDKRatC(50, 1), SDKRatC(600, 1), SDKRatC(25, 1)}));
    // Type 2 sets no limits, so nothing is listed, not even a default.
    EXPECT_TRUE(capabilities.m_pResolutions[2].empty());
}

TEST(CapabilityTable, ScanAheadBudgetOfZeroMeansNoLimit) {
    struct Case {
        LONG kilobytes;
        LONG bytes;
    };
    // 0x7FFFFFFF kilobytes times 1024 does not fit a 32-bit LONG; the result stops at 2147483647,
    // the same value that 0 gives.
    for (const Case& entry :
         {Case{0, 2147483647}, Case{1, 1024}, Case{4096, 4194304}, Case{0x7FFFFFFF, 2147483647}}) {
        SCOPED_TRACE(entry.kilobytes);
        EXPECT_EQ(Read({{11001, entry.kilobytes}}).m_lScanAheadBytes, entry.bytes);
    }
}

TEST(CapabilityTable, OptionFlagsGiveScanTypesAndFeederValue) {
    struct Case {
        LONG options;
        std::vector<LONG> scanTypes;
        DWORD feederValue;
        bool flatbedAndFeeder;
    };
    // The last column is true just in the rows whose options have both 0x01 and 0x04. The last two
    // rows differ by 0x1800 in the options, which leaves the scan types alone and adds 0x200004 to
    // the feeder value.
    const Case cases[] = {
        {0x25, {0}, 0x210003, true},
        {0x04, {0, 3}, 0x250001, false},  // flatbed only: gains 0x60
        {0x01, {0, 2}, 0x2, false},
        {0x8D, {0, 2, 3, 4}, 0x200003, true},
        {0x302, {0, 1, 2, 3, 5, 6}, 0x0, false},
        {0x1C15, {0}, 0x8280007, true},
        {0x415, {0}, 0x8080003, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.options);
        const SDKCapabilitiesC capabilities = Read({{11100, entry.options}});
        EXPECT_EQ(Values(capabilities.m_ScanTypeList), entry.scanTypes);
        EXPECT_EQ(static_cast<DWORD>(capabilities.m_lFeederValue), entry.feederValue);
        EXPECT_EQ(capabilities.m_bFlatbedAndFeeder, entry.flatbedAndFeeder);
    }
}

// A driver whose option-bit test fails keeps only the two lowest option bits and those above
// 0x10000.
TEST(CapabilityTable, FailedOptionBitTestClearsTheMiddleFlags) {
    // 0x1C15 ends in the bits 01, so of the two lowest only 0x1 is left, and it has nothing above
    // 0x10000 to keep.
    EXPECT_EQ(Read({{11100, 0x1C15}}, false).m_lOptions, 0x1);
    EXPECT_EQ(Read({{11100, 0x1C15}}, true).m_lOptions, 0x1C15);
}

TEST(CapabilityTable, StandardModes) {
    struct Case {
        LONG mode;
        bool standard;
    };
    // A filled high half does not decide the answer: 0x108 passes with and without one, and 0x102
    // fails both ways because of its depth of 2.
    for (const Case& entry :
         {Case{0x101, true}, Case{0x104, true}, Case{0x108, true}, Case{0x308, true},
          Case{0x102, false}, Case{0x310, false}, Case{0x00020108, true}, Case{0x01010108, true},
          Case{0x00010102, false}}) {
        SCOPED_TRACE(entry.mode);
        EXPECT_EQ(SDKCapabilitiesC::IsStandardMode(entry.mode), entry.standard);
    }
}

}  // namespace
