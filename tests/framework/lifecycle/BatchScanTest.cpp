// Batches scanned through ZirAdar as a capture application scans them: start page, data requests
// until the end of each window, the page-loaded question after each page, and the end of the
// batch. Checked: the pages and sides of each paper source, with and without scanning ahead, the
// image tags the next module hears for each page, the data byte for byte against the test chart,
// the scan thread held by the pages-ahead limit, a cancel in the middle of a page (every page
// passes the custom filter stage) followed by a clean batch, and the application's yield
// call-back.
#include <gtest/gtest.h>

#include <tovex/clock.h>
#include <tovex/wait_testing.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisDefinitions.h"
#include "LifeCycleTestSupport.h"
#include "TestChart.h"
#include "TestDriverImageTags.h"
#include "runtime/UnexpectedException.h"

namespace {

using tovex::platform::WaitUntilOtherThreadsWait;
using tovex::platform::WaitUntilThreadWaits;

constexpr WORD ScanTypeTag = 0x0514;
constexpr WORD ScanAheadTag = 0x050D;
constexpr WORD ScanAheadMaxPagesTag = 0x057C;
constexpr WORD YieldProcTag = 0x0513;
constexpr LONG ScanTypeFlatbed = 2;
constexpr LONG ScanTypeFeeder = 3;
constexpr LONG ScanTypeDuplex = 4;
constexpr LONG PageLoadedPage = 2;
// Small pages keep the chart quick to make; the lines are 8 bytes.
constexpr LONG Width = 64;
constexpr LONG Length = 40;

struct Page {
    std::map<WORD, LONG_PTR> tags;  // the last value of each tag the next module heard
    std::vector<BYTE> data;
};

class BatchScan : public FreshMachine {
protected:
    PIXHANDLE StartSmallPages() {
        PIXHANDLE handle = OpenAndStart();
        LinkRecordingModule(handle);
        SetLong(handle, 256, Width);
        SetLong(handle, 257, Length);
        return handle;
    }
    static void SetLong(PIXHANDLE handle, WORD tag, LONG_PTR value) {
        ASSERT_EQ(ZirAdar(handle, PIX_TAG_SET_LONG, tag, value), 0) << "tag " << tag;
    }
    static void ScanAhead(PIXHANDLE handle) {
        SetLong(handle, ScanAheadTag, 1);
        SetLong(handle, ScanAheadMaxPagesTag, 0);
    }
    // Start page, then data requests until the window ends; the ISIS code that ended the page:
    // PIX_ERR_ENDZONE for a complete page, or the code of a failed start.
    static LONG ReadPage(PIXHANDLE handle, Page& page) {
        RecordingModule::calls.clear();
        const LONG started = ZirAdar(handle, PIX_DRV_SPAGE, 0, 0);
        if (started != 0) {
            return CodeOf(started);
        }
        std::vector<BYTE> block(0xFFFF);
        LONG result = 0;
        while ((result = ZirAdar(handle, PIX_DRV_DATA, 0xFFFF,
                                 reinterpret_cast<LONG_PTR>(block.data()))) > 0) {
            page.data.insert(page.data.end(), block.begin(), block.begin() + result);
        }
        for (const RecordingModule::Call& call : RecordingModule::calls) {
            if (call.message == PIX_TAG_SET_LONG) {
                page.tags[static_cast<WORD>(call.parameter1)] = call.parameter2;
            }
        }
        return CodeOf(result);
    }
    static LONG PageLoaded(PIXHANDLE handle) {
        LONG answer = -1;
        EXPECT_EQ(ZirAdar(handle, PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&answer)), 0);
        return answer;
    }
    // Pages until the feeder says no page is left.
    static std::vector<Page> ReadBatch(PIXHANDLE handle) {
        std::vector<Page> pages;
        do {
            Page page;
            EXPECT_EQ(ReadPage(handle, page), PIX_ERR_ENDZONE) << "page " << pages.size() + 1;
            pages.push_back(std::move(page));
        } while (pages.size() < 20 && PageLoaded(handle) == PageLoadedPage);
        return pages;
    }
    static void ExpectChart(const Page& page, int side) {
        // The area's corner of the Letter sheet.
        const TestChart chart = TestChart::Sheet(300, 300, side);
        std::vector<BYTE> expected;
        for (LONG y = 0; y < Length; ++y) {
            const std::vector<BYTE> line = chart.Line(TestChartMode::Bitonal, y, 0, Width);
            expected.insert(expected.end(), line.begin(), line.end());
        }
        EXPECT_EQ(page.data, expected) << "side " << side;
    }
};

