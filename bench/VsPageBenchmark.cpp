// An A4 page at 300 dpi, grey and colour, through the virtual scanner's scan layer: SET WINDOW,
// DEFINE SCAN MODE and SCAN, then READ(10) in 1 MB pieces until the page ends, with the driver's
// read call-back serving the page from a rendering made before timing. Once with pass-through
// settings (full width, a step resolution, no gamma, no sRGB), once with the defaults; each page
// against one memcpy of it, measured before the library's threads start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "PageTiming.h"
#include "files/CRegistryKey.h"
#include "scan/CQorVSScan.h"
#include "settings/VSSettings.h"

namespace {

constexpr DWORD kWidth = 2556;  // 10224 units at 300 dpi
constexpr DWORD kLines = 3508;
constexpr DWORD kPiece = 1 << 20;

struct Scanner {
    CQorVSScan* scan = nullptr;
    const std::vector<BYTE>* page = nullptr;
    std::size_t offset = 0;

    static int WINAPI Write(BYTE*, BYTE*, DWORD, void*) { return 0; }
    static int WINAPI None(BYTE*, DWORD, void*) { return 0; }
    static int WINAPI Read(BYTE* block, BYTE* data, DWORD length, void* context) {
        auto* self = static_cast<Scanner*>(context);
        if (block[0] == 0x12) {
            std::memset(data, 0, length);
            const BYTE page[28] = {0, 0, 0, 0, 0, 0x04, 0xB0, 0x04, 0xB0, 0,    0, 0, 0,    0,
                                   0, 0, 0, 0, 0, 0,    0,    0,    0x27, 0xF0, 0, 0, 0x41, 0xA0};
            std::memcpy(data, page, std::min<DWORD>(length, sizeof page));
            return 0;
        }
        if (block[0] != 0x28 || block[2] != 0) {
            std::memset(data, 0, length);
            return 0;
        }
        const std::size_t served = std::min<std::size_t>(self->page->size() - self->offset, length);
        std::memcpy(data, self->page->data() + self->offset, served);
        self->offset += served;
        if (served == length)
            return 0;
        self->offset = 0;
        const DWORD residue = length - static_cast<DWORD>(served);
        BYTE sense[18] = {0xF0,
                          0,
                          0x20,
                          static_cast<BYTE>(residue >> 24),
                          static_cast<BYTE>(residue >> 16),
                          static_cast<BYTE>(residue >> 8),
                          static_cast<BYTE>(residue),
                          10};
        self->scan->SetSenseData(sense, sizeof sense);
        return -4999;
    }
};

std::vector<BYTE> Window(BYTE composition) {
    std::vector<BYTE> data(52, 0);
    data[7] = 44;
    data[10] = 0x01;
    data[11] = 0x2C;  // 300 dpi
    data[12] = 0x01;
    data[13] = 0x2C;
    const DWORD width = 10224;
    const DWORD length = 14032;
    for (int i = 0; i < 4; ++i) {
        data[22 + i] = static_cast<BYTE>(width >> (24 - 8 * i));
        data[26 + i] = static_cast<BYTE>(length >> (24 - 8 * i));
    }
    data[33] = composition;
    data[34] = 8;
    return data;
}

void OnePageBatch(benchmark::State& state, BYTE composition, bool passThrough) {
    qorvs::SetKeyNameFormat(qorvs::kKeyNameFormat);
    qorvs::WriteSetting(qorvs::SettingsKey::Filter, "CancelGamma", passThrough ? 1 : 0);
    qorvs::WriteSetting(qorvs::SettingsKey::Filter, "CancelSRGB", passThrough ? 1 : 0);
    const DWORD samples = composition == 5 ? 3 : 1;
    std::vector<BYTE> page(std::size_t(kWidth) * samples * kLines);
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<BYTE>(i * 13 + i / 7777);
    const double copySeconds = MemcpySeconds(page.size());
    CQorVSScan scan;
    Scanner scanner{&scan, &page};
    VSInformation record{};
    record.ExecWriteCallback = &Scanner::Write;
    record.ExecReadCallback = &Scanner::Read;
    record.ExecNoneCallback = &Scanner::None;
    record.pContext = &scanner;
    record.dwMaximumTransfer = kPiece;
    scan.SetDriverInformation(&record);
    scan.Init();
    std::vector<BYTE> window = Window(composition);
    std::vector<BYTE> page32(24, 0);
    page32[4] = 0x32;
    std::vector<BYTE> buffer(kPiece);
    BYTE setWindow[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, 52, 0};
    BYTE defineScanMode[6] = {0xD6, 0x10, 0, 0, 24, 0};
    BYTE scanCommand[6] = {0x1B, 0, 0, 0, 1, 0};
    BYTE read[10] = {0x28, 0, 0, 0, 0, 0, 0x10, 0, 0, 0};
    auto onePage = [&] {
        BYTE list = 0;
        scan.ExecWrite(setWindow, window.data(), 52);
        scan.ExecWrite(defineScanMode, page32.data(), 24);
        scan.ExecWrite(scanCommand, &list, 1);
        while (scan.ExecRead(read, buffer.data(), kPiece) == 0) {
        }
        benchmark::DoNotOptimize(buffer.data());
    };
    onePage();
    TimePages(state, page.size(), copySeconds, onePage);
}

void GreyPassThrough(benchmark::State& state) {
    OnePageBatch(state, 2, true);
}
void ColourPassThrough(benchmark::State& state) {
    OnePageBatch(state, 5, true);
}
void GreyDefaults(benchmark::State& state) {
    OnePageBatch(state, 2, false);
}
void ColourDefaults(benchmark::State& state) {
    OnePageBatch(state, 5, false);
}

}  // namespace

BENCHMARK(GreyPassThrough)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ColourPassThrough)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GreyDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ColourDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();
