// Image rasters: records (width 0 refused, one-bit lines padded to 32 bits), bands appended
// without a copy and reaching the reader unchanged, the 64 MiB spill into a temporary file and
// its exact edge, copy into one block, a consuming read that frees every block, crops, repack,
// invert, taking a piece, and the bitmap and raw dumps.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TraceFiles.h"
#include "raster/CQorImageRaster.h"
#include "raster/CQorStores.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "trace/CQorTrace.h"

using tovex::test::MachineTest;

namespace {

// Checks rasters by filling them with predictable bytes, then appending, reading, cropping or
// dumping them and comparing the result byte for byte. Because bytes count up from a seed, the
// expected value at an offset follows from seed plus offset. Append moves a band's store into the
// page, so addresses and sizes needed later are taken beforehand. Some tests detach the page's
// store to look at its blocks and attach it again before using the page further.
class ImageRaster : public MachineTest {
protected:
    // The trace object is shared across tests, so the log opened by the raw dump test must not
    // stay active for the next one.
    void TearDown() override { CQorTrace::Get().Disable(); }
};

// lSync stays 0, which leaves the raster to work out the line length, padded to a multiple of 4
// bytes: 3 grey pixels take 4 bytes.
ImageInfoRecord GreyRecord(LONG width, LONG height) {
    ImageInfoRecord record{};
    record.lSize = sizeof(ImageInfoRecord);
    record.lWidth = width;
    record.lHeight = height;
    record.lBps = 8;
    record.lSpp = 1;
    record.lXResolution = 300;
    record.lYResolution = 300;
    return record;
}

// A band of `height` grey lines whose bytes count up from `seed`, in one memory block.
std::unique_ptr<CQorImageRaster> Band(LONG width, LONG height, BYTE seed) {
    auto band = std::make_unique<CQorImageRaster>();
    EXPECT_TRUE(band->SetType(1));
    EXPECT_TRUE(band->SetImageInfo(GreyRecord(width, height)));
    BYTE* bytes = band->GetBuffer();
    // The count covers padding bytes too and wraps at 256: with seed 0, byte 299 holds 43.
    for (DWORD i = 0; i < band->GetSize(); ++i)
        bytes[i] = static_cast<BYTE>(seed + i);
    return band;
}

}  // namespace

TEST_F(ImageRaster, RecordsAreCheckedAndLinesPadded) {
    CQorImageRaster raster;
    ImageInfoRecord record = GreyRecord(0, 10);
    EXPECT_FALSE(raster.SetImageInfo(record));
    record = GreyRecord(10, 3);
    record.lBps = 1;
    ASSERT_TRUE(raster.SetImageInfo(record));
    // 10 one-bit pixels fill 2 bytes, padded to 4; three lines make 12.
    EXPECT_EQ(raster.Info().lSync, 4);
    EXPECT_EQ(raster.GetSize(), 12u);
    record.lSize = 52;  // the old 32-bit size
    EXPECT_FALSE(raster.SetImageInfo(record));
    // 0x10000 times 0x10000 is 2^32, one more than a DWORD can hold, so an unchecked product would
    // wrap to 0.
    record = GreyRecord(0x10000, 0x10000);  // 4 GiB
    EXPECT_FALSE(raster.SetImageInfo(record));
    // Refused records leave the last accepted one in force.
    EXPECT_EQ(raster.Info().lWidth, 10);
}

TEST_F(ImageRaster, BandsReachTheReaderUnchangedAndAConsumingReadFreesThem) {
    CQorImageRaster page;
    auto first = Band(100, 3, 0);
    auto second = Band(100, 2, 50);
    // Read before the append, after which the band no longer has a store.
    BYTE* const secondBytes = second->GetBuffer();
    ASSERT_TRUE(page.Append(*first));
    ASSERT_TRUE(page.Append(*second));
    EXPECT_EQ(page.GetType(), 2);
    EXPECT_EQ(page.Info().lHeight, 5);
    EXPECT_EQ(page.GetSize(), 500u);
    EXPECT_EQ(first->GetType(), 0);  // the store went to the page
    auto* list = static_cast<CQorListStore*>(page.DetachStore());
    EXPECT_EQ(list->Blocks().back()->GetBuffer(), secondBytes);  // linked, not copied
    page.AttachStore(list);

    CQorImageRaster copy;
    ASSERT_TRUE(copy.Copy(page));
    EXPECT_EQ(copy.GetType(), 1);
    // The first band holds 300 bytes, so offset 300 is the first byte of the second, its seed.
    EXPECT_EQ(copy.GetBuffer()[300], 50);

    std::vector<BYTE> out(500);
    ASSERT_TRUE(page.Seek(0, 0));
    // 320 bytes use up the first block of 300 and 20 bytes of the second, so one block is left.
    EXPECT_EQ(page.ConsumingRead(out.data(), 320), 320u);
    EXPECT_EQ(list->BlockCount(), 1u);
    // Asks for more than remains: the result is the short count 500 - 320 = 180, not a failure.
    EXPECT_EQ(page.ConsumingRead(out.data() + 320, 500), 180u);
    EXPECT_EQ(list->BlockCount(), 0u);
    EXPECT_EQ(page.GetSize(), 0u);
    EXPECT_EQ(out[299], static_cast<BYTE>(299));
    EXPECT_EQ(out[300], 50);
    // The copy was made before the read, so it still holds the page's bytes now that the blocks
    // are freed.
    EXPECT_EQ(0, std::memcmp(out.data(), copy.GetBuffer(), 500));

    CQorImageRaster empty;
    EXPECT_TRUE(page.Append(empty));
}

