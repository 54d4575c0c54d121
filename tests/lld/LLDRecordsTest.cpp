// The byte layouts of the interface records: every field at its offset, little-endian, and
// the bytes the library must not touch left as the caller put them.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <numeric>

#include "base/ByteFields.h"
#include "LLDRecords.h"
#include "LLDStatus.h"

using namespace tovex::lld;

// Fills byte arrays with known patterns, lets the record types write into them, and compares the
// result with the expected bytes. The starting pattern matters as much as the written values: a
// byte the record does not own has to come out as it went in, and a byte it has to clear starts
// out nonzero. Some records are also read back from the same bytes, so Write and Read are held to
// one layout. The last tests use no layout at all and check which direction records are accepted
// and which statuses count as a lost scanner.
TEST(Records, ScanParamFieldsSitAtTheirOffsets) {
    std::array<std::uint8_t, LLDScanParam::kSize> bytes;
    // Byte n holds 100 + n, so each untouched byte can be told by its offset; with one fill value
    // for all, a byte moved from a neighbour would go unnoticed.
    std::iota(bytes.begin(), bytes.end(), 100);  // recognisable filler
    LLDScanParam param;
    param.xResolution = 600;
    // The two halves differ, so a swapped byte order shows up in bytes 2 and 3 below.
    param.yResolution = 0x1234;
    param.left = 10;
    param.top = 20;
    param.width = 10224;
    param.length = LLDScanParam::kLengthToEndOfSheet;
    param.scanMode = 4;
    param.source = 3;
    param.bitsPerPixel = 24;
    param.useStoredShading = 1;
    param.calibrationFlag = 1;
    param.moreSheets = 5;
    param.scanFlags = 0x81;
    param.specialFlags = LLDScanParam::kRawModeBit;
    param.Write(bytes);

    EXPECT_EQ(tovex::base::ReadLittle16(bytes, 0), 600);
    EXPECT_EQ(bytes[2], 0x34);
    EXPECT_EQ(bytes[3], 0x12);
    EXPECT_EQ(tovex::base::ReadLittle16(bytes, 8), 10224);
    EXPECT_EQ(tovex::base::ReadLittle16(bytes, LLDScanParam::kLengthOffset), 60000);
    EXPECT_EQ(bytes[16], 4);
    EXPECT_EQ(bytes[17], 3);
    EXPECT_EQ(bytes[18], 24);
    EXPECT_EQ(bytes[33], 5);
    EXPECT_EQ(bytes[LLDScanParam::kFlagsOffset], 0x81);
    // Bytes 12-15 and 19-30 are not the library's.
    for (std::size_t offset : {12u, 13u, 14u, 15u, 19u, 25u, 30u})
        EXPECT_EQ(bytes[offset], 100 + offset) << offset;

    // Reads from the bytes just written, so a field that Write and Read place differently comes
    // back wrong here.
    const LLDScanParam back = LLDScanParam::Read(bytes);
    EXPECT_EQ(back.yResolution, 0x1234);
    EXPECT_EQ(back.width, 10224);
    EXPECT_EQ(back.source, 3);
    EXPECT_TRUE(back.RawMode());
}

