// The line buffer: one stream is a plain byte FIFO; staggered channels land their samples
// in ring lines moved by their delays; 16-bit samples stay whole; a stream that reaches its
// wrap starts again at its first place; layouts whose sizes disagree are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "LLDLineBuffer.h"

using namespace tovex::lld;

namespace {

LLDLineBuffer::Layout OneChannel(std::uint32_t width, std::uint32_t lines) {
    return {.bitsPerPixel = 8,
            .parts = 1,
            .delays = {0},
            .samplesPerLine = width,
            .bytesPerRingLine = width,
            .ringLines = lines};
}

// Three channels, one part, 4 pixels per line.
constexpr std::uint32_t kPixels = 4;
constexpr std::uint32_t kColourLine = kPixels * 3;

LLDLineBuffer::Layout Colour(std::vector<unsigned> delays, std::uint32_t lines) {
    return {.bitsPerPixel = 24,
            .parts = 1,
            .delays = std::move(delays),
            .samplesPerLine = kPixels,
            .bytesPerRingLine = kColourLine,
            .ringLines = lines};
}

// Device line d, channel k, pixel x: 1 + k, then d, so that every byte says where it came from.
std::vector<std::uint8_t> DeviceLine(unsigned line) {
    std::vector<std::uint8_t> bytes(kColourLine);
    for (unsigned x = 0; x < kPixels; ++x)
        for (unsigned k = 0; k < 3; ++k)
            bytes[x * 3 + k] = static_cast<std::uint8_t>(((k + 1) << 6) | (line & 0x3F));
    return bytes;
}

}  // namespace

TEST(LineBuffer, OneChannelIsAFifo) {
    auto buffer = LLDLineBuffer::Create(OneChannel(8, 4));  // 32 bytes
    ASSERT_TRUE(buffer);
    std::vector<std::uint8_t> written(100);
    std::iota(written.begin(), written.end(), 0);
    std::vector<std::uint8_t> read;
    std::size_t offset = 0;
    // Pieces of uneven sizes cross the ring's end several times.
    for (std::size_t piece : {5u, 13u, 20u, 7u, 19u, 1u, 24u, 11u}) {
        EXPECT_EQ(buffer->Write({written.data() + offset, piece}), 0);
        std::vector<std::uint8_t> out(piece);
        EXPECT_EQ(buffer->Read(out), static_cast<std::int64_t>(piece));
        read.insert(read.end(), out.begin(), out.end());
        offset += piece;
    }
    EXPECT_EQ(read, written);
    EXPECT_EQ(buffer->FillCount(), 0);
}

TEST(LineBuffer, ReadSkipsBytesWithoutCopying) {
    auto buffer = LLDLineBuffer::Create(OneChannel(4, 4));
    ASSERT_TRUE(buffer);
    std::vector<std::uint8_t> data(12);
    std::iota(data.begin(), data.end(), 1);
    buffer->Write(data);
    std::vector<std::uint8_t> out(2, 0xEE);
    EXPECT_EQ(buffer->Read(out, 6), 12);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(buffer->Read(out), 4);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{9, 10}));
    EXPECT_TRUE(buffer->HasFilled(2));
    EXPECT_FALSE(buffer->HasFilled(3));
    EXPECT_TRUE(buffer->HasRoomFor(14));
    EXPECT_FALSE(buffer->HasRoomFor(15));
}

TEST(LineBuffer, StaggeredChannelsFillRingLinesByTheirDelays) {
    // 80 ring lines: no stream wraps within the 30 lines written.
    auto buffer = LLDLineBuffer::Create(Colour({0, 24, 48}, 80));
    ASSERT_TRUE(buffer);
    for (unsigned d = 0; d < 30; ++d)
        buffer->Write(DeviceLine(d));
    const auto ring = buffer->Ring();
    for (unsigned line = 0; line < 80; ++line) {
        for (unsigned x = 0; x < kPixels; ++x) {
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned delay = 24 * k;
                const std::uint8_t byte = ring[line * kColourLine + x * 3 + k];
                // Channel k of device line d sits in ring line d + delay.
                if (line >= delay && line - delay < 30) {
                    const unsigned d = line - delay;
                    EXPECT_EQ(byte, ((k + 1) << 6) | d) << "line " << line << " channel " << k;
                } else {
                    EXPECT_EQ(byte, 0) << "line " << line << " channel " << k;
                }
            }
        }
    }
    // Ring lines 0-23 hold only the first channel, 24-47 two, from 48 all three.
    EXPECT_EQ(ring[10 * kColourLine + 1], 0);
    EXPECT_NE(ring[25 * kColourLine + 1], 0);
    EXPECT_EQ(ring[25 * kColourLine + 2], 0);
}

