// Fuzz target: a packed device-independent bitmap (a BITMAPINFOHEADER, its colour table and its
// rows), which reaches the DIB calls from files, resources and other programs. The bytes are
// held in a heap block of exactly their length; the header must lie within them, as a caller's
// memory holds it, and the calls are given only the rows the bytes hold, so that a read beyond
// them is a read beyond the block. SetDIBitsToDevice draws them on a colour and a monochrome
// DC, CreateDIBitmap makes a bitmap of them, CreateDIBSection a section of their header that
// GetDIBits reads back; refused headers must leave no object behind.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzMachine.h"
#include "tovex/drawing.h"

namespace {

std::uint32_t Read32(const BYTE* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The largest image the target makes objects of: enough for every shape of header, small
// enough that a run stays fast.
constexpr std::uint64_t kLargestImage = std::uint64_t{1} << 22;

HDC ColourDC() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = -64;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    if (section == nullptr || dc == nullptr || SelectObject(dc, section) == nullptr)
        std::abort();
    return dc;
}

HDC MonochromeDC() {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 64);
    if (dc == nullptr || bitmap == nullptr || SelectObject(dc, bitmap) == nullptr)
        std::abort();
    return dc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tovex::fuzz::FuzzMachine machine;
    static HDC colour = ColourDC();
    static HDC monochrome = MonochromeDC();
    static const std::size_t objectsBefore = tovex::platform::DrawingObjectsInUse();
    if (size < sizeof(BITMAPINFOHEADER) || size > (1u << 16))
        return 0;
    std::vector<BYTE> bytes(data, data + size);
    // What the header claims, in 64 bits: the calls read the header and its colour table from
    // the BITMAPINFO, as Windows does, so those must lie within the bytes.
    const std::uint32_t headerSize = Read32(bytes.data());
    if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > size)
        return 0;
    const auto& header = *reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data());
    const WORD bitCount = header.biBitCount;
    std::uint64_t entries = 0;
    if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
        const std::uint64_t most = std::uint64_t{1} << bitCount;
        entries = header.biClrUsed != 0 && header.biClrUsed < most ? header.biClrUsed : most;
    }
    const std::uint64_t tableEnd = headerSize + 4 * entries;
    if (tableEnd > size)
        return 0;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes.data());
    const BYTE* bits = bytes.data() + tableEnd;
    const std::uint64_t available = size - tableEnd;
    const std::uint64_t width = header.biWidth > 0 ? static_cast<std::uint64_t>(header.biWidth) : 0;
    const std::uint64_t height =
        header.biHeight < 0
            ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(header.biHeight))
            : static_cast<std::uint64_t>(header.biHeight);
    const std::uint64_t rowBytes = (width * bitCount + 31) / 32 * 4;
    const std::uint64_t lines = rowBytes == 0 ? 0 : std::min(height, available / rowBytes);
    const auto startScan = static_cast<UINT>(lines > 0 ? data[size - 1] % lines : 0);

    SetDIBitsToDevice(colour, -3, 5, 70, 70, 1, 2, 0, static_cast<UINT>(lines), bits, info,
                      DIB_RGB_COLORS);
    SetDIBitsToDevice(monochrome, 0, 0, 64, 64, 0, 0, startScan,
                      static_cast<UINT>(lines - startScan), bits + startScan * rowBytes, info,
                      DIB_RGB_COLORS);
    if (rowBytes * height <= kLargestImage) {
        if (lines == height) {
            HBITMAP made = CreateDIBitmap(colour, &header, CBM_INIT, bits, info, DIB_RGB_COLORS);
            if (made != nullptr && !DeleteObject(made))
                std::abort();
        }
        void* sectionBits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
        if (section != nullptr) {
            // Read back in the header's own format, into room of exactly that size.
            std::vector<BYTE> back(static_cast<std::size_t>(rowBytes * height));
            std::vector<BYTE> readInfo(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
            auto* readHeader = reinterpret_cast<BITMAPINFO*>(readInfo.data());
            readHeader->bmiHeader = header;
            readHeader->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            if (GetDIBits(colour, section, 0, static_cast<UINT>(height), back.data(), readHeader,
                          DIB_RGB_COLORS) != static_cast<int>(height))
                std::abort();
            if (!DeleteObject(section))
                std::abort();
        }
    }
    if (tovex::platform::DrawingObjectsInUse() != objectsBefore)
        std::abort();
    return 0;
}
