// The additional filter thread between a test scan side and a reader of the extra queue: an
// unmarked page passes unchanged and its forwarded records are freed; a marked page comes out with
// its image parameters, its filtered data, the messages held back for it and its window done in
// that order, block by block or (page mode) whole, filled up to its length; the batch separator
// passes and any other error ends the thread after it; an error inside the thread drains its input
// and ends with the error and a scan done, also while a scan thread never ends; the driver's end
// in the middle of a page ends the thread with PIX_ERR_CANCEL. Page parameters that contradict
// the data end the page with PIX_ERR_PARAM before anything is made. Every message is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "MakerDriverTestSupport.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/records/AddonParamC.h"
#include "imaging/records/ForwardTagsBlock.h"
#include "imaging/records/ForwardTagsC.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/MaxCountSemaphore.h"
#include "queues/SDKMsgDataListC.h"
#include "scanflow/ForwardTagsMessage.h"
#include "scanflow/QorMsgPointerC.h"
#include "support/LiveCount.h"
#include "support/ParameterNames.h"
#include "tovex/wait_testing.h"

namespace filter_thread_test {

using tovex::platform::AutoAdvancingClock;
using tovex::platform::TestThread;

struct ThreadMessage : tovex::test::LiveCount<ThreadMessage> {};

template <class Message>
struct Counted : Message, ThreadMessage {
    using Message::Message;
};

struct CountedFilterParams : CFilterParams, tovex::test::LiveCount<CountedFilterParams> {};

// A page of 8 pixels a line, 8-bit grey, `lines` lines long.
ForwardTagsBlock* GreyPageRecord(LONG lines, DWORD state = 0) {
    auto* record = new ForwardTagsBlock();
    record->lImageWidth = 8;
    record->lImageLength = lines;
    record->lBitsPerSample = 8;
    record->lSamplesPerPixel = 1;
    record->lTrueImageWidth = 8;
    record->lTrueImageLength = lines;
    record->lTrueBitsPerSample = 8;
    record->lTrueSamplesPerPixel = 1;
    record->lPhotometricInterpretation = 1;
    record->lTransferWidthSync = 8;
    record->lAddScaleWidth = 8;
    record->lAddScaleLength = lines;
    record->lCompression = 1;
    record->lScannerState = state;
    return record;
}

SDKMsgC* Tag(WORD tag, LONG_PTR value) {
    return new Counted<SDKMsgTagLongC>(tag, value);
}

// A page's forwarded tags as the scan side sends them: the message owns its record.
SDKMsgC* Record(ForwardTagsBlock* record) {
    return new Counted<ForwardTagsMessageC>(std::unique_ptr<ForwardTagsBlock>(record));
}

// Another record behind a plain pointer message.
SDKMsgC* Record(void* record) {
    return Tag(IsisTag::DriverPointerTag, reinterpret_cast<LONG_PTR>(record));
}

// `lines` lines of 8 bytes, byte n of the page being `first` + n.
SDKMsgC* Lines(LONG lines, BYTE first = 0) {
    auto* data = new Counted<SDKMsgDataC<0x400>>(0);
    data->SetSize(static_cast<DWORD>(lines * 8));
    for (LONG n = 0; n < lines * 8; ++n) {
        data->GetPtr()[n] = static_cast<BYTE>(first + n);
    }
    return data;
}

// What the reader saw: the kind, the tag or error code, the value, and a data message's bytes.
struct Seen {
    LONG type;
    LONG code = 0;
    LONG_PTR value = 0;
    std::vector<BYTE> bytes{};
    bool operator==(const Seen&) const = default;
};

Seen Describe(SDKMsgC& message) {
    switch (message.GetType()) {
        case SDK_MSG_TAG_LONG: {
            auto& tag = static_cast<SDKMsgTagLongC&>(message);
            return {SDK_MSG_TAG_LONG, tag.GetTag(), tag.GetValue()};
        }
        case SDK_MSG_TAG_RAT: {
            auto& tag = static_cast<SDKMsgTagRatC&>(message);
            return {SDK_MSG_TAG_RAT, tag.GetTag(), tag.GetNumerator()};
        }
        case SDK_MSG_ERROR:
            return {SDK_MSG_ERROR, static_cast<SDKMsgErrorC&>(message).GetCode()};
        case SDK_MSG_DATA: {
            auto& data = static_cast<SDKMsgDataBaseC&>(message);
            return {SDK_MSG_DATA, 0, 0,
                    std::vector<BYTE>(data.GetPtr(), data.GetPtr() + data.GetSize())};
        }
        default:
            return {message.GetType()};
    }
}

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "{type " << seen.type << ", " << seen.code << ", " << seen.value << ", "
               << seen.bytes.size() << " bytes}";
}

Seen LongTag(WORD tag, LONG value) {
    return {SDK_MSG_TAG_LONG, tag, value};
}
Seen Data(std::vector<BYTE> bytes) {
    return {SDK_MSG_DATA, 0, 0, std::move(bytes)};
}
Seen Kind(LONG type) {
    return {type};
}
Seen Error(LONG code) {
    return {SDK_MSG_ERROR, code};
}

