// Whole batches through the maker's driver in this process, as an application scans them: the
// model's driver over the built virtual scanner, the low-level driver's wrapper and library and
// the image library, the simulated scanner plugged into a port of the test process, on the
// auto-advancing clock. Pages are 100 dpi grey and are told by the chart's marks alone. A fault
// on a sheet ends the batch with its code: the pages before it come exactly once, no page of
// the faulted sheet comes whole, and once the fault is cleared as a person clears it the next
// batch goes on with the sheets left, no chart twice.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SimulatedRoad.h"
#include "support/ParameterNames.h"

namespace {

using tovex::test::RoadPage;

constexpr WORD DetectDoubleFeedLengthTag = 0x14C7;
constexpr LONG PageLoadedNoPage = 1;
// BizChuteStatus after a batch's normal end with the business-card chute closed.
constexpr LONG ChuteClosedAtBatchEnd = 3;

// How a batch went: the sheet and side of each complete page, and the code that ended it (the
// answer of the application's clear when it cancelled).
struct RoadBatch {
    std::vector<std::string> pages;
    LONG end = 0;
    LONG loaded = 0;  // the last answer of the page-loaded question
};

class BatchRoad : public tovex::test::SimulatedRoadTest {
protected:
    // The driver started for duplex batches at 100 dpi grey.
    void StartDuplexGrey() { StartGrey(ScanTypeDuplex, 100); }
    // One batch as an application scans it: pages until the feeder holds none or a message
    // fails; a page counts only once its window has ended. Without `askFeeder` the batch ends
    // where the page-loaded question answers no page, with no further page start.
    RoadBatch RunBatch(int cancelInPage = -1, bool askFeeder = true) {
        RoadBatch batch;
        RoadPage page;
        BeginBatch(page);
        for (int index = 0; index < 20; ++index) {
            ReadPage(page, index == cancelInPage ? 1 : -1);
            if (index == cancelInPage) {
                // The application cancels: it clears what is scanned ahead, and the end is
                // what the clear answers.
                batch.end = Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
                break;
            }
            if (!page.IsWhole()) {
                batch.end = page.end;
                break;
            }
            batch.pages.push_back(Tell(page));
            if (scanAhead) {
                // Fed continuously, a fault on a sheet behind this page answers the page-loaded
                // question itself.
                if (const LONG asked =
                        Send(PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&batch.loaded));
                    asked != 0) {
                    batch.end = IsisCodeOf(asked);
                    break;
                }
            } else {
                batch.loaded = PageLoaded();
            }
            if (batch.loaded != PageLoadedPage) {
                // No page waits: the next start answers that the feeder is empty (unless the
                // batch ended with sheets left, whose next start begins the next batch).
                if (askFeeder)
                    batch.end = IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0));
                break;
            }
        }
        EndBatch();
        return batch;
    }
    // The driver's text of an error code.
    std::string ErrorText(LONG code) {
        char text[512] = {};
        Send(PIX_DRV_GET_STRING, code, reinterpret_cast<LONG_PTR>(text));
        return text;
    }
    // The sheet and side of a grey page by its marks ("F1", "B1", ...).
    static std::string Tell(const RoadPage& page) {
        EXPECT_EQ(page.bits, 8);
        return tovex::test::RoadSheetAndSide(page);
    }
    // Set for batches fed continuously (scan-ahead).
    bool scanAhead = false;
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
    // The scanner is switched off and on once the driver has started, before the batch: its
    // lamp is then lit anew and measured at the batch's warm-up. A lamp lit since the virtual
    // scanner's start counts as warm and is not measured.
    bool powerCycle = false;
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
    if (row.powerCycle)
        scanner->Controller().PowerCycle();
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
    // The scanner switched on with its lamp dark: the batch's warm-up measures it.
    {"lamp on but dark",
     {"lamp dark"},
     0,
     -4430,
     {},
     {"lamp ok"},
     {"F1", "B1", "F2", "B2", "F3", "B3"},
     true},
};

INSTANTIATE_TEST_SUITE_P(Rows, BatchFaults, ::testing::ValuesIn(FaultRows),
                         tovex::test::TitleName());

