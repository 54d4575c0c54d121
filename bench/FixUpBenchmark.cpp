// Throughput of the fix-up transforms on an A4 page at 300 dpi delivered in 64 KiB messages, the
// size the scan thread uses: pad removal and inversion in place, 8-to-4-bit grey, plane packing,
// mirroring and palette reduction into a reused output buffer of a message's lines, as the
// fix-up layers use them. Each reports its time per page against one memcpy of the page
// (PageTiming.h).
#include <benchmark/benchmark.h>

#include <vector>

#include "PageTiming.h"
#include "fixup/transforms/FixUpEightToFour.h"
#include "fixup/transforms/FixUpMirror.h"
#include "fixup/transforms/FixUpPadRemoval.h"
#include "fixup/transforms/FixUpPalette.h"
#include "fixup/transforms/FixUpPhotometric.h"
#include "fixup/transforms/FixUpPlanePacking.h"

namespace {

constexpr LONG kWidth = 2480;
constexpr LONG kLength = 3508;
constexpr std::size_t kMessageBytes = 0x10000;

std::vector<BYTE> PageStream(std::size_t bytes) {
    std::vector<BYTE> stream(bytes);
    for (std::size_t index = 0; index < bytes; ++index) {
        stream[index] = static_cast<BYTE>(index * 7 + index / 251);
    }
    return stream;
}

// Runs `convert` over the stream in message-sized pieces.
template <typename Convert>
void OverMessages(const std::vector<BYTE>& stream, Convert convert) {
    for (std::size_t start = 0; start < stream.size(); start += kMessageBytes) {
        const std::size_t size = std::min(kMessageBytes, stream.size() - start);
        convert(std::span(stream).subspan(start, size));
    }
}

void PadRemoval(benchmark::State& state) {
    const DWORD lineBytes = kWidth + 3;
    const DWORD pad = FixUpPadRemoval::PadBytes(lineBytes, 4);
    const auto source = PageStream(static_cast<std::size_t>(lineBytes + pad) * kLength);
    std::vector<BYTE> stream;
    TimePages(state, source.size(), [&] {
        stream = source;
        FixUpPadRemoval remover;
        remover.Start(lineBytes, pad);
        std::size_t kept = 0;
        for (std::size_t start = 0; start < stream.size(); start += kMessageBytes) {
            const std::size_t size = std::min(kMessageBytes, stream.size() - start);
            kept += remover.Apply(std::span(stream).subspan(start, size));
        }
        benchmark::DoNotOptimize(kept);
    });
}

void Inversion(benchmark::State& state) {
    auto stream = PageStream(static_cast<std::size_t>(kWidth) * kLength);
    TimePages(state, stream.size(), [&] {
        FixUpPhotometricInvert(stream);
        benchmark::ClobberMemory();
    });
}

// The page through a transform message by message, as the fix-up layers run it: each message's
// lines land in an output buffer that is handed on and emptied before the next one (the layer
// queues them and keeps only a part line), so that the buffer stays a message long. Gathering
// the whole page in one buffer instead timed the transform's growth of the buffer: every
// message's new bytes filled with zeros and then written, in memory the page's size that had
// left the cache (and, on its first page, page faults).
template <typename Transform>
void Streamed(benchmark::State& state, std::size_t bytes, Transform start) {
    const auto stream = PageStream(bytes);
    std::vector<BYTE> output;
    std::size_t handed = 0;
    TimePages(state, stream.size(), [&] {
        auto transform = start();
        OverMessages(stream, [&](std::span<const BYTE> message) {
            transform.Convert(message, output);
            benchmark::DoNotOptimize(output.data());
            benchmark::ClobberMemory();
            handed += output.size();
            output.clear();
        });
    });
    benchmark::DoNotOptimize(handed);
}

void EightToFour(benchmark::State& state) {
    Streamed(state, static_cast<std::size_t>(kWidth) * kLength, [] {
        FixUpEightToFour converter;
        converter.Start(kWidth);
        return converter;
    });
}

void PlanePacking(benchmark::State& state) {
    Streamed(state, static_cast<std::size_t>(3 * kWidth) * kLength, [] {
        FixUpPlanePacking packing;
        packing.Start(8, kWidth, 1);
        return packing;
    });
}

void Mirror(benchmark::State& state) {
    Streamed(state, static_cast<std::size_t>(3 * kWidth) * kLength, [] {
        FixUpMirror mirror;
        mirror.Start(24, kWidth, 0, true);
        return mirror;
    });
}

void Palette(benchmark::State& state) {
    Streamed(state, static_cast<std::size_t>(3 * kWidth) * kLength, [] {
        FixUpPalette palette;
        palette.Start(8, kWidth);
        return palette;
    });
}

}  // namespace

BENCHMARK(PadRemoval)->Unit(benchmark::kMillisecond);
BENCHMARK(Inversion)->Unit(benchmark::kMillisecond);
BENCHMARK(EightToFour)->Unit(benchmark::kMillisecond);
BENCHMARK(PlanePacking)->Unit(benchmark::kMillisecond);
BENCHMARK(Mirror)->Unit(benchmark::kMillisecond);
BENCHMARK(Palette)->Unit(benchmark::kMillisecond);
