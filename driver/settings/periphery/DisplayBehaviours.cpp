// The display's size, its image slots and the one-bit images read from applications' bitmaps.
#include "settings/periphery/DisplayBehaviours.h"

#include <cstring>
#include <utility>

#include "base/CheckedArithmetic.h"
#include "object/SDK_DRIVERC.h"

namespace {

// The slots of LcdBitmapId.
constexpr LONG ImageSlots = 4;

// A device-independent bitmap header with room for the two colours of a one-bit picture.
struct OneBitInfo {
    // GetDIBits writes the colour table straight after the header, so the two entries must follow
    // it directly; a plain BITMAPINFO has room for one only.
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};

// A memory device context, deleted on every way out.
class MemoryContext {
public:
    MemoryContext() : m_Context(CreateCompatibleDC(nullptr)) {}
    ~MemoryContext() {
        if (m_Context != nullptr) {
            DeleteDC(m_Context);
        }
    }
    // A copy would hold the same context and delete it a second time.
    MemoryContext(const MemoryContext&) = delete;
    MemoryContext& operator=(const MemoryContext&) = delete;
    HDC Get() const { return m_Context; }

private:
    HDC m_Context;
};

}  // namespace

namespace LcdImage {

size_t LineBytes(LONG width) {
    // A started byte counts as a whole one: a width of 132 gives 139 / 8 = 17 bytes, a width of
    // 128 gives 16. Zero or negative widths give 0.
    return width > 0 ? (static_cast<size_t>(width) + 7) / 8 : 0;
}

std::optional<std::vector<BYTE>> Read(HBITMAP bitmap, LONG width, LONG height) {
    using tovex::base::TryAdd;
    using tovex::base::TryMultiply;
    if (bitmap == nullptr || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    BITMAP description{};
    // The size must match exactly because nothing here scales or crops, and the depth must be one
    // bit because the rows are copied without conversion.
    if (GetObjectA(bitmap, sizeof(description), &description) < static_cast<int>(sizeof(BITMAP)) ||
        description.bmWidth != width || description.bmHeight != height ||
        description.bmBitsPixel != 1) {
        return std::nullopt;
    }
    // The rows the system delivers are padded to 4 bytes; the image keeps LineBytes of each.
    const size_t line = LineBytes(width);
    const std::optional<size_t> padded = TryAdd<size_t>(line, 3);
    if (!padded) {
        return std::nullopt;
    }
    // Rounds the line up to a multiple of 4: 17 bytes become 20 / 4 * 4 = 20, while 16 become 19 /
    // 4 * 4 = 16.
    const size_t stride = *padded / 4 * 4;
    const std::optional<size_t> rowsBytes = TryMultiply<size_t>(stride, height);
    const std::optional<size_t> imageBytes = TryMultiply<size_t>(line, height);
    if (!rowsBytes || !imageBytes) {
        return std::nullopt;
    }
    std::vector<BYTE> rows(*rowsBytes);
    OneBitInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    // A positive height asks for the rows bottom-up, which gives the image its bottom line first.
    // A negative one would turn the picture over.
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    MemoryContext context;
    if (context.Get() == nullptr) {
        return std::nullopt;
    }
    const int read = GetDIBits(context.Get(), bitmap, 0, static_cast<UINT>(height), rows.data(),
                               reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    // Fewer rows than asked for count as a failure, so a partly filled picture is never returned.
    if (read != height) {
        return std::nullopt;
    }
    std::vector<BYTE> image(*imageBytes);
    for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
        std::memcpy(image.data() + row * line, rows.data() + row * stride, line);
    }
    const RGBQUAD& first = info.colours[0];
    // A first colour without a zero component, such as white, leaves the bits alone. With black
    // first, a 0 bit means black, and inverting turns it into 1. The unused bits at the end of a
    // line are inverted too.
    if (first.rgbBlue == 0 || first.rgbGreen == 0 || first.rgbRed == 0) {
        for (BYTE& byte : image) {
            byte = static_cast<BYTE>(~byte);
        }
    }
    return image;
}

}  // namespace LcdImage

SDKChoicePtrC LcdWidthC::GetChoice() {
    return new SDKChoiceOneLongC(pDriver->ModelFeatures().m_lLcdWidth);
}

SDKChoicePtrC LcdHeightC::GetChoice() {
    return new SDKChoiceOneLongC(pDriver->ModelFeatures().m_lLcdHeight);
}

SDKChoicePtrC LcdBitmapIdC::GetChoice() {
    return ListOf({0, 1, 2, 3}, 0);
}

void LcdBitmapHandleC::SetLong(LONG element, LONG value) {
    // The slots are created on the first set, whatever its value; until then GetCurrentBitmap
    // finds no slot in range and returns an empty span.
    if (m_Images.empty()) {
        m_Images.resize(ImageSlots);
    }
    const LONG slot = pDriver->LcdBitmapId.GetLong(0);
    if (slot < 0 || slot >= static_cast<LONG>(m_Images.size())) {
        return;
    }
    auto& image = m_Images[static_cast<size_t>(slot)];
    if (value == 0) {
        // Swapping with an empty vector releases the image's memory, which clear() would keep
        // reserved.
        std::vector<BYTE>().swap(image);
        SDKTagLongC::SetLong(element, 0);
        return;
    }
    // Windows handles have 32 significant bits, so widening the value with its sign restores the
    // full handle in a 64-bit process.
    const HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<LONG_PTR>(value));
    std::optional<std::vector<BYTE>> read =
        LcdImage::Read(bitmap, pDriver->LcdWidth.GetLong(0), pDriver->LcdHeight.GetLong(0));
    if (!read) {
        return;
    }
    // The slot is replaced only after a complete read, and it holds the new image before the
    // display is told to take it.
    image = std::move(*read);
    SDKTagLongC::SetLong(element, value);
    if (slot == 0) {
        pDriver->SendPanelBitmap(-1, 0);
    }
}

// The span points into the slot's own storage, so it must not be kept across a later set that
// fills or empties that slot.
std::span<const BYTE> LcdBitmapHandleC::GetCurrentBitmap() {
    const LONG slot = pDriver->LcdBitmapId.GetLong(0);
    if (slot < 0 || slot >= static_cast<LONG>(m_Images.size())) {
        return {};
    }
    return m_Images[static_cast<size_t>(slot)];
}