TEST_F(ImageRaster, APageBeyond64MiBSpillsItsBandsIntoTemporaryFiles) {
    constexpr LONG kWidth = 1024;
    constexpr LONG kBandLines = 1024;  // 1 MiB
    struct Case {
        const char* title;
        LONG extraLines;  // beyond 64 MiB before the last band
        // The store type expected of the last band: 1 for memory, 3 for a file; 0 marks the case
        // where the append must fail.
        int bandStore;
    };
    // The size before the append decides: at exactly 64 MiB the next band stays in memory, and one
    // line of 1024 bytes more sends it to a file. The failing case must stay last, since it
    // removes the temporary folder that the file case needs.
    const Case cases[] = {{"exactly 64 MiB stays in memory", 0, 1},
                          {"above 64 MiB goes to a file", 1, 3},
                          {"no temporary file fails the append", 1, 0}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        if (test.bandStore == 0) {
            // A plain file where the temporary folder should be: no file can be made there.
            const auto temp = tovex::platform::HostPath(qorvs_test::TempFolder());
            ASSERT_TRUE(temp.has_value());
            std::filesystem::remove_all(*temp);
            // Trailing slashes are cut off because a path ending in one names a folder and could
            // not be created as a file.
            std::ofstream(temp->string().substr(0, temp->string().find_last_not_of('/') + 1))
                << "in the way";
        }
        CQorImageRaster page;
        for (int band = 0; band < 64; ++band) {
            CQorImageRaster zeros;  // memory pages from the system start as zeros
            ASSERT_TRUE(zeros.SetType(1));
            ASSERT_TRUE(zeros.SetImageInfo(GreyRecord(kWidth, kBandLines)));
            ASSERT_TRUE(page.Append(zeros));
        }
        if (test.extraLines > 0) {
            ASSERT_TRUE(page.Append(*Band(kWidth, test.extraLines, 7)));
        }
        auto last = Band(kWidth, kBandLines, 99);
        if (test.bandStore == 0) {
            const LONG before = page.Info().lHeight;
            EXPECT_FALSE(page.Append(*last));
            // A failed append changes neither side: the page keeps its height and the band its
            // data.
            EXPECT_EQ(page.Info().lHeight, before);
            EXPECT_EQ(last->GetSize(), static_cast<DWORD>(kWidth * kBandLines));  // kept
            continue;
        }
        ASSERT_TRUE(page.Append(*last));
        auto* list = static_cast<CQorListStore*>(page.DetachStore());
        EXPECT_EQ(list->Blocks().back()->GetType(), test.bandStore);
        page.AttachStore(list);
        const DWORD bandStart = static_cast<DWORD>(64 * kBandLines + test.extraLines) * kWidth;
        ASSERT_EQ(page.GetSize(), bandStart + kWidth * kBandLines);
        std::vector<BYTE> tail(1024 * 1024 + 16);
        // Starts 16 bytes before the last band so that one read crosses from a memory block into
        // the band's store.
        ASSERT_TRUE(page.Seek(bandStart - 16, 0));
        ASSERT_EQ(page.Read(tail.data(), static_cast<DWORD>(tail.size())), tail.size());
        std::vector<BYTE> expected(tail.size());
        for (DWORD i = 0; i < 16; ++i)
            expected[i] = test.extraLines > 0 ? static_cast<BYTE>(7 + kWidth - 16 + i) : 0;
        for (DWORD i = 0; i < 1024 * 1024; ++i)
            expected[16 + i] = static_cast<BYTE>(99 + i);
        EXPECT_TRUE(tail == expected);
    }
}

