// Punch-hole removal end to end in this process: the model's driver over the built virtual
// scanner, the low-level driver and the image libraries, the simulated scanner plugged into a
// port of the test process with the punched sheet in its feeder, on the auto-advancing clock.
// The sheet's three holes show the feeder's black backing; scanned with hole removal off they
// are dark discs in the page, with it on nothing dark is left where they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IsisDefinitions.h"
#include "IsisHandleBlock.h"
#include "NamedSheets.h"
#include "SimulatedScanner.h"
#include "driver/model/ModelTestSupport.h"
#include "support/Installation.h"
#include "tovex/wait_testing.h"

namespace hole_removal_road {

constexpr WORD ScanTypeTag = 0x0514;
constexpr LONG ScanTypeFeeder = 3;
constexpr WORD DeleteHoleTag = 0x0763;
constexpr LONG Resolution = 100;
constexpr LONG PageLoadedPage = 2;
// A pixel darker than this is ink or backing.
constexpr int DarkLevel = 128;

// The image tags of the page in progress.
struct HolePageTags {
    LONG width = 0;
    LONG bits = 0;
    LONG photometric = -1;
};

LONG ReceiveHoleTags(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    auto* tags = static_cast<HolePageTags*>(handle);
    if ((message & 0xFFFF) != PIX_TAG_SET_LONG)
        return 0;
    switch (IsisTagOf(parameter1)) {
        case 256:
            tags->width = static_cast<LONG>(parameter2);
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
    return 0;
}

// One grey page as brightness (0 black), row by row.
struct GreyPage {
    LONG width = 0;
    LONG length = 0;
    std::vector<std::uint8_t> pixels;
};

class HoleRemovalRoad : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LayVirtualScanner("QorVSTarsin.dll");
        // The image libraries of the page filter, the hole remover's among them.
        for (const char* library : {"qorip.dll", "Vantrel.dll"})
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
    // The punched sheet into the feeder.
    void LoadPunchedSheet() {
        scanner->Controller().LoadNumberedSheet([](unsigned number) {
            std::string error;
            return *tovex::sim::MakeNamedSheet("holes", number, error);
        });
    }
    // The driver started for the feeder at 100 dpi grey.
    void StartFeederGrey() {
        StartVob();
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanTypeTag, ScanTypeFeeder), 0);
        const LONG resolution[2] = {Resolution, 1};
        for (WORD tag : {WORD{282}, WORD{283}})
            ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(resolution)), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 277, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 8), 0);
    }
    // The one page of a batch of one sheet.
    GreyPage ScanOnePage() {
        HolePageTags tags;
        IsisModuleLink link = {&ReceiveHoleTags, 0, &tags, 0};
        EXPECT_EQ(Send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&link), 0), 0);
        std::vector<BYTE> block(0xFFFF);
        std::vector<BYTE> data;
        LONG result = Send(PIX_DRV_SPAGE, 0, 0);
        while (result >= 0 &&
               (result = Send(PIX_DRV_DATA, 0xFFFF, reinterpret_cast<LONG_PTR>(block.data()))) > 0)
            data.insert(data.end(), block.begin(), block.begin() + result);
        EXPECT_EQ(IsisCodeOf(result), PIX_ERR_ENDZONE);
        LONG answer = 0;
        EXPECT_EQ(Send(PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&answer)), 0);
        EXPECT_NE(answer, PageLoadedPage);
        Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
        Send(PIX_DRV_SETNEXT, 0, 0);
        GreyPage page;
        EXPECT_EQ(tags.bits, 8);
        if (tags.width <= 0 || data.size() % static_cast<std::size_t>(tags.width) != 0) {
            ADD_FAILURE() << "not whole lines: " << data.size() << " bytes, width " << tags.width;
            return page;
        }
        page.width = tags.width;
        page.length = static_cast<LONG>(data.size() / static_cast<std::size_t>(tags.width));
        page.pixels.assign(data.begin(), data.end());
        if (tags.photometric == 0)
            for (std::uint8_t& pixel : page.pixels)
                pixel = static_cast<std::uint8_t>(255 - pixel);
        return page;
    }
    // The dark pixels inside each hole (the inner three quarters of its radius, so that an edge
    // pixel half on the paper does not count), in the holes' order from the top.
    static std::vector<int> DarkInHoles(const GreyPage& page) {
        namespace sim = tovex::sim;
        const double unitsPerPixel = 1200.0 / Resolution;
        const double radius = 0.75 * sim::kHoleDiameter / 2 / unitsPerPixel;
        const double centreX = sim::kHoleCentreLeft / unitsPerPixel;
        std::vector<int> counts;
        for (const double top : sim::kHoleCentresTop) {
            const double centreY = top / unitsPerPixel;
            int dark = 0;
            for (LONG y = 0; y < page.length; ++y)
                for (LONG x = 0; x < page.width; ++x) {
                    const double dx = x + 0.5 - centreX;
                    const double dy = y + 0.5 - centreY;
                    if (dx * dx + dy * dy <= radius * radius &&
                        page.pixels[static_cast<std::size_t>(y * page.width + x)] < DarkLevel)
                        ++dark;
                }
            counts.push_back(dark);
        }
        return counts;
    }

    tovex::platform::AutoAdvancingClock clock;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner;
};

// Without hole removal each hole is a dark disc (nearly all its inner pixels); with it none of
// them is left, and the page keeps its size.
TEST_F(HoleRemovalRoad, ThePunchedSheetComesWithoutItsHoles) {
    StartFeederGrey();
    LoadPunchedSheet();
    const GreyPage punched = ScanOnePage();
    ASSERT_GT(punched.width, 0);
    // The inner disc of a hole at 100 dpi: about 170 pixels.
    for (const int dark : DarkInHoles(punched))
        EXPECT_GT(dark, 120);

    ASSERT_EQ(Send(PIX_TAG_SET_LONG, DeleteHoleTag, 1), 0);
    ASSERT_EQ(vob->TagDeleteHole.GetLong(0), 1);
    LoadPunchedSheet();
    TraceOn();
    const GreyPage mended = ScanOnePage();
    // The page's hole-removal list went through the multi-scan, which left it to the filter.
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    EXPECT_EQ(LogLinesWith("MultiScan(60) : delete *ppFilterParams").size(), 1u);
    EXPECT_EQ(mended.width, punched.width);
    EXPECT_EQ(mended.length, punched.length);
    EXPECT_EQ(DarkInHoles(mended), (std::vector<int>{0, 0, 0}));
}

}  // namespace hole_removal_road
