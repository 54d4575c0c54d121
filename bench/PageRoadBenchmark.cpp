// The page filter's own steps on an A4 page at 300 dpi (2,480 x 3,508): quarter and half turns of
// grey and one-bit pages, the stretch to half the size, packing to the output width and the
// merge of two half pages, and the filter thread's sending of a line-ordered colour page as pixel
// triplets in data messages of at most 0x100000 bytes. Each page is made before the timed loop; a
// step that consumes its page is given a shallow copy that shares the made page's pixels, so that
// only the step is timed. Packing works in place: each page packs the lines the page before left,
// given back their unpacked geometry. The colour page through the filter thread is the driver's
// block-mode road for a page marked for processing with no step asked for: a scan thread puts
// the page as the scan side does, the driver's additional filter thread makes each data message a
// block, hands it to the block chain (which passes it as it came) and sends it on, and the
// benchmark reads the extra queue as the application's side does; the driver object is opened on a
// machine of the benchmark's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchMachine.h"
#include "DriverErrorTexts.h"
#include "IsisTagNumbers.h"
#include "PageLines.h"
#include "PageTiming.h"
#include "SettingsFile.h"
#include "capabilities/SDKCapabilityTable.h"
#include "image/CImageInfo.h"
#include "imaging/filterthread/PlanarLines.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/ImageRotation.h"
#include "imaging/steps/PageImages.h"
#include "imaging/steps/PageMerge.h"
#include "imaging/steps/PageStretch.h"
#include "imaging/records/ForwardTagsBlock.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgDataPool.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"
#include "runtime/ModuleBaseName.h"
#include "scanflow/ForwardTagsMessage.h"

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

// The program's machine, made before every other object of the program (the driver library's
// own objects read the machine's registry as they are made) and removed after them.
__attribute__((init_priority(101))) BenchMachine g_Machine;

// The scan side's data messages: whole lines up to 64 KiB. The scan queue's byte budget of the
// models (capability 11001).
constexpr DWORD kScanMessageBytes = 0x10000;
constexpr DWORD kScanBudget = 2u << 20;

// The maker's driver class on a model of its own, opened as an application opens it, with its
// additional filter thread reading the scan queue as a batch wires it. The filter job's frame
// binds the image libraries, which the benchmark's machine does not have, and the chain's steps
// are timed on their own above: here the job and the block chain pass each block on as it came,
// as the chain does for a page that asks for no step, so that the thread's own road is timed.
class FilterThreadBenchDriver : public SDK_DRIVERC {
public:
    FilterThreadBenchDriver() {
        m_Batch.m_qScan.SetMaxBytes(kScanBudget);
        m_Batch.m_qScan.SetMaxPagesAhead(0);
        m_Batch.m_pqExtraGet = &m_Batch.m_qScan;
        m_Batch.m_pqExtraPut = &m_Batch.m_qExtra;
        SDKMsgDataPool::SetLimit(kScanBudget);
    }
    const SDKCapabilityPair* GetCapabilityTable() override {
        static const SDKCapabilityPair table[] = {{-1, 150}, {11100, 0xDCBD}, {1000, 1},
                                                  {1100, 1}, {1105, 0x80},    {0, 0}};
        return table;
    }
    LONG BeginFilterProcess(ForwardTagsC&) override { return 0; }
    void EndFilterProcess() override {}
    CImageInfo* BlockFilterProcess(CImageInfo* image, ForwardTagsC&, ShadingData*,
                                   LONG_PTR) override {
        return image;
    }
    LONG ReservedPureOperation(LONG_PTR, LONG_PTR) override { return 0; }
    bool HasImprinterSwitch() override { return false; }
    LONG WaitStartStep() override { return 0; }
    LONG PollPanelEvent(LONG) override { return 0; }
    LONG ReadPanelKeys() override { return 0; }
    SDKQueueC& ScanSide() { return m_Batch.m_qScan; }
    SDKQueueC& Extra() { return m_Batch.m_qExtra; }
};

// The model the driver reads as it opens: "Test Scanner" on no connection, until the benchmark
// ends.
class BenchModel {
public:
    BenchModel() {
        SDKSetDriverStrings(kStrings);
        char section[MAX_PATH + 1] = {};
        SDKGetModuleBaseName(section, sizeof section);
        SDKWriteProfileString(section, "Model", "Test Scanner");
        SDKWriteProfileString(section, "Connection", "None");
    }
    ~BenchModel() { SDKSetDriverStrings(nullptr); }
    BenchModel(const BenchModel&) = delete;
    BenchModel& operator=(const BenchModel&) = delete;

private:
    static constexpr SDKDriverString kStrings[] = {{150, "Test Scanner"}, {0, nullptr}};
};

