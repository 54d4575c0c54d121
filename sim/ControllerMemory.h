// The controller's memory as the host reaches it: gamma, phase and motor tables, the
// mailbox and display picture, the shading buffers. Sparse, so that the whole 32-bit
// address space can be written, and bounded, so that a runaway host cannot exhaust the
// simulator.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

namespace tovex::sim {

class ControllerMemory {
public:
    // At most this many bytes are ever held (64 MiB, more than the controller has).
    static constexpr std::size_t kCapacity = 64u << 20;

    // Copies bytes out; never-written bytes read as zero. Addresses wrap at 2^32.
    void Read(std::uint32_t address, std::span<std::uint8_t> out) const;
    // False (nothing written) when the write would exceed the capacity.
    bool Write(std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::uint8_t Byte(std::uint32_t address) const;
    void SetByte(std::uint32_t address, std::uint8_t value);
    void Clear();

private:
    static constexpr std::uint32_t kPageBytes = 4096;
    using Page = std::array<std::uint8_t, kPageBytes>;

    std::size_t NewPagesFor(std::uint32_t address, std::size_t length) const;

    std::unordered_map<std::uint32_t, std::unique_ptr<Page>> pages_;
};

}  // namespace tovex::sim
