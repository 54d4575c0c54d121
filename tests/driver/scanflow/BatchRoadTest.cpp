// Whole batches through the maker's driver in this process, as an application scans them: the
// model's driver over the built virtual scanner, the low-level driver's wrapper and library and
// the image library, the simulated scanner plugged into a port of the test process, on the
// auto-advancing clock. Pages are 100 dpi grey and are told by the chart's marks alone. A fault
// on a sheet ends the batch with its code: the pages before it come exactly once, no page of
// the faulted sheet comes whole, and once the fault is cleared as a person clears it the next
// batch goes on with the sheets left, no chart twice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ControlLines.h"
#include "IsisDefinitions.h"
#include "IsisHandleBlock.h"
#include "support/ParameterNames.h"
#include "SimulatedScanner.h"
#include "apps/ChartPages.h"
#include "driver/model/ModelTestSupport.h"
#include "support/Installation.h"
#include "tovex/wait_testing.h"

namespace {

using tovex::test::ChartSheetPage;
using tovex::test::SheetAndSide;

constexpr WORD ScanTypeTag = 0x0514;
constexpr LONG ScanTypeDuplex = 4;
constexpr WORD DetectDoubleFeedLengthTag = 0x14C7;
constexpr LONG PageLoadedNoPage = 1;
// BizChuteStatus after a batch's normal end with the business-card chute closed.
constexpr LONG ChuteClosedAtBatchEnd = 3;
constexpr LONG PageLoadedPage = 2;

// The image tags the application's module hears for the page in progress.
struct RoadPageTags {
    LONG width = 0;
    LONG length = 0;
    LONG bits = 0;
    LONG photometric = -1;
};

LONG ReceiveRoadTags(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    auto* tags = static_cast<RoadPageTags*>(handle);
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
            case 262:
                tags->photometric = static_cast<LONG>(parameter2);
                break;
            default:
                break;
        }
    }
    return 0;
}

// How a batch went: the sheet and side of each complete page, and the code that ended it (the
// answer of the application's clear when it cancelled).
struct RoadBatch {
    std::vector<std::string> pages;
    LONG end = 0;
    LONG loaded = 0;  // the last answer of the page-loaded question
};

