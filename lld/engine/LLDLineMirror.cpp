// Turning a line round by pixels.
#include "engine/LLDLineMirror.h"

#include <algorithm>

namespace tovex::lld {

namespace {

std::uint8_t ReverseBits(std::uint8_t value) {
    value = static_cast<std::uint8_t>((value & 0xF0) >> 4 | (value & 0x0F) << 4);
    value = static_cast<std::uint8_t>((value & 0xCC) >> 2 | (value & 0x33) << 2);
    return static_cast<std::uint8_t>((value & 0xAA) >> 1 | (value & 0x55) << 1);
}

template <std::size_t Size>
void ReversePixels(std::span<std::uint8_t> line) {
    if (line.size() < 2 * Size)
        return;
    std::uint8_t* left = line.data();
    std::uint8_t* right = line.data() + line.size() - Size;
    while (left < right) {
        std::swap_ranges(left, left + Size, right);
        left += Size;
        right -= Size;
    }
}

}  // namespace

bool MirrorLine(std::span<std::uint8_t> line, unsigned bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            std::reverse(line.begin(), line.end());
            for (std::uint8_t& byte : line)
                byte = ReverseBits(byte);
            return true;
        case 8:
            std::reverse(line.begin(), line.end());
            return true;
        case 16:
            if (line.size() % 2 != 0)
                return false;
            ReversePixels<2>(line);
            return true;
        case 24:
            if (line.size() % 3 != 0)
                return false;
            ReversePixels<3>(line);
            return true;
        case 48:
            if (line.size() % 6 != 0)
                return false;
            ReversePixels<6>(line);
            return true;
        default:
            return false;
    }
}

}  // namespace tovex::lld
