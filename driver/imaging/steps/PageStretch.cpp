// The stretch step and its resampler.
#include "imaging/steps/PageStretch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/StepLog.h"
#include "tags/values/SDKRatC.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define TOVEX_STRETCH_SSE2 1
#endif

using tovex::base::TryMultiply;
using tovex::imaging::DeleteStepImages;
using tovex::imaging::LogStepDelete;
using tovex::imaging::LogStepLine;
using tovex::imaging::NewStepImage;
using tovex::imaging::ThrowStepError;

namespace {

constexpr const char* kStretchSource = "Stretch";

bool IsGreyPage(const CImageInfo& image) {
    return image.Bps() == 8 && image.Spp() == 1;
}

// True when the image's buffer holds its height in lines of at least its width.
bool HoldsItsLines(const CImageInfo& image) {
    if (image.GetPtr() == nullptr || image.Width() <= 0 || image.Height() <= 0 ||
        image.Sync() < image.Width()) {
        return false;
    }
    const auto bytes = TryMultiply<LONGLONG>(image.Sync(), image.Height());
    return bytes && *bytes <= image.GetSize();
}

void CheckResampling(const CImageInfo& destination, const CImageInfo& source) {
    if (!IsGreyPage(destination) || !IsGreyPage(source) || !HoldsItsLines(destination) ||
        !HoldsItsLines(source)) {
        ThrowStepError(kStretchSource, __LINE__, PIX_ERR_SOFTWARE);
    }
}

// The counts, or an empty list when they cannot be allocated.
std::vector<LONG> CountsOrNone(LONG items, LONG buckets) {
    try {
        return DistributeCounts(items, buckets);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The ratio as a rational; 0/0 (never set) reads as 1/1, like the page's stretch test. A ratio
// that is not positive throws PIX_ERR_SOFTWARE.
SDKRatC Ratio(const FltRational& ratio) {
    if (ratio.lNumerator == ratio.lDenominator) {
        return SDKRatC(1, 1);
    }
    if (ratio.lNumerator <= 0 || ratio.lDenominator <= 0) {
        ThrowStepError(kStretchSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    return SDKRatC(ratio.lNumerator, ratio.lDenominator);
}

LONG Scaled(const SDKRatC& ratio, LONG value) {
    return (ratio * SDKRatC(value)).ToLong();
}

// Exact division of numbers below 2^32 by one divisor below 2^32 through the high word of one
// multiplication by ceil(2^64 / d): the error it adds stays below 2^-32 < 1 / d, so the quotient
// is never off. The reduction divides every sample twice.
class FixedDivisor {
    // The compilers' 128-bit integer, an extension of the language (hence __extension__).
    __extension__ typedef unsigned __int128 WideProduct;

public:
    explicit FixedDivisor(std::uint32_t divisor)
        : m_bWhole(divisor <= 1), m_Multiplier(divisor <= 1 ? 0 : UINT64_MAX / divisor + 1) {}
    std::uint32_t Divide(std::uint32_t value) const {
        if (m_bWhole) {
            return value;
        }
        return static_cast<std::uint32_t>((static_cast<WideProduct>(value) * m_Multiplier) >> 64);
    }

private:
    bool m_bWhole;
    std::uint64_t m_Multiplier;
};

BYTE* StretchLine(BYTE* buffer, LONG sync, LONG line) {
    return buffer + static_cast<std::ptrdiff_t>(sync) * line;
}

// Division of v by d as (v x ceil(2^16 / d)) >> 16, exact while v x d < 2^16: the error it adds
// stays below v / 2^16 < 1 / d. The reduction of small boxes divides with it in 16-bit lanes.
std::uint32_t SmallReciprocal(LONG divisor) {
    return (0x10000u + static_cast<std::uint32_t>(divisor) - 1) /
           static_cast<std::uint32_t>(divisor);
}

// Boxes whose sums and both divisions fit 16-bit lanes: every box of `boxColumns` columns (all
// of one width: one column, or two, as a page halved in width has them) and at most `largestRow`
// lines, the column division exact on its largest sum and
// the line division on its largest quotient (both below 2^15, the vector form's signed packing).
bool NarrowBoxes(LONG boxColumns, LONG largestRow) {
    const LONGLONG columnSum = 255LL * boxColumns * largestRow + boxColumns / 2;
    const LONGLONG rowValue = 255LL * largestRow + largestRow / 2;
    return boxColumns <= 2 && columnSum < 0x8000 && columnSum * boxColumns < 0x10000 &&
           rowValue * largestRow < 0x10000;
}

// One destination line from the line sums of its boxes of K columns each, from column `first` on.
template <LONG K>
void ReduceNarrowColumns(const std::uint16_t* sum, LONG first, LONG width,
                         std::uint32_t columnReciprocal, std::uint32_t rowHalf,
                         std::uint32_t rowReciprocal, BYTE* out) {
    for (LONG x = first; x < width; ++x) {
        std::uint32_t group = K / 2;
        for (LONG c = 0; c < K; ++c) {
            group += sum[K * x + c];
        }
        const std::uint32_t quotient = ((group * columnReciprocal) >> 16) + rowHalf;
        out[x] = static_cast<BYTE>((quotient * rowReciprocal) >> 16);
    }
}

#ifdef TOVEX_STRETCH_SSE2
// ReduceNarrowColumns eight destination samples at a time; returns the first column it left.
LONG ReduceNarrowColumnsVector(const std::uint16_t* sum, LONG boxColumns, LONG width,
                               std::uint32_t rowHalf, std::uint32_t rowReciprocal, BYTE* out) {
    const __m128i half = _mm_set1_epi16(static_cast<short>(rowHalf));
    const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(rowReciprocal));
    const __m128i lowWords = _mm_set1_epi32(0xFFFF);
    const __m128i one = _mm_set1_epi16(1);
    const bool divides = rowReciprocal < 0x10000;  // a line count of 1 leaves the sum
    LONG x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i group;
        if (boxColumns == 1) {
            group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + x));
        } else {
            // Neighbouring sums added in 32-bit lanes, packed back to 16 bits (all below 2^15),
            // plus the rounding half; a divisor of 2 is a shift.
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + 2 * x));
            const __m128i second =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + 2 * x + 8));
            const __m128i pairs = _mm_packs_epi32(
                _mm_add_epi32(_mm_and_si128(first, lowWords), _mm_srli_epi32(first, 16)),
                _mm_add_epi32(_mm_and_si128(second, lowWords), _mm_srli_epi32(second, 16)));
            group = _mm_srli_epi16(_mm_add_epi16(pairs, one), 1);
        }
        __m128i quotient = _mm_add_epi16(group, half);
        if (divides) {
            quotient = _mm_mulhi_epu16(quotient, reciprocal);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(quotient, quotient));
    }
    return x;
}
#endif

