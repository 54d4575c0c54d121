// The scan command's batch loop against a driver that behaves as the ISIS page protocol says:
// pages in order with their formats from the next-module link, data read across many requests
// until the end of the window, the end of the batch, driver failures reported with their text,
// and the written files read back with libtiff and compared with the chart.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "TestChart.h"
#include "support/TemporaryMachine.h"

// The apps test target lists the page writer sources one by one; the scan command's two
// sources come in here.
#include "ModuleLinkReceiver.h"
#include "ScanCommand.h"

namespace {

struct FakePage {
    TestChartMode mode;
    LONG width;
    LONG height;
    std::vector<BYTE> bytes;
};

FakePage ChartPage(TestChartMode mode, LONG width, LONG height, int side) {
    const TestChart chart(width, height, 100, side);
    FakePage page{mode, width, height, {}};
    for (LONG y = 0; y < height; ++y) {
        const std::vector<BYTE> line = chart.Line(mode, y);
        page.bytes.insert(page.bytes.end(), line.begin(), line.end());
    }
    return page;
}

// A driver that serves fixed pages through the page messages, in pieces of at most
// `pieceSize` bytes, forwarding each window's tags to the linked module first.
class FakeDriver {
public:
    explicit FakeDriver(std::vector<FakePage> pages) : pages_(std::move(pages)) {}

    LONG Send(WORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        switch (message) {
            case PIX_DRV_SETNEXT:
                link_ = parameter1 != 0 ? *reinterpret_cast<const IsisModuleLink*>(parameter1)
                                        : IsisModuleLink{};
                return 0;
            case PIX_DRV_SPAGE:
                return StartPage();
            case PIX_DRV_DATA:
                return PutData(static_cast<WORD>(parameter1 & 0xFFFF),
                               reinterpret_cast<BYTE*>(parameter2));
            case PIX_DRV_STACK:
                *reinterpret_cast<LONG*>(parameter2) = !hasFeeder              ? 0
                                                       : next_ < pages_.size() ? 2
                                                                               : 1;
                return 0;
            case PIX_DRV_SCANAHEADCLEAR:
                ++clears;
                return 0;
            default:
                return PIX_ERR_SOFTWARE;
        }
    }

    LONG failDataWith = 0;
    // The page start of `failingPage` fails with this.
    LONG failStartWith = 0;
    // Set as a failure is answered: the user's signal that came while the driver waited.
    volatile std::sig_atomic_t* interruptedBy = nullptr;
    // With failDataWith: the page (from 0) whose data fails; -1 every page.
    int failingPage = -1;
    bool hasFeeder = true;
    int pagesStarted = 0;
    int clears = 0;
    DWORD pieceSize = 1000;

private:
    void Interrupt() {
        if (interruptedBy != nullptr)
            *interruptedBy = 1;
    }
    void Tell(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        ASSERT_NE(link_.messageFunction, nullptr);
        EXPECT_EQ(link_.messageFunction(link_.moduleHandle, message, parameter1, parameter2), 0);
    }
    LONG StartPage() {
        if (next_ == pages_.size()) {
            return PackIsisCode(PIX_ERR_NOPAGE, 0);
        }
        if (failStartWith != 0 && static_cast<std::size_t>(failingPage) == next_) {
            Interrupt();
            return PackIsisCode(failStartWith, 0);
        }
        ++pagesStarted;
        const FakePage& page = pages_[next_];
        const bool colour = page.mode == TestChartMode::Colour;
        Tell(PIX_TAG_SET_LONG, 277, colour ? 3 : 1);
        Tell(PIX_TAG_SET_LONG, 258, page.mode == TestChartMode::Bitonal ? 1 : 8);
        Tell(PIX_TAG_SET_LONG, 259, 1);
        Tell(PIX_TAG_SET_LONG, 262, page.mode == TestChartMode::Bitonal ? 0 : colour ? 2 : 1);
        Tell(PIX_TAG_SET_LONG, 256, page.width);
        Tell(PIX_TAG_SET_LONG, 257, page.height);
        const LONG resolution[2] = {100, 1};
        Tell(PIX_TAG_SET_RATIONAL, 282, reinterpret_cast<LONG_PTR>(resolution));
        offset_ = 0;
        return 0;
    }
    LONG PutData(WORD count, BYTE* buffer) {
        const std::vector<BYTE>& bytes = pages_[next_].bytes;
        const bool failing = failingPage < 0 || static_cast<std::size_t>(failingPage) == next_;
        if (failDataWith != 0 && failing && offset_ > 0) {
            Interrupt();
            return PackIsisCode(failDataWith, 0);
        }
        if (offset_ == bytes.size()) {
            ++next_;
            return PackIsisCode(PIX_ERR_ENDZONE, 0);
        }
        const std::size_t piece = std::min<std::size_t>({count, pieceSize, bytes.size() - offset_});
        std::memcpy(buffer, bytes.data() + offset_, piece);
        offset_ += piece;
        Tell(PIX_DRV_DATA, static_cast<LONG_PTR>(piece), reinterpret_cast<LONG_PTR>(buffer));
        return static_cast<LONG>(piece);
    }

