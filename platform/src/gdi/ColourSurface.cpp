// 32-bit surfaces of windows.
#include "gdi/ColourSurface.h"

#include <algorithm>
#include <new>

#include "base/CheckedArithmetic.h"

namespace tovex::platform::gdi {
namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFFu;

std::optional<std::size_t> PixelCount(LONG width, LONG height) {
    if (width < 0 || height < 0)
        return std::nullopt;
    const auto bytes = tovex::base::TryMultiply<std::size_t>(width, height, 4);
    if (!bytes || *bytes > ColourSurface::kMaxBytes)
        return std::nullopt;
    return *bytes / 4;
}

}  // namespace

std::shared_ptr<ColourSurface> ColourSurface::Create(LONG width, LONG height, std::uint32_t fill,
                                                     bool bottomUp) {
    const auto count = PixelCount(width, height);
    if (!count)
        return nullptr;
    try {
        std::shared_ptr<ColourSurface> surface(new ColourSurface);
        surface->pixels_.assign(*count, fill);
        surface->width_ = width;
        surface->height_ = height;
        surface->bottomUp_ = bottomUp;
        return surface;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool ColourSurface::Resize(LONG width, LONG height) {
    if (width == width_ && height == height_)
        return true;
    const auto count = PixelCount(width, height);
    if (!count)
        return false;
    try {
        std::vector<std::uint32_t> pixels(*count, kWhite);
        const LONG keepWidth = std::min(width, width_);
        for (LONG y = 0; y < std::min(height, height_); ++y) {
            std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, keepWidth,
                        pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        }
        pixels_ = std::move(pixels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

std::uint32_t ColourSurface::At(LONG x, LONG y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return pixels_[IndexOf(x, y)] & 0x00FFFFFFu;
}

std::uint32_t ColourSurface::RawAt(LONG x, LONG y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return pixels_[IndexOf(x, y)];
}

void ColourSurface::Set(LONG x, LONG y, std::uint32_t value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    pixels_[IndexOf(x, y)] = value;
}

std::vector<std::uint32_t> ColourSurface::Pixels() const {
    if (!bottomUp_)
        return pixels_;
    std::vector<std::uint32_t> rows;
    rows.reserve(pixels_.size());
    for (LONG y = 0; y < height_; ++y) {
        const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(IndexOf(0, y));
        rows.insert(rows.end(), row, row + width_);
    }
    return rows;
}

void ColourSurface::Fill(RECT rect, std::uint32_t value) {
    const LONG left = std::max<LONG>(rect.left, 0);
    const LONG top = std::max<LONG>(rect.top, 0);
    const LONG right = std::min(rect.right, width_);
    const LONG bottom = std::min(rect.bottom, height_);
    for (LONG y = top; y < bottom; ++y) {
        auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(IndexOf(0, y));
        std::fill(row + left, row + std::max(left, right), value);
    }
}

std::uint32_t ColourSurface::PixelOf(COLORREF colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

COLORREF ColourSurface::ColourOf(std::uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

}  // namespace tovex::platform::gdi
