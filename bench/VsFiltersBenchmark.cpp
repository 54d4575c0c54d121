// The virtual scanner's table, matrix and resolution steps over an A4 page at 300 dpi in colour
// (sRGB matrix, the model's gamma curve, HSV drop-out) and in grey (resolution 300 to 200 dpi),
// each page against one memcpy of it. The filters work in place; each timed page starts from a
// fresh copy of the rendering made before timing, so the copy is part of every figure.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "PageTiming.h"
#include "filters/CQorModelFilters.h"

namespace {

constexpr LONG kWidth = 2480;
constexpr LONG kHeight = 3508;

struct Page {
    // The bytes repeat every 256 within a run of 4096, and i / 4096 shifts the pattern by one for
    // each further run, so the page is not one short cycle throughout.
    explicit Page(LONG samples) : samples(samples), bytes(std::size_t(kWidth) * kHeight * samples) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<BYTE>(i * 7 + i / 4096);
    }
    // The page as a raster of one memory block.
    void Fill(CQorImageRaster& raster) const {
        ImageInfoRecord record{};
        record.lSize = sizeof record;
        record.lWidth = kWidth;
        record.lHeight = kHeight;
        // Lines lie back to back without padding: 2480 * 3 = 7440 bytes in colour, 2480 in grey,
        // which matches how bytes is sized.
        record.lSync = kWidth * samples;
        record.lBps = 8;
        record.lSpp = samples;
        record.lXResolution = 300;
        record.lYResolution = 300;
        // The raster is set up again only when its size is not that of the page, as on first use
        // or after a step that left it another size. The copy below writes bytes.size() bytes, so
        // the buffer must have that size by then.
        if (raster.GetSize() != bytes.size()) {
            raster.SetType(1);
            raster.SetImageInfo(record);
        }
        std::memcpy(raster.GetBuffer(), bytes.data(), bytes.size());
    }
    LONG samples;
    std::vector<BYTE> bytes;
};

void Settings(CQorScanSettings& settings, DWORD composition, WORD targetResolution, BYTE dropOut) {
    std::vector<BYTE> window(52, 0);
    // The 44 bytes that follow the 8-byte header make up the 52 of the block.
    window[7] = 44;
    // Stores the high byte first: 300 becomes 0x01, 0x2C.
    auto word = [&window](int at, DWORD value) {
        window[at] = static_cast<BYTE>(value >> 8);
        window[at + 1] = static_cast<BYTE>(value);
    };
    word(10, 300);
    word(12, 300);
    auto dword = [&word](int at, DWORD value) {
        word(at, value >> 16);
        word(at + 2, value & 0xFFFF);
    };
    // Width and length are in 1/1200 inch: 9920 * 300 / 1200 = 2480 pixels and 14032 * 300 / 1200
    // = 3508 lines, the raster's own size.
    dword(22, 9920);
    dword(26, 14032);
    window[33] = static_cast<BYTE>(composition);
    window[34] = 8;
    settings.Window(CQorScanSettings::ADJUSTED, 0).Assign(window.data(), 52);
    // The same buffer is reused, so the ADJUSTED window must be assigned before this point. The
    // two windows then differ in resolution alone, and not at all when the target is 300.
    word(10, targetResolution);
    word(12, targetResolution);
    settings.Window(CQorScanSettings::RECEIVED, 0).Assign(window.data(), 52);
    std::vector<BYTE> page36(24, 0);
    page36[4] = 0x36;
    page36[11] = dropOut;
    settings.Page36(CQorScanSettings::PAGE_CURRENT).Assign(page36.data(), 24);
}

void SRGB(benchmark::State& state) {
    const Page page(3);
    CQorScanSettings settings;
    Settings(settings, 5, 300, 0);
    CQorTarsinFilter filter(&settings);
    CQorImageRaster raster;
    TimePages(state, page.bytes.size(), [&] {
        // Refilled for every page, since the filter would otherwise work on its own previous
        // output.
        page.Fill(raster);
        filter.SRGBConversion(raster, 3, 1, 0, 0);
        benchmark::DoNotOptimize(raster.GetBuffer());
    });
}

void Gamma(benchmark::State& state) {
    const Page page(3);
    CQorScanSettings settings;
    Settings(settings, 5, 300, 0);
    CQorTarsinFilter filter(&settings);
    CQorImageRaster raster;
    TimePages(state, page.bytes.size(), [&] {
        page.Fill(raster);
        filter.InternalGamma(raster, 3, 1, 0, 0);
        benchmark::DoNotOptimize(raster.GetBuffer());
    });
}

void DropOut(benchmark::State& state) {
    const Page page(3);
    CQorScanSettings settings;
    // The only benchmark here with a non-zero drop-out byte.
    Settings(settings, 5, 300, 2);
    CQorTarsinFilter filter(&settings);
    CQorImageRaster raster;
    TimePages(state, page.bytes.size(), [&] {
        page.Fill(raster);
        filter.DropOutColor(raster, 3, 1, 0, 0);
        benchmark::DoNotOptimize(raster.GetBuffer());
    });
}

void Resolution(benchmark::State& state) {
    const Page page(1);
    CQorScanSettings settings;
    // ADJUSTED stays at 300 dpi while RECEIVED asks for 200.
    Settings(settings, 2, 200, 0);
    CQorImageRaster raster;
    TimePages(state, page.bytes.size(), [&] {
        // Built anew for each page, unlike in the other benchmarks, so its construction counts in
        // the time.
        CQorTarsinFilter filter(&settings);
        page.Fill(raster);
        filter.ResolutionConvert(raster, 3, 1, 0, 0);
        benchmark::DoNotOptimize(raster.GetBuffer());
    });
}

}  // namespace

BENCHMARK(SRGB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Gamma)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DropOut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Resolution)->Unit(benchmark::kMillisecond)->UseRealTime();