    std::vector<FakePage> pages_;
    std::size_t next_ = 0;
    std::size_t offset_ = 0;
    IsisModuleLink link_ = {};
};

class ScanCommand : public tovex::test::MachineTest {
protected:
    int Scan(FakeDriver& driver, const ScanSettings& settings) {
        return ScanBatch([&](WORD message, LONG_PTR first,
                             LONG_PTR second) { return driver.Send(message, first, second); },
                         [](LONG result) { return "error " + std::to_string(IsisCodeOf(result)); },
                         settings, nullptr);
    }
    // Every directory of a TIFF file against the expected pages, line by line.
    static void ExpectTiffPages(const std::string& file, const std::vector<FakePage>& pages) {
        TIFF* tiff = TIFFOpen(file.c_str(), "r");
        ASSERT_NE(tiff, nullptr) << file;
        std::size_t index = 0;
        do {
            ASSERT_LT(index, pages.size());
            const FakePage& page = pages[index];
            uint32_t width = 0;
            uint32_t length = 0;
            TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
            EXPECT_EQ(width, static_cast<uint32_t>(page.width));
            EXPECT_EQ(length, static_cast<uint32_t>(page.height));
            const auto lineBytes = static_cast<std::size_t>(TIFFScanlineSize(tiff));
            ASSERT_EQ(lineBytes * static_cast<std::size_t>(page.height), page.bytes.size());
            std::vector<BYTE> line(lineBytes);
            for (uint32_t y = 0; y < length; ++y) {
                ASSERT_EQ(TIFFReadScanline(tiff, line.data(), y, 0), 1);
                ASSERT_TRUE(std::equal(line.begin(), line.end(),
                                       page.bytes.begin() + static_cast<long>(y * lineBytes)))
                    << "page " << index << " line " << y;
            }
            ++index;
        } while (TIFFReadDirectory(tiff));
        TIFFClose(tiff);
        EXPECT_EQ(index, pages.size());
    }
};

TEST_F(ScanCommand, AMultiPageBatchLandsInOneTiffInOrder) {
    const std::vector<FakePage> pages = {
        ChartPage(TestChartMode::Bitonal, 203, 120, 1),
        ChartPage(TestChartMode::Grey, 150, 90, 2),
        ChartPage(TestChartMode::Colour, 64, 50, 1),
    };
    FakeDriver driver(pages);
    ScanSettings settings;
    settings.pattern = (Scratch() / "batch.tif").string();
    settings.multiPage = true;
    EXPECT_EQ(Scan(driver, settings), 3);
    EXPECT_EQ(driver.clears, 1);
    ExpectTiffPages(settings.pattern, pages);
}

TEST_F(ScanCommand, EachPageGetsItsNameFromThePattern) {
    const std::vector<FakePage> pages = {ChartPage(TestChartMode::Grey, 40, 30, 1),
                                         ChartPage(TestChartMode::Grey, 40, 30, 2)};
    FakeDriver driver(pages);
    driver.pieceSize = 7;
    ScanSettings settings;
    settings.pattern = (Scratch() / "scan-%02d.tif").string();
    EXPECT_EQ(Scan(driver, settings), 2);
    ExpectTiffPages((Scratch() / "scan-01.tif").string(), {pages[0]});
    ExpectTiffPages((Scratch() / "scan-02.tif").string(), {pages[1]});
    EXPECT_FALSE(std::filesystem::exists(Scratch() / "scan-03.tif"));
}

// A flatbed answers "unknown" to the page-loaded question: one page is the whole batch.
TEST_F(ScanCommand, WithoutAFeederTheBatchIsOnePage) {
    const std::vector<FakePage> pages = {ChartPage(TestChartMode::Bitonal, 16, 8, 1),
                                         ChartPage(TestChartMode::Bitonal, 16, 8, 2)};
    FakeDriver driver(pages);
    driver.hasFeeder = false;
    ScanSettings settings;
    settings.pattern = (Scratch() / "flatbed.tif").string();
    EXPECT_EQ(Scan(driver, settings), 1);
    ExpectTiffPages(settings.pattern, {pages[0]});
}

TEST_F(ScanCommand, AnEmptyFeederWritesNothing) {
    FakeDriver driver({});
    ScanSettings settings;
    settings.pattern = (Scratch() / "none-%d.png").string();
    settings.format = PageFormat::Png;
    EXPECT_EQ(Scan(driver, settings), 0);
    EXPECT_TRUE(std::filesystem::is_empty(Scratch()));
}

TEST_F(ScanCommand, ADriverFailureInAPageEndsTheScanWithItsText) {
    FakeDriver driver({ChartPage(TestChartMode::Grey, 40, 30, 1)});
    driver.failDataWith = PIX_ERR_CANCEL;
    ScanSettings settings;
    settings.pattern = (Scratch() / "failed.tif").string();
    try {
        Scan(driver, settings);
        ADD_FAILURE() << "the scan went on after the failure";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("error -4526"), std::string::npos) << error.what();
    }
}

