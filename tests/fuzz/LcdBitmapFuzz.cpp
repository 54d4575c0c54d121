// Fuzz target: the display-image reader over an application's bitmap of any content. The input
// is one byte of choices and a packed device-independent bitmap (a BITMAPINFOHEADER, its colour
// table, its rows), held in a heap block of exactly its length; the bitmap is made of it (a
// bitmap compatible with no device, or a section with its own colour table, by bit 0) and read
// at the size its header gives, or one pixel wider (bit 1). The reader answers a display image
// of exactly (width + 7) / 8 bytes a line for every line, or none; a one-bit bitmap of the
// asked size is never refused; no object is left behind.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzMachine.h"
#include "settings/periphery/DisplayBehaviours.h"
#include "tovex/drawing.h"

namespace {

// The largest bitmap made: far beyond any display, small enough that a run stays fast.
constexpr std::int64_t kLargestSide = 2048;

std::uint32_t Read32(const BYTE* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tovex::fuzz::FuzzMachine machine;
    static const std::size_t objectsBefore = tovex::platform::DrawingObjectsInUse();
    if (size < 1 + sizeof(BITMAPINFOHEADER) || size > (1u << 16))
        return 0;
    const BYTE choices = data[0];
    std::vector<BYTE> bytes(data + 1, data + size);
    const std::uint32_t headerSize = Read32(bytes.data());
    if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > bytes.size())
        return 0;
    const auto& header = *reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data());
    const std::int64_t width = header.biWidth;
    const std::int64_t height =
        header.biHeight < 0 ? -std::int64_t{header.biHeight} : std::int64_t{header.biHeight};
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return 0;
    const WORD bitCount = header.biBitCount;
    std::uint64_t entries = 0;
    if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
        const std::uint64_t most = std::uint64_t{1} << bitCount;
        entries = header.biClrUsed != 0 && header.biClrUsed < most ? header.biClrUsed : most;
    }
    const std::uint64_t tableEnd = headerSize + 4 * entries;
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    if (tableEnd > bytes.size() || rowBytes * height > bytes.size() - tableEnd)
        return 0;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes.data());
    const BYTE* bits = bytes.data() + tableEnd;

    HBITMAP bitmap = nullptr;
    if ((choices & 1) == 0) {
        bitmap = CreateDIBitmap(nullptr, &header, CBM_INIT, bits, info, DIB_RGB_COLORS);
    } else {
        void* sectionBits = nullptr;
        bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
        if (bitmap != nullptr)
            std::memcpy(sectionBits, bits, static_cast<std::size_t>(rowBytes * height));
    }
    if (bitmap == nullptr)
        return 0;
    BITMAP made{};
    if (GetObjectA(bitmap, sizeof(made), &made) != static_cast<int>(sizeof(made)))
        std::abort();
    const LONG askedWidth = static_cast<LONG>(width) + ((choices & 2) != 0 ? 1 : 0);
    const LONG askedHeight = static_cast<LONG>(height);
    const auto image = LcdImage::Read(bitmap, askedWidth, askedHeight);
    const bool matches =
        made.bmBitsPixel == 1 && made.bmWidth == askedWidth && made.bmHeight == askedHeight;
    if (image.has_value() != matches)
        std::abort();
    if (image && image->size() != LcdImage::LineBytes(askedWidth) * static_cast<size_t>(height))
        std::abort();
    if (!DeleteObject(bitmap))
        std::abort();
    if (tovex::platform::DrawingObjectsInUse() != objectsBefore)
        std::abort();
    return 0;
}