TEST(LineBuffer, AlignedLinesComeOutAfterSkippingTheSpan) {
    // The reader passes over the span (48 lines) and then reads whole document lines.
    auto buffer = LLDLineBuffer::Create(Colour({0, 24, 48}, 64));
    ASSERT_TRUE(buffer);
    for (unsigned d = 0; d < 60; ++d)
        buffer->Write(DeviceLine(d));
    std::vector<std::uint8_t> line(kColourLine);
    buffer->Read({line.data(), 0}, 48 * kColourLine);
    for (unsigned n = 48; n < 60; ++n) {
        buffer->Read(line);
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_EQ(line[k], ((k + 1) << 6) | ((n - 24 * k) & 0x3F)) << "line " << n;
    }
}

TEST(LineBuffer, SixteenBitSamplesAreNeverSplit) {
    LLDLineBuffer::Layout layout{.bitsPerPixel = 48,
                                 .parts = 1,
                                 .delays = {0, 1, 2},
                                 .samplesPerLine = 2,
                                 .bytesPerRingLine = 12,
                                 .ringLines = 4};
    auto buffer = LLDLineBuffer::Create(layout);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->SampleSize(), 2u);
    // One pixel of three 16-bit samples, written in two pieces of 4 and 2 bytes.
    const std::vector<std::uint8_t> pixel{0x11, 0x12, 0x21, 0x22, 0x31, 0x32};
    buffer->Write({pixel.data(), 4});
    buffer->Write({pixel.data() + 4, 2});
    const auto ring = buffer->Ring();
    // Channel k's sample lands whole at line k, sample column k.
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(ring[k * 12 + k * 2], pixel[k * 2]) << k;
        EXPECT_EQ(ring[k * 12 + k * 2 + 1], pixel[k * 2 + 1]) << k;
    }
    // An odd trailing byte is not taken.
    EXPECT_EQ(buffer->Write({pixel.data(), 3}), 6);
    EXPECT_EQ(buffer->FillCount(), 8);
}

