// The model's filter steps: CutOutVertical, SRGBConversion, the internal gamma curves, HSV
// drop-out, the threshold tables, the flatbed's length extension, and the factory.
#include "filters/CQorModelFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/CheckedArithmetic.h"
#include "trace/CQorTrace.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Everything that uses the intrinsics hangs on this macro. On other processors the vector code is
// not compiled and the portable line functions do all the work.
#define TOVEX_VS_AVX512 1
#endif

using tovex::base::TryMultiply;

// Indexed by brightness through BinarizeThreshold, so it needs all 256 entries. A higher
// brightness gives a lower threshold, from 172 at 0 down to 36 at 255.
const BYTE CQorTarsinFilter::kFeederThresholds[256] = {
    172, 172, 171, 170, 170, 169, 168, 168, 167, 167, 166, 165, 165, 164, 164, 163, 162, 162, 161,
    160, 160, 159, 159, 158, 157, 157, 156, 156, 155, 154, 154, 153, 152, 152, 151, 151, 150, 149,
    149, 148, 148, 147, 146, 146, 145, 144, 144, 143, 143, 142, 141, 141, 140, 140, 139, 138, 138,
    137, 136, 136, 135, 135, 134, 133, 133, 132, 132, 131, 130, 130, 129, 129, 128, 127, 127, 126,
    125, 125, 124, 124, 123, 122, 122, 121, 121, 120, 119, 119, 118, 117, 117, 116, 116, 115, 114,
    114, 113, 113, 112, 111, 111, 110, 109, 109, 108, 108, 107, 106, 106, 105, 105, 104, 103, 103,
    102, 101, 101, 100, 100, 99,  98,  98,  97,  97,  96,  95,  95,  94,  94,  93,  93,  92,  92,
    91,  91,  90,  90,  89,  89,  88,  88,  88,  87,  87,  86,  86,  85,  85,  84,  84,  83,  83,
    83,  82,  82,  81,  81,  80,  80,  79,  79,  78,  78,  78,  77,  77,  76,  76,  75,  75,  74,
    74,  73,  73,  72,  72,  72,  71,  71,  70,  70,  69,  69,  68,  68,  67,  67,  67,  66,  66,
    65,  65,  64,  64,  63,  63,  62,  62,  62,  61,  61,  60,  60,  59,  59,  58,  58,  57,  57,
    57,  56,  56,  55,  55,  54,  54,  53,  53,  52,  52,  51,  51,  51,  50,  50,  49,  49,  48,
    48,  47,  47,  46,  46,  46,  45,  45,  44,  44,  43,  43,  42,  42,  41,  41,  41,  40,  40,
    39,  39,  38,  38,  37,  37,  36,  36,  36};

// The same lookup for the flatbed, running from 166 at brightness 0 to 41 at 255.
const BYTE CQorTarsinFilter::kFlatbedThresholds[256] = {
    166, 166, 165, 165, 164, 164, 163, 163, 162, 162, 162, 161, 161, 160, 160, 159, 159, 158, 158,
    158, 157, 157, 156, 156, 155, 155, 154, 154, 154, 153, 153, 152, 152, 151, 151, 150, 150, 150,
    149, 149, 148, 148, 147, 147, 146, 146, 146, 145, 145, 144, 144, 143, 143, 142, 142, 142, 141,
    141, 140, 140, 139, 139, 138, 138, 138, 137, 137, 136, 136, 135, 135, 134, 134, 134, 133, 133,
    132, 132, 131, 131, 130, 130, 130, 129, 129, 128, 128, 127, 127, 126, 126, 126, 125, 125, 124,
    124, 123, 123, 122, 122, 122, 121, 121, 120, 120, 119, 119, 119, 118, 118, 117, 117, 116, 116,
    115, 115, 115, 114, 114, 113, 113, 112, 112, 111, 111, 111, 110, 110, 109, 109, 108, 108, 107,
    106, 106, 105, 105, 104, 104, 103, 103, 102, 102, 101, 101, 100, 99,  99,  98,  98,  97,  97,
    96,  96,  95,  95,  94,  94,  93,  92,  92,  91,  91,  90,  90,  89,  89,  88,  88,  87,  86,
    86,  85,  85,  84,  84,  83,  83,  82,  82,  81,  81,  80,  79,  79,  78,  78,  77,  77,  76,
    76,  75,  75,  74,  73,  73,  72,  72,  71,  71,  70,  70,  69,  69,  68,  68,  67,  66,  66,
    65,  65,  64,  64,  63,  63,  62,  62,  61,  61,  60,  59,  59,  58,  58,  57,  57,  56,  56,
    55,  55,  54,  53,  53,  52,  52,  51,  51,  50,  50,  49,  49,  48,  48,  47,  46,  46,  45,
    45,  44,  44,  43,  43,  42,  42,  41,  41};

