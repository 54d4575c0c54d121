// The driver's own page rotation. One-bit quarter turns transpose blocks of 8 x 8 pixels in a
// word (SSE2: 16 lines by 16 bytes in registers, four such blocks giving each destination line
// one eight-byte word; AVX2 where the processor has it: two blocks to a register; AVX-512: eight
// lines' 64 bytes loaded whole, their bytes and then their bits transposed, and each destination
// line's 64 bytes from 512 source lines written with one store that begins a cache line),
// reading the source's lines bottom up (90) or mirroring them first (270); one-bit half turns
// mirror each line eight bytes at a time (16 with SSE2 and SSSE3, 64 with AVX-512); a turned
// one-bit line has 0 behind its pixels. 8-bit quarter turns transpose square blocks of 16 x 16
// samples (SSE2) or 8 x 8 (elsewhere) in registers, strip by strip of destination lines, so that
// neither the source nor the destination is read or written a whole line apart for every pixel;
// colour pages turn plane by plane (line order) or pixel by pixel (samples together).
#include "imaging/steps/ImageRotation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/StepLog.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#define TOVEX_ROTATION_SSE2 1
// The one-bit turns' 32- and 64-byte forms. MinGW's compiler keeps the stack of a Windows thread
// 16-byte aligned and yet spills such registers with aligned moves, so its builds go without
// them.
#if !defined(__MINGW32__)
#define TOVEX_ROTATION_WIDE 1
#endif
#endif

using tovex::base::TryMultiply;
using tovex::imaging::DeleteStepImages;
using tovex::imaging::LogStepDelete;
using tovex::imaging::LogStepLine;
using tovex::imaging::NewStepImage;
using tovex::imaging::ThrowStepError;

namespace {

constexpr const char* kRotationSource = "ImageRotation";

// Entry v: v with its eight bits in reverse order.
constexpr std::array<BYTE, 256> MakeBitReversal() {
    std::array<BYTE, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            reversed |= ((value >> bit) & 1u) << (7 - bit);
        }
        table[value] = static_cast<BYTE>(reversed);
    }
    return table;
}
constexpr std::array<BYTE, 256> kBitReversal = MakeBitReversal();

LONG NormaliseAngle(LONG angle) {
    LONG turned = angle % 360;
    if (turned < 0) {
        turned += 360;
    }
    return turned % 360;
}

// True when the image has a buffer that holds `lines` lines of `planes` planes of its sync, and
// each plane line holds `lineBytes` bytes.
bool RotationHolds(const CImageInfo& image, LONG lines, LONG planes, LONG lineBytes) {
    if (image.GetPtr() == nullptr || lines < 0 || lineBytes < 0 || image.Sync() < lineBytes) {
        return false;
    }
    const auto bytes = TryMultiply<LONGLONG>(image.Sync(), planes, lines);
    return bytes && *bytes <= image.GetSize();
}

// Bytes of a line of `pixels` pixels of `bits` bits each.
LONG RotationLineBytes(LONG pixels, LONG bits) {
    const auto total = TryMultiply<LONGLONG>(pixels, bits);
    return total ? static_cast<LONG>((*total + 7) / 8) : -1;
}

BYTE* RotationLine(BYTE* buffer, LONG sync, LONG line) {
    return buffer + static_cast<std::ptrdiff_t>(sync) * line;
}

std::uint64_t LoadBytes(const BYTE* from) {
    std::uint64_t value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

void StoreBytes(BYTE* to, std::uint64_t value) {
    std::memcpy(to, &value, sizeof value);
}

#ifdef TOVEX_ROTATION_SSE2
// The side of the square blocks the 8-bit quarter turn moves whole.
constexpr LONG kTurnBlock = 16;

// Transposes 16 registers of 16 bytes: afterwards byte b of register a is the former byte a of
// register b. Four rounds of byte interleaving.
void TransposeRegisters(__m128i* rows) {
    constexpr int kRows = 16;
    for (int round = 0; round < 4; ++round) {
        __m128i mixed[kRows];
        for (int i = 0; i < kRows / 2; ++i) {
            mixed[2 * i] = _mm_unpacklo_epi8(rows[i], rows[i + kRows / 2]);
            mixed[2 * i + 1] = _mm_unpackhi_epi8(rows[i], rows[i + kRows / 2]);
        }
        std::memcpy(rows, mixed, sizeof mixed);
    }
}

// Transposes the square block whose row b starts at from + b * fromStep into the block whose row
// a starts at to + a * toStep: 16 rows of 16 bytes.
void TransposeBlock(const BYTE* from, std::ptrdiff_t fromStep, BYTE* to, std::ptrdiff_t toStep) {
    __m128i rows[kTurnBlock];
    for (int b = 0; b < kTurnBlock; ++b) {
        rows[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + fromStep * b));
    }
    TransposeRegisters(rows);
    for (int a = 0; a < kTurnBlock; ++a) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + toStep * a), rows[a]);
    }
}
#else
constexpr LONG kTurnBlock = 8;

// Transposes 8 x 8 bytes held as 8 little-endian words, byte k of word r being element (r, k):
// afterwards byte k of word r is the former element (k, r). Three exchanges, of single bytes,
// byte pairs and byte quadruples.
void TransposeBytes(std::array<std::uint64_t, 8>& rows) {
    const auto exchange = [&rows](int first, int second, int shift, std::uint64_t mask) {
        std::uint64_t& low = rows[static_cast<std::size_t>(first)];
        std::uint64_t& high = rows[static_cast<std::size_t>(second)];
        const std::uint64_t swapped = ((low >> shift) ^ high) & mask;
        high ^= swapped;
        low ^= swapped << shift;
    };
    for (int row = 0; row < 8; row += 2) {
        exchange(row, row + 1, 8, 0x00FF00FF00FF00FFull);
    }
    for (int row : {0, 1, 4, 5}) {
        exchange(row, row + 2, 16, 0x0000FFFF0000FFFFull);
    }
    for (int row = 0; row < 4; ++row) {
        exchange(row, row + 4, 32, 0x00000000FFFFFFFFull);
    }
}

// TransposeBlock of 8 x 8 bytes, read as 8 words and transposed in registers.
void TransposeBlock(const BYTE* from, std::ptrdiff_t fromStep, BYTE* to, std::ptrdiff_t toStep) {
    std::array<std::uint64_t, 8> rows{};
    for (std::size_t b = 0; b < rows.size(); ++b) {
        rows[b] = LoadBytes(from + fromStep * static_cast<std::ptrdiff_t>(b));
    }
    TransposeBytes(rows);
    for (std::size_t a = 0; a < rows.size(); ++a) {
        StoreBytes(to + toStep * static_cast<std::ptrdiff_t>(a), rows[a]);
    }
}
#endif

// Groups of 8 source lines the one-bit quarter turn transposes before it moves to the next byte
// column: 512 source lines, whose bytes stay in the caches while each is read 8 pixels at a time.
constexpr LONG kBitStripGroups = 64;

