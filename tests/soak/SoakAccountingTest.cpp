// The soak's account on made-up runs, so that a soak that could not notice a lost page cannot
// pass: a full account of four sheets with a jam on sheet 2 (fed again at the bottom of the
// tray) has no departure, and each fault of a run (a missing page, a repeated page, a partial
// file, a wrong code, a faulted sheet that never came again) is one line naming its sheet. The
// marks are read from the simulated scanner's own chart at several resolutions, and a page
// file cut short is found partial. A batch's sheets with both sides whole are found, which the
// harness does not put back after a fault. The long run's reader of page folders gives the same
// account.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SheetImage.h"
#include "soak/SoakAccounting.h"
#include "soak/SoakPages.h"
#include "support/HelperProcess.h"
#include "support/ParameterNames.h"
#include "support/TemporaryMachine.h"

namespace {

using tovex::test::ChartSheetPage;
using tovex::test::soak::Departures;
using tovex::test::soak::SoakFault;
using tovex::test::soak::SoakPage;
using tovex::test::soak::SoakRecord;

constexpr const char* kJamText = "Paper jammed in scanner; clear paper and push STOP button.";

// Batch 1 scans sheet 1 and jams on sheet 2; batch 2 scans sheets 3 and 4 and sheet 2, put back
// under them.
SoakRecord FullAccount() {
    SoakRecord record;
    record.sheets = 4;
    const char* const told[] = {"F1", "B1", "F3", "B3", "F4", "B4", "F2", "B2"};
    for (int i = 0; i < 8; ++i) {
        SoakPage page;
        page.file = "page-" + std::to_string(i + 1) + ".tif";
        page.batch = i < 2 ? 1 : 2;
        page.told = told[i];
        page.whole = true;
        record.pages.push_back(page);
    }
    record.faults.push_back({"jam", {2}, 1, -4426, kJamText, -4426, kJamText});
    return record;
}

struct DepartureCase {
    std::string title;
    std::function<void(SoakRecord&)> change;
    std::vector<std::string> departures;
};

void PrintTo(const DepartureCase& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

SoakPage& PageTold(SoakRecord& record, const std::string& told) {
    for (SoakPage& page : record.pages)
        if (page.told == told)
            return page;
    throw std::logic_error("no page " + told);
}

void Remove(SoakRecord& record, const std::string& told) {
    std::erase_if(record.pages, [&](const SoakPage& page) { return page.told == told; });
}

const DepartureCase DepartureCases[] = {
    {"a missing page", [](SoakRecord& r) { Remove(r, "B3"); }, {"sheet 3: no back"}},
    {"a repeated page",
     [](SoakRecord& r) {
         r.pages.push_back({"page-9.tif", 2, "F4", true});
     },
     {"sheet 4: the front comes 2 times: page-5.tif (batch 2), page-9.tif (batch 2)"}},
    {"a partial file",
     [](SoakRecord& r) { PageTold(r, "B4").whole = false; },
     {"sheet 4: page-6.tif is partial", "sheet 4: no back"}},
    {"a wrong code",
     [](SoakRecord& r) {
         r.faults[0].code = -4433;
         r.faults[0].text = "Scanner control software detected error.";
     },
     {"sheet 2: the jam in batch 1 ended it with -4433 \"Scanner control software detected "
      "error.\", not -4426 \"" +
      std::string(kJamText) + "\""}},
    {"the right code with another text",
     [](SoakRecord& r) { r.faults[0].text = "Paper jammed."; },
     {"sheet 2: the jam in batch 1 ended it with -4426 \"Paper jammed.\", not -4426 \"" +
      std::string(kJamText) + "\""}},
    {"a fault that never came",
     [](SoakRecord& r) {
         r.faults[0].code = 0;
         r.faults[0].text.clear();
     },
     {"sheet 2: the jam in batch 1 ended it with 0 \"\", not -4426 \"" + std::string(kJamText) +
      "\""}},
    {"a faulted sheet lost",
     [](SoakRecord& r) {
         Remove(r, "F2");
         Remove(r, "B2");
     },
     {"sheet 2: no front after its jam in batch 1", "sheet 2: no back after its jam in batch 1"}},
    {"a faulted sheet's pages only in its own batch",
     [](SoakRecord& r) {
         PageTold(r, "F2").batch = 1;
         PageTold(r, "B2").batch = 1;
     },
     {"sheet 2: the front came in batch 1, not after its jam in batch 1",
      "sheet 2: the back came in batch 1, not after its jam in batch 1"}},
    {"a page without marks",
     [](SoakRecord& r) { PageTold(r, "F3").told = "no side mark"; },
     {"page page-3.tif (batch 2) shows no sheet: no side mark", "sheet 3: no front"}},
    {"a sheet the feeder never held",
     [](SoakRecord& r) {
         r.pages.push_back({"page-9.tif", 2, "B5", true});
     },
     {"sheet 5: page-9.tif shows a sheet the feeder never held"}},
    {"a fault that took no sheet",
     [](SoakRecord& r) {
         r.faults.push_back({"double feed", {}, 2, -4619, "x", -4619, "x"});
     },
     {"double feed in batch 2 took no sheet"}},
    // The stop key ends its batch after the page in work, with no error and perhaps no sheet
    // in the path; a dark lamp ends it at the calibration, before any sheet is picked.
    {"a stop between sheets that took no sheet",
     [](SoakRecord& r) {
         r.faults.push_back({"stop key", {}, 2, 0, "", 0, "", true});
     },
     {}},
    {"a dark lamp found at the calibration",
     [](SoakRecord& r) {
         r.faults.push_back({"lamp dark", {}, 2, -4431, "x", -4431, "x", true});
     },
     {}},
    {"a stop between sheets that ended with a jam",
     [](SoakRecord& r) {
         r.faults.push_back({"stop key", {}, 2, 0, "", -4426, kJamText, true});
     },
     {"no sheet: the stop key in batch 2 ended it with -4426 \"" + std::string(kJamText) +
      "\", not 0 \"\""}},
    {"a sheet the stop key left seen before it was put back",
     [](SoakRecord& r) {
         r.faults.push_back({"stop key", {3}, 2, 0, "", 0, "", true});
     },
     {"sheet 3: the front came in batch 2, not after its stop key in batch 2",
      "sheet 3: the back came in batch 2, not after its stop key in batch 2"}},
    {"a sheet never fed",
     [](SoakRecord& r) { r.sheets = 5; },
     {"sheet 5: no front", "sheet 5: no back"}},
};

class SoakAccountingDepartures : public ::testing::TestWithParam<DepartureCase> {};

TEST(SoakAccounting, AFullAccountWithAJamAndItsSheetFedAgainHasNoDeparture) {
    EXPECT_EQ(Departures(FullAccount()), std::vector<std::string>{});
}

TEST_P(SoakAccountingDepartures, EachDepartureIsOneLineNamingItsSheet) {
    SoakRecord record = FullAccount();
    GetParam().change(record);
    EXPECT_EQ(Departures(record), GetParam().departures);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoakAccountingDepartures, ::testing::ValuesIn(DepartureCases),
                         tovex::test::TitleName());

// After a fault the harness puts back every sheet the tray handed out that the batch's pages do
// not show whole on both sides: a sheet with one side only, or one side partial, goes back.
TEST(SoakAccounting, OnlySheetsWithBothSidesWholeAreLeftOutOfTheTray) {
    const struct {
        const char* told;
        bool whole;
    } made[] = {{"F5", true},  {"B5", true}, {"F6", true}, {"F7", true},
                {"B7", false}, {"F9", true}, {"B8", true}, {"nothing", true},
                {"B9", true},  {"F4", true}, {"B4", true}};
    std::vector<SoakPage> pages;
    for (const auto& page : made)
        pages.push_back({"page", 1, page.told, page.whole});
    EXPECT_EQ(tovex::test::soak::SheetsWithBothSides(pages), (std::vector<unsigned>{5, 9, 4}));
}

// The marks of the simulated scanner's chart `number` (from 1.5 to 5.2 inches in, a quarter to a
// half inch down) and the chart's field around them, as a grey page of a chart sheet's size at
// `dpi`, white elsewhere.
ChartSheetPage ChartTop(unsigned number, bool back, unsigned dpi) {
    ChartSheetPage page;
    page.width = tovex::test::soak::ChartPageWidth(dpi);
    page.length = tovex::test::soak::ChartPageLength(dpi);
    page.pixels.assign(std::size_t{page.width} * page.length, 255);
    const tovex::sim::TestChart chart(
        number, back ? tovex::sim::TestChart::Side::Back : tovex::sim::TestChart::Side::Front);
    for (std::uint32_t y = dpi / 4; y < dpi / 2; ++y)
        for (std::uint32_t x = 3 * dpi / 2; x < 52 * dpi / 10; ++x)
            page.pixels[std::size_t{y} * page.width + x] =
                tovex::sim::Grey8(chart.Pixel(x, y, dpi, dpi));
    return page;
}

// Every chart of a 200-sheet run, both sides: the field shows where the back has its second
// side square, and it is dark there on some fronts (chart 13's).
TEST(SoakPages, EveryChartOfARunIsToldByItsMarks) {
    for (unsigned number = 1; number <= 200; ++number)
        for (bool back : {false, true})
            ASSERT_EQ(tovex::test::soak::TellChartPage(ChartTop(number, back, 100), 100),
                      (back ? "B" : "F") + std::to_string(number));
}

TEST(SoakPages, TheChartsMarksTellItsSheetAndSideAtEachResolution) {
    for (unsigned dpi : {100u, 150u, 200u, 300u})
        for (unsigned number : {1u, 13u, 1000u, 0xA5A5A5u})
            for (bool back : {false, true}) {
                const std::string told =
                    tovex::test::soak::TellChartPage(ChartTop(number, back, dpi), dpi);
                EXPECT_EQ(told, (back ? "B" : "F") + std::to_string(number)) << dpi << " dpi";
            }
    ChartSheetPage blank;
    blank.width = 850;
    blank.length = 1100;
    blank.pixels.assign(std::size_t{850} * 1100, 255);
    EXPECT_EQ(tovex::test::soak::TellChartPage(blank, 100), "no side mark");
    EXPECT_EQ(tovex::test::soak::TellChartPage(ChartSheetPage{}, 100), "too small");
}

// A grey page as the host program writes it: 8-bit, white 255, in strips of 16 rows.
void WriteTiff(const std::filesystem::path& file, const ChartSheetPage& page) {
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.length);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<std::uint8_t> row(page.width);
    for (std::uint32_t y = 0; y < page.length; ++y) {
        std::copy_n(page.pixels.begin() + static_cast<std::ptrdiff_t>(y) * page.width, page.width,
                    row.begin());
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    TIFFClose(tiff);
}

using SoakPageFiles = tovex::test::MachineTest;

TEST_F(SoakPageFiles, AWholeFileIsToldAndOneCutShortOrOfAnotherSizeIsPartial) {
    const std::filesystem::path folder = Scratch();
    const ChartSheetPage page = ChartTop(7, true, 100);
    WriteTiff(folder / "whole.tif", page);
    const SoakPage whole = tovex::test::soak::ReadPageFile(folder / "whole.tif", 3, 100);
    EXPECT_EQ(whole.file, "whole.tif");
    EXPECT_EQ(whole.batch, 3u);
    EXPECT_EQ(whole.told, "B7");
    EXPECT_TRUE(whole.whole);

    // The same file cut in its middle: its directory, written last, is gone with the rest.
    std::filesystem::copy_file(folder / "whole.tif", folder / "cut.tif");
    std::filesystem::resize_file(folder / "cut.tif",
                                 std::filesystem::file_size(folder / "whole.tif") / 2);
    const SoakPage cut = tovex::test::soak::ReadPageFile(folder / "cut.tif", 3, 100);
    EXPECT_EQ(cut.told, "no readable image");
    EXPECT_FALSE(cut.whole);

    ChartSheetPage shorter = page;
    shorter.length -= 10;
    shorter.pixels.resize(std::size_t{shorter.width} * shorter.length);
    WriteTiff(folder / "short.tif", shorter);
    const SoakPage shortPage = tovex::test::soak::ReadPageFile(folder / "short.tif", 3, 100);
    EXPECT_EQ(shortPage.told, "B7");
    EXPECT_FALSE(shortPage.whole);

    std::ofstream(folder / "not.tif") << "not a page";
    const SoakPage notPage = tovex::test::soak::ReadPageFile(folder / "not.tif", 3, 100);
    EXPECT_EQ(notPage.told, "no readable image");
    EXPECT_FALSE(notPage.whole);
}

// soak_account over two batch folders: sheet 1 and a jam on sheet 2 in the first, sheet 2 fed
// again in the second. The account holds and the second batch shows sheet 2 whole; with a page
// gone it names the sheet and fails, and the batch shows no sheet whole; a record it cannot
// read is a bad command line.
TEST_F(SoakPageFiles, TheLongRunsReaderAccountsForTheBatchFolders) {
    const std::filesystem::path folder = Scratch();
    const struct {
        const char* file;
        unsigned sheet;
        bool back;
    } pages[] = {{"batch-001/page-0001.tif", 1, false},
                 {"batch-001/page-0002.tif", 1, true},
                 {"batch-002/page-0001.tif", 2, false},
                 {"batch-002/page-0002.tif", 2, true}};
    for (const auto& page : pages) {
        std::filesystem::create_directories((folder / page.file).parent_path());
        WriteTiff(folder / page.file, ChartTop(page.sheet, page.back, 100));
    }
    std::ofstream(folder / "faults.tsv")
        << "1\tjam\t2\t-4426\t" << kJamText << "\t-4426\t" << kJamText << "\n";
    const std::vector<std::string> arguments = {"--sheets",
                                                "2",
                                                "--dpi",
                                                "100",
                                                "--faults",
                                                (folder / "faults.tsv").string(),
                                                (folder / "batch-001").string(),
                                                (folder / "batch-002").string()};

    const tovex::test::ProgramRun whole = tovex::test::RunProgram("soak_account", arguments);
    EXPECT_EQ(whole.exitCode, 0) << whole.output << whole.errors;
    EXPECT_EQ(whole.output, "4 page files, 1 faults, 0 departures\n");

    const tovex::test::ProgramRun shown = tovex::test::RunProgram(
        "soak_account", {"--dpi", "100", "--shown", (folder / "batch-002").string()});
    EXPECT_EQ(shown.exitCode, 0) << shown.output << shown.errors;
    EXPECT_EQ(shown.output, "2\n");

    std::filesystem::remove(folder / "batch-002/page-0002.tif");
    const tovex::test::ProgramRun halfShown = tovex::test::RunProgram(
        "soak_account", {"--dpi", "100", "--shown", (folder / "batch-002").string()});
    EXPECT_EQ(halfShown.exitCode, 0) << halfShown.output << halfShown.errors;
    EXPECT_EQ(halfShown.output, "");
    const tovex::test::ProgramRun lost = tovex::test::RunProgram("soak_account", arguments);
    EXPECT_EQ(lost.exitCode, 1) << lost.output << lost.errors;
    EXPECT_EQ(lost.output,
              "sheet 2: no back after its jam in batch 1\n3 page files, 1 faults, 1 departures\n");

    // A fault that ends its batch between two sheets may take none.
    std::ofstream(folder / "faults.tsv")
        << "1\tjam\t2\t-4426\t" << kJamText << "\t-4426\t" << kJamText << "\n"
        << "2\tstop key\t\t0\t\t0\t\tbetween\n";
    WriteTiff(folder / "batch-002/page-0002.tif", ChartTop(2, true, 100));
    const tovex::test::ProgramRun stopped = tovex::test::RunProgram("soak_account", arguments);
    EXPECT_EQ(stopped.exitCode, 0) << stopped.output << stopped.errors;
    EXPECT_EQ(stopped.output, "4 page files, 2 faults, 0 departures\n");

    for (const std::string record : {"1\tjam", "2\tstop key\t\t0\t\t0\t\tsometimes"}) {
        std::ofstream(folder / "faults.tsv") << record << "\n";
        const tovex::test::ProgramRun bad = tovex::test::RunProgram("soak_account", arguments);
        EXPECT_EQ(bad.exitCode, 2) << bad.output << bad.errors;
        EXPECT_NE(bad.errors.find("not a fault line: " + record), std::string::npos) << bad.errors;
    }
}

}  // namespace