namespace {

// Fixed point in units of 1/1024; row i makes output sample i from the three input samples. The
// rows sum to 1022 or 1023, so neutral greys stay nearly neutral and white stays white: 255 * 1023
// + 512 = 261377, and / 1024 gives 255.
constexpr LONG kFeederMatrix[3][3] = {{943, 37, 43}, {-82, 1046, 59}, {108, -232, 1147}};
constexpr LONG kFlatbedMatrix[3][3] = {{954, 20, 48}, {-83, 1022, 84}, {88, -267, 1202}};

// Curve parameters of one kind of image.
struct CurveRow {
    // Applied to the sample scaled to 0-1, before gain, scale and offsets.
    double exponent;
    // The scale that takes the 0-1 result to sample values. It lies above 255, so bright samples
    // can saturate unless the brightness term pulls them down.
    double kFeeder;
    double kFlatbed;
    // The brightness at which the curve is not shifted: BuildCurve adds the brightness minus this.
    // For feeder colour, brightness 128 shifts every value by 128 - 204 = -76.
    double aFeeder;
    double aFlatbed;
    // One gain per contrast step 1 to 7, indexed by step - 1. Step 4 is neutral, with gain 1.0 and
    // offset 0.
    double gainsFeeder[7];
    double gainsFlatbed[7];
    // Added after the gain and opposite to it in direction: a low gain comes with a positive
    // offset and a high one with a negative offset, so contrast turns about a middle tone instead
    // of shifting the whole image.
    double offsetsFeeder[7];
    double offsetsFlatbed[7];
};

constexpr CurveRow kColourRow = {1 / 2.2,
                                 427,
                                 388,
                                 204,
                                 198,
                                 {0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6},
                                 {0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6},
                                 {82, 55, 27, 0, -55, -109, -164},
                                 {82, 54, 27, 0, -54, -109, -163}};
constexpr CurveRow kGreyRow = {1 / 1.2,
                               385,
                               388,
                               119,
                               134,
                               {0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6},
                               {0.7, 0.8, 0.9, 1.0, 1.1, 1.4, 1.6},
                               {50, 33, 17, 0, -33, -67, -100},
                               {57, 38, 19, 0, -38, -76, -113}};
constexpr CurveRow kHalftoneRow = {1 / 2.2,
                                   463,
                                   443,
                                   221,
                                   227,
                                   {0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6},
                                   {0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6},
                                   {88, 59, 29, 0, -59, -117, -176},
                                   {90, 60, 30, 0, -60, -120, -179}};
// For one-sample images that will be binarised without halftone. The exponent is 1 / gamma, so
// step 4 is the identity, while step 1 takes 128 down to 26. Brightness does not enter this curve.
constexpr double kBinaryGammas[7] = {0.3, 0.5, 0.7, 1.0, 1.5, 2.0, 3.0};
constexpr double kBinaryOffsets[7] = {0, 0, 0, 0, -10, -10, -10};

// The cast drops the fraction, so callers add 0.5 first to round to nearest. Clamping must come
// before the cast, because converting an out-of-range double to BYTE is undefined.
BYTE Clamp(double value) {
    return static_cast<BYTE>(std::clamp(value, 0.0, 255.0));
}

// --- The sRGB matrix, the gamma curve and the drop-out over whole lines ---
//
// The portable forms work a sample at a time. Where the processor has AVX-512 with byte
// permutes (VBMI), 64 pixels (or 64 samples) go at once: the curve is four 64-byte tables looked
// up by two two-table permutes and a blend on the top bit; the matrix de-interleaves the three
// channels by permutes, sums the products in 32 bits as the portable form does and saturates
// back to bytes, which is the portable form's clamp; the drop-out tests the same conditions in
// whole integers (DropOutLineVector shows why they are the same), so the results are the same
// byte for byte.

void CurveLinePortable(BYTE* line, std::size_t bytes, const std::array<BYTE, 256>& curve) {
    // Counts bytes, not pixels: the samples of a colour pixel all go through the same curve.
    for (std::size_t x = 0; x < bytes; ++x)
        line[x] = curve[line[x]];
}

// The products of the matrix for every sample value, in 64 bits (any matrix).
using ProductTable = std::array<std::int64_t, 9 * 256>;
using MatrixRows = std::array<std::array<LONG, 3>, 3>;

// The matrix itself is for the vector form; this one takes the products.
void MatrixLinePortable(BYTE* p, std::size_t pixels, const MatrixRows&, const ProductTable& t) {
    for (std::size_t x = 0; x < pixels; ++x, p += 3) {
        // All three samples are read before any is written, because the output overwrites the same
        // pixel and each output sample needs all the inputs.
        const unsigned p0 = p[0];
        const unsigned p1 = p[1];
        const unsigned p2 = p[2];
        for (std::size_t i = 0; i < 3; ++i) {
            // The 512 rounds to nearest. With the feeder matrix, (200, 100, 50) gives 188600 +
            // 3700 + 2150 + 512 = 194962 for the first sample, and / 1024 makes it 190.
            const std::int64_t sum =
                t[(3 * i) * 256 + p0] + t[(3 * i + 1) * 256 + p1] + t[(3 * i + 2) * 256 + p2] + 512;
            // The division truncates towards zero while the vector form's shift rounds down. They
            // differ only for negative sums, which both clamp to 0.
            p[i] = static_cast<BYTE>(std::clamp<std::int64_t>(sum / 1024, 0, 255));
        }
    }
}

// Drop-out of one pixel: hue strictly between `low` and `high` degrees, saturation above 0.3
// and the largest sample at least 61 make it white.
void DropOutLinePortable(BYTE* p, std::size_t pixels, float low, float high) {
    for (std::size_t x = 0; x < pixels; ++x, p += 3) {
        const int mx = std::max({p[0], p[1], p[2]});
        // Dark pixels are left alone, which also keeps the division by the largest sample away
        // from zero.
        if (mx < 61)
            continue;
        const int mn = std::min({p[0], p[1], p[2]});
        const float range = static_cast<float>(mx - mn);
        const float saturation = range / static_cast<float>(mx);
        if (range == 0.0f || saturation <= 0.3f)
            continue;
        float hue = 0;
        // On a tie the order of these tests decides: red before green before blue. The vector
        // form's masks follow the same order. For (60, 200, 80) green is largest, the range is 140
        // and the hue is 60 * (20 / 140 + 2), about 128.6, which lies inside 90-150.
        if (mx == p[0])
            hue = 60.0f * (static_cast<float>(p[1] - p[2]) / range);
        else if (mx == p[1])
            hue = 60.0f * (static_cast<float>(p[2] - p[0]) / range + 2.0f);
        else
            hue = 60.0f * (static_cast<float>(p[0] - p[1]) / range + 4.0f);
        // Happens only when red is largest and blue exceeds green; the wrap puts such hues between
        // 300 and 360.
        if (hue < 0)
            hue += 360.0f;
        if (hue > low && hue < high)
            p[0] = p[1] = p[2] = 255;
    }
}

#ifdef TOVEX_VS_AVX512

// Enables the instructions for single functions, so the rest of the program still runs on
// processors without them. A function marked this way may be called only after HasByteVectors has
// answered true.
#define TOVEX_VS_TARGET [[gnu::target("avx512f,avx512bw,avx512vbmi")]]

bool HasByteVectors() {
    // The processor is asked once; later calls read the stored answer, so testing per raster costs
    // next to nothing.
    static const bool has = __builtin_cpu_supports("avx512f") != 0 &&
                            __builtin_cpu_supports("avx512bw") != 0 &&
                            __builtin_cpu_supports("avx512vbmi") != 0;
    return has;
}

// Byte permutes between 64 pixels (192 bytes in three vectors) and their three channels.
struct ChannelPermutes {
    // Channel c of pixel k: byte index into the first two vectors, into the third, and the
    // pixels whose byte lies in the third.
    alignas(64) BYTE fromFirstTwo[3][64]{};
    alignas(64) BYTE fromThird[3][64]{};
    std::uint64_t inThird[3]{};
    // Output vector o, byte j: pixel index into the red (0-63) or green (64-127) channel, into
    // the blue one, and the bytes that are blue.
    alignas(64) BYTE toRedGreen[3][64]{};
    alignas(64) BYTE toBlue[3][64]{};
    std::uint64_t isBlue[3]{};

