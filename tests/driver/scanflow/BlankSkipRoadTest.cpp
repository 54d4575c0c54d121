// The blank-page skip through the maker's driver in this process, as an application scans: the
// model's driver over the built virtual scanner, the low-level driver's wrapper and library and
// the image library, the simulated scanner plugged into a port of the test process, on the
// auto-advancing clock. The feeder holds the simulator's blank sheets (faint specks on white
// paper, the black backing past their edges) and printed sheets (a chart sheet, or the A5 sheet
// narrower than the path); one-sided pages at 100 dpi grey are told by the chart's marks, the
// kept page's road scans one-bit pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BitonalPages.h"
#include "NamedSheets.h"
#include "SimulatedRoad.h"
#include "support/ParameterNames.h"

namespace blank_skip_road {

using tovex::test::RoadPage;

constexpr WORD BlankSkipTag = 0x1540;
constexpr WORD AutoSizeTag = 0x057B;
constexpr LONG Resolution = 100;
constexpr double MillimetresPerInch = 25.4;
// Text enhancement on (the application's switch) in the mode that binarises through the
// background-estimating library, Tolmaric_Ex.dll.
constexpr WORD TextEnhancedTag = 0x1310;
constexpr WORD TextEnhancedModeTag = 0x0738;
constexpr LONG BackgroundBinarisation = 1;
// The scan types of the feeder's front alone and of both sides.
constexpr LONG FeederFront = 3;
constexpr LONG BothSides = 4;

struct Batch {
    std::vector<std::string> pages;  // each whole page's sheet and side ("F4")
    std::vector<RoadPage> images;    // and the page itself
    LONG end = 0;                    // the code that ended the batch
};

class BlankSkipRoad : public tovex::test::SimulatedRoadTest {
protected:
    // The kept page's road: a started one-bit driver with text enhancement (background
    // binarisation through the installed binariser) and blank skip, its trace on.
    void StartKeptPageRoad() {
        InstallLibraries({"Tolmaric_Ex.dll"});
        StartGrey(ScanTypeFeeder, Resolution);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, TextEnhancedTag, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, TextEnhancedModeTag, BackgroundBinarisation), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, BlankSkipTag, 1), 0);
        TraceOn();
    }
    // A printed letter sheet (the chart's marks on white paper) whose back is the blank sheet's:
    // white paper with faint specks, no marks.
    void LoadSheetWithBlankBack() {
        scanner->Controller().LoadNumberedSheet([](unsigned number) {
            std::string unused;
            tovex::sim::Sheet sheet = *tovex::sim::MakeNamedSheet("size=letter", number, unused);
            sheet.back = tovex::sim::MakeNamedSheet("blank", number, unused)->back;
            return sheet;
        });
    }
    // One batch as an application scans it: pages until the feeder holds none or a message
    // fails; a page counts once its data have ended.
    Batch RunBatch() {
        Batch batch;
        RoadPage page;
        BeginBatch(page);
        for (int index = 0; index < 10; ++index) {
            ReadPage(page);
            if (!page.IsWhole()) {
                batch.end = page.end;
                break;
            }
            EXPECT_EQ(page.bits, 8);
            batch.pages.push_back(tovex::test::RoadSheetAndSide(page));
            batch.images.push_back(page);
            if (PageLoaded() != PageLoadedPage) {
                batch.end = IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0));
                break;
            }
        }
        EndBatch();
        return batch;
    }
};

// The feeder holds blank and printed sheets. With blank skip the scanner's own image of each
// blank sheet is judged by the driver, dropped, and the next sheet taken: the batch gives the
// printed sheets' pages alone. Without it every sheet is a page. With automatic size too, each
// page is judged and comes out at its paper's size, the backing cut away. A two-sided batch
// without the skip gives both sides of every sheet, blank or printed, once each and in order.
struct BlankSkipRow {
    std::string title;
    // The named sheets of the simulator, "chart" a chart sheet, "blank back" a printed sheet whose
    // back is blank
    std::vector<std::string> feeder;
    LONG blankSkip;                  // TagBlankSkip
    LONG autoSize;                   // TagAutoSize
    std::vector<std::string> pages;  // the batch's pages
    std::size_t dropped;             // pages judged blank and dropped
    double widthMm = 0;              // with automatic size, the printed sheets' size
    double lengthMm = 0;
    LONG scanType = FeederFront;
};

