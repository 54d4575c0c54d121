// Colour surfaces: windows' and bitmaps' of 32 bits, DIB sections of 1, 4, 8, 24 or 32.
#include "gdi/ColourSurface.h"

#include <algorithm>
#include <new>

#include "base/CheckedArithmetic.h"

namespace tovex::platform::gdi {
namespace {

// Stores a surface's pixels in one vector of 32-bit elements and reads, writes and fills them by
// position. At 32 bits an element is a pixel; below that Read and Write treat the vector as padded
// byte rows, and Stored first turns a colour into a table index or a masked colour. Read and Write
// do no bounds checks and rely on At, RawAt, Set, Fill and Pixels to pass positions inside the
// surface. Set and Fill can also change the remembered table lookup, so they need `lock` for more
// than the pixels.
constexpr std::uint32_t kWhite = 0x00FFFFFFu;

// Counts in bytes so that the limit is the same as for the lower depths. 8192 x 8192 pixels take
// exactly 2^28 bytes and are accepted; one more column is refused.
std::optional<std::size_t> PixelCount(LONG width, LONG height) {
    if (width < 0 || height < 0)
        return std::nullopt;
    const auto bytes = tovex::base::TryMultiply<std::size_t>(width, height, 4);
    if (!bytes || *bytes > ColourSurface::kMaxBytes)
        return std::nullopt;
    return *bytes / 4;
}

// The sum of squared differences of the three colour bytes, the top byte left out. It is at most 3
// x 255 x 255 = 195075, so it cannot overflow.
std::uint32_t Distance(std::uint32_t a, std::uint32_t b) {
    std::uint32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference =
            static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        sum += static_cast<std::uint32_t>(difference * difference);
    }
    return sum;
}

}  // namespace

std::optional<std::size_t> ColourSurface::DibRowBytes(LONG width, WORD bitCount) {
    if (width < 0)
        return std::nullopt;
    const auto bits = tovex::base::TryMultiply<std::size_t>(width, bitCount);
    if (!bits)
        return std::nullopt;
    // Adding 31 before dividing rounds up to whole 32-bit units. Five pixels of 24 bits are 120
    // bits; 151 / 32 is 4, which gives 16 bytes.
    const auto padded = tovex::base::TryAdd<std::size_t>(*bits, 31);
    if (!padded || *padded / 32 * 4 > kMaxBytes)
        return std::nullopt;
    return *padded / 32 * 4;
}

