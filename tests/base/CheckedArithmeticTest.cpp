// Checked size arithmetic: products and sums that fit come out exact in the result type; a
// result or an operand that does not fit (a negative operand for an unsigned size included) is
// refused, by nothing from the Try forms and SizeOverflow from the Checked forms.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "base/CheckedArithmetic.h"

namespace {

using tovex::base::CheckedAdd;
using tovex::base::CheckedMultiply;
using tovex::base::SizeOverflow;
using tovex::base::TryAdd;
using tovex::base::TryMultiply;

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// Operands as width, depth and lines; a missing third operand is left out of the product.
struct Product {
    std::int64_t width, depth;
    std::optional<std::int64_t> lines;
    std::optional<std::int64_t> expected;  // nothing: refused
};

template <class Result>
void ExpectProducts(const std::vector<Product>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " * " << c.depth << " * "
                                        << (c.lines ? std::to_string(*c.lines) : "-"));
        const std::optional<Result> product = c.lines
                                                  ? TryMultiply<Result>(c.width, c.depth, *c.lines)
                                                  : TryMultiply<Result>(c.width, c.depth);
        ASSERT_EQ(product.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(static_cast<std::int64_t>(*product), *c.expected);
            EXPECT_EQ(c.lines ? CheckedMultiply<Result>(c.width, c.depth, *c.lines)
                              : CheckedMultiply<Result>(c.width, c.depth),
                      *product);
        } else {
            EXPECT_THROW(c.lines ? CheckedMultiply<Result>(c.width, c.depth, *c.lines)
                                 : CheckedMultiply<Result>(c.width, c.depth),
                         SizeOverflow);
        }
    }
}

TEST(CheckedArithmetic, UnsignedThirtyTwoBitProducts) {
    ExpectProducts<std::uint32_t>({
        {65536, 65535, {}, 0xFFFF0000},
        {65536, 65536, {}, {}},           // 2^32
        {0xFFFFFFFF, 1, {}, 0xFFFFFFFF},  // the largest
        {0x55555556, 3, {}, {}},          // wraps to 2
        {0x20000000, 8, {}, {}},          // wraps to 0
        {0, 0x7FFFFFFF, {}, 0},
        {-1, 1, {}, {}},  // a negative width is no size
        {4, -2, {}, {}},
        {0x100000000, 0, {}, {}},  // an operand that does not fit, even times 0
        {20400, 24, 14000, {}},    // width * depth * lines beyond 2^32 bytes
        {2550, 3, 3300, 25245000},
    });
}

TEST(CheckedArithmetic, SignedThirtyTwoBitProducts) {
    ExpectProducts<std::int32_t>({
        {46340, 46340, {}, 2147395600},
        {46341, 46341, {}, {}},
        {-2, 1073741824, {}, kInt32Min},  // exactly the smallest
        {2, 1073741824, {}, {}},          // one past the largest
        {-1, kInt32Min, {}, {}},
        {kInt32Max, 1, 1, kInt32Max},
        {kInt32Max, 2, 1, {}},
        {3, -4, 5, -60},
    });
}

TEST(CheckedArithmetic, SizeProducts) {
    ExpectProducts<std::size_t>({
        {kInt32Max, kInt32Max, {}, kInt32Max * kInt32Max},
        {kInt32Max, kInt32Max, 5, {}},
        {0x100000000, 0x100000000, {}, {}},  // 2^64
        {-3, -3, {}, {}},                    // negative operands, even with a positive product
        {10200, 24, 14000, 3427200000},
    });
}

TEST(CheckedArithmetic, Sums) {
    EXPECT_EQ(TryAdd<std::uint32_t>(0xFFFFFFFEu, 1), 0xFFFFFFFFu);
    EXPECT_EQ(TryAdd<std::uint32_t>(0xFFFFFFFFu, 1), std::nullopt);
    EXPECT_EQ(TryAdd<std::uint32_t>(0x80000000u, 0x7FFFFFFFu, 1), std::nullopt);
    EXPECT_EQ(TryAdd<std::int64_t>(std::int64_t{-5}, 3), -2);
    EXPECT_EQ(TryAdd<std::int64_t>(std::numeric_limits<std::int64_t>::max(), 1), std::nullopt);
    EXPECT_EQ(TryAdd<std::int64_t>(std::numeric_limits<std::int64_t>::min(), -1), std::nullopt);
    EXPECT_EQ(TryAdd<std::size_t>(-1, 1), std::nullopt);
    EXPECT_EQ(CheckedAdd<std::int32_t>(kInt32Max - 1, 1), kInt32Max);
    EXPECT_THROW(CheckedAdd<std::int32_t>(kInt32Max, 1), SizeOverflow);
}

TEST(CheckedArithmetic, WorksAtCompileTime) {
    static_assert(TryMultiply<std::uint16_t>(255, 257) == 65535);
    static_assert(!TryMultiply<std::uint16_t>(256, 256));
    static_assert(CheckedAdd<std::uint8_t>(200, 55) == 255);
}

}  // namespace