std::vector<BYTE> Bytes(LONG count, BYTE first = 0, BYTE step = 1) {
    std::vector<BYTE> bytes(static_cast<size_t>(count));
    for (LONG n = 0; n < count; ++n) {
        bytes[static_cast<size_t>(n)] = static_cast<BYTE>(first + n * step);
    }
    return bytes;
}

// The image parameters of the 8-pixel grey page.
std::vector<Seen> GreyParameters(LONG lines) {
    return {LongTag(IsisTag::BitsPerSample, 8), LongTag(IsisTag::SamplesPerPixel, 1),
            LongTag(IsisTag::PhotoMetric, 0), LongTag(IsisTag::ImageWidth, 8),
            LongTag(IsisTag::ImageLength, lines)};
}

template <class... Parts>
std::vector<Seen> Join(Parts... parts) {
    std::vector<Seen> all;
    (all.insert(all.end(), parts.begin(), parts.end()), ...);
    return all;
}

// The filter chain as the thread calls it: each block and page is recorded and goes on as it
// came, or the call fails as a step without memory does.
class FilterThreadDriver : public TestMakerDriver {
public:
    FilterThreadDriver() : TestMakerDriver(TestModel()) {}
    ~FilterThreadDriver() override {
        if (ownHandle != nullptr) {
            CloseHandle(ownHandle);
        }
    }

    LONG BeginFilterProcess(ForwardTagsC&) override {
        ++begun;
        // On the filter thread: the thread's own handle, as another thread would take it.
        const HANDLE own = m_Messages.m_hCustomFilterThread.load();
        if (own != nullptr && ownHandle == nullptr) {
            ownHandleIsPseudo = own == GetCurrentThread();
            ownHandleRunning = WaitForSingleObject(own, 0) == WAIT_TIMEOUT;
            DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &ownHandle, SYNCHRONIZE,
                            FALSE, 0);
        }
        return 0;
    }
    void EndFilterProcess() override { ++ended; }
    CImageInfo* BlockFilterProcess(CImageInfo* image, ForwardTagsC&, ShadingData*,
                                   LONG_PTR) override {
        blockHeights.push_back(image != nullptr ? image->Height() : -1);
        if (failBlocks) {
            delete image;
            return nullptr;
        }
        return image;
    }
    CImageInfo* PageFilterProcess(CImageInfo* image, ForwardTagsC&, ShadingData*,
                                  CFilterParams* list) override {
        pageHeights.push_back(image != nullptr ? image->Height() : -1);
        pageLists.push_back(list);
        return image;
    }

    // The JPEG page's pieces as the thread hands them over, joined.
    SDKMsgDataVarC* JpegInputFromCollector(SDKMsgDataListC& collector, ForwardTagsC&,
                                           CFilterParams*) override {
        jpegTotals.push_back(collector.GetTotal());
        return collector.Collect(1, nullptr, 0);
    }

    void Wire(SDKQueueC* input) {
        m_Batch.m_pqExtraGet = input;
        m_Batch.m_pqExtraPut = &m_Batch.m_qExtra;
    }
    void SetScanThreadRunning(bool running) { m_Batch.m_bScanThreadRunning = running; }
    // The operations on their own put without a reader.
    void UnlimitedExtra() { m_Batch.m_qExtra.SetMaxBytes(MaxCountSemaphore::NoLimit); }

    int begun = 0;
    int ended = 0;
    HANDLE ownHandle = nullptr;
    bool ownHandleIsPseudo = false;
    bool ownHandleRunning = false;
    bool failBlocks = false;
    std::vector<LONG> blockHeights;
    std::vector<LONG> pageHeights;
    std::vector<CFilterParams*> pageLists;
    std::vector<LONG> jpegTotals;
};

class FilterThread : public MakerDriverTest {
protected:
    void SetUp() override {
        MakerDriverTest::SetUp();
        ThreadMessage::ResetCount();
        auto made = std::make_unique<FilterThreadDriver>();
        stage = made.get();
        driver = std::move(made);
        stage->ApplicationOpen();
    }
    void TearDown() override {
        stage->ApplicationClose();
        EXPECT_EQ(ThreadMessage::Live(), 0) << "messages of the batch leaked";
        MakerDriverTest::TearDown();
    }

    // Runs the thread over `messages` (more may follow through `input` while it runs) and
    // collects its output up to the batch's end: the scan done, or an error without one within
    // a minute of virtual time.
    std::vector<Seen> Run(std::vector<SDKMsgC*> messages,
                          const std::function<void(TestThread&)>& whileRunning = {}) {
        for (SDKMsgC* message : messages) {
            input.PutBuffer(message);
        }
        stage->Wire(&input);
        std::vector<Seen> seen;
        TestThread reader([&] {
            SDKQueueC& extra = *stage->ExtraQueue();
            for (;;) {
                std::unique_ptr<SDKMsgC> message(extra.GetBuffer(60000, nullptr, 0));
                if (!message) {
                    return;
                }
                seen.push_back(Describe(*message));
                if (message->GetType() == SDK_MSG_SCAN_DONE) {
                    return;
                }
            }
        });
        TestThread thread([&] { stage->CustomFilterPages(); });
        if (whileRunning) {
            whileRunning(thread);
        }
        thread.join();
        reader.join();
        EXPECT_EQ(stage->m_Messages.m_dwCustomFilterThreadId.load(), 0u);
        EXPECT_EQ(stage->m_Messages.m_hCustomFilterThread.load(), nullptr);
        EXPECT_EQ(WaitForSingleObject(stage->m_Messages.m_hFilterThreadDone, 0), WAIT_OBJECT_0);
        return seen;
    }

