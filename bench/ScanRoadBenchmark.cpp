// Throughput of the whole scan road as an application sees it: duplex A4 sheets at 300 dpi, grey
// and colour, from a simulated scanner, through the low-level driver and its wrapper, the
// virtual scanner's threads and pipeline, the maker's driver's reads and fix-up chain, and the
// ISIS page protocol of the driver library (Tovex.pxn, loaded from the machine the install step
// lays out, as the host program loads it). One iteration is one batch of kSheetsPerBatch sheets:
// the batch's start, every page's start page, data reads of 0xFFFF bytes until the end of the
// window and the question for the next page, and the batch's end; one batch runs untimed first.
//
// Two roads, one at a time in the process (a benchmark of the other road closes the one before):
// - DuplexGrey, DuplexColour: the simulated scanner plugged into this process. Transfers have no
//   delay and the platform clock jumps over every wait (the mechanics cost nothing). The
//   sheets' sides are rendered before timing (RenderedSide); what the scans still ask of the
//   chart itself is counted (unrendered_pixels_per_page).
// - DuplexGreyScannerDevice, DuplexColourScannerDevice: `ScannerDevice --full-speed` in a
//   process of its own (DeviceProcess.h) on a port of its own in the run's own runtime folder,
//   every transfer through the device server's socket. That process runs on real time (its
//   carriage and paper move as they take), so this process does too. Its sheets are refed
//   chart sheets, whose pages it renders once (in the untimed batch) and keeps.
//
// Counters (per page): ratio_to_memcpy (PageTiming.h, the memcpy measured before the driver
// starts its threads), process_cpu_ms (every thread's processor time of this process),
// ms_per_page, and usb_share: the time per page divided by the page's transfer time at the
// device's data rate of 15,000 KB/s (1 KB = 1,000 bytes). In this process also
// simulator_ratio_to_memcpy (the simulated device's own work inside its transfers: its paper
// path, lamp and sensors over the rendered sides) and driver_ratio_to_memcpy (the rest: the
// host's share); with ScannerDevice the device's share cannot be told apart inside this
// process's time, and device_cpu_ms gives the device process's processor time instead (user and
// system, /proc/PID/stat).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "DeviceProcess.h"
#include "DriverSettings.h"
#include "InstallFolders.h"
#include "Installer.h"
#include "IsisDefinitions.h"
#include "IsisDriver.h"
#include "IsisHandleBlock.h"
#include "PageTiming.h"
#include "SimulatedScanner.h"
#include "TagAccess.h"
#include "TagNames.h"
#include "tovex/root.h"
#include "tovex/wait_testing.h"

