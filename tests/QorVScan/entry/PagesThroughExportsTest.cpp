// Pages through the library's exports, as the driver asks for them, from the simulated scanner
// on a port of this process through the wrapper and KLDV3150.dll.org: with the library's gamma
// and sRGB steps switched off (CancelGamma, CancelSRGB) each page is, byte for byte, the
// scanner's chart cut to the window (RenderExpected, shared with the low-level driver's tests):
// flatbed, feeder simplex and duplex, grey and colour at 300 dpi, on short sheets. The sheet goes
// through whole: the tray and the path are empty after its batch. A 250-dpi page is the 300-dpi
// chart reduced by the resolution step.
#include <gtest/gtest.h>

#include "entry/ExportsBatch.h"
#include "filters/CQorResCon.h"
#include "support/ParameterNames.h"

namespace {

using qorvs_test::Batch;
using qorvs_test::BatchWindow;
using qorvs_test::ExpectedPage;
using qorvs_test::Source;
using tovex::test::Bytes;
using tovex::test::FirstDifference;

// Short sheets, 1.5 inches long, letter-wide; windows of an inch.
constexpr double kSheetLength = 1800;

struct PageCase {
    const char* title;
    BatchWindow window;
};
void PrintTo(const PageCase& c, std::ostream* stream) {
    tovex::test::PrintTitle(c, stream);
}

using PagesThroughExports = qorvs_test::ExportsBatch;

class PageTable : public PagesThroughExports, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageTable, EachPageIsTheChartCutToTheWindow) {
    const BatchWindow& w = GetParam().window;
    const bool fed = w.source != Source::Flatbed;
    const unsigned number = fed ? 5 : 1;  // the glass holds chart 1
    if (fed)
        Device().LoadSheet(
            tovex::sim::Sheet::Chart(number, tovex::sim::Sheet::kLetterWidth, kSheetLength));
    const Batch batch = Scan(w, w.Sides());
    ASSERT_EQ(batch.endResult, 0) << batch.Sense();
    const Bytes front = ExpectedPage(number, tovex::sim::TestChart::Side::Front, w);
    ASSERT_EQ(batch.pages.size(), w.Sides());
    EXPECT_TRUE(batch.pages[0] == front) << FirstDifference(batch.pages[0], front, w.LineBytes());
    if (w.source == Source::Duplex) {
        const Bytes back = ExpectedPage(number, tovex::sim::TestChart::Side::Back, w);
        EXPECT_TRUE(batch.pages[1] == back) << FirstDifference(batch.pages[1], back, w.LineBytes());
    }
    // The sheet went through: nothing is left in the tray or the path.
    if (fed) {
        EXPECT_EQ(Device().SheetsInTray(), 0u);
        EXPECT_FALSE(Device().SheetAtSensorB());
    }
}

// Windows at 300 dpi, one page a batch.
constexpr BatchWindow At300(Source source, bool colour, DWORD x, DWORD y) {
    BatchWindow w;
    w.source = source;
    w.colour = colour;
    w.x = x;
    w.y = y;
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PageTable,
    ::testing::Values(PageCase{"FlatbedGrey", At300(Source::Flatbed, false, 600, 1200)},
                      PageCase{"FeederGrey", At300(Source::Feeder, false, 0, 0)},
                      PageCase{"FeederColour", At300(Source::Feeder, true, 2400, 300)},
                      PageCase{"DuplexColour", At300(Source::Duplex, true, 1200, 0)}),
    tovex::test::TitleName());

// A resolution the scanner has no step for: 250 dpi is scanned at 300 and reduced by the
// resolution step, so the page is 250 dpi in size and each of its pixels the average the
// converter makes of the 300-dpi chart's (the converter's own arithmetic is ResConTest's).
TEST_F(PagesThroughExports, A250DpiPageIsThe300DpiChartReducedToItsSize) {
    BatchWindow w;
    w.dpi = 250;
    Device().LoadSheet(tovex::sim::Sheet::Chart(5, tovex::sim::Sheet::kLetterWidth, kSheetLength));
    const Batch batch = Scan(w, 1);
    ASSERT_EQ(batch.endResult, 0) << batch.Sense();
    ASSERT_EQ(batch.pages.size(), 1u);
    BatchWindow scanned = w;
    scanned.dpi = 300;
    const Bytes chart = ExpectedPage(5, tovex::sim::TestChart::Side::Front, scanned);
    CQorResCon converter;
    ASSERT_TRUE(converter.SetFormat(8, 1));
    ASSERT_TRUE(
        converter.SetXRatio(static_cast<LONG>(w.Pixels()), static_cast<LONG>(scanned.Pixels())));
    ASSERT_TRUE(
        converter.SetYRatio(static_cast<LONG>(w.Lines()), static_cast<LONG>(scanned.Lines())));
    converter.Reset();
    Bytes want(std::size_t{w.LineBytes()} * (w.Lines() + 1));
    converter.SetOutputBuffer(want.data(), static_cast<DWORD>(want.size()));
    converter.SetOutputStride(w.LineBytes());
    int lines = 0;
    for (std::uint32_t line = 0; line < scanned.Lines(); ++line)
        lines += converter.ProcessLine(chart.data() + std::size_t{line} * scanned.LineBytes(),
                                       static_cast<LONG>(scanned.Pixels()));
    lines += std::max(converter.Flush(), 0);
    ASSERT_EQ(lines, static_cast<int>(w.Lines()));
    want.resize(std::size_t{w.LineBytes()} * w.Lines());
    EXPECT_EQ(batch.pages[0].size(), std::size_t{250} * 250);
    EXPECT_TRUE(batch.pages[0] == want) << FirstDifference(batch.pages[0], want, w.LineBytes());
}

}  // namespace
