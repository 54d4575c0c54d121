// An A4 page at 300 dpi, grey and colour, through the virtual scanner's scan layer: SET WINDOW,
// DEFINE SCAN MODE and SCAN, then READ(10) in 1 MB pieces until the page ends, with the driver's
// read call-back serving the page from a rendering made before timing. Once with pass-through
// settings (full width, a step resolution, no gamma, no sRGB), once with the defaults; each page
// against one memcpy of it, measured before the library's threads start.
//
// The low-level layer alone: the model class over a recording low-level library (a fixture
// KLDV3150.dll) whose line reads each copy the next line of an A4 grey page rendered before
// timing, one batch of one feeder page each, pass-through settings: the cost of the virtual
// scanner's line-by-line reads, rasters and queues.
//
// The low-level road: a continuous feeder batch of A4 grey pages at 300 dpi through the built
// QorVSTarsin.dll, its low-level driver (the wrapper KLDV3150.dll and KLDV3150.dll.org beside it)
// and a simulated scanner in this process at unlimited speed (no transfer delay, the
// auto-advancing clock over every wait), with the library's gamma and sRGB steps off. The batch's
// first page is read untimed; each timed page is one more of the same batch, the tray kept a
// sheet ahead so that the low-level driver goes on feeding.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "PageTiming.h"
#include "QorVSTarsin.h"
#include "SimulatedScanner.h"
#include "files/CRegistryKey.h"
#include "model/CQorVSTarsin.h"
#include "scan/CQorVSScan.h"
#include "settings/VSSettings.h"
#include "tovex/paths.h"
#include "tovex/root.h"
#include "tovex/wait_testing.h"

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

// --- the low-level road ---

constexpr DWORD kA4Width = 9921;    // units: 8.27 inches
constexpr DWORD kA4Length = 14031;  // 11.69 inches
constexpr DWORD kRoadDpi = 300;
constexpr DWORD kRoadPixels = kA4Width * kRoadDpi / 1200;
constexpr DWORD kRoadLines = kA4Length * kRoadDpi / 1200;
constexpr std::size_t kRoadPageBytes = std::size_t{kRoadPixels} * kRoadLines;

std::vector<BYTE> RoadWindow() {
    std::vector<BYTE> window(52, 0);
    window[7] = 44;
    const auto big16 = [&window](std::size_t at, DWORD value) {
        window[at] = static_cast<BYTE>(value >> 8);
        window[at + 1] = static_cast<BYTE>(value);
    };
    const auto big32 = [&window](std::size_t at, DWORD value) {
        for (std::size_t i = 0; i < 4; ++i)
            window[at + i] = static_cast<BYTE>(value >> (24 - 8 * i));
    };
    big16(10, kRoadDpi);
    big16(12, kRoadDpi);
    big32(22, kA4Width);
    big32(26, kA4Length);
    window[33] = 2;
    window[34] = 8;
    return window;
}

// The model class over the fixture library at BENCH_VSPAGE_LLD, no monitor started.
class AloneTarsin : public CQorVSTarsin {
public:
    AloneTarsin() { m_monitorPath.clear(); }
    ~AloneTarsin() override { Terminate(); }

protected:
    std::string GetLLDPath() override { return tovex::platform::WindowsPath(BENCH_VSPAGE_LLD); }
};

template <class Proc>
Proc FixtureEntry(HMODULE fixture, const char* name) {
    const FARPROC address = fixture != nullptr ? GetProcAddress(fixture, name) : nullptr;
    return address == nullptr ? nullptr : reinterpret_cast<Proc>(reinterpret_cast<void*>(address));
}