TEST(LineBuffer, AWriteEndingAtTheWrapRestartsTheStream) {
    // Channel 2 (delay 2) has two lines before its wrap: 2 pixels x 2 lines.
    auto buffer = LLDLineBuffer::Create({.bitsPerPixel = 24,
                                         .parts = 1,
                                         .delays = {0, 1, 2},
                                         .samplesPerLine = 2,
                                         .bytesPerRingLine = 6,
                                         .ringLines = 4});
    ASSERT_TRUE(buffer);
    // Two device lines: channel 2 takes exactly its last samples before the wrap.
    const std::vector<std::uint8_t> lines{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    buffer->Write(lines);
    // The next sample of channel 2 goes to ring start + slot x S, i.e. byte 2 of line 0.
    const std::vector<std::uint8_t> next{21, 22, 23};
    buffer->Write(next);
    const auto ring = buffer->Ring();
    EXPECT_EQ(ring[2], 23);
    EXPECT_EQ(ring[2 * 6 + 2], 3);  // channel 2 of device line 0, unharmed
    EXPECT_EQ(ring[3 * 6 + 5], 12);
    EXPECT_EQ(ring[2 * 6 + 0], 21);  // channel 0 continues at line 2
}

TEST(LineBuffer, FirstPixelChoosesThePartThatStarts) {
    // Two parts of one channel with delays 0 and 1: starting on an odd pixel puts part 1
    // first, so the first sample follows part 1's delay.
    LLDLineBuffer::Layout layout{.bitsPerPixel = 8,
                                 .parts = 2,
                                 .delays = {0, 1},
                                 .firstPixel = 1,
                                 .samplesPerLine = 4,
                                 .bytesPerRingLine = 4,
                                 .ringLines = 4};
    auto buffer = LLDLineBuffer::Create(layout);
    ASSERT_TRUE(buffer);
    const std::vector<std::uint8_t> line{1, 2, 3, 4};
    buffer->Write(line);
    const auto ring = buffer->Ring();
    EXPECT_EQ(ring[4], 1);  // first sample: part 1, one line late
    EXPECT_EQ(ring[1], 2);  // second: part 0, slot 1
    EXPECT_EQ(ring[6], 3);
    EXPECT_EQ(ring[3], 4);
}

TEST(LineBuffer, RefusesLayoutsWhoseSizesDisagree) {
    struct Case {
        const char* what;
        LLDLineBuffer::Layout layout;
    };
    const Case cases[] = {
        {"depth",
         {.bitsPerPixel = 12,
          .delays = {0},
          .samplesPerLine = 4,
          .bytesPerRingLine = 4,
          .ringLines = 4}},
        {"no parts",
         {.bitsPerPixel = 8,
          .parts = 0,
          .delays = {},
          .samplesPerLine = 4,
          .bytesPerRingLine = 4,
          .ringLines = 4}},
        {"delay count",
         {.bitsPerPixel = 24,
          .delays = {0, 1},
          .samplesPerLine = 4,
          .bytesPerRingLine = 12,
          .ringLines = 4}},
        {"line bytes",
         {.bitsPerPixel = 16,
          .delays = {0},
          .samplesPerLine = 4,
          .bytesPerRingLine = 4,
          .ringLines = 4}},
        {"width per part",
         {.bitsPerPixel = 8,
          .parts = 2,
          .delays = {0, 0},
          .samplesPerLine = 3,
          .bytesPerRingLine = 2,
          .ringLines = 4}},
        {"delay span",
         {.bitsPerPixel = 24,
          .delays = {0, 2, 4},
          .samplesPerLine = 1,
          .bytesPerRingLine = 3,
          .ringLines = 4}},
        {"no lines",
         {.bitsPerPixel = 8,
          .delays = {0},
          .samplesPerLine = 4,
          .bytesPerRingLine = 4,
          .ringLines = 0}},
        {"ring too large",
         {.bitsPerPixel = 8,
          .delays = {0},
          .samplesPerLine = 0xFFFFFFFF,
          .bytesPerRingLine = 0xFFFFFFFF,
          .ringLines = 0xFFFFFFFF}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(LLDLineBuffer::Create(c.layout)) << c.what;
}

// Whole lines are written line by line (a masked copy per delay); pieces that cut lines and
// samples go sample by sample. Both leave the same ring, line after line, across several
// wraps, for staggered colour, 16-bit samples, pixel parts and a first pixel in the second
// part.
TEST(LineBuffer, WholeLinesAndPiecesLeaveTheSameRing) {
    const LLDLineBuffer::Layout layouts[] = {
        {.bitsPerPixel = 24,
         .parts = 1,
         .delays = {0, 2, 4},
         .samplesPerLine = 7,
         .bytesPerRingLine = 21,
         .ringLines = 6},
        {.bitsPerPixel = 48,
         .parts = 2,
         .delays = {0, 1, 2, 3, 4, 5},
         .samplesPerLine = 6,
         .bytesPerRingLine = 36,
         .ringLines = 7},
        {.bitsPerPixel = 8,
         .parts = 2,
         .delays = {0, 3},
         .firstPixel = 1,
         .samplesPerLine = 10,
         .bytesPerRingLine = 10,
         .ringLines = 5},
        {.bitsPerPixel = 16,
         .parts = 1,
         .delays = {0},
         .samplesPerLine = 9,
         .bytesPerRingLine = 18,
         .ringLines = 3},
        {.bitsPerPixel = 24,
         .parts = 1,
         .delays = {1, 1, 0},
         .samplesPerLine = 3,
         .bytesPerRingLine = 9,
         .ringLines = 4},
    };
    for (const LLDLineBuffer::Layout& layout : layouts) {
        auto byLines = LLDLineBuffer::Create(layout);
        auto byPieces = LLDLineBuffer::Create(layout);
        ASSERT_TRUE(byLines && byPieces) << layout.bitsPerPixel;
        const std::size_t lineBytes = layout.bytesPerRingLine;
        std::vector<std::uint8_t> data(lineBytes * layout.ringLines * 3);
        std::iota(data.begin(), data.end(), std::uint8_t{1});
        const std::size_t sampleSize = byLines->SampleSize();
        std::size_t piecesDone = 0;
        for (std::size_t line = 0; line * lineBytes < data.size(); line += 2) {
            const std::size_t end = std::min(data.size(), (line + 2) * lineBytes);
            byLines->Write(std::span(data).subspan(line * lineBytes, end - line * lineBytes));
            // Pieces of 5 samples and whatever is left up to the same end.
            while (piecesDone < end) {
                const std::size_t piece = std::min(5 * sampleSize, end - piecesDone);
                byPieces->Write(std::span(data).subspan(piecesDone, piece));
                piecesDone += piece;
            }
            ASSERT_TRUE(std::ranges::equal(byLines->Ring(), byPieces->Ring()))
                << layout.bitsPerPixel << " bits, after line " << line + 1;
            ASSERT_EQ(byLines->FillCount(), byPieces->FillCount());
            // Take the lines out again so that the ring has room.
            std::vector<std::uint8_t> out(end - line * lineBytes);
            byLines->Read(out);
            byPieces->Read(out);
        }
    }
}
