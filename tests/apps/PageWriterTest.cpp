// The page writers: names from a pattern, and pages of the synthetic chart written as TIFF
// (G4 bitonal, uncompressed grey and colour, JPEG as received, multi-page), PNG and JPEG, read
// back with the image libraries and compared with the chart.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "TestChart.h"
#include "JpegPageWriter.h"
#include "PageWriter.h"
#include "support/TemporaryMachine.h"

namespace {

constexpr LONG kWidth = 61;  // not a multiple of 8: bitonal lines end in fill bits
constexpr LONG kLength = 45;
constexpr LONG kResolution = 40;

// A chart page as the next-module link delivers it (white-is-zero bitonal and grey).
ScannedPage ChartPage(TestChartMode mode, int side) {
    const TestChart chart(kWidth, kLength, kResolution, side);
    ScannedPage page;
    page.width = kWidth;
    page.length = kLength;
    page.xResolution = kResolution;
    page.yResolution = kResolution;
    page.bitsPerSample = mode == TestChartMode::Bitonal ? 1 : 8;
    page.samplesPerPixel = mode == TestChartMode::Colour ? 3 : 1;
    page.photometric = mode == TestChartMode::Colour ? 2 : 0;
    for (LONG y = 0; y < kLength; ++y) {
        auto line = chart.Line(mode, y);
        if (mode == TestChartMode::Grey) {
            for (BYTE& value : line) {
                value = static_cast<BYTE>(255 - value);
            }
        }
        page.data.insert(page.data.end(), line.begin(), line.end());
    }
    return page;
}

// Grey or RGB samples of the chart, black-is-zero, as the readers return them.
std::vector<BYTE> ChartSamples(TestChartMode mode, int side) {
    const TestChart chart(kWidth, kLength, kResolution, side);
    std::vector<BYTE> samples;
    for (LONG y = 0; y < kLength; ++y) {
        for (LONG x = 0; x < kWidth; ++x) {
            if (mode == TestChartMode::Colour) {
                const auto colour = chart.Colour(x, y);
                samples.insert(samples.end(), {colour.red, colour.green, colour.blue});
            } else if (mode == TestChartMode::Grey) {
                samples.push_back(chart.Grey(x, y));
            } else {
                samples.push_back(chart.IsMark(x, y) ? 0 : 255);
            }
        }
    }
    return samples;
}

class PageWriterFiles : public tovex::test::MachineTest {
protected:
    std::string Path(const std::string& name) const { return (Scratch() / name).string(); }
};

// Reads every directory of a TIFF file as black-is-zero samples (bitonal expanded to 0/255).
struct TiffPage {
    uint16_t compression = 0;
    std::vector<BYTE> samples;
};

std::vector<TiffPage> ReadTiff(const std::string& name) {
    std::vector<TiffPage> pages;
    TIFF* file = TIFFOpen(name.c_str(), "r");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << name;
        return pages;
    }
    do {
        TiffPage page;
        uint32_t width = 0, length = 0;
        uint16_t bits = 0, samplesPerPixel = 0, photometric = 0;
        TIFFGetField(file, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(file, TIFFTAG_IMAGELENGTH, &length);
        TIFFGetFieldDefaulted(file, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(file, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
        TIFFGetField(file, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(file, TIFFTAG_COMPRESSION, &page.compression);
        EXPECT_EQ(width, static_cast<uint32_t>(kWidth));
        EXPECT_EQ(length, static_cast<uint32_t>(kLength));
        if (page.compression == COMPRESSION_JPEG) {
            std::vector<uint32_t> pixels(width * length);
            EXPECT_TRUE(TIFFReadRGBAImageOriented(file, width, length, pixels.data(),
                                                  ORIENTATION_TOPLEFT, 0));
            for (const uint32_t pixel : pixels) {
                page.samples.insert(page.samples.end(), {static_cast<BYTE>(TIFFGetR(pixel)),
                                                         static_cast<BYTE>(TIFFGetG(pixel)),
                                                         static_cast<BYTE>(TIFFGetB(pixel))});
            }
        } else {
            std::vector<BYTE> line(static_cast<std::size_t>(TIFFScanlineSize(file)));
            for (uint32_t y = 0; y < length; ++y) {
                EXPECT_GE(TIFFReadScanline(file, line.data(), y, 0), 0);
                for (uint32_t x = 0; x < width * samplesPerPixel; ++x) {
                    BYTE value = bits == 1 ? ((line[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : line[x];
                    if (photometric == PHOTOMETRIC_MINISWHITE) {
                        value = static_cast<BYTE>(255 - value);
                    }
                    page.samples.push_back(value);
                }
            }
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(file));
    TIFFClose(file);
    return pages;
}

std::vector<BYTE> ReadPng(const std::string& name, bool colour) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, name.c_str())) {
        ADD_FAILURE() << "cannot read " << name << ": " << image.message;
        return {};
    }
    EXPECT_EQ(image.width, static_cast<png_uint_32>(kWidth));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(kLength));
    image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    std::vector<BYTE> samples(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr));
    return samples;
}

std::vector<BYTE> ReadJpeg(const std::string& name, bool colour) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << name;
        return {};
    }
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    EXPECT_EQ(info.output_width, static_cast<JDIMENSION>(kWidth));
    EXPECT_EQ(info.output_height, static_cast<JDIMENSION>(kLength));
    EXPECT_EQ(info.X_density, kResolution);
    std::vector<BYTE> samples(info.output_width * info.output_height *
                              static_cast<JDIMENSION>(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.data() + info.output_scanline * info.output_width *
                                            static_cast<JDIMENSION>(info.output_components);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return samples;
}

// Lossy pages: close on average, and the corner square still black.
void ExpectClose(const std::vector<BYTE>& actual, const std::vector<BYTE>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    double difference = 0;
    for (std::size_t index = 0; index < actual.size(); ++index) {
        difference += std::abs(int{actual[index]} - int{expected[index]});
    }
    EXPECT_LT(difference / static_cast<double>(actual.size()), 8.0);
    EXPECT_LT(
        actual[static_cast<std::size_t>(kWidth / 32 * (expected.size() / (kWidth * kLength)))], 64);
}

const TestChartMode kModes[] = {TestChartMode::Bitonal, TestChartMode::Grey, TestChartMode::Colour};

TEST(PageFileName, FromPattern) {
    const struct {
        const char* pattern;
        int number;
        const char* expected;
    } cases[] = {
        {"page%d.tif", 7, "page7.tif"},    {"page%04d.tif", 7, "page0007.tif"},
        {"p%3d.png", 12, "p 12.png"},      {"scan.tif", 1, "scan.tif"},
        {"scan.tif", 3, "scan-3.tif"},     {"dir.v2/scan", 2, "dir.v2/scan-2"},
        {"100%%-%d.jpg", 5, "100%-5.jpg"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(PageFileName(test.pattern, test.number), test.expected) << test.pattern;
    }
    for (const char* bad : {"a%s.tif", "a%d%d.tif", "a%", "a%5", "%9999999999d"}) {
        EXPECT_THROW(PageFileName(bad, 1), std::runtime_error) << bad;
    }
}

TEST_F(PageWriterFiles, TiffPagesMatchTheChart) {
    for (const auto mode : kModes) {
        const int index = static_cast<int>(mode);
        SCOPED_TRACE(testing::Message() << "mode " << index);
        auto writer =
            MakePageWriter(PageFormat::Tiff, Path("mode" + std::to_string(index) + ".tif"), false);
        const std::string name = writer->Write(ChartPage(mode, 1));
        writer->Close();
        const auto pages = ReadTiff(name);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].compression,
                  mode == TestChartMode::Bitonal ? COMPRESSION_CCITTFAX4 : COMPRESSION_NONE);
        EXPECT_EQ(pages[0].samples, ChartSamples(mode, 1));
    }
}

TEST_F(PageWriterFiles, MultiPageTiffKeepsOrderAndSides) {
    auto writer = MakePageWriter(PageFormat::Tiff, Path("batch%d.tif"), true);
    const struct {
        TestChartMode mode;
        int side;
    } batch[] = {{TestChartMode::Bitonal, 1},
                 {TestChartMode::Bitonal, 2},
                 {TestChartMode::Grey, 1},
                 {TestChartMode::Colour, 2}};
    for (const auto& page : batch) {
        EXPECT_EQ(writer->Write(ChartPage(page.mode, page.side)), Path("batch1.tif"));
    }
    writer->Close();
    EXPECT_FALSE(std::filesystem::exists(Path("batch2.tif")));
    const auto pages = ReadTiff(Path("batch1.tif"));
    ASSERT_EQ(pages.size(), std::size(batch));
    for (std::size_t index = 0; index < pages.size(); ++index) {
        EXPECT_EQ(pages[index].samples, ChartSamples(batch[index].mode, batch[index].side))
            << "page " << index + 1;
    }
}

TEST_F(PageWriterFiles, PngPagesMatchTheChart) {
    auto writer = MakePageWriter(PageFormat::Png, Path("page%02d.png"), false);
    for (const auto mode : kModes) {
        const std::string name = writer->Write(ChartPage(mode, 2));
        EXPECT_EQ(ReadPng(name, mode == TestChartMode::Colour), ChartSamples(mode, 2)) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(Path("page03.png")));
}

TEST_F(PageWriterFiles, JpegPagesAreCloseToTheChartAndStreamsPassAsReceived) {
    auto writer = MakePageWriter(PageFormat::Jpeg, Path("page%d.jpg"), false);
    for (const auto mode : kModes) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode));
        const std::string name = writer->Write(ChartPage(mode, 1));
        ExpectClose(ReadJpeg(name, mode == TestChartMode::Colour), ChartSamples(mode, 1));
    }
    // A page that arrives compressed is written byte for byte.
    std::ifstream compressed(Path("page3.jpg"), std::ios::binary);
    ScannedPage received = ChartPage(TestChartMode::Colour, 1);
    received.compression = 6;
    received.data.assign(std::istreambuf_iterator<char>(compressed), {});
    const std::string copy = writer->Write(received);
    std::ifstream written(copy, std::ios::binary);
    EXPECT_EQ(std::vector<BYTE>(std::istreambuf_iterator<char>(written), {}), received.data);

    // The same stream in a TIFF file, stored as received and decoded by libtiff.
    auto tiffWriter = MakePageWriter(PageFormat::Tiff, Path("jpeg.tif"), false);
    const auto pages = ReadTiff(tiffWriter->Write(received));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].compression, COMPRESSION_JPEG);
    ExpectClose(pages[0].samples, ChartSamples(TestChartMode::Colour, 1));
}

