// The scan command run as a user runs it, on the test driver's chart pages: the page files it
// writes for each paper source, and for each batch of a run that scans batch after batch, are
// read back with libtiff and compared with the test chart line by line.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "TestChart.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

// The program's arguments for the test driver; small pages keep the chart quick to make.
std::vector<std::string> ScanArguments(const std::string& output,
                                       const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"--driver",    "TestScanner.pxn", "--model",
                                          "TestScanner", "--set",           "ImageWidth=400",
                                          "--set",       "ImageLength=300"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--output", output, "scan"});
    return arguments;
}

class ScanCommandProgram : public tovex::test::MachineTest {
protected:
    int Scan(const std::string& output, const std::vector<std::string>& options) {
        return tovex::test::RunProgram("tovexscan", ScanArguments(output, options)).exitCode;
    }
};

// Compares every page (TIFF directory) of `file` from `first` on with the bitonal chart of its
// side; answers the pages compared.
int ExpectChartPages(const std::filesystem::path& file, const std::vector<int>& sides,
                     std::size_t first) {
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    if (tiff == nullptr) {
        ADD_FAILURE() << "cannot open " << file;
        return 0;
    }
    int pages = 0;
    do {
        const std::size_t page = first + static_cast<std::size_t>(pages);
        if (page >= sides.size()) {
            ADD_FAILURE() << file << " holds more pages than the batch";
            break;
        }
        uint32_t width = 0;
        uint32_t length = 0;
        uint16_t bits = 0;
        float resolution = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution);
        EXPECT_EQ(width, 400u);
        EXPECT_EQ(length, 300u);
        EXPECT_EQ(bits, 1);
        EXPECT_EQ(resolution, 300.0f);
        // The area's corner of the Letter sheet.
        const TestChart chart = TestChart::Sheet(300, 300, sides[page]);
        std::vector<BYTE> line(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        for (uint32_t y = 0; y < length; ++y) {
            if (TIFFReadScanline(tiff, line.data(), y, 0) != 1 ||
                line != chart.Line(TestChartMode::Bitonal, static_cast<LONG>(y), 0, 400)) {
                ADD_FAILURE() << file << " page " << page + 1 << " line " << y;
                break;
            }
        }
        ++pages;
    } while (TIFFReadDirectory(tiff) != 0);
    TIFFClose(tiff);
    return pages;
}

// The batch by paper source: the flatbed gives its one page, the feeder each of its three sheets,
// duplex both sides of each sheet in turn; each page is the chart of its side.
TEST_F(ScanCommandProgram, EachSourceGivesItsPagesInOrder) {
    struct Case {
        const char* source;
        std::vector<int> sides;
    };
    const Case cases[] = {
        {"flatbed", {1}},
        {"feeder", {1, 1, 1}},
        {"duplex", {1, 2, 1, 2, 1, 2}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.source);
        const std::string pattern = (Scratch() / (std::string(entry.source) + "-%d.tif")).string();
        ASSERT_EQ(Scan(pattern, {"--source", entry.source}), 0);
        for (std::size_t page = 0; page < entry.sides.size(); ++page) {
            const std::filesystem::path written =
                Scratch() / (std::string(entry.source) + "-" + std::to_string(page + 1) + ".tif");
            ASSERT_TRUE(std::filesystem::exists(written)) << written;
            EXPECT_EQ(ExpectChartPages(written, entry.sides, page), 1);
        }
        EXPECT_FALSE(
            std::filesystem::exists(Scratch() / (std::string(entry.source) + "-" +
                                                 std::to_string(entry.sides.size() + 1) + ".tif")));
    }
}

TEST_F(ScanCommandProgram, ADuplexBatchInOneMultiPageTiff) {
    const std::filesystem::path file = Scratch() / "batch.tif";
    ASSERT_EQ(Scan(file.string(), {"--source", "duplex", "--multi-page"}), 0);
    EXPECT_EQ(ExpectChartPages(file, {1, 2, 1, 2, 1, 2}, 0), 6);
}

// Batch after batch with the driver kept open: each line of the input is the output of the
// next batch (the flatbed's page), and each batch ends with its own exit code on standard
// output. A batch that fails (an output of another format, a folder that is not there) scans
// nothing and the next one scans again; the end of the input ends the run with the last
// batch's code.
TEST_F(ScanCommandProgram, MoreBatchesScanABatchForEachLineOfInput) {
    for (const char* folder : {"a", "b", "c"}) {
        std::filesystem::create_directory(Scratch() / folder);
    }
    const auto output = [&](const std::string& name) { return (Scratch() / name).string(); };
    tovex::test::HelperProcess program(
        "tovexscan",
        ScanArguments(output("a/page-%d.tif"), {"--source", "flatbed", "--more-batches"}));
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.ReadLine(), "end of batch 1: 0");
    const struct {
        std::string output;
        const char* end;
    } batches[] = {
        {output("b/page-%d.tif"), "end of batch 2: 0"},
        {output("page.png"), "end of batch 3: 2"},
        {output("missing/page-%d.tif"), "end of batch 4: 3"},
        {output("c/page-%d.tif"), "end of batch 5: 0"},
    };
    for (const auto& batch : batches) {
        SCOPED_TRACE(batch.output);
        ASSERT_TRUE(program.WriteLine(batch.output));
        EXPECT_EQ(program.ReadLine(), batch.end);
    }
    program.CloseInput();
    EXPECT_EQ(program.Wait(), 0);
    for (const char* folder : {"a", "b", "c"}) {
        SCOPED_TRACE(folder);
        const std::filesystem::path written = Scratch() / folder / "page-1.tif";
        ASSERT_TRUE(std::filesystem::exists(written)) << written;
        EXPECT_EQ(ExpectChartPages(written, {1}, 0), 1);
        EXPECT_FALSE(std::filesystem::exists(Scratch() / folder / "page-2.tif"));
    }
    EXPECT_FALSE(std::filesystem::exists(Scratch() / "page.png"));
    EXPECT_FALSE(std::filesystem::exists(Scratch() / "missing"));
}

// A run waiting for its next batch ends at SIGTERM, with the last batch's code, as it ends at
// the end of its input.
TEST_F(ScanCommandProgram, MoreBatchesEndAtASignalWhileWaitingForTheNext) {
    tovex::test::HelperProcess program("tovexscan",
                                       ScanArguments((Scratch() / "page-%d.tif").string(),
                                                     {"--source", "flatbed", "--more-batches"}));
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.ReadLine(), "end of batch 1: 0");
    ASSERT_EQ(kill(program.Id(), SIGTERM), 0);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.ReadLine(), "");
}

}  // namespace
