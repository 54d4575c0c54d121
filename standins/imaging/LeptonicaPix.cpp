// The bridge between our planes and Leptonica's images.
#include "LeptonicaPix.h"

#include <cstring>
#include <mutex>

#include <leptonica/allheaders.h>

namespace tovex::imaging {

// Copies 8-bit planes into Leptonica images and image lines back out to byte buffers. Both
// directions swap bytes within 32-bit words, which does nothing on big-endian machines. The first
// returns an owning pointer, the second only borrows its image.
void PixRelease::operator()(Pix* pix) const {
    pixDestroy(&pix);
}

void QuietLeptonica() {
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

PixPtr PixFromPlane(const GreyPlane& plane) {
    QuietLeptonica();
    PixPtr pix(pixCreateNoInit(plane.width, plane.height, 8));
    if (!pix)
        return nullptr;
    const l_int32 words = pixGetWpl(pix.get());
    l_uint32* data = pixGetData(pix.get());
    for (int y = 0; y < plane.height; ++y) {
        auto* line = reinterpret_cast<std::uint8_t*>(data + static_cast<std::size_t>(y) * words);
        std::memcpy(line, plane.data + y * plane.stride, static_cast<std::size_t>(plane.width));
        // The image starts uninitialised, so the padding is zeroed: width 5 takes two words,
        // leaving 3 bytes to clear.
        std::memset(line + plane.width, 0, static_cast<std::size_t>(words) * 4 - plane.width);
    }
    // Leptonica reads a line as words: bytes in memory order become its pixel order.
    pixEndianByteSwap(pix.get());
    return pix;
}

void CopyPixLines(Pix* pix, const GreyTarget& target) {
    // Swaps the caller's image in place, so it must not be read elsewhere until the second swap
    // below restores it.
    pixEndianByteSwap(pix);
    const int width = pixGetWidth(pix);
    const int height = pixGetHeight(pix);
    const int depth = pixGetDepth(pix);
    const l_int32 words = pixGetWpl(pix);
    const std::size_t lineBytes = (static_cast<std::size_t>(width) * depth + 7) / 8;
    const l_uint32* data = pixGetData(pix);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = target.data + y * target.stride;
        std::memcpy(out, data + static_cast<std::size_t>(y) * words, lineBytes);
        // Ten one-bit pixels take 2 bytes with 6 bits spare, so the last byte is masked with 0xC0.
        const int spare = static_cast<int>(lineBytes * 8 - static_cast<std::size_t>(width) * depth);
        if (spare > 0)
            out[lineBytes - 1] &= static_cast<std::uint8_t>(0xFF << spare);
    }
    pixEndianByteSwap(pix);
}

}  // namespace tovex::imaging