// Transposes the 8 x 8 pixels of a word holding 8 one-bit bytes, the first in its highest byte:
// afterwards byte p from the top holds pixel p of each of them, the first in its highest bit.
std::uint64_t TransposeBitBlock(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

#ifdef TOVEX_ROTATION_SSE2
// One-bit transposition of 16 source lines from `first` (destination bytes 2k and 2k + 1 of
// groups k = first / 16) by 16 bytes from byte `column`: the 16 x 16 bytes are transposed, then
// each byte column gives its 8 pixels' destination lines two bytes each, the pixels' top bits
// collected by a mask of the bytes' signs.
void TransposeBitBlock16(const BYTE* from, LONG sourceSync, LONG height, LONG first, LONG column,
                         BYTE* to, LONG destinationSync, bool bottomUp) {
    __m128i rows[kTurnBlock];
    for (LONG b = 0; b < kTurnBlock; ++b) {
        // Register byte 15 is the first line, so that it lands in the mask's top bit.
        const LONG row = first + kTurnBlock - 1 - b;
        const LONG line = bottomUp ? height - 1 - row : row;
        rows[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
            from + static_cast<std::ptrdiff_t>(sourceSync) * line + column));
    }
    TransposeRegisters(rows);
    const LONG group = first / 8;
    for (LONG a = 0; a < kTurnBlock; ++a) {
        __m128i pixels = rows[a];
        for (LONG pixel = 0; pixel < 8; ++pixel) {
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(pixels));
            BYTE* out = RotationLine(to, destinationSync, (column + a) * 8 + pixel) + group;
            out[0] = static_cast<BYTE>(mask >> 8);
            out[1] = static_cast<BYTE>(mask);
            pixels = _mm_add_epi8(pixels, pixels);  // the next pixel into each sign bit
        }
    }
}

// Source lines the one-bit quarter turn takes four blocks at a time: each destination line then
// gets their 64 pixels in one eight-byte word instead of two bytes from each block.
constexpr LONG kBitWordLines = 4 * kTurnBlock;

// TransposeBitBlock16 of the 64 source lines from `first` (destination bytes first / 8 up to
// first / 8 + 7): the four blocks' byte columns are transposed first, then each destination line
// gathers its four 16-pixel masks into one word.
void TransposeBitBlock64(const BYTE* from, LONG sourceSync, LONG height, LONG first, LONG column,
                         BYTE* to, LONG destinationSync, bool bottomUp) {
    constexpr LONG kBlocks = kBitWordLines / kTurnBlock;
    __m128i blocks[kBlocks][kTurnBlock];
    for (LONG block = 0; block < kBlocks; ++block) {
        for (LONG b = 0; b < kTurnBlock; ++b) {
            // Register byte 15 is the block's first line, so that it lands in the mask's top bit.
            const LONG row = first + block * kTurnBlock + kTurnBlock - 1 - b;
            const LONG line = bottomUp ? height - 1 - row : row;
            blocks[block][b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                from + static_cast<std::ptrdiff_t>(sourceSync) * line + column));
        }
        TransposeRegisters(blocks[block]);
    }
    const LONG group = first / 8;
    for (LONG a = 0; a < kTurnBlock; ++a) {
        __m128i pixels[kBlocks];
        for (LONG block = 0; block < kBlocks; ++block) {
            pixels[block] = blocks[block][a];
        }
        for (LONG pixel = 0; pixel < 8; ++pixel) {
            // The first block's mask in the top 16 bits: byte-swapped, the first line's byte
            // comes first in memory.
            std::uint64_t word = 0;
            for (LONG block = 0; block < kBlocks; ++block) {
                word = (word << 16) | static_cast<std::uint64_t>(
                                          static_cast<unsigned>(_mm_movemask_epi8(pixels[block])));
                pixels[block] = _mm_add_epi8(pixels[block], pixels[block]);
            }
            StoreBytes(RotationLine(to, destinationSync, (column + a) * 8 + pixel) + group,
                       __builtin_bswap64(word));
        }
    }
}

#ifdef TOVEX_ROTATION_WIDE
// The source line of row `row` of a one-bit quarter turn's blocks, from byte `column`.
const __m128i* BitTurnRow(const BYTE* from, LONG sourceSync, LONG height, LONG row, LONG column,
                          bool bottomUp) {
    const LONG line = bottomUp ? height - 1 - row : row;
    return reinterpret_cast<const __m128i*>(from + static_cast<std::ptrdiff_t>(sourceSync) * line +
                                            column);
}

// TransposeRegisters of two blocks at once, one in each 16-byte half of the registers.
[[gnu::target("avx2")]] void TransposeRegisters(__m256i* rows) {
    constexpr int kRows = 16;
    for (int round = 0; round < 4; ++round) {
        __m256i mixed[kRows];
        for (int i = 0; i < kRows / 2; ++i) {
            mixed[2 * i] = _mm256_unpacklo_epi8(rows[i], rows[i + kRows / 2]);
            mixed[2 * i + 1] = _mm256_unpackhi_epi8(rows[i], rows[i + kRows / 2]);
        }
        std::memcpy(rows, mixed, sizeof mixed);
    }
}

// TransposeBitBlock64 in 32-byte registers: each holds two blocks, the earlier one in its upper
// half, so that one mask gives a destination line 32 pixels and two masks its word.
[[gnu::target("avx2")]] void TransposeBitBlock64Avx2(const BYTE* from, LONG sourceSync, LONG height,
                                                     LONG first, LONG column, BYTE* to,
                                                     LONG destinationSync, bool bottomUp) {
    constexpr LONG kHalves = 2;
    __m256i halves[kHalves][kTurnBlock];
    for (LONG half = 0; half < kHalves; ++half) {
        for (LONG b = 0; b < kTurnBlock; ++b) {
            // Register byte 31 is the first line, so that it lands in the mask's top bit.
            const LONG row = first + half * 2 * kTurnBlock + kTurnBlock - 1 - b;
            const __m128i later = _mm_loadu_si128(
                BitTurnRow(from, sourceSync, height, row + kTurnBlock, column, bottomUp));
            const __m128i earlier =
                _mm_loadu_si128(BitTurnRow(from, sourceSync, height, row, column, bottomUp));
            halves[half][b] = _mm256_inserti128_si256(_mm256_castsi128_si256(later), earlier, 1);
        }
        TransposeRegisters(halves[half]);
    }
    const LONG group = first / 8;
    for (LONG a = 0; a < kTurnBlock; ++a) {
        __m256i earlier = halves[0][a];
        __m256i later = halves[1][a];
        for (LONG pixel = 0; pixel < 8; ++pixel) {
            const std::uint64_t word = static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                                           _mm256_movemask_epi8(earlier)))
                                           << 32 |
                                       static_cast<std::uint32_t>(_mm256_movemask_epi8(later));
            earlier = _mm256_add_epi8(earlier, earlier);
            later = _mm256_add_epi8(later, later);
            StoreBytes(RotationLine(to, destinationSync, (column + a) * 8 + pixel) + group,
                       __builtin_bswap64(word));
        }
    }
}

#define TOVEX_ROTATION_AVX512 "avx512f,avx512bw,avx512vbmi,gfni"

// The mask of every byte of a 64-byte register: the 64-byte forms use the zero-masked
// permutation, since GCC 12's unmasked one passes on an uninitialised register, which the
// compiler then warns of.
constexpr __mmask64 kAllBytes = ~__mmask64{0};
// The same for the zero-masked forms of the 32- and 64-bit element instructions (GCC 12's
// unmasked ones have the same fault).
constexpr __mmask16 kAllDoubleWords = 0xFFFF;
constexpr __mmask8 kAllQuadWords = 0xFF;

