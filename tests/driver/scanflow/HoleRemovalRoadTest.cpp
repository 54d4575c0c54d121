// Punch-hole removal end to end in this process: the model's driver over the built virtual
// scanner, the low-level driver and the image libraries, the simulated scanner plugged into a
// port of the test process with the punched sheet in its feeder, on the auto-advancing clock.
// The sheet's three holes show the feeder's black backing; scanned with hole removal off they
// are dark discs in the page, with it on nothing dark is left where they were. Scanned on both
// sides, the back's page shows the same holes and comes without them as the front's does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "NamedSheets.h"
#include "SimulatedRoad.h"
#include "support/ParameterNames.h"

namespace hole_removal_road {

constexpr WORD DeleteHoleTag = 0x0763;
constexpr LONG Resolution = 100;
// A pixel darker than this is ink or backing.
constexpr int DarkLevel = 128;
// The scan types of the feeder's front alone and of both sides.
constexpr LONG FeederFront = 3;
constexpr LONG BothSides = 4;

// One grey page as brightness (0 black), row by row.
struct GreyPage {
    LONG width = 0;
    LONG length = 0;
    std::vector<std::uint8_t> pixels;
    std::string side;  // the page's sheet and side by its marks
};

// The punched sheet scanned on its front alone or on both sides: the batch's pages.
struct HoleRow {
    std::string title;
    LONG scanType;
    std::vector<std::string> sides;
};

void PrintTo(const HoleRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class HoleRemovalRoad : public tovex::test::SimulatedRoadTest {
protected:
    void SetUp() override {
        SimulatedRoadTest::SetUp();
        // The image library of the page filter's hole remover.
        InstallLibraries({"Vantrel.dll"});
    }
    // The pages of a batch of one sheet (`count`: one side or both), as brightness.
    std::vector<GreyPage> ScanOneSheet(std::size_t count) {
        std::vector<GreyPage> pages;
        tovex::test::RoadPage road;
        BeginBatch(road);
        for (std::size_t index = 0; index < count; ++index) {
            ReadPage(road);
            EXPECT_EQ(road.end, PIX_ERR_ENDZONE) << "page " << index;
            const bool more = index + 1 < count;
            EXPECT_EQ(PageLoaded() == PageLoadedPage, more) << "after page " << index;
            GreyPage page;
            EXPECT_EQ(road.bits, 8);
            if (!road.HasWholeGreyLines()) {
                ADD_FAILURE() << "page " << index << " not whole lines: " << road.pixels.size()
                              << " bytes, width " << road.width;
                break;
            }
            page.width = road.width;
            page.length = road.Lines();
            page.pixels = road.Brightness();
            page.side = tovex::test::RoadSheetAndSide(road);
            pages.push_back(std::move(page));
        }
        EndBatch();
        return pages;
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

class HoleRemovalRows : public HoleRemovalRoad, public ::testing::WithParamInterface<HoleRow> {};

// Without hole removal each hole is a dark disc on every page (nearly all its inner pixels); with
// it none of them is left on any page, and each page keeps its size.
TEST_P(HoleRemovalRows, ThePunchedSheetComesWithoutItsHoles) {
    const HoleRow& row = GetParam();
    StartGrey(row.scanType, Resolution);
    LoadNamedSheets("holes");
    const std::vector<GreyPage> punched = ScanOneSheet(row.sides.size());
    ASSERT_EQ(punched.size(), row.sides.size());
    for (const GreyPage& page : punched) {
        SCOPED_TRACE(page.side);
        ASSERT_GT(page.width, 0);
        // The inner disc of a hole at 100 dpi: about 170 pixels.
        for (const int dark : DarkInHoles(page))
            EXPECT_GT(dark, 120);
    }

    ASSERT_EQ(Send(PIX_TAG_SET_LONG, DeleteHoleTag, 1), 0);
    ASSERT_EQ(vob->TagDeleteHole.GetLong(0), 1);
    LoadNamedSheets("holes");
    TraceOn();
    const std::vector<GreyPage> mended = ScanOneSheet(row.sides.size());
    // Each page's hole-removal list went through the multi-scan, which left it to the filter.
    EXPECT_EQ(LogLinesWith("bad; called"), std::vector<std::string>{});
    EXPECT_EQ(LogLinesWith("MultiScan(60) : delete *ppFilterParams").size(), row.sides.size());
    ASSERT_EQ(mended.size(), row.sides.size());
    std::vector<std::string> sides;
    for (std::size_t index = 0; index < mended.size(); ++index) {
        SCOPED_TRACE(mended[index].side);
        sides.push_back(mended[index].side);
        EXPECT_EQ(mended[index].width, punched[index].width);
        EXPECT_EQ(mended[index].length, punched[index].length);
        EXPECT_EQ(DarkInHoles(mended[index]), (std::vector<int>{0, 0, 0}));
    }
    EXPECT_EQ(sides, row.sides);
    ExpectNothingLeft();
}

const HoleRow HoleRows[] = {
    {"front", FeederFront, {"F2"}},
    {"duplex", BothSides, {"F2", "B2"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, HoleRemovalRows, ::testing::ValuesIn(HoleRows),
                         tovex::test::TitleName());

}  // namespace hole_removal_road
