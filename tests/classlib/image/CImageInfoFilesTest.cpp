// Image files: the bitmap writer's exact bytes, the TIFF writer's header block and rows (read
// back with libtiff), and bitmaps read back into images, including damaged ones.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/ByteFields.h"
#include "image/BitmapConversion.h"
#include "image/CImageInfo.h"
#include "TestMachine.h"

namespace {

using tovex::base::ReadLittle16;
using tovex::base::ReadLittle32;
using tovex::base::WriteLittle16;
using tovex::base::WriteLittle32;

// Runs the image writers and loaders against a temporary folder that stands in for a Windows
// drive. A test builds an image, saves it under a Windows name, then finds the same file through
// Host() and checks its raw bytes, or opens it with libtiff, so the writer is judged by something
// other than the library's own reader. The base class supplies the path mapping and the recorded
// messages.
class ImageFilesTest : public TestMachine {
protected:
    // A Windows file name in the machine's temporary folder, and its host path.
    std::string WindowsName(const std::string& name) { return "C:\\Dumps\\" + name; }
    // The base SetUp runs first because the Host() mapping belongs to TestMachine. The folder has
    // to exist before a save: a save into a missing folder returns 0, as
    // BitmapWriterRefusesWhatItCannotWrite expects.
    void SetUp() override {
        TestMachine::SetUp();
        std::filesystem::create_directories(Host("C:\\Dumps"));
    }
    // Copies the file's chars into unsigned BYTEs, so values above 0x7F compare directly with
    // constants such as 0x80 and 0xFF. Tests also use an empty result as the sign that a refused
    // save left no content behind.
    std::vector<BYTE> ReadFileBytes(const std::string& windowsName) {
        std::string content = ReadHostFile(Host(windowsName));
        return std::vector<BYTE>(content.begin(), content.end());
    }
};

// Lets a unique_ptr close the libtiff handle, also when a failing ASSERT leaves the test early.
// unique_ptr does not call its deleter on null, so a failed TIFFOpen never reaches TIFFClose.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

TEST_F(ImageFilesTest, OneBitBitmapHasTwoColoursAndWordAlignedRowsBottomUp) {
    CImageInfo image(10, 2, 1, 1, PIXEL_ORDER);
    image.GetPtr()[0] = 0xFF;  // top line: pixels 0-7
    image.GetPtr()[4] = 0x80;  // bottom line: pixel 0
    ASSERT_EQ(image.SaveBitmap(WindowsName("bits.bmp").c_str()), 1);
    auto bytes = ReadFileBytes(WindowsName("bits.bmp"));
    // 14 bytes of file header, 40 of info header, 2 palette entries of 4 bytes and 2 rows of 4
    // bytes: 14 + 40 + 8 + 8 = 70. The pixels therefore start at 62.
    ASSERT_EQ(bytes.size(), 70u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(ReadLittle32(bytes, 2), 70u);
    EXPECT_EQ(ReadLittle32(bytes, 10), 62u);
    EXPECT_EQ(ReadLittle32(bytes, 14), 40u);
    // The height is stored as a positive number, which in a bitmap means that the bottom row comes
    // first. The row checks at 62 and 66 depend on that.
    EXPECT_EQ(ReadLittle32(bytes, 18), 10u);
    EXPECT_EQ(ReadLittle32(bytes, 22), 2u);
    EXPECT_EQ(ReadLittle16(bytes, 26), 1u);
    EXPECT_EQ(ReadLittle16(bytes, 28), 1u);
    // Size of the pixel data alone, padding included: 2 rows of 4 bytes.
    EXPECT_EQ(ReadLittle32(bytes, 34), 8u);
    EXPECT_EQ(ReadLittle32(bytes, 46), 2u);
    // Positive: a 0 bit is black, a 1 bit white.
    EXPECT_EQ(ReadLittle32(bytes, 54), 0u);
    EXPECT_EQ(ReadLittle32(bytes, 58), 0xFFFFFFu);
    EXPECT_EQ(bytes[62], 0x80);  // bottom line first
    EXPECT_EQ(bytes[66], 0xFF);
}

// The negative mark is carried by the palette order: entry 0 is white and entry 1 black, the
// reverse of the positive case above. OneBitBitmapsKeepTheirConvention relies on the same order to
// get the mark back when loading.
TEST_F(ImageFilesTest, NegativeOneBitBitmapStartsItsTableWithWhite) {
    CImageInfo image(10, 2, 1, 1, PIXEL_ORDER);
    image.MarkNegative(true);
    ASSERT_EQ(image.SaveBitmap(WindowsName("negative.bmp").c_str()), 1);
    auto bytes = ReadFileBytes(WindowsName("negative.bmp"));
    ASSERT_EQ(bytes.size(), 70u);
    EXPECT_EQ(ReadLittle32(bytes, 54), 0xFFFFFFu);
    EXPECT_EQ(ReadLittle32(bytes, 58), 0u);
}

TEST_F(ImageFilesTest, GreyBitmapHasAGreyTableAndPaddedRows) {
    // This constructor takes the bytes per line as its second argument: 101 pixels in lines of 104
    // bytes, the next multiple of 4.
    CImageInfo image(101, 104, 1, 8, 1, PIXEL_ORDER);
    image.GetPtr()[100] = 0x64;
    image.GetPtr()[101] = 0x99;  // line padding, not a pixel
    ASSERT_EQ(image.SaveBitmap(WindowsName("grey.bmp").c_str()), 1);
    auto bytes = ReadFileBytes(WindowsName("grey.bmp"));
    // The pixels start after both headers and 256 palette entries of 4 bytes: 14 + 40 + 1024 =
    // 1078. The single row adds 104 bytes, not 101.
    ASSERT_EQ(bytes.size(), 1078u + 104u);
    EXPECT_EQ(ReadLittle32(bytes, 10), 1078u);
    EXPECT_EQ(ReadLittle32(bytes, 34), 104u);
    EXPECT_EQ(ReadLittle32(bytes, 46), 256u);
    // Entry n of the table is the grey n in all three colours. Entry 0x80 lies at 54 + 512 = 566
    // and reads 0x808080.
    EXPECT_EQ(ReadLittle32(bytes, 54 + 4 * 0x80), 0x808080u);
    EXPECT_EQ(bytes[1078 + 100], 0x64);
}

// Both layouts hold the same two pixels, (0x10, 0x20, 0x30) and (0x40, 0x50, 0x60) in red, green,
// blue, so one expected row serves for both passes of the loop.
TEST_F(ImageFilesTest, ColourBitmapStoresBlueGreenRedFromEitherOrder) {
    for (LONG order : {PIXEL_ORDER, LINE_ORDER}) {
        CImageInfo image(2, 1, 8, 3, order);
        if (order == PIXEL_ORDER) {
            std::memcpy(image.GetPtr(), "\x10\x20\x30\x40\x50\x60", 6);
        } else {
            // In line order a line holds all its red samples, then all green, then all blue, and
            // each run starts Sync() bytes after the one before. The offsets are taken from Sync()
            // because a run may be longer than the two pixels in it.
            LONG sync = image.Sync();
            BYTE* planes = image.GetPtr();
            planes[0] = 0x10, planes[1] = 0x40;
            planes[sync] = 0x20, planes[sync + 1] = 0x50;
            planes[2 * sync] = 0x30, planes[2 * sync + 1] = 0x60;
        }
        std::string name = WindowsName("colour" + std::to_string(order) + ".bmp");
        ASSERT_EQ(image.SaveBitmap(name.c_str()), 1);
        auto bytes = ReadFileBytes(name);
        ASSERT_EQ(bytes.size(), 54u + 8u);
        EXPECT_EQ(ReadLittle16(bytes, 28), 24u);
        // Each pixel is turned round to blue, green, red. Two pixels take 6 bytes, and the row is
        // filled up to 8 with zeros, which are compared as well.
        const BYTE expected[] = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0};
        EXPECT_EQ(std::memcmp(&bytes[54], expected, sizeof(expected)), 0) << "order " << order;
    }
}

// Covers a depth the writer does not serve (16 bits), an image without lines, and a folder that
// does not exist. Each gives 0 as the result, and the first must also leave no file content.
TEST_F(ImageFilesTest, BitmapWriterRefusesWhatItCannotWrite) {
    CImageInfo words(4, 1, 16, 1, PIXEL_ORDER);
    EXPECT_EQ(words.SaveBitmap(WindowsName("words.bmp").c_str()), 0);
    EXPECT_TRUE(ReadFileBytes(WindowsName("words.bmp")).empty());
    CImageInfo empty(4, 0, 8, 1, PIXEL_ORDER);
    EXPECT_EQ(empty.SaveBitmap(WindowsName("empty.bmp").c_str()), 0);
    CImageInfo fine(4, 1, 8, 1, PIXEL_ORDER);
    EXPECT_EQ(fine.SaveBitmap("C:\\No such folder\\x.bmp"), 0);
}

TEST_F(ImageFilesTest, TiffHeaderBlockHoldsTheTagsAtFixedPlaces) {
    CImageInfo image(3, 2, 16, 1, PIXEL_ORDER);
    // 0x10000 + 300 does not fit 16 bits. Its low half is 300, the value expected in the file
    // further down.
    image.SetResolution(0x10000 + 300, 200);
    ASSERT_EQ(image.SaveTiff(WindowsName("grey16.tif").c_str()), 1);
    auto bytes = ReadFileBytes(WindowsName("grey16.tif"));
    // The header block has a fixed 256 bytes, and the pixels follow it directly: 3 pixels of 2
    // bytes on 2 lines make 12.
    ASSERT_EQ(bytes.size(), 256u + 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "II");
    EXPECT_EQ(ReadLittle16(bytes, 2), 42u);
    // The directory starts at byte 8 with its entry count, 12. The entries follow from byte 10.
    EXPECT_EQ(ReadLittle32(bytes, 4), 8u);
    EXPECT_EQ(ReadLittle16(bytes, 8), 12u);
    // Directory entries are 12 bytes long, so entry k starts at 10 + 12 * k, and its value lies 8
    // bytes further on. The tags must rise from entry to entry, as TIFF demands, so a new tag has
    // to go in at its sorted place and moves all the offsets checked here.
    const std::pair<size_t, WORD> tags[] = {{10, 254},  {22, 256},  {34, 257},  {46, 258},
                                            {58, 259},  {70, 262},  {82, 273},  {94, 277},
                                            {106, 279}, {118, 282}, {130, 283}, {142, 296}};
    for (const auto& [offset, tag] : tags) {
        EXPECT_EQ(ReadLittle16(bytes, offset), tag) << "at " << offset;
    }
    // Values are read at entry start + 8: the width entry at 22 has its value at 30, the height
    // entry at 34 has it at 42.
    EXPECT_EQ(ReadLittle32(bytes, 30), 3u);
    EXPECT_EQ(ReadLittle32(bytes, 42), 2u);
    EXPECT_EQ(ReadLittle16(bytes, 54), 16u);
    EXPECT_EQ(ReadLittle16(bytes, 78), 1u);
    // The strip offset and, below, the strip length of 12 bytes must agree with the file size
    // checked above: 256 + 12.
    EXPECT_EQ(ReadLittle32(bytes, 90), 256u);
    EXPECT_EQ(ReadLittle16(bytes, 102), 1u);
    EXPECT_EQ(ReadLittle32(bytes, 114), 12u);
    // The twelfth entry ends at 142 + 12 = 154. The zero there says that no further directory
    // follows.
    EXPECT_EQ(ReadLittle32(bytes, 154), 0u);
    // Only the low 16 bits of a resolution are written, each over 1.
    EXPECT_EQ(ReadLittle32(bytes, 160), 300u);
    EXPECT_EQ(ReadLittle32(bytes, 164), 1u);
    // A resolution is a pair of 32-bit numbers, numerator and denominator. The horizontal pair
    // fills 160 to 167, so the vertical one starts at 168.
    EXPECT_EQ(ReadLittle32(bytes, 168), 200u);
}

TEST_F(ImageFilesTest, TwelveBitSamplesBecomeSixteenBitInTheTiff) {
    CImageInfo image(3, 2, 16, 1, PIXEL_ORDER);
    image.SetResolution(300, 600);
    // The samples use the low 12 bits of each word. They include both ends of the range, 0 and
    // 0x0FFF, and values with digits in different places, so a wrong shift or byte order shows.
    const WORD samples[] = {0x0ABC, 0x0001, 0x0FFF, 0x0000, 0x0800, 0x0123};
    for (LONG index = 0; index < 6; ++index) {
        image.SetWord(index % 3, index / 3, samples[index]);
    }
    std::string name = WindowsName("twelve.tif");
    ASSERT_EQ(image.SaveTiff(name.c_str()), 1);
    // libtiff needs the host path, while the save took the Windows name of the same file.
    TiffFile tiff(TIFFOpen(Host(name).c_str(), "r"));
    ASSERT_NE(tiff, nullptr);
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samplesPerPixel = 0, photometric = 0;
    float xResolution = 0, yResolution = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &xResolution);
    TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &yResolution);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(bits, 16u);
    EXPECT_EQ(samplesPerPixel, 1u);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(xResolution, 300.0f);
    EXPECT_EQ(yResolution, 600.0f);
    std::vector<uint16_t> line(3);
    // The lines are asked for in rising order, which is how libtiff reads scanlines without having
    // to go back.
    for (uint32_t y = 0; y < 2; ++y) {
        ASSERT_EQ(TIFFReadScanline(tiff.get(), line.data(), y), 1);
        for (uint32_t x = 0; x < 3; ++x) {
            // The writer moves the 12 bits to the top of the word: 0x0ABC becomes 0xABC0, and
            // 0x0FFF becomes 0xFFF0. The shift is done in int, so the cast brings it back to 16
            // bits for the comparison.
            EXPECT_EQ(line[x], static_cast<uint16_t>(samples[y * 3 + x] << 4));
        }
    }
}

