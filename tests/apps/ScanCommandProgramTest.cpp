// The scan command run as a user runs it, on the test driver's chart pages: the page files it
// writes for each paper source are read back with libtiff and compared with the test chart line
// by line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestChart.h"
#include "tovex/root.h"

namespace {

class ScanCommandProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tovexscan-scan-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "root");
        std::filesystem::create_directories(folder_ / "runtime");
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        tovex::platform::SetRootFolder(folder_ / "root");
        tovex::platform::SetRuntimeFolder(folder_ / "runtime");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Scans with the program; small pages keep the chart quick to make.
    int Scan(const std::string& output, const std::vector<std::string>& options) {
        std::string command = std::string("'") + TOVEXSCAN_PROGRAM +
                              "' --model TestScanner --set ImageWidth=400 --set ImageLength=300";
        for (const std::string& option : options) {
            command += " " + option;
        }
        command += " --output '" + output + "' scan 2>'" + (folder_ / "errors.txt").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path folder_;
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
        const TestChart chart(static_cast<LONG>(width), static_cast<LONG>(length),
                              static_cast<LONG>(resolution), sides[page]);
        std::vector<BYTE> line(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        for (uint32_t y = 0; y < length; ++y) {
            if (TIFFReadScanline(tiff, line.data(), y, 0) != 1 ||
                line != chart.Line(TestChartMode::Bitonal, static_cast<LONG>(y))) {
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
        const std::string pattern = (folder_ / (std::string(entry.source) + "-%d.tif")).string();
        ASSERT_EQ(Scan(pattern, {"--source", entry.source}), 0);
        for (std::size_t page = 0; page < entry.sides.size(); ++page) {
            const std::filesystem::path written =
                folder_ / (std::string(entry.source) + "-" + std::to_string(page + 1) + ".tif");
            ASSERT_TRUE(std::filesystem::exists(written)) << written;
            EXPECT_EQ(ExpectChartPages(written, entry.sides, page), 1);
        }
        EXPECT_FALSE(
            std::filesystem::exists(folder_ / (std::string(entry.source) + "-" +
                                               std::to_string(entry.sides.size() + 1) + ".tif")));
    }
}

TEST_F(ScanCommandProgram, ADuplexBatchInOneMultiPageTiff) {
    const std::filesystem::path file = folder_ / "batch.tif";
    ASSERT_EQ(Scan(file.string(), {"--source", "duplex", "--multi-page"}), 0);
    EXPECT_EQ(ExpectChartPages(file, {1, 2, 1, 2, 1, 2}, 0), 6);
}

}  // namespace
