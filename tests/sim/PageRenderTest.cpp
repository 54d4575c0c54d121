// The pages the controller keeps across feeds: a sheet fed again under the same scan streams
// the lines its first feed rendered, asking nothing more of the sheet, and those lines are byte
// for byte the lines the sheet renders to afresh; another scan of the same sheet, a sheet that
// is gone and the bound on what is kept each make the page be rendered anew.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ControllerMemory.h"
#include "ControllerTestSupport.h"
#include "NamedSheets.h"
#include "PageRender.h"
#include "ScanGeometry.h"
#include "SheetImage.h"
#include "support/ParameterNames.h"
#include "tovex/wait_testing.h"

using namespace tovex;
using tovex::test::PrintTitle;
using tovex::test::TitleName;

namespace {

// A side that counts what is asked of it.
class CountingSide final : public sim::SheetImage {
public:
    explicit CountingSide(std::shared_ptr<const sim::SheetImage> side) : side_(std::move(side)) {}
    sim::Colour16 Pixel(std::int64_t x, std::int64_t y, unsigned xDpi,
                        unsigned yDpi) const override {
        ++asked_;
        return side_->Pixel(x, y, xDpi, yDpi);
    }
    std::uint64_t Asked() const { return asked_; }

private:
    std::shared_ptr<const sim::SheetImage> side_;
    mutable std::uint64_t asked_ = 0;  // the test's thread only
};

// `sheet` with both sides counted.
struct CountedSheet {
    explicit CountedSheet(const sim::Sheet& original) : sheet(original) {
        front = std::make_shared<CountingSide>(original.front);
        back = std::make_shared<CountingSide>(original.back);
        sheet.front = front;
        sheet.back = back;
    }
    std::uint64_t Asked() const { return front->Asked() + back->Asked(); }
    sim::Sheet sheet;
    std::shared_ptr<CountingSide> front;
    std::shared_ptr<CountingSide> back;
};

// A feeder scan from the path's left edge and the sheet's top, as the registers give it: the
// colour rows' stagger, the duplex back sensor's shift and the front's lead.
sim::ScanGeometry Feeder(unsigned dpi, std::uint32_t pixels, unsigned bits, bool duplex) {
    sim::ScanGeometry g;
    g.flatbed = false;
    g.duplex = duplex;
    g.bits = bits;
    g.channels = bits == 24 ? 3 : 1;
    g.xDpi = dpi;
    g.yDpi = dpi;
    g.windowPixels = pixels;
    if (g.channels == 3) {
        const unsigned second = (sim::ScanGeometry::kRowPitch * dpi + 1199) / 1200;
        const unsigned third = (2 * sim::ScanGeometry::kRowPitch * dpi + 1199) / 1200;
        g.delay = {third, second, 0};
        g.span = third;
    }
    if (duplex) {
        g.trimPixels = sim::ScanGeometry::kBackSensorShift * dpi / 1200;
        g.frontLead =
            (g.channels == 1 ? sim::ScanGeometry::kFrontLeadGrey : sim::ScanGeometry::kFrontLead) *
            dpi / 1200;
    }
    return g;
}

// Every line a page keeps (its sheet's lines and the stagger), streamed in pieces that do not
// fall on line boundaries.
std::vector<std::uint8_t> Stream(sim::PageRender& page) {
    const std::uint64_t lines = std::uint64_t{page.SheetLines()} + page.Geometry().span + 1;
    std::vector<std::uint8_t> bytes(lines * page.Geometry().LineBytes());
    constexpr std::size_t kPiece = 4093;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece)
        page.Fill(at, std::span(bytes).subspan(at, std::min(kPiece, bytes.size() - at)));
    return bytes;
}

// The same lines rendered afresh from the sheet itself.
std::vector<std::uint8_t> Fresh(const sim::ScanGeometry& g, const sim::Sheet& sheet,
                                std::size_t bytes) {
    std::vector<std::uint8_t> out(bytes);
    const std::uint32_t lineBytes = g.LineBytes();
    for (std::uint64_t line = 0; line * lineBytes < bytes; ++line)
        g.RenderLine(*sheet.front, sheet.back.get(), sheet.width, sheet.length, line,
                     std::span(out).subspan(line * lineBytes, lineBytes));
    return out;
}

