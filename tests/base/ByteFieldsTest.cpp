// Byte fields: each width and byte order lands at its offset in the stated order and reads back
// the same, up to the last offset where the field still fits; a field that does not fit is
// refused without a byte read or written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "base/ByteFields.h"

namespace {

using tovex::base::ByteFieldOutOfRange;
namespace base = tovex::base;

// Four bytes longer than the widest field, so untouched bytes remain around each one: an 8-byte
// field at offset 1 covers bytes 1 to 8 and leaves 0 and 9 to 11 to show a stray write.
constexpr std::size_t kSpanSize = 12;
// Differs from each byte the tests write (0x01 to 0x08, and 0xFF), so an overwritten byte can't
// pass for an untouched one.
constexpr std::uint8_t kUntouched = 0xEE;

// One width and byte order behind a common signature. Values travel as 64 bits whatever the width,
// so the same loops can run over all the kinds.
struct FieldKind {
    const char* name;
    std::size_t width;
    std::function<void(std::span<std::uint8_t>, std::size_t, std::uint64_t)> write;
    std::function<std::uint64_t(std::span<const std::uint8_t>, std::size_t)> read;
    bool bigEndian;
};

// The table is built on the first call and shared by the tests after that. The narrower writers
// cut the 64-bit value to their own type, so ~0 reaches a 16-bit field as 0xFFFF.
const std::vector<FieldKind>& Kinds() {
    static const std::vector<FieldKind> kinds = {
        {"little 16", 2,
         [](auto bytes, auto offset, auto value) {
             base::WriteLittle16(bytes, offset, static_cast<std::uint16_t>(value));
         },
         [](auto bytes, auto offset) { return base::ReadLittle16(bytes, offset); }, false},
        {"little 32", 4,
         [](auto bytes, auto offset, auto value) {
             base::WriteLittle32(bytes, offset, static_cast<std::uint32_t>(value));
         },
         [](auto bytes, auto offset) { return base::ReadLittle32(bytes, offset); }, false},
        {"little 64", 8,
         [](auto bytes, auto offset, auto value) { base::WriteLittle64(bytes, offset, value); },
         [](auto bytes, auto offset) { return base::ReadLittle64(bytes, offset); }, false},
        {"big 16", 2,
         [](auto bytes, auto offset, auto value) {
             base::WriteBig16(bytes, offset, static_cast<std::uint16_t>(value));
         },
         [](auto bytes, auto offset) { return base::ReadBig16(bytes, offset); }, true},
        {"big 32", 4,
         [](auto bytes, auto offset, auto value) {
             base::WriteBig32(bytes, offset, static_cast<std::uint32_t>(value));
         },
         [](auto bytes, auto offset) { return base::ReadBig32(bytes, offset); }, true},
        {"big 64", 8,
         [](auto bytes, auto offset, auto value) { base::WriteBig64(bytes, offset, value); },
         [](auto bytes, auto offset) { return base::ReadBig64(bytes, offset); }, true},
    };
    return kinds;
}

// The value's bytes, most significant first, cut to the field's width.
std::vector<std::uint8_t> BigEndianBytes(std::uint64_t value, std::size_t width) {
    std::vector<std::uint8_t> bytes(width);
    // i counts up from the least significant byte while the index counts down from the end: 0x0708
    // at width 2 puts 0x08 in bytes[1], then 0x07 in bytes[0].
    for (std::size_t i = 0; i < width; ++i)
        bytes[width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

TEST(ByteFields, EachOrderLandsAtItsOffsetAndReadsBack) {
    // No two bytes are alike, so a swapped or shifted byte changes the outcome.
    constexpr std::uint64_t kValue = 0x0102030405060708ull;
    for (const auto& kind : Kinds()) {
        // Keeps the low bytes that the field can hold: at width 2 the mask is 0xFFFF and the value
        // 0x0708. Width 8 takes the value whole, because shifting a 64-bit number by 64 is
        // undefined.
        const std::uint64_t value =
            kind.width == 8 ? kValue : kValue & ((1ull << (8 * kind.width)) - 1);
        std::vector<std::uint8_t> expected = BigEndianBytes(value, kind.width);
        if (!kind.bigEndian)
            std::reverse(expected.begin(), expected.end());
        // The first offset, an odd one and the last one where the field still fits.
        for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, kSpanSize - kind.width}) {
            SCOPED_TRACE(testing::Message() << kind.name << " at " << offset);
            std::array<std::uint8_t, kSpanSize> bytes;
            bytes.fill(kUntouched);
            kind.write(bytes, offset, value);
            // Walks the whole span, not just the field, so a write that spills over either edge
            // fails here too.
            for (std::size_t i = 0; i < kSpanSize; ++i) {
                const bool inField = i >= offset && i < offset + kind.width;
                EXPECT_EQ(bytes[i], inField ? expected[i - offset] : kUntouched) << "byte " << i;
            }
            EXPECT_EQ(kind.read(bytes, offset), value);
        }
    }
}

TEST(ByteFields, ReadsKnownLayoutsWithTheTopBitSet) {
    // The first four bytes have their top bit set. A read that widened them as signed values would
    // smear ones into the higher bytes. The expected numbers are literals, so the reads are
    // checked without help from the writes.
    const std::array<std::uint8_t, 8> bytes = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    EXPECT_EQ(base::ReadLittle16(bytes, 0), 0xDCFEu);
    EXPECT_EQ(base::ReadBig16(bytes, 0), 0xFEDCu);
    EXPECT_EQ(base::ReadLittle32(bytes, 0), 0x98BADCFEu);
    EXPECT_EQ(base::ReadBig32(bytes, 4), 0x76543210u);
    EXPECT_EQ(base::ReadLittle64(bytes, 0), 0x1032547698BADCFEull);
    EXPECT_EQ(base::ReadBig64(bytes, 0), 0xFEDCBA9876543210ull);
}

TEST(ByteFields, AFieldThatDoesNotFitIsRefusedAndNothingIsWritten) {
    // With this offset a plain offset + width wraps to width - 1, and kHuge - width + 2 wraps to
    // 1. Both sums look smaller than the span, so a check that adds first would let them through.
    constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
    for (const auto& kind : Kinds()) {
        // One past the last fitting offset, the end, far beyond, and offsets whose sum with
        // the width wraps around.
        for (const std::size_t offset : {kSpanSize - kind.width + 1, kSpanSize, kSpanSize + 100,
                                         kHuge - kind.width + 2, kHuge}) {
            SCOPED_TRACE(testing::Message() << kind.name << " at " << offset);
            std::array<std::uint8_t, kSpanSize> bytes;
            bytes.fill(kUntouched);
            // The value is all ones, so even a partial write before the refusal would differ from
            // the fill.
            EXPECT_THROW(kind.write(bytes, offset, ~0ull), ByteFieldOutOfRange);
            for (std::size_t i = 0; i < kSpanSize; ++i)
                EXPECT_EQ(bytes[i], kUntouched) << "byte " << i;
            EXPECT_THROW(kind.read(bytes, offset), ByteFieldOutOfRange);
        }
        SCOPED_TRACE(kind.name);
        // One byte is less than the narrowest field, 2 bytes, so even offset 0 has to be refused;
        // the empty span below has no byte at all.
        std::array<std::uint8_t, 1> tooShort = {kUntouched};
        EXPECT_THROW(kind.read(tooShort, 0), ByteFieldOutOfRange);
        EXPECT_THROW(kind.write(std::span<std::uint8_t>(), 0, 0), ByteFieldOutOfRange);
    }
}

// A field may end exactly at the end of the span (8 + 4 = 12) but not one past it (9 + 4 = 13). An
// empty field still fits at offset 12, not at 13, and an offset whose sum with the size wraps does
// not fit.
TEST(ByteFields, FieldFitsAnswersForTheEdges) {
    const struct {
        std::size_t spanSize, offset, fieldSize;
        bool fits;
    } cases[] = {
        {12, 8, 4, true},  {12, 9, 4, false},
        {12, 12, 0, true}, {12, 13, 0, false},
        {0, 0, 1, false},  {12, std::numeric_limits<std::size_t>::max(), 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::FieldFits(c.spanSize, c.offset, c.fieldSize), c.fits)
            << c.fieldSize << " bytes at " << c.offset << " of " << c.spanSize;
    }
}

}  // namespace