// The reduction of boxes that all have `boxColumns` columns and fit NarrowBoxes: the line sums
// in 16 bits, both divisions by reciprocal multiplication. The same results as the general loop
// of ReduceImage.
void ReduceNarrowBoxes(CImageInfo& destination, const CImageInfo& source,
                       const std::vector<LONG>& rows, LONG boxColumns) {
    std::vector<std::uint16_t> sums;
    try {
        sums.resize(static_cast<std::size_t>(source.Width()));
    } catch (const std::bad_alloc&) {
        ThrowStepError(kStretchSource, __LINE__, PIX_ERR_NOMEM);
    }
    std::uint16_t* const sum = sums.data();
    const LONG sourceWidth = source.Width();
    const LONG width = destination.Width();
    const std::uint32_t columnReciprocal = SmallReciprocal(boxColumns);
    const BYTE* from = source.GetPtr();
    for (LONG line = 0; line < destination.Height(); ++line) {
        const LONG rowCount = rows[static_cast<std::size_t>(line)];
        for (LONG x = 0; x < sourceWidth; ++x) {
            sum[x] = from[x];
        }
        from += source.Sync();
        for (LONG row = 1; row < rowCount; ++row) {
            for (LONG x = 0; x < sourceWidth; ++x) {
                sum[x] = static_cast<std::uint16_t>(sum[x] + from[x]);
            }
            from += source.Sync();
        }
        const std::uint32_t rowHalf = static_cast<std::uint32_t>(rowCount / 2);
        const std::uint32_t rowReciprocal = SmallReciprocal(rowCount);
        BYTE* out = StretchLine(destination.GetPtr(), destination.Sync(), line);
        LONG first = 0;
#ifdef TOVEX_STRETCH_SSE2
        first = ReduceNarrowColumnsVector(sum, boxColumns, width, rowHalf, rowReciprocal, out);
#endif
        switch (boxColumns) {
            case 1:
                ReduceNarrowColumns<1>(sum, first, width, columnReciprocal, rowHalf, rowReciprocal,
                                       out);
                break;
            default:
                ReduceNarrowColumns<2>(sum, first, width, columnReciprocal, rowHalf, rowReciprocal,
                                       out);
                break;
        }
    }
}

}  // namespace