// The AVX-512 form of the quarter turn goes down the page block column by block column of 64
// source bytes (512 destination lines), loading each source line's 64 bytes of the column whole,
// in kernels of 64 source lines (eight bytes of each destination line). A kernel is turned group
// by group of eight lines, each group's bytes transposed so that a word holds a byte column of
// the eight lines, whose 8 x 8 pixels the bit-matrix instruction then transposes; the kernel's
// eight groups then exchange bytes so that a word holds one destination line's eight bytes, into
// a ring of the last eight kernels. The 64 bytes that a destination line gets from eight
// consecutive kernels (a window) go out with one store. The windows of each of the eight pixels
// of a byte column start at the kernel that makes their stores begin a cache line of the
// destination, so that where its lines are a multiple of 8 bytes apart (an A4 page's 440 at 300
// dpi) each cache line of the destination is written whole by one store, not half by each of
// two stores far apart. The kernel and window steps stay functions of their own: inlined into
// one, GCC's code took a tenth longer.
constexpr LONG kBitColumnBytes = 64;
constexpr LONG kBitKernelLines = 64;
constexpr LONG kBitWindowKernels = 8;
// Registers of a ring slot: one kernel's 64 lines by 64 bytes.
constexpr std::size_t kBitKernelRegisters = 64;

// The first `count` bytes (0 to 64) of a 64-byte register.
constexpr __mmask64 FirstBytes(LONG count) {
    return count >= 64 ? kAllBytes : (__mmask64{1} << count) - 1;
}

// One block column of the AVX-512 quarter turn: source line r at rows + step * r (the source
// read bottom up for a clockwise turn), the column's first byte and its loaded bytes, the
// destination and the destination lines there are.
struct BitColumn {
    const BYTE* rows;
    std::ptrdiff_t step;
    LONG height;
    LONG column;
    __mmask64 load;
    BYTE* to;
    LONG destinationSync;
    LONG lines;
    LONG kernels;
};

// Transposes the bytes of eight registers within each word: register i's byte 16t + 8h + k
// goes to register 4h + 2(k / 4) + (k / 2) % 2, byte 16t + 8(k % 2) + i (three rounds of byte,
// half-word and word interleaving).
[[gnu::target(TOVEX_ROTATION_AVX512)]] [[gnu::always_inline]] inline void TransposeGroupBytes(
    __m512i* rows) {
    __m512i bytes[8];
    __m512i pairs[8];
#pragma GCC unroll 8
    for (int m = 0; m < 4; ++m) {
        bytes[2 * m] = _mm512_unpacklo_epi8(rows[2 * m], rows[2 * m + 1]);
        bytes[2 * m + 1] = _mm512_unpackhi_epi8(rows[2 * m], rows[2 * m + 1]);
    }
#pragma GCC unroll 8
    for (int q = 0; q < 4; ++q) {
        const int upper = q / 2;
        const int h = q % 2;
        pairs[4 * upper + 2 * h] =
            _mm512_unpacklo_epi16(bytes[4 * upper + h], bytes[4 * upper + 2 + h]);
        pairs[4 * upper + 2 * h + 1] =
            _mm512_unpackhi_epi16(bytes[4 * upper + h], bytes[4 * upper + 2 + h]);
    }
#pragma GCC unroll 8
    for (int q = 0; q < 4; ++q) {
        rows[2 * q] = _mm512_maskz_unpacklo_epi32(kAllDoubleWords, pairs[q], pairs[4 + q]);
        rows[2 * q + 1] = _mm512_maskz_unpackhi_epi32(kAllDoubleWords, pairs[q], pairs[4 + q]);
    }
}

// The group of eight source lines from `first` turned into `out` (eight registers): register
// 4h + 2k2 + k1, word 2t + k0 holds source byte column 16t + 8h + 4k2 + 2k1 + k0 of the block
// column, its byte 7 - p destination line 8 x that column + p's pixels of the eight lines, the
// first in its top bit. The bit-matrix instruction takes the word as its matrix, and byte j of
// the operand (bit j alone) picks the matrix's column j. Unless `whole`, lines from the source's
// height on are not read and give zero bits.
template <bool whole>
[[gnu::target(TOVEX_ROTATION_AVX512)]] [[gnu::always_inline]] inline void TurnBitGroup(
    const BitColumn& block, LONG first, __m512i* out) {
    __m512i rows[8];
    const BYTE* const line = block.rows + block.step * first + block.column;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        rows[i] = whole || first + i < block.height
                      ? _mm512_maskz_loadu_epi8(block.load, line + block.step * i)
                      : _mm512_setzero_si512();
    }
    TransposeGroupBytes(rows);
    const __m512i columns = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ull));
#pragma GCC unroll 8
    for (int n = 0; n < 8; ++n) {
        _mm512_store_si512(out + n, _mm512_gf2p8affine_epi64_epi8(columns, rows[n], 0));
    }
}

// Exchanges bit b of each byte's place in its word with bit b of the register's number, for b
// = 0, 1, 2: a word's bytes that were eight groups' bytes of one destination line become eight
// destination lines' bytes of the groups. Each exchange shifts the words of one register of a
// pair by 1, 2 or 4 bytes and blends it with the other, which takes the processor's shift and
// blend units rather than its shuffle unit, which the byte transposition keeps busy.
[[gnu::target(TOVEX_ROTATION_AVX512)]] [[gnu::always_inline]] inline void ExchangeGroupBytes(
    __m512i* registers) {
    constexpr std::array<__mmask64, 3> kUpper = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull,
                                                 0xF0F0F0F0F0F0F0F0ull};
#pragma GCC unroll 3
    for (int b = 0; b < 3; ++b) {
        const unsigned shift = 8u << b;
#pragma GCC unroll 8
        for (int low = 0; low < 8; ++low) {
            if ((low & (1 << b)) != 0) {
                continue;
            }
            const __m512i zero = registers[low];
            const __m512i one = registers[low | (1 << b)];
            registers[low] =
                _mm512_mask_blend_epi8(kUpper[static_cast<std::size_t>(b)], zero,
                                       _mm512_maskz_slli_epi64(kAllQuadWords, one, shift));
            registers[low | (1 << b)] =
                _mm512_mask_blend_epi8(kUpper[static_cast<std::size_t>(b)],
                                       _mm512_maskz_srli_epi64(kAllQuadWords, zero, shift), one);
        }
    }
}

// Turns kernel `kernel`'s groups into groups[kernel % 2] (with `turn`) while the kernel before
// it, turned the time before, exchanges its groups' bytes into its ring slot (with `exchange`):
// the two take different units of the processor, which work side by side. Ring slot entry 8n +
// j is register n of the eight groups exchanged: word 2t + k0 holds, in byte g, group g's byte
// of destination line 8 x (byte column 16t + 8h + 4k2 + 2k1 + k0) + 7 - j, n = 4h + 2k2 + k1.
template <bool whole, bool turn, bool exchange>
[[gnu::target(TOVEX_ROTATION_AVX512)]] [[gnu::noinline]] void TurnBitKernel(
    const BitColumn& block, LONG kernel, __m512i* ring, __m512i (*groups)[8][8]) {
    __m512i* const slot = ring + static_cast<std::size_t>((kernel - 1) & 7) * kBitKernelRegisters;
    const __m512i(*const before)[8] = groups[(kernel - 1) & 1];
    __m512i(*const turned)[8] = groups[kernel & 1];
    for (int step = 0; step < 8; ++step) {
        if constexpr (turn) {
            TurnBitGroup<whole>(block, kernel * kBitKernelLines + 8 * step, turned[step]);
        }
        if constexpr (exchange) {
            __m512i registers[8];
#pragma GCC unroll 8
            for (int group = 0; group < 8; ++group) {
                registers[group] = before[group][step];
            }
            ExchangeGroupBytes(registers);
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) {
                _mm512_store_si512(slot + 8 * step + j, registers[j]);
            }
        }
    }
}

