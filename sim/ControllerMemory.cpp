// Sparse controller memory.
#include "ControllerMemory.h"

#include <algorithm>

namespace tovex::sim {

// Serves bytes from 4096-byte pages that exist only once written. Reads go through Byte and writes
// through SetByte, both with the sum cut to 32 bits, so the byte after 0xFFFFFFFF is the one at 0.
void ControllerMemory::Read(std::uint32_t address, std::span<std::uint8_t> out) const {
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Byte(static_cast<std::uint32_t>(address + i));
}

std::uint8_t ControllerMemory::Byte(std::uint32_t address) const {
    // Uses find and not [], which would add an entry for a page that was merely read.
    const auto page = pages_.find(address / kPageBytes);
    return page == pages_.end() ? 0 : (*page->second)[address % kPageBytes];
}

// `length` must be at least 1, as length - 1 would wrap; Write returns early on an empty span. Two
// bytes at 4095 touch pages 0 and 1.
std::size_t ControllerMemory::NewPagesFor(std::uint32_t address, std::size_t length) const {
    std::size_t count = 0;
    std::uint64_t page = address / kPageBytes;
    const std::uint64_t last = (static_cast<std::uint64_t>(address) + length - 1) / kPageBytes;
    for (; page <= last; ++page) {
        if (!pages_.contains(static_cast<std::uint32_t>(page)))
            ++count;
    }
    return count;
}

bool ControllerMemory::Write(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return true;
    // Whole pages count against the capacity, at most 16384 of them. The test precedes the first
    // SetByte, so a refused write changes nothing.
    if (bytes.size() > kCapacity ||
        (pages_.size() + NewPagesFor(address, bytes.size())) * kPageBytes > kCapacity)
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        SetByte(static_cast<std::uint32_t>(address + i), bytes[i]);
    return true;
}

void ControllerMemory::SetByte(std::uint32_t address, std::uint8_t value) {
    std::unique_ptr<Page>& page = pages_[address / kPageBytes];
    if (!page)
        page = std::make_unique<Page>(Page{});
    (*page)[address % kPageBytes] = value;
}

void ControllerMemory::Clear() {
    pages_.clear();
}

}  // namespace tovex::sim
