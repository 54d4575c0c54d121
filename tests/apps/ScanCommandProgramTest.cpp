// The scan command run as a user runs it, on the test driver's simulated scanner: the page
// file it writes is read back with libtiff and compared with the test chart line by line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../driver/TestChart.h"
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
    int Scan(const std::string& output) {
        const std::string command = std::string("'") + TOVEXSCAN_PROGRAM +
                                    "' --model TestScanner --output '" + output + "' scan 2>'" +
                                    (folder_ / "errors.txt").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path folder_;
};

TEST_F(ScanCommandProgram, AFlatbedPageIsTheChart) {
    const std::string file = (folder_ / "flatbed-%d.tif").string();
    ASSERT_EQ(Scan(file), 0);
    const std::filesystem::path written = folder_ / "flatbed-1.tif";
    ASSERT_TRUE(std::filesystem::exists(written));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "flatbed-2.tif"));
    TIFF* tiff = TIFFOpen(written.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t bits = 0;
    float resolution = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution);
    ASSERT_GT(width, 0u);
    ASSERT_GT(length, 0u);
    ASSERT_EQ(bits, 1);
    const TestChart chart(static_cast<LONG>(width), static_cast<LONG>(length),
                          static_cast<LONG>(resolution), 1);
    std::vector<BYTE> line(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    for (uint32_t y = 0; y < length; ++y) {
        ASSERT_EQ(TIFFReadScanline(tiff, line.data(), y, 0), 1);
        ASSERT_EQ(line, chart.Line(TestChartMode::Bitonal, static_cast<LONG>(y))) << "line " << y;
    }
    TIFFClose(tiff);
}

}  // namespace