TEST_F(PageWriterFiles, RefusesIncompletePagesAndUnwritableFiles) {
    ScannedPage shortPage = ChartPage(TestChartMode::Grey, 1);
    shortPage.data.resize(shortPage.data.size() - 1);
    ScannedPage oddFormat = ChartPage(TestChartMode::Grey, 1);
    oddFormat.bitsPerSample = 12;
    for (const auto format : {PageFormat::Tiff, PageFormat::Png, PageFormat::Jpeg}) {
        auto writer = MakePageWriter(format, Path("bad%d"), false);
        EXPECT_THROW(writer->Write(shortPage), std::runtime_error);
        EXPECT_THROW(writer->Write(oddFormat), std::runtime_error);
        auto nowhere = MakePageWriter(format, Path("missing/dir/page%d"), false);
        EXPECT_THROW(nowhere->Write(ChartPage(TestChartMode::Grey, 1)), std::runtime_error);
    }
}

// The files of the scratch folder, temporary ones included.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Every writer checks the data against the compression and size the tags announced: a page that
// does not match is refused with the page named, and nothing is left in the folder.
TEST_F(PageWriterFiles, DataThatDoesNotMatchItsTagsIsRefused) {
    const ScannedPage grey = ChartPage(TestChartMode::Grey, 1);
    ScannedPage rawAsJpeg = grey;
    rawAsJpeg.compression = 6;
    ScannedPage oneByteLong = grey;
    oneByteLong.data.push_back(0);
    ScannedPage lineShort = grey;
    lineShort.data.resize(lineShort.data.size() - lineShort.LineBytes());
    ScannedPage emptyJpeg = grey;
    emptyJpeg.compression = 6;
    emptyJpeg.data.clear();
    ScannedPage group4 = grey;
    group4.compression = 4;
    ScannedPage bitonalJpeg = ChartPage(TestChartMode::Bitonal, 1);
    bitonalJpeg.compression = 6;
    bitonalJpeg.data.insert(bitonalJpeg.data.begin(), {0xFF, 0xD8});
    struct Case {
        const char* name;
        const ScannedPage& page;
        const char* message;
    };
    const Case cases[] = {
        {"raw pixels announced as JPEG", rawAsJpeg, "is not a JPEG stream"},
        {"one byte too many", oneByteLong, "needs"},
        {"one line short of the length", lineShort, "needs"},
        {"an empty JPEG page", emptyJpeg, "is not a JPEG stream"},
        {"a compression no writer stores", group4, "compression 4"},
        {"a bitonal JPEG page", bitonalJpeg, "8 bits per sample"},
    };
    for (const auto format : {PageFormat::Tiff, PageFormat::Png, PageFormat::Jpeg}) {
        for (const Case& entry : cases) {
            SCOPED_TRACE(testing::Message()
                         << entry.name << ", format " << static_cast<int>(format));
            auto writer = MakePageWriter(format, Path("page%d"), true);
            try {
                writer->Write(entry.page);
                ADD_FAILURE() << "written";
            } catch (const std::runtime_error& error) {
                const std::string text = error.what();
                EXPECT_TRUE(text.starts_with("page 1: ")) << text;
                // PNG stores no JPEG streams at all and says so.
                if (format != PageFormat::Png || entry.page.compression == 1) {
                    EXPECT_NE(text.find(entry.message), std::string::npos) << text;
                }
            }
            writer->Close();
            EXPECT_EQ(FilesIn(Scratch()), std::vector<std::string>{});
        }
    }
}