TEST(Records, AbilityWritesOnlyItsFields) {
    std::array<std::uint8_t, LLDAbility::kSize> bytes;
    // A nonzero fill tells a field written as zero from one that was not written at all.
    bytes.fill(0xEE);
    LLDAbility ability;
    ability.libraryVersion = "0.0.8.0";
    ability.interfaceName = "USB2.0";
    ability.flatbedWidth = 10224;
    ability.flatbedLength = 14032;
    ability.unitDpi = 1200;
    ability.highestGreyDpi = 1200;
    ability.highestColourDpi = 600;
    ability.feederWidth = 10224;
    ability.Write(bytes);

    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[0]), "VARKON");
    EXPECT_EQ(bytes[11], 0);  // the rest of the field is cleared
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[12]), "RM-71386K");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[32]), "0.0.8.0");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[40]), "USB2.0");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[52]), "UNKNOWN");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[60]), "UPD8894CY");
    struct Field {
        std::size_t offset;
        int value;
    };
    // The 2400 at 96, the 32 at 102, the 4 at 104 and the 153 at 136 match none of the values
    // assigned above, so the record supplies them itself.
    const Field fields[] = {{84, 10224}, {86, 14032},  {92, 1200},  {94, 1200},
                            {96, 2400},  {98, 600},    {100, 1200}, {102, 32},
                            {104, 4},    {128, 10224}, {136, 153}};
    for (const Field& field : fields)
        EXPECT_EQ(tovex::base::ReadLittle16(bytes, field.offset), field.value) << field.offset;
    EXPECT_EQ(bytes[109], 1);
    EXPECT_EQ(bytes[111], 1);
    // Not written: the gap at 88, the feeder length and transparency fields left unset here.
    for (std::size_t offset : {88u, 91u, 106u, 108u, 112u, 127u, 130u, 132u, 134u, 138u, 147u})
        EXPECT_EQ(bytes[offset], 0xEE) << offset;
}

TEST(Records, LongTextIsCutAndTerminated) {
    std::array<std::uint8_t, LLDAbility::kSize> bytes{};
    LLDAbility ability;
    // The field covers bytes 32 to 39: seven characters fit and the eighth byte is the terminator,
    // which leaves "65535.6". The interface name starts at byte 40, so the empty string expected
    // there also shows that the long text did not run over.
    ability.libraryVersion = "65535.65535.65535.65535";  // longer than its 8-byte field
    ability.Write(bytes);
    EXPECT_EQ(bytes[39], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[32])), "65535.6");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[40]), "");
}

TEST(Records, ButtonInfoMarksOneKey) {
    struct Case {
        unsigned key;
        std::size_t byte;
        std::uint8_t bit;
    };
    // The bits do not follow the key numbers: key 9 is bit 0x02 of byte 1, while key 5 is bit 0x20
    // of byte 2. Changing the order of the bits needs this table changed with it.
    const Case cases[] = {{1, 1, 0x01},  {9, 1, 0x02},  {8, 1, 0x04}, {7, 1, 0x08},  {6, 1, 0x10},
                          {4, 1, 0x20},  {3, 1, 0x40},  {2, 2, 0x01}, {10, 2, 0x02}, {13, 2, 0x04},
                          {12, 2, 0x08}, {11, 2, 0x10}, {5, 2, 0x20}};
    for (const Case& c : cases) {
        std::array<std::uint8_t, LLDButtonInfo::kSize> bytes;
        // Starting from all ones makes Fill clear every bit that does not belong to the key.
        bytes.fill(0xFF);
        LLDButtonInfo::Fill(bytes, c.key);
        std::array<std::uint8_t, LLDButtonInfo::kSize> expected{};
        expected[0] = 0x80;
        expected[c.byte] = c.bit;
        EXPECT_EQ(bytes, expected) << "key " << c.key;
    }
    std::array<std::uint8_t, LLDButtonInfo::kSize> none;
    none.fill(0xFF);
    // Key 0 stands for no key: byte 0 loses its 0x80 as well, and the whole record is zero.
    LLDButtonInfo::Fill(none, 0);
    EXPECT_EQ(none, (std::array<std::uint8_t, LLDButtonInfo::kSize>{}));
}

TEST(Records, BitmapDataKeepsTheFirstTwentyBytesOfEachRow) {
    std::array<std::uint8_t, LLDBitmapData::kSize> bytes{};
    // Rows start 40 bytes apart after the header. The first twenty bytes hold the row number and
    // the others 0xAA, so a wrong stride or a copy that runs too far gives a value that does not
    // match its row.
    for (std::size_t row = 0; row < LLDBitmapData::kRows; ++row) {
        for (std::size_t column = 0; column < LLDBitmapData::kRowBytes; ++column)
            bytes[LLDBitmapData::kHeaderBytes + row * 40 + column] =
                static_cast<std::uint8_t>(column < 20 ? row : 0xAA);
    }
    const auto picture = LLDBitmapData::VisiblePart(bytes);
    for (std::size_t row = 0; row < LLDBitmapData::kRows; ++row) {
        for (std::size_t column = 0; column < 20; ++column)
            ASSERT_EQ(picture[row * 20 + column], row) << row << "," << column;
    }
}

