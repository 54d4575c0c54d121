// What the image libraries' tests share: a library loaded by name and its exports bound, and
// small test pages drawn from shapes (rectangles and discs, turned by any angle and averaged over
// sub-samples, so that their edges lie where the geometry says).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "windows.h"

namespace tovex::test {

class ImageLibrary {
public:
    explicit ImageLibrary(const char* name) : module_(LoadLibraryA(name)) {}
    ~ImageLibrary() {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }

    template <class Function>
    Function Bind(const char* name) const {
        const FARPROC address = GetProcAddress(module_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
    }

private:
    HMODULE module_;
};

// A grey page: 8 bits, lines of `sync` bytes.
struct GreyPage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t sync = 0;
    std::vector<std::uint8_t> samples;

    GreyPage(std::int32_t w, std::int32_t h, std::uint8_t fill = 0)
        : width(w),
          height(h),
          sync((w + 3) / 4 * 4),
          samples(static_cast<std::size_t>(sync) * h, fill) {}
    std::uint8_t& At(std::int32_t x, std::int32_t y) {
        return samples[static_cast<std::size_t>(y) * sync + x];
    }
    std::uint8_t At(std::int32_t x, std::int32_t y) const {
        return samples[static_cast<std::size_t>(y) * sync + x];
    }
};

// A one-bit page: lines of the width's bits rounded up to 32.
struct BitPage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t sync = 0;
    std::vector<std::uint8_t> bytes;

    BitPage(std::int32_t w, std::int32_t h)
        : width(w),
          height(h),
          sync((w + 31) / 32 * 4),
          bytes(static_cast<std::size_t>(sync) * h, 0) {}
    bool At(std::int32_t x, std::int32_t y) const {
        return (bytes[static_cast<std::size_t>(y) * sync + x / 8] & (0x80 >> (x % 8))) != 0;
    }
    void Set(std::int32_t x, std::int32_t y, bool on) {
        auto& byte = bytes[static_cast<std::size_t>(y) * sync + x / 8];
        const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
        byte = on ? (byte | bit) : (byte & ~bit);
    }
    std::int64_t Count(bool value) const {
        std::int64_t count = 0;
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                count += At(x, y) == value;
        return count;
    }
};

// A drawing: the sample at a point of the unturned page.
using Drawing = std::function<double(double x, double y)>;

// Renders `drawing` turned counter-clockwise (as a person sees the page) by `degrees` about the
// page's middle, each pixel the mean of `subsamples` × `subsamples` sub-samples.
inline GreyPage RenderTurned(std::int32_t width, std::int32_t height, const Drawing& drawing,
                             double degrees, int subsamples = 4) {
    GreyPage page(width, height);
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            double sum = 0;
            for (int j = 0; j < subsamples; ++j) {
                for (int i = 0; i < subsamples; ++i) {
                    const double px = x + (i + 0.5) / subsamples - cx;
                    const double py = y + (j + 0.5) / subsamples - cy;
                    // The inverse of the counter-clockwise turn on a page whose y runs down.
                    const double ux = c * px - s * py + cx;
                    const double uy = s * px + c * py + cy;
                    sum += drawing(ux, uy);
                }
            }
            page.At(x, y) = static_cast<std::uint8_t>(std::lround(sum / (subsamples * subsamples)));
        }
    }
    return page;
}

inline bool InRect(double x, double y, double left, double top, double width, double height) {
    return x >= left && x < left + width && y >= top && y < top + height;
}

inline bool InDisc(double x, double y, double cx, double cy, double radius) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// One bit from grey: samples below 128 give `darkBit`.
inline BitPage Binarised(const GreyPage& grey, bool darkBit = true) {
    BitPage bits(grey.width, grey.height);
    for (std::int32_t y = 0; y < grey.height; ++y)
        for (std::int32_t x = 0; x < grey.width; ++x)
            bits.Set(x, y, (grey.At(x, y) < 128) == darkBit);
    return bits;
}

}  // namespace tovex::test