// Each source gives its pages, front and back in turn, whether the scan thread scans the whole
// batch ahead or one page (or sheet) at a time; after the last page the feeder has no page, the
// next start page says so, and scan-ahead clear has nothing left to discard.
TEST_F(BatchScan, EachSourceGivesItsSidesInOrder) {
    struct Case {
        LONG scanType;
        bool scanAhead;
        LONG sheets;
        std::vector<int> sides;
    };
    const Case cases[] = {
        {ScanTypeFeeder, false, 3, {1, 1, 1}},
        {ScanTypeFeeder, true, 3, {1, 1, 1}},
        {ScanTypeDuplex, false, 2, {1, 2, 1, 2}},
        {ScanTypeDuplex, true, 2, {1, 2, 1, 2}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scan type " << entry.scanType << ", scan-ahead " << entry.scanAhead);
        PIXHANDLE handle = StartSmallPages();
        DriverOf(handle).SetFeederSheets(entry.sheets);
        SetLong(handle, ScanTypeTag, entry.scanType);
        if (entry.scanAhead) {
            ScanAhead(handle);
        }
        const std::vector<Page> pages = ReadBatch(handle);
        ASSERT_EQ(pages.size(), entry.sides.size());
        for (std::size_t index = 0; index < pages.size(); ++index) {
            SCOPED_TRACE(testing::Message() << "page " << index + 1);
            const Page& page = pages[index];
            ExpectChart(page, entry.sides[index]);
            EXPECT_EQ(page.tags.at(256), Width);
            EXPECT_EQ(page.tags.at(257), Length);
            EXPECT_EQ(page.tags.at(277), 1);
            EXPECT_EQ(page.tags.at(258), 1);
            EXPECT_EQ(page.tags.at(262), 0);
        }
        Page none;
        EXPECT_EQ(ReadPage(handle, none), PIX_ERR_NOPAGE);
        EXPECT_EQ(ZirAdar(handle, PIX_DRV_SCANAHEADCLEAR, 0, 0), 0);
        EXPECT_FALSE(DriverOf(handle).IsScanThreadRunning());
        Close(handle);
    }
}

// The flatbed holds its page whatever the feeder holds: a start page scans it, and the feeder's
// sheets stay where they are.
TEST_F(BatchScan, TheFlatbedScansItsPageAndLeavesTheFeederAlone) {
    PIXHANDLE handle = StartSmallPages();
    SetLong(handle, ScanTypeTag, ScanTypeFlatbed);
    Page page;
    ASSERT_EQ(ReadPage(handle, page), PIX_ERR_ENDZONE);
    ExpectChart(page, 1);
    EXPECT_EQ(DriverOf(handle).FeederSheets(), TestDriverC::LoadedSheets);
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_SCANAHEADCLEAR, 0, 0), 0);
}

// Scanning ahead, the scan thread stops once the pages-ahead limit (three) of windows waits for
// the application, and goes on by one page for each page the application reads.
TEST_F(BatchScan, ThePagesAheadLimitHoldsTheScanThread) {
    PIXHANDLE handle = StartSmallPages();
    LifeCycleTestDriver& driver = DriverOf(handle);
    driver.SetFeederSheets(6);
    SetLong(handle, ScanTypeTag, ScanTypeFeeder);
    ScanAhead(handle);
    ASSERT_EQ(ZirAdar(handle, PIX_DRV_SPAGE, 0, 0), 0);
    // The scan thread stops at the end of its third window, and stays there whatever time
    // passes.
    ASSERT_TRUE(WaitUntilThreadWaits(driver.ScanThread()));
    EXPECT_EQ(driver.ScanQueue().GetPagesScannedAhead(), 3);
    EXPECT_EQ(driver.FeederSheets(), 3);
    Sleep(60000);
    ASSERT_TRUE(WaitUntilThreadWaits(driver.ScanThread()));
    EXPECT_EQ(driver.ScanQueue().GetPagesScannedAhead(), 3);
    EXPECT_EQ(driver.FeederSheets(), 3);

    std::vector<BYTE> block(0xFFFF);
    while (ZirAdar(handle, PIX_DRV_DATA, 0xFFFF, reinterpret_cast<LONG_PTR>(block.data())) > 0) {
    }
    // The page read frees a place ahead; every thread of the driver settles before the count.
    ASSERT_TRUE(WaitUntilOtherThreadsWait());
    EXPECT_EQ(driver.FeederSheets(), 2);
    EXPECT_EQ(driver.ScanQueue().GetPagesScannedAhead(), 3);
    EXPECT_EQ(PageLoaded(handle), PageLoadedPage);
    ZirAdar(handle, PIX_DRV_SCANAHEADCLEAR, 0, 0);
    EXPECT_FALSE(driver.IsScanThreadRunning());
}

