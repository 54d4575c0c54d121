// The fault table through the library's exports: each row puts one fault on the simulated
// scanner (a line of its control grammar, as scannerctl sends it), runs one batch of three short
// sheets at 150 dpi as the driver does and checks what the driver sees: the result and sense
// that end the batch, the diagnostic code, the error the scanner's display shows (the blocking
// error word, and the display's picture a frame of that error's text). Every page before the
// fault arrives once and whole (each its own chart, so a repeated or lost page shows), the
// faulted page never whole, and the sheets the scanner fed are those the pages account for.
// After the row's clearing step, as a person would take it, the next batch scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ControlLines.h"
#include "entry/ExportsBatch.h"
#include "files/CRegistryKey.h"
#include "lld/CQorErrorDisplay.h"
#include "lld/CQorSharedState.h"
#include "support/ParameterNames.h"

namespace {

using qorvs_test::Batch;
using qorvs_test::BatchWindow;
using qorvs_test::ExpectedPage;
using qorvs_test::Source;
using tovex::sim::ControlDesk;
using tovex::sim::TestChart;
using tovex::test::Bytes;
using tovex::test::FirstDifference;

// Short sheets: two inches long, letter-wide.
constexpr double kShortSheetLength = 2400;
constexpr unsigned kFaultBatchSheets = 3;
// The longest a clearing step may take to reach the control thread (its 300 ms timer, a key
// poll of the low-level driver and the scanner's initialisation), on the test clock.
constexpr DWORD kClearingPatienceMs = 20000;
// The longest OBJECT POSITION unload may take on the test clock: the reader's next line and the
// scanner's stop of the sheet in the path, far less than the 20 s read wait of a batch that
// would still wait for its page.
constexpr DWORD kUnloadPatienceMs = 5000;

struct FaultCase {
    const char* title;
    // The batch's page limit: 3, each page started on its own; 0, none, so that the low-level
    // driver feeds the sheets continuously.
    unsigned pageLimit = kFaultBatchSheets;
    // Control lines before the driver starts, and before the batch (a fault that waits for
    // its sheet, or one in force).
    std::vector<const char*> atStart;
    std::vector<const char*> inject;
    // Whole pages before the fault; the faulted page is never whole.
    unsigned wholePages = 0;
    // The sheets the scanner took from the tray in the batch, and those left in it (-1: not
    // looked at).
    unsigned sheetsFed = 0;
    int inTray = -1;
    // What ends the batch: SCAN (true) or a READ, its result and sense, and the diagnostic
    // code (0: not looked at).
    bool atScan = false;
    int result = VS_RESULT_CHECK_CONDITION;
    BYTE key = 0, asc = 0, ascq = 0;
    DWORD diagnostic = 0;
    // The error the display shows (0: none) and its text.
    int displayed = 0;
    const char* text = nullptr;
    // Control lines that clear it, as a person would; then the stop key, pressed until the
    // error is gone, and the driver's restart (RestartLLD).
    std::vector<const char*> clear;
    bool pressStop = false;
    bool restart = false;
    bool doubleFeedCheck = false;
    // The fault pulls the cable: once the batch has ended the port goes (the handles opened
    // before stay dead), and `plug` puts the scanner in again.
    bool replug = false;
    // The scanner is switched off and on before the fault and the batch, which lights the
    // lamp again: a lamp lit all along counts as warm and is not measured.
    bool powerCycleFirst = false;
    // The driver is unloaded mid-page: it leaves the batch after the first READ of this page
    // (counted from 1) and sends OBJECT POSITION unload, which must tear the batch down at once.
    unsigned unloadInPage = 0;
};
void PrintTo(const FaultCase& c, std::ostream* stream) {
    tovex::test::PrintTitle(c, stream);
}

class FaultTable : public qorvs_test::ExportsBatch,
                   public ::testing::WithParamInterface<FaultCase> {
protected:
    void BeforeTheDriverStarts() override {
        desk_ = std::make_unique<ControlDesk>(Device());
        for (const char* line : GetParam().atStart)
            Obey(line);
    }
    void SetUp() override {
        ExportsBatch::SetUp();
        // The display's texts come from the renderer in the shared folder.
        CRegistryKey shared;
        ASSERT_EQ(shared.CreateLocalMachine("SOFTWARE\\Varkon Electronics Inc.\\Shared Files"),
                  ERROR_SUCCESS);
        ASSERT_EQ(shared.SetString(tovex::platform::WindowsPath(QORVSCAN_GLYPHBITS).c_str(),
                                   "Glyphbits.dll"),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        ExportsBatch::TearDown();
        CloseSharedWords();
    }
    void Obey(const char* line) {
        const auto answer = desk_->Obey(line);
        ASSERT_TRUE(answer.accepted) << answer.text;
    }
    void LoadSheets(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            Device().LoadSheet(tovex::sim::Sheet::Chart(++charts_, tovex::sim::Sheet::kLetterWidth,
                                                        kShortSheetLength));
    }
    // Waits on the test clock, at most `patience` ms, until the blocking error is `error`.
    bool WaitForError(DWORD error, DWORD patience = kClearingPatienceMs) {
        const DWORD start = GetTickCount();
        while (SharedErrorWord().Read() != error) {
            if (GetTickCount() - start >= patience)
                return false;
            Sleep(100);
        }
        return true;
    }
    // The display comes to show a frame of the error display of `text` (the control thread
    // shows the next frame on each tick), within a second of the test clock.
    ::testing::AssertionResult ShowsErrorText(const char* text) {
        CQorErrorDisplay display;
        if (!display.Prepare(text, "MS Sans Serif"))
            return ::testing::AssertionFailure() << "the renderer cannot be used";
        std::vector<tovex::sim::DisplayPicture> frames;
        // Every frame of a scrolling text comes round within this many.
        const int count = display.Scrolls() ? 2 * 64 * CQorErrorDisplay::kHeight : 1;
        for (int i = 0; i < count; ++i) {
            BYTE record[CQorErrorDisplay::kRecordSize];
            display.NextFrame(record);
            // The display shows the first 160 dots of each row.
            tovex::sim::DisplayPicture::Bytes visible{};
            for (unsigned row = 0; row < tovex::sim::DisplayPicture::kHeight; ++row)
                std::memcpy(&visible[row * tovex::sim::DisplayPicture::kRowBytes],
                            record + sizeof CQorErrorDisplay::kRecordHeader +
                                row * CQorErrorDisplay::kPitch,
                            tovex::sim::DisplayPicture::kRowBytes);
            frames.emplace_back(visible);
        }
        const DWORD start = GetTickCount();
        for (;;) {
            const tovex::sim::DisplayPicture shown = Device().Display();
            if (std::find(frames.begin(), frames.end(), shown) != frames.end())
                return ::testing::AssertionSuccess();
            if (GetTickCount() - start >= 1000)
                return ::testing::AssertionFailure() << "the display shows\n" << shown.ToText();
            Sleep(100);
        }
    }

    std::unique_ptr<ControlDesk> desk_;
    unsigned charts_ = 0;
};

BatchWindow Window150(unsigned pageLimit) {
    BatchWindow w;
    w.source = Source::Feeder;
    w.dpi = 150;
    w.pageLimit = pageLimit;
    return w;
}

TEST_P(FaultTable, TheFaultEndsTheBatchAndItsClearingLetsTheNextOneScan) {
    const FaultCase& c = GetParam();
    if (c.powerCycleFirst)
        Device().PowerCycle();
    LoadSheets(kFaultBatchSheets);
    for (const char* line : c.inject)
        Obey(line);
    BatchWindow w = Window150(c.pageLimit);
    w.doubleFeedCheck = c.doubleFeedCheck;
    const Batch batch = Scan(w, kFaultBatchSheets, c.unloadInPage);
    EXPECT_EQ(batch.scanResult != 0, c.atScan) << batch.scanResult;
    EXPECT_LE(batch.unloadMs, kUnloadPatienceMs);
    EXPECT_EQ(batch.endResult, c.result);
    Batch expected;
    expected.senseKey = c.key;
    expected.asc = c.asc;
    expected.ascq = c.ascq;
    EXPECT_EQ(batch.Sense(), expected.Sense()) << "diagnostic " << batch.diagnostic;
    if (c.diagnostic != 0)
        EXPECT_EQ(batch.diagnostic, c.diagnostic);
    // The pages before the fault, each once and whole, in order; the faulted one never whole.
    ASSERT_EQ(batch.pages.size(), c.wholePages);
    for (unsigned i = 0; i < c.wholePages; ++i) {
        const Bytes want = ExpectedPage(i + 1, TestChart::Side::Front, w);
        EXPECT_TRUE(batch.pages[i] == want)
            << "page " << i + 1 << ": " << FirstDifference(batch.pages[i], want, w.LineBytes());
    }
    EXPECT_LT(batch.partial.size(), std::size_t{w.LineBytes()} * w.Lines());
    EXPECT_EQ(Device().SheetsTaken(), c.sheetsFed);
    if (c.inTray >= 0)
        EXPECT_EQ(Device().SheetsInTray(), static_cast<unsigned>(c.inTray));
    if (c.displayed != 0) {
        // The control thread publishes the blocking error on its next tick at the latest.
        EXPECT_TRUE(WaitForError(static_cast<DWORD>(c.displayed), 1000))
            << SharedErrorWord().Read();
        EXPECT_TRUE(ShowsErrorText(c.text));
    }

    // Cleared as a person would, the next batch scans its sheet.
    if (c.replug) {
        scanner_->Unplug();
        Obey("plug");
        ASSERT_TRUE(scanner_->Replug());
    }
    for (const char* line : c.clear)
        Obey(line);
    if (c.pressStop) {
        const DWORD start = GetTickCount();
        while (SharedErrorWord().Read() != 0 && GetTickCount() - start < kClearingPatienceMs) {
            Obey("press stop");
            WaitForError(0, 1000);
        }
        ASSERT_EQ(SharedErrorWord().Read(), 0u);
    }
    if (c.restart)
        Bind<VSNoArgumentProc>("RestartLLD")();
    Obey("empty");
    LoadSheets(1);
    BatchWindow one = Window150(1);
    const Batch next = Scan(one, 1);
    ASSERT_EQ(next.endResult, 0) << next.Sense();
    ASSERT_EQ(next.pages.size(), 1u);
    const Bytes want = ExpectedPage(charts_, TestChart::Side::Front, one);
    EXPECT_TRUE(next.pages[0] == want) << FirstDifference(next.pages[0], want, w.LineBytes());
    // Nothing of the fault is left in force.
    EXPECT_EQ(SharedErrorWord().Read(), 0u);
}

// The low-level driver's statuses and the layer's own errors the display shows.
constexpr int kPaperJam = 103;
constexpr int kCoverOpen = 104;
constexpr int kCarriageLocked = 179;
constexpr int kDoubleFeed = 500;
constexpr int kFeederNotConnected = 501;

constexpr const char* kJamText = "Paper jammed in scanner; clear paper and push STOP button.";
constexpr const char* kCoverText =
    "The scanner cover or upper unit is open. Remove jammed paper, and push STOP button.";
constexpr const char* kLockText =
    "Release the lock switch. After releasing the lock switch, press the STOP button.";
constexpr const char* kDoubleFeedText =
    "A double paper-feed has occurred. Please check the document and the scanned image on the "
    "display and scan the document again.";
constexpr const char* kNotConnectedText = "Feeder is not connected.";

// The rows, in the order of their weight: what a person meets first comes first.
const FaultCase kFaultRows[] = {
    FaultCase{.title = "PaperJamOnSheet2",
              .inject = {"jam@2"},
              .wholePages = 1,
              .sheetsFed = 2,
              .key = 3,
              .asc = 0x80,
              .displayed = kPaperJam,
              .text = kJamText,
              .clear = {"jam off"},
              .pressStop = true},
    FaultCase{.title = "PaperJamOnSheet2Continuous",
              .pageLimit = 0,
              .inject = {"jam@2"},
              .wholePages = 1,
              .sheetsFed = 2,
              .key = 3,
              .asc = 0x80,
              .displayed = kPaperJam,
              .text = kJamText,
              .clear = {"jam off"},
              .pressStop = true},
    FaultCase{.title = "CoverOpenOnSheet2",
              .inject = {"cover open@2"},
              .wholePages = 1,
              .sheetsFed = 2,
              .key = 3,
              .asc = 0x80,
              .ascq = 0x01,
              .displayed = kCoverOpen,
              .text = kCoverText,
              .clear = {"cover close"},
              .pressStop = true},
    FaultCase{.title = "EmptyFeeder",
              .inject = {"empty"},
              .atScan = true,
              .key = 3,
              .asc = 0x3A,
              .clear = {"sheets 1"}},
    FaultCase{.title = "FeederNotConnected",
              .atStart = {"feeder off"},
              .atScan = true,
              .key = 4,
              .asc = 0x80,
              .ascq = 0x04,
              .diagnostic = 3637,
              .displayed = kFeederNotConnected,
              .text = kNotConnectedText,
              .clear = {"feeder on"},
              .pressStop = true},
    FaultCase{.title = "DoubleFeedOnSheet2",
              .inject = {"double-feed@2"},
              .wholePages = 1,
              .sheetsFed = 3,
              .key = 3,
              .asc = 0x81,
              .ascq = 0x01,
              .displayed = kDoubleFeed,
              .text = kDoubleFeedText,
              .pressStop = true,
              .doubleFeedCheck = true},
    FaultCase{.title = "StopKeyOnSheet2",
              .pageLimit = 0,
              .inject = {"press stop@2"},
              .wholePages = 2,
              .sheetsFed = 2,
              .key = 3,
              .asc = 0x3A},
    FaultCase{.title = "StalledReadOnSheet2",
              .inject = {"stall 1@2"},
              .wholePages = 1,
              .sheetsFed = 2,
              .key = 3,
              .asc = 0x80,
              .displayed = kPaperJam,
              .text = kJamText},
    FaultCase{.title = "LampDark",
              .inject = {"lamp dark"},
              .key = 3,
              .asc = 0x60,
              .clear = {"lamp ok"},
              .powerCycleFirst = true},
    FaultCase{.title = "LampDead",
              .inject = {"lamp dead"},
              .key = 7,
              .asc = 0x01,
              .ascq = 0x02,
              .clear = {"lamp ok"}},
    FaultCase{.title = "CarriageLocked",
              .inject = {"carriage lock"},
              .key = 4,
              .asc = 0x80,
              .ascq = 0x04,
              .diagnostic = 3638,
              .displayed = kCarriageLocked,
              .text = kLockText,
              .clear = {"carriage free"},
              .pressStop = true},
    FaultCase{.title = "UnpluggedOnSheet2",
              .inject = {"unplug@2"},
              .wholePages = 1,
              .sheetsFed = 2,
              .key = 7,
              .asc = 0x01,
              .ascq = 0x03,
              .restart = true,
              .replug = true},
    FaultCase{.title = "UnloadedMidPage2",
              .wholePages = 1,
              .sheetsFed = 2,
              .inTray = 1,
              .result = 0,
              .unloadInPage = 2},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(kFaultRows),
                         tovex::test::TitleName());

}  // namespace