// A JPEG frame header states each side in 16 bits, and the compressor takes a little less: a
// larger page is refused with the reason before any file is made, never written with its size
// cut to 16 bits. The largest page the compressor takes is written.
TEST_F(PageWriterFiles, PagesLargerThanAJpegFrameAreRefused) {
    const auto greyPage = [](LONG width, LONG length, LONG compression) {
        ScannedPage page;
        page.width = width;
        page.length = length;
        page.bitsPerSample = 8;
        page.photometric = 1;
        page.compression = compression;
        page.data.assign(compression == 6 ? 64 : static_cast<std::size_t>(width * length), 0x80);
        if (compression == 6) {
            page.data[0] = 0xFF;
            page.data[1] = 0xD8;
        }
        return page;
    };
    const struct {
        const char* name;
        PageFormat format;
        ScannedPage page;
        const char* message;
    } cases[] = {
        {"compressed, one pixel too wide", PageFormat::Jpeg, greyPage(65501, 1, 1),
         "larger than a JPEG file can hold"},
        {"compressed, one line too long", PageFormat::Jpeg, greyPage(1, 65501, 1),
         "larger than a JPEG file can hold"},
        {"a stream wider than a frame header", PageFormat::Jpeg, greyPage(65536, 10, 6),
         "do not fit a JPEG frame header"},
        {"a stream longer than a frame header, in TIFF", PageFormat::Tiff, greyPage(10, 70000, 6),
         "do not fit a JPEG frame header"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto writer = MakePageWriter(test.format, Path("large%d"), false);
        try {
            writer->Write(test.page);
            ADD_FAILURE() << "written";
        } catch (const PageFileError& error) {
            ADD_FAILURE() << "refused as a file error: " << error.what();
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(FilesIn(Scratch()), std::vector<std::string>{});
    }
    // The largest side the compressor takes, with a resolution its density fields cannot hold:
    // written, the resolution left unstated rather than cut.
    ScannedPage widest = greyPage(JpegPageWriter::LargestSide, 2, 1);
    widest.xResolution = 70000;
    widest.yResolution = 70000;
    auto writer = MakePageWriter(PageFormat::Jpeg, Path("widest.jpg"), false);
    const std::string name = writer->Write(widest);
    std::FILE* file = std::fopen(name.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    EXPECT_EQ(info.image_width, static_cast<JDIMENSION>(JpegPageWriter::LargestSide));
    EXPECT_EQ(info.density_unit, 0);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
}

// A colour JPEG stream goes into a TIFF file with its sampling factors, which the file can state
// only as 1, 2 or 4: a frame header with others is the page's fault, refused before a file is
// made, not a file that cannot be written (tests/fuzz/corpus/page_writers/
// stream_sampling_tiff_cannot_state). A JPEG file takes the stream as received.
TEST_F(PageWriterFiles, AColourStreamWhoseSamplingTiffCannotStateIsRefused) {
    ScannedPage page = ChartPage(TestChartMode::Colour, 1);
    page.compression = 6;
    page.data = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03,
                 0x01, 0x03, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9};
    auto tiff = MakePageWriter(PageFormat::Tiff, Path("stream.tif"), false);
    try {
        tiff->Write(page);
        ADD_FAILURE() << "written";
    } catch (const PageFileError& error) {
        ADD_FAILURE() << "refused as a file error: " << error.what();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("sampling factors"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(FilesIn(Scratch()), std::vector<std::string>{});
    auto jpeg = MakePageWriter(PageFormat::Jpeg, Path("stream.jpg"), false);
    EXPECT_EQ(jpeg->Write(page), Path("stream.jpg"));
}

// The pixels per metre of a PNG file, or 0 when it states none.
png_uint_32 PngPixelsPerMetre(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << name;
        return 0;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_get_pHYs(png, info, &x, &y, &unit);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return x;
}

// A PNG file states the resolution in pixels per metre in 31 bits: a resolution beyond them is
// left unstated, and the count is made without overflow (tests/fuzz/corpus/page_writers/
// png_resolution_beyond_32_bits).
TEST_F(PageWriterFiles, PngResolutionsAreCountedWithoutOverflow) {
    const struct {
        LONG resolution;
        png_uint_32 perMetre;
    } cases[] = {{300, 11811}, {214749, 8454685}, {0x7FFFFFFF, 0}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.resolution);
        ScannedPage page = ChartPage(TestChartMode::Grey, 1);
        page.xResolution = test.resolution;
        page.yResolution = test.resolution;
        auto writer = MakePageWriter(PageFormat::Png, Path("resolution.png"), false, true);
        EXPECT_EQ(PngPixelsPerMetre(writer->Write(page)), test.perMetre);
    }
}

// A file is written under a temporary name and takes its own name only when complete: a file
// that cannot be named, and a multi-page batch that is never closed, leave nothing behind.
TEST_F(PageWriterFiles, OnlyCompleteFilesTakeTheirNames) {
    std::filesystem::create_directory(Scratch() / "taken");
    for (const auto format : {PageFormat::Tiff, PageFormat::Png, PageFormat::Jpeg}) {
        SCOPED_TRACE(static_cast<int>(format));
        auto writer = MakePageWriter(format, Path("taken"), false);
        EXPECT_THROW(writer->Write(ChartPage(TestChartMode::Grey, 1)), PageFileError);
        EXPECT_EQ(FilesIn(Scratch()), std::vector<std::string>{"taken"});
    }
    {
        auto writer = MakePageWriter(PageFormat::Tiff, Path("batch.tif"), true);
        writer->Write(ChartPage(TestChartMode::Grey, 1));
        writer->Write(ChartPage(TestChartMode::Grey, 2));
        EXPECT_FALSE(std::filesystem::exists(Path("batch.tif")));
    }
    EXPECT_EQ(FilesIn(Scratch()), std::vector<std::string>{"taken"});
    auto writer = MakePageWriter(PageFormat::Tiff, Path("batch.tif"), true);
    writer->Write(ChartPage(TestChartMode::Grey, 1));
    writer->Close();
    EXPECT_EQ(ReadTiff(Path("batch.tif")).size(), 1u);
}

std::string ReadWholeFile(const std::string& name) {
    std::ifstream stream(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void WriteWholeFile(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
}

// A disk that takes no more (the file size limit stands for a full disk) while a page is
// written: the writer reports a file error, and neither a broken page nor a temporary file is
// left; a file that already had the page's name keeps its content.
TEST_F(PageWriterFiles, APageTheDiskCannotTakeLeavesTheOldFileAndNothingElse) {
    const std::string older = "an earlier scan";
    for (const auto format : {PageFormat::Tiff, PageFormat::Png, PageFormat::Jpeg}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string name = Path("page");
        WriteWholeFile(name, older);
        const pid_t child = fork();
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            // Less than any of the chart's pages needs.
            const rlimit limit{200, 200};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(10);
            try {
                auto writer = MakePageWriter(format, name, true);
                writer->Write(ChartPage(TestChartMode::Colour, 1));
                writer->Close();
            } catch (const PageFileError&) {
                _exit(0);
            } catch (...) {
                _exit(12);
            }
            _exit(11);  // reported as written
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadWholeFile(name), older);
        EXPECT_EQ(FilesIn(Scratch()), std::vector<std::string>{"page"});
    }
}

// A multi-page file that cannot take a later page (the file size limit stands for a full disk)
// keeps the pages completed before it under its own name, and the failure says how many.
TEST_F(PageWriterFiles, AMultiPageFileKeepsItsCompletePagesWhenALaterPageFails) {
    const struct {
        rlim_t limit;  // bytes: each uncompressed colour page of the chart takes about 8 KiB
        int pagesKept;
    } cases[] = {{12000, 1}, {20000, 2}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.pagesKept);
        const std::string name = Path("batch-" + std::to_string(test.pagesKept) + ".tif");
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{test.limit, test.limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(10);
            auto writer = MakePageWriter(PageFormat::Tiff, name, true);
            try {
                for (int side = 1; side <= 4; ++side) {
                    writer->Write(ChartPage(TestChartMode::Colour, side));
                }
            } catch (const PageFileError& error) {
                const std::string message = error.what();
                const ssize_t written [[maybe_unused]] =
                    write(pipeEnds[1], message.data(), message.size());
                _exit(0);
            } catch (...) {
                _exit(12);
            }
            _exit(11);  // every page reported as written
        }
        close(pipeEnds[1]);
        std::string message;
        char buffer[256];
        for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
            message.append(buffer, static_cast<std::size_t>(count));
        }
        close(pipeEnds[0]);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string failed = std::to_string(test.pagesKept + 1);
        EXPECT_EQ(message, "cannot write page " + failed + " to " + name + ": File too large; " +
                               name + " holds the " + std::to_string(test.pagesKept) + " page" +
                               (test.pagesKept == 1 ? "" : "s") + " before it");
        const std::vector<TiffPage> pages = ReadTiff(name);
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(test.pagesKept));
        for (std::size_t index = 0; index < pages.size(); ++index) {
            EXPECT_EQ(pages[index].samples,
                      ChartSamples(TestChartMode::Colour, static_cast<int>(index) + 1));
        }
    }
    std::vector<std::string> files = FilesIn(Scratch());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"batch-1.tif", "batch-2.tif"}));
}

// A finished page never takes the place of a file that appeared under its name meanwhile, unless
// replacing is allowed.
TEST_F(PageWriterFiles, AFinishedPageReplacesAFileOnlyWhenAllowed) {
    const std::string older = "another run's page";
    for (const auto format : {PageFormat::Tiff, PageFormat::Png, PageFormat::Jpeg}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string name = Path("page");
        WriteWholeFile(name, older);
        auto writer = MakePageWriter(format, name, false);
        try {
            writer->Write(ChartPage(TestChartMode::Grey, 1));
            writer->Close();
            ADD_FAILURE() << "replaced";
        } catch (const PageFileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "cannot name the file " + name + ": a file of that name exists");
        }
        EXPECT_EQ(ReadWholeFile(name), older);
        EXPECT_EQ(FilesIn(Scratch()), std::vector<std::string>{"page"});
        auto replacing = MakePageWriter(format, name, false, true);
        replacing->Write(ChartPage(TestChartMode::Grey, 1));
        replacing->Close();
        EXPECT_NE(ReadWholeFile(name), older);
        std::filesystem::remove(name);
    }
}

}  // namespace