// Line-order images are woven into whole pixels, as the chunky header says: both layouts of
// the same picture give the same file.
TEST_F(ImageFilesTest, ColourTiffHoldsWholePixelsFromEitherOrder) {
    // Keeps the complete bytes of both files, so that the end of the test can compare headers as
    // well as pixels.
    std::vector<std::string> files;
    for (LONG order : {PIXEL_ORDER, LINE_ORDER}) {
        CImageInfo image(5, 3, 8, 3, order);
        image.SetResolution(200, 100);
        for (LONG y = 0; y < 3; ++y) {
            for (LONG x = 0; x < 5; ++x) {
                for (LONG sample = 0; sample < 3; ++sample) {
                    // In pixel order the three samples of a pixel are neighbours, 3 * x + sample.
                    // In line order each colour is a run of its own, Sync() bytes from the next.
                    // LineSync() leads from line to line in both layouts.
                    LONGLONG offset = order == PIXEL_ORDER
                                          ? y * image.LineSync() + 3 * x + sample
                                          : y * image.LineSync() + sample * image.Sync() + x;
                    image.GetPtr()[offset] = static_cast<BYTE>(100 * sample + 10 * y + x);
                }
            }
        }
        std::string name = WindowsName("colour" + std::to_string(order) + ".tif");
        ASSERT_EQ(image.SaveTiff(name.c_str()), 1);
        TiffFile tiff(TIFFOpen(Host(name).c_str(), "r"));
        ASSERT_NE(tiff, nullptr);
        uint16_t samplesPerPixel = 0, photometric = 0, bits = 0;
        TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
        TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
        EXPECT_EQ(samplesPerPixel, 3u);
        EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
        EXPECT_EQ(bits, 8u);
        // One line of whole pixels without padding: 5 * 3 bytes.
        std::vector<BYTE> line(15);
        for (uint32_t y = 0; y < 3; ++y) {
            ASSERT_EQ(TIFFReadScanline(tiff.get(), line.data(), y), 1);
            for (uint32_t x = 0; x < 5; ++x) {
                for (uint32_t sample = 0; sample < 3; ++sample) {
                    EXPECT_EQ(line[3 * x + sample], 100 * sample + 10 * y + x)
                        << "order " << order << " pixel " << x << "," << y;
                }
            }
        }
        // Binary mode keeps the bytes as they are; text mode could translate line ends on some
        // platforms and spoil the comparison.
        std::ifstream written(Host(name), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(written),
                           std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(files.size(), 2u);
    // The 256-byte header block plus 3 lines of 15 bytes, 301 in all. Any line padding of the
    // image in memory must stay out of the file.
    EXPECT_EQ(files[0].size(), 256u + 5 * 3 * 3);
    EXPECT_EQ(files[0], files[1]);
}

TEST_F(ImageFilesTest, TiffWriterRefusesUnservedDepths) {
    CImageInfo bits(8, 1, 1, 1, PIXEL_ORDER);
    EXPECT_EQ(bits.SaveTiff(WindowsName("bits.tif").c_str()), 0);
    ASSERT_EQ(MessageTexts().size(), 1u);
    // rfind with start position 0 can only match at the very beginning, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(MessageTexts()[0].rfind("No Code Here cimginf : ", 0), 0u);
}

TEST_F(ImageFilesTest, SavedBitmapsLoadBackEqual) {
    CImageInfo grey(7, 3, 8, 1, PIXEL_ORDER);
    // Fills the whole buffer up to GetSize(), not just the visible pixels. The cast keeps the low
    // byte if a product passes 255.
    for (LONG index = 0; index < grey.GetSize(); ++index) {
        grey.GetPtr()[index] = static_cast<BYTE>(index * 7);
    }
    CImageInfo colour(3, 2, 8, 3, PIXEL_ORDER);
    for (LONG index = 0; index < colour.GetSize(); ++index) {
        colour.GetPtr()[index] = static_cast<BYTE>(index * 13);
    }
    // The sample count goes into the file name, so the grey and the colour image do not share a
    // file. Width 7 in grey and 9 bytes per row in colour both need padding in the bitmap, which
    // the loader has to skip again.
    for (const CImageInfo* image : {&grey, &colour}) {
        std::string name = WindowsName("round" + std::to_string(image->Spp()) + ".bmp");
        ASSERT_EQ(image->SaveBitmap(name.c_str()), 1);
        // The loader hands over a new image that the caller must delete.
        std::unique_ptr<CImageInfo> loaded(LoadBitmapFile(name.c_str(), false));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Spp(), image->Spp());
        EXPECT_EQ(loaded->RGBOrder(), PIXEL_ORDER);
        EXPECT_TRUE(loaded->IsEqual(*image)) << image->Spp() << " samples";
    }
}

// The bytes of an 8-bit bitmap with the given palette and rows (bottom row first).
std::vector<BYTE> IndexedBitmap(LONG width, LONG height, const std::vector<DWORD>& palette,
                                BYTE fill) {
    // Rounds the width up to a multiple of 4: 5 pixels give (5 + 3) / 4 * 4 = 8 bytes per row.
    DWORD rowBytes = (static_cast<DWORD>(width) + 3) / 4 * 4;
    DWORD offset = 54 + 4 * 256;
    // The whole buffer is filled first and the part before the pixels cleared afterwards, so only
    // the rows, padding included, keep the fill value. Header fields not written below stay 0,
    // among them the compression field, which means uncompressed.
    std::vector<BYTE> bytes(offset + rowBytes * static_cast<DWORD>(height), fill);
    std::fill(bytes.begin(), bytes.begin() + offset, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    WriteLittle32(bytes, 2, static_cast<DWORD>(bytes.size()));
    WriteLittle32(bytes, 10, offset);
    WriteLittle32(bytes, 14, 40);
    WriteLittle32(bytes, 18, static_cast<DWORD>(width));
    WriteLittle32(bytes, 22, static_cast<DWORD>(height));
    WriteLittle16(bytes, 26, 1);
    WriteLittle16(bytes, 28, 8);
    for (DWORD entry = 0; entry < 256; ++entry) {
        // A short palette is repeated until all 256 entries are filled, so a single colour makes
        // every entry the same. The palette must not be empty, since its size is the divisor.
        WriteLittle32(bytes, 54 + 4 * entry, palette[entry % palette.size()]);
    }
    return bytes;
}

TEST_F(ImageFilesTest, PaletteDecidesBetweenGreyAndColour) {
    std::vector<DWORD> greys;
    for (DWORD entry = 0; entry < 256; ++entry) {
        // Entry n becomes the grey n, for example 0x40 * 0x010101 = 0x404040. With such a table
        // the stored index is already the grey value, so 0x40 is expected unchanged below.
        greys.push_back(entry * 0x010101);
    }
    auto greyBytes = IndexedBitmap(5, 2, greys, 0x40);
    std::unique_ptr<CImageInfo> grey(
        CreateImageFromBitmap(greyBytes.data(), static_cast<DWORD>(greyBytes.size()), false));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->Bps(), 8);
    EXPECT_EQ(grey->Spp(), 1);
    EXPECT_EQ(grey->GetByte(4, 1), 0x40);

    // One entry whose red, green and blue differ calls for a colour image. Index 7 leads to
    // 0x102030, and the samples come out as red 0x10, green 0x20, blue 0x30.
    auto colourBytes = IndexedBitmap(5, 2, {0x00102030}, 0x07);
    std::unique_ptr<CImageInfo> colour(
        CreateImageFromBitmap(colourBytes.data(), static_cast<DWORD>(colourBytes.size()), false));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->Spp(), 3);
    EXPECT_EQ(colour->GetByte(0, 0), 0x10);
    EXPECT_EQ(colour->GetByte(1, 0), 0x20);
    EXPECT_EQ(colour->GetByte(2, 0), 0x30);
}