    AutoAdvancingClock clock;
    SDKQueueC input;
    FilterThreadDriver* stage = nullptr;
};

// Its held-back message still waits for the page's data: it comes before the window done.
TEST_F(FilterThread, AnUnmarkedPagePassesUnchangedInOrderAndItsRecordsAreFreed) {
    LONG unknownRecord[4] = {7, 0, 0, 0};
    DriverLogCapture log;
    const std::vector<Seen> seen =
        Run({new Counted<SDKMsgWindowStartC>(1), Tag(IsisTag::Compression, 1),
             Record(GreyPageRecord(2)), Record(new AddonParamC()), Record(unknownRecord),
             new Counted<QorMsgPointerC>(Tag(IsisTag::DriverDetectBarcodeInfo, 7)), Lines(2),
             new Counted<SDKMsgWindowDoneC>(), new Counted<SDKMsgNextPageC>(),
             new Counted<SDKMsgScanDoneC>()});
    EXPECT_EQ(seen, (std::vector<Seen>{Kind(SDK_MSG_WINDOW_START),
                                       LongTag(IsisTag::Compression, 1),
                                       {SDK_MSG_TAG_LONG, IsisTag::DriverPointerTag,
                                        reinterpret_cast<LONG_PTR>(unknownRecord)},
                                       Data(Bytes(16)),
                                       LongTag(IsisTag::DriverDetectBarcodeInfo, 7),
                                       Kind(SDK_MSG_WINDOW_DONE),
                                       Kind(SDK_MSG_NEXTPAGE),
                                       Kind(SDK_MSG_SCAN_DONE)}));
    EXPECT_EQ(stage->begun, 0);
    EXPECT_TRUE(stage->blockHeights.empty());
    EXPECT_EQ(log.CountLinesWith(": delete lpForwardTags 0x"), 1);
    EXPECT_EQ(log.CountLinesWith(": delete lpAddonParam 0x"), 1);
}

// The thread keeps a real handle of itself while it runs (one another thread can wait on, not
// the pseudo-handle that means the caller's own thread) and closes it as it ends.
TEST_F(FilterThread, KeepsARealHandleOfItselfWhileItRuns) {
    Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1),
         Record(GreyPageRecord(2)), Lines(2), new Counted<SDKMsgWindowDoneC>(),
         new Counted<SDKMsgScanDoneC>()});
    ASSERT_NE(stage->ownHandle, nullptr);
    EXPECT_FALSE(stage->ownHandleIsPseudo);
    EXPECT_TRUE(stage->ownHandleRunning);
    EXPECT_EQ(WaitForSingleObject(stage->ownHandle, 0), WAIT_OBJECT_0) << "the thread has ended";
    EXPECT_TRUE(CloseHandle(stage->ownHandle));
    stage->ownHandle = nullptr;
}

// Block mode: each block is filtered as it comes and sent behind the parameters; the message the
// scan side held back for the page follows its image, before the window done.
TEST_F(FilterThread, AMarkedPageComesOutWithItsParametersDataHeldMessagesAndWindowDone) {
    const std::vector<Seen> seen =
        Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1),
             Tag(IsisTag::Compression, 1), new Counted<SDKMsgTagRatC>(IsisTag::XResolution, 300, 1),
             Record(GreyPageRecord(4)),
             new Counted<QorMsgPointerC>(Tag(IsisTag::DriverDetectBarcodeInfo, 5)), Lines(3),
             Lines(1, 24), new Counted<SDKMsgWindowDoneC>(), new Counted<SDKMsgNextPageC>(),
             new Counted<SDKMsgScanDoneC>()});
    EXPECT_EQ(seen, Join(std::vector<Seen>{Kind(SDK_MSG_WINDOW_START),
                                           LongTag(IsisTag::Compression, 1),
                                           {SDK_MSG_TAG_RAT, IsisTag::XResolution, 300}},
                         GreyParameters(4),
                         std::vector<Seen>{Data(Bytes(24)), Data(Bytes(8, 24)),
                                           LongTag(IsisTag::DriverDetectBarcodeInfo, 5),
                                           Kind(SDK_MSG_WINDOW_DONE), Kind(SDK_MSG_NEXTPAGE),
                                           Kind(SDK_MSG_SCAN_DONE)}));
    EXPECT_EQ(stage->blockHeights, (std::vector<LONG>{3, 1}));
    EXPECT_TRUE(stage->pageHeights.empty());
    EXPECT_EQ(stage->begun, 1);
    EXPECT_EQ(stage->ended, 1);
}