// A colour page as the scan side forwards it: pixels together (planar configuration 1), RGB,
// the transfer line one plane's width, nothing asked of the chain.
std::unique_ptr<ForwardTagsBlock> ColourPageRecord() {
    auto record = std::make_unique<ForwardTagsBlock>();
    record->lImageWidth = kWidth;
    record->lImageLength = kHeight;
    record->lBitsPerSample = 8;
    record->lSamplesPerPixel = 1;
    record->lTrueImageWidth = kWidth;
    record->lTrueImageLength = kHeight;
    record->lTrueBitsPerSample = 8;
    record->lTrueSamplesPerPixel = 3;
    record->lUsedBitsPerSample = 8;
    record->lPhotometricInterpretation = 2;
    record->lPlanarConfiguration = 1;
    record->lImaneNegaPosiPolarity = 1;
    record->lTransferWidthSync = kWidth;
    record->lAddScaleWidth = kWidth;
    record->lAddScaleLength = kHeight;
    record->ratImageWidthPercentage = {1, 1};
    record->ratImageLengthPercentage = {1, 1};
    record->lPagePackingMode = 1;
    record->lCompression = 1;
    record->lTrueComp = 1;
    return record;
}

void PutMarkedColourPage(SDKQueueC& queue, const std::vector<BYTE>& line) {
    queue.PutBuffer(new SDKMsgTagLongC(IsisTag::ProcessThisPage, 1));
    queue.PutBuffer(new SDKMsgWindowStartC(1));
    queue.PutBuffer(new SDKMsgTagLongC(IsisTag::Compression, 1));
    queue.PutBuffer(new ForwardTagsMessageC(ColourPageRecord()));
    PutPageLines(queue, line, kHeight, kScanMessageBytes);
    queue.PutBuffer(new SDKMsgWindowDoneC());
    queue.PutBuffer(new SDKMsgNextPageC());
}

// The application's side of the extra queue: reads one page up to its next-page message, or the
// batch's end. A page that comes out with an error, or without all its bytes, ends the reading.
class FilteredPageReader {
public:
    explicit FilteredPageReader(SDKQueueC& queue) : queue_(queue) {}

    // Answers whether the page came out whole, `pageBytes` of data.
    bool ReadPage(std::size_t pageBytes) {
        std::size_t bytes = 0;
        while (!batchDone_) {
            std::unique_ptr<SDKMsgC> message(queue_.GetBuffer(0, nullptr, 0));
            if (!message) {
                batchDone_ = true;
                break;
            }
            switch (message->GetType()) {
                case SDK_MSG_DATA:
                    bytes += static_cast<SDKMsgDataBaseC*>(message.get())->GetSize();
                    break;
                case SDK_MSG_NEXTPAGE:
                    return bytes == pageBytes && error_ == 0;
                case SDK_MSG_ERROR:
                    error_ = static_cast<SDKMsgErrorC*>(message.get())->GetCode();
                    break;
                case SDK_MSG_SCAN_DONE:
                    batchDone_ = true;
                    break;
                default:
                    break;
            }
        }
        return false;
    }
    // Reads and drops the rest of the batch, up to its scan done.
    void Drain() {
        while (!batchDone_) {
            std::unique_ptr<SDKMsgC> message(queue_.GetBuffer(0, nullptr, 0));
            batchDone_ = !message || message->GetType() == SDK_MSG_SCAN_DONE;
        }
    }
    LONG Error() const { return error_; }

private:
    SDKQueueC& queue_;
    bool batchDone_ = false;
    LONG error_ = 0;
};

void BM_ColourThroughFilterThread(benchmark::State& state) {
    const BenchModel model;
    FilterThreadBenchDriver driver;
    driver.NewDriver();
    std::vector<BYTE> line(static_cast<std::size_t>(kWidth) * 3);
    for (std::size_t index = 0; index < line.size(); ++index) {
        line[index] = static_cast<BYTE>(index * 7);
    }
    const std::size_t pageBytes = line.size() * static_cast<std::size_t>(kHeight);
    const double copySeconds = MemcpySeconds(pageBytes);
    std::atomic<bool> stop{false};
    std::thread scanThread([&] {
        while (!stop) {
            PutMarkedColourPage(driver.ScanSide(), line);
        }
        driver.ScanSide().PutBuffer(new SDKMsgScanDoneC());
    });
    std::thread filterThread([&] { driver.CustomFilterPages(); });
    FilteredPageReader reader(driver.Extra());
    bool whole = reader.ReadPage(pageBytes);
    if (whole) {
        TimePages(state, pageBytes, copySeconds, [&] {
            if (!reader.ReadPage(pageBytes)) {
                whole = false;
                state.SkipWithError("a page did not leave the filter thread whole");
            }
        });
    }
    stop = true;
    reader.Drain();
    scanThread.join();
    filterThread.join();
    try {
        driver.EndDriver();
    } catch (LONG) {
        state.SkipWithError("the driver's end failed");
    }
    if (!whole) {
        const std::string text = "a page did not leave the filter thread whole (error " +
                                 std::to_string(reader.Error()) + ")";
        state.SkipWithError(text.c_str());
    }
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
BENCHMARK(BM_ColourThroughFilterThread)->Unit(benchmark::kMillisecond)->UseRealTime();