TEST_F(ImageRaster, CropsRepackInvertAndPieces) {
    auto raster = Band(4, 5, 0);
    ASSERT_TRUE(raster->CropLines(3, 4));  // shifted back to end at the last line
    EXPECT_EQ(raster->Info().lHeight, 4);
    EXPECT_EQ(raster->GetBuffer()[0], 4);
    // Asking for more lines than the raster has is refused, not shortened.
    EXPECT_FALSE(raster->CropLines(0, 9));
    ASSERT_TRUE(raster->CropColumns(1, 2));
    EXPECT_EQ(raster->Info().lSync, 2);
    EXPECT_EQ(raster->GetBuffer()[0], 5);
    EXPECT_EQ(raster->GetBuffer()[2], 9);
    ASSERT_TRUE(raster->Invert());
    EXPECT_EQ(raster->GetBuffer()[0], static_cast<BYTE>(~5));

    ImageInfoRecord colour = GreyRecord(3, 2);
    colour.lSpp = 3;
    CQorImageRaster padded;
    ASSERT_TRUE(padded.SetImageInfo(colour));
    // 3 pixels of 3 bytes take 9 bytes, padded to 12; Repack removes the padding and leaves 2 * 9
    // = 18 bytes.
    EXPECT_EQ(padded.Info().lSync, 12);
    ASSERT_TRUE(padded.Repack());
    EXPECT_EQ(padded.Info().lSync, 9);
    EXPECT_EQ(padded.GetSize(), 18u);

    CQorImageRaster page;
    ASSERT_TRUE(page.Append(*Band(10, 3, 0)));
    ASSERT_TRUE(page.Append(*Band(10, 2, 0)));
    CQorImageRaster piece;
    ASSERT_TRUE(page.TakePiece(piece));
    EXPECT_EQ(piece.Info().lHeight, 3);
    EXPECT_EQ(page.Info().lHeight, 2);
    // The page still has 2 lines to give, so the refusal comes from the target alone.
    EXPECT_FALSE(page.TakePiece(piece));  // the target is not empty
}

TEST_F(ImageRaster, SaveBitmapPadsLinesAndWritesTheBottomLineFirst) {
    auto raster = Band(3, 2, 1);  // lines 01 02 03 / 04 05 06 (sync 4)
    // Only the file name is used: the bitmap lands in the temporary folder, whatever folder the
    // path names.
    ASSERT_TRUE(raster->SaveBitmap("C:\\somewhere\\grey.bmp"));
    const std::string file = qorvs_test::ReadMachineFile(qorvs_test::TempFolder() + "grey.bmp");
    // 54 bytes of headers, a palette of 256 entries of 4 bytes, and two lines of 4 bytes.
    ASSERT_EQ(file.size(), 54u + 1024 + 8);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<BYTE>(file[10]), (54 + 1024) & 0xFF);
    EXPECT_EQ(static_cast<BYTE>(file[54 + 4 * 255]), 255);
    const std::string pixels = file.substr(54 + 1024);
    // The raster's lines are 01 02 03 04 and 05 06 07 08 with their padding; the file holds zeros
    // in the padding place. The length 8 is given because the text contains zero bytes.
    EXPECT_EQ(pixels, std::string("\x05\x06\x07\x00\x01\x02\x03\x00", 8));
    CQorImageRaster empty;
    EXPECT_FALSE(empty.SaveBitmap("empty.bmp"));
}

TEST_F(ImageRaster, RawDumpsCountEveryLineInTheirHeader) {
    ASSERT_TRUE(CQorTrace::Get().SetLogFile("QorVSTarsin.log"));
    const std::string path = qorvs_test::TempFolder() + "raw.dat";
    struct Case {
        const char* title;
        std::string existing;  // what the file held before; "-" for no file
        LONG lines;
        const char* height;
    };
    const Case cases[] = {
        {"no file", "-", 100, "height=100\r\n"},
        {"a file without a header", "garbage here", 3, "height=3\r\n"},
        {"a header with a huge number", "height=99999999999", 3, "height=3\r\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        // Removes the previous case's file, whose lines would otherwise count towards this one.
        DeleteFileA(path.c_str());
        if (test.existing != "-") {
            HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            WriteFile(file, test.existing.data(), static_cast<DWORD>(test.existing.size()),
                      &written, nullptr);
            CloseHandle(file);
        }
        ASSERT_TRUE(DumpRaster("raw.dat", *Band(8, test.lines, 0)));
        // The expected text includes the line end, so a longer number such as height=30 would not
        // pass for height=3.
        EXPECT_EQ(qorvs_test::ReadMachineFile(path).substr(0, std::strlen(test.height)),
                  test.height);
    }
    // 100 lines, then 50 more: one header for 150 lines, then the lines in arrival order.
    DeleteFileA(path.c_str());
    ASSERT_TRUE(DumpRaster("raw.dat", *Band(8, 100, 0)));
    ASSERT_TRUE(DumpRaster("raw.dat", *Band(8, 50, 9)));
    const std::string file = qorvs_test::ReadMachineFile(path);
    EXPECT_EQ(file.substr(0, 12), "height=150\r\n");
    EXPECT_NE(file.find("sync=8\r\nbps=8\r\nspp=1\r\nbpp=8\r\ndpi=300\r\n\r\nData:"),
              std::string::npos);
    // The header takes 256 bytes however short its text is. The second dump's lines therefore
    // start at 256 + 100 * 8 = 1056, where its seed 9 stands.
    ASSERT_EQ(file.size(), 256u + 150 * 8);
    EXPECT_EQ(static_cast<BYTE>(file[256 + 100 * 8]), 9);
    CQorImageRaster empty;
    EXPECT_FALSE(DumpRaster("raw.dat", empty));
}