// Page mode (a page that asks for deskew): the blocks are collected and filtered whole at the
// page's end with the page's request list, a second list replacing the first; the parameters go
// out again with the page's final size.
TEST_F(FilterThread, APageToProcessWholeIsFilteredOnceAtItsEndWithTheLastList) {
    CountedFilterParams::ResetCount();
    auto* first = new CountedFilterParams();
    auto* second = new CountedFilterParams();
    const std::vector<Seen> seen =
        Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1),
             Record(GreyPageRecord(3, 1)),
             Tag(IsisTag::DriverImageData, reinterpret_cast<LONG_PTR>(first)),
             Tag(IsisTag::DriverImageData, reinterpret_cast<LONG_PTR>(second)), Lines(2),
             Lines(1, 16), new Counted<SDKMsgWindowDoneC>(), new Counted<SDKMsgScanDoneC>()});
    EXPECT_EQ(seen, Join(std::vector<Seen>{Kind(SDK_MSG_WINDOW_START)}, GreyParameters(3),
                         GreyParameters(3),
                         std::vector<Seen>{Data(Bytes(24)), Kind(SDK_MSG_WINDOW_DONE),
                                           Kind(SDK_MSG_SCAN_DONE)}));
    EXPECT_TRUE(stage->blockHeights.empty());
    EXPECT_EQ(stage->pageHeights, std::vector<LONG>{3});
    EXPECT_EQ(stage->pageLists, std::vector<CFilterParams*>{second});
    EXPECT_EQ(CountedFilterParams::Live(), 0);
}

// A page sized automatically with state bit 14 reports where the size was found, after its image.
TEST_F(FilterThread, AnAutomaticallySizedPageReportsItsPositionAfterItsImage) {
    ForwardTagsBlock* record = GreyPageRecord(2, 1u << 3 | 1u << 14);
    record->lXPosition = 3;
    record->lYPosition = 5;
    const std::vector<Seen> seen =
        Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1), Record(record),
             Lines(2), new Counted<SDKMsgWindowDoneC>(), new Counted<SDKMsgScanDoneC>()});
    EXPECT_EQ(seen, Join(std::vector<Seen>{Kind(SDK_MSG_WINDOW_START)}, GreyParameters(2),
                         GreyParameters(2),
                         std::vector<Seen>{Data(Bytes(16)), LongTag(IsisTag::AutoSizeXPosition, 3),
                                           LongTag(IsisTag::AutoSizeYPosition, 5),
                                           Kind(SDK_MSG_WINDOW_DONE), Kind(SDK_MSG_SCAN_DONE)}));
}

// A ScannerState value with bit 1 turns the rest of the page to page mode; the flag is the page
// record's own and is cleared at the page's end, so that the next page streams again.
TEST_F(FilterThread, TheScannerStatesPageBitCollectsTheRestOfThePageOnly) {
    const std::vector<Seen> seen =
        Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1),
             Record(GreyPageRecord(3)), Lines(1), Tag(IsisTag::DriverScannerState, 2), Lines(2, 8),
             new Counted<SDKMsgWindowDoneC>(), new Counted<SDKMsgNextPageC>(),
             Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1),
             Record(GreyPageRecord(1)), Lines(1), new Counted<SDKMsgWindowDoneC>(),
             new Counted<SDKMsgScanDoneC>()});
    EXPECT_EQ(stage->blockHeights, (std::vector<LONG>{1, 1}));
    EXPECT_EQ(stage->pageHeights, std::vector<LONG>{2});
    EXPECT_EQ(seen.back(), Kind(SDK_MSG_SCAN_DONE));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Data(Bytes(8))), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Data(Bytes(16, 8))), 1);
}

// A page shorter than its length is filled with white lines; with the packing flag (state bit
// 16) the blocks are held and the filler goes out first.
TEST_F(FilterThread, AShortPageIsFilledUpAndThePackingFlagSendsTheFillerFirst) {
    struct Case {
        const char* title;
        DWORD state;
        std::vector<Seen> data;
    };
    const std::vector<BYTE> white(16, 0xFF);
    for (const Case& each : {Case{"streamed", 0, {Data(Bytes(16)), Data(white)}},
                             Case{"packed", 1u << 16, {Data(white), Data(Bytes(16))}}}) {
        SCOPED_TRACE(each.title);
        const std::vector<Seen> seen =
            Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1),
                 Record(GreyPageRecord(4, each.state)), Lines(2), new Counted<SDKMsgWindowDoneC>(),
                 new Counted<SDKMsgScanDoneC>()});
        std::vector<Seen> data;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(data),
                     [](const Seen& one) { return one.type == SDK_MSG_DATA; });
        EXPECT_EQ(data, each.data);
        EXPECT_EQ(seen.back(), Kind(SDK_MSG_SCAN_DONE));
    }
}

// A block shorter than one line of every plane makes no image: it is dropped, and the page goes
// on (the fuzz target's partial-colour-line input).
TEST_F(FilterThread, ABlockWithoutOneWholeColourLineIsDropped) {
    ForwardTagsBlock* record = GreyPageRecord(1);
    record->lSamplesPerPixel = 3;
    record->lTrueSamplesPerPixel = 3;
    record->lPhotometricInterpretation = 2;
    auto* line = new Counted<SDKMsgDataC<0x400>>(0);
    line->SetSize(24);
    std::memcpy(line->GetPtr(), Bytes(24).data(), 24);
    const std::vector<Seen> seen =
        Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1), Record(record),
             Lines(1), line, new Counted<SDKMsgWindowDoneC>(), new Counted<SDKMsgScanDoneC>()});
    std::vector<Seen> data;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(data), [](const Seen& one) {
        return one.type == SDK_MSG_DATA || one.type == SDK_MSG_ERROR;
    });
    EXPECT_EQ(data, std::vector<Seen>{Data(Bytes(24))});
    EXPECT_EQ(stage->blockHeights, std::vector<LONG>{1});
}

