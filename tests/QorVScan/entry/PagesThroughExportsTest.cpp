// Pages through the library's exports, as the driver asks for them, from the simulated scanner
// on a port of this process through the wrapper and KLDV3150.dll.org: with the library's gamma
// and sRGB steps switched off (CancelGamma, CancelSRGB) each page is, byte for byte, the
// scanner's chart cut to the window (RenderExpected, shared with the low-level driver's tests):
// flatbed, feeder simplex and duplex, grey and colour at 300 dpi, on short sheets. The sheet goes
// through whole: the tray and the path are empty after its batch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChartPages.h"
#include "QorVSTarsin.h"
#include "RecordingHost.h"
#include "SimulatedScanner.h"
#include "base/ByteFields.h"
#include "support/BuildFolder.h"
#include "support/ParameterNames.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "tovex/wait_testing.h"

namespace {

using tovex::test::Bytes;
using tovex::test::FirstDifference;
using tovex::test::RenderExpected;

constexpr DWORD kTransfer = 1 << 18;
constexpr unsigned kDpi = 300;
// Short sheets, 1.5 inches long, letter-wide; windows of an inch.
constexpr double kSheetLength = 1800;

enum class Source { Flatbed, Feeder, Duplex };

struct PageCase {
    const char* title;
    Source source;
    bool colour;
    DWORD x, y, width, length;  // the window, 1/1200 inch
};
void PrintTo(const PageCase& c, std::ostream* stream) {
    tovex::test::PrintTitle(c, stream);
}

// What one batch gave: the pages read in order (front, then back), and the result and sense of
// the READ that ended the batch (0 when it ended on a page's end).
struct Batch {
    std::vector<Bytes> pages;
    int endResult = 0;
    BYTE senseKey = 0;
    BYTE asc = 0;
    BYTE ascq = 0;
};

class PagesThroughExports : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        SetFilter("CancelGamma", 1);
        SetFilter("CancelSRGB", 1);
        scanner_ = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner_->PlugIn(0));
        library_ = LoadLibraryA(
            tovex::platform::WindowsPath(tovex::test::BuildFolder() / "QorVSTarsin.dll").c_str());
        ASSERT_NE(library_, nullptr) << GetLastError();
        VSInformation record = host_.Record(kTransfer);
        ASSERT_EQ(Bind<VSInformationProc>("SetDriverInformationEx")(&record), 1);
    }
    void TearDown() override {
        if (library_ != nullptr) {
            Bind<VSNoArgumentProc>("DestroyVirtualScan")();
            FreeLibrary(library_);
        }
        scanner_.reset();
        MachineTest::TearDown();
    }
    static void SetFilter(const char* name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER,
                            "Software\\Varkon Electronics Inc.\\QorVScan\\QorVSTarsin\\Filter", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }
    template <class Proc>
    Proc Bind(const char* name) {
        const FARPROC address = GetProcAddress(library_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Proc>(reinterpret_cast<void*>(address));
    }
    int Write(std::vector<BYTE> block, std::vector<BYTE> data) {
        block.resize(16, 0);
        return Bind<VSExecDataProc>("ExecWrite")(block.data(), data.data(),
                                                 static_cast<DWORD>(data.size()));
    }
    static std::vector<BYTE> Window(BYTE identifier, const PageCase& c) {
        std::vector<BYTE> data(52, 0);
        data[7] = 44;
        data[8] = identifier;
        tovex::base::WriteBig16(data, 10, static_cast<std::uint16_t>(kDpi));
        tovex::base::WriteBig16(data, 12, static_cast<std::uint16_t>(kDpi));
        tovex::base::WriteBig32(data, 14, c.x);
        tovex::base::WriteBig32(data, 18, c.y);
        tovex::base::WriteBig32(data, 22, c.width);
        tovex::base::WriteBig32(data, 26, c.length);
        data[33] = c.colour ? 5 : 2;
        data[34] = 8;
        return data;
    }
    // SET WINDOW, DEFINE SCAN MODE 0x32 and 0x30, SCAN, READ(10) until the batch ends, then
    // OBJECT POSITION unload, as the driver ends a batch.
    Batch Scan(const PageCase& c, unsigned pages) {
        Batch batch = ReadBatch(c, pages);
        BYTE unload[10] = {0x31};
        EXPECT_EQ(Bind<VSExecNoneProc>("ExecNone")(unload, sizeof unload), 0);
        return batch;
    }
    Batch ReadBatch(const PageCase& c, unsigned pages) {
        Batch batch;
        const bool duplex = c.source == Source::Duplex;
        const std::vector<BYTE> setWindow = {0x24, 0, 0, 0, 0, 0, 0, 0, 52};
        EXPECT_EQ(Write(setWindow, Window(0, c)), 0);
        if (duplex)
            EXPECT_EQ(Write(setWindow, Window(1, c)), 0);
        const std::vector<BYTE> defineScanMode = {0xD6, 0x10, 0, 0, 24};
        std::vector<BYTE> page32(24, 0);
        page32[4] = 0x32;
        page32[6] = duplex ? 2 : 0;
        page32[10] = c.source == Source::Flatbed ? 0x10 : 0x40;  // platen, or BATCH
        page32[13] = static_cast<BYTE>(pages);
        EXPECT_EQ(Write(defineScanMode, page32), 0);
        std::vector<BYTE> page30(24, 0);
        page30[4] = 0x30;
        EXPECT_EQ(Write(defineScanMode, page30), 0);
        auto read = Bind<VSExecDataProc>("ExecRead");
        auto getSense = Bind<VSGetSenseDataProc>("GetSenseData");
        const int scanned = Write({0x1B, 0, 0, 0, static_cast<BYTE>(duplex ? 2 : 1)},
                                  duplex ? std::vector<BYTE>{0, 1} : std::vector<BYTE>{0});
        if (scanned != 0) {
            BYTE sense[VS_SENSE_DATA_LENGTH] = {};
            getSense(sense, sizeof sense);
            ADD_FAILURE() << "SCAN " << scanned << ", sense " << int(sense[2] & 0x0F) << "/"
                          << std::hex << int(sense[12]) << "/" << int(sense[13]);
        }
        std::vector<BYTE> buffer(kTransfer);
        BYTE block[16] = {0x28, 0, 0, 0, 0, 0};
        block[6] = static_cast<BYTE>(kTransfer >> 16);
        block[7] = static_cast<BYTE>(kTransfer >> 8);
        block[8] = static_cast<BYTE>(kTransfer);
        for (unsigned side = 0; side < pages * (duplex ? 2 : 1); ++side) {
            Bytes page;
            for (;;) {
                const int result = read(block, buffer.data(), kTransfer);
                if (result == 0) {
                    page.insert(page.end(), buffer.begin(), buffer.end());
                    continue;
                }
                BYTE sense[VS_SENSE_DATA_LENGTH] = {};
                getSense(sense, sizeof sense);
                const DWORD missing = tovex::base::ReadBig32(sense, 3);
                if (result == VS_RESULT_CHECK_CONDITION && (sense[2] & 0x20) != 0 &&
                    (sense[2] & 0x0F) == 0 && missing <= kTransfer) {
                    page.insert(page.end(), buffer.begin(), buffer.end() - missing);
                    break;
                }
                batch.endResult = result;
                batch.senseKey = sense[2] & 0x0F;
                batch.asc = sense[12];
                batch.ascq = sense[13];
                return batch;
            }
            batch.pages.push_back(std::move(page));
        }
        return batch;
    }

    // The test clock from before the set-up (the scanner's start runs on it) to the end.
    tovex::platform::AutoAdvancingClock clock_;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner_;
    HMODULE library_ = nullptr;
    qorvs_test::RecordingHost host_;
};