// Clearing the scan in the middle of a page ends the scan thread and discards the rest; the next
// batch starts afresh and delivers whole pages.
TEST_F(BatchScan, ACancelInTheMiddleOfAPageLeavesACleanNextBatch) {
    for (bool scanAhead : {false, true}) {
        SCOPED_TRACE(testing::Message() << "scan-ahead " << scanAhead);
        PIXHANDLE handle = StartSmallPages();
        SetLong(handle, ScanTypeTag, ScanTypeFeeder);
        if (scanAhead) {
            ScanAhead(handle);
        }
        ASSERT_EQ(ZirAdar(handle, PIX_DRV_SPAGE, 0, 0), 0);
        BYTE part[100] = {};
        ASSERT_EQ(ZirAdar(handle, PIX_DRV_DATA, sizeof part, reinterpret_cast<LONG_PTR>(part)),
                  static_cast<LONG>(sizeof part));
        EXPECT_GE(ZirAdar(handle, PIX_DRV_SCANAHEADCLEAR, 0, 0), 0);
        EXPECT_FALSE(DriverOf(handle).IsScanThreadRunning());
        // The custom filter stage the page passed has ended with the scan thread.
        EXPECT_FALSE(DriverOf(handle).IsCustomStageRunning());
        EXPECT_FALSE(DriverOf(handle).HasStageThreads());
        EXPECT_EQ(DriverOf(handle).ScanQueue().GetPagesScannedAhead(), 0);

        DriverOf(handle).SetFeederSheets(2);
        const int stageRuns = LifeCycleTestDriver::customStageRuns;
        const std::vector<Page> pages = ReadBatch(handle);
        EXPECT_GT(LifeCycleTestDriver::customStageRuns, stageRuns) << "pages passed the stage";
        ASSERT_EQ(pages.size(), 2u);
        for (const Page& page : pages) {
            ExpectChart(page, 1);
        }
        Close(handle);
    }
}

// With an image-processing add-on tag on (deskew), every page also passes the filter stage, whose
// thread works with COM; no add-on component is installed, so the stage reads each page back
// unchanged. A cancel in the middle of a page ends every stage, and the next batch is whole.
TEST_F(BatchScan, TheFilterStageWithTheAddOnOnGivesThePagesUnchanged) {
    PIXHANDLE handle = StartSmallPages();
    LifeCycleTestDriver& driver = DriverOf(handle);
    TestLongRangeTagC deskew(&driver, 0, "Deskew", 0, 1, 0);
    driver.AddTag(&deskew);
    deskew.Initialize();
    deskew.SetLong(0, 1);
    ASSERT_NE(driver.GetFilterPipe(), nullptr);
    SetLong(handle, ScanTypeTag, ScanTypeDuplex);
    ScanAhead(handle);

    ASSERT_EQ(ZirAdar(handle, PIX_DRV_SPAGE, 0, 0), 0);
    BYTE part[100] = {};
    ASSERT_EQ(ZirAdar(handle, PIX_DRV_DATA, sizeof part, reinterpret_cast<LONG_PTR>(part)),
              static_cast<LONG>(sizeof part));
    EXPECT_GE(ZirAdar(handle, PIX_DRV_SCANAHEADCLEAR, 0, 0), 0);
    EXPECT_FALSE(driver.IsScanThreadRunning());
    EXPECT_FALSE(driver.HasStageThreads());

    driver.SetFeederSheets(2);
    const int stageRuns = LifeCycleTestDriver::filterStageRuns;
    const std::vector<Page> pages = ReadBatch(handle);
    EXPECT_GT(LifeCycleTestDriver::filterStageRuns, stageRuns) << "pages passed the stage";
    ASSERT_EQ(pages.size(), 4u);
    const int sides[] = {1, 2, 1, 2};
    for (std::size_t index = 0; index < pages.size(); ++index) {
        SCOPED_TRACE(testing::Message() << "page " << index + 1);
        ExpectChart(pages[index], sides[index]);
        EXPECT_EQ(pages[index].tags.at(256), Width);
        EXPECT_EQ(pages[index].tags.at(257), Length);
    }
    Page none;
    EXPECT_EQ(ReadPage(handle, none), PIX_ERR_NOPAGE);
    EXPECT_FALSE(driver.HasStageThreads());
    driver.ForgetTag(&deskew);
    Close(handle);
}