// A JPEG page the application receives compressed: its pieces are gathered and handed to the
// JPEG input at the window done, whose message follows the page's parameters.
TEST_F(FilterThread, AJpegPagesPiecesGoToTheJpegInputAtItsEnd) {
    ForwardTagsBlock* record = GreyPageRecord(4);
    record->lCompression = 6;
    record->lTrueComp = 6;
    const std::vector<Seen> seen = Run(
        {Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1), Record(record),
         Lines(1), Lines(2, 8), new Counted<SDKMsgWindowDoneC>(), new Counted<SDKMsgScanDoneC>()});
    EXPECT_EQ(seen, Join(std::vector<Seen>{Kind(SDK_MSG_WINDOW_START)}, GreyParameters(4),
                         GreyParameters(4),
                         std::vector<Seen>{Data(Bytes(24)), Kind(SDK_MSG_WINDOW_DONE),
                                           Kind(SDK_MSG_SCAN_DONE)}));
    EXPECT_EQ(stage->jpegTotals, std::vector<LONG>{24});
    EXPECT_TRUE(stage->blockHeights.empty());
}

// A JPEG page the application receives uncompressed is joined and decoded at its end (the
// scripted coder decodes 4 x 2 grey pixels), announced uncompressed (259 = 1), filtered whole and
// filled up to its length.
TEST_F(FilterThread, AJpegPageToSendUncompressedIsDecodedFilteredAndFilledUp) {
    InstallShared("imaging_library_fixture.dll", "QorJpgDC.dll");
    ForwardTagsBlock* record = GreyPageRecord(4);
    record->lCompression = 6;
    record->lTrueComp = 1;
    auto* stream = new Counted<SDKMsgDataC<0x400>>(0);
    const BYTE coded[] = {0xFF, 0xD8, 0xFF, 0xD9};
    stream->SetSize(sizeof coded);
    std::memcpy(stream->GetPtr(), coded, sizeof coded);
    const std::vector<Seen> seen =
        Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1), Record(record),
             stream, new Counted<SDKMsgWindowDoneC>(), new Counted<SDKMsgScanDoneC>()});
    std::vector<LONG> shape;
    for (const Seen& one : seen) {
        shape.push_back(one.type == SDK_MSG_DATA       ? -static_cast<LONG>(one.bytes.size())
                        : one.type == SDK_MSG_TAG_LONG ? one.code
                                                       : 1000 + one.type);
    }
    EXPECT_EQ(shape, (std::vector<LONG>{1000 + SDK_MSG_WINDOW_START, 258, 277, 262, 256, 257,
                                        IsisTag::Compression, 258, 277, 262, 256, 257, -8, -16,
                                        1000 + SDK_MSG_WINDOW_DONE, 1000 + SDK_MSG_SCAN_DONE}));
    EXPECT_EQ(stage->pageHeights, std::vector<LONG>{2});
}

TEST_F(FilterThread, TheBatchSeparatorPassesAndAnyOtherErrorEndsTheThreadAfterIt) {
    const std::vector<Seen> seen =
        Run({new Counted<SDKMsgWindowStartC>(1), new Counted<SDKMsgErrorC>(PIX_ERR_BATCHSEP),
             new Counted<SDKMsgNextPageC>(), new Counted<SDKMsgErrorC>(PIX_ERR_NOPAGE)});
    EXPECT_EQ(seen, (std::vector<Seen>{Kind(SDK_MSG_WINDOW_START), Error(PIX_ERR_BATCHSEP),
                                       Kind(SDK_MSG_NEXTPAGE), Error(PIX_ERR_NOPAGE)}));
}

// A step without memory: the two error lines, the input drained to its end, then the error and
// a scan done for the application; the scan side's later puts are refused.
TEST_F(FilterThread, AStepWithoutMemoryDrainsTheInputThenSendsTheErrorAndAScanDone) {
    stage->failBlocks = true;
    DriverLogCapture log;
    const std::vector<Seen> seen =
        Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1),
             Record(GreyPageRecord(2)), Lines(1), Lines(1), new Counted<SDKMsgWindowDoneC>(),
             new Counted<SDKMsgScanDoneC>()});
    EXPECT_EQ(seen, Join(std::vector<Seen>{Kind(SDK_MSG_WINDOW_START)}, GreyParameters(2),
                         std::vector<Seen>{Error(PIX_ERR_NOMEM), Kind(SDK_MSG_SCAN_DONE)}));
    EXPECT_TRUE(log.HasLine("Error -4500 in filter thread"));
    EXPECT_TRUE(log.HasLine("Error -4500 occurred in CustomFilterPages"));
    EXPECT_TRUE(log.HasLine("Flush m_pqExtraGet"));
    EXPECT_TRUE(input.IsEmpty());
}

