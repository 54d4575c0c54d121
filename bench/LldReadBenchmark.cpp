// Throughput of the low-level driver's scan road: an A4 page at 300 dpi read through the exports
// of KLDV3150.dll.org (loaded by name, as its callers load it) from a simulated scanner in this
// process: SetScanParameter, StartScanEx, ReadScan or DuplexReadScan, StopScanEx (64 lines a
// call; the simplex feeder page also a line a call, as the virtual scanner reads). Transfers have
// no delay, the platform clock jumps over every wait (the mechanics cost nothing), and one page is
// read untimed first; the pages timed are the steady ones after it. The simulator renders each
// sheet fed anew, inside its bulk transfers: that time is the simulated device's, counted on its
// side. Each reports its time per page against one memcpy of the
// page's bytes (PageTiming.h), the reads alone against the same memcpy (read_ratio_to_memcpy), and
// both with the simulated device's own time taken out (driver_ratio_to_memcpy,
// driver_read_ratio_to_memcpy: the driver's share) beside the device's (simulator_ratio_to_memcpy),
// and the page's set-up, start and stop alone (around_ratio_to_memcpy); and the USB transfers of
// a page (transfers_per_page, bulk_transfers_per_page: the untimed page's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "KLDV3150.h"
#include "LLDRecords.h"
#include "PageTiming.h"
#include "SimulatedScanner.h"
#include "tovex/root.h"
#include "tovex/wait_testing.h"
#include "windows.h"

namespace {

constexpr std::uint16_t kA4Width = 9921;    // 8.27 inches in 1/1200
constexpr std::uint16_t kA4Length = 14031;  // 11.69 inches
constexpr unsigned kDpi = 300;
constexpr std::uint32_t kLinesPerCall = 64;

// The library with a scanner, initialised once for every benchmark.
class Bench {
public:
    static Bench& Instance() {
        static Bench bench;
        return bench;
    }
    template <class Proc>
    Proc Bind(const char* name) {
        return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(library_, name)));
    }
    tovex::sim::ScannerController& Device() { return scanner_.Controller(); }

    // The exports a page calls, looked up once: a caller binds them when it loads the library,
    // and a look-up per call would count the loader's work as the driver's.
    struct Exports {
        kldv3150::RecordProc setScanParameter;
        kldv3150::RecordProc startScanEx;
        kldv3150::RecordProc getDataStatus;
        kldv3150::RecordProc getScannerStatus;
        kldv3150::RecordProc stopScanEx;
        int(WINAPI* readScan)(int, BYTE*, int);
        int(WINAPI* duplexReadScan)(int, BYTE*, int, BYTE*);
    };
    const Exports& Calls() const { return exports_; }
    const tovex::sim::Sheet& Sheet() const { return sheet_; }

private:
    Bench() {
        const auto root = std::filesystem::temp_directory_path() / "tovex-bench-lldread";
        std::filesystem::create_directories(root);
        tovex::platform::SetRootFolder(root);
        scanner_.PlugIn(0);
        library_ = LoadLibraryA(kldv3150::kLibraryName);
        Bind<kldv3150::FindScannerExProc>("FindScannerEx")("\\\\.\\usbscan0");
        Bind<kldv3150::NoArgumentProc>("InitializeDriver")();
        Bind<kldv3150::NoArgumentProc>("InitializeScanner")();
        exports_ = {Bind<kldv3150::RecordProc>("SetScanParameter"),
                    Bind<kldv3150::RecordProc>("StartScanEx"),
                    Bind<kldv3150::RecordProc>("GetDataStatus"),
                    Bind<kldv3150::RecordProc>("GetScannerStatus"),
                    Bind<kldv3150::RecordProc>("StopScanEx"),
                    Bind<int(WINAPI*)(int, BYTE*, int)>("ReadScan"),
                    Bind<int(WINAPI*)(int, BYTE*, int, BYTE*)>("DuplexReadScan")};
    }
    // The clock jumps over every wait once all known threads wait; this thread is known.
    tovex::platform::AutoAdvancingClock clock_;
    tovex::sim::SimulatedScanner scanner_;
    HMODULE library_ = nullptr;
    Exports exports_{};
    tovex::sim::Sheet sheet_ = tovex::sim::Sheet::Chart(1, kA4Width, kA4Length);
};