// Writes the window of kernels `start` to start + 7 of pixel `pixel` (0 to 7): into each
// destination line 8 x c + pixel of the block column, bytes 8 x start to 8 x start + 63 with one
// store (those before the line and from its end on left out; kernels before the page or from its
// end on give zeros). Per register of the ring, three rounds exchange the word's place (byte
// column bit k0, then t0 and t1) with the window's kernel bits. Unless `full`, byte columns from
// the block's end on are not written.
template <bool full>
[[gnu::target(TOVEX_ROTATION_AVX512)]] [[gnu::noinline]] void WriteBitWindow(const BitColumn& block,
                                                                             LONG start, int pixel,
                                                                             const __m512i* ring) {
    const LONG offset = 8 * start;
    __mmask64 bytes = kAllBytes;
    if (offset < 0) {
        bytes <<= -offset;
    }
    if (block.destinationSync - offset < 64) {
        bytes &= FirstBytes(block.destinationSync - offset);
    }
    const bool whole = start >= 0 && start + kBitWindowKernels <= block.kernels;
    const __m512i* kernels[kBitWindowKernels];
    for (LONG k = 0; k < kBitWindowKernels; ++k) {
        kernels[k] =
            ring + static_cast<std::size_t>((start + k) & 7) * kBitKernelRegisters + (7 - pixel);
    }
    const std::ptrdiff_t columnStep = 8 * static_cast<std::ptrdiff_t>(block.destinationSync);
    BYTE* const first = block.to +
                        static_cast<std::ptrdiff_t>(block.destinationSync) *
                            (8 * static_cast<std::ptrdiff_t>(block.column) + pixel) +
                        offset;
    for (int n = 0; n < 8; ++n) {
        __m512i words[8];
        __m512i mixed[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            words[k] = whole || (start + k >= 0 && start + k < block.kernels)
                           ? _mm512_load_si512(kernels[k] + 8 * n)
                           : _mm512_setzero_si512();
        }
        // mixed[4 k0 + m]: kernel bit 0 in word bit 0, m = kernel bits 1 and 2.
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) {
            mixed[m] = _mm512_maskz_unpacklo_epi64(kAllQuadWords, words[2 * m], words[2 * m + 1]);
            mixed[4 + m] =
                _mm512_maskz_unpackhi_epi64(kAllQuadWords, words[2 * m], words[2 * m + 1]);
        }
        // words[4 k0 + 2 k2 + t0]: kernel bit 1 in the quarter's bit 1, t1 in bit 0.
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            words[2 * q] =
                _mm512_maskz_shuffle_i64x2(kAllQuadWords, mixed[2 * q], mixed[2 * q + 1], 0x88);
            words[2 * q + 1] =
                _mm512_maskz_shuffle_i64x2(kAllQuadWords, mixed[2 * q], mixed[2 * q + 1], 0xDD);
        }
        // mixed[4 k0 + 2 t1 + t0]: the kernel's number in word bits 0 to 2.
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            const int k0 = q / 2;
            const int t0 = q % 2;
            mixed[4 * k0 + t0] = _mm512_maskz_shuffle_i64x2(kAllQuadWords, words[4 * k0 + t0],
                                                            words[4 * k0 + 2 + t0], 0x88);
            mixed[4 * k0 + 2 + t0] = _mm512_maskz_shuffle_i64x2(kAllQuadWords, words[4 * k0 + t0],
                                                                words[4 * k0 + 2 + t0], 0xDD);
        }
        const LONG columnOfN = 8 * (n / 4) + 4 * ((n / 2) % 2) + 2 * (n % 2);
#pragma GCC unroll 8
        for (int q = 0; q < 8; ++q) {
            const int k0 = q / 4;
            const int t = q % 4;
            const LONG column = columnOfN + 16 * t + k0;
            if (full || 8 * (block.column + column) + pixel < block.lines) {
                _mm512_mask_storeu_epi8(first + columnStep * column, bytes, mixed[q]);
            }
        }
    }
}

// The quarter turn of the source's first `vectorColumns` bytes in the AVX-512 form, every line,
// block column by block column; the last block column loads only the bytes there are. Each
// block turns its kernels down the page and writes each window as its last kernel is done
// (windows end 7 kernels after they start, so a ring of 8 kernels holds every one), the last
// window of each pixel reaching the end of the turned bytes, zeros behind them up to the
// destination line's end or 64 bytes. Returns whether every destination line's bytes up to its
// end were written so.
[[gnu::target(TOVEX_ROTATION_AVX512)]] bool TransposeBitColumnsAvx512(const BYTE* from,
                                                                      LONG sourceSync, LONG height,
                                                                      LONG vectorColumns, BYTE* to,
                                                                      LONG destinationSync,
                                                                      bool bottomUp) {
    alignas(64) __m512i ring[kBitWindowKernels * kBitKernelRegisters];
    alignas(64) __m512i groups[2][8][8];
    const LONG kernels = (height + kBitKernelLines - 1) / kBitKernelLines;
    const LONG groupBytes = (height + 7) / 8;
    for (LONG column = 0; column < vectorColumns; column += kBitColumnBytes) {
        const LONG bytes = std::min(kBitColumnBytes, vectorColumns - column);
        const BitColumn block{
            bottomUp ? from + static_cast<std::ptrdiff_t>(sourceSync) * (height - 1) : from,
            bottomUp ? -static_cast<std::ptrdiff_t>(sourceSync) : sourceSync,
            height,
            column,
            FirstBytes(bytes),
            to,
            destinationSync,
            vectorColumns * 8,
            kernels};
        // The kernel (modulo 8) each pixel's windows start at: where its stores begin a cache line.
        std::array<LONG, 8> phase{};
        for (int pixel = 0; pixel < 8; ++pixel) {
            const auto address = reinterpret_cast<std::uintptr_t>(
                RotationLine(to, destinationSync, 8 * column + pixel));
            phase[static_cast<std::size_t>(pixel)] =
                static_cast<LONG>((64 - address % 64) % 64 / 8);
        }
        for (LONG kernel = 0; 8 * (kernel - kBitWindowKernels) < groupBytes; ++kernel) {
            const bool turn = kernel < kernels;
            const bool exchange = kernel >= 1 && kernel - 1 < kernels;
            const bool whole = (kernel + 1) * kBitKernelLines <= height;
            if (turn && exchange) {
                whole ? TurnBitKernel<true, true, true>(block, kernel, ring, groups)
                      : TurnBitKernel<false, true, true>(block, kernel, ring, groups);
            } else if (turn) {
                whole ? TurnBitKernel<true, true, false>(block, kernel, ring, groups)
                      : TurnBitKernel<false, true, false>(block, kernel, ring, groups);
            } else if (exchange) {
                TurnBitKernel<true, false, true>(block, kernel, ring, groups);
            }
            // The windows whose last kernel was exchanged just now.
            const LONG start = kernel - kBitWindowKernels;
            if (8 * start + 64 <= 0) {
                continue;
            }
            for (int pixel = 0; pixel < 8; ++pixel) {
                if (((start - phase[static_cast<std::size_t>(pixel)]) & 7) != 0) {
                    continue;
                }
                bytes == kBitColumnBytes ? WriteBitWindow<true>(block, start, pixel, ring)
                                         : WriteBitWindow<false>(block, start, pixel, ring);
            }
        }
    }
    // Each pixel's last window starts at a multiple of 8 bytes at most 63 bytes before the last
    // turned byte, so it reaches the next multiple of 8 at least.
    return destinationSync <= (groupBytes + 7) / 8 * 8;
}

bool HasWideBitTurn() {
    static const bool supported = __builtin_cpu_supports("avx2") != 0;
    return supported;
}

bool HasBitMatrixInstructions() {
    static const bool supported =
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
        __builtin_cpu_supports("avx512vbmi") != 0 && __builtin_cpu_supports("gfni") != 0;
    return supported;
}
#endif
#endif

