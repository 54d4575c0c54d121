// One-bit pages through the maker's driver in this process, as an application scans them: the
// model's driver over the built virtual scanner, the low-level driver's wrapper and library and
// the image library, the simulated scanner plugged into a port of the test process, on the
// auto-advancing clock. A page is read as its photometric interpretation says (0: 1 is black;
// 1: 1 is white): the simulator's blank sheet must come out as white paper, and a printed chart
// sheet with its marks dark, where the chart's marks tell its sheet and side.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ControlLines.h"
#include "IsisDefinitions.h"
#include "IsisHandleBlock.h"
#include "NamedSheets.h"
#include "SimulatedScanner.h"
#include "apps/ChartPages.h"
#include "driver/model/ModelTestSupport.h"
#include "support/Installation.h"
#include "support/ParameterNames.h"
#include "tovex/wait_testing.h"

namespace bitonal_road {

using tovex::test::ChartSheetPage;
using tovex::test::SheetAndSide;

constexpr WORD ScanTypeTag = 0x0514;
constexpr LONG ScanTypeFeeder = 3;

struct PageTags {
    LONG width = 0;
    LONG length = 0;
    LONG bits = 0;
    LONG photometric = -1;
};

LONG ReceivePageTags(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    auto* tags = static_cast<PageTags*>(handle);
    if ((message & 0xFFFF) == PIX_TAG_SET_LONG) {
        switch (IsisTagOf(parameter1)) {
            case 256:
                tags->width = static_cast<LONG>(parameter2);
                break;
            case 257:
                tags->length = static_cast<LONG>(parameter2);
                break;
            case 258:
                tags->bits = static_cast<LONG>(parameter2);
                break;
            case 262:
                tags->photometric = static_cast<LONG>(parameter2);
                break;
            default:
                break;
        }
    }
    return 0;
}

// A one-bit page as the application sees it, turned into brightness (0 black, 255 white) as
// its photometric interpretation says, and its count of black pixels.
struct SeenPage {
    ChartSheetPage page;
    std::size_t black = 0;
    std::string fault;  // why the page could not be read, or empty
};

SeenPage See(const PageTags& tags, const std::vector<BYTE>& data) {
    SeenPage seen;
    if (tags.bits != 1 || (tags.photometric != 0 && tags.photometric != 1)) {
        seen.fault = "bits " + std::to_string(tags.bits) + ", photometric " +
                     std::to_string(tags.photometric);
        return seen;
    }
    const std::size_t lineBytes = (static_cast<std::size_t>(tags.width) + 7) / 8;
    if (tags.width <= 0 || data.size() % lineBytes != 0) {
        seen.fault = "not whole lines";
        return seen;
    }
    // Photometric 0 (white is zero): a set bit is black.
    const bool setIsBlack = tags.photometric == 0;
    seen.page.width = static_cast<std::uint32_t>(tags.width);
    seen.page.length = static_cast<std::uint32_t>(data.size() / lineBytes);
    seen.page.pixels.reserve(static_cast<std::size_t>(seen.page.width) * seen.page.length);
    for (std::uint32_t y = 0; y < seen.page.length; ++y)
        for (std::uint32_t x = 0; x < seen.page.width; ++x) {
            const bool set = (data[y * lineBytes + x / 8] >> (7 - x % 8) & 1) != 0;
            const bool black = set == setIsBlack;
            seen.black += black ? 1 : 0;
            seen.page.pixels.push_back(black ? 0 : 255);
        }
    return seen;
}

class BitonalRoad : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LayVirtualScanner("QorVSTarsin.dll");
        InstallShared("qorip.dll", "qorip.dll");
        std::string folder = SDK_VobC::VirtualScannerPath();
        folder.erase(folder.find_last_of('\\') + 1);
        for (const char* file : {"KLDV3150.dll", "KLDV3150.dll.org"})
            ASSERT_TRUE(tovex::test::InstallBuilt(file, folder + file));
        scanner = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner->PlugIn(0));
        desk = std::make_unique<tovex::sim::ControlDesk>(scanner->Controller());
    }
    void TearDown() override {
        ModelTest::TearDown();
        desk.reset();
        scanner.reset();
    }
    void LoadNamed(const char* name) {
        scanner->Controller().LoadNumberedSheet([name](unsigned number) {
            std::string error;
            return *tovex::sim::MakeNamedSheet(name, number, error);
        });
    }
    void Obey(const std::string& line) {
        const tovex::sim::ControlAnswer answer = desk->Obey(line);
        ASSERT_TRUE(answer.accepted) << line << ": " << answer.text;
    }
    LONG Send(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        return vob->HandleMessage(nullptr, message, parameter1, parameter2);
    }
    // The driver started for one-sided feeder pages at 100 dpi, one bit.
    void StartFeederBitonal() {
        StartVob();
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanTypeTag, ScanTypeFeeder), 0);
        const LONG resolution[2] = {100, 1};
        for (WORD tag : {WORD{282}, WORD{283}})
            ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(resolution)), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 277, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 1), 0);
    }
    // The first page of a batch as the application receives it.
    SeenPage ScanOnePage() {
        PageTags tags;
        IsisModuleLink link = {&ReceivePageTags, 0, &tags, 0};
        EXPECT_EQ(Send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&link), 0), 0);
        std::vector<BYTE> block(0xFFFF);
        LONG result = Send(PIX_DRV_SPAGE, 0, 0);
        std::vector<BYTE> data;
        while (result >= 0 &&
               (result = Send(PIX_DRV_DATA, 0xFFFF, reinterpret_cast<LONG_PTR>(block.data()))) > 0)
            data.insert(data.end(), block.begin(), block.begin() + result);
        SeenPage seen;
        if (IsisCodeOf(result) != PIX_ERR_ENDZONE)
            seen.fault = "the page ended with " + std::to_string(IsisCodeOf(result));
        else
            seen = See(tags, data);
        Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
        Send(PIX_DRV_SETNEXT, 0, 0);
        return seen;
    }
    tovex::platform::AutoAdvancingClock clock;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner;
    std::unique_ptr<tovex::sim::ControlDesk> desk;
};

