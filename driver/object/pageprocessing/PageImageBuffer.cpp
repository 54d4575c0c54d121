// The page buffers' memory limit.
#include "object/pageprocessing/PageImageBuffer.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::uint64_t Megabyte = 1048576;
constexpr std::uint64_t LargestMegabytes = 0xFFFFFFFFull / Megabyte;
}  // namespace

DWORD PageBufferMemoryLimit(LONG megabytes) {
    const std::uint64_t counted =
        megabytes < 0 ? PageBufferDefaultMegabytes : static_cast<std::uint64_t>(megabytes);
    return static_cast<DWORD>(std::min(counted, LargestMegabytes) * Megabyte);
}