    // Builds the split tables and their inverse at compile time from the byte position 3 * pixel +
    // channel, so the two directions agree by construction.
    constexpr ChannelPermutes() {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 64; ++k) {
                // Green of pixel 50 is byte 151: it lies in the third vector at 151 - 128 = 23,
                // and bit 50 of inThird selects it. For bytes below 128 that bit is clear and the
                // fromThird entry is ignored.
                const int byte = 3 * k + c;
                fromFirstTwo[c][k] = static_cast<BYTE>(byte & 127);
                fromThird[c][k] = static_cast<BYTE>((byte - 128) & 63);
                if (byte >= 128)
                    inThird[c] |= std::uint64_t{1} << k;
            }
        }
        for (int o = 0; o < 3; ++o) {
            for (int j = 0; j < 64; ++j) {
                const int byte = 64 * o + j;
                const int pixel = byte / 3;
                const int channel = byte % 3;
                // Adding 64 picks the second source of the two-table permute, which is green. Byte
                // 0 of output vector 1 is byte 64 overall, so pixel 21, channel 1, index 85.
                toRedGreen[o][j] = static_cast<BYTE>(pixel | (channel == 1 ? 64 : 0));
                toBlue[o][j] = static_cast<BYTE>(pixel);
                if (channel == 2)
                    isBlue[o] |= std::uint64_t{1} << j;
            }
        }
    }
};

constexpr ChannelPermutes kPermutes;

// Reads exactly 192 bytes, so the caller must have 64 whole pixels left. The tables are loaded
// with aligned loads and rely on their alignas(64); the image data needs no alignment.
TOVEX_VS_TARGET inline void SplitChannels(const BYTE* p, __m512i channel[3]) {
    const __m512i a = _mm512_loadu_si512(p);
    const __m512i b = _mm512_loadu_si512(p + 64);
    const __m512i c = _mm512_loadu_si512(p + 128);
    for (int k = 0; k < 3; ++k) {
        channel[k] = _mm512_permutex2var_epi8(a, _mm512_load_si512(kPermutes.fromFirstTwo[k]), b);
        // The mask keeps the bytes already found in the first two vectors and fills in only those
        // that lie in the third.
        channel[k] = _mm512_mask_permutexvar_epi8(channel[k], kPermutes.inThird[k],
                                                  _mm512_load_si512(kPermutes.fromThird[k]), c);
    }
}

// The inverse of SplitChannels: writes the same 192 bytes back in interleaved order.
TOVEX_VS_TARGET inline void JoinChannels(const __m512i channel[3], BYTE* p) {
    for (int o = 0; o < 3; ++o) {
        __m512i v = _mm512_permutex2var_epi8(channel[0], _mm512_load_si512(kPermutes.toRedGreen[o]),
                                             channel[1]);
        v = _mm512_mask_permutexvar_epi8(v, kPermutes.isBlue[o],
                                         _mm512_load_si512(kPermutes.toBlue[o]), channel[2]);
        _mm512_storeu_si512(p + 64 * o, v);
    }
}