// The forms of the one-bit quarter turn: the portable one (8 x 8 pixels in a word), then the
// vector ones the processor runs: blocks of 16 x 16 bytes in 16-byte registers, their 64-line
// words in 32-byte registers, and in 64-byte registers with the bit-matrix transposition.
enum class BitTurnForm { kPortable, kSse2, kAvx2, kAvx512 };

int BitTurnFormCount() {
#ifdef TOVEX_ROTATION_WIDE
    if (HasWideBitTurn()) {
        return HasBitMatrixInstructions() ? 4 : 3;
    }
#endif
#ifdef TOVEX_ROTATION_SSE2
    return 2;
#else
    return 1;
#endif
}

BitTurnForm BestBitTurnForm() {
    static const BitTurnForm best = static_cast<BitTurnForm>(BitTurnFormCount() - 1);
    return best;
}

// One-bit quarter turn: destination (x, y) = source (y, x), or source (y, H - 1 - x) when
// `bottomUp`, for the source's width in lines. Every destination byte that holds pixels is
// written whole (a short last group of lines gives zero bits), and the bytes of a destination
// line behind them are cleared.
void TransposeBits(const CImageInfo& source, CImageInfo& destination, bool bottomUp,
                   BitTurnForm form) {
    const LONG width = source.Width();
    const LONG height = source.Height();
    const LONG sourceSync = source.Sync();
    const LONG destinationSync = destination.Sync();
    const LONG columns = (width + 7) / 8;
    const LONG groups = (height + 7) / 8;
    BYTE* const from = source.GetPtr();
    BYTE* const to = destination.GetPtr();
    // The destination lines whose bytes behind the pixels the vector part clears itself.
    LONG clearedLines = 0;
    // Whole blocks of 16 lines by 16 bytes of 8 pixels each go together where they can; the
    // rest group by group below. Where the whole bytes of a line do not divide into blocks, the
    // last block ends at the last whole byte and overlaps the one before it, whose destination
    // bytes it writes again alike.
    LONG vectorLines = 0;
    LONG vectorColumns = 0;
    LONG vectorGroups = 0;  // the groups of 8 lines done in the first vectorColumns bytes
#ifdef TOVEX_ROTATION_SSE2
    auto* transposeWords = &TransposeBitBlock64;
#ifdef TOVEX_ROTATION_WIDE
    if (form == BitTurnForm::kAvx2) {
        transposeWords = &TransposeBitBlock64Avx2;
    }
#endif
    const bool vectors = form != BitTurnForm::kPortable;
    vectorLines = vectors ? height / kTurnBlock * kTurnBlock : 0;
    vectorColumns = vectors && width / 8 >= kTurnBlock ? width / 8 : 0;
    vectorGroups = vectorLines / 8;
    // The AVX-512 form goes down the page block column by block column of 64 bytes (the last one
    // loading only the bytes there are) and turns every line of the page's whole bytes itself.
    bool wholeColumns = false;
#ifdef TOVEX_ROTATION_WIDE
    if (form == BitTurnForm::kAvx512 && height > 0 && width / 8 > 0) {
        vectorColumns = width / 8;
        const bool cleared = TransposeBitColumnsAvx512(from, sourceSync, height, vectorColumns, to,
                                                       destinationSync, bottomUp);
        wholeColumns = true;
        vectorGroups = groups;
        clearedLines = cleared ? vectorColumns * 8 : 0;
    }
#endif
    for (LONG strip = 0; !wholeColumns && strip < vectorLines; strip += kBitStripGroups * 8) {
        const LONG stripEnd = std::min(vectorLines, strip + kBitStripGroups * 8);
        for (LONG block = 0; block < vectorColumns; block += kTurnBlock) {
            const LONG column = std::min(block, vectorColumns - kTurnBlock);
            LONG first = strip;
            for (; first + kBitWordLines <= stripEnd; first += kBitWordLines) {
                transposeWords(from, sourceSync, height, first, column, to, destinationSync,
                               bottomUp);
            }
            for (; first < stripEnd; first += kTurnBlock) {
                TransposeBitBlock16(from, sourceSync, height, first, column, to, destinationSync,
                                    bottomUp);
            }
        }
    }
#else
    static_cast<void>(form);
#endif
    const auto transposeGroups = [&](LONG firstGroup, LONG endGroup, LONG firstColumn) {
        for (LONG strip = firstGroup; strip < endGroup; strip += kBitStripGroups) {
            const LONG stripEnd = std::min(endGroup, strip + kBitStripGroups);
            for (LONG column = firstColumn; column < columns; ++column) {
                const LONG pixels = std::min<LONG>(8, width - column * 8);
                for (LONG group = strip; group < stripEnd; ++group) {
                    const LONG first = group * 8;
                    const LONG count = std::min<LONG>(8, height - first);
                    std::uint64_t block = 0;
                    for (LONG row = 0; row < count; ++row) {
                        const LONG line = bottomUp ? height - 1 - first - row : first + row;
                        block |=
                            static_cast<std::uint64_t>(RotationLine(from, sourceSync, line)[column])
                            << (56 - 8 * row);
                    }
                    block = TransposeBitBlock(block);
                    for (LONG pixel = 0; pixel < pixels; ++pixel) {
                        RotationLine(to, destinationSync, column * 8 + pixel)[group] =
                            static_cast<BYTE>(block >> (56 - 8 * pixel));
                    }
                }
            }
        }
    };
    transposeGroups(0, vectorGroups, vectorColumns);
    transposeGroups(vectorGroups, groups, 0);
    for (LONG line = clearedLines; line < width; ++line) {
        std::memset(RotationLine(to, destinationSync, line) + groups, 0,
                    static_cast<std::size_t>(destinationSync - groups));
    }
}

// The bits of each byte of a word in reverse order.
std::uint64_t ReverseBitsOfBytes(std::uint64_t value) {
    value = ((value >> 1) & 0x5555555555555555ull) | ((value & 0x5555555555555555ull) << 1);
    value = ((value >> 2) & 0x3333333333333333ull) | ((value & 0x3333333333333333ull) << 2);
    return ((value >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((value & 0x0F0F0F0F0F0F0F0Full) << 4);
}

// Byte k of the one-bit line of `bytes` bytes reversed, with the line's padding bits first; 0
// behind it.
unsigned ReversedBitByte(const BYTE* from, LONG bytes, LONG k) {
    return k < bytes ? kBitReversal[from[bytes - 1 - k]] : 0u;
}

#ifdef TOVEX_ROTATION_SSE2
BYTE MaskByte(int value) {
    return static_cast<BYTE>(value & 0xFF);
}

// Sixteen reversed bytes shifted left by the padding, the next reversed byte's top bits
// entering.
[[gnu::always_inline]] inline __m128i ShiftOutPadding(__m128i line, unsigned entering, int pad) {
    const __m128i kept = _mm_set1_epi8(static_cast<char>(MaskByte(0xFF << pad)));
    const __m128i enteringBits = _mm_set1_epi8(static_cast<char>(MaskByte(0xFF >> (8 - pad))));
    const __m128i next = _mm_or_si128(
        _mm_srli_si128(line, 1), _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(entering)), 15));
    return _mm_or_si128(
        _mm_and_si128(_mm_sll_epi16(line, _mm_cvtsi32_si128(pad)), kept),
        _mm_and_si128(_mm_srl_epi16(next, _mm_cvtsi32_si128(8 - pad)), enteringBits));
}