std::vector<LONG> DistributeCounts(LONG items, LONG buckets) {
    if (buckets <= 0 || items <= 0) {
        return std::vector<LONG>(buckets > 0 ? static_cast<std::size_t>(buckets) : 0, 0);
    }
    std::vector<LONG> counts(static_cast<std::size_t>(buckets), 0);
    counts[0] = 1;
    const LONGLONG a = items - 1;
    const LONGLONG b = buckets - 1;
    const bool nearDiagonal = (b < a && a < 2 * b) || (a < b && b < 2 * a);
    LONGLONG bucket = 0;
    LONGLONG e1 = 0;
    LONGLONG e2 = 0;
    // Counts one more item into the current bucket, or moves to the next bucket; never past the
    // last one.
    const auto count = [&] { ++counts[static_cast<std::size_t>(bucket)]; };
    const auto next = [&] { return ++bucket < buckets; };
    for (LONGLONG steps = a + b; steps-- > 0;) {
        if (e1 > e2) {
            count();
            e2 += b;
        } else if (e1 < e2) {
            if (!next()) {
                break;
            }
            e1 += a;
        } else if (b > a) {
            if (nearDiagonal) {
                count();
                e2 += b;
                --steps;
            }
            if (!next()) {
                break;
            }
            e1 += a;
        } else if (b < a) {
            count();
            e2 += b;
            if (nearDiagonal) {
                if (!next()) {
                    break;
                }
                e1 += a;
                --steps;
            }
        } else {
            if (!next()) {
                break;
            }
            --steps;
            count();
        }
    }
    return counts;
}