// 64 samples through the curve held in four vectors (entries 0-63, 64-127, 128-191, 192-255).
TOVEX_VS_TARGET inline __m512i CurveLook(__m512i v, __m512i t0, __m512i t1, __m512i t2,
                                         __m512i t3) {
    // The permute uses only the low seven bits of each sample, so both halves of the curve are
    // looked up for every sample and the top bit then picks the right one.
    const __m512i low = _mm512_permutex2var_epi8(t0, v, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, v, t3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

TOVEX_VS_TARGET void CurveLineVector(BYTE* line, std::size_t bytes,
                                     const std::array<BYTE, 256>& curve) {
    const __m512i t0 = _mm512_loadu_si512(curve.data());
    const __m512i t1 = _mm512_loadu_si512(curve.data() + 64);
    const __m512i t2 = _mm512_loadu_si512(curve.data() + 128);
    const __m512i t3 = _mm512_loadu_si512(curve.data() + 192);
    std::size_t x = 0;
    for (; x + 64 <= bytes; x += 64)
        _mm512_storeu_si512(line + x, CurveLook(_mm512_loadu_si512(line + x), t0, t1, t2, t3));
    if (x < bytes) {
        // Between 1 and 63 bytes remain, so the shift stays below 64. For a line of 70 bytes 6
        // remain and the mask is 0x3F; the masked load and store do not touch memory past the
        // line.
        const __mmask64 take = (__mmask64{1} << (bytes - x)) - 1;
        _mm512_mask_storeu_epi8(line + x, take,
                                CurveLook(_mm512_maskz_loadu_epi8(take, line + x), t0, t1, t2, t3));
    }
}

// Row i of the matrix as two word pairs: (m[i][0], m[i][1]) and (m[i][2], 512), so that one
// multiply-add each of (red, green) and (blue, 1) gives the sum with its rounding.
TOVEX_VS_TARGET inline __m512i MatrixRow(__m512i redGreen, __m512i blueOne, __m512i first,
                                         __m512i second) {
    // Needs entries that fit 16 bits, which SRGBConversion checks. Three products of at most 32768
    // * 255 stay far inside 32 bits. The shift by 10 is the division by 1024.
    return _mm512_srai_epi32(
        _mm512_add_epi32(_mm512_madd_epi16(redGreen, first), _mm512_madd_epi16(blueOne, second)),
        10);
}

// The matrix over a line; inlined into two forms, the second for processors with the word dot
// product (VNNI), where the compiler fuses each multiply-add and the sum after it into one
// instruction. Both sum in 32 bits the same way, so the bytes are the same.
[[gnu::always_inline]] TOVEX_VS_TARGET inline void MatrixLineBody(BYTE* p, std::size_t pixels,
                                                                  const MatrixRows& m,
                                                                  const ProductTable& t) {
    // The first coefficient goes into the low word, matching the unpacks that put red below green.
    // The mask stops a negative low value from spreading its sign into the high word: (-82, 1046)
    // becomes 0x0416FFAE.
    auto pair = [](LONG low, LONG high) {
        return static_cast<int>((static_cast<std::uint32_t>(high) << 16) |
                                (static_cast<std::uint32_t>(low) & 0xFFFF));
    };
    __m512i first[3];
    __m512i second[3];
    for (int i = 0; i < 3; ++i) {
        first[i] = _mm512_set1_epi32(pair(m[i][0], m[i][1]));
        second[i] = _mm512_set1_epi32(pair(m[i][2], 512));
    }
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi16(1);
    std::size_t x = 0;
    for (; x + 64 <= pixels; x += 64) {
        BYTE* block = p + 3 * x;
        __m512i c[3];
        SplitChannels(block, c);
        // Words of the samples, lane by lane; the packs below undo the order exactly.
        const __m512i redLow = _mm512_unpacklo_epi8(c[0], zero);
        const __m512i redHigh = _mm512_unpackhi_epi8(c[0], zero);
        const __m512i greenLow = _mm512_unpacklo_epi8(c[1], zero);
        const __m512i greenHigh = _mm512_unpackhi_epi8(c[1], zero);
        const __m512i blueLow = _mm512_unpacklo_epi8(c[2], zero);
        const __m512i blueHigh = _mm512_unpackhi_epi8(c[2], zero);
        const __m512i rg[4] = {
            _mm512_unpacklo_epi16(redLow, greenLow), _mm512_unpackhi_epi16(redLow, greenLow),
            _mm512_unpacklo_epi16(redHigh, greenHigh), _mm512_unpackhi_epi16(redHigh, greenHigh)};
        // Pairing blue with a constant 1 lets the second multiply-add bring in the rounding term
        // as 1 * 512.
        const __m512i b1[4] = {
            _mm512_unpacklo_epi16(blueLow, one), _mm512_unpackhi_epi16(blueLow, one),
            _mm512_unpacklo_epi16(blueHigh, one), _mm512_unpackhi_epi16(blueHigh, one)};
        __m512i out[3];
        for (int i = 0; i < 3; ++i) {
            // Both packs saturate: a sum too large for a word still ends at 255 and a negative one
            // at 0, so no separate clamp is needed.
            const __m512i low = _mm512_packs_epi32(MatrixRow(rg[0], b1[0], first[i], second[i]),
                                                   MatrixRow(rg[1], b1[1], first[i], second[i]));
            const __m512i high = _mm512_packs_epi32(MatrixRow(rg[2], b1[2], first[i], second[i]),
                                                    MatrixRow(rg[3], b1[3], first[i], second[i]));
            out[i] = _mm512_packus_epi16(low, high);
        }
        JoinChannels(out, block);
    }
    // The last 0 to 63 pixels take the portable form, which is why the product table is needed
    // even when the vector form runs.
    MatrixLinePortable(p + 3 * x, pixels - x, m, t);
}

TOVEX_VS_TARGET void MatrixLineVector(BYTE* p, std::size_t pixels, const MatrixRows& m,
                                      const ProductTable& t) {
    MatrixLineBody(p, pixels, m, t);
}

// A function of its own, so the dot-product instructions stay out of MatrixLineVector, which also
// runs on processors lacking them.
[[gnu::target("avx512f,avx512bw,avx512vbmi,avx512vnni")]] void MatrixLineDot(
    BYTE* p, std::size_t pixels, const MatrixRows& m, const ProductTable& t) {
    MatrixLineBody(p, pixels, m, t);
}

bool HasWordDotProducts() {
    static const bool has = HasByteVectors() && __builtin_cpu_supports("avx512vnni") != 0;
    return has;
}

// The drop-out over 64 pixels in byte lanes, without division. The portable test reduces to
// integers exactly:
// - saturation: range / max (single precision, correctly rounded, as both forms divide) above
//   0.3 grows with the range, so for each largest sample there is a least range that passes;
//   the table below holds it (255, never, below 61, the darkness limit);
// - hue: inside (90, 150) only when green is the largest sample and red is not (red largest
//   gives 300-360 or 0-60, blue 180-300), and then 60 × ((blue − red) / range + 2) lies
//   strictly inside exactly when 2 × |blue − red| < range: a quotient of samples that is not
//   ±1/2 is at least 1/510 away from it, far beyond the rounding of single precision, and ±1/2
//   gives 90 or 150 exactly. Likewise (210, 270) when blue alone is the largest and
//   2 × |red − green| < range.
struct SaturationTable {
    // Aligned because DropOutLineVector reads it with aligned loads as four 64-byte curve tables.
    alignas(64) BYTE least[256]{};
    SaturationTable() {
        for (int mx = 0; mx < 256; ++mx) {
            // Below 61 this stays in place, and a range can never exceed its largest sample, so
            // dark pixels cannot pass the test.
            least[mx] = 255;
            if (mx < 61)
                continue;
            for (int range = 1; range <= mx; ++range) {
                // Uses the same single-precision division and strict comparison as the portable
                // form, so borderline cases agree: for 200, a range of 60 gives exactly 0.3f and
                // fails, so the entry is 61.
                if (static_cast<float>(range) / static_cast<float>(mx) > 0.3f) {
                    least[mx] = static_cast<BYTE>(range);
                    break;
                }
            }
        }
    }
};

const SaturationTable& Saturation() {
    static const SaturationTable table;
    return table;
}

TOVEX_VS_TARGET inline __m512i AbsoluteDifference(__m512i a, __m512i b) {
    // Subtracting the smaller from the larger keeps unsigned bytes from wrapping.
    return _mm512_sub_epi8(_mm512_max_epu8(a, b), _mm512_min_epu8(a, b));
}

// `blueBand`: the (210, 270) band with blue largest, else (90, 150) with green largest.
TOVEX_VS_TARGET void DropOutLineVector(BYTE* p, std::size_t pixels, bool blueBand) {
    const BYTE* least = Saturation().least;
    const __m512i t0 = _mm512_load_si512(least);
    const __m512i t1 = _mm512_load_si512(least + 64);
    const __m512i t2 = _mm512_load_si512(least + 128);
    const __m512i t3 = _mm512_load_si512(least + 192);
    const __m512i white = _mm512_set1_epi8(static_cast<char>(0xFF));
    std::size_t x = 0;
    for (; x + 64 <= pixels; x += 64) {
        BYTE* block = p + 3 * x;
        __m512i c[3];
        SplitChannels(block, c);
        const __m512i mx = _mm512_max_epu8(c[0], _mm512_max_epu8(c[1], c[2]));
        const __m512i range =
            _mm512_sub_epi8(mx, _mm512_min_epu8(c[0], _mm512_min_epu8(c[1], c[2])));
        // Looks up the least passing range for each pixel's largest sample, which covers the
        // saturation and darkness tests in one comparison.
        __mmask64 drop = _mm512_cmpge_epu8_mask(range, CurveLook(mx, t0, t1, t2, t3));
        // A block with no candidate is skipped without being written back, which saves the work on
        // mostly neutral pages.
        if (drop == 0)
            continue;
        const __mmask64 redMax = _mm512_cmpeq_epi8_mask(mx, c[0]);
        const __mmask64 greenMax = _mm512_cmpeq_epi8_mask(mx, c[1]);
        __m512i difference;
        if (blueBand) {
            // Blue has to be the sole largest sample: the portable form gives a tie with red or
            // green to those channels, and its hue then falls outside this band.
            drop &= ~(redMax | greenMax);
            difference = AbsoluteDifference(c[0], c[1]);
        } else {
            // A tie between green and blue still counts as green here, as in the portable form,
            // but a tie with red does not. For (60, 200, 80) the difference is 20 and the range
            // 140; 20 is less than 140 - 20, so the pixel turns white.
            drop &= greenMax & ~redMax;
            difference = AbsoluteDifference(c[2], c[0]);
        }
        // 2 × difference < range, the difference never above the range.
        drop &= _mm512_cmplt_epu8_mask(difference, _mm512_sub_epi8(range, difference));
        if (drop == 0)
            continue;
        for (auto& channel : c)
            channel = _mm512_mask_blend_epi8(drop, channel, white);
        JoinChannels(c, block);
    }
    // The remaining pixels go through the portable form with the degree limits of the same band.
    DropOutLinePortable(p + 3 * x, pixels - x, blueBand ? 210.0f : 90.0f,
                        blueBand ? 270.0f : 150.0f);
}

#endif

}  // namespace

CQorTarsinFilter::CQorTarsinFilter(CQorScanSettings* settings, bool flatbed)
    : CQorPanFilter(settings), m_bFlatbed(flatbed) {}

DWORD CQorTarsinFilter::BinarizeThreshold(DWORD brightness) {
    // The mask keeps the index inside the 256-entry tables; only the low byte of the brightness
    // counts.
    return (m_bFlatbed ? kFlatbedThresholds : kFeederThresholds)[brightness & 0xFF];
}

void CQorTarsinFilter::TraceSpecialEnd(CQorImageRaster& raster) {
    const ImageInfoRecord& info = raster.Info();
    CQorTrace::Get().Trace("%s::SpecialFilter end (w=%d, h=%d, syn=%d, b=%d, s=%d, o=%d size=%d)",
                           ClassName(), static_cast<int>(info.lWidth),
                           static_cast<int>(info.lHeight), static_cast<int>(info.lSync),
                           static_cast<int>(info.lBps), static_cast<int>(info.lSpp),
                           static_cast<int>(info.lOrder), static_cast<int>(raster.GetSize()));
}

// The columns are cut before the colour conversion, so the matrix is not spent on pixels that are
// thrown away. A failing step stops the chain and the closing trace is not written.
bool CQorTarsinFilter::SpecialFilter(CQorImageRaster& raster, int mode, int side) {
    CQorTrace& trace = CQorTrace::Get();
    trace.Trace("%s::SpecialFilter (%s) start", ClassName(), SideName(side));
    const int from = CQorScanSettings::ADJUSTED;
    const int to = CQorScanSettings::RECEIVED;
    if (!CutOutVertical(raster, mode, from, to, side) ||
        !SRGBConversion(raster, mode, from, to, side))
        return false;
    TraceSpecialEnd(raster);
    return true;
}

// Trims the scanned columns to the requested ones. It does nothing when the raster is empty or the
// two sizes agree, and it runs only from ADJUSTED to RECEIVED.
bool CQorTarsinFilter::CutOutVertical(CQorImageRaster& raster, int, int from, int to, int side) {
    CQorScanSettings& s = *m_pSettings;
    if (raster.IsEmpty() ||
        !s.SizesDiffer(CQorScanSettings::RECEIVED, CQorScanSettings::ADJUSTED, side))
        return true;
    CQorTrace& trace = CQorTrace::Get();
    if (from != CQorScanSettings::ADJUSTED || to != CQorScanSettings::RECEIVED) {
        trace.Trace("%s::CutOutVertical do not run", ClassName());
        return true;
    }
    trace.Trace("%s::CutOutVertical start", ClassName());
    // Requested width and offset are both expressed at the scan's resolution, the one the raster
    // still has at this point.
    const DWORD x = s.XResolution(CQorScanSettings::ADJUSTED, 0);
    const std::int64_t width = s.WidthAt(x, CQorScanSettings::RECEIVED, side);
    // Kept in 64 bits so that the sum of offset and width below cannot overflow. With a raster of
    // 2550 columns, offset 75 and width 2400, columns 75 to 2474 remain.
    const std::int64_t offset =
        s.XOffsetDifference(x, CQorScanSettings::RECEIVED, CQorScanSettings::ADJUSTED, side);
    const std::int64_t have = raster.Info().lWidth;
    // The columns asked for must lie inside the raster: anything else fails the step.
    if (width < 1 || offset < 0 || offset + width > have) {
        trace.Trace("%s::CutOutVertical out of range (offset=%d, width=%d, raster=%d)", ClassName(),
                    static_cast<int>(offset), static_cast<int>(width), static_cast<int>(have));
        return false;
    }
    // When the widths are equal the range test has already forced the offset to 0, so there is
    // nothing to crop.
    if (width != have && !raster.CropColumns(static_cast<LONG>(offset), static_cast<LONG>(width)))
        return false;
    trace.Trace("%s::CutOutVertical end", ClassName());
    return true;
}

// Yields the built-in matrix for this kind of scanner, or nine values from the settings when
// CustomSRGB is set. Going through FilterSetting keeps one matrix for all bands of an image.
std::array<std::array<LONG, 3>, 3> CQorTarsinFilter::Matrix(int mode) {
    std::array<std::array<LONG, 3>, 3> matrix{};
    const bool custom = FilterSetting("CustomSRGB", mode) != 0;
    const char* prefix = m_bFlatbed ? "FlatbedSRGB" : "FeederSRGB";
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (custom) {
                // The name ends in row and column, so FeederSRGB12 is row 1, column 2. The values
                // are stored unsigned; the cast turns 0xFFFFFFAE back into -82.
                const std::string name = prefix + std::to_string(i) + std::to_string(j);
                matrix[i][j] = static_cast<LONG>(FilterSetting(name.c_str(), mode));
            } else {
                matrix[i][j] = (m_bFlatbed ? kFlatbedMatrix : kFeederMatrix)[i][j];
            }
        }
    }
    return matrix;
}

