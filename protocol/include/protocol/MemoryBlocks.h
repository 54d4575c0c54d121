// The data blocks of the two requests that name controller memory, laid out as both ends read
// and write them: the set-up of a memory transfer (request 0x82: the address, then the byte
// count of the bulk transfer that follows) and the word address (request 0x8B), each field
// little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/ByteFields.h"

namespace tovex::protocol {

struct MemoryTransferSetUp {
    std::uint32_t address = 0;
    std::uint32_t length = 0;
};

inline constexpr std::size_t kMemoryTransferSetUpBytes = 8;
inline constexpr std::size_t kWordAddressBytes = 4;

inline std::array<std::uint8_t, kMemoryTransferSetUpBytes> EncodeMemoryTransferSetUp(
    const MemoryTransferSetUp& setUp) {
    std::array<std::uint8_t, kMemoryTransferSetUpBytes> bytes{};
    base::WriteLittle32(bytes, 0, setUp.address);
    base::WriteLittle32(bytes, 4, setUp.length);
    return bytes;
}

inline MemoryTransferSetUp DecodeMemoryTransferSetUp(
    std::span<const std::uint8_t, kMemoryTransferSetUpBytes> bytes) {
    return {base::ReadLittle32(bytes, 0), base::ReadLittle32(bytes, 4)};
}

inline std::array<std::uint8_t, kWordAddressBytes> EncodeWordAddress(std::uint32_t address) {
    std::array<std::uint8_t, kWordAddressBytes> bytes{};
    base::WriteLittle32(bytes, 0, address);
    return bytes;
}

inline std::uint32_t DecodeWordAddress(std::span<const std::uint8_t, kWordAddressBytes> bytes) {
    return base::ReadLittle32(bytes, 0);
}

}  // namespace tovex::protocol
