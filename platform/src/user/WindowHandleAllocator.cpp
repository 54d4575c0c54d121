// Handle values come in blocks from a counter file in the runtime folder that every process
// of the user shares. They stay below 2^31 like Windows' window handles, which programs
// print and pass around as 32-bit numbers.
#include "user/WindowHandleAllocator.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "tovex/root.h"

namespace tovex::platform::user {
namespace {

constexpr std::uint32_t kFirstHandle = 0x00020000;
constexpr std::uint32_t kLastHandle = 0x7FFFFFF0;
constexpr std::uint32_t kStep = 2;  // even values, as Windows hands out
constexpr std::uint32_t kBlock = 64;

struct Block {
    std::mutex lock;
    std::filesystem::path folder;  // the runtime folder the block came from
    std::uint32_t next = 0;
    std::uint32_t end = 0;
};

Block& CurrentBlock() {
    static auto* block = new Block;
    return *block;
}

// Takes the next block from the shared counter, under an exclusive file lock.
bool ReserveBlock(const std::filesystem::path& folder, Block& block) {
    std::error_code error;
    std::filesystem::create_directories(folder / "windows", error);
    const auto counter = folder / "windows" / "handles";
    const int file = ::open(counter.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    bool reserved = false;
    if (::flock(file, LOCK_EX) == 0) {
        char text[32] = {};
        const ssize_t length = ::pread(file, text, sizeof(text) - 1, 0);
        std::uint32_t first = kFirstHandle;
        if (length > 0) {
            const unsigned long value = std::strtoul(text, nullptr, 10);
            if (value >= kFirstHandle && value <= kLastHandle - kBlock * kStep)
                first = static_cast<std::uint32_t>(value);
        }
        const std::string following = std::to_string(first + kBlock * kStep);
        reserved =
            ::ftruncate(file, 0) == 0 && ::pwrite(file, following.data(), following.size(), 0) ==
                                             static_cast<ssize_t>(following.size());
        if (reserved) {
            block.folder = folder;
            block.next = first;
            block.end = first + kBlock * kStep;
        }
    }
    ::close(file);
    return reserved;
}

}  // namespace

HWND WindowHandleAllocator::Next() {
    Block& block = CurrentBlock();
    std::lock_guard lock(block.lock);
    try {
        const auto folder = RuntimeFolder();
        if ((block.next == block.end || block.folder != folder) && !ReserveBlock(folder, block))
            return nullptr;
    } catch (const std::exception&) {
        return nullptr;  // the runtime folder is not a private folder of this user
    }
    const std::uint32_t value = block.next;
    block.next += kStep;
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
}

}  // namespace tovex::platform::user