void LowLevelAlone(benchmark::State& state) {
    qorvs::SetKeyNameFormat(qorvs::kKeyNameFormat);
    qorvs::WriteSetting(qorvs::SettingsKey::Filter, "CancelGamma", 1);
    qorvs::WriteSetting(qorvs::SettingsKey::Filter, "CancelSRGB", 1);
    std::vector<BYTE> page(kRoadPageBytes);
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<BYTE>(i * 13 + i / 7777);
    const double copySeconds = MemcpySeconds(page.size());
    const HMODULE fixture = LoadLibraryA(tovex::platform::WindowsPath(BENCH_VSPAGE_LLD).c_str());
    const auto record =
        FixtureEntry<void (*)(const char*, const BYTE*, int)>(fixture, "FixtureSetRecord");
    const auto serve = FixtureEntry<void (*)(const BYTE*, int, int)>(fixture, "FixtureServePage");
    if (record == nullptr || serve == nullptr) {
        state.SkipWithError("the fixture low-level library did not load");
        return;
    }
    // What the model's start asks: the driver's version, a document in the feeder, the path
    // clear.
    BYTE ability[148] = {};
    std::memcpy(ability + 32, "0.0.8.0", 7);
    record("GetScannerAbilityEx", ability, sizeof ability);
    const BYTE feeder[4] = {1, 2, 0, 0};
    record("GetADFMode", feeder, sizeof feeder);
    const BYTE sensors[1] = {0x02};
    record("GetSensorStatus", sensors, sizeof sensors);
    serve(page.data(), static_cast<int>(kRoadPixels), static_cast<int>(kRoadLines));
    {
        AloneTarsin model;
        Scanner host{&model, &page};
        VSInformation information{};
        information.dwSize = sizeof information;
        information.ExecWriteCallback = &Scanner::Write;
        information.ExecReadCallback = &Scanner::Read;
        information.ExecNoneCallback = &Scanner::None;
        information.pContext = &host;
        information.dwMaximumTransfer = kPiece;
        if (!model.Init() || !model.SetDriverInformation(&information) ||
            !model.SetScannerReady() || !model.GetScannerInformation()) {
            state.SkipWithError("the model did not start over the fixture library");
            serve(nullptr, 0, 0);
            return;
        }
        // One batch without a page limit: the fixture reports a document in the feeder after
        // every page, so the batch goes on; its first page is read untimed.
        std::vector<BYTE> window = RoadWindow();
        std::vector<BYTE> page32(24, 0);
        page32[4] = 0x32;
        page32[10] = 0x40;  // BATCH
        std::vector<BYTE> buffer(kPiece);
        BYTE setWindow[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, 52, 0};
        BYTE defineScanMode[6] = {0xD6, 0x10, 0, 0, 24, 0};
        BYTE scanCommand[6] = {0x1B, 0, 0, 0, 1, 0};
        BYTE read[10] = {0x28, 0, 0, 0, 0, 0, 0x10, 0, 0, 0};
        BYTE unload[10] = {0x31};
        BYTE list = 0;
        bool failed = model.ExecWrite(setWindow, window.data(), 52) != 0 ||
                      model.ExecWrite(defineScanMode, page32.data(), 24) != 0 ||
                      model.ExecWrite(scanCommand, &list, 1) != 0;
        // A page ends with its short read; its bytes are the transfers before it and part of
        // that one.
        auto onePage = [&] {
            std::size_t bytes = 0;
            while (model.ExecRead(read, buffer.data(), kPiece) == 0)
                bytes += kPiece;
            benchmark::DoNotOptimize(buffer.data());
            failed = bytes + kPiece < page.size() || bytes >= page.size() || failed;
        };
        if (!failed) {
            onePage();
            TimePages(state, page.size(), copySeconds, onePage);
        }
        model.ExecNone(unload, sizeof unload);
        if (failed)
            state.SkipWithError("a page failed");
    }
    serve(nullptr, 0, 0);
}

// The built library over its low-level driver and a simulated scanner, started once.
class LowLevelRoad {
public:
    static LowLevelRoad& Instance() {
        static LowLevelRoad road;
        return road;
    }
    bool Ready() const { return ready_; }
    tovex::sim::ScannerController& Device() { return scanner_.Controller(); }

    // SET WINDOW, DEFINE SCAN MODE 0x32 (the feeder, no page limit: continuous feeding) and
    // SCAN, with two sheets in the tray.
    bool StartBatch() {
        Device().LoadSheet(sheet_);
        Device().LoadSheet(sheet_);
        std::vector<BYTE> window = RoadWindow();
        BYTE setWindow[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, 52, 0};
        std::vector<BYTE> page32(24, 0);
        page32[4] = 0x32;
        page32[10] = 0x40;  // BATCH
        BYTE defineScanMode[6] = {0xD6, 0x10, 0, 0, 24, 0};
        BYTE scanCommand[6] = {0x1B, 0, 0, 0, 1, 0};
        BYTE list = 0;
        return write_(setWindow, window.data(), 52) == 0 &&
               write_(defineScanMode, page32.data(), 24) == 0 && write_(scanCommand, &list, 1) == 0;
    }
    // READ(10) in pieces of the maximum transfer until the page's short read; a sheet goes into
    // the tray for the page after. False when the page did not end as a page does.
    bool ReadPage() {
        Device().LoadSheet(sheet_);
        BYTE read[10] = {0x28,
                         0,
                         0,
                         0,
                         0,
                         0,
                         static_cast<BYTE>(kTransfer >> 16),
                         static_cast<BYTE>(kTransfer >> 8),
                         static_cast<BYTE>(kTransfer),
                         0};
        std::size_t bytes = 0;
        for (;;) {
            const int result = read_(read, buffer_.data(), kTransfer);
            benchmark::DoNotOptimize(buffer_.data());
            if (result == 0) {
                bytes += kTransfer;
                continue;
            }
            BYTE sense[VS_SENSE_DATA_LENGTH] = {};
            sense_(sense, sizeof sense);
            const DWORD missing = static_cast<DWORD>(sense[3]) << 24 |
                                  static_cast<DWORD>(sense[4]) << 16 |
                                  static_cast<DWORD>(sense[5]) << 8 | sense[6];
            bytes += kTransfer - std::min(missing, kTransfer);
            return (sense[2] & 0x20) != 0 && (sense[2] & 0x0F) == 0 && bytes == kRoadPageBytes;
        }
    }
    // OBJECT POSITION unload, which tears the batch down, and the tray emptied.
    void EndBatch() {
        BYTE unload[10] = {0x31};
        none_(unload, sizeof unload);
        Device().EmptyFeeder();
    }

private:
    static constexpr DWORD kTransfer = 1 << 20;
    static int WINAPI HostWrite(BYTE*, BYTE*, DWORD, void*) { return 0; }
    static int WINAPI HostRead(BYTE*, BYTE*, DWORD, void*) { return 0; }
    static int WINAPI HostNone(BYTE*, DWORD, void*) { return 0; }
    template <class Proc>
    Proc Bind(const char* name) {
        const FARPROC address = GetProcAddress(library_, name);
        return address == nullptr ? nullptr
                                  : reinterpret_cast<Proc>(reinterpret_cast<void*>(address));
    }

