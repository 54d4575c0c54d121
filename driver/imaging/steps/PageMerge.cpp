// The left/right page merge. The output page is made first and the two halves are written
// straight into its lines, so each input byte is copied once.
#include "imaging/steps/PageMerge.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "image/CImageInfo.h"
#include "imaging/steps/StepLog.h"

using tovex::base::TryAdd;
using tovex::base::TryMultiply;
using tovex::imaging::LogStepDelete;
using tovex::imaging::LogStepLine;
using tovex::imaging::NewStepImage;
using tovex::imaging::ThrowStepError;

namespace {

constexpr const char* kMergeSource = "MergeLeftRight";

// The units the merge walks: plane lines (one sample, or three in line order) or whole lines of
// pixels with their samples together.
struct MergeUnits {
    LONG unitsPerLine;  // plane lines per image line
    LONG bitsPerPixel;  // bits of one pixel within a unit
};

MergeUnits UnitsOf(const CImageInfo& image) {
    if (image.Spp() == 3 && image.RGBOrder() != LINE_ORDER) {
        return {1, image.Bps() * 3};
    }
    return {image.Spp(), image.Bps()};
}

LONG UnitBytes(LONG width, LONG bitsPerPixel) {
    const auto bits = TryMultiply<LONGLONG>(width, bitsPerPixel);
    if (!bits || *bits > 0x7FFFFFF8LL) {
        ThrowStepError(kMergeSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    return static_cast<LONG>((*bits + 7) / 8);
}

// The image's units, or a throw when its buffer does not hold them.
void CheckHoldsItsLines(const CImageInfo& image, const MergeUnits& units) {
    if (image.GetPtr() == nullptr || image.Width() <= 0 || image.Height() <= 0 ||
        image.Sync() < UnitBytes(image.Width(), units.bitsPerPixel)) {
        ThrowStepError(kMergeSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const auto bytes = TryMultiply<LONGLONG>(image.Sync(), units.unitsPerLine, image.Height());
    if (!bytes || *bytes > image.GetSize()) {
        ThrowStepError(kMergeSource, __LINE__, PIX_ERR_SOFTWARE);
    }
}

std::uint64_t LoadMergeWord(const BYTE* from) {
    std::uint64_t value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

void StoreMergeWord(BYTE* to, std::uint64_t value) {
    std::memcpy(to, &value, sizeof value);
}

// Adds the `width` one-bit pixels of `from` to `to` from pixel `offset` on, whose bits are 0
// from that pixel on; the source's padding bits are left out. Eight bytes at a time (on
// little-endian machines) while a whole source byte follows them.
void OrBitsAt(BYTE* to, LONG offset, const BYTE* from, LONG width) {
    BYTE* out = to + offset / 8;
    const int shift = static_cast<int>(offset % 8);
    const LONG bytes = (width + 7) / 8;
    const BYTE lastMask = static_cast<BYTE>(0xFF << ((8 - width % 8) % 8));
    LONG index = 0;
    if (std::endian::native == std::endian::little) {
        for (; index + 8 < bytes; index += 8) {
            // The eight bytes with the first pixel in the highest bit.
            const std::uint64_t value = __builtin_bswap64(LoadMergeWord(from + index));
            StoreMergeWord(out + index,
                           LoadMergeWord(out + index) | __builtin_bswap64(value >> shift));
            if (shift != 0) {
                out[index + 8] |= static_cast<BYTE>(value << (8 - shift));
            }
        }
    }
    for (; index < bytes; ++index) {
        const BYTE value =
            index + 1 == bytes ? static_cast<BYTE>(from[index] & lastMask) : from[index];
        out[index] |= static_cast<BYTE>(value >> shift);
        if (shift != 0 && index * 8 + 8 - shift < width) {
            out[index + 1] |= static_cast<BYTE>(value << (8 - shift));
        }
    }
}

// Sets one-bit pixels `first` up to `end` (exclusive) to 1.
void SetBits(BYTE* line, LONG first, LONG end) {
    for (LONG pixel = first; pixel < end; ++pixel) {
        line[pixel / 8] |= static_cast<BYTE>(0x80 >> (pixel % 8));
    }
}

void DeleteInputs(CImageInfo*& left, CImageInfo*& right, int line) {
    if (left != nullptr) {
        LogStepDelete(kMergeSource, line, "pLeft", left);
        delete left;
        left = nullptr;
    }
    if (right != nullptr) {
        LogStepDelete(kMergeSource, line, "pRight", right);
        delete right;
        right = nullptr;
    }
}

CImageInfo* Merge(CImageInfo*& left, CImageInfo*& right, DWORD flags) {
    if (left->Bps() != right->Bps() || left->Spp() != right->Spp() ||
        left->RGBOrder() != right->RGBOrder() || left->IsNegative() != right->IsNegative()) {
        ThrowStepError(kMergeSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const LONG bits = left->Bps();
    if (bits != 1 && bits != 8) {
        ThrowStepError(kMergeSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const MergeUnits units = UnitsOf(*left);
    CheckHoldsItsLines(*left, units);
    CheckHoldsItsLines(*right, units);
    const auto width = TryAdd<LONG>(left->Width(), right->Width());
    if (!width) {
        ThrowStepError(kMergeSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const LONG height = std::max(left->Height(), right->Height());
    const LONG lineBytes = UnitBytes(*width, units.bitsPerPixel);
    const LONG sync = (flags & kMergeByteAlignedLines) != 0 ? lineBytes : (lineBytes + 3) / 4 * 4;
    CImageInfo* merged = NewStepImage(kMergeSource, __LINE__, *width, sync, height, bits,
                                      left->Spp(), left->RGBOrder());
    const LONG leftBytes = UnitBytes(left->Width(), units.bitsPerPixel);
    const LONG rightBytes = UnitBytes(right->Width(), units.bitsPerPixel);
    const LONG leftUnits = left->Height() * units.unitsPerLine;
    const LONG rightUnits = right->Height() * units.unitsPerLine;
    // The images' accessors are functions of the class library: asked once, not per line.
    BYTE* const mergedBytes = merged->GetPtr();
    const BYTE* const leftBuffer = left->GetPtr();
    const BYTE* const rightBuffer = right->GetPtr();
    const LONG leftSync = left->Sync();
    const LONG rightSync = right->Sync();
    const LONG leftWidth = left->Width();
    const LONG rightWidth = right->Width();
    for (LONG unit = 0; unit < height * units.unitsPerLine; ++unit) {
        BYTE* out = mergedBytes + static_cast<std::ptrdiff_t>(sync) * unit;
        const BYTE* fromLeft =
            unit < leftUnits ? leftBuffer + static_cast<std::ptrdiff_t>(leftSync) * unit : nullptr;
        const BYTE* fromRight = unit < rightUnits
                                    ? rightBuffer + static_cast<std::ptrdiff_t>(rightSync) * unit
                                    : nullptr;
        if (bits == 8) {
            if (fromLeft != nullptr) {
                std::memcpy(out, fromLeft, static_cast<std::size_t>(leftBytes));
            } else {
                std::memset(out, 0, static_cast<std::size_t>(leftBytes));
            }
            if (fromRight != nullptr) {
                std::memcpy(out + leftBytes, fromRight, static_cast<std::size_t>(rightBytes));
            } else {
                std::memset(out + leftBytes, 0, static_cast<std::size_t>(rightBytes));
            }
            std::memset(out + leftBytes + rightBytes, 0,
                        static_cast<std::size_t>(sync - leftBytes - rightBytes));
            continue;
        }
        if (fromLeft != nullptr) {
            std::memcpy(out, fromLeft, static_cast<std::size_t>(leftBytes));
        } else {
            std::memset(out, 0xFF, static_cast<std::size_t>(leftBytes));
        }
        if (leftWidth % 8 != 0) {
            out[leftWidth / 8] &= static_cast<BYTE>(0xFF << (8 - leftWidth % 8));
        }
        if (fromRight != nullptr && leftWidth % 8 == 0) {
            // The right half starts at a whole byte: its bytes follow the left's as they are,
            // with its padding bits cleared.
            std::memcpy(out + leftBytes, fromRight, static_cast<std::size_t>(rightBytes));
            if (rightWidth % 8 != 0) {
                out[leftBytes + rightBytes - 1] &= static_cast<BYTE>(0xFF << (8 - rightWidth % 8));
            }
            std::memset(out + leftBytes + rightBytes, 0,
                        static_cast<std::size_t>(sync - leftBytes - rightBytes));
            continue;
        }
        // The right half's pixels are added to zeros behind the left's.
        std::memset(out + leftBytes, 0, static_cast<std::size_t>(sync - leftBytes));
        if (fromRight != nullptr) {
            OrBitsAt(out, leftWidth, fromRight, rightWidth);
        } else {
            SetBits(out, leftWidth, *width);
        }
    }
    merged->MarkNegative(left->IsNegative());
    merged->SetResolution(left->XResolution(), left->YResolution());
    DeleteInputs(left, right, __LINE__);
    return merged;
}

}  // namespace

CImageInfo* MergeLeftRight(CImageInfo* left, CImageInfo* right, DWORD flags) {
    if (left == nullptr) {
        return right;
    }
    if (right == nullptr) {
        return left;
    }
    try {
        return Merge(left, right, flags);
    } catch (LONG) {
        DeleteInputs(left, right, __LINE__);
        LogStepLine(kMergeSource, __LINE__, "nErr");
        throw;
    }
}