// The chart's page for a window: chart `number`'s `side` at the window's place.
Bytes Expected(unsigned number, tovex::sim::TestChart::Side side, const PageCase& c) {
    const tovex::sim::TestChart chart(number, side);
    const std::uint32_t pixels = c.width * kDpi / 1200;
    const std::uint32_t lines = c.length * kDpi / 1200;
    return RenderExpected(chart, c.colour ? 24 : 8, kDpi, kDpi, c.x * kDpi / 1200,
                          c.y * kDpi / 1200, pixels, lines);
}

class PageTable : public PagesThroughExports, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageTable, EachPageIsTheChartCutToTheWindow) {
    const PageCase& c = GetParam();
    const bool fed = c.source != Source::Flatbed;
    const unsigned number = fed ? 5 : 1;  // the glass holds chart 1
    if (fed)
        scanner_->Controller().LoadSheet(
            tovex::sim::Sheet::Chart(number, tovex::sim::Sheet::kLetterWidth, kSheetLength));
    const Batch batch = Scan(c, 1);
    ASSERT_EQ(batch.endResult, 0) << int(batch.senseKey) << "/" << int(batch.asc);
    const std::uint32_t lineBytes = c.width * kDpi / 1200 * (c.colour ? 3 : 1);
    const Bytes front = Expected(number, tovex::sim::TestChart::Side::Front, c);
    ASSERT_EQ(batch.pages.size(), c.source == Source::Duplex ? 2u : 1u);
    EXPECT_TRUE(batch.pages[0] == front) << FirstDifference(batch.pages[0], front, lineBytes);
    if (c.source == Source::Duplex) {
        const Bytes back = Expected(number, tovex::sim::TestChart::Side::Back, c);
        EXPECT_TRUE(batch.pages[1] == back) << FirstDifference(batch.pages[1], back, lineBytes);
    }
    // The sheet went through: nothing is left in the tray or the path.
    if (fed) {
        EXPECT_EQ(scanner_->Controller().SheetsInTray(), 0u);
        EXPECT_FALSE(scanner_->Controller().SheetAtSensorB());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PageTable,
    ::testing::Values(PageCase{"FlatbedGrey", Source::Flatbed, false, 600, 1200, 1200, 1200},
                      PageCase{"FeederGrey", Source::Feeder, false, 0, 0, 1200, 1200},
                      PageCase{"FeederColour", Source::Feeder, true, 2400, 300, 1200, 1200},
                      PageCase{"DuplexColour", Source::Duplex, true, 1200, 0, 1200, 1200}),
    tovex::test::TitleName());

}  // namespace