bool CQorTarsinFilter::SRGBConversion(CQorImageRaster& raster, int mode, int, int, int) {
    const ImageInfoRecord& info = raster.Info();
    // Only interleaved 24-bit colour is converted. Other rasters count as success, so grey and
    // binary scans pass through unchanged.
    if (raster.IsEmpty() || FilterSetting("CancelSRGB", mode) != 0 || info.lBps * info.lSpp != 24 ||
        info.lOrder != PIXEL_ORDER)
        return true;
    CQorTrace& trace = CQorTrace::Get();
    trace.Trace("%s::SRGBConversion Start", ClassName());
    BYTE* data = raster.GetBuffer();
    // The checked products turn an overflowing or negative size into a failure here, before the
    // loop computes any line address.
    const auto lineBytes = TryMultiply<DWORD>(info.lWidth, 3);
    const auto needed = TryMultiply<DWORD>(raster.LineBytes(), info.lHeight);
    // Every line must lie inside the raster.
    if (data == nullptr || !lineBytes || !needed || *lineBytes > raster.LineBytes() ||
        *needed > raster.GetSize()) {
        trace.Trace("%s::SRGBConversion out of range", ClassName());
        return false;
    }
    // Each product of the matrix, for every sample value, looked up instead of multiplied.
    const auto m = Matrix(mode);
    // Indexed by matrix entry times 256 plus sample value: with the feeder matrix, products[4 *
    // 256 + 100] is m[1][1] * 100 = 104600.
    ProductTable products{};
    for (std::size_t k = 0; k < 9; ++k)
        for (std::size_t v = 0; v < 256; ++v)
            products[k * 256 + v] = static_cast<std::int64_t>(m[k / 3][k % 3]) * v;
    const DWORD stride = raster.LineBytes();
    const auto pixels = static_cast<std::size_t>(info.lWidth);
    // The line function is chosen once per raster and the portable one stays as the fallback. A
    // custom matrix with an entry beyond 16 bits also takes the portable form, whose sums are
    // 64-bit.
    auto matrixLine = &MatrixLinePortable;
#ifdef TOVEX_VS_AVX512
    // The vector form multiplies 16-bit words: every entry must fit one.
    const bool wordMatrix = std::all_of(m.begin(), m.end(), [](const auto& row) {
        return std::all_of(row.begin(), row.end(),
                           [](LONG value) { return value >= -32768 && value <= 32767; });
    });
    if (wordMatrix && HasByteVectors())
        matrixLine = HasWordDotProducts() ? &MatrixLineDot : &MatrixLineVector;
#endif
    for (LONG y = 0; y < info.lHeight; ++y)
        matrixLine(data + static_cast<std::size_t>(y) * stride, pixels, m, products);
    trace.Trace("%s::SRGBConversion End", ClassName());
    return true;
}