void PrintTo(const BlankSkipRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class BlankSkipRows : public BlankSkipRoad, public ::testing::WithParamInterface<BlankSkipRow> {};

TEST_P(BlankSkipRows, TheBlankSheetsBeforeAPrintedOneAreDroppedWhileTheSkipIsOn) {
    const BlankSkipRow& row = GetParam();
    for (const std::string& sheet : row.feeder) {
        if (sheet == "chart")
            Obey("sheets 1");
        else if (sheet == "blank back")
            LoadSheetWithBlankBack();
        else
            LoadNamedSheets(sheet);
    }
    StartGrey(row.scanType, Resolution);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, BlankSkipTag, row.blankSkip), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, AutoSizeTag, row.autoSize), 0);
    TraceOn();
    const LONG marginMm = vob->Marginmm.GetLong(0);
    const Batch batch = RunBatch();
    EXPECT_EQ(batch.pages, row.pages);
    EXPECT_EQ(batch.end, PIX_ERR_NOPAGE);
    EXPECT_EQ(LogLinesWith("WhitePaperSkip return blank page").size(), row.dropped);
    EXPECT_EQ(LogLinesWith("WhitePaperSkip return not blank page").size(),
              row.blankSkip != 0 ? row.pages.size() : 0u);
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    // Each page cut to its paper: within 2 mm and the margin on every side of the sheet's size.
    if (row.autoSize != 0) {
        const auto pixels = [](double mm) { return mm * Resolution / MillimetresPerInch; };
        const double slack = pixels(2.0 + 2.0 * marginMm);
        for (const RoadPage& page : batch.images) {
            EXPECT_NEAR(page.width, pixels(row.widthMm), slack);
            EXPECT_NEAR(page.Lines(), pixels(row.lengthMm), slack);
        }
    }
    // Nothing of the dropped sheets stays with the driver.
    for (PageImageBuffer* buffer : {&vob->m_ScanSupport.m_pPageFrontImageBuffer,
                                    &vob->m_ScanSupport.m_pPageBackImageBuffer}) {
        EXPECT_FALSE(buffer->IsPagePresent());
        EXPECT_EQ(buffer->Buffer().GetSize(), 0u);
        EXPECT_EQ(buffer->GetImage(), nullptr);
    }
}

const std::vector<std::string> BlankSheetsThenChart = {"blank", "blank", "blank", "chart"};
// A blank sheet, a printed one with a blank back, a chart sheet printed on both sides.
const std::vector<std::string> DuplexFeeder = {"blank", "blank back", "chart"};

const BlankSkipRow BlankSkipRowsTable[] = {
    {"blank skip on", BlankSheetsThenChart, 1, 0, {"F4"}, 3},
    {"blank skip off",
     BlankSheetsThenChart,
     0,
     0,
     {"no side mark", "no side mark", "no side mark", "F4"},
     0},
    {"blank skip with automatic size",
     {"blank", "size=A5", "blank", "size=A5"},
     1,
     1,
     {"F2", "F4"},
     2,
     148,
     210},
    {"duplex blank skip off",
     DuplexFeeder,
     0,
     0,
     {"no side mark", "no side mark", "F2", "no side mark", "F3", "B3"},
     0,
     0,
     0,
     BothSides},
};

INSTANTIATE_TEST_SUITE_P(Rows, BlankSkipRows, ::testing::ValuesIn(BlankSkipRowsTable),
                         tovex::test::TitleName());