// A driver failure on a later page keeps the pages before it in the multi-page file.
TEST_F(ScanCommand, AFailureOnALaterPageKeepsTheMultiPageFile) {
    const std::vector<FakePage> pages = {ChartPage(TestChartMode::Grey, 40, 30, 1),
                                         ChartPage(TestChartMode::Colour, 40, 30, 2),
                                         ChartPage(TestChartMode::Grey, 40, 30, 3)};
    FakeDriver driver(pages);
    driver.failDataWith = PIX_ERR_CANCEL;
    driver.failingPage = 2;
    ScanSettings settings;
    settings.pattern = (Scratch() / "batch.tif").string();
    settings.multiPage = true;
    EXPECT_THROW(Scan(driver, settings), std::runtime_error);
    EXPECT_EQ(driver.clears, 1);
    ExpectTiffPages(settings.pattern, {pages[0], pages[1]});
}

// A signal that comes while the driver waits (a stalled transfer that ends at its bound with the
// device's failure) ends the batch as cancelled, in a page's data and at a page's start alike:
// the pages finished before are kept, the page in progress is not written.
TEST_F(ScanCommand, ACancelDuringAFailingWaitEndsAsCancelledAndKeepsTheFinishedPages) {
    const std::vector<FakePage> pages = {ChartPage(TestChartMode::Grey, 40, 30, 1),
                                         ChartPage(TestChartMode::Grey, 40, 30, 2),
                                         ChartPage(TestChartMode::Grey, 40, 30, 3)};
    const struct {
        const char* title;
        LONG failDataWith;
        LONG failStartWith;
    } cases[] = {{"in the data", -4426, 0}, {"at the page start", 0, -4426}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        std::filesystem::remove_all(Scratch());
        std::filesystem::create_directories(Scratch());
        volatile std::sig_atomic_t cancel = 0;
        FakeDriver driver(pages);
        driver.failDataWith = test.failDataWith;
        driver.failStartWith = test.failStartWith;
        driver.failingPage = 2;
        driver.interruptedBy = &cancel;
        ScanSettings settings;
        settings.pattern = (Scratch() / "page-%d.tif").string();
        settings.cancel = &cancel;
        try {
            Scan(driver, settings);
            ADD_FAILURE() << "the scan went on after the cancel";
        } catch (const ScanCancelled& cancelled) {
            EXPECT_EQ(cancelled.pages, 2);
        } catch (const std::runtime_error& error) {
            ADD_FAILURE() << "ended as a failure: " << error.what();
        }
        EXPECT_EQ(driver.clears, 1);
        ExpectTiffPages((Scratch() / "page-1.tif").string(), {pages[0]});
        ExpectTiffPages((Scratch() / "page-2.tif").string(), {pages[1]});
        EXPECT_FALSE(std::filesystem::exists(Scratch() / "page-3.tif"));
    }
}

