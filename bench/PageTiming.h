// The yardstick of every page-road benchmark: the time one page takes, as a multiple of one
// memcpy of the same number of bytes measured in the same run (counter "ratio_to_memcpy").
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

// The time of one memcpy of `bytes`, the best of a few rounds.
inline double MemcpySeconds(std::size_t bytes) {
    std::vector<unsigned char> from(bytes, 0x5A);
    std::vector<unsigned char> to(bytes);
    double best = 0;
    for (int round = 0; round < 16; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = round == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// Runs the benchmark's loop with `onePage` as its body and reports the time per page against
// `copySeconds`, one memcpy of `pageBytes`, and the bytes processed. A benchmark that starts
// threads of its own measures the memcpy before it starts them, so that they do not slow the
// yardstick. "process_cpu_ms" is the processor time of the whole process (every thread) per
// page: on a loaded machine it moves far less than the wall time.
template <typename OnePage>
void TimePages(benchmark::State& state, std::size_t pageBytes, double copySeconds,
               OnePage onePage) {
    const std::clock_t cpuStart = std::clock();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        onePage();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::clock_t cpuEnd = std::clock();
    if (state.iterations() > 0 && copySeconds > 0) {
        state.counters["ratio_to_memcpy"] =
            seconds / static_cast<double>(state.iterations()) / copySeconds;
    }
    if (state.iterations() > 0 && cpuStart != std::clock_t(-1) && cpuEnd != std::clock_t(-1)) {
        state.counters["process_cpu_ms"] = 1000.0 * static_cast<double>(cpuEnd - cpuStart) /
                                           CLOCKS_PER_SEC / static_cast<double>(state.iterations());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pageBytes));
}

// TimePages with the memcpy measured first and then one page untimed, so that every timed page
// is a steady one: its buffers have grown to their size, and it does not follow straight on the
// yardstick's two page-sized buffers being filled and freed (a page timed right after them took
// four to six times a steady page's time here, and with few iterations that was the result).
template <typename OnePage>
void TimePages(benchmark::State& state, std::size_t pageBytes, OnePage onePage) {
    const double copySeconds = MemcpySeconds(pageBytes);
    onePage();
    TimePages(state, pageBytes, copySeconds, onePage);
}
