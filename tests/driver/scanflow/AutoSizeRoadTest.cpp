// Automatic size through the whole road in this process: the model's driver over the built
// virtual scanner, the low-level driver and the image library, the simulated scanner plugged
// into a port of the test process, on the auto-advancing clock. A named sheet smaller than the
// feeder's width lies on the black backing; with TagAutoSize on its page comes at the sheet's
// own size, the backing cut away at every border.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IsisDefinitions.h"
#include "IsisHandleBlock.h"
#include "NamedSheets.h"
#include "SimulatedScanner.h"
#include "driver/model/ModelTestSupport.h"
#include "support/Installation.h"
#include "support/ParameterNames.h"

namespace auto_size_road_test {

constexpr WORD ScanTypeTag = 0x0514;
constexpr LONG ScanTypeFeeder = 3;
constexpr WORD AutoSizeTag = 0x057B;
constexpr double MillimetresPerInch = 25.4;
// Below this a grey pixel is the backing, not the white paper.
constexpr int BackingLevel = 96;

// A page as the application's module hears it: the image tags, then the bytes.
struct RoadPage {
    LONG width = 0;
    LONG length = 0;
    LONG bits = 0;
    LONG photometric = -1;
    std::vector<BYTE> pixels;
    // Brightness, 0 black, whatever the photometric interpretation.
    int At(LONG x, LONG y) const {
        const int value = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)];
        return photometric == 0 ? 255 - value : value;
    }
};

LONG ReceivePageTags(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    auto* page = static_cast<RoadPage*>(handle);
    if ((message & 0xFFFF) == PIX_TAG_SET_LONG) {
        switch (IsisTagOf(parameter1)) {
            case 256:
                page->width = static_cast<LONG>(parameter2);
                break;
            case 257:
                page->length = static_cast<LONG>(parameter2);
                break;
            case 258:
                page->bits = static_cast<LONG>(parameter2);
                break;
            case 262:
                page->photometric = static_cast<LONG>(parameter2);
                break;
            default:
                break;
        }
    }
    return 0;
}

struct SizeRow {
    std::string title;
    std::string sheet;  // the named sheet in the feeder
    LONG resolution;
    double widthMm;   // the sheet across the path
    double lengthMm;  // and along it
    double slackMm;   // how far the page may be off the sheet's size (with the margin)
    std::vector<std::pair<WORD, LONG>> settings;  // besides TagAutoSize
};

void PrintTo(const SizeRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class AutoSizeRoad : public ModelTest, public ::testing::WithParamInterface<SizeRow> {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LayVirtualScanner("QorVSTarsin.dll");
        // The image library the virtual scanner's edge emphasis and size detection work
        // through.
        InstallShared("qorip.dll", "qorip.dll");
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
    void LoadSheet(const std::string& name) {
        std::string error;
        ASSERT_TRUE(tovex::sim::MakeNamedSheet(name, 1, error)) << error;
        scanner->Controller().LoadNumberedSheet([name](unsigned number) {
            std::string unused;
            return *tovex::sim::MakeNamedSheet(name, number, unused);
        });
    }
    // The driver started for one-sided grey pages from the feeder at `resolution`.
    void StartFeederGrey(LONG resolution) {
        StartVob();
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanTypeTag, ScanTypeFeeder), 0);
        const LONG dpi[2] = {resolution, 1};
        for (WORD tag : {WORD{282}, WORD{283}})
            ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(dpi)), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 277, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 8), 0);
    }
    // The batch's one page, read whole; the batch then ends with the feeder empty.
    RoadPage ScanOnePage() {
        RoadPage page;
        IsisModuleLink link = {&ReceivePageTags, 0, &page, 0};
        EXPECT_EQ(Send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&link), 0), 0);
        std::vector<BYTE> block(0xFFFF);
        LONG result = Send(PIX_DRV_SPAGE, 0, 0);
        while (result >= 0 &&
               (result = Send(PIX_DRV_DATA, 0xFFFF, reinterpret_cast<LONG_PTR>(block.data()))) > 0)
            page.pixels.insert(page.pixels.end(), block.begin(), block.begin() + result);
        EXPECT_EQ(IsisCodeOf(result), PIX_ERR_ENDZONE);
        LONG answer = 0;
        EXPECT_EQ(Send(PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&answer)), 0);
        EXPECT_EQ(IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0)), PIX_ERR_NOPAGE);
        Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
        Send(PIX_DRV_SETNEXT, 0, 0);
        return page;
    }
    tovex::platform::AutoAdvancingClock clock;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner;
};

// The sheet's page at its own size, its margin (Marginmm on every side) and a little more
// apart; every line and column at the borders is the paper's, none the backing's.
TEST_P(AutoSizeRoad, ThePageIsTheSheetWithNoBackingAtItsBorders) {
    const SizeRow& row = GetParam();
    LoadSheet(row.sheet);
    StartFeederGrey(row.resolution);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, AutoSizeTag, 1), 0);
    for (const auto& [tag, value] : row.settings)
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, tag, value), 0) << tag;
    TraceOn();
    const LONG marginMm = vob->Marginmm.GetLong(0);
    const RoadPage page = ScanOnePage();
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    ASSERT_EQ(page.bits, 8);
    ASSERT_GT(page.width, 0);
    ASSERT_EQ(page.pixels.size(),
              static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.length));
    const auto pixels = [&row](double mm) { return mm * row.resolution / MillimetresPerInch; };
    const double slack = pixels(row.slackMm + 2.0 * marginMm);
    EXPECT_NEAR(page.width, pixels(row.widthMm), slack);
    EXPECT_NEAR(page.length, pixels(row.lengthMm), slack);
    // The dark pixels of each border line (top, bottom, left, right): the paper's own ink is a
    // few (the sheet's ruler ticks, a tenth of an inch apart along its top edge, one at its
    // left edge), a strip of backing left would be the whole line.
    std::vector<int> dark(4, 0);
    for (LONG x = 0; x < page.width; ++x) {
        dark[0] += page.At(x, 0) < BackingLevel ? 1 : 0;
        dark[1] += page.At(x, page.length - 1) < BackingLevel ? 1 : 0;
    }
    for (LONG y = 0; y < page.length; ++y) {
        dark[2] += page.At(0, y) < BackingLevel ? 1 : 0;
        dark[3] += page.At(page.width - 1, y) < BackingLevel ? 1 : 0;
    }
    const std::vector<LONG> extent = {page.width, page.width, page.length, page.length};
    for (std::size_t border = 0; border < dark.size(); ++border)
        EXPECT_LT(dark[border] * 4, extent[border]) << "border " << border;
}

// The A5 sheet at the smallest resolution that shows its size within 2 mm; the card at 300 dpi,
// where it is 602 x 1051 pixels, within 2 pixels.
const SizeRow SizeRows[] = {
    {"A5 sheet at 100 dpi", "size=A5", 100, 148, 210, 2.0},
    {"card at 300 dpi", "size=card", 300, 51, 89, 2 * MillimetresPerInch / 300},
};

INSTANTIATE_TEST_SUITE_P(Sheets, AutoSizeRoad, ::testing::ValuesIn(SizeRows),
                         tovex::test::TitleName());

}  // namespace auto_size_road_test