TEST_F(ImageFilesTest, TruncatedBitmapsLoseTheirTopLines) {
    // The first three entries map indexes 0, 1 and 2 to the same grey values, so the marks set
    // below can be read back as they are.
    std::vector<DWORD> greys{0x000000, 0x010101, 0x020202};
    auto bytes = IndexedBitmap(4, 3, greys, 0);
    DWORD offset = 54 + 1024;
    bytes[offset] = 1;      // stored row 0: the bottom line
    bytes[offset + 4] = 2;  // stored row 1
    struct Case {
        size_t length;
        LONG height;
    };
    // The headers still announce 3 rows; only the length passed in shrinks. Rows are 4 bytes, so
    // offset + 9 holds two whole rows and a stray byte, giving height 2, and offset + 3 holds no
    // whole row, giving no image.
    for (const Case& cut : {Case{bytes.size(), 3}, Case{offset + 9, 2}, Case{offset + 3, 0}}) {
        std::unique_ptr<CImageInfo> image(
            CreateImageFromBitmap(bytes.data(), static_cast<DWORD>(cut.length), false));
        if (cut.height == 0) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Height(), cut.height);
        // The bottom line is the last one, whatever was cut.
        EXPECT_EQ(image->GetByte(0, cut.height - 1), 1);
    }
}