// The drain waits for a scan thread that is still running, in bounded steps; the driver's end
// (the reads of the input cancelled) releases it, and the thread still reports and signals.
TEST_F(FilterThread, AScanThreadThatNeverEndsDoesNotHoldTheDrainPastTheDriversEnd) {
    stage->failBlocks = true;
    stage->SetScanThreadRunning(true);
    DriverLogCapture log;
    const std::vector<Seen> seen =
        Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1),
             Record(GreyPageRecord(2)), Lines(1)},
            [&](TestThread& thread) {
                // The drain's bounded wait for the scan thread, which will never come.
                do {
                    ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(thread.Id()));
                } while (!log.HasLine("WaitForSingleObject(m_hScanThread)"));
                input.CancelReads();
            });
    stage->SetScanThreadRunning(false);
    input.ResumeReads();
    EXPECT_EQ(seen, Join(std::vector<Seen>{Kind(SDK_MSG_WINDOW_START)}, GreyParameters(2),
                         std::vector<Seen>{Error(PIX_ERR_NOMEM), Kind(SDK_MSG_SCAN_DONE)}));
}

// The driver's end in the middle of a page: once the input is empty the thread ends with
// PIX_ERR_CANCEL and sets its end event.
TEST_F(FilterThread, TheDriversEndInTheMiddleOfAPageEndsTheThreadWithCancel) {
    const std::vector<Seen> seen =
        Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1),
             Record(GreyPageRecord(4)), Lines(2)},
            [&](TestThread& thread) {
                ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(thread.Id()));
                input.CancelReads();
            });
    input.ResumeReads();
    EXPECT_EQ(seen, Join(std::vector<Seen>{Kind(SDK_MSG_WINDOW_START)}, GreyParameters(4),
                         std::vector<Seen>{Data(Bytes(16)), Error(PIX_ERR_CANCEL),
                                           Kind(SDK_MSG_SCAN_DONE)}));
}

// Page parameters that contradict each other or the data end the page before anything is made.
struct BadParameters {
    const char* title;
    void (*spoil)(ForwardTagsBlock&);
};

