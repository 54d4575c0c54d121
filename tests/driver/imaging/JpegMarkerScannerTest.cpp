// The JPEG marker scanner over small hand-made streams: APP0 skipped by its length, FF 00
// stepped over, FF FF FF D8 read as one SOI, no DRI found past SOS, a segment that runs past the
// end is not found, the stream's end repaired (cut at the last restart marker, an end-of-image
// marker appended only within the capacity); and the fix-up chain refusing a frame size that
// 16 bits cannot hold.
#include <gtest/gtest.h>

#include <vector>

#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "fixup/transforms/FixUpJpegHeader.h"
#include "imaging/jpeg/JpegMarkerScanner.h"

namespace {

// SOI, APP0 (length 16), SOF0 (width, height), optionally DRI, SOS, `scan` bytes.
std::vector<BYTE> JpegTestStream(WORD width, WORD height, WORD restart, std::vector<BYTE> scan) {
    std::vector<BYTE> bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F',
                               0,    1,    2,    1,    0,    72,   0,   72,  0,   0};
    const std::vector<BYTE> frame = {
        0xFF,        0xC0, 0x00, 0x0B, 8, BYTE(height >> 8), BYTE(height), BYTE(width >> 8),
        BYTE(width), 1,    1,    0x11, 0};
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    if (restart != 0) {
        const std::vector<BYTE> dri = {0xFF, 0xDD, 0x00, 0x04, BYTE(restart >> 8), BYTE(restart)};
        bytes.insert(bytes.end(), dri.begin(), dri.end());
    }
    const std::vector<BYTE> sos = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 0x3F, 0};
    bytes.insert(bytes.end(), sos.begin(), sos.end());
    bytes.insert(bytes.end(), scan.begin(), scan.end());
    return bytes;
}

TEST(JpegMarkerScanner, FindsTheFrameBehindApp0AndReadsItsSize) {
    auto bytes = JpegTestStream(64, 40, 0, {0x12, 0xFF, 0x00, 0x34});
    JpegMarkerScanner scanner(bytes.data(), static_cast<DWORD>(bytes.size()),
                              static_cast<DWORD>(bytes.size()));
    EXPECT_EQ(scanner.FindMarker(0xC0), std::optional<DWORD>(20));
    EXPECT_EQ(scanner.GetSegmentLength(), 11);
    EXPECT_EQ(scanner.FindSegmentEnd(0xC0), std::optional<DWORD>(33));
    ASSERT_TRUE(scanner.ParseHeaders());
    EXPECT_EQ(scanner.GetWidth(), 64);
    EXPECT_EQ(scanner.GetHeight(), 40);
    // No DRI: the search stops at SOS.
    EXPECT_FALSE(scanner.FindMarker(0xDD));
    EXPECT_EQ(scanner.GetMarker(), 0xDA);
    EXPECT_EQ(scanner.GetRestartInterval(), 0);
}

TEST(JpegMarkerScanner, StuffedAndFillBytesAreSteppedOver) {
    std::vector<BYTE> bytes = {0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xD8, 0x01};
    JpegMarkerScanner scanner(bytes.data(), static_cast<DWORD>(bytes.size()),
                              static_cast<DWORD>(bytes.size()));
    EXPECT_EQ(scanner.NextMarker(0), std::optional<DWORD>(7));
    EXPECT_EQ(scanner.GetMarker(), 0xD8);
    EXPECT_EQ(scanner.PrevMarker(7), std::optional<DWORD>(7));
    EXPECT_EQ(scanner.FindMarker(0xD8), std::optional<DWORD>(5));
    EXPECT_FALSE(scanner.NextMarker(7));
}

TEST(JpegMarkerScanner, ASegmentRunningPastTheEndIsNotFound) {
    std::vector<BYTE> bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 'J', 0xFF, 0xC0, 0x00, 0x0B};
    JpegMarkerScanner scanner(bytes.data(), static_cast<DWORD>(bytes.size()),
                              static_cast<DWORD>(bytes.size()));
    EXPECT_FALSE(scanner.FindMarker(0xC0));
    EXPECT_FALSE(scanner.FindMarker(0xE0));
    EXPECT_FALSE(scanner.ParseSOF0());
    // A length field cut by the end reads as 0.
    std::vector<BYTE> cut = {0xFF, 0xC0, 0x00};
    JpegMarkerScanner short_(cut.data(), 3, 3);
    EXPECT_FALSE(short_.FindMarker(0xC0));
    EXPECT_EQ(short_.GetSegmentLength(), 0);
    JpegMarkerScanner empty(nullptr, 10, 10);
    EXPECT_FALSE(empty.FindMarkerBackward(0xD9));
    EXPECT_FALSE(empty.TerminateStream());
}