    LowLevelRoad() {
        const auto root = std::filesystem::temp_directory_path() / "tovex-bench-vspage";
        std::filesystem::create_directories(root);
        tovex::platform::SetRootFolder(root);
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER,
                            "Software\\Varkon Electronics Inc.\\QorVScan\\QorVSTarsin\\Filter", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        const DWORD on = 1;
        for (const char* name : {"CancelGamma", "CancelSRGB"})
            RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        RegCloseKey(key);
        if (!scanner_.PlugIn(0))
            return;
        const std::filesystem::path folder =
            std::filesystem::read_symlink("/proc/self/exe").parent_path();
        library_ = LoadLibraryA(tovex::platform::WindowsPath(folder / "QorVSTarsin.dll").c_str());
        if (library_ == nullptr)
            return;
        write_ = Bind<VSExecDataProc>("ExecWrite");
        read_ = Bind<VSExecDataProc>("ExecRead");
        none_ = Bind<VSExecNoneProc>("ExecNone");
        sense_ = Bind<VSGetSenseDataProc>("GetSenseData");
        const auto start = Bind<VSInformationProc>("SetDriverInformationEx");
        VSInformation record{};
        record.dwSize = sizeof record;
        record.ExecWriteCallback = &HostWrite;
        record.ExecReadCallback = &HostRead;
        record.ExecNoneCallback = &HostNone;
        record.pContext = this;
        record.dwMaximumTransfer = kTransfer;
        ready_ = write_ != nullptr && read_ != nullptr && none_ != nullptr && sense_ != nullptr &&
                 start != nullptr && start(&record) == 1;
    }

    // The clock jumps over every wait once all known threads wait; this thread is known.
    tovex::platform::AutoAdvancingClock clock_;
    tovex::sim::SimulatedScanner scanner_;
    tovex::sim::Sheet sheet_ = tovex::sim::Sheet::Chart(1, kA4Width, kA4Length);
    HMODULE library_ = nullptr;
    VSExecDataProc write_ = nullptr;
    VSExecDataProc read_ = nullptr;
    VSExecNoneProc none_ = nullptr;
    VSGetSenseDataProc sense_ = nullptr;
    std::vector<BYTE> buffer_ = std::vector<BYTE>(kTransfer);
    bool ready_ = false;
};

void LowLevelRoadGrey(benchmark::State& state) {
    // The yardstick before the library's threads start (the first run starts them).
    static const double copySeconds = MemcpySeconds(kRoadPageBytes);
    LowLevelRoad& road = LowLevelRoad::Instance();
    if (!road.Ready()) {
        state.SkipWithError("the library did not start over the simulated scanner");
        return;
    }
    if (!road.StartBatch() || !road.ReadPage()) {
        state.SkipWithError("the batch's first page failed");
        road.EndBatch();
        return;
    }
    bool failed = false;
    TimePages(state, kRoadPageBytes, copySeconds, [&] { failed = !road.ReadPage() || failed; });
    road.EndBatch();
    if (failed)
        state.SkipWithError("a page failed");
}

}  // namespace

BENCHMARK(GreyPassThrough)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ColourPassThrough)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GreyDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ColourDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LowLevelAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LowLevelRoadGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