namespace {

constexpr double kA4Width = 9921;    // 8.27 inches in 1/1200
constexpr double kA4Length = 14031;  // 11.69 inches
constexpr LONG kDpi = 300;
constexpr unsigned kSheetsPerBatch = 3;
constexpr unsigned kPagesPerBatch = 2 * kSheetsPerBatch;
// The device's own data rate, bytes a second.
constexpr double kDeviceBytesPerSecond = 15000.0 * 1000.0;
constexpr WORD kReadBlock = 0xFFFF;
constexpr LONG kAskFeeder = 1;
constexpr LONG kPageLoaded = 2;

// A page of `samples` 8-bit samples a pixel, as the driver announces A4 at 300 dpi (the tags
// give the size of each page; this one sizes the yardstick).
std::size_t PageBytes(unsigned samples) {
    const std::size_t width = static_cast<std::size_t>(kA4Width * kDpi / 1200);
    const std::size_t length = static_cast<std::size_t>(kA4Length * kDpi / 1200);
    return width * length * samples;
}

// The image tags the application's module hears for the page in progress.
struct PageTags {
    LONG width = 0;
    LONG length = 0;
    LONG bits = 0;
    LONG samples = 1;
};

LONG ReceivePageTags(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    auto* tags = static_cast<PageTags*>(handle);
    if ((message & 0xFFFF) == PIX_TAG_SET_LONG) {
        switch (IsisTagOf(parameter1)) {
            case 256:
                tags->width = static_cast<LONG>(parameter2);
                break;
            case 257:
                tags->length = static_cast<LONG>(parameter2);
                break;
            case 258:
                tags->bits = static_cast<LONG>(parameter2);
                break;
            case 277:
                tags->samples = static_cast<LONG>(parameter2);
                break;
            default:
                break;
        }
    }
    return 0;
}

// A side of a sheet rendered before any timing: the pixels of the 300 dpi grid a scan asks for
// are looked up, so that the simulated device's time is its paper path and not the chart's
// drawing. Any other grid, and the pixels off the sheet, are the side's own (counted in
// Misses()).
class RenderedSide final : public tovex::sim::SheetImage {
public:
    RenderedSide(std::shared_ptr<const tovex::sim::SheetImage> side, double width, double length)
        : side_(std::move(side)),
          width_(static_cast<std::size_t>(width * kDpi / 1200) + 1),
          length_(static_cast<std::size_t>(length * kDpi / 1200) + 1),
          pixels_(width_ * length_) {
        for (std::size_t y = 0; y < length_; ++y) {
            for (std::size_t x = 0; x < width_; ++x) {
                pixels_[y * width_ + x] = side_->Pixel(static_cast<std::int64_t>(x),
                                                       static_cast<std::int64_t>(y), kDpi, kDpi);
            }
        }
    }
    tovex::sim::Colour16 Pixel(std::int64_t x, std::int64_t y, unsigned xDpi,
                               unsigned yDpi) const override {
        if (xDpi == kDpi && yDpi == kDpi && x >= 0 && y >= 0 &&
            static_cast<std::size_t>(x) < width_ && static_cast<std::size_t>(y) < length_) {
            return pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
        }
        misses_.fetch_add(1, std::memory_order_relaxed);
        return side_->Pixel(x, y, xDpi, yDpi);
    }
    std::uint64_t Misses() const { return misses_.load(std::memory_order_relaxed); }

private:
    std::shared_ptr<const tovex::sim::SheetImage> side_;
    std::size_t width_;
    std::size_t length_;
    std::vector<tovex::sim::Colour16> pixels_;
    // Written by the simulated device's transfers (any thread), read by the benchmark's thread.
    mutable std::atomic<std::uint64_t> misses_{0};
};

// Chart 1 in A4, both sides rendered.
tovex::sim::Sheet RenderedChart() {
    tovex::sim::Sheet sheet = tovex::sim::Sheet::Chart(1, kA4Width, kA4Length);
    sheet.front = std::make_shared<RenderedSide>(sheet.front, kA4Width, kA4Length);
    sheet.back = std::make_shared<RenderedSide>(sheet.back, kA4Width, kA4Length);
    return sheet;
}

// Where the simulated scanner runs.
enum class Transport {
    InProcess,      // plugged into this process
    ScannerDevice,  // ScannerDevice in a process of its own
};

// The port ScannerDevice serves: one no in-process road uses, in the run's own runtime folder.
constexpr unsigned kDevicePort = 7;
// The chart sheet ScannerDevice is given again for every sheet of a batch.
constexpr unsigned kDeviceChart = 1;

// The machine with the driver set installed, the scanner plugged in, the driver opened and
// started once for the benchmarks of one transport. A failure on the way is kept as its text,
// and every benchmark of that transport then ends with it.
class Road {
public:
    // The road of `transport`; the road of the other one is closed first (one driver library
    // and one platform clock mode a process).
    static Road& Instance(Transport transport) {
        std::unique_ptr<Road>& road = Slot();
        if (road && road->transport_ != transport)
            road.reset();
        if (!road)
            road.reset(new Road(transport));
        return *road;
    }
    // Closes the road, before the program returns from main: the process's exit destroys the
    // driver library's own objects before those of the program made before it was loaded.
    static void Close() { Slot().reset(); }
    // The driver closes before its scanner and its machine go.
    ~Road() {
        driver_.reset();
        scanner_.reset();
        device_.reset();
        std::error_code error;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, error);
    }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    const std::string& Failure() const { return failure_; }
    double CopySeconds(unsigned samples) const { return samples == 3 ? colourCopy_ : greyCopy_; }
    // The scanner in this process; nothing with ScannerDevice.
    tovex::sim::SimulatedScanner* Scanner() { return scanner_.get(); }
    // ScannerDevice; nothing in this process.
    DeviceProcess* Device() { return device_.get(); }
    // The pixels the scans asked for that were not rendered beforehand (in this process).
    std::uint64_t SheetMisses() const {
        return static_cast<const RenderedSide&>(*sheet_.front).Misses() +
               static_cast<const RenderedSide&>(*sheet_.back).Misses();
    }
    IsisDriver& Driver() { return *driver_; }

    // Puts the batch's sheets into the feeder; false, with the failure kept, when the device
    // does not take them.
    bool LoadBatch() {
        for (unsigned sheet = 0; sheet < kSheetsPerBatch; ++sheet) {
            if (scanner_) {
                scanner_->Controller().LoadSheet(sheet_);
            } else if (!device_->Obey("refeed " + std::to_string(kDeviceChart))) {
                failure_ = "ScannerDevice did not take a sheet";
                return false;
            }
        }
        return true;
    }