// The application's yield call-back, given through the YieldProc tag, is called while the
// application's thread waits for the scan side; a negative answer (the user cancelled) ends the
// wait with that answer and clears the scan, and the next start page scans afresh.
LONG yieldAnswer = 0;
int yieldCalls = 0;
LONG CountingYield() {
    ++yieldCalls;
    return yieldAnswer;
}

TEST_F(BatchScan, TheYieldCallBackRunsWhileTheApplicationWaits) {
    yieldCalls = 0;
    yieldAnswer = 0;
    PIXHANDLE handle = StartSmallPages();
    SetLong(handle, ScanTypeTag, ScanTypeFeeder);
    SetLong(handle, YieldProcTag, reinterpret_cast<LONG_PTR>(&CountingYield));
    LONG_PTR stored = 0;
    ASSERT_EQ(ZirAdar(handle, PIX_TAG_GET_LONG, YieldProcTag, reinterpret_cast<LONG_PTR>(&stored)),
              0);
    EXPECT_EQ(stored, reinterpret_cast<LONG_PTR>(&CountingYield));
    Page first;
    ASSERT_EQ(ReadPage(handle, first), PIX_ERR_ENDZONE);
    ExpectChart(first, 1);
    EXPECT_GT(yieldCalls, 0);

    yieldAnswer = PIX_ERR_CANCEL;
    Page refused;
    EXPECT_EQ(ReadPage(handle, refused), PIX_ERR_CANCEL);
    EXPECT_TRUE(refused.data.empty());
    EXPECT_FALSE(DriverOf(handle).IsScanThreadRunning());

    yieldAnswer = 0;
    Page next;
    ASSERT_EQ(ReadPage(handle, next), PIX_ERR_ENDZONE);
    ExpectChart(next, 1);
    SetLong(handle, YieldProcTag, 0);
}

// An exception that is not an ISIS code, thrown by a hook at the message entry, in the scan
// thread or in the filter thread, ends only what it hit: the application gets its code, the
// driver log names it, the process lives on and the next batch scans.
TEST_F(BatchScan, AHooksExceptionBecomesItsCodeAndTheNextBatchScans) {
    using Place = LifeCycleTestDriver::ThrowPlace;
    using Kind = LifeCycleTestDriver::ThrowKind;
    struct Case {
        Kind kind;
        LONG code;
        const char* logged;
    };
    const Case cases[] = {
        {Kind::Runtime, PIX_ERR_SOFTWARE, "std::runtime_error: the test driver's hook failed"},
        {Kind::Memory, PIX_ERR_NOMEM, "std::bad_alloc"},
        {Kind::Size, SDKSizeError, "tovex::base::SizeOverflow"},
    };
    for (Place place :
         {Place::Message, Place::ScanThread, Place::FilterThread, Place::CustomFilterThread}) {
        for (const Case& entry : cases) {
            SCOPED_TRACE(testing::Message()
                         << "place " << static_cast<int>(place) << ", " << entry.logged);
            DriverLogCapture log;
            PIXHANDLE handle = StartSmallPages();
            // The filter stage runs when an add-on (deskew) is asked for.
            std::optional<TestLongRangeTagC> deskew;
            if (place == Place::FilterThread) {
                deskew.emplace(&DriverOf(handle), 0, "Deskew", 0, 1, 0);
                DriverOf(handle).AddTag(&*deskew);
                deskew->Initialize();
                deskew->SetLong(0, 1);
                ASSERT_NE(DriverOf(handle).GetFilterPipe(), nullptr);
            }
            DriverOf(handle).SetFeederSheets(2);
            SetLong(handle, ScanTypeTag, ScanTypeFeeder);
            LifeCycleTestDriver::throwKind = entry.kind;
            LifeCycleTestDriver::throwPlace = place;
            if (place == Place::Message) {
                EXPECT_EQ(CodeOf(ZirAdar(handle, PIX_DRV_ENDORSER_PRINT_STRING, 0, 0)), entry.code);
            } else {
                Page failed;
                EXPECT_EQ(ReadPage(handle, failed), entry.code);
                ZirAdar(handle, PIX_DRV_SCANAHEADCLEAR, 0, 0);
                EXPECT_FALSE(DriverOf(handle).IsScanThreadRunning());
            }
            EXPECT_EQ(LifeCycleTestDriver::throwPlace.load(), Place::None) << "the hook ran";
            EXPECT_NE(log.Text().find(entry.logged), std::string::npos);

            DriverOf(handle).SetFeederSheets(2);
            const std::vector<Page> pages = ReadBatch(handle);
            ASSERT_EQ(pages.size(), 2u);
            ExpectChart(pages[0], 1);
            ExpectChart(pages[1], 1);
            Close(handle);
        }
    }
}

}  // namespace
