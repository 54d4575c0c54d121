// JPEG header correction: the JFIF APP0 bytes, its insertion and replacement, the frame size,
// and streams that are not (or no longer) marker segments.
#include <gtest/gtest.h>

#include <vector>

#include "fixup/transforms/FixUpJpegHeader.h"

namespace {

// Streams are joined from these parts, so input and expected output share what must stay the same
// and differ just where the correction acts.
const std::vector<BYTE> kStartOfImage = {0xFF, 0xD8};
// A quantisation table segment standing for the first marker behind SOI.
const std::vector<BYTE> kTable = {0xFF, 0xDB, 0x00, 0x04, 0xAA, 0xBB};
// SOF0: precision 8, 100 lines (0x0064), 200 samples (0x00C8), one component.
const std::vector<BYTE> kFrame = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x64,
                                  0x00, 0xC8, 0x01, 0x01, 0x11, 0x00};
// Its first byte is not 0xFF, so on its own it also serves as the input that is not a marker
// stream.
const std::vector<BYTE> kEntropy = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD9};

std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> result;
    for (const auto& part : parts) {
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

std::vector<BYTE> App0(LONG resolution) {
    const auto bytes = FixUpJfifApp0(resolution);
    // The iterators do not convert to BYTE, so the braces choose the range constructor and copy
    // the bytes.
    return {bytes.begin(), bytes.end()};
}

TEST(FixUpJpegHeader, JfifApp0Bytes) {
    // 300 is 0x012C and appears twice, for both directions, behind the unit byte 1 for dots per
    // inch. The length 0x0010 counts 16 bytes, leaving out the two of the marker.
    EXPECT_EQ(App0(300), (std::vector<BYTE>{0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                                            0x01, 0x02, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00}));
}

// A copy of a frame header with another length and width.
std::vector<BYTE> WithLengthAndWidth(const std::vector<BYTE>& frame, int length, int width) {
    // Keeps marker, segment length and precision. Four bytes then replace bytes 5 to 8, so the
    // segment length stays right; the frame must have at least nine bytes.
    std::vector<BYTE> changed(frame.begin(), frame.begin() + 5);
    for (const int value : {length, width}) {
        // High byte first: 1000 becomes 0x03 0xE8.
        changed.push_back(static_cast<BYTE>(value >> 8));
        changed.push_back(static_cast<BYTE>(value & 0xFF));
    }
    changed.insert(changed.end(), frame.begin() + 9, frame.end());
    return changed;
}

TEST(FixUpJpegHeader, CorrectedStreams) {
    // The frame header's length (bytes 5, 6) and width (bytes 7, 8), big-endian.
    const std::vector<BYTE> frameWithLength1000 = WithLengthAndWidth(kFrame, 1000, 200);
    const std::vector<BYTE> frameResized = WithLengthAndWidth(kFrame, 50, 300);
    // The length 0x13 is 19: two length bytes, 14 of fixed fields and 3 for a thumbnail of one
    // pixel. Skipping just a standard 16-byte APP0 would leave the thumbnail's bytes in the
    // stream.
    const std::vector<BYTE> thumbnailApp0 = {0xFF, 0xE0, 0x00, 0x13, 'J', 'F', 'I', 'F', 0, 1, 1,
                                             0,    0,    1,    0,    1,   1,   1,   1,   2, 3};
    const std::vector<BYTE> fillBytes = {0xFF, 0xFF, 0xFF};
    const struct {
        const char* name;
        std::vector<BYTE> input;
        // The values are width, length and resolution. A width or length of 0 leaves that frame
        // field as it is, as in {0, 1000, 150}.
        FixUpJpegWindow window;
        std::vector<BYTE> expected;
    } cases[] = {
        {"APP0 inserted after SOI",
         Join({kStartOfImage, kTable, kFrame, kEntropy}),
         {0, 0, 200},
         Join({kStartOfImage, App0(200), kTable, kFrame, kEntropy})},
        {"only the length changes",
         Join({kStartOfImage, kFrame, kEntropy}),
         {0, 1000, 150},
         Join({kStartOfImage, App0(150), frameWithLength1000, kEntropy})},
        {"width and length change",
         Join({kStartOfImage, kFrame, kEntropy}),
         {300, 50, 150},
         Join({kStartOfImage, App0(150), frameResized, kEntropy})},
        {"an APP0 with thumbnail is replaced whole",
         Join({kStartOfImage, thumbnailApp0, kTable, kEntropy}),
         {0, 0, 600},
         Join({kStartOfImage, App0(600), kTable, kEntropy})},
        {"not a marker passes unchanged", kEntropy, {100, 100, 100}, kEntropy},
        {"a cut segment ends the correction",
         Join({kStartOfImage, {0xFF, 0xDB, 0x00, 0x40, 1}}),
         {0, 0, 100},
         Join({kStartOfImage, {0xFF, 0xDB, 0x00, 0x40, 1}})},
        {"fill bytes before a marker",
         Join({kStartOfImage, fillBytes, kTable, kEntropy}),
         {0, 0, 72},
         Join({kStartOfImage, App0(72), fillBytes, kTable, kEntropy})},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The cut segment claims 64 bytes but has three behind its marker; that stream comes back
        // whole, without even the APP0.
        EXPECT_EQ(FixUpJpegHeader(test.input, test.window), test.expected);
    }
}

TEST(FixUpJpegHeader, TooManyFillBytesStopTheCorrection) {
    // One byte over the limit. A valid table follows, so the fill count alone decides, and the
    // input must come back unchanged.
    std::vector<BYTE> fill(FixUpJpegMostFillBytes + 1, 0xFF);
    const auto input = Join({kStartOfImage, fill, kTable});
    EXPECT_EQ(FixUpJpegHeader(input, {0, 0, 100}), input);
    // Exactly the limit is still accepted; the fill bytes stay, now behind the inserted APP0.
    std::vector<BYTE> allowed(FixUpJpegMostFillBytes, 0xFF);
    const auto accepted = Join({kStartOfImage, allowed, kTable});
    EXPECT_EQ(FixUpJpegHeader(accepted, {0, 0, 100}),
              Join({kStartOfImage, App0(100), allowed, kTable}));
}

}  // namespace