// The line mirror sixteen bytes at a time: their order reversed by word, half-word and byte
// exchanges, each byte's bits by three masked exchanges. A line of 16 bytes or more is written
// whole, its last 16 bytes overlapping the block before where the bytes do not divide into
// blocks (the bytes written twice alike); returns the bytes of `to` written.
LONG MirrorBitBytesSse2(const BYTE* from, LONG bytes, int pad, BYTE* to) {
    const auto bytesEach = [](int value) { return _mm_set1_epi8(static_cast<char>(value)); };
    if (bytes < 16) {
        return 0;
    }
    for (LONG at = 0;; at += 16) {
        const LONG done = std::min(at, bytes - 16);
        __m128i line = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + bytes - 16 - done));
        line = _mm_shuffle_epi32(line, 0x1B);
        line = _mm_shufflehi_epi16(_mm_shufflelo_epi16(line, 0xB1), 0xB1);
        line = _mm_or_si128(_mm_slli_epi16(line, 8), _mm_srli_epi16(line, 8));
        line = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(line, 1), bytesEach(0x55)),
                            _mm_slli_epi16(_mm_and_si128(line, bytesEach(0x55)), 1));
        line = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(line, 2), bytesEach(0x33)),
                            _mm_slli_epi16(_mm_and_si128(line, bytesEach(0x33)), 2));
        line = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(line, 4), bytesEach(0x0F)),
                            _mm_slli_epi16(_mm_and_si128(line, bytesEach(0x0F)), 4));
        if (pad != 0) {
            line = ShiftOutPadding(line, ReversedBitByte(from, bytes, done + 16), pad);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), line);
        if (done + 16 == bytes) {
            return bytes;
        }
    }
}

// Entry n of each: the bits of the nibble n reversed, in the high nibble and in the low one.
constexpr std::array<BYTE, 16> MakeNibbleReversal(bool high) {
    std::array<BYTE, 16> table{};
    for (unsigned nibble = 0; nibble < 16; ++nibble) {
        table[nibble] = kBitReversal[high ? nibble : nibble << 4];
    }
    return table;
}
constexpr std::array<BYTE, 16> kHighNibbleReversal = MakeNibbleReversal(true);
constexpr std::array<BYTE, 16> kLowNibbleReversal = MakeNibbleReversal(false);

// MirrorBitBytesSse2 with byte shuffles: one reverses the bytes' order, two look up each byte's
// nibbles reversed and swapped.
[[gnu::target("ssse3")]] LONG MirrorBitBytesSsse3(const BYTE* from, LONG bytes, int pad, BYTE* to) {
    const __m128i byteOrder = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m128i nibbles = _mm_set1_epi8(0x0F);
    const __m128i high =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kHighNibbleReversal.data()));
    const __m128i low =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLowNibbleReversal.data()));
    if (bytes < 16) {
        return 0;
    }
    for (LONG at = 0;; at += 16) {
        const LONG done = std::min(at, bytes - 16);
        __m128i line = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + bytes - 16 - done)), byteOrder);
        line = _mm_or_si128(_mm_shuffle_epi8(high, _mm_and_si128(line, nibbles)),
                            _mm_shuffle_epi8(low, _mm_and_si128(_mm_srli_epi16(line, 4), nibbles)));
        if (pad != 0) {
            line = ShiftOutPadding(line, ReversedBitByte(from, bytes, done + 16), pad);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), line);
        if (done + 16 == bytes) {
            return bytes;
        }
    }
}

bool HasByteShuffles() {
    static const bool supported = __builtin_cpu_supports("ssse3") != 0;
    return supported;
}

#ifdef TOVEX_ROTATION_WIDE
// Index k: 63 - k, the byte order of 64 bytes reversed.
constexpr std::array<BYTE, 64> MakeReversedBytes() {
    std::array<BYTE, 64> order{};
    for (unsigned index = 0; index < order.size(); ++index) {
        order[index] = static_cast<BYTE>(order.size() - 1 - index);
    }
    return order;
}
constexpr std::array<BYTE, 64> kReversedBytes = MakeReversedBytes();

// Index k: k + 1, each byte's successor, the last taken from a second register.
constexpr std::array<BYTE, 64> MakeNextBytes() {
    std::array<BYTE, 64> order{};
    for (unsigned index = 0; index < order.size(); ++index) {
        order[index] = static_cast<BYTE>(index + 1);
    }
    return order;
}
constexpr std::array<BYTE, 64> kNextBytes = MakeNextBytes();

// MirrorBitBytesSsse3 64 bytes at a time: one byte permutation reverses their order, and one
// affine transformation over GF(2), whose matrix is the identity's rows reversed, each byte's
// bits; the padding is shifted out with the next reversed byte's top bits entering. A line of
// fewer than 64 bytes goes through MirrorBitBytesSsse3.
[[gnu::target(TOVEX_ROTATION_AVX512)]] LONG MirrorBitBytesAvx512(const BYTE* from, LONG bytes,
                                                                 int pad, BYTE* to) {
    constexpr LONG kBytes = 64;
    if (bytes < kBytes) {
        return MirrorBitBytesSsse3(from, bytes, pad, to);
    }
    const __m512i byteOrder = _mm512_loadu_si512(kReversedBytes.data());
    const __m512i nextBytes = _mm512_loadu_si512(kNextBytes.data());
    const __m512i reversal = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ull));
    const __m512i kept = _mm512_set1_epi8(static_cast<char>(MaskByte(0xFF << pad)));
    const __m512i enteringBits = _mm512_set1_epi8(static_cast<char>(MaskByte(0xFF >> (8 - pad))));
    const __m128i shift = _mm_cvtsi32_si128(pad);
    const __m128i backShift = _mm_cvtsi32_si128(8 - pad);
    for (LONG at = 0;; at += kBytes) {
        const LONG done = std::min(at, bytes - kBytes);
        __m512i line = _mm512_gf2p8affine_epi64_epi8(
            _mm512_maskz_permutexvar_epi8(kAllBytes, byteOrder,
                                          _mm512_loadu_si512(from + bytes - kBytes - done)),
            reversal, 0);
        if (pad != 0) {
            const __m512i next = _mm512_permutex2var_epi8(
                line, nextBytes,
                _mm512_set1_epi8(static_cast<char>(ReversedBitByte(from, bytes, done + kBytes))));
            line =
                _mm512_or_si512(_mm512_and_si512(_mm512_sll_epi16(line, shift), kept),
                                _mm512_and_si512(_mm512_srl_epi16(next, backShift), enteringBits));
        }
        _mm512_storeu_si512(to + done, line);
        if (done + kBytes == bytes) {
            return bytes;
        }
    }
}
#endif
#endif

// The forms of the one-bit line mirror: the portable one (eight bytes at a time on little-endian
// machines, else byte by byte), then the vector ones the processor runs.
enum class BitMirrorForm { kPortable, kSse2, kSsse3, kAvx512 };

int BitMirrorFormCount() {
#ifdef TOVEX_ROTATION_WIDE
    if (HasByteShuffles() && HasBitMatrixInstructions()) {
        return 4;
    }
#endif
#ifdef TOVEX_ROTATION_SSE2
    return HasByteShuffles() ? 3 : 2;
#else
    return 1;
#endif
}

BitMirrorForm BestBitMirrorForm() {
    static const BitMirrorForm best = static_cast<BitMirrorForm>(BitMirrorFormCount() - 1);
    return best;
}