// Computes the 256-entry curve for one side. The samples per pixel and the kind of output choose a
// parameter row; brightness then shifts the curve and contrast picks its gain and offset.
std::array<BYTE, 256> CQorTarsinFilter::BuildCurve(int samples, int to, int side) {
    CQorScanSettings& s = *m_pSettings;
    DWORD brightness = s.Brightness(to, side);
    // A brightness of 0 is treated as the middle value 128, not as the darkest setting.
    if (brightness == 0)
        brightness = 128;
    const double a = std::min<DWORD>(brightness, 255);
    const DWORD contrast = s.Contrast(to, side);
    // Contrast 0 gives the neutral step 4. Other values map to 1-7: 36 gives 252 / 255 + 1 = 1,
    // 128 gives 896 / 255 + 1 = 4, and 255 gives 8, which the clamp brings back to 7.
    const int c =
        contrast == 0 ? 4 : std::clamp<int>(static_cast<int>(7 * contrast / 255 + 1), 1, 7);
    std::array<BYTE, 256> curve{};
    const bool greyOutput =
        s.ImageKind(to, side) != 0 || !s.NeedsBinarization(to, CQorScanSettings::ADJUSTED, side);
    // Stays null for one-sample images that are binarised without halftone; these use the binary
    // gamma tables below.
    const CurveRow* row = nullptr;
    if (samples == 3)
        row = &kColourRow;
    else if (greyOutput)
        row = &kGreyRow;
    else if (s.IsHalftone(to, side))
        row = &kHalftoneRow;
    for (int i = 0; i < 256; ++i) {
        const double level = i / 255.0;
        double v = 0;
        if (row != nullptr) {
            const double gain = (m_bFlatbed ? row->gainsFlatbed : row->gainsFeeder)[c - 1];
            const double k = m_bFlatbed ? row->kFlatbed : row->kFeeder;
            const double offset = (m_bFlatbed ? row->offsetsFlatbed : row->offsetsFeeder)[c - 1];
            const double base = m_bFlatbed ? row->aFlatbed : row->aFeeder;
            // Feeder colour at brightness 128 and neutral contrast, for i = 64: 0.2510 to the
            // power 1 / 2.2 is 0.5335, times 427 is 227.8, minus 76 plus 0.5 is 152.3, so the
            // entry is 152.
            v = std::pow(level, row->exponent) * gain * k + offset + (a - base) + 0.5;
        } else {
            v = std::pow(level, 1.0 / kBinaryGammas[c - 1]) * 255 + kBinaryOffsets[c - 1] + 0.5;
        }
        curve[static_cast<std::size_t>(i)] = Clamp(v);
    }
    return curve;
}