TEST_F(ImageFilesTest, DamagedBitmapBytesGiveNoImage) {
    // Each damaged copy starts from this bitmap and differs in one point, so a null result can be
    // put down to that point. A new case needs its own push_back first, as back() is the copy
    // being changed.
    auto good = IndexedBitmap(4, 2, {0}, 0);
    std::vector<std::vector<BYTE>> damaged;
    damaged.emplace_back(good.begin(), good.begin() + 20);  // shorter than the headers
    damaged.push_back(good);
    damaged.back()[0] = 'X';  // no "BM"
    damaged.push_back(good);
    WriteLittle32(damaged.back(), 30, 1);  // compressed
    damaged.push_back(good);
    WriteLittle32(damaged.back(), 10, 0x7FFFFFFF);  // pixels beyond the end
    damaged.push_back(good);
    WriteLittle32(damaged.back(), 18, 0xFFFFFFFF);  // negative width
    damaged.push_back(good);
    WriteLittle16(damaged.back(), 28, 2);                    // a depth not served
    // 300 bytes are enough for the headers but end inside the palette, which reaches to 1078.
    damaged.emplace_back(good.begin(), good.begin() + 300);  // palette cut off
    for (const auto& bytes : damaged) {
        EXPECT_EQ(CreateImageFromBitmap(bytes.data(), static_cast<DWORD>(bytes.size()), false),
                  nullptr);
    }
    EXPECT_EQ(LoadBitmapFile(WindowsName("missing.bmp").c_str(), false), nullptr);
}