TEST(JpegMarkerScanner, TheStreamIsCutAtTheLastRestartMarkerOfTheImage) {
    // 64 x 40, R = 8: 8 x 5 blocks, 5 intervals, so RST4 ends the image.
    std::vector<BYTE> scan;
    for (BYTE k = 0; k < 6; ++k) {
        scan.insert(scan.end(), {0x11, 0x22, 0xFF, BYTE(0xD0 + k)});
    }
    scan.insert(scan.end(), {0x33, 0x44});
    auto bytes = JpegTestStream(64, 40, 8, scan);
    JpegMarkerScanner scanner(bytes.data(), static_cast<DWORD>(bytes.size()),
                              static_cast<DWORD>(bytes.size()));
    ASSERT_TRUE(scanner.ParseHeaders());
    EXPECT_EQ(scanner.GetRestartInterval(), 8);
    const DWORD rst4 = static_cast<DWORD>(bytes.size()) - 2 - 4 - 2;
    ASSERT_TRUE(scanner.TerminateStream());
    EXPECT_EQ(scanner.GetLength(), rst4 + 2);
    EXPECT_EQ(bytes[rst4], 0xFF);
    EXPECT_EQ(bytes[rst4 + 1], 0xD9);
}

TEST(JpegMarkerScanner, WholeGroupsOfBlockRowsCutAfterTheLastEndOfImage) {
    // 64 x 64, R = 4: by = by32 = 8, only an end-of-image marker is sought.
    auto bytes = JpegTestStream(64, 64, 4, {0x11, 0xFF, 0xD0, 0x22, 0xFF, 0xD9, 0x55, 0x66});
    JpegMarkerScanner scanner(bytes.data(), static_cast<DWORD>(bytes.size()),
                              static_cast<DWORD>(bytes.size()));
    ASSERT_TRUE(scanner.ParseHeaders());
    ASSERT_TRUE(scanner.TerminateStream());
    EXPECT_EQ(scanner.GetLength(), bytes.size() - 2);
}

TEST(JpegMarkerScanner, AStreamWithoutEndGrowsByTwoBytesOnlyWithinTheCapacity) {
    auto bytes = JpegTestStream(16, 16, 0, {0x12, 0x34});
    const DWORD length = static_cast<DWORD>(bytes.size());
    {
        JpegMarkerScanner scanner(bytes.data(), length, length);
        ASSERT_TRUE(scanner.ParseHeaders());
        EXPECT_FALSE(scanner.TerminateStream());
        EXPECT_EQ(scanner.GetLength(), length);
    }
    bytes.resize(length + 2, 0xAA);
    JpegMarkerScanner scanner(bytes.data(), length, length + 2);
    ASSERT_TRUE(scanner.ParseHeaders());
    ASSERT_TRUE(scanner.TerminateStream());
    EXPECT_EQ(scanner.GetLength(), length + 2);
    EXPECT_EQ(bytes[length], 0xFF);
    EXPECT_EQ(bytes[length + 1], 0xD9);
    // An end already there stays as it is.
    JpegMarkerScanner again(bytes.data(), length + 2, length + 2);
    ASSERT_TRUE(again.TerminateStream());
    EXPECT_EQ(again.GetLength(), length + 2);
}

TEST(JpegHeaderFixUp, AWindowWiderThan16BitsIsRefusedWithNothingWritten) {
    const auto bytes = JpegTestStream(64, 40, 0, {0x12});
    std::vector<BYTE> corrected;
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { corrected = FixUpJpegHeader(bytes, {70000, 40, 300}); });
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { corrected = FixUpJpegHeader(bytes, {64, 70000, 300}); });
    EXPECT_TRUE(corrected.empty());
    corrected = FixUpJpegHeader(bytes, {65535, 40, 300});
    JpegMarkerScanner scanner(corrected.data(), static_cast<DWORD>(corrected.size()),
                              static_cast<DWORD>(corrected.size()));
    ASSERT_TRUE(scanner.ParseSOF0());
    EXPECT_EQ(scanner.GetWidth(), 65535);
}

}  // namespace