// Applies the side's curve in place. Only rasters with 8-bit samples are touched; empty rasters
// and other depths pass as success.
bool CQorTarsinFilter::InternalGamma(CQorImageRaster& raster, int mode, int, int to, int side) {
    if (raster.IsEmpty())
        return true;
    const ImageInfoRecord& info = raster.Info();
    if (info.lBps != 8)
        return true;
    CQorTrace& trace = CQorTrace::Get();
    const int i = Index(side);
    // The curve is built at the start of an image and reused for its later bands, so tones do not
    // change between bands. The flag covers a side whose first call is a later band. Front and
    // back have separate curves.
    if (mode == FIRST || mode == WHOLE || !m_bCurveSet[i]) {
        trace.Trace("%s::InternalGamma Initialize", "CQorTarsinFilter");
        m_Curve[i] = BuildCurve(info.lSpp, to, side);
        m_bCurveSet[i] = true;
        if (FilterSetting("GammaDebug", mode) != 0) {
            char folder[MAX_PATH + 1] = {};
            const DWORD length = GetTempPathA(sizeof folder, folder);
            // GetTempPathA answers 0 on failure and the size it needs when the buffer is too
            // small; in both cases no dump is written. The dump is a diagnostic and does not
            // affect the step's result.
            if (length > 0 && length < sizeof folder) {
                const std::string path = std::string(folder) + "GammaData";
                if (FILE* file = std::fopen(path.c_str(), "wb")) {
                    std::fprintf(file, "trace gamma data\r\n%d\r\n", 256);
                    for (BYTE value : m_Curve[i])
                        std::fprintf(file, "%d\r\n", value);
                    std::fclose(file);
                }
            }
        }
    }
    trace.WriteLine("CQorTarsinFilter::InternalGamma Start");
    BYTE* data = raster.GetBuffer();
    if (data == nullptr)
        return false;
    const std::array<BYTE, 256>& curve = m_Curve[i];
    const DWORD stride = raster.LineBytes();
    const DWORD bytes = static_cast<DWORD>(info.lWidth) * static_cast<DWORD>(info.lSpp);
    // Never more than the stride, so the last line cannot run past its end; padding bytes after
    // the pixels are left as they are.
    const std::size_t lineBytes = std::min(bytes, stride);
    auto curveLine = &CurveLinePortable;
#ifdef TOVEX_VS_AVX512
    if (HasByteVectors())
        curveLine = &CurveLineVector;
#endif
    for (LONG y = 0; y < info.lHeight; ++y)
        curveLine(data + static_cast<std::size_t>(y) * stride, lineBytes, curve);
    trace.WriteLine("CQorTarsinFilter::InternalGamma End");
    return true;
}

