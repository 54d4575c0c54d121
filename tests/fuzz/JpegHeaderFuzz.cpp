// Fuzz target: the JPEG segment walk of the fix-up chain over any stream. The first byte picks
// the window's width, length and resolution; the rest is the stream. The corrected stream may
// gain one JFIF segment (a longer APP0 segment is replaced by it, so it may also shrink); a
// frame size above 16 bits is refused.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fixup/transforms/FixUpJpegHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const LONG sizes[] = {0, 1, 0xFFFF, 0x10000, -1, 0x7FFFFFFF, 2550, 3300};
    FixUpJpegWindow window;
    window.width = sizes[data[0] & 7];
    window.length = sizes[(data[0] >> 3) & 7];
    window.resolution = (data[0] & 0x40) ? 300 : -5;
    const std::span<const BYTE> stream(data + 1, size - 1);
    try {
        const std::vector<BYTE> corrected = FixUpJpegHeader(stream, window);
        if (corrected.size() > stream.size() + 18)
            std::abort();
    } catch (LONG code) {
        // Only a frame size that 16 bits cannot hold is refused.
        const bool fits = window.width >= 0 && window.width <= 0xFFFF && window.length >= 0 &&
                          window.length <= 0xFFFF;
        if (code != -4501 || fits)
            std::abort();
    }
    return 0;
}
