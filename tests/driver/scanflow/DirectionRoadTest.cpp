// Text-direction recognition through the whole road in this process, as an application scans:
// the model's driver over the built virtual scanner, the low-level driver and the image
// libraries (the direction recogniser among them), the simulated scanner plugged into a port of
// the test process, on the auto-advancing clock. The sheet printed upside down is re-scanned for
// the recogniser, recognised as turned half round (RecognizedAngle 3), and comes out upright at
// 100 dpi grey: its ink lies where the sheet's turned rendering has it, not where the sheet has
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ControlLines.h"
#include "IsisDefinitions.h"
#include "IsisHandleBlock.h"
#include "NamedSheets.h"
#include "ScanGeometry.h"
#include "SimulatedScanner.h"
#include "driver/model/ModelTestSupport.h"
#include "support/Installation.h"

namespace direction_road_test {

constexpr WORD RecognizeDirectionTag = 0x0730;
constexpr LONG PageResolution = 100;

// The page the application's module hears of.
struct RoadPage {
    LONG width = 0;
    LONG length = 0;
    LONG bits = 0;
    LONG photometric = -1;
    std::vector<BYTE> data;
};

LONG ReceivePageTags(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    auto* page = static_cast<RoadPage*>(handle);
    if ((message & 0xFFFF) == PIX_TAG_SET_LONG) {
        const LONG value = static_cast<LONG>(parameter2);
        switch (IsisTagOf(parameter1)) {
            case 256:
                page->width = value;
                break;
            case 257:
                page->length = value;
                break;
            case 258:
                page->bits = value;
                break;
            case 262:
                page->photometric = value;
                break;
            default:
                break;
        }
    }
    return 0;
}

// Which quarter-inch cells of a grey page (brightness, 0 black) hold ink: at least 4 of their
// 625 pixels darker than half.
constexpr std::uint32_t Cell = 25;
std::vector<bool> InkCells(const std::vector<std::uint8_t>& grey, std::uint32_t width,
                           std::uint32_t length) {
    const std::uint32_t columns = width / Cell;
    const std::uint32_t rows = length / Cell;
    std::vector<bool> cells(std::size_t{columns} * rows);
    for (std::uint32_t row = 0; row < rows; ++row)
        for (std::uint32_t column = 0; column < columns; ++column) {
            int dark = 0;
            for (std::uint32_t y = row * Cell; y < (row + 1) * Cell; ++y)
                for (std::uint32_t x = column * Cell; x < (column + 1) * Cell; ++x)
                    dark += grey[std::size_t{y} * width + x] < 128 ? 1 : 0;
            cells[std::size_t{row} * columns + column] = dark >= 4;
        }
    return cells;
}

std::size_t Differing(const std::vector<bool>& a, const std::vector<bool>& b) {
    std::size_t count = 0;
    for (std::size_t index = 0; index < a.size(); ++index)
        count += a[index] != b[index] ? 1 : 0;
    return count;
}

class DirectionRoad : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LayVirtualScanner("QorVSTarsin.dll");
        // The virtual scanner's edge emphasis, the page filter and the recogniser.
        for (const char* library : {"qorip.dll", "Vantrel.dll", "Orvand.dll"})
            InstallShared(library, library);
        std::string folder = SDK_VobC::VirtualScannerPath();
        folder.erase(folder.find_last_of('\\') + 1);
        for (const char* file : {"KLDV3150.dll", "KLDV3150.dll.org"})
            ASSERT_TRUE(tovex::test::InstallBuilt(file, folder + file));
        scanner = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner->PlugIn(0));
    }
    void TearDown() override {
        ModelTest::TearDown();
        scanner.reset();
    }
    LONG Send(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        return vob->HandleMessage(nullptr, message, parameter1, parameter2);
    }
    // One page of a one-sided batch at 100 dpi grey.
    RoadPage ScanOnePage() {
        RoadPage page;
        IsisModuleLink link = {&ReceivePageTags, 0, &page, 0};
        EXPECT_EQ(Send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&link), 0), 0);
        std::vector<BYTE> block(0xFFFF);
        LONG result = Send(PIX_DRV_SPAGE, 0, 0);
        while (result >= 0 &&
               (result = Send(PIX_DRV_DATA, 0xFFFF, reinterpret_cast<LONG_PTR>(block.data()))) > 0)
            page.data.insert(page.data.end(), block.begin(), block.begin() + result);
        EXPECT_EQ(IsisCodeOf(result), PIX_ERR_ENDZONE);
        Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
        Send(PIX_DRV_SETNEXT, 0, 0);
        return page;
    }
    tovex::platform::AutoAdvancingClock clock;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner;
};

TEST_F(DirectionRoad, TheUpsideDownSheetIsRecognisedAndComesOutUpright) {
    std::string error;
    const std::optional<tovex::sim::Sheet> sheet =
        tovex::sim::MakeNamedSheet("upside-down", 1, error);
    ASSERT_TRUE(sheet) << error;
    scanner->Controller().LoadNumberedSheet([&](unsigned) { return *sheet; });
    StartVob();
    const LONG resolution[2] = {PageResolution, 1};
    for (WORD tag : {WORD{282}, WORD{283}})
        ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(resolution)), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, 277, 1), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 8), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, RecognizeDirectionTag, 1), 0);
    TraceOn();

    RoadPage page = ScanOnePage();
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    // The recogniser read the sheet as turned half round, once, and the scan thread's
    // RecognizedAngle became its code.
    EXPECT_EQ(LogLinesWith("CRecognizeDirection return 0 (direction=180)").size(), 1u);
    EXPECT_EQ(LogLinesWith("RecognizedAngle = 3").size(), 1u);
    ASSERT_EQ(page.bits, 8);
    ASSERT_GT(page.width, 0);
    ASSERT_GT(page.length, 0);
    const auto width = static_cast<std::uint32_t>(page.width);
    const auto length = static_cast<std::uint32_t>(page.length);
    ASSERT_EQ(page.data.size(), std::size_t{width} * length);
    // Brightness with 0 black: white is 0 under photometric 0.
    if (page.photometric == 0)
        for (BYTE& pixel : page.data)
            pixel = static_cast<BYTE>(255 - pixel);

    // The sheet as the feeder's sensor sees it at the page's size, and that rendering turned half
    // round: the page must match the turned one.
    tovex::sim::ScanGeometry geometry;
    geometry.flatbed = false;
    geometry.bits = 8;
    geometry.channels = 1;
    geometry.xDpi = PageResolution;
    geometry.yDpi = PageResolution;
    geometry.windowPixels = width;
    std::vector<std::uint8_t> scanned(std::size_t{width} * length);
    for (std::uint32_t line = 0; line < length; ++line)
        geometry.RenderLine(*sheet->front, nullptr, sheet->width, sheet->length, line,
                            std::span(scanned).subspan(std::size_t{line} * width, width));
    std::vector<std::uint8_t> turned(scanned.rbegin(), scanned.rend());
    const std::vector<bool> cells = InkCells(page.data, width, length);
    const std::vector<bool> upright = InkCells(turned, width, length);
    const std::vector<bool> asFed = InkCells(scanned, width, length);
    ASSERT_FALSE(cells.empty());
    const std::size_t fromUpright = Differing(cells, upright);
    const std::size_t fromFed = Differing(cells, asFed);
    EXPECT_LE(fromUpright * 50, cells.size()) << fromUpright << " of " << cells.size();
    EXPECT_GT(fromFed, 4 * fromUpright) << fromFed << " of " << cells.size();
}

}  // namespace direction_road_test