// Code 1 spreads the first sample over the pixel, 2 and 3 whiten a band of hues, and 4 goes to the
// custom drop. Other codes, non-colour rasters and requests that are not colour leave the image
// unchanged and succeed.
bool CQorTarsinFilter::DropOutColor(CQorImageRaster& raster, int mode, int from, int to, int side) {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("CQorFilter::DropOutColor Start");
    if (raster.IsEmpty() || !IsPixelColour(raster.Info()) || !m_pSettings->IsColorRequest())
        return true;
    const DWORD code = m_pSettings->DropOutColor(side);
    if (code == 4)
        return CustomColorDropOut(raster, mode, from, to, side);
    if (code < 1 || code > 3)
        return true;
    BYTE* data = raster.GetBuffer();
    if (data == nullptr)
        return false;
    const DWORD stride = raster.LineBytes();
    // Code 2 takes the hues around 120 degrees and code 3 those around 240, with both limits
    // excluded.
    const float low = code == 2 ? 90.0f : 210.0f;
    const float high = code == 2 ? 150.0f : 270.0f;
    const auto pixels = static_cast<std::size_t>(std::max<LONG>(raster.Info().lWidth, 0));
    bool vectors = false;
#ifdef TOVEX_VS_AVX512
    vectors = HasByteVectors();
#endif
    for (LONG y = 0; y < raster.Info().lHeight; ++y) {
        BYTE* p = data + static_cast<std::size_t>(y) * stride;
        if (code == 1) {
            // No hue test here: the pixel becomes a grey of its first sample, so (230, 40, 50)
            // turns into (230, 230, 230) and fades towards a light background.
            for (std::size_t x = 0; x < pixels; ++x, p += 3)
                p[1] = p[2] = p[0];
        } else if (vectors) {
#ifdef TOVEX_VS_AVX512
            DropOutLineVector(p, pixels, code == 3);
#endif
        } else {
            DropOutLinePortable(p, pixels, low, high);
        }
    }
    trace.WriteLine("CQorFilter::DropOutColor End");
    return true;
}

// The length is extended first because the padding is made at the full scan width: it must be
// appended before the columns are cut, and it then goes through the same crop and conversion as
// the scanned lines.
bool CQorTarsinFlatbedFilter::SpecialFilter(CQorImageRaster& raster, int mode, int side) {
    CQorTrace& trace = CQorTrace::Get();
    trace.Trace("%s::SpecialFilter (%s) start", ClassName(), SideName(side));
    const int from = CQorScanSettings::ADJUSTED;
    const int to = CQorScanSettings::RECEIVED;
    if (!ExtendLength(raster, mode, from, to, side) ||
        !CutOutVertical(raster, mode, from, to, side) ||
        !SRGBConversion(raster, mode, from, to, side) || !RepackStep(raster, mode, from, to, side))
        return false;
    TraceSpecialEnd(raster);
    return true;
}

bool CQorTarsinFlatbedFilter::ExtendLength(CQorImageRaster& raster, int mode, int from, int to,
                                           int side) {
    CQorScanSettings& s = *m_pSettings;
    // Padding can only be judged once the whole image has passed, hence END alone. With automatic
    // size the length follows the content, so there is no fixed length to fill.
    if (mode != END || s.IsAutoSize(CQorScanSettings::PAGE_RECEIVED))
        return true;
    const LONG scanned = static_cast<LONG>(s.PixelLength(from, side));
    // The wanted length is taken at the scan's resolution, since the resolution step has not run
    // yet. With 3300 lines scanned and 3508 wanted, 208 lines are added.
    const LONG wanted = static_cast<LONG>(s.LengthAt(s.YResolution(from, side), to, side));
    if (wanted <= scanned)
        return true;
    const LONG width = static_cast<LONG>(s.PixelWidth(from, side));
    // The upper limit leaves room for the + 15 in the line size below, which would otherwise
    // overflow a LONG.
    const auto bits = TryMultiply<LONG>(s.BitsPerPixel(from, side), width);
    if (!bits || width < 1 || *bits > 0x7FFFFFF0)
        return false;
    ImageInfoRecord record{};
    record.lSize = sizeof record;
    record.lWidth = width;
    record.lHeight = wanted - scanned;
    // Rounds the line up to an even number of bytes: 101 pixels of 24 bits are 2424 bits or 303
    // bytes, and (2424 + 15) / 8 & ~1 gives 304.
    record.lSync = (*bits + 15) / 8 & ~1;
    record.lBps = static_cast<LONG>(s.BitsPerSample(from, side));
    record.lSpp = static_cast<LONG>(s.SamplesPerPixel(from, side));
    record.lOrder = PIXEL_ORDER;
    record.lXResolution = static_cast<LONG>(s.XResolution(from, side));
    record.lYResolution = static_cast<LONG>(s.YResolution(from, side));
    CQorImageRaster padding;
    // A memory block is zero-filled when made.
    if (!padding.SetType(1) || !padding.SetImageInfo(record))
        return false;
    std::memset(padding.GetBuffer(), 0, padding.GetSize());
    return raster.Append(padding);
}

// Picks the class from two settings: platen or feeder, re-sampling or not. The caller owns the
// result and must check it, because a failed allocation gives null instead of an exception.
CQorFilter* CreateModelFilter(CQorScanSettings* settings) {
    const bool flatbed = settings->IsPlaten();
    if (settings->IsResampling()) {
        if (flatbed)
            return new (std::nothrow) CQorTarsinFlatbedResamplingFilter(settings);
        return new (std::nothrow) CQorTarsinResamplingFilter(settings);
    }
    if (flatbed)
        return new (std::nothrow) CQorTarsinFlatbedFilter(settings);
    return new (std::nothrow) CQorTarsinFilter(settings);
}

// Returns the plain filter even when the settings ask for re-sampling, and otherwise chooses by
// platen or feeder as CreateModelFilter does. Ownership and the null result are the same.
CQorFilter* CreateModelResamplingFilter(CQorScanSettings* settings) {
    if (settings->IsPlaten())
        return new (std::nothrow) CQorTarsinFlatbedFilter(settings);
    return new (std::nothrow) CQorTarsinFilter(settings);
}