// The one-bit line `from` of `width` pixels mirrored into `to` (elsewhere in memory): pixel p of
// `to` is pixel width - 1 - p of `from`, and the bits and bytes behind the pixels, up to
// `toBytes`, are 0.
void MirrorBitLine(const BYTE* from, LONG width, BYTE* to, LONG toBytes,
                   BitMirrorForm form = BestBitMirrorForm()) {
    const LONG bytes = (width + 7) / 8;
    const int pad = static_cast<int>(bytes * 8 - width);
    LONG done = 0;
#ifdef TOVEX_ROTATION_SSE2
#ifdef TOVEX_ROTATION_WIDE
    if (form == BitMirrorForm::kAvx512) {
        done = MirrorBitBytesAvx512(from, bytes, pad, to);
    }
#endif
    if (form == BitMirrorForm::kSsse3) {
        done = MirrorBitBytesSsse3(from, bytes, pad, to);
    } else if (form == BitMirrorForm::kSse2) {
        done = MirrorBitBytesSse2(from, bytes, pad, to);
    }
#else
    static_cast<void>(form);
#endif
    if (std::endian::native == std::endian::little) {
        for (; done + 8 <= bytes; done += 8) {
            // Reversed bytes done ... done + 7, the first the most significant.
            std::uint64_t word = ReverseBitsOfBytes(LoadBytes(from + bytes - 8 - done));
            if (pad != 0) {
                word = (word << pad) | (ReversedBitByte(from, bytes, done + 8) >> (8 - pad));
            }
            StoreBytes(to + done, __builtin_bswap64(word));
        }
    }
    for (; done < bytes; ++done) {
        const unsigned reversed = ReversedBitByte(from, bytes, done);
        to[done] = static_cast<BYTE>(
            pad == 0 ? reversed
                     : (reversed << pad) | (ReversedBitByte(from, bytes, done + 1) >> (8 - pad)));
    }
    std::memset(to + bytes, 0, static_cast<std::size_t>(toBytes - bytes));
}

// Mirrors `lines` one-bit lines of the image in place, each starting with its first pixel again
// and 0 behind its pixels.
void MirrorWholeBitLines(CImageInfo& image, LONG lines) {
    std::vector<BYTE> line;
    try {
        line.resize(static_cast<std::size_t>(image.Sync()));
    } catch (const std::bad_alloc&) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_NOMEM);
    }
    // The image's accessors are functions of the class library: asked once, not per line.
    BYTE* const buffer = image.GetPtr();
    const LONG sync = image.Sync();
    const LONG width = image.Width();
    const BitMirrorForm form = BestBitMirrorForm();
    for (LONG index = 0; index < lines; ++index) {
        BYTE* const start = RotationLine(buffer, sync, index);
        std::memcpy(line.data(), start, line.size());
        MirrorBitLine(line.data(), width, start, sync, form);
    }
}

void TurnBitsQuarter(CImageInfo& destination, CImageInfo& source, bool clockwise,
                     BitTurnForm form = BestBitTurnForm()) {
    if (!clockwise) {
        MirrorWholeBitLines(source, source.Height());
    }
    TransposeBits(source, destination, clockwise, form);
    destination.SetHeight(source.Width());
}

// Destination lines the 8-bit quarter turn fills together, block column by block column: the
// source lines of one block column and these destination lines stay in the caches and in the
// address translation buffers while the strip is turned.
constexpr LONG kTurnStripLines = 512;

// 8-bit quarter turn of one plane: clockwise, destination line i is source column i read from
// the bottom up; otherwise source column W - 1 - i read from the top down. Whole square blocks
// are transposed at once (on little-endian machines, which every build of the driver is for;
// elsewhere every sample goes alone), strip by strip of destination lines, the source always read
// left to right; the edges are turned sample by sample.
void TurnBytesQuarter(const BYTE* from, LONG sourceSync, LONG width, LONG height, BYTE* to,
                      LONG destinationSync, bool clockwise) {
    const auto sourceAt = [&](LONG line, LONG column) {
        return from + static_cast<std::ptrdiff_t>(sourceSync) * line + column;
    };
    const auto destinationAt = [&](LONG line, LONG column) {
        return to + static_cast<std::ptrdiff_t>(destinationSync) * line + column;
    };
    const LONG blockLines =
        std::endian::native == std::endian::little ? width / kTurnBlock * kTurnBlock : 0;
    const LONG blockColumns = height / kTurnBlock * kTurnBlock;
    const std::ptrdiff_t sourceStep = clockwise ? -sourceSync : sourceSync;
    const std::ptrdiff_t destinationStep = clockwise ? destinationSync : -destinationSync;
    for (LONG strip = 0; strip < blockLines; strip += kTurnStripLines) {
        const LONG stripEnd = std::min(blockLines, strip + kTurnStripLines);
        for (LONG column = 0; column < blockColumns; column += kTurnBlock) {
            for (LONG step = strip; step < stripEnd; step += kTurnBlock) {
                // Counter-clockwise the strip is walked from its end: source column W - 1 - i.
                const LONG line = clockwise ? step : stripEnd - kTurnBlock - (step - strip);
                if (clockwise) {
                    TransposeBlock(sourceAt(height - 1 - column, line), sourceStep,
                                   destinationAt(line, column), destinationStep);
                } else {
                    TransposeBlock(sourceAt(column, width - kTurnBlock - line), sourceStep,
                                   destinationAt(line + kTurnBlock - 1, column), destinationStep);
                }
            }
        }
    }
    const auto turnOne = [&](LONG line, LONG column) {
        *destinationAt(line, column) =
            clockwise ? *sourceAt(height - 1 - column, line) : *sourceAt(column, width - 1 - line);
    };
    for (LONG line = 0; line < blockLines; ++line) {
        for (LONG column = blockColumns; column < height; ++column) {
            turnOne(line, column);
        }
    }
    for (LONG line = blockLines; line < width; ++line) {
        for (LONG column = 0; column < height; ++column) {
            turnOne(line, column);
        }
    }
}

// Colour quarter turn with the samples of a pixel together: source line y goes down destination
// column W' - 1 - y (clockwise) or up destination column y from the last line.
void TurnPixelsQuarter(const CImageInfo& source, CImageInfo& destination, bool clockwise) {
    const LONG width = source.Width();
    const LONG height = source.Height();
    BYTE* const from = source.GetPtr();
    BYTE* const to = destination.GetPtr();
    const LONG sourceSync = source.Sync();
    const LONG destinationSync = destination.Sync();
    for (LONG line = 0; line < height; ++line) {
        const BYTE* in = RotationLine(from, sourceSync, line);
        const LONG column = clockwise ? height - 1 - line : line;
        for (LONG pixel = 0; pixel < width; ++pixel) {
            const LONG target = clockwise ? pixel : width - 1 - pixel;
            std::memcpy(RotationLine(to, destinationSync, target) + 3 * column, in + 3 * pixel, 3);
        }
    }
}

void TurnQuarter(CImageInfo& destination, CImageInfo& source, bool clockwise,
                 BitTurnForm bitForm = BestBitTurnForm()) {
    const LONG width = source.Width();
    const LONG height = source.Height();
    const LONG bits = source.Bps();
    const LONG samples = source.Spp();
    const bool known = (samples == 1 && (bits == 1 || bits == 8)) || (samples == 3 && bits == 8);
    if (!known || destination.Width() != height || destination.Bps() != bits ||
        destination.Spp() != samples) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const bool planes = samples == 3 && source.RGBOrder() == LINE_ORDER;
    if (samples == 3 && destination.RGBOrder() != source.RGBOrder()) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const LONG planeCount = planes ? 3 : 1;
    const LONG pixelBits = planes ? bits : bits * samples;
    if (!RotationHolds(source, height, planeCount, RotationLineBytes(width, pixelBits)) ||
        !RotationHolds(destination, width, planeCount, RotationLineBytes(height, pixelBits))) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    if (bits == 1) {
        TurnBitsQuarter(destination, source, clockwise, bitForm);
    } else if (samples == 1 || planes) {
        for (LONG plane = 0; plane < planeCount; ++plane) {
            TurnBytesQuarter(
                source.GetPtr() + static_cast<std::ptrdiff_t>(plane) * source.Sync(),
                source.Sync() * planeCount, width, height,
                destination.GetPtr() + static_cast<std::ptrdiff_t>(plane) * destination.Sync(),
                destination.Sync() * planeCount, clockwise);
        }
    } else {
        TurnPixelsQuarter(source, destination, clockwise);
    }
}

