// The blank-page skip through the maker's driver in this process, as an application scans: the
// model's driver over the built virtual scanner, the low-level driver's wrapper and library and
// the image library, the simulated scanner plugged into a port of the test process, on the
// auto-advancing clock. The feeder holds the simulator's blank sheets (faint specks on white
// paper, the black backing past their edges) and a printed chart sheet; one-sided pages at
// 100 dpi grey are told by the chart's marks.
#include <gtest/gtest.h>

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

namespace blank_skip_road {

using tovex::test::ChartSheetPage;
using tovex::test::SheetAndSide;

constexpr WORD ScanTypeTag = 0x0514;
constexpr LONG ScanTypeFeeder = 3;
constexpr WORD BlankSkipTag = 0x1540;
constexpr LONG PageLoadedPage = 2;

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

struct Batch {
    std::vector<std::string> pages;  // each whole page's sheet and side ("F4")
    LONG end = 0;                    // the code that ended the batch
};

class BlankSkipRoad : public ModelTest {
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
    // `count` of the simulator's named sheet `name` into the feeder, each taking the next chart
    // number.
    void LoadNamed(const char* name, unsigned count) {
        for (unsigned sheet = 0; sheet < count; ++sheet)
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
    // The driver started for one-sided feeder batches at 100 dpi grey.
    void StartFeederGrey() {
        StartVob();
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanTypeTag, ScanTypeFeeder), 0);
        const LONG resolution[2] = {100, 1};
        for (WORD tag : {WORD{282}, WORD{283}})
            ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(resolution)), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 277, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 8), 0);
    }
    // One batch as an application scans it: pages until the feeder holds none or a message
    // fails; a page counts once its data have ended.
    Batch RunBatch() {
        Batch batch;
        PageTags tags;
        IsisModuleLink link = {&ReceivePageTags, 0, &tags, 0};
        EXPECT_EQ(Send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&link), 0), 0);
        std::vector<BYTE> block(0xFFFF);
        for (int page = 0; page < 10; ++page) {
            tags = PageTags{};
            LONG result = Send(PIX_DRV_SPAGE, 0, 0);
            std::vector<BYTE> data;
            while (result >= 0 && (result = Send(PIX_DRV_DATA, 0xFFFF,
                                                 reinterpret_cast<LONG_PTR>(block.data()))) > 0)
                data.insert(data.end(), block.begin(), block.begin() + result);
            if (IsisCodeOf(result) != PIX_ERR_ENDZONE) {
                batch.end = IsisCodeOf(result);
                break;
            }
            batch.pages.push_back(Tell(tags, data));
            LONG answer = 0;
            EXPECT_EQ(Send(PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&answer)), 0);
            if (answer != PageLoadedPage) {
                batch.end = IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0));
                break;
            }
        }
        Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
        Send(PIX_DRV_SETNEXT, 0, 0);
        return batch;
    }
    // The sheet and side of a grey page by its marks; a page without them is "no side mark".
    static std::string Tell(const PageTags& tags, const std::vector<BYTE>& data) {
        EXPECT_EQ(tags.bits, 8);
        if (tags.width <= 0 || data.size() % static_cast<std::size_t>(tags.width) != 0)
            return "not whole lines";
        ChartSheetPage page;
        page.width = static_cast<std::uint32_t>(tags.width);
        page.length = static_cast<std::uint32_t>(data.size() / page.width);
        page.pixels.assign(data.begin(), data.end());
        if (tags.photometric == 0)
            for (std::uint8_t& pixel : page.pixels)
                pixel = static_cast<std::uint8_t>(255 - pixel);
        return SheetAndSide(page);
    }
    tovex::platform::AutoAdvancingClock clock;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner;
    std::unique_ptr<tovex::sim::ControlDesk> desk;
};

// The feeder holds three blank sheets and then a printed one (chart 4). With blank skip the
// scanner's own image of each blank sheet is judged by the driver, dropped, and the next sheet
// taken: the batch gives the printed sheet's page alone. Without it every sheet is a page.
struct BlankSkipRow {
    std::string title;
    LONG blankSkip;                  // TagBlankSkip
    std::vector<std::string> pages;  // the batch's pages
    std::size_t dropped;             // pages judged blank and dropped
};

void PrintTo(const BlankSkipRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class BlankSkipRows : public BlankSkipRoad, public ::testing::WithParamInterface<BlankSkipRow> {};

TEST_P(BlankSkipRows, TheBlankSheetsBeforeAPrintedOneAreDroppedWhileTheSkipIsOn) {
    const BlankSkipRow& row = GetParam();
    LoadNamed("blank", 3);
    Obey("sheets 1");
    StartFeederGrey();
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, BlankSkipTag, row.blankSkip), 0);
    TraceOn();
    const Batch batch = RunBatch();
    EXPECT_EQ(batch.pages, row.pages);
    EXPECT_EQ(batch.end, PIX_ERR_NOPAGE);
    EXPECT_EQ(LogLinesWith("WhitePaperSkip return blank page").size(), row.dropped);
    EXPECT_EQ(LogLinesWith("WhitePaperSkip return not blank page").size(),
              row.blankSkip != 0 ? 1u : 0u);
    // Nothing of the dropped sheets stays with the driver.
    for (PageImageBuffer* buffer : {&vob->m_ScanSupport.m_pPageFrontImageBuffer,
                                    &vob->m_ScanSupport.m_pPageBackImageBuffer}) {
        EXPECT_FALSE(buffer->IsPagePresent());
        EXPECT_EQ(buffer->Buffer().GetSize(), 0u);
        EXPECT_EQ(buffer->GetImage(), nullptr);
    }
}

const BlankSkipRow BlankSkipRowsTable[] = {
    {"blank skip on", 1, {"F4"}, 3},
    {"blank skip off", 0, {"no side mark", "no side mark", "no side mark", "F4"}, 0},
};

INSTANTIATE_TEST_SUITE_P(Rows, BlankSkipRows, ::testing::ValuesIn(BlankSkipRowsTable),
                         tovex::test::TitleName());

}  // namespace blank_skip_road
