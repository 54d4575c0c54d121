// The page filter's own steps on an A4 page at 300 dpi (2,480 x 3,508): quarter and half turns of
// grey and one-bit pages, the stretch to half the size, packing to the output width and the
// merge of two half pages, and the filter thread's sending of a line-ordered colour page as pixel
// triplets in data messages of at most 0x100000 bytes. Each page is made before the timed loop; a
// step that consumes its page is given a shallow copy that shares the made page's pixels, so that
// only the step is timed. Packing works in place: each page packs the lines the page before left,
// given back their unpacked geometry.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "PageTiming.h"
#include "image/CImageInfo.h"
#include "imaging/filterthread/PlanarLines.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/ImageRotation.h"
#include "imaging/steps/PageImages.h"
#include "imaging/steps/PageMerge.h"
#include "imaging/steps/PageStretch.h"
#include "messages/SDKMsgDataC.h"

namespace {

constexpr LONG kWidth = 2480;
constexpr LONG kHeight = 3508;

// A page of its own buffer, filled with a pattern that is not a run of one value.
struct MadePage : CImageInfo {
    MadePage(LONG width, LONG height, LONG bits) : CImageInfo(width, height, bits, 1, LINE_ORDER) {
        for (LONG index = 0; index < GetSize(); ++index) {
            GetPtr()[index] = static_cast<BYTE>(index * 7 + index / 4096);
        }
        SetResolution(300, 300);
    }
};

std::size_t PageBytes(const CImageInfo& page) {
    return static_cast<std::size_t>(page.GetSize());
}

void Turn(benchmark::State& state, LONG bits, LONG angle) {
    MadePage source(kWidth, kHeight, bits);
    const bool quarter = angle != 180;
    CImageInfo turned(quarter ? kHeight : kWidth,
                      quarter ? (bits == 1 ? (kWidth + 7) / 8 * 8 : kWidth) : kHeight, bits, 1,
                      LINE_ORDER);
    TimePages(state, PageBytes(source), [&] {
        if (quarter) {
            turned.SetHeight(bits == 1 ? (kWidth + 7) / 8 * 8 : kWidth);
        }
        RotateImage(turned, source, angle);
        benchmark::DoNotOptimize(turned.GetPtr());
    });
}

void BM_TurnGrey90(benchmark::State& state) {
    Turn(state, 8, 90);
}
void BM_TurnOneBit90(benchmark::State& state) {
    Turn(state, 1, 90);
}
void BM_TurnGrey180(benchmark::State& state) {
    Turn(state, 8, 180);
}
void BM_TurnOneBit180(benchmark::State& state) {
    Turn(state, 1, 180);
}

void BM_StretchHalf(benchmark::State& state) {
    MadePage source(kWidth, kHeight, 8);
    ForwardTagsC block;
    block.m_Param.ImageWidthRatio = {1, 2};
    block.m_Param.ImageLengthRatio = {1, 2};
    TimePages(state, PageBytes(source), [&] {
        // A page that shares the made page's pixels; the stretch deletes it.
        auto* view = new CImageInfo(source);
        CImageInfo* half = StretchPage(view, block, 0x3);
        benchmark::DoNotOptimize(half->GetPtr());
        delete half;
    });
}

void BM_Packing(benchmark::State& state) {
    MadePage source(kWidth + 10, kHeight, 8);  // 2,492-byte lines packed to 2,480
    const LONG unpackedSync = source.Sync();
    ForwardTagsC block;
    block.m_Param.AddScaleWidth = kWidth;
    // Packing moves every line whatever its bytes hold, so each page only gets its unpacked
    // geometry back: the lines the last page left are packed again, and nothing else is timed.
    TimePages(state, PageBytes(source), [&] {
        source.SetWidth(kWidth + 10);
        source.SetSync(unpackedSync);
        PackPage(&source, block);
        benchmark::DoNotOptimize(source.GetPtr());
    });
}

void Merge(benchmark::State& state, LONG bits) {
    MadePage left(kWidth / 2, kHeight, bits);
    MadePage right(kWidth / 2 + (bits == 1 ? 3 : 0), kHeight, bits);
    TimePages(state, PageBytes(left) + PageBytes(right), [&] {
        CImageInfo* merged =
            MergeLeftRight(new CImageInfo(left), new CImageInfo(right), kMergeByteAlignedLines);
        benchmark::DoNotOptimize(merged->GetPtr());
        delete merged;
    });
}

void BM_MergeGrey(benchmark::State& state) {
    Merge(state, 8);
}
void BM_MergeOneBit(benchmark::State& state) {
    Merge(state, 1);
}

// The share of a step that makes a new page which is the new page's memory alone: a page of the
// step's output geometry made, every one of its bytes written once and the page deleted, divided
// by the same memcpy as the step (of the step's input page). The stretch to half and the merges
// make such a page for each page; the platform gives every page buffer fresh memory of its own,
// whose first write costs the kernel a fault and the zeroing of each memory page.
void FreshPage(benchmark::State& state, std::size_t inputBytes, LONG width, LONG sync, LONG height,
               LONG bits) {
    TimePages(state, inputBytes, [&] {
        const std::unique_ptr<CImageInfo> page(
            sync == 0 ? new CImageInfo(width, height, bits, 1, LINE_ORDER)
                      : new CImageInfo(width, sync, height, bits, 1, LINE_ORDER));
        std::memset(page->GetPtr(), 0x5A, PageBytes(*page));
        benchmark::DoNotOptimize(page->GetPtr());
    });
}

void BM_FreshPageOfStretchHalf(benchmark::State& state) {
    const MadePage source(kWidth, kHeight, 8);
    FreshPage(state, PageBytes(source), kWidth / 2, 0, kHeight / 2, 8);
}

// The merged page's lines are whole bytes, as the benchmark's merges ask.
void FreshPageOfMerge(benchmark::State& state, LONG bits) {
    const MadePage left(kWidth / 2, kHeight, bits);
    const MadePage right(kWidth / 2 + (bits == 1 ? 3 : 0), kHeight, bits);
    const LONG width = left.Width() + right.Width();
    FreshPage(state, PageBytes(left) + PageBytes(right), width, (width * bits + 7) / 8, kHeight,
              bits);
}

void BM_FreshPageOfMergeGrey(benchmark::State& state) {
    FreshPageOfMerge(state, 8);
}
void BM_FreshPageOfMergeOneBit(benchmark::State& state) {
    FreshPageOfMerge(state, 1);
}

// Each message made, filled with whole lines and deleted, as the application's side takes it.
void BM_SendPlanarColour(benchmark::State& state) {
    CImageInfo source(kWidth, kWidth, kHeight, 8, 3, LINE_ORDER);
    for (LONG index = 0; index < source.GetSize(); ++index) {
        source.GetPtr()[index] = static_cast<BYTE>(index * 7 + index / 4096);
    }
    const LONG perMessage = 0x100000 / (kWidth * 3);
    TimePages(state, PageBytes(source), [&] {
        for (LONG first = 0; first < kHeight; first += perMessage) {
            const LONG count = first + perMessage <= kHeight ? perMessage : kHeight - first;
            SDKMsgDataVarC* message =
                SDKMsgDataVarC::Create(static_cast<DWORD>(count) * kWidth * 3);
            InterleavePlanarLines(source, first, count, message->GetPtr());
            benchmark::DoNotOptimize(message->GetPtr());
            delete message;
        }
    });
}

}  // namespace

BENCHMARK(BM_TurnGrey90)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurnOneBit90)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurnGrey180)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurnOneBit180)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StretchHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Packing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeOneBit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreshPageOfStretchHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreshPageOfMergeGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreshPageOfMergeOneBit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SendPlanarColour)->Unit(benchmark::kMillisecond)->UseRealTime();