// The sheet in the feeder and what its one-bit page must show: its sheet and side by the chart's
// marks ("no side mark" for a blank sheet), and at most this share of black pixels (in
// thousandths): none for the blank sheet, whose faint specks are light, and less than half for
// the chart (its page of inverted bits is seven tenths black, a blank sheet's all black).
struct BitonalRow {
    std::string title;
    const char* named;  // a named sheet of the simulator, or null for chart sheet 1
    std::string tell;
    std::size_t blackPerMille;
};

void PrintTo(const BitonalRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class BitonalRows : public BitonalRoad, public ::testing::WithParamInterface<BitonalRow> {};

TEST_P(BitonalRows, TheOneBitPageShowsPaperWhiteAndInkDarkUnderItsPhotometricInterpretation) {
    const BitonalRow& row = GetParam();
    if (row.named != nullptr)
        LoadNamed(row.named);
    else
        Obey("sheets 1");
    StartFeederBitonal();
    const SeenPage seen = ScanOnePage();
    ASSERT_EQ(seen.fault, "");
    const std::size_t pixels = seen.page.pixels.size();
    ASSERT_GT(pixels, 0u);
    EXPECT_EQ(SheetAndSide(seen.page), row.tell);
    EXPECT_LE(seen.black * 1000, row.blackPerMille * pixels)
        << seen.black << " black pixels of " << pixels;
}

const BitonalRow BitonalRowsTable[] = {
    {"blank sheet", "blank", "no side mark", 0},
    {"chart sheet", nullptr, "F1", 500},
};

INSTANTIATE_TEST_SUITE_P(Rows, BitonalRows, ::testing::ValuesIn(BitonalRowsTable),
                         tovex::test::TitleName());

}  // namespace bitonal_road
