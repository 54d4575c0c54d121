// Punch-hole removal end to end in this process: the model's driver over the built virtual
// scanner, the low-level driver and the image libraries, the simulated scanner plugged into a
// port of the test process with the punched sheet in its feeder, on the auto-advancing clock.
// The sheet's three holes show the feeder's black backing; scanned with hole removal off they
// are dark discs in the page, with it on nothing dark is left where they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NamedSheets.h"
#include "SimulatedRoad.h"

namespace hole_removal_road {

constexpr WORD DeleteHoleTag = 0x0763;
constexpr LONG Resolution = 100;
// A pixel darker than this is ink or backing.
constexpr int DarkLevel = 128;

// One grey page as brightness (0 black), row by row.
struct GreyPage {
    LONG width = 0;
    LONG length = 0;
    std::vector<std::uint8_t> pixels;
};

class HoleRemovalRoad : public tovex::test::SimulatedRoadTest {
protected:
    void SetUp() override {
        SimulatedRoadTest::SetUp();
        // The image library of the page filter's hole remover.
        InstallLibraries({"Vantrel.dll"});
    }
    // The one page of a batch of one sheet, as brightness.
    GreyPage ScanOnePage() {
        tovex::test::RoadPage road;
        BeginBatch(road);
        ReadPage(road);
        EXPECT_EQ(road.end, PIX_ERR_ENDZONE);
        EXPECT_NE(PageLoaded(), PageLoadedPage);
        EndBatch();
        GreyPage page;
        EXPECT_EQ(road.bits, 8);
        if (!road.HasWholeGreyLines()) {
            ADD_FAILURE() << "not whole lines: " << road.pixels.size() << " bytes, width "
                          << road.width;
            return page;
        }
        page.width = road.width;
        page.length = road.Lines();
        page.pixels = road.Brightness();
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
};

// Without hole removal each hole is a dark disc (nearly all its inner pixels); with it none of
// them is left, and the page keeps its size.
TEST_F(HoleRemovalRoad, ThePunchedSheetComesWithoutItsHoles) {
    StartGrey(ScanTypeFeeder, Resolution);
    LoadNamedSheets("holes");
    const GreyPage punched = ScanOnePage();
    ASSERT_GT(punched.width, 0);
    // The inner disc of a hole at 100 dpi: about 170 pixels.
    for (const int dark : DarkInHoles(punched))
        EXPECT_GT(dark, 120);

    ASSERT_EQ(Send(PIX_TAG_SET_LONG, DeleteHoleTag, 1), 0);
    ASSERT_EQ(vob->TagDeleteHole.GetLong(0), 1);
    LoadNamedSheets("holes");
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