// The kept page's road: with text enhancement the driver binarises the page itself, which the
// scanner cannot judge from its own image, so the page is re-sampled: the scanner keeps each
// sheet, the judge's 100 dpi image is re-scanned from it, and a blank sheet's kept page is
// released (DISCARD). Each blank sheet must reach the judge as white paper and be dropped; the
// printed one comes out, binarised by the driver, with its marks and ink dark and its paper
// white under its photometric interpretation.
TEST_F(BlankSkipRoad, TheKeptPageRoadDropsTheBlankSheetsAndKeepsThePrintedSheetsInk) {
    LoadNamedSheets("blank", 2);
    Obey("sheets 1");
    StartKeptPageRoad();
    if (HasFatalFailure())
        return;
    // The batch's first page.
    RoadPage page;
    BeginBatch(page);
    ReadPage(page);
    EndBatch();
    ASSERT_TRUE(page.IsWhole()) << page.end;
    EXPECT_FALSE(LogLinesWith("ReSampling On").empty());
    EXPECT_EQ(LogLinesWith("WhitePaperSkip return blank page").size(), 2u);
    EXPECT_EQ(LogLinesWith("WhitePaperSkip return not blank page").size(), 1u);
    // Each blank sheet's kept page released (DISCARD) when it is dropped, the printed one's at its
    // page end.
    EXPECT_EQ(LogLinesWith("ReSamplingEnd End").size(), 3u);
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    const tovex::test::SeenPage seen = tovex::test::See(page);
    ASSERT_EQ(seen.fault, "");
    ASSERT_GT(seen.page.pixels.size(), 0u);
    EXPECT_EQ(tovex::test::SheetAndSide(seen.page), "F3");
    EXPECT_LT(seen.black * 2, seen.page.pixels.size())
        << seen.black << " black pixels of " << seen.page.pixels.size();
}

// The kept page's road through a whole batch: blank sheets before and between printed ones.
// Blank skip reads both sides of a sheet on this two-sided model, but the batch is one-sided:
// each printed sheet's front is its page and ends the sheet. The pages come out in order,
// binarised with their ink dark; each blank sheet's kept page is released when it is dropped
// and each printed sheet's at its page end, once each, and never asked for again (the scanner
// would answer that its transfer has ended, -4438); the page-loaded question after the first
// printed page answers that a page waits, the one after the last that none does; the page start
// after the last sheet finds the feeder empty, and nothing of the batch stays with the driver.
TEST_F(BlankSkipRoad, TheKeptPageRoadGoesOnPastTheKeptPageToTheFeedersEnd) {
    LoadNamedSheets("blank", 2);
    Obey("sheets 1");
    LoadNamedSheets("blank");
    Obey("sheets 1");
    StartKeptPageRoad();
    if (HasFatalFailure())
        return;
    RoadPage page;
    BeginBatch(page);
    std::vector<std::string> pages;
    std::vector<bool> loaded;  // after each page, whether the application is told a page waits
    for (int index = 0; index < 4; ++index) {
        ReadPage(page);
        if (!page.IsWhole())
            break;
        const tovex::test::SeenPage seen = tovex::test::See(page);
        ASSERT_EQ(seen.fault, "") << "page " << index;
        ASSERT_GT(seen.page.pixels.size(), 0u) << "page " << index;
        pages.push_back(tovex::test::SheetAndSide(seen.page));
        EXPECT_LT(seen.black * 2, seen.page.pixels.size())
            << "page " << index << ": " << seen.black << " black pixels of "
            << seen.page.pixels.size();
        loaded.push_back(PageLoaded() == PageLoadedPage);
    }
    EXPECT_EQ(page.end, PIX_ERR_NOPAGE);
    EndBatch();
    EXPECT_EQ(pages, (std::vector<std::string>{"F3", "F5"}));
    EXPECT_EQ(loaded, (std::vector<bool>{true, false}));
    EXPECT_EQ(LogLinesWith("WhitePaperSkip return blank page").size(), 3u);
    EXPECT_EQ(LogLinesWith("WhitePaperSkip return not blank page").size(), 2u);
    // Three blank sheets released when dropped, two printed ones at their page ends.
    EXPECT_EQ(LogLinesWith("ReSamplingEnd End").size(), 5u);
    EXPECT_EQ(LogLinesWith("throw -4438"), std::vector<std::string>{});
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    ExpectNothingLeft();
}

}  // namespace blank_skip_road