TEST(Records, SmallRecords) {
    std::array<std::uint8_t, LLDDataStatus::kSize> status{};
    EXPECT_TRUE((LLDDataStatus{7500, 1000}.Write(status)));
    EXPECT_EQ(tovex::base::ReadLittle32(status, 0), 7500u);
    EXPECT_EQ(tovex::base::ReadLittle32(status, 4), 1000u);
    // The third field is the product of the first two, 7500 x 1000.
    EXPECT_EQ(tovex::base::ReadLittle32(status, 8), 7500000u);

    std::array<std::uint8_t, LLDAGData::kSize> ag{};
    LLDAGData::FixedAnswer().Write(ag);
    EXPECT_EQ(tovex::base::ReadLittle16(ag, 0), 4096);
    EXPECT_EQ(tovex::base::ReadLittle16(ag, 2), 0xFFFF);
    EXPECT_EQ(tovex::base::ReadLittle16(ag, 14), 30310);
    EXPECT_EQ(tovex::base::ReadLittle16(ag, 40), 4096);
    // Entry 7 is the 16-bit value at offset 14, since each entry takes two bytes.
    EXPECT_EQ(LLDAGData::Read(ag).values[7], 30310);

    const auto lamp = LLDLampParam::DefaultRecord();
    EXPECT_EQ(lamp[6], 100);
    // Byte 6 accounts for the whole sum, so the other bytes are zero.
    EXPECT_EQ(std::accumulate(lamp.begin(), lamp.end(), 0), 100);
}

// The total of a data status is checked: a product beyond 32 bits is nothing, and such a
// status writes nothing rather than a wrapped size.
TEST(Records, DataStatusTotalBeyond32BitsIsNotWritten) {
    // The largest product tried that still fits: 65536 x 65535 is 65536 short of 2^32.
    EXPECT_EQ(LLDDataStatus({65536, 65535}).TotalBytes(), 4294901760u);
    EXPECT_FALSE(LLDDataStatus({65536, 65536}).TotalBytes());
    // 122688 x 120000 is 14722560000; cut to 32 bits it would be 1837658112, which looks like a
    // plausible size. The case above would wrap to 0.
    EXPECT_FALSE(LLDDataStatus({122688, 120000}).TotalBytes());
    std::array<std::uint8_t, LLDDataStatus::kSize> status;
    status.fill(0xEE);
    EXPECT_FALSE(LLDDataStatus({65536, 65536}).Write(status));
    EXPECT_TRUE(std::all_of(status.begin(), status.end(), [](auto b) { return b == 0xEE; }));
}

TEST(Records, DirectionRecords) {
    const std::uint8_t zero[2] = {0, 0};
    const std::uint8_t startSet[2] = {1, 0};
    const std::uint8_t stopSet[2] = {0, 1};
    EXPECT_TRUE(StartDirectionAccepted(zero));
    EXPECT_TRUE(StopDirectionAccepted(zero));
    EXPECT_FALSE(StartDirectionAccepted(startSet));
    // A nonzero first byte stops the start direction but not the stop direction, which is refused
    // on the second byte.
    EXPECT_TRUE(StopDirectionAccepted(startSet));
    EXPECT_FALSE(StopDirectionAccepted(stopSet));
    EXPECT_FALSE(StartDirectionAccepted(nullptr));
    EXPECT_FALSE(StopDirectionAccepted(nullptr));
}

TEST(Records, LostScannerStatuses) {
    EXPECT_TRUE(IsScannerLost(LLD_POWER_ON_FAILED));
    EXPECT_TRUE(IsScannerLost(LLD_REGISTER_READ_FAILED));
    // A jam is an error with the scanner still present, so it must not be taken for a lost one.
    EXPECT_FALSE(IsScannerLost(LLD_PAPER_JAM));
    EXPECT_FALSE(IsScannerLost(FB_NO_ERROR));
}
