// The page finish runs the page's end once while the scanner scans, before it moves the Window
// tag on: on a page that was read (a failure of the end passes out), on a page that failed (a
// failure of the end is logged, the page's own code stands), and on the new-file page of a
// separation; without a scan on the scanner there is nothing to end.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "DriverLogCapture.h"
#include "ScanSupportDriver.h"
#include "support/ParameterNames.h"

namespace {

// The jam's code: a page that failed.
constexpr LONG PaperJam = -4426;

// Records each page end with the Window tag it found; `endError` makes it throw.
class PageFinishDriver : public ScanSupportDriver {
public:
    void FinishPageProcessing(bool enabled) override {
        EXPECT_TRUE(enabled);
        windowsAtEnd.push_back(Window.GetLong(0));
        if (endError != 0)
            throw endError;
    }
    void CheckPanelStop(LONG) override {}

    std::vector<LONG> windowsAtEnd;
    LONG endError = 0;
};

struct PageFinishRow {
    std::string title;
    bool scanning;        // the scanner's scan flag
    LONG lastScanError;   // the page's own failure
    bool newFile;         // a separation's new file is asked for the next page
    LONG endError;        // the page end throws this
    int ends;             // page ends run
    LONG thrown;          // what the page finish throws (0: nothing)
    const char* logLine;  // a line the finish writes, or null
};

void PrintTo(const PageFinishRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class PageFinishEnd : public ScanSupportTest,
                      public ::testing::WithParamInterface<PageFinishRow> {};

TEST_P(PageFinishEnd, ThePageEndRunsOnceBeforeTheWindowMovesOn) {
    const PageFinishRow& row = GetParam();
    auto made = std::make_unique<PageFinishDriver>();
    PageFinishDriver& maker = *made;
    support = made.get();
    driver = std::move(made);
    driver->ApplicationOpen();
    driver->ApplicationStart();
    DriverLogCapture log;
    maker.WindowCountFront.SetLong(0, 2);
    ASSERT_EQ(maker.WindowCountFront.GetLong(0), 2);
    maker.Window.SetLong(0, 1);
    ASSERT_EQ(maker.Window.GetLong(0), 1);
    maker.m_Scan.m_iWindow = 1;
    maker.m_Commands.m_ScannerState.bScan = row.scanning;
    maker.m_ScanFlow.m_lLastScanError = row.lastScanError;
    maker.m_ScanSupport.m_NewFile =
        row.newFile ? DriverScanSupport::NewFileNextPage : DriverScanSupport::NoNewFile;
    maker.endError = row.endError;
    const LONG pagesBefore = maker.m_ScanFlow.m_lPagesInBatch;

    LONG thrown = 0;
    try {
        maker._ScanPageFinish(0);
    } catch (LONG code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, row.thrown);
    EXPECT_EQ(maker.windowsAtEnd, std::vector<LONG>(static_cast<size_t>(row.ends), 1));
    if (row.logLine != nullptr)
        EXPECT_EQ(log.CountLinesWith(row.logLine), 1) << row.logLine;
    // The finish went on past the end: a read page is counted, a failed one is not, and the
    // new file's page moved the Window tag on.
    if (thrown == 0 && !row.newFile)
        EXPECT_EQ(maker.m_ScanFlow.m_lPagesInBatch - pagesBefore, row.lastScanError == 0 ? 1 : 0);
    if (row.newFile)
        EXPECT_EQ(maker.Window.GetLong(0), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PageFinishEnd,
    ::testing::Values(
        PageFinishRow{"a page read", true, 0, false, 0, 1, 0, "ScanPageFinish End"},
        PageFinishRow{"a page that failed", true, PaperJam, false, 0, 1, 0, "ScanPageFinish End"},
        PageFinishRow{"a failed page whose end fails", true, PaperJam, false, PIX_ERR_SOFTWARE, 1,
                      0, "the failed page's end gave -4433"},
        PageFinishRow{"a page read whose end fails", true, 0, false, PIX_ERR_SOFTWARE, 1,
                      PIX_ERR_SOFTWARE, nullptr},
        PageFinishRow{"the new file's page", true, 0, true, 0, 1, 0,
                      "ScanPageFinish End (m_NewFile is newfile_nextpage)"},
        PageFinishRow{"no scan on the scanner", false, 0, false, 0, 0, 0, "ScanPageFinish End"}),
    tovex::test::TitleName());

}  // namespace
