// Throughput of the page road as the application reads it: one A4 page at 300 dpi put as the scan
// thread puts it (window start, the forwarded image tags, data messages of whole lines up to
// 64 KiB, window done, next page) into the scan queue by a thread of its own, through the fix-up
// chain and the custom filter stage (the kit's pass-through, on its own thread, into m_qExtra)
// and read from m_qExtra. A grey page sent black-is-zero is inverted on its way; a colour page
// passes every layer unchanged. The QueueOnly forms put and read the scan queue on one thread,
// without the stage. Each reports its time per page against one memcpy of the page
// (PageTiming.h).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "PageLines.h"
#include "PageTiming.h"
#include "driverbase/SDKDriverBaseC.h"
#include "fixup/SDKWriteDataQueueC.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgDataPool.h"
#include "messages/SDKMsgTagC.h"

namespace {

constexpr LONG kWidth = 2480;
constexpr LONG kLength = 3508;
constexpr DWORD kMessageBytes = 0x10000;
// The scan queue's byte budget of the models (capability 11001).
constexpr DWORD kScanBudget = 2u << 20;

struct PageKind {
    LONG samplesPerPixel;
    LONG photometric;
};

void PutPage(SDKQueueC& queue, const PageKind& kind, const std::vector<BYTE>& line) {
    queue.PutBuffer(new SDKMsgWindowStartC(1));
    queue.PutBuffer(new SDKMsgTagLongC(277, kind.samplesPerPixel));
    queue.PutBuffer(new SDKMsgTagLongC(258, 8));
    queue.PutBuffer(new SDKMsgTagLongC(259, 1));
    queue.PutBuffer(new SDKMsgTagLongC(262, kind.photometric));
    queue.PutBuffer(new SDKMsgTagLongC(256, kWidth));
    queue.PutBuffer(new SDKMsgTagLongC(257, kLength));
    PutPageLines(queue, line, kLength, kMessageBytes);
    queue.PutBuffer(new SDKMsgWindowDoneC());
}

// Reads up to the window done (and, with `nextPage`, the next-page message after it); answers
// the data bytes read.
std::size_t ReadPage(SDKQueueC& queue, bool nextPage) {
    std::size_t bytes = 0;
    bool windowDone = false;
    for (;;) {
        std::unique_ptr<SDKMsgC> message(queue.GetBuffer(0, nullptr, 0));
        if (!message) {
            return bytes;
        }
        const LONG type = message->GetType();
        if (type == SDK_MSG_DATA) {
            bytes += static_cast<SDKMsgDataBaseC*>(message.get())->GetSize();
        }
        windowDone = windowDone || type == SDK_MSG_WINDOW_DONE;
        if ((windowDone && !nextPage) || type == SDK_MSG_NEXTPAGE || type == SDK_MSG_SCAN_DONE) {
            return bytes;
        }
    }
}

std::vector<BYTE> LineOf(const PageKind& kind) {
    std::vector<BYTE> line(static_cast<std::size_t>(kWidth * kind.samplesPerPixel));
    for (std::size_t index = 0; index < line.size(); ++index) {
        line[index] = static_cast<BYTE>(index * 7);
    }
    return line;
}

// A driver with the kit's stages, wired as a page set-up wires the custom filter stage.
class StageBenchDriver : public SDKDriverBaseC {
public:
    StageBenchDriver() {
        m_Batch.m_qScan.SetMaxBytes(kScanBudget);
        m_Batch.m_qScan.SetMaxPagesAhead(0);
        m_Batch.m_pqExtraGet = &m_Batch.m_qScan;
        m_Batch.m_pqExtraPut = &m_Batch.m_qExtra;
        SDKMsgDataPool::SetLimit(kScanBudget);
    }
    const SDKCapabilityPair* GetCapabilityTable() override {
        static const SDKCapabilityPair table[] = {{-1, 150}, {0, 0}};
        return table;
    }
    LONG ReservedPureOperation(LONG_PTR, LONG_PTR) override { return 0; }
    bool HasImprinterSwitch() override { return false; }
    SDKQueueC& ScanSide() { return m_Batch.m_qScan; }
    SDKQueueC& Extra() { return m_Batch.m_qExtra; }
};

void StagedPage(benchmark::State& state, PageKind kind) {
    StageBenchDriver driver;
    const std::vector<BYTE> line = LineOf(kind);
    const std::size_t pageBytes = line.size() * static_cast<std::size_t>(kLength);
    const double copySeconds = MemcpySeconds(pageBytes);
    std::atomic<bool> stop{false};
    std::thread scanThread([&] {
        while (!stop) {
            PutPage(driver.ScanSide(), kind, line);
            driver.ScanSide().PutBuffer(new SDKMsgNextPageC());
        }
        driver.ScanSide().PutBuffer(new SDKMsgScanDoneC());
    });
    std::thread stage([&] { driver.CustomFilterPages(); });
    TimePages(state, pageBytes, copySeconds,
              [&] { benchmark::DoNotOptimize(ReadPage(driver.Extra(), true)); });
    stop = true;
    for (;;) {
        std::unique_ptr<SDKMsgC> message(driver.Extra().GetBuffer(0, nullptr, 0));
        if (!message || message->GetType() == SDK_MSG_SCAN_DONE) {
            break;
        }
    }
    scanThread.join();
    stage.join();
}

void QueueOnlyPage(benchmark::State& state, PageKind kind) {
    SDKWriteDataQueueC queue;
    queue.SetMaxBytes(0x7FFFFFFF);
    queue.SetMaxPagesAhead(0);
    const std::vector<BYTE> line = LineOf(kind);
    TimePages(state, line.size() * static_cast<std::size_t>(kLength), [&] {
        PutPage(queue, kind, line);
        benchmark::DoNotOptimize(ReadPage(queue, false));
        queue.FinishedWindow();
    });
}

void GreyPage(benchmark::State& state) {
    StagedPage(state, {1, 1});
}
void ColourPage(benchmark::State& state) {
    StagedPage(state, {3, 2});
}
void GreyPageQueueOnly(benchmark::State& state) {
    QueueOnlyPage(state, {1, 1});
}
void ColourPageQueueOnly(benchmark::State& state) {
    QueueOnlyPage(state, {3, 2});
}

}  // namespace

BENCHMARK(GreyPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ColourPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GreyPageQueueOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ColourPageQueueOnly)->Unit(benchmark::kMillisecond);