// `count` bytes of `from` in reverse order into `to` (elsewhere in memory): 16 at a time with
// SSE2, their order reversed by word, half-word and byte exchanges, the last 16 overlapping the
// block before where the count does not divide into blocks (the bytes written twice alike);
// elsewhere eight at a time where it can.
void ReverseBytes(const BYTE* from, BYTE* to, LONG count) {
    LONG done = 0;
#ifdef TOVEX_ROTATION_SSE2
    constexpr LONG kBytes = 16;
    for (LONG at = 0; count >= kBytes; at += kBytes) {
        const LONG block = std::min(at, count - kBytes);
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + block));
        bytes = _mm_shuffle_epi32(bytes, 0x1B);
        bytes = _mm_shufflehi_epi16(_mm_shufflelo_epi16(bytes, 0xB1), 0xB1);
        bytes = _mm_or_si128(_mm_slli_epi16(bytes, 8), _mm_srli_epi16(bytes, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - kBytes - block), bytes);
        if (block + kBytes == count) {
            return;
        }
    }
#endif
    for (; done + 8 <= count; done += 8) {
        StoreBytes(to + count - 8 - done, __builtin_bswap64(LoadBytes(from + done)));
    }
    for (; done < count; ++done) {
        to[count - 1 - done] = from[done];
    }
}

void TurnHalf(CImageInfo& destination, const CImageInfo& source) {
    const LONG width = source.Width();
    const LONG height = source.Height();
    const LONG bits = source.Bps();
    const LONG samples = source.Spp();
    if (samples != 1 && samples != 3) {
        return;  // nothing is written for other sample counts
    }
    const bool known = (samples == 1 && (bits == 1 || bits == 8)) || (samples == 3 && bits == 8);
    if (!known || destination.Width() != width || destination.Bps() != bits ||
        destination.Spp() != samples ||
        (samples == 3 && destination.RGBOrder() != source.RGBOrder())) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const bool planes = samples == 3 && source.RGBOrder() == LINE_ORDER;
    const LONG planeCount = planes ? 3 : 1;
    const LONG lineBytes = RotationLineBytes(width, planes ? bits : bits * samples);
    if (!RotationHolds(source, height, planeCount, lineBytes) ||
        !RotationHolds(destination, height, planeCount, lineBytes)) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    // The images' accessors are functions of the class library: asked once, not per line.
    BYTE* const sourceBuffer = source.GetPtr();
    BYTE* const destinationBuffer = destination.GetPtr();
    const LONG sourceSync = source.Sync();
    const LONG destinationSync = destination.Sync();
    const LONG sourceLine = sourceSync * planeCount;
    const LONG destinationLine = destinationSync * planeCount;
    const BitMirrorForm form = BestBitMirrorForm();
    for (LONG line = 0; line < height; ++line) {
        const BYTE* in = RotationLine(sourceBuffer, sourceLine, line);
        BYTE* out = RotationLine(destinationBuffer, destinationLine, height - 1 - line);
        if (bits == 1) {
            MirrorBitLine(in, width, out, destinationSync, form);
        } else if (samples == 3 && !planes) {
            for (LONG pixel = 0; pixel < width; ++pixel) {
                std::memcpy(out + 3 * (width - 1 - pixel), in + 3 * pixel, 3);
            }
        } else {
            for (LONG plane = 0; plane < planeCount; ++plane) {
                const BYTE* from = in + static_cast<std::ptrdiff_t>(plane) * sourceSync;
                BYTE* to = out + static_cast<std::ptrdiff_t>(plane) * destinationSync;
                ReverseBytes(from, to, width);
            }
        }
    }
}

}  // namespace

void MirrorBitLines(LPBYTE buffer, LONG sync, LONG lines) {
    if (buffer == nullptr || sync <= 0) {
        return;
    }
    for (LONG line = 0; line < lines; ++line) {
        BYTE* const start = RotationLine(buffer, sync, line);
        std::reverse(start, start + sync);
        for (LONG index = 0; index < sync; ++index) {
            start[index] = kBitReversal[start[index]];
        }
    }
}

void ShiftBitLinesLeft(LPBYTE buffer, LONG bits, LONG sync, LONG lines) {
    if (buffer == nullptr || bits <= 0 || sync <= 0 || bits >= sync * 8) {
        return;
    }
    const LONG bytes = bits / 8;
    const int rest = static_cast<int>(bits % 8);
    for (LONG line = 0; line < lines; ++line) {
        BYTE* const start = RotationLine(buffer, sync, line);
        if (bytes > 0) {
            std::memmove(start, start + bytes, static_cast<std::size_t>(sync - bytes));
        }
        if (rest != 0) {
            for (LONG index = 0; index + 1 < sync; ++index) {
                start[index] =
                    static_cast<BYTE>((start[index] << rest) | (start[index + 1] >> (8 - rest)));
            }
            start[sync - 1] = static_cast<BYTE>(start[sync - 1] << rest);
        }
    }
}

int OneBitMirrorForms() {
    return BitMirrorFormCount();
}

void MirrorOneBitLine(int form, const BYTE* from, LONG width, LPBYTE to, LONG toBytes) {
    if (form < 0 || form >= BitMirrorFormCount() || from == nullptr || to == nullptr ||
        width <= 0 || toBytes < (width + 7) / 8) {
        return;
    }
    MirrorBitLine(from, width, to, toBytes, static_cast<BitMirrorForm>(form));
}

int OneBitTurnForms() {
    return BitTurnFormCount();
}

void TurnOneBitQuarter(int form, CImageInfo& destination, CImageInfo& source, LONG angle) {
    if (form < 0 || form >= BitTurnFormCount()) {
        return;
    }
    const LONG turned = NormaliseAngle(angle);
    if ((turned != 90 && turned != 270) || source.Bps() != 1) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    TurnQuarter(destination, source, turned == 90, static_cast<BitTurnForm>(form));
}

void RotateImage(CImageInfo& destination, CImageInfo& source, LONG angle) {
    switch (NormaliseAngle(angle)) {
        case 90:
            TurnQuarter(destination, source, true);
            return;
        case 270:
            TurnQuarter(destination, source, false);
            return;
        case 180:
            TurnHalf(destination, source);
            return;
        default:
            ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
}

CImageInfo* TurnPageQuarter(CImageInfo* page, const ForwardTagsC& block) {
    if (page == nullptr || !block.IsRotationPage()) {
        return page;
    }
    if (page->Spp() != 1) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    CImageInfo* turned = nullptr;
    try {
        const LONG lines = page->Bps() == 1 ? (page->Width() + 7) / 8 * 8 : page->Width();
        turned = NewStepImage(kRotationSource, __LINE__, page->Height(), 0, lines, page->Bps(), 1,
                              LINE_ORDER);
        turned->SetResolution(page->XResolution(), page->YResolution());
        turned->MarkNegative(page->IsNegative());
        RotateImage(*turned, *page, block.IsFront() ? 90 : -90);
        turned->SetHeight(page->Width());
        LogStepDelete(kRotationSource, __LINE__, "pImg", page);
        delete page;
        return turned;
    } catch (LONG) {
        DeleteStepImages(kRotationSource, __LINE__, page, turned);
        LogStepLine(kRotationSource, __LINE__, "nErr");
        throw;
    }
}