// A width whose stored rows or image lines do not fit 32 bits must not wrap around to a small
// size: such a file once gave a tiny image that the whole width was then written into.
TEST_F(ImageFilesTest, WidthsWhoseRowSizeWrapsGiveNoImage) {
    // The sums behind the cases: 3 * 0x55555556 is 0x100000002, which leaves 2 in 32 bits and 4
    // after padding; 4 * 0x40000001 is 0x100000004, which leaves 4. Both widths are positive as
    // signed numbers, so a test for negative widths does not stop them.
    const struct {
        DWORD width;
        WORD bits;
    } cases[] = {
        {0x55555556, 24},  // rows and lines of 3 * width bytes wrap to 4 and 2
        {0x40000001, 32},  // rows of 4 * width bytes wrap to 4
    };
    for (const auto& c : cases) {
        // The 64 bytes after the headers would be plenty for a wrapped row of 4 bytes. A null
        // result therefore shows that the row size was worked out without wrapping.
        std::vector<BYTE> bytes(54 + 64, 0);
        bytes[0] = 'B';
        bytes[1] = 'M';
        WriteLittle32(bytes, 2, static_cast<DWORD>(bytes.size()));
        WriteLittle32(bytes, 10, 54);
        WriteLittle32(bytes, 14, 40);
        WriteLittle32(bytes, 18, c.width);
        WriteLittle32(bytes, 22, 1);
        WriteLittle16(bytes, 26, 1);
        WriteLittle16(bytes, 28, c.bits);
        EXPECT_EQ(CreateImageFromBitmap(bytes.data(), static_cast<DWORD>(bytes.size()), false),
                  nullptr)
            << c.width << " pixels of " << c.bits << " bits";
    }
}

