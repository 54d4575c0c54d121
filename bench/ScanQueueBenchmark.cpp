// Throughput of the scan queue as a whole: one A4 page at 300 dpi put as the scan thread puts it
// (window start, the forwarded image tags, data messages of whole lines up to 64 KiB, window
// done) and read from the top of the fix-up chain as the application's side reads it. A grey
// page sent black-is-zero is inverted on its way; a colour page passes every layer unchanged.
// Each reports its time per page against one memcpy of the page (PageTiming.h).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "PageTiming.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "fixup/SDKWriteDataQueueC.h"

namespace {

constexpr LONG kWidth = 2480;
constexpr LONG kLength = 3508;
constexpr DWORD kMessageBytes = 0x10000;

struct PageKind {
    LONG samplesPerPixel;
    LONG photometric;
};

void PutPage(SDKWriteDataQueueC& queue, const PageKind& kind, const std::vector<BYTE>& line) {
    queue.PutBuffer(new SDKMsgWindowStartC(1));
    queue.PutBuffer(new SDKMsgTagLongC(277, kind.samplesPerPixel));
    queue.PutBuffer(new SDKMsgTagLongC(258, 8));
    queue.PutBuffer(new SDKMsgTagLongC(259, 1));
    queue.PutBuffer(new SDKMsgTagLongC(262, kind.photometric));
    queue.PutBuffer(new SDKMsgTagLongC(256, kWidth));
    queue.PutBuffer(new SDKMsgTagLongC(257, kLength));
    const auto lineBytes = static_cast<DWORD>(line.size());
    const LONG linesPerMessage = static_cast<LONG>(kMessageBytes / lineBytes);
    for (LONG first = 0; first < kLength; first += linesPerMessage) {
        const LONG lines = std::min(linesPerMessage, kLength - first);
        SDKMsgDataVarC* data = SDKMsgDataVarC::Create(lineBytes * static_cast<DWORD>(lines));
        for (LONG index = 0; index < lines; ++index) {
            std::memcpy(data->GetPtr() + static_cast<std::size_t>(index) * lineBytes, line.data(),
                        lineBytes);
        }
        queue.PutBuffer(data);
    }
    queue.PutBuffer(new SDKMsgWindowDoneC());
}

// Reads up to the window done; answers the data bytes read.
std::size_t ReadPage(SDKWriteDataQueueC& queue) {
    std::size_t bytes = 0;
    for (;;) {
        std::unique_ptr<SDKMsgC> message(queue.GetBuffer(1, nullptr, 0));
        if (!message || message->GetType() == SDK_MSG_WINDOW_DONE) {
            queue.FinishedWindow();
            return bytes;
        }
        if (message->GetType() == SDK_MSG_DATA) {
            bytes += static_cast<SDKMsgDataBaseC*>(message.get())->GetSize();
        }
    }
}

void OnePage(benchmark::State& state, PageKind kind) {
    SDKWriteDataQueueC queue;
    queue.SetMaxBytes(0x7FFFFFFF);
    queue.SetMaxPagesAhead(0);
    std::vector<BYTE> line(static_cast<std::size_t>(kWidth * kind.samplesPerPixel));
    for (std::size_t index = 0; index < line.size(); ++index) {
        line[index] = static_cast<BYTE>(index * 7);
    }
    TimePages(state, line.size() * static_cast<std::size_t>(kLength), [&] {
        PutPage(queue, kind, line);
        benchmark::DoNotOptimize(ReadPage(queue));
    });
}

void GreyPage(benchmark::State& state) {
    OnePage(state, {1, 1});
}
void ColourPage(benchmark::State& state) {
    OnePage(state, {3, 2});
}

}  // namespace

BENCHMARK(GreyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(ColourPage)->Unit(benchmark::kMillisecond);