    // Sets the scan's tags by name; false, with the failure kept, when the driver refuses one.
    bool Configure(unsigned samples) {
        try {
            TagAccess tags(*driver_);
            const std::pair<const char*, std::string> settings[] = {
                {"ScanType", "4"},
                {"PageSize", "A4 - 210 x 297 mm"},
                {"XResolution", std::to_string(kDpi)},
                {"YResolution", std::to_string(kDpi)},
                {"SamplesPerPixel", std::to_string(samples)},
                {"BitsPerSample", "8"}};
            for (const auto& [name, value] : settings) {
                const std::optional<WORD> tag = TagIdOf(name);
                if (!tag)
                    throw DriverError(std::string("no tag named ") + name);
                tags.SetFromText(*tag, value);
            }
        } catch (const std::exception& error) {
            failure_ = error.what();
            return false;
        }
        return true;
    }

private:
    static std::unique_ptr<Road>& Slot() {
        static std::unique_ptr<Road> road;
        return road;
    }

    explicit Road(Transport transport) : transport_(transport) {
        // The yardstick before any thread of the driver runs.
        greyCopy_ = MemcpySeconds(PageBytes(1));
        colourCopy_ = MemcpySeconds(PageBytes(3));
        try {
            // A machine of this run's own (root and runtime folder), so that runs at the same
            // time share nothing.
            std::string pattern =
                (std::filesystem::temp_directory_path() / "tovex-bench-scanroad-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("cannot make " + pattern);
            folder_ = pattern;
            std::filesystem::create_directories(folder_ / "root");
            std::filesystem::create_directories(folder_ / "runtime");
            std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
            tovex::platform::SetRootFolder(folder_ / "root");
            tovex::platform::SetRuntimeFolder(folder_ / "runtime");
            const tovex::installer::InstallReport report =
                tovex::installer::Install(ProgramFolder());
            if (!report.Succeeded())
                throw std::runtime_error("the install step failed: " + report.error);
            if (transport_ == Transport::InProcess) {
                // The clock jumps over every wait once all known threads wait; this thread is
                // known.
                clock_ = std::make_unique<tovex::platform::AutoAdvancingClock>();
                sheet_ = RenderedChart();
                scanner_ = std::make_unique<tovex::sim::SimulatedScanner>();
                if (!scanner_->PlugIn(0))
                    throw std::runtime_error("the simulated scanner could not be plugged in");
            } else {
                device_ = std::make_unique<DeviceProcess>(
                    ProgramFolder() / "ScannerDevice",
                    std::vector<std::string>{"--port", std::to_string(kDevicePort), "--chart",
                                             std::to_string(kDeviceChart), "--full-speed"});
            }
            driver_ =
                std::make_unique<IsisDriver>(tovex::installer::InstalledDriverLibrary("Tovex.pxn"));
            if (!WriteDriverConfiguration(driver_->BaseName(), "Varkon Tovex", "STI - 0000"))
                throw std::runtime_error("cannot write the driver's configuration");
            driver_->Open();
            driver_->Start();
        } catch (const std::exception& error) {
            failure_ = error.what();
        }
    }
    static std::filesystem::path ProgramFolder() {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    }

    Transport transport_;
    std::filesystem::path folder_;
    double greyCopy_ = 0;
    double colourCopy_ = 0;
    // Made first and gone last: every thread of the road runs on it.
    std::unique_ptr<tovex::platform::AutoAdvancingClock> clock_;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner_;
    std::unique_ptr<DeviceProcess> device_;
    std::unique_ptr<IsisDriver> driver_;
    // Chart 1 in A4, rendered (in this process only).
    tovex::sim::Sheet sheet_;
    std::string failure_;
};

// One batch of kSheetsPerBatch sheets as an application scans it; false, with the failure in
// `failure`, when a message fails or a page does not come whole.
bool ScanBatch(Road& road, unsigned samples, std::vector<BYTE>& block, std::string& failure) {
    if (!road.LoadBatch()) {
        failure = road.Failure();
        return false;
    }
    IsisDriver& driver = road.Driver();
    PageTags tags;
    IsisModuleLink link = {&ReceivePageTags, 0, &tags, 0};
    if (driver.Send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&link), 0) != 0) {
        failure = "the driver refused the application's module";
        return false;
    }
    unsigned pages = 0;
    for (;;) {
        tags = PageTags{};
        LONG result = driver.Send(PIX_DRV_SPAGE, 0, 0);
        if (result < 0) {
            failure = "page " + std::to_string(pages + 1) + ": " + driver.ErrorText(result);
            break;
        }
        std::size_t bytes = 0;
        while ((result = driver.Send(PIX_DRV_DATA, kReadBlock,
                                     reinterpret_cast<LONG_PTR>(block.data()))) > 0) {
            bytes += static_cast<std::size_t>(result);
            benchmark::DoNotOptimize(block.data());
        }
        if (IsisCodeOf(result) != PIX_ERR_ENDZONE) {
            failure = "page " + std::to_string(pages + 1) + ": " + driver.ErrorText(result);
            break;
        }
        const std::size_t expected =
            static_cast<std::size_t>(tags.width) * static_cast<std::size_t>(tags.length) * samples;
        if (tags.bits != 8 || tags.samples != static_cast<LONG>(samples) || expected == 0 ||
            bytes != expected) {
            failure = "page " + std::to_string(pages + 1) + " came with " + std::to_string(bytes) +
                      " bytes for " + std::to_string(tags.width) + " x " +
                      std::to_string(tags.length) + " pixels";
            break;
        }
        ++pages;
        LONG answer = 0;
        result = driver.Send(PIX_DRV_STACK, kAskFeeder, reinterpret_cast<LONG_PTR>(&answer));
        if (result < 0) {
            failure = "asking for the next page: " + driver.ErrorText(result);
            break;
        }
        if (answer != kPageLoaded)
            break;
    }
    driver.Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
    driver.Send(PIX_DRV_SETNEXT, 0, 0);
    if (failure.empty() && pages != kPagesPerBatch)
        failure = "the batch gave " + std::to_string(pages) + " pages";
    return failure.empty();
}