class BatchRoad : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LayVirtualScanner("QorVSTarsin.dll");
        // The image library the virtual scanner's edge emphasis works through.
        InstallShared("qorip.dll", "qorip.dll");
        std::string folder = SDK_VobC::VirtualScannerPath();
        folder.erase(folder.find_last_of('\\') + 1);
        for (const char* file : {"KLDV3150.dll", "KLDV3150.dll.org"})
            ASSERT_TRUE(tovex::test::InstallBuilt(file, folder + file));
        // Port 0: the low-level driver looks there first when the still-image device's port
        // is not its scanner.
        scanner = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner->PlugIn(0));
        desk = std::make_unique<tovex::sim::ControlDesk>(scanner->Controller());
    }
    void TearDown() override {
        ModelTest::TearDown();
        desk.reset();
        scanner.reset();
    }
    // A line of the control grammar; "hold stop" is a person holding the stop key for half a
    // second (a press lasts one key poll, which the idle virtual scanner may not make).
    void Obey(const std::string& line) {
        if (line == "hold stop") {
            Obey("stop on");
            Sleep(500);
            Obey("stop off");
            return;
        }
        const tovex::sim::ControlAnswer answer = desk->Obey(line);
        ASSERT_TRUE(answer.accepted) << line << ": " << answer.text;
    }
    LONG Send(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        return vob->HandleMessage(nullptr, message, parameter1, parameter2);
    }
    // The driver started for duplex batches at 100 dpi grey.
    void StartDuplexGrey() {
        StartVob();
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanTypeTag, ScanTypeDuplex), 0);
        const LONG resolution[2] = {100, 1};
        for (WORD tag : {WORD{282}, WORD{283}})
            ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(resolution)), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 277, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 8), 0);
    }
    // One batch as an application scans it: pages until the feeder holds none or a message
    // fails; a page counts only once its window has ended. Without `askFeeder` the batch ends
    // where the page-loaded question answers no page, with no further page start.
    RoadBatch RunBatch(int cancelInPage = -1, bool askFeeder = true) {
        RoadBatch batch;
        RoadPageTags tags;
        IsisModuleLink link = {&ReceiveRoadTags, 0, &tags, 0};
        EXPECT_EQ(Send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&link), 0), 0);
        std::vector<BYTE> block(0xFFFF);
        for (int page = 0; page < 20; ++page) {
            tags = RoadPageTags{};
            LONG result = Send(PIX_DRV_SPAGE, 0, 0);
            std::vector<BYTE> data;
            while (result >= 0 && (result = Send(PIX_DRV_DATA, 0xFFFF,
                                                 reinterpret_cast<LONG_PTR>(block.data()))) > 0) {
                data.insert(data.end(), block.begin(), block.begin() + result);
                if (page == cancelInPage)
                    break;
            }
            if (page == cancelInPage) {
                // The application cancels: it clears what is scanned ahead, and the end is
                // what the clear answers.
                batch.end = Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
                break;
            }
            if (IsisCodeOf(result) != PIX_ERR_ENDZONE) {
                batch.end = IsisCodeOf(result);
                break;
            }
            batch.pages.push_back(Tell(tags, data));
            LONG answer = 0;
            EXPECT_EQ(Send(PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&answer)), 0);
            batch.loaded = answer;
            if (answer != PageLoadedPage) {
                // No page waits: the next start answers that the feeder is empty (unless the
                // batch ended with sheets left, whose next start begins the next batch).
                if (askFeeder)
                    batch.end = IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0));
                break;
            }
        }
        Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
        Send(PIX_DRV_SETNEXT, 0, 0);
        return batch;
    }
    // Nothing of an ended batch stays with the driver: no page held in either page buffer (bytes
    // or image), no prescan page, no batch size table, no message in a queue of the batch.
    void ExpectNothingLeft() {
        DriverScanSupport& support = vob->m_ScanSupport;
        for (PageImageBuffer* buffer :
             {&support.m_pPageFrontImageBuffer, &support.m_pPageBackImageBuffer}) {
            EXPECT_FALSE(buffer->IsPagePresent());
            EXPECT_EQ(buffer->Buffer().GetSize(), 0u);
            EXPECT_EQ(buffer->GetImage(), nullptr);
        }
        EXPECT_EQ(support.m_pPreScanImageData, nullptr);
        EXPECT_EQ(vob->m_ScanFlow.m_lpBatchScanSize, nullptr);
        ScanBatch& queues = vob->m_Batch;
        const std::pair<const char*, SDKQueueC*> named[] = {{"scan", &queues.m_qScan},
                                                            {"driver", &queues.m_qDriver},
                                                            {"extra", &queues.m_qExtra},
                                                            {"post filter", &queues.m_qPostFilter},
                                                            {"next page", &queues.m_qNextPage}};
        for (const auto& [name, queue] : named)
            EXPECT_TRUE(queue->IsEmpty()) << "the " << name << " queue";
    }
    // The sheet and side of a grey page by its marks ("F1", "B1", ...).
    static std::string Tell(const RoadPageTags& tags, const std::vector<BYTE>& data) {
        EXPECT_EQ(tags.bits, 8);
        if (tags.width <= 0 || data.size() % static_cast<std::size_t>(tags.width) != 0)
            return "not whole lines";
        ChartSheetPage page;
        page.width = static_cast<std::uint32_t>(tags.width);
        page.length = static_cast<std::uint32_t>(data.size() / page.width);
        page.pixels.assign(data.begin(), data.end());
        // Brightness with 0 black: white is 0 under photometric 0.
        if (tags.photometric == 0)
            for (std::uint8_t& pixel : page.pixels)
                pixel = static_cast<std::uint8_t>(255 - pixel);
        return SheetAndSide(page);
    }
    tovex::platform::AutoAdvancingClock clock;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner;
    std::unique_ptr<tovex::sim::ControlDesk> desk;
};

TEST_F(BatchRoad, TwoSheetsComeAsTheirFrontsAndBacksThenNoPage) {
    Obey("sheets 2");
    StartDuplexGrey();
    TraceOn();
    vob->BizChuteStatus.SetLong(0, 0);
    const RoadBatch batch = RunBatch();
    // With the side features off nothing of the batch is left to a placeholder.
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    EXPECT_EQ(LogLinesWith("passed over"), std::vector<std::string>{});
    EXPECT_EQ(batch.pages, (std::vector<std::string>{"F1", "B1", "F2", "B2"}));
    EXPECT_EQ(batch.end, PIX_ERR_NOPAGE);
    // The batch's end told the chute's state (closed).
    EXPECT_EQ(vob->BizChuteStatus.GetLong(0), ChuteClosedAtBatchEnd);
    // The next batch finds the feeder empty at once.
    const RoadBatch empty = RunBatch();
    EXPECT_EQ(empty.pages, std::vector<std::string>{});
    EXPECT_EQ(empty.end, PIX_ERR_NOPAGE);
}