std::shared_ptr<ColourSurface> ColourSurface::CreateDib(LONG width, LONG height, WORD bitCount,
                                                        bool bottomUp,
                                                        std::vector<std::uint32_t> table) {
    // A 32-bit surface has no use for the table, which is dropped here.
    if (bitCount == 32)
        return Create(width, height, 0, bottomUp);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return nullptr;
    const auto rowBytes = DibRowBytes(width, bitCount);
    // A negative height is refused, since the row order comes in through `bottomUp` and not
    // through the sign.
    if (!rowBytes || height < 0)
        return nullptr;
    const auto bytes = tovex::base::TryMultiply<std::size_t>(*rowBytes, height);
    if (!bytes || *bytes > kMaxBytes)
        return nullptr;
    try {
        // The constructor is private, which rules out std::make_shared.
        std::shared_ptr<ColourSurface> surface(new ColourSurface);
        // Rows padded to 4 bytes fill whole elements.
        surface->pixels_.assign(*bytes / 4, 0);
        surface->width_ = width;
        surface->height_ = height;
        surface->bottomUp_ = bottomUp;
        surface->bitCount_ = bitCount;
        surface->rowBytes_ = *rowBytes;
        if (bitCount <= 8) {
            // Short tables are filled up with black and long ones cut, so that any index the pixel
            // bits can hold lies inside the table: 16 entries for 4 bits, where the index reaches
            // 15.
            table.resize(std::size_t{1} << bitCount, 0);
            for (auto& colour : table)
                colour &= 0x00FFFFFFu;
            surface->table_ = std::move(table);
        }
        return surface;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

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
        surface->rowBytes_ = static_cast<std::size_t>(width) * 4;
        return surface;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool ColourSurface::Resize(LONG width, LONG height) {
    // An unchanged size succeeds at any depth and row order, as it comes before the test below.
    if (width == width_ && height == height_)
        return true;
    if (bitCount_ != 32 || bottomUp_)
        return false;
    const auto count = PixelCount(width, height);
    if (!count)
        return false;
    try {
        // The new pixels are built aside, so a failed allocation leaves the surface as it was.
        std::vector<std::uint32_t> pixels(*count, kWhite);
        const LONG keepWidth = std::min(width, width_);
        for (LONG y = 0; y < std::min(height, height_); ++y) {
            // The source steps by the old width and the target by the new one, so width_ must not
            // change before the loop ends. Going from 4 to 3 columns, row 1 is copied from element
            // 4 to element 3.
            std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, keepWidth,
                        pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        }
        // Pointers taken earlier from Bits() no longer hold after this.
        pixels_ = std::move(pixels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = width;
    height_ = height;
    rowBytes_ = static_cast<std::size_t>(width) * 4;
    return true;
}

std::uint32_t ColourSurface::Read(LONG x, LONG y) const {
    const std::uint8_t* row = RowAt(y);
    const auto column = static_cast<std::size_t>(x);
    switch (bitCount_) {
        case 1:
            // The leftmost pixel sits in the highest bit. Column 10 is in byte 1, shifted down by
            // 7 - 2 = 5.
            return table_[(row[column / 8] >> (7 - column % 8)) & 1u];
        case 4:
            // Even columns use the high half of the byte and odd ones the low half.
            return table_[(row[column / 2] >> (column % 2 == 0 ? 4 : 0)) & 0x0Fu];
        case 8:
            return table_[row[column]];
        // Only 24 bits is left here, as callers handle 32 themselves; the bytes run blue, green,
        // red.
        default: {
            const std::uint8_t* at = row + column * 3;
            return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                   static_cast<std::uint32_t>(at[2]) << 16;
        }
    }
}

void ColourSurface::Write(LONG x, LONG y, std::uint32_t stored) {
    std::uint8_t* row = RowAt(y);
    const auto column = static_cast<std::size_t>(x);
    switch (bitCount_) {
        case 1: {
            // Just this pixel's bit is touched, as seven others share the byte. Column 10 gives
            // the mask 0x20.
            const auto bit = static_cast<std::uint8_t>(0x80u >> (column % 8));
            row[column / 8] = static_cast<std::uint8_t>(stored != 0 ? row[column / 8] | bit
                                                                    : row[column / 8] & ~bit);
            return;
        }
        case 4: {
            const unsigned shift = column % 2 == 0 ? 4 : 0;
            // The half byte is cleared before the new index goes in, and the neighbour's half is
            // kept.
            row[column / 2] = static_cast<std::uint8_t>((row[column / 2] & ~(0x0Fu << shift)) |
                                                        (stored & 0x0Fu) << shift);
            return;
        }
        case 8:
            row[column] = static_cast<std::uint8_t>(stored);
            return;
        default: {
            std::uint8_t* at = row + column * 3;
            at[0] = static_cast<std::uint8_t>(stored);
            at[1] = static_cast<std::uint8_t>(stored >> 8);
            at[2] = static_cast<std::uint8_t>(stored >> 16);
            return;
        }
    }
}

std::uint32_t ColourSurface::NearestIndex(const std::vector<std::uint32_t>& table,
                                          std::uint32_t value) {
    value &= 0x00FFFFFFu;
    std::uint32_t best = 0;
    std::uint32_t bestDistance = 0xFFFFFFFFu;
    for (std::uint32_t index = 0; index < table.size(); ++index) {
        const std::uint32_t distance = Distance(table[index], value);
        // The strict comparison keeps the lowest index among equally near colours. An empty table
        // gives 0.
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

std::uint32_t ColourSurface::Stored(std::uint32_t value) {
    value &= 0x00FFFFFFu;
    if (bitCount_ > 8)
        return value;
    // Runs of one colour skip the table search. The initial lastColour_ of 0xFFFFFFFF cannot equal
    // a masked value, so the first call does search. The remembered index holds only while the
    // table stays unchanged.
    if (value == lastColour_)
        return lastIndex_;
    const std::uint32_t best = NearestIndex(table_, value);
    lastColour_ = value;
    lastIndex_ = best;
    return best;
}

std::uint32_t ColourSurface::At(LONG x, LONG y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    if (bitCount_ != 32)
        return Read(x, y);
    return pixels_[IndexOf(x, y)] & 0x00FFFFFFu;
}

std::uint32_t ColourSurface::RawAt(LONG x, LONG y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    if (bitCount_ != 32)
        return Read(x, y);
    return pixels_[IndexOf(x, y)];
}

void ColourSurface::Set(LONG x, LONG y, std::uint32_t value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    if (bitCount_ != 32) {
        Write(x, y, Stored(value));
        return;
    }
    // The whole value is kept, top byte included; RawAt returns that byte and At masks it off.
    pixels_[IndexOf(x, y)] = value;
}

std::vector<std::uint32_t> ColourSurface::Pixels() const {
    if (bitCount_ != 32) {
        std::vector<std::uint32_t> rows;
        rows.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        for (LONG y = 0; y < height_; ++y) {
            for (LONG x = 0; x < width_; ++x)
                rows.push_back(Read(x, y));
        }
        return rows;
    }
    if (!bottomUp_)
        return pixels_;
    std::vector<std::uint32_t> rows;
    rows.reserve(pixels_.size());
    for (LONG y = 0; y < height_; ++y) {
        // IndexOf turns the row round for a bottom-up surface: with height 3, row 0 starts at
        // element 2 x width.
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
    if (bitCount_ != 32) {
        // The colour is looked up once for the whole rectangle, not for each pixel.
        const std::uint32_t stored = Stored(value);
        for (LONG y = top; y < bottom; ++y) {
            for (LONG x = left; x < right; ++x)
                Write(x, y, stored);
        }
        return;
    }
    for (LONG y = top; y < bottom; ++y) {
        auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(IndexOf(0, y));
        // The end is never before the start, so a rectangle with left 5 and right 2 fills nothing
        // instead of giving std::fill a reversed range.
        std::fill(row + left, row + std::max(left, right), value);
    }
}

// Swaps the red and blue bytes, keeps green and drops the top byte: 0x00332211 becomes 0x00112233.
std::uint32_t ColourSurface::PixelOf(COLORREF colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// The same swap undoes itself, so a colour taken through PixelOf and back is unchanged apart from
// its top byte, which becomes 0.
COLORREF ColourSurface::ColourOf(std::uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

}  // namespace tovex::platform::gdi
