// The page tovexscan writes follows its resolution and page size options, run as a user runs
// it: --resolution gives the page that many pixels to the inch and says so in every format;
// --page-size gives the area of that size, cut from the test scanner's Letter sheet (what lies
// beyond the sheet is the scanner's white backing).
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"
#include "TestChart.h"

namespace {

struct PageGeometry {
    unsigned width = 0;
    unsigned length = 0;
    double xResolution = 0;
    double yResolution = 0;
};

PageGeometry ReadTiff(const std::string& name) {
    PageGeometry page;
    TIFF* tiff = TIFFOpen(name.c_str(), "r");
    if (tiff == nullptr) {
        ADD_FAILURE() << "cannot read " << name;
        return page;
    }
    uint32_t width = 0;
    uint32_t length = 0;
    float x = 0;
    float y = 0;
    uint16_t unit = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    EXPECT_EQ(unit, RESUNIT_INCH) << name;
    TIFFClose(tiff);
    return {width, length, x, y};
}

std::uint32_t BigEndian32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The header's size and the pHYs chunk's pixels per metre, in dots per inch.
PageGeometry ReadPng(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    PageGeometry page;
    if (bytes.size() < 33) {
        ADD_FAILURE() << "cannot read " << name;
        return page;
    }
    page.width = BigEndian32(bytes, 16);
    page.length = BigEndian32(bytes, 20);
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t size = BigEndian32(bytes, at);
        const std::string type(bytes.begin() + static_cast<long>(at) + 4,
                               bytes.begin() + static_cast<long>(at) + 8);
        if (type == "pHYs" && size == 9 && at + 17 <= bytes.size()) {
            EXPECT_EQ(bytes[at + 16], 1) << "pHYs in pixels per metre";
            page.xResolution = BigEndian32(bytes, at + 8) * 0.0254;
            page.yResolution = BigEndian32(bytes, at + 12) * 0.0254;
        }
        at += 12 + std::size_t{size};
    }
    return page;
}

PageGeometry ReadJpeg(const std::string& name) {
    PageGeometry page;
    FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << name;
        return page;
    }
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    EXPECT_EQ(info.density_unit, 1) << "JFIF density in dots per inch";
    page = {info.image_width, info.image_height, static_cast<double>(info.X_density),
            static_cast<double>(info.Y_density)};
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return page;
}

class ScanGeometry : public tovex::test::MachineTest {
protected:
    // Scans the flatbed's one grey page into `name` in the scratch folder.
    tovex::test::ProgramRun Scan(const std::vector<std::string>& options, const std::string& name) {
        std::vector<std::string> arguments = {
            "--driver", "TestScanner.pxn", "--model", "TestScanner",
            "--source", "flatbed",         "--mode",  "grey"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"--output", Output(name), "scan"});
        return tovex::test::RunProgram("tovexscan", arguments);
    }
    std::string Output(const std::string& name) const { return (Scratch() / name).string(); }
};

// A resolution gives its pixels and every format records each axis's own: 150 dpi is half the
// Letter sheet's 2550 x 3300 at 300 dpi both ways; 150 dpi down the page halves the lines only,
// recorded as 300 across and 150 down.
TEST_F(ScanGeometry, EachAxisGivesItsPixelsAndIsRecordedWithItsOwnResolution) {
    struct Setting {
        const char* folder;  // a folder of its own: a page file never replaces another
        std::vector<std::string> options;
        unsigned width, length;
        long xResolution, yResolution;
    };
    struct Format {
        const char* name;
        PageGeometry (*read)(const std::string&);
    };
    const Setting settings[] = {{"both", {"--resolution", "150"}, 1275, 1650, 150, 150},
                                {"down", {"--set", "YResolution=150"}, 2550, 1650, 300, 150}};
    const Format formats[] = {
        {"page.tif", ReadTiff}, {"page.png", ReadPng}, {"page.jpg", ReadJpeg}};
    for (const Setting& setting : settings) {
        std::filesystem::create_directories(Scratch() / setting.folder);
        for (const Format& format : formats) {
            const std::string name = std::string(setting.folder) + "/" + format.name;
            SCOPED_TRACE(setting.options[0] + " " + setting.options[1] + " into " + name);
            const tovex::test::ProgramRun run = Scan(setting.options, name);
            ASSERT_EQ(run.exitCode, 0) << run.errors;
            const PageGeometry page = format.read(Output(name));
            EXPECT_EQ(page.width, setting.width);
            EXPECT_EQ(page.length, setting.length);
            EXPECT_EQ(std::lround(page.xResolution), setting.xResolution);
            EXPECT_EQ(std::lround(page.yResolution), setting.yResolution);
        }
    }
}

// A4 (210 x 297 mm) at 300 dpi is 2480 x 3507 pixels: the Letter sheet's left 2480 columns,
// and below its 3300 lines the white backing.
TEST_F(ScanGeometry, APageSizeIsThatAreaOfTheSheet) {
    const tovex::test::ProgramRun run = Scan({"--page-size", "A4"}, "a4.tif");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    TIFF* tiff = TIFFOpen(Output("a4.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint32_t width = 0;
    uint32_t length = 0;
    float resolution = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution);
    EXPECT_EQ(width, 2480u);
    EXPECT_EQ(length, 3507u);
    EXPECT_EQ(resolution, 300.0f);
    // Grey may be stored white-is-zero; the comparison is in black-is-zero.
    uint16_t photometric = 0;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    const TestChart sheet = TestChart::Sheet(300, 300, 1);
    std::vector<BYTE> line(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    ASSERT_EQ(line.size(), std::size_t{width});
    for (uint32_t y = 0; y < length; ++y) {
        ASSERT_EQ(TIFFReadScanline(tiff, line.data(), y, 0), 1) << "line " << y;
        if (whiteIsZero) {
            for (BYTE& sample : line) {
                sample = static_cast<BYTE>(255 - sample);
            }
        }
        const std::vector<BYTE> expected =
            y < 3300 ? sheet.Line(TestChartMode::Grey, static_cast<LONG>(y), 0, 2480)
                     : std::vector<BYTE>(2480, 255);
        if (line != expected) {
            ADD_FAILURE() << "line " << y << " is not the sheet's";
            break;
        }
    }
    TIFFClose(tiff);
}

}  // namespace
