// Portable and SSSE3 forms of the fix-up transforms' inner loops. A 48-byte block (16 RGB pixels,
// or 16 samples of each of three planes) is rearranged by one table per output vector and input
// vector: nine byte shuffles and six ORs give 48 output bytes. The tables are built from the
// permutation each kernel states, so that no shuffle constant is written by hand.
#include "fixup/transforms/FixUpVectorKernels.h"

#include <array>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TOVEX_FIXUP_SSSE3 1
#endif

namespace FixUpKernels {
namespace {

// --- Portable ---

void InterleavePlanesPortable(const BYTE* red, const BYTE* green, const BYTE* blue,
                              std::size_t pixels, BYTE* output) {
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        output[3 * pixel] = red[pixel];
        output[3 * pixel + 1] = green[pixel];
        output[3 * pixel + 2] = blue[pixel];
    }
}

void MirrorPixels24Portable(const BYTE* line, std::size_t linePixels, std::size_t outputPixels,
                            BYTE* output) {
    for (std::size_t pixel = 0; pixel < outputPixels; ++pixel) {
        const BYTE* source = line + 3 * (linePixels - 1 - pixel);
        output[3 * pixel] = source[0];
        output[3 * pixel + 1] = source[1];
        output[3 * pixel + 2] = source[2];
    }
}

// v * 6 / 256 is (v * 3) >> 7: no division, and a loop the compiler can vectorise.
[[gnu::always_inline]] inline void ReduceToCubeBody(const BYTE* rgb, std::size_t pixels,
                                                    BYTE* output) {
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        const unsigned red = (rgb[3 * pixel] * 3u) >> 7;
        const unsigned green = (rgb[3 * pixel + 1] * 3u) >> 7;
        const unsigned blue = (rgb[3 * pixel + 2] * 3u) >> 7;
        output[pixel] = static_cast<BYTE>(red * 36 + green * 6 + blue);
    }
}

void ReduceToCubePortable(const BYTE* rgb, std::size_t pixels, BYTE* output) {
    ReduceToCubeBody(rgb, pixels, output);
}

const KernelSet kPortable{&InterleavePlanesPortable, &MirrorPixels24Portable,
                          &ReduceToCubePortable};

#ifdef TOVEX_FIXUP_SSSE3

// The shuffle tables of a 48-byte permutation: output byte j is input byte source[j].
struct Shuffle48 {
    alignas(16) std::array<std::array<std::array<BYTE, 16>, 3>, 3> masks{};

    template <typename Source>
    explicit constexpr Shuffle48(Source source) {
        for (int out = 0; out < 3; ++out) {
            for (int in = 0; in < 3; ++in) {
                for (int byte = 0; byte < 16; ++byte) {
                    const int from = source(16 * out + byte);
                    // A mask byte with its high bit set gives 0.
                    masks[static_cast<std::size_t>(out)][static_cast<std::size_t>(in)]
                         [static_cast<std::size_t>(byte)] =
                             static_cast<BYTE>(from / 16 == in ? from % 16 : 0x80);
                }
            }
        }
    }
};

// Plane k's sample p (input byte 16k + p) goes to output byte 3p + k.
constexpr Shuffle48 kInterleave([](int out) { return out % 3 * 16 + out / 3; });
// Output pixel q of a block takes the block's pixel 15 - q.
constexpr Shuffle48 kReverse([](int out) { return 3 * (15 - out / 3) + out % 3; });

[[gnu::target("ssse3")]] inline void Permute48(const Shuffle48& shuffle, const BYTE* first,
                                               const BYTE* second, const BYTE* third,
                                               BYTE* output) {
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(first)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(third))};
    for (std::size_t out = 0; out < 3; ++out) {
        __m128i result = _mm_setzero_si128();
        for (std::size_t source = 0; source < 3; ++source) {
            const __m128i mask =
                _mm_load_si128(reinterpret_cast<const __m128i*>(shuffle.masks[out][source].data()));
            result = _mm_or_si128(result, _mm_shuffle_epi8(in[source], mask));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + 16 * out), result);
    }
}

[[gnu::target("ssse3")]] void InterleavePlanesVector(const BYTE* red, const BYTE* green,
                                                     const BYTE* blue, std::size_t pixels,
                                                     BYTE* output) {
    std::size_t pixel = 0;
    for (; pixel + 16 <= pixels; pixel += 16) {
        Permute48(kInterleave, red + pixel, green + pixel, blue + pixel, output + 3 * pixel);
    }
    InterleavePlanesPortable(red + pixel, green + pixel, blue + pixel, pixels - pixel,
                             output + 3 * pixel);
}

[[gnu::target("ssse3")]] void MirrorPixels24Vector(const BYTE* line, std::size_t linePixels,
                                                   std::size_t outputPixels, BYTE* output) {
    std::size_t pixel = 0;
    for (; pixel + 16 <= outputPixels; pixel += 16) {
        // The 16 line pixels that end at line pixel (linePixels - 1 - pixel).
        const BYTE* block = line + 3 * (linePixels - pixel - 16);
        Permute48(kReverse, block, block + 16, block + 32, output + 3 * pixel);
    }
    MirrorPixels24Portable(line, linePixels - pixel, outputPixels - pixel, output + 3 * pixel);
}

[[gnu::target("ssse3")]] void ReduceToCubeVector(const BYTE* rgb, std::size_t pixels,
                                                 BYTE* output) {
    ReduceToCubeBody(rgb, pixels, output);
}

const KernelSet kVector{&InterleavePlanesVector, &MirrorPixels24Vector, &ReduceToCubeVector};

#endif

}  // namespace

const KernelSet& Portable() {
    return kPortable;
}

const KernelSet* Vector() {
#ifdef TOVEX_FIXUP_SSSE3
    static const bool supported = __builtin_cpu_supports("ssse3") != 0;
    return supported ? &kVector : nullptr;
#else
    return nullptr;
#endif
}

const KernelSet& Best() {
    static const KernelSet& best = Vector() != nullptr ? *Vector() : kPortable;
    return best;
}

}  // namespace FixUpKernels