// The stop key pressed as sheet 2 is fed ends the batch once that sheet is read: the
// page-loaded question after its back answers no page though sheet 3 waits, and the next batch
// scans sheet 3. (The press is seen between the sheets, where each sheet is a batch of the
// scanner's own: the key is held for the next page, which it refuses.)
TEST_F(BatchRoad, TheStopKeyOnASheetEndsTheBatchAfterThatSheet) {
    Obey("sheets 3");
    Obey("press stop@2");
    StartDuplexGrey();
    const RoadBatch stopped = RunBatch(-1, false);
    EXPECT_EQ(stopped.pages, (std::vector<std::string>{"F1", "B1", "F2", "B2"}));
    EXPECT_EQ(stopped.loaded, PageLoadedNoPage);
    // The press was taken: no key stays latched, and no stop request.
    for (unsigned latch : {PanelKeyLatches::StartOnButton, PanelKeyLatches::KeepStopOnButton,
                           PanelKeyLatches::NextStopOnButton})
        EXPECT_FALSE(vob->KeyLatches().IsSet(latch)) << latch;
    EXPECT_FALSE(vob->IsScanStopped());
    const RoadBatch next = RunBatch();
    EXPECT_EQ(next.pages, (std::vector<std::string>{"F3", "B3"}));
    EXPECT_EQ(next.end, PIX_ERR_NOPAGE);
}

// The application cancels in the middle of sheet 2's front: the sheet before it came whole,
// and the next batch of the same session goes on with the sheet after it.
TEST_F(BatchRoad, ACancelMidPageEndsTheBatchAndTheNextBatchGoesOn) {
    Obey("sheets 3");
    StartDuplexGrey();
    const RoadBatch cancelled = RunBatch(2);
    EXPECT_EQ(cancelled.pages, (std::vector<std::string>{"F1", "B1"}));
    EXPECT_GE(cancelled.end, 0);
    ExpectNothingLeft();
    EXPECT_FALSE(vob->IsScanCancelled());
    EXPECT_EQ(vob->m_ScanFlow.m_ScanHookBusy.load(), 0u);
    const RoadBatch next = RunBatch();
    EXPECT_EQ(next.pages, (std::vector<std::string>{"F3", "B3"}));
    EXPECT_EQ(next.end, PIX_ERR_NOPAGE);
}

struct FaultRow {
    std::string title;
    std::vector<std::string> lines;  // before the batch
    LONG doubleFeedLength;           // DetectDoubleFeedLength
    LONG end;                        // the code that ends the faulted batch
    std::vector<std::string> pages;  // the faulted batch's whole pages
    std::vector<std::string> clear;  // what a person does afterwards
    std::vector<std::string> next;   // the next batch's pages (it ends with no page)
};

void PrintTo(const FaultRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class BatchFaults : public BatchRoad, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(BatchFaults, TheFaultEndsTheBatchAndTheNextBatchGoesOnAfterIt) {
    const FaultRow& row = GetParam();
    Obey("sheets 3");
    for (const std::string& line : row.lines)
        Obey(line);
    StartDuplexGrey();
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, DetectDoubleFeedLengthTag, row.doubleFeedLength), 0);
    const RoadBatch faulted = RunBatch();
    EXPECT_EQ(faulted.pages, row.pages);
    EXPECT_EQ(faulted.end, row.end);
    ExpectNothingLeft();
    // The hook that failed left no busy bit behind.
    EXPECT_EQ(vob->m_ScanFlow.m_ScanHookBusy.load(), 0u);
    for (const std::string& line : row.clear)
        Obey(line);
    const RoadBatch next = RunBatch();
    EXPECT_EQ(next.pages, row.next);
    EXPECT_EQ(next.end, PIX_ERR_NOPAGE);
}

// The stalled read is reported as the jam it looks like and is cleared as one.
const FaultRow FaultRows[] = {
    {"jam on sheet 2", {"jam@2"}, 0, -4426, {"F1", "B1"}, {"jam off", "hold stop"}, {"F3", "B3"}},
    {"cover open on sheet 2",
     {"cover open@2"},
     0,
     -4429,
     {"F1", "B1"},
     {"cover close", "hold stop"},
     {"F3", "B3"}},
    {"double feed on sheet 2", {"double-feed@2"}, 1, -4619, {"F1", "B1"}, {"hold stop"}, {}},
    {"stalled read on sheet 2", {"stall 1@2"}, 0, -4426, {"F1", "B1"}, {"hold stop"}, {"F3", "B3"}},
    {"empty feeder", {"empty"}, 0, -4401, {}, {"sheets 1"}, {"F4", "B4"}},
    {"carriage locked",
     {"carriage lock"},
     0,
     -4431,
     {},
     {"carriage free", "hold stop"},
     {"F1", "B1", "F2", "B2", "F3", "B3"}},
    {"lamp without current",
     {"lamp dead"},
     0,
     -4433,
     {},
     {"lamp ok", "hold stop"},
     {"F1", "B1", "F2", "B2", "F3", "B3"}},
    // The scanner starts in this test, so its lamp is lit anew and measured.
    {"lamp on but dark",
     {"lamp dark"},
     0,
     -4430,
     {},
     {"lamp ok"},
     {"F1", "B1", "F2", "B2", "F3", "B3"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, BatchFaults, ::testing::ValuesIn(FaultRows),
                         tovex::test::TitleName());

}  // namespace