void PrintTo(const BadParameters& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class FilterThreadBadInput : public FilterThread,
                             public ::testing::WithParamInterface<BadParameters> {};

TEST_P(FilterThreadBadInput, EndsThePageWithParamBeforeAnythingIsMade) {
    ForwardTagsBlock* record = GreyPageRecord(2);
    GetParam().spoil(*record);
    const std::vector<Seen> seen =
        Run({Tag(IsisTag::ProcessThisPage, 1), new Counted<SDKMsgWindowStartC>(1), Record(record),
             Lines(2), new Counted<SDKMsgWindowDoneC>(), new Counted<SDKMsgScanDoneC>()});
    EXPECT_EQ(seen, (std::vector<Seen>{Kind(SDK_MSG_WINDOW_START), Error(PIX_ERR_PARAM),
                                       Kind(SDK_MSG_SCAN_DONE)}));
    EXPECT_EQ(stage->begun, 0);
    EXPECT_TRUE(stage->blockHeights.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterThreadBadInput,
    ::testing::Values(
        BadParameters{"no transfer line", [](ForwardTagsBlock& r) { r.lTransferWidthSync = 0; }},
        BadParameters{"no samples", [](ForwardTagsBlock& r) { r.lTrueSamplesPerPixel = 0; }},
        BadParameters{"two samples", [](ForwardTagsBlock& r) { r.lTrueSamplesPerPixel = 2; }},
        BadParameters{"negative length", [](ForwardTagsBlock& r) { r.lImageLength = -1; }},
        BadParameters{"width above 65535", [](ForwardTagsBlock& r) { r.lImageWidth = 65536; }},
        BadParameters{"scale overflowing",
                      [](ForwardTagsBlock& r) {
                          r.lAddScaleWidth = 65535;
                          r.lAddScaleLength = 65535;
                      }},
        BadParameters{"x position beyond the width",
                      [](ForwardTagsBlock& r) { r.lXPosition = 8; }}),
    tovex::test::TitleName());

// What SendImageData puts for an image: the messages' sizes and the bytes of the first one.
struct SendCase {
    const char* title;
    LONG width;
    LONG sync;
    LONG height;
    LONG samples;
    LONG photo;
    bool negative;
    std::vector<DWORD> sizes;
    std::vector<BYTE> firstBytes;  // the head of the first message
};

void PrintTo(const SendCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SendImageData : public FilterThread, public ::testing::WithParamInterface<SendCase> {};

// Byte n of the image is n modulo 251, so that both a message's place and its inversion show.
TEST_P(SendImageData, CutsInvertsAndInterleavesAsThePageAsks) {
    const SendCase& entry = GetParam();
    stage->UnlimitedExtra();
    auto* image = new CImageInfo(entry.width, entry.sync, entry.height, 8, entry.samples, 1);
    for (LONG n = 0; n < image->GetSize(); ++n) {
        image->GetPtr()[n] = static_cast<BYTE>(n % 251);
    }
    image->MarkNegative(entry.negative);
    ForwardTagsC block;
    block.m_Param.Photo = entry.photo;
    EXPECT_EQ(stage->SendImageData(image, &block, true), nullptr);
    std::vector<DWORD> sizes;
    std::vector<BYTE> first;
    SDKQueueC& extra = *stage->ExtraQueue();
    while (!extra.IsEmpty()) {
        std::unique_ptr<SDKMsgC> message(extra.GetBuffer(1, nullptr, 0));
        ASSERT_EQ(message->GetType(), SDK_MSG_DATA);
        auto& data = static_cast<SDKMsgDataBaseC&>(*message);
        if (sizes.empty()) {
            first.assign(data.GetPtr(),
                         data.GetPtr() + std::min<size_t>(data.GetSize(), entry.firstBytes.size()));
        }
        sizes.push_back(data.GetSize());
    }
    EXPECT_EQ(sizes, entry.sizes);
    EXPECT_EQ(first, entry.firstBytes);
}

constexpr LONG WideLine = 350000;  // three planes of it exceed one message

INSTANTIATE_TEST_SUITE_P(
    Cases, SendImageData,
    ::testing::Values(
        SendCase{"one sample of exactly a message",
                 1024,
                 1024,
                 1024,
                 1,
                 1,
                 false,
                 {0x100000},
                 {0, 1, 2}},
        SendCase{"one byte more gives a second message",
                 0x100001,
                 0x100001,
                 1,
                 1,
                 1,
                 false,
                 {0x100000, 1},
                 {0, 1, 2}},
        SendCase{"white is zero, negative: as it is", 4, 4, 2, 1, 0, true, {8}, {0, 1, 2, 3}},
        SendCase{"white is zero, positive: inverted",
                 4,
                 4,
                 2,
                 1,
                 0,
                 false,
                 {8},
                 {0xFF, 0xFE, 0xFD, 0xFC}},
        SendCase{"black is zero, negative: inverted",
                 4,
                 4,
                 2,
                 1,
                 1,
                 true,
                 {8},
                 {0xFF, 0xFE, 0xFD, 0xFC}},
        SendCase{"RGB colour as it is", 4, 4, 2, 3, 2, false, {24}, {0, 1, 2, 3}},
        SendCase{"line-ordered colour as pixels",
                 4,
                 4,
                 2,
                 3,
                 0,
                 false,
                 {24},
                 {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, 12, 16, 20}},
        SendCase{"an odd colour width past four pixels at a time",
                 5,
                 8,
                 1,
                 3,
                 0,
                 false,
                 {15},
                 {0, 8, 16, 1, 9, 17, 2, 10, 18, 3, 11, 19, 4, 12, 20}},
        SendCase{"a colour line wider than a message, one a message",
                 WideLine,
                 WideLine,
                 2,
                 3,
                 0,
                 false,
                 {3 * WideLine, 3 * WideLine},
                 {0, static_cast<BYTE>(WideLine % 251)}}),
    tovex::test::TitleName());

TEST_F(FilterThread, SendImageDataRefusesOtherSampleCountsAndLeavesTheImageToTheCaller) {
    stage->UnlimitedExtra();
    std::unique_ptr<CImageInfo> image(new CImageInfo(4, 4, 2, 8, 2, 1));
    ForwardTagsC block;
    ExpectIsisFailure(PIX_ERR_UNKNOWN, [&] { stage->SendImageData(image.get(), &block, true); });
    EXPECT_TRUE(stage->ExtraQueue()->IsEmpty());
    EXPECT_EQ(stage->SendImageData(nullptr, &block, true), nullptr);
    EXPECT_EQ(stage->SendImageData(image.get(), nullptr, true), image.get());
}

// The two senders in fixed pieces, which the thread itself does not use: an image's bytes in
// 8192-byte messages, a data message's bytes in 0x10000-byte ones, each piece full but the last,
// the bytes unchanged and in order.
struct PieceCase {
    const char* title;
    bool image;  // SendImageData8K, else SendDataMessage64K
    DWORD bytes;
    std::vector<DWORD> sizes;
};
void PrintTo(const PieceCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SendInPieces : public FilterThread, public ::testing::WithParamInterface<PieceCase> {
protected:
    // The sizes of the messages on the extra queue, and their bytes joined.
    std::vector<DWORD> TakePieces(std::vector<BYTE>& joined) {
        std::vector<DWORD> sizes;
        SDKQueueC& extra = *stage->ExtraQueue();
        while (!extra.IsEmpty()) {
            std::unique_ptr<SDKMsgC> message(extra.GetBuffer(1, nullptr, 0));
            EXPECT_EQ(message->GetType(), SDK_MSG_DATA);
            auto& data = static_cast<SDKMsgDataBaseC&>(*message);
            sizes.push_back(data.GetSize());
            joined.insert(joined.end(), data.GetPtr(), data.GetPtr() + data.GetSize());
        }
        return sizes;
    }
};

TEST_P(SendInPieces, CutsTheBytesUnchangedInOrder) {
    const PieceCase& entry = GetParam();
    stage->UnlimitedExtra();
    const std::vector<BYTE> bytes = Bytes(static_cast<LONG>(entry.bytes), 3, 7);
    if (entry.image) {
        auto* image = new CImageInfo(static_cast<LONG>(entry.bytes), static_cast<LONG>(entry.bytes),
                                     1, 8, 1, 1);
        std::memcpy(image->GetPtr(), bytes.data(), bytes.size());
        EXPECT_EQ(stage->SendImageData8K(image, true), nullptr);
    } else {
        std::unique_ptr<SDKMsgDataVarC> message(SDKMsgDataVarC::Create(entry.bytes));
        ASSERT_NE(message, nullptr);
        std::memcpy(message->GetPtr(), bytes.data(), bytes.size());
        stage->SendDataMessage64K(message.get());
        EXPECT_EQ(message->GetSize(), entry.bytes) << "the message stays the caller's, whole";
    }
    std::vector<BYTE> joined;
    EXPECT_EQ(TakePieces(joined), entry.sizes);
    EXPECT_EQ(joined, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendInPieces,
    ::testing::Values(PieceCase{"an image of one piece", true, 8192, {8192}},
                      PieceCase{"an image one byte longer", true, 8193, {8192, 1}},
                      PieceCase{"a message of one piece", false, 0x10000, {0x10000}},
                      PieceCase{
                          "a message one byte longer", false, 0x20001, {0x10000, 0x10000, 1}}),
    tovex::test::TitleName());

// Nothing to send sends nothing; an image kept by the caller comes back whole; the driver's end
// stops both before their first piece with PIX_ERR_SOFTWARE, the image and the message still the
// caller's.
TEST_F(FilterThread, ThePieceSendersSendNothingForNothingAndStopAtTheDriversEnd) {
    stage->UnlimitedExtra();
    EXPECT_EQ(stage->SendImageData8K(nullptr, true), nullptr);
    stage->SendDataMessage64K(nullptr);
    EXPECT_TRUE(stage->ExtraQueue()->IsEmpty());

    std::unique_ptr<CImageInfo> image(new CImageInfo(100, 100, 1, 8, 1, 1));
    EXPECT_EQ(stage->SendImageData8K(image.get(), false), image.get());
    std::unique_ptr<SDKMsgC> piece(stage->ExtraQueue()->GetBuffer(1, nullptr, 0));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(static_cast<SDKMsgDataBaseC&>(*piece).GetSize(), 100u);
    EXPECT_TRUE(stage->ExtraQueue()->IsEmpty());

    std::unique_ptr<SDKMsgDataVarC> message(SDKMsgDataVarC::Create(16));
    ASSERT_NE(message, nullptr);
    stage->m_Lifecycle.m_bTerminating = true;
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { stage->SendImageData8K(image.get(), true); });
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { stage->SendDataMessage64K(message.get()); });
    stage->m_Lifecycle.m_bTerminating = false;
    EXPECT_TRUE(stage->ExtraQueue()->IsEmpty());
}

// The image parameters: colour adds the planar configuration, a page turned by a quarter sends
// its scaled length as its width.
TEST_F(FilterThread, TheImageParametersFollowTheSamplesAndTheTurn) {
    stage->UnlimitedExtra();
    ForwardTagsC block;
    block.m_Param.TrueBitsPerSample = 8;
    block.m_Param.TrueSamplesPerPixel = 3;
    block.m_Param.AddScaleWidth = 100;
    block.m_Param.AddScaleLength = 200;
    block.m_Param.ImageRotate = 90;
    stage->SendImageParameters(block);
    std::vector<Seen> seen;
    while (!stage->ExtraQueue()->IsEmpty()) {
        std::unique_ptr<SDKMsgC> message(stage->ExtraQueue()->GetBuffer(1, nullptr, 0));
        seen.push_back(Describe(*message));
    }
    EXPECT_EQ(seen, (std::vector<Seen>{
                        LongTag(IsisTag::BitsPerSample, 8), LongTag(IsisTag::SamplesPerPixel, 3),
                        LongTag(IsisTag::PhotoMetric, 2), LongTag(IsisTag::PlanarConfiguration, 1),
                        LongTag(IsisTag::ImageWidth, 200), LongTag(IsisTag::ImageLength, 100)}));
}

// The page record's store: taken values, values stored and passed on, and messages it never
// takes.
TEST_F(FilterThread, ThePageTagStoreTakesWhatTheRecordKeeps) {
    ForwardTagsC block;
    struct Case {
        SDKMsgC* message;
        LONG consumed;
    };
    for (Case& each : std::vector<Case>{
             {Tag(IsisTag::DriverImageNegaPosiPolarity, 2), 1},
             {Tag(IsisTag::Compression, 6), 0},
             {Tag(IsisTag::DriverAddScaleWidth, 640), 1},
             {Tag(IsisTag::XPosition, 3), 0},
             {new Counted<SDKMsgTagRatC>(IsisTag::DriverImageWidthPercentage, 1, 2), 1},
             {new Counted<SDKMsgTagRatC>(IsisTag::YResolution, 300, 1), 0},
             {new Counted<SDKMsgWindowStartC>(1), 0},
             {new Counted<SDKMsgWindowDoneC>(), 0},
             {Lines(1), 0},
             {new Counted<SDKMsgErrorC>(PIX_ERR_NOPAGE), 0}}) {
        EXPECT_EQ(stage->StorePageTag(each.message, block), each.consumed)
            << Describe(*each.message);
        delete each.message;
    }
    EXPECT_EQ(block.m_Param.NegaPosi, 2);
    EXPECT_EQ(block.m_Param.NegaPosiJudge, 0);
    EXPECT_EQ(block.m_Param.Comp, 6);
    EXPECT_EQ(block.m_Param.AddScaleWidth, 640);
    EXPECT_EQ(block.m_Param.ImageWidthRatio.lDenominator, 2);
    EXPECT_EQ(block.m_Param.YRes.lNumerator, 300);
}

}  // namespace filter_thread_test