// The seconds of a run's pages: the reads, the simulated device's part of them, and the page's
// set-up, start and stop (SetScanParameter, StartScanEx, StopScanEx).
struct PageSeconds {
    double read = 0;
    double readDevice = 0;
    double around = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One page; false when an export failed.
bool ReadPage(Bench& bench, unsigned source, unsigned bits, std::uint32_t linesPerCall,
              std::vector<BYTE>& buffer, std::vector<BYTE>& back, PageSeconds& times) {
    const Bench::Exports& calls = bench.Calls();
    tovex::lld::LLDScanParam param;
    param.xResolution = param.yResolution = kDpi;
    param.width = kA4Width;
    param.length = source == 3 ? 0 : kA4Length;  // the duplex page to the sheet's end
    param.source = static_cast<std::uint8_t>(source);
    param.bitsPerPixel = static_cast<std::uint8_t>(bits);
    param.scanMode = bits == 8 ? 2 : 0;  // 1 bit: line art
    BYTE record[tovex::lld::LLDScanParam::kSize] = {};
    param.Write(record);
    BYTE direction[2] = {0, 0};
    if (source != 0)
        bench.Device().LoadSheet(bench.Sheet());
    const auto setUpStart = std::chrono::steady_clock::now();
    if (!calls.setScanParameter(record) || !calls.startScanEx(direction))
        return false;
    times.around += SecondsSince(setUpStart);
    BYTE statusRecord[tovex::lld::LLDDataStatus::kSize] = {};
    calls.getDataStatus(statusRecord);
    const auto size = tovex::lld::LLDDataStatus::Read(statusRecord);
    const auto status = [&] {
        BYTE value = 0;
        calls.getScannerStatus(&value);
        return value;
    };
    const std::uint32_t lineBytes = source != 3 ? size.bytesPerLine : size.bytesPerLine / 2;
    buffer.resize(std::size_t{lineBytes} * linesPerCall);
    back.resize(buffer.size());
    const double deviceBefore = bench.Device().BusySeconds();
    const auto readStart = std::chrono::steady_clock::now();
    for (std::uint32_t line = 0; line < size.lines; line += linesPerCall) {
        const int length = static_cast<int>(std::min(linesPerCall, size.lines - line) * lineBytes);
        const int result = source != 3
                               ? calls.readScan(0, buffer.data(), length)
                               : calls.duplexReadScan(0, buffer.data(), length, back.data());
        benchmark::DoNotOptimize(buffer.data());
        if (result == 0)
            return false;
        if (status() == 112)
            break;
    }
    times.read += SecondsSince(readStart);
    times.readDevice += bench.Device().BusySeconds() - deviceBefore;
    const auto stopStart = std::chrono::steady_clock::now();
    const bool stopped = calls.stopScanEx(direction) == 1;
    times.around += SecondsSince(stopStart);
    return stopped;
}

void ReadPages(benchmark::State& state, unsigned source, unsigned bits,
               std::uint32_t linesPerCall = kLinesPerCall) {
    Bench& bench = Bench::Instance();
    std::vector<BYTE> buffer;
    std::vector<BYTE> back;
    // An untimed page: the buffers reach their size. Its traffic gives the USB transfers a page
    // takes, every one a request through the USB stand-in.
    PageSeconds times;
    bench.Device().ClearTraffic();
    if (!ReadPage(bench, source, bits, linesPerCall, buffer, back, times)) {
        state.SkipWithError("the scan failed");
        return;
    }
    const std::vector<tovex::sim::Transfer> traffic = bench.Device().Traffic();
    const auto bulk = std::count_if(traffic.begin(), traffic.end(), [](const auto& transfer) {
        return transfer.kind == tovex::sim::TransferKind::BulkIn ||
               transfer.kind == tovex::sim::TransferKind::BulkOut;
    });
    bench.Device().ClearTraffic();
    const std::size_t pixels = std::size_t{kA4Width} * kDpi / 1200;
    const std::size_t lines = std::size_t{kA4Length} * kDpi / 1200;
    const std::size_t pageBytes = (pixels * bits + 7) / 8 * lines * (source != 3 ? 1 : 2);
    bool failed = false;
    times = {};
    const double copySeconds = MemcpySeconds(pageBytes);
    const double deviceBefore = bench.Device().BusySeconds();
    const auto start = std::chrono::steady_clock::now();
    TimePages(state, pageBytes, copySeconds, [&] {
        failed = !ReadPage(bench, source, bits, linesPerCall, buffer, back, times) || failed;
    });
    const double seconds = SecondsSince(start);
    const double deviceSeconds = bench.Device().BusySeconds() - deviceBefore;
    if (failed)
        state.SkipWithError("a scan failed");
    if (state.iterations() == 0 || copySeconds <= 0)
        return;
    const double pages = static_cast<double>(state.iterations());
    // The reads alone (ReadScan or DuplexReadScan), without set-up, start and stop; and the
    // driver's share of each: the time less what the simulated device spent answering.
    state.counters["read_ratio_to_memcpy"] = times.read / pages / copySeconds;
    state.counters["driver_ratio_to_memcpy"] = (seconds - deviceSeconds) / pages / copySeconds;
    state.counters["driver_read_ratio_to_memcpy"] =
        (times.read - times.readDevice) / pages / copySeconds;
    // What every page costs whatever its size: set-up, start and stop (their transfers and
    // moves), device time included.
    state.counters["around_ratio_to_memcpy"] = times.around / pages / copySeconds;
    state.counters["simulator_ratio_to_memcpy"] = deviceSeconds / pages / copySeconds;
    state.counters["transfers_per_page"] = static_cast<double>(traffic.size());
    state.counters["bulk_transfers_per_page"] = static_cast<double>(bulk);
}

void FlatbedColour(benchmark::State& state) {
    ReadPages(state, 0, 24);
}
void FlatbedGrey(benchmark::State& state) {
    ReadPages(state, 0, 8);
}
// A simplex feeder page, read as many lines a call as the argument says (1: a line a call, as
// the virtual scanner reads).
void FeederGrey(benchmark::State& state) {
    ReadPages(state, 1, 8, static_cast<std::uint32_t>(state.range(0)));
}
void DuplexColour(benchmark::State& state) {
    ReadPages(state, 3, 24);
}
void DuplexGrey(benchmark::State& state) {
    ReadPages(state, 3, 8);
}
void DuplexBilevel(benchmark::State& state) {
    ReadPages(state, 3, 1);
}

BENCHMARK(FlatbedColour)->Unit(benchmark::kMillisecond);
BENCHMARK(FlatbedGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(FeederGrey)->Arg(64)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DuplexColour)->Unit(benchmark::kMillisecond);
BENCHMARK(DuplexGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(DuplexBilevel)->Unit(benchmark::kMillisecond);

}  // namespace
