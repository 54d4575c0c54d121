// Fields of 16, 32 and 64 bits in a stated byte order, read from and written into byte spans
// one field at a time. Everything that crosses a file, a registry value, a command block, a USB
// transfer or a socket goes through these, so that no layout depends on how the host stores
// its integers. A field that does not lie wholly inside its span is refused with
// ByteFieldOutOfRange: nothing is read or written then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace tovex::base {

class ByteFieldOutOfRange : public std::out_of_range {
public:
    ByteFieldOutOfRange(std::size_t spanSize, std::size_t offset, std::size_t fieldSize);
};

// True when `fieldSize` bytes at `offset` lie inside `spanSize` bytes.
constexpr bool FieldFits(std::size_t spanSize, std::size_t offset, std::size_t fieldSize) {
    return offset <= spanSize && fieldSize <= spanSize - offset;
}

namespace detail {

[[noreturn]] void ThrowFieldOutOfRange(std::size_t spanSize, std::size_t offset,
                                       std::size_t fieldSize);

inline void CheckField(std::size_t spanSize, std::size_t offset, std::size_t fieldSize) {
    if (!FieldFits(spanSize, offset, fieldSize))
        ThrowFieldOutOfRange(spanSize, offset, fieldSize);
}

template <class Value>
Value ReadLittle(std::span<const std::uint8_t> bytes, std::size_t offset) {
    CheckField(bytes.size(), offset, sizeof(Value));
    Value value = 0;
    for (std::size_t i = sizeof(Value); i-- > 0;)
        value = static_cast<Value>((value << 8) | bytes[offset + i]);
    return value;
}

template <class Value>
Value ReadBig(std::span<const std::uint8_t> bytes, std::size_t offset) {
    CheckField(bytes.size(), offset, sizeof(Value));
    Value value = 0;
    for (std::size_t i = 0; i < sizeof(Value); ++i)
        value = static_cast<Value>((value << 8) | bytes[offset + i]);
    return value;
}

template <class Value>
void WriteLittle(std::span<std::uint8_t> bytes, std::size_t offset, Value value) {
    CheckField(bytes.size(), offset, sizeof(Value));
    for (std::size_t i = 0; i < sizeof(Value); ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <class Value>
void WriteBig(std::span<std::uint8_t> bytes, std::size_t offset, Value value) {
    CheckField(bytes.size(), offset, sizeof(Value));
    for (std::size_t i = 0; i < sizeof(Value); ++i)
        bytes[offset + sizeof(Value) - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace detail

inline std::uint16_t ReadLittle16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return detail::ReadLittle<std::uint16_t>(bytes, offset);
}
inline std::uint32_t ReadLittle32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return detail::ReadLittle<std::uint32_t>(bytes, offset);
}
inline std::uint64_t ReadLittle64(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return detail::ReadLittle<std::uint64_t>(bytes, offset);
}
inline std::uint16_t ReadBig16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return detail::ReadBig<std::uint16_t>(bytes, offset);
}
inline std::uint32_t ReadBig32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return detail::ReadBig<std::uint32_t>(bytes, offset);
}
inline std::uint64_t ReadBig64(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return detail::ReadBig<std::uint64_t>(bytes, offset);
}

inline void WriteLittle16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    detail::WriteLittle(bytes, offset, value);
}
inline void WriteLittle32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    detail::WriteLittle(bytes, offset, value);
}
inline void WriteLittle64(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t value) {
    detail::WriteLittle(bytes, offset, value);
}
inline void WriteBig16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    detail::WriteBig(bytes, offset, value);
}
inline void WriteBig32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    detail::WriteBig(bytes, offset, value);
}
inline void WriteBig64(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t value) {
    detail::WriteBig(bytes, offset, value);
}

}  // namespace tovex::base
