// Size arithmetic that never wraps: products and sums of widths, depths, line counts and byte
// counts taken from tags, files or the device. Every operand is first brought into the result
// type (a negative operand cannot become an unsigned size), then the operation is done in that
// type. The Try forms answer std::nullopt where the exact result does not fit; the Checked
// forms throw SizeOverflow instead, for code whose callers turn exceptions into error codes.
#pragma once

#include <concepts>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tovex::base {

class SizeOverflow : public std::overflow_error {
public:
    SizeOverflow();
};

// The value in `Result`, or nothing when it lies outside Result's range.
template <std::integral Result, std::integral Value>
constexpr std::optional<Result> TryConvert(Value value) {
    if (!std::in_range<Result>(value))
        return std::nullopt;
    return static_cast<Result>(value);
}

// The product of every operand, computed in `Result`; nothing when an operand or the product
// does not fit.
template <std::integral Result, std::integral... Operands>
constexpr std::optional<Result> TryMultiply(Operands... operands) {
    static_assert(sizeof...(Operands) >= 2, "a product needs two operands");
    Result product = 1;
    for (const auto operand : {TryConvert<Result>(operands)...}) {
        if (!operand || __builtin_mul_overflow(product, *operand, &product))
            return std::nullopt;
    }
    return product;
}

// The sum of every operand, computed in `Result`; nothing when an operand or the sum does not
// fit.
template <std::integral Result, std::integral... Operands>
constexpr std::optional<Result> TryAdd(Operands... operands) {
    static_assert(sizeof...(Operands) >= 2, "a sum needs two operands");
    Result sum = 0;
    for (const auto operand : {TryConvert<Result>(operands)...}) {
        if (!operand || __builtin_add_overflow(sum, *operand, &sum))
            return std::nullopt;
    }
    return sum;
}

namespace detail {
[[noreturn]] void ThrowSizeOverflow();
}  // namespace detail

template <std::integral Result, std::integral... Operands>
constexpr Result CheckedMultiply(Operands... operands) {
    const std::optional<Result> product = TryMultiply<Result>(operands...);
    if (!product)
        detail::ThrowSizeOverflow();
    return *product;
}

template <std::integral Result, std::integral... Operands>
constexpr Result CheckedAdd(Operands... operands) {
    const std::optional<Result> sum = TryAdd<Result>(operands...);
    if (!sum)
        detail::ThrowSizeOverflow();
    return *sum;
}

}  // namespace tovex::base