struct KeptCase {
    const char* title;
    const char* sheet;  // a named sheet, or "chart"
    unsigned bits;
};

void PrintTo(const KeptCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

sim::Sheet MakeSheet(const KeptCase& c) {
    if (std::string(c.sheet) == "chart")
        return sim::Sheet::Chart(7, 4800, 6000);
    std::string error;
    const std::optional<sim::Sheet> sheet = sim::MakeNamedSheet(c.sheet, 5, error);
    if (!sheet)
        ADD_FAILURE() << error;
    return sheet.value_or(sim::Sheet::Chart(5));
}

class KeptPages : public ::testing::TestWithParam<KeptCase> {};

// The second feed streams the first feed's lines and asks nothing of the sheet; both are the
// lines the sheet renders to afresh, byte for byte, over the whole page (the backing beside and
// below the sheet, the stagger, the back sensor's shift and the front's lead included).
TEST_P(KeptPages, TheSecondFeedStreamsTheFirstFeedsLinesWhichAreTheSheetsOwn) {
    const KeptCase& c = GetParam();
    const sim::Sheet original = MakeSheet(c);
    const CountedSheet counted(original);
    const sim::Sheet& sheet = counted.sheet;
    // Low enough to stay cheap, fine enough that the skew's slope, the holes and the colour rows'
    // stagger show.
    constexpr unsigned kLowDpi = 50;
    const auto pixels = static_cast<std::uint32_t>((sheet.width + 600) * kLowDpi / 1200);
    const sim::ScanGeometry g = Feeder(kLowDpi, pixels, c.bits, true);
    sim::RenderedPages pages;

    const auto first = pages.Page(g, sheet.front, sheet.back, sheet.width, sheet.length);
    const std::vector<std::uint8_t> firstLines = Stream(*first);
    const std::uint64_t asked = counted.Asked();
    EXPECT_GT(asked, 0u);

    const auto second = pages.Page(g, sheet.front, sheet.back, sheet.width, sheet.length);
    EXPECT_EQ(second->Kept(), first->Kept());
    const std::vector<std::uint8_t> secondLines = Stream(*second);
    EXPECT_EQ(counted.Asked(), asked) << "the second feed rendered the sheet again";

    const std::vector<std::uint8_t> fresh = Fresh(g, original, firstLines.size());
    EXPECT_TRUE(firstLines == fresh) << "the first feed's lines differ from the sheet's";
    EXPECT_TRUE(secondLines == fresh) << "the kept lines differ from the sheet's";
    EXPECT_EQ(pages.Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sheets, KeptPages,
                         ::testing::Values(KeptCase{"SkewedGrey", "skew=3", 8},
                                           KeptCase{"PunchedOneBit", "holes=2", 1},
                                           KeptCase{"ChartColour", "chart", 24}),
                         TitleName());

// The same sheet under another scan (another resolution, another lamp) is a page of its own,
// rendered from the sheet; the first scan's page is kept beside it.
TEST(KeptPages, AnotherScanOfTheSameSheetIsRenderedAfresh) {
    const sim::Sheet original = sim::Sheet::Chart(3, 2400, 1800);
    const CountedSheet counted(original);
    const sim::Sheet& sheet = counted.sheet;
    sim::RenderedPages pages;
    const sim::ScanGeometry grey = Feeder(100, 220, 8, true);
    sim::ScanGeometry dimmer = grey;
    dimmer.lampBrightness = 0.5;
    const sim::ScanGeometry finer = Feeder(150, 330, 8, true);

    const auto first = pages.Page(grey, sheet.front, sheet.back, sheet.width, sheet.length);
    Stream(*first);
    for (const sim::ScanGeometry& other : {dimmer, finer}) {
        const std::uint64_t asked = counted.Asked();
        const auto page = pages.Page(other, sheet.front, sheet.back, sheet.width, sheet.length);
        EXPECT_NE(page->Kept(), first->Kept());
        const std::vector<std::uint8_t> lines = Stream(*page);
        EXPECT_GT(counted.Asked(), asked);
        EXPECT_TRUE(lines == Fresh(other, original, lines.size()));
    }
    EXPECT_EQ(pages.Count(), 3u);
}

// A sheet that is gone takes its lines with it; past the bound the page used longest ago goes,
// and is rendered again when its sheet comes back; the newest page is kept whatever its size, and
// no more than kMostPages are kept however small.
TEST(KeptPages, WhatIsKeptEndsWithItsSheetAndStaysWithinTheBound) {
    const sim::ScanGeometry g = Feeder(100, 220, 8, true);
    std::uint64_t pageBytes = 0;
    {
        sim::RenderedPages measure;
        const CountedSheet sheet(sim::Sheet::Chart(1, 2400, 1800));
        Stream(*measure.Page(g, sheet.sheet.front, sheet.sheet.back, 2400, 1800));
        pageBytes = measure.Bytes();
    }
    ASSERT_GT(pageBytes, 0u);

    sim::RenderedPages pages(pageBytes + pageBytes / 2);
    auto gone = std::make_unique<CountedSheet>(sim::Sheet::Chart(1, 2400, 1800));
    Stream(*pages.Page(g, gone->sheet.front, gone->sheet.back, 2400, 1800));
    gone.reset();
    const CountedSheet a(sim::Sheet::Chart(2, 2400, 1800));
    Stream(*pages.Page(g, a.sheet.front, a.sheet.back, 2400, 1800));
    EXPECT_EQ(pages.Count(), 1u) << "the page of a sheet that is gone is still kept";
    EXPECT_EQ(pages.Bytes(), pageBytes);

    const CountedSheet b(sim::Sheet::Chart(3, 2400, 1800));
    Stream(*pages.Page(g, b.sheet.front, b.sheet.back, 2400, 1800));
    const std::uint64_t asked = a.Asked();
    const auto again = pages.Page(g, a.sheet.front, a.sheet.back, 2400, 1800);
    const std::vector<std::uint8_t> lines = Stream(*again);
    EXPECT_GT(a.Asked(), asked) << "a page dropped for the bound came back without rendering";
    EXPECT_TRUE(lines == Fresh(g, sim::Sheet::Chart(2, 2400, 1800), lines.size()));

    sim::RenderedPages small(pageBytes / 2);
    const auto only = small.Page(g, b.sheet.front, b.sheet.back, 2400, 1800);
    Stream(*only);
    EXPECT_EQ(small.Page(g, b.sheet.front, b.sheet.back, 2400, 1800)->Kept(), only->Kept());

    // Scans that read nothing (as a scan started and stopped at once) still count as pages.
    sim::RenderedPages many;
    for (std::size_t i = 0; i <= sim::RenderedPages::kMostPages; ++i) {
        sim::ScanGeometry moved = g;
        moved.firstRow = static_cast<std::int64_t>(i);
        many.Page(moved, b.sheet.front, b.sheet.back, 2400, 1800);
    }
    EXPECT_EQ(many.Count(), sim::RenderedPages::kMostPages);
}

// The controller programmed for a continuously fed feeder scan, and its geometry.
sim::ScanGeometry ProgramFeederScan(sim::ScannerController& device) {
    std::array<std::uint8_t, protocol::kMainRegisterCount> registers{};
    for (const auto& [reg, value] : test::FeederScan(true)) {
        EXPECT_EQ(test::WritePairs(device, {reg, value}), platform::UsbTransferResult::Completed);
        registers[reg] = value;
    }
    const auto g = sim::ScanGeometry::FromRegisters(registers, sim::ControllerMemory(), 0);
    EXPECT_TRUE(g);
    return g.value_or(sim::ScanGeometry{});
}

// A sheet's stream: reads of 50 lines until one ends short with the sheet.
std::vector<std::uint8_t> SheetStream(sim::ScannerController& device, const sim::ScanGeometry& g) {
    std::vector<std::uint8_t> stream;
    const std::uint32_t ask = 50 * g.LineBytes();
    for (int reads = 0; reads < 100; ++reads) {
        const std::vector<std::uint8_t> piece =
            test::ReadMemory(device, protocol::kImageStream, ask);
        stream.insert(stream.end(), piece.begin(), piece.end());
        if (piece.size() < ask)
            break;
    }
    return stream;
}

// Through the controller: under continuous feeding the same sheet fed twice comes twice, the
// second time with the first time's bytes and nothing asked of the sheet.
TEST(KeptPages, TheControllerStreamsASheetFedAgainFromItsFirstFeed) {
    platform::AutoAdvancingClock clock;
    sim::ScannerController device;
    const CountedSheet counted(sim::Sheet::Chart(21, 1500, 2400));
    device.LoadSheet(counted.sheet);
    device.LoadSheet(counted.sheet);
    const sim::ScanGeometry g = ProgramFeederScan(device);
    ASSERT_NE(g.LineBytes(), 0u);
    const std::vector<std::uint8_t> first = SheetStream(device, g);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size() % g.LineBytes(), 0u);
    const std::uint64_t asked = counted.Asked();
    const std::vector<std::uint8_t> second = SheetStream(device, g);
    EXPECT_EQ(counted.Asked(), asked);
    EXPECT_TRUE(second == first);
    EXPECT_TRUE(first == Fresh(g, sim::Sheet::Chart(21, 1500, 2400), first.size()));
}

// A scan under a failed lamp keeps nothing of its lines (the glass, which never leaves, would
// keep a dark lamp's calibration scans for the rest of the run); mended, the lamp's scans are
// kept again.
TEST(KeptPages, AScanUnderAFailedLampKeepsNothing) {
    platform::AutoAdvancingClock clock;
    sim::ScannerController device;
    // Fed continuously, each sheet's stream begins as the one before ends: the second
    // sheet's under the failed lamp too.
    const std::vector<sim::Sheet> sheets = {sim::Sheet::Chart(21, 1500, 2400),
                                            sim::Sheet::Chart(22, 1500, 2400),
                                            sim::Sheet::Chart(23, 1500, 2400)};
    for (const sim::Sheet& sheet : sheets)
        device.LoadSheet(sheet);
    device.SetLampFailure(sim::Lamp::Failure::NoLight);
    const sim::ScanGeometry g = ProgramFeederScan(device);
    ASSERT_NE(g.LineBytes(), 0u);
    ASSERT_FALSE(SheetStream(device, g).empty());
    EXPECT_EQ(device.KeptPageBytes(), 0u);
    device.SetLampFailure(sim::Lamp::Failure::None);
    ASSERT_FALSE(SheetStream(device, g).empty());
    EXPECT_EQ(device.KeptPageBytes(), 0u);
    ASSERT_FALSE(SheetStream(device, g).empty());
    EXPECT_GT(device.KeptPageBytes(), 0u);
}

// Through the controller: a sheet fed out of the machine takes its lines with it as the next
// sheet's stream begins, so a batch keeps no more than the page of the sheet in the path.
TEST(KeptPages, ASheetThatLeftTakesItsLinesWithItAsTheNextSheetBegins) {
    platform::AutoAdvancingClock clock;
    sim::ScannerSettings settings;
    settings.sheetsInFeeder = 3;
    sim::ScannerController device(settings);
    std::array<std::uint8_t, protocol::kMainRegisterCount> registers{};
    for (const auto& [reg, value] : test::FeederScan(true)) {
        ASSERT_EQ(test::WritePairs(device, {reg, value}), platform::UsbTransferResult::Completed);
        registers[reg] = value;
    }
    const auto g = sim::ScanGeometry::FromRegisters(registers, sim::ControllerMemory(), 0);
    ASSERT_TRUE(g);
    const sim::Sheet chart = sim::Sheet::Chart(1);
    sim::PageRender one(*g, chart.front, chart.back, chart.width, chart.length);
    Stream(one);
    const std::uint64_t pageBytes = one.Kept()->Bytes(g->LineBytes());
    // Each sheet's stream in reads of 50 lines until one ends short with the sheet.
    const std::uint32_t ask = 50 * g->LineBytes();
    std::uint64_t most = 0;
    for (int sheet = 1; sheet <= 3; ++sheet) {
        SCOPED_TRACE(sheet);
        bool ended = false;
        for (int reads = 0; reads < 100 && !ended; ++reads) {
            ended = test::ReadMemory(device, protocol::kImageStream, ask).size() < ask;
            most = std::max(most, device.KeptPageBytes());
            ASSERT_LE(device.KeptPageBytes(), pageBytes) << "the sheet before is still kept";
        }
        ASSERT_TRUE(ended);
    }
    EXPECT_GT(most, pageBytes / 2);
}

}  // namespace