// Fed continuously (scan-ahead), the cover opened as sheet 3 is picked stops the paper while
// sheet 2 is read: that read brings nothing, and the batch ends with the cover's code and text,
// not the jam's. Sheet 1's pages, scanned ahead of the fault, come once; sheets 2 and 3, which
// the person who closes the cover takes out, are fed again and come once in the next batch.
TEST_F(BatchRoad, ACoverOpenedWhileFedContinuouslyEndsTheBatchWithTheCoversCodeAndText) {
    constexpr WORD ScanAheadTag = 0x050D;
    Obey("sheets 3");
    Obey("cover open@3");
    StartDuplexGrey();
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanAheadTag, 1), 0);
    scanAhead = true;
    const RoadBatch faulted = RunBatch();
    EXPECT_EQ(faulted.pages, (std::vector<std::string>{"F1", "B1"}));
    EXPECT_EQ(faulted.end, -4429);
    EXPECT_EQ(ErrorText(faulted.end),
              "The scanner cover or upper unit is open. Remove jammed paper, and push STOP "
              "button.");
    ExpectNothingLeft();
    EXPECT_EQ(vob->m_ScanFlow.m_ScanHookBusy.load(), 0u);
    EXPECT_EQ(scanner->Controller().SheetsInTray(), 0u);
    for (const char* line : {"cover close", "hold stop", "refeed 2", "refeed 3"})
        Obey(line);
    const RoadBatch next = RunBatch();
    EXPECT_EQ(next.pages, (std::vector<std::string>{"F2", "B2", "F3", "B3"}));
    EXPECT_EQ(next.end, PIX_ERR_NOPAGE);
}

// The model whose filter thread's line step fails while `failing` is set: it answers no image
// (a page that cannot be had for want of memory) or, with `thrown`, fails with that code. The
// first failure sets `failed`.
class FailingLineStepVob : public TestVob {
public:
    explicit FailingLineStepVob(LONG thrownCode) : thrown(thrownCode) {}
    ~FailingLineStepVob() override { CloseHandle(failed); }
    CImageInfo* FLTShadingEntry(CImageInfo* page, ForwardTagsC& block,
                                ShadingData* shading) override {
        if (!failing)
            return TestVob::FLTShadingEntry(page, block, shading);
        ++failures;
        SetEvent(failed);
        delete page;
        if (thrown != 0)
            throw thrown;
        return nullptr;
    }
    const LONG thrown;
    std::atomic<bool> failing{true};
    std::atomic<int> failures{0};
    HANDLE failed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

struct DrainRow {
    std::string title;
    LONG thrown;  // what the step fails with (0: no image)
    bool cancel;  // the application clears the page after the step has failed, unread
    LONG end;     // the faulted batch's end (the clear's answer when it cancels)
};

void PrintTo(const DrainRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class FilterThreadDrain : public BatchRoad, public ::testing::WithParamInterface<DrainRow> {};

// The filter thread fails on sheet 1 (fronts only: the smallest batch that shows it): it drains
// what the scan thread still sends and puts its error and then a scan done. The batch ends with
// the error (or the application's clear), nothing of it is left, and with the step mended the
// next batch scans the sheet the scanner has not yet taken.
TEST_P(FilterThreadDrain, TheBatchEndsWithTheFailureAndTheNextBatchStartsClean) {
    const DrainRow& row = GetParam();
    Obey("sheets 2");
    auto own = std::make_unique<FailingLineStepVob>(row.thrown);
    FailingLineStepVob& failing = *own;
    StartGrey(ScanTypeFeeder, 100, std::move(own));
    TraceOn();
    RoadBatch faulted;
    if (row.cancel) {
        RoadPage page;
        BeginBatch(page);
        ReadPage(page, 0);
        EXPECT_EQ(page.end, 0);
        ASSERT_EQ(WaitForSingleObject(failing.failed, 60000), WAIT_OBJECT_0);
        faulted.end = Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
        EndBatch();
    } else {
        faulted = RunBatch();
    }
    EXPECT_GT(failing.failures.load(), 0);
    EXPECT_EQ(faulted.pages, std::vector<std::string>{});
    EXPECT_EQ(faulted.end, row.end);
    const LONG code = row.thrown != 0 ? row.thrown : PIX_ERR_NOMEM;
    EXPECT_EQ(LogLinesWith("Error " + std::to_string(code) + " in filter thread").size(), 1u);
    ExpectNothingLeft();
    EXPECT_EQ(vob->m_ScanFlow.m_ScanHookBusy.load(), 0u);
    EXPECT_FALSE(vob->IsScanCancelled());
    failing.failing = false;
    const RoadBatch next = RunBatch();
    EXPECT_EQ(next.pages, (std::vector<std::string>{"F2"}));
    EXPECT_EQ(next.end, PIX_ERR_NOPAGE);
    ExpectNothingLeft();
}

const DrainRow DrainRows[] = {
    {"no image for want of memory", 0, false, PIX_ERR_NOMEM},
    {"an error of the step", PIX_ERR_UNKNOWN, false, PIX_ERR_UNKNOWN},
    {"the application cancels after the failure", 0, true, 0},
};

INSTANTIATE_TEST_SUITE_P(Rows, FilterThreadDrain, ::testing::ValuesIn(DrainRows),
                         tovex::test::TitleName());

}  // namespace