TEST_F(ImageFilesTest, ToBinaryMarksDarkPixels) {
    CImageInfo grey(10, 1, 8, 1, PIXEL_ORDER);
    // The values sit on both sides of the limit: 127 counts as dark and gives a 1 bit, 128 counts
    // as light and gives a 0 bit. The first eight give 11001011, and 70 and 80 give the two
    // leading bits of the second byte.
    const BYTE values[] = {0, 127, 128, 255, 10, 200, 50, 60, 70, 80};
    std::memcpy(grey.GetPtr(), values, sizeof(values));
    std::unique_ptr<CImageInfo> binary(ToBinary(&grey));
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->BitsPerPixel(), 1);
    EXPECT_EQ(binary->GetPtr()[0], 0b11001011);
    EXPECT_EQ(binary->GetPtr()[1], 0b11000000);  // the padding bits stay clear
    // An image that is already binary comes back as the same pointer, not as a copy. A caller must
    // compare the pointers before deleting both, and for that reason the result is not put into a
    // second unique_ptr here.
    EXPECT_EQ(ToBinary(binary.get()), binary.get());

    CImageInfo colour(1, 1, 8, 3, LINE_ORDER);
    colour.GetPtr()[0] = 255;                // red
    colour.GetPtr()[colour.Sync()] = 0;      // green
    colour.GetPtr()[2 * colour.Sync()] = 0;  // blue
    std::unique_ptr<CImageInfo> dark(ToBinary(&colour));
    // Pure red has the grey value 76, below 128, so the single pixel is dark and sets the top bit.
    EXPECT_EQ(dark->GetPtr()[0], 0x80);
    // Exact whole numbers are expected, so a change in the weights or in the rounding shows here.
    // White must stay exactly 255.
    EXPECT_EQ(RGBToGrey(255, 0, 0), 76);
    EXPECT_EQ(RGBToGrey(255, 255, 255), 255);
    EXPECT_EQ(RGBToGrey(0, 0, 255), 28);
}

TEST_F(ImageFilesTest, OneBitBitmapsKeepTheirConvention) {
    CImageInfo image(10, 2, 1, 1, PIXEL_ORDER);
    // 0xA5 differs from its inverse 0x5A and goes into the top line only, so an inverted or
    // upside-down result would be noticed.
    image.GetPtr()[0] = 0xA5;
    image.MarkNegative(true);
    std::string name = WindowsName("negative.bmp");
    ASSERT_EQ(image.SaveBitmap(name.c_str()), 1);
    std::unique_ptr<CImageInfo> loaded(LoadBitmapFile(name.c_str(), true));
    ASSERT_NE(loaded, nullptr);
    // The mark has to be recovered from the file, where it shows in the white-first palette, and
    // the bits must not be inverted on the way.
    EXPECT_TRUE(loaded->IsNegative());
    EXPECT_EQ(loaded->GetPtr()[0], 0xA5);
}

}  // namespace