LONG ReduceImage(CImageInfo& destination, const CImageInfo& source) {
    CheckResampling(destination, source);
    const LONG width = destination.Width();
    const LONG height = destination.Height();
    if (width >= source.Width() && height >= source.Height()) {
        return EnlargeImage(destination, source);
    }
    if (width > source.Width() || height > source.Height()) {
        ThrowStepError(kStretchSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const std::vector<LONG> columns = CountsOrNone(source.Width(), width);
    const std::vector<LONG> rows = CountsOrNone(source.Height(), height);
    if (columns.empty() || rows.empty()) {
        return 0;
    }
    const LONG largestColumn = *std::max_element(columns.begin(), columns.end());
    const LONG largestRow = *std::max_element(rows.begin(), rows.end());
    if (static_cast<LONGLONG>(largestColumn) * width == source.Width() &&
        std::all_of(columns.begin(), columns.end(),
                    [&](LONG count) { return count == largestColumn; }) &&
        NarrowBoxes(largestColumn, largestRow)) {
        ReduceNarrowBoxes(destination, source, rows, largestColumn);
        return 1;
    }
    std::vector<std::uint32_t> sums;
    try {
        sums.resize(static_cast<std::size_t>(source.Width()));
    } catch (const std::bad_alloc&) {
        ThrowStepError(kStretchSource, __LINE__, PIX_ERR_NOMEM);
    }
    const LONG sourceWidth = source.Width();
    const LONG sourceSync = source.Sync();
    const LONG destinationSync = destination.Sync();
    // Every sum stays below 2^32 unless a box holds more than 2^32 / 255 samples; such boxes are
    // divided the long way.
    const bool fast =
        static_cast<std::uint64_t>(largestColumn) * static_cast<std::uint64_t>(largestRow) * 255u <
        (std::uint64_t{1} << 32);
    std::vector<FixedDivisor> columnDivisors;
    try {
        columnDivisors.reserve(static_cast<std::size_t>(width));
        for (const LONG count : columns) {
            columnDivisors.emplace_back(static_cast<std::uint32_t>(count));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::uint32_t* const sum = sums.data();
    const BYTE* from = source.GetPtr();
    for (LONG line = 0; line < height; ++line) {
        const LONG rowCount = rows[static_cast<std::size_t>(line)];
        std::fill(sums.begin(), sums.end(), 0u);
        for (LONG row = 0; row < rowCount; ++row) {
            for (LONG x = 0; x < sourceWidth; ++x) {
                sum[x] += from[x];
            }
            from += sourceSync;
        }
        // In place from the left: entry x is written only after every entry it reads.
        LONG next = 0;
        for (LONG x = 0; x < width; ++x) {
            const LONG columnCount = columns[static_cast<std::size_t>(x)];
            std::uint64_t group = 0;
            for (LONG c = 0; c < columnCount; ++c) {
                group += sum[next++];
            }
            group += static_cast<std::uint64_t>(columnCount / 2);
            sum[x] =
                fast ? columnDivisors[static_cast<std::size_t>(x)].Divide(
                           static_cast<std::uint32_t>(group))
                     : static_cast<std::uint32_t>(group / static_cast<std::uint64_t>(columnCount));
        }
        const std::uint32_t rowHalf = static_cast<std::uint32_t>(rowCount / 2);
        const FixedDivisor rowDivisor(static_cast<std::uint32_t>(rowCount));
        BYTE* out = StretchLine(destination.GetPtr(), destinationSync, line);
        for (LONG x = 0; x < width; ++x) {
            out[x] = static_cast<BYTE>(rowDivisor.Divide(sum[x] + rowHalf));
        }
    }
    return 1;
}

LONG EnlargeImage(CImageInfo& destination, const CImageInfo& source) {
    CheckResampling(destination, source);
    if (destination.Width() < source.Width() || destination.Height() < source.Height()) {
        ThrowStepError(kStretchSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const std::vector<LONG> columns = CountsOrNone(destination.Width(), source.Width());
    const std::vector<LONG> rows = CountsOrNone(destination.Height(), source.Height());
    if (columns.empty() || rows.empty()) {
        return 0;
    }
    LONG line = 0;
    for (LONG y = 0; y < source.Height(); ++y) {
        const LONG rowCount = rows[static_cast<std::size_t>(y)];
        if (rowCount <= 0) {
            continue;
        }
        const BYTE* in = StretchLine(source.GetPtr(), source.Sync(), y);
        BYTE* first = StretchLine(destination.GetPtr(), destination.Sync(), line);
        BYTE* out = first;
        for (LONG x = 0; x < source.Width(); ++x) {
            const LONG copies = columns[static_cast<std::size_t>(x)];
            std::memset(out, in[x], static_cast<std::size_t>(copies));
            out += copies;
        }
        for (LONG copy = 1; copy < rowCount; ++copy) {
            std::memcpy(StretchLine(destination.GetPtr(), destination.Sync(), line + copy), first,
                        static_cast<std::size_t>(destination.Sync()));
        }
        line += rowCount;
    }
    return 1;
}

CImageInfo* StretchPage(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    if (page == nullptr || (flags & 0x3) != 0x3 || !block.IsScaling()) {
        return page;
    }
    CImageInfo* stretched = nullptr;
    try {
        const SDKRatC widthRatio = Ratio(block.m_Param.ImageWidthRatio);
        const SDKRatC lengthRatio = Ratio(block.m_Param.ImageLengthRatio);
        const LONG width = Scaled(widthRatio, page->Width());
        const LONG height = Scaled(lengthRatio, page->Height());
        if (!IsGreyPage(*page)) {
            ThrowStepError(kStretchSource, __LINE__, PIX_ERR_SOFTWARE);
        }
        if (width == page->Width() && height == page->Height()) {
            return page;
        }
        // The resampler either reduces or enlarges in both directions; a target without a
        // pixel cannot be made.
        const bool grows = width > page->Width() || height > page->Height();
        const bool shrinks = width < page->Width() || height < page->Height();
        if (width <= 0 || height <= 0 || (grows && shrinks)) {
            ThrowStepError(kStretchSource, __LINE__, PIX_ERR_SOFTWARE);
        }
        char trace[96];
        std::snprintf(trace, sizeof trace, "Stretch(%d, %d) -> (%d, %d)\n",
                      static_cast<int>(page->Width()), static_cast<int>(page->Height()),
                      static_cast<int>(width), static_cast<int>(height));
        OutputDebugStringA(trace);
        stretched = NewStepImage(kStretchSource, __LINE__, width, 0, height, 8, 1, LINE_ORDER);
        stretched->SetResolution(Scaled(widthRatio, page->XResolution()),
                                 Scaled(lengthRatio, page->YResolution()));
        stretched->MarkNegative(page->IsNegative());
        if (ReduceImage(*stretched, *page) == 0) {
            ThrowStepError(kStretchSource, __LINE__, PIX_ERR_NOMEM);
        }
        LogStepDelete(kStretchSource, __LINE__, "pImg", page);
        delete page;
        if (block.IsAutoSize()) {
            block.m_Param.XPosition = Scaled(widthRatio, block.m_Param.XPosition);
            block.m_Param.YPosition = Scaled(lengthRatio, block.m_Param.YPosition);
            block.m_Param.AddScaleWidth = width;
            block.m_Param.AddScaleLength = height;
        }
        return stretched;
    } catch (LONG) {
        DeleteStepImages(kStretchSource, __LINE__, page, stretched);
        LogStepLine(kStretchSource, __LINE__, "nErr");
        throw;
    }
}