// A page file never takes the place of an existing file unless the settings allow it: the batch
// stops before the sheet whose page would (both pages of a duplex sheet are looked at), with
// the pages before it written and the existing file as it was.
TEST_F(ScanCommand, AnExistingFileStopsTheBatchBeforeItsSheetIsRead) {
    const std::vector<FakePage> pages = {
        ChartPage(TestChartMode::Grey, 40, 30, 1), ChartPage(TestChartMode::Grey, 40, 30, 2),
        ChartPage(TestChartMode::Grey, 40, 30, 3), ChartPage(TestChartMode::Grey, 40, 30, 4)};
    const struct {
        const char* pattern;
        const char* existing;
        bool multiPage;
        int pagesPerSheet;
        int pagesRead;  // when the batch stops
    } cases[] = {
        {"p-%d.tif", "p-1.tif", false, 1, 0},   {"p-%d.tif", "p-3.tif", false, 1, 2},
        {"p-%d.tif", "p-2.tif", false, 2, 0},   {"p-%d.tif", "p-4.tif", false, 2, 2},
        {"batch.tif", "batch.tif", true, 2, 0},
    };
    const std::string older = "an earlier scan";
    int folderNumber = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.existing);
        const std::filesystem::path folder = Scratch() / std::to_string(++folderNumber);
        std::filesystem::create_directories(folder);
        const std::string existing = (folder / test.existing).string();
        { std::ofstream(existing, std::ios::binary) << older; }
        ScanSettings settings;
        settings.pattern = (folder / test.pattern).string();
        settings.multiPage = test.multiPage;
        settings.pagesPerSheet = test.pagesPerSheet;
        FakeDriver driver(pages);
        try {
            Scan(driver, settings);
            ADD_FAILURE() << "the existing file was replaced";
        } catch (const PageFileError& error) {
            EXPECT_NE(std::string(error.what()).find("would replace " + existing),
                      std::string::npos)
                << error.what();
        }
        EXPECT_EQ(driver.pagesStarted, test.pagesRead);
        EXPECT_EQ(driver.clears, 1);
        std::ifstream stream(existing, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), older);
        // Allowed, the existing file is replaced by the page.
        settings.replace = true;
        FakeDriver again(pages);
        EXPECT_EQ(Scan(again, settings), 4);
        ExpectTiffPages(
            existing,
            test.multiPage
                ? pages
                : std::vector<FakePage>{pages[static_cast<std::size_t>(test.existing[2] - '1')]});
    }
}

TEST(ScanCommandFormat, NamesOfFormats) {
    EXPECT_EQ(ParsePageFormat("tif"), PageFormat::Tiff);
    EXPECT_EQ(ParsePageFormat("png"), PageFormat::Png);
    EXPECT_EQ(ParsePageFormat("jpg"), PageFormat::Jpeg);
    EXPECT_THROW(ParsePageFormat("bmp"), std::invalid_argument);
}

}  // namespace