void DuplexA4(benchmark::State& state, Transport transport, unsigned samples) {
    Road& road = Road::Instance(transport);
    if (!road.Failure().empty() || !road.Configure(samples)) {
        state.SkipWithError(road.Failure().c_str());
        return;
    }
    std::vector<BYTE> block(kReadBlock);
    std::string failure;
    // One batch untimed: every buffer of the road has grown to its size, and the pages
    // ScannerDevice renders are kept.
    if (!ScanBatch(road, samples, block, failure)) {
        state.SkipWithError(failure.c_str());
        return;
    }
    tovex::sim::SimulatedScanner* scanner = road.Scanner();
    DeviceProcess* device = road.Device();
    const std::size_t pageBytes = PageBytes(samples);
    const double simulatorBefore = scanner ? scanner->Controller().BusySeconds() : 0;
    const std::uint64_t missesBefore = scanner ? road.SheetMisses() : 0;
    const std::optional<double> deviceCpuBefore =
        device ? device->CpuSeconds() : std::optional<double>();
    const auto start = std::chrono::steady_clock::now();
    TimePages(state, pageBytes * kPagesPerBatch, road.CopySeconds(samples) * kPagesPerBatch, [&] {
        if (failure.empty())
            ScanBatch(road, samples, block, failure);
    });
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double pages = static_cast<double>(state.iterations()) * kPagesPerBatch;
    if (pages == 0)
        return;
    const double perPage = seconds / pages;
    const double copy = road.CopySeconds(samples);
    if (scanner) {
        const double simulatorPerPage =
            (scanner->Controller().BusySeconds() - simulatorBefore) / pages;
        state.counters["simulator_ratio_to_memcpy"] = simulatorPerPage / copy;
        state.counters["driver_ratio_to_memcpy"] = (perPage - simulatorPerPage) / copy;
        state.counters["unrendered_pixels_per_page"] =
            static_cast<double>(road.SheetMisses() - missesBefore) / pages;
    }
    if (device) {
        const std::optional<double> deviceCpuAfter = device->CpuSeconds();
        if (deviceCpuBefore && deviceCpuAfter)
            state.counters["device_cpu_ms"] = 1000.0 * (*deviceCpuAfter - *deviceCpuBefore) / pages;
    }
    state.counters["usb_share"] =
        perPage / (static_cast<double>(pageBytes) / kDeviceBytesPerSecond);
    state.counters["ms_per_page"] = 1000.0 * perPage;
    // TimePages counts the processor time of an iteration, a whole batch.
    if (state.counters.count("process_cpu_ms") != 0) {
        state.counters["process_cpu_ms"] =
            static_cast<double>(state.counters["process_cpu_ms"]) / kPagesPerBatch;
    }
}

void DuplexGrey(benchmark::State& state) {
    DuplexA4(state, Transport::InProcess, 1);
}
void DuplexColour(benchmark::State& state) {
    DuplexA4(state, Transport::InProcess, 3);
}
void DuplexGreyScannerDevice(benchmark::State& state) {
    DuplexA4(state, Transport::ScannerDevice, 1);
}
void DuplexColourScannerDevice(benchmark::State& state) {
    DuplexA4(state, Transport::ScannerDevice, 3);
}

BENCHMARK(DuplexGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DuplexColour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DuplexGreyScannerDevice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DuplexColourScannerDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Road::Close();
    return 0;
}
