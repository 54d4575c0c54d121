// Pages through the library's exports, as the driver asks for them, from the simulated scanner
// on a port of this process through the wrapper and KLDV3150.dll.org: with the library's gamma
// and sRGB steps switched off (CancelGamma, CancelSRGB) each page is, byte for byte, the
// scanner's chart cut to the window (RenderExpected, shared with the low-level driver's tests):
// flatbed, feeder simplex and duplex, grey and colour at 300 dpi, on short sheets. The sheet goes
// through whole: the tray and the path are empty after its batch. A 250-dpi page is the 300-dpi
// chart reduced by the resolution step. With the library's defaults a colour page is the chart
// through the feeder's sRGB matrix and its middle gamma curve, both computed here; a one-bit page
// is the grey chart cut at the threshold of its brightness.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "entry/ExportsBatch.h"
#include "files/CRegistryKey.h"
#include "filters/CQorResCon.h"
#include "model/CQorVSTarsin.h"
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

// The library's own colour steps (neither CancelSRGB nor CancelGamma set): each pixel of the
// chart goes through the feeder's sRGB matrix, q = (m × p + 512) / 1024 limited to 0-255, then
// through the middle colour curve of the feeder (brightness 0 and contrast 0 ask for the middle,
// 128 and index 4): v = (i / 255)^(1 / 2.2) × 427 + (128 - 204) + 0.5, limited and truncated.
TEST_F(PagesThroughExports, WithTheDefaultsAColourPageIsTheChartThroughTheMatrixAndTheCurve) {
    SetFilter("CancelGamma", 0);
    SetFilter("CancelSRGB", 0);
    BatchWindow w;
    w.colour = true;
    w.x = 2400;
    w.y = 300;
    Device().LoadSheet(tovex::sim::Sheet::Chart(5, tovex::sim::Sheet::kLetterWidth, kSheetLength));
    const Batch batch = Scan(w, 1);
    ASSERT_EQ(batch.endResult, 0) << batch.Sense();
    ASSERT_EQ(batch.pages.size(), 1u);
    constexpr int kMatrix[3][3] = {{943, 37, 43}, {-82, 1046, 59}, {108, -232, 1147}};
    std::array<BYTE, 256> curve{};
    for (int i = 0; i < 256; ++i)
        curve[i] = static_cast<BYTE>(
            std::clamp(std::pow(i / 255.0, 1 / 2.2) * 427 + (128 - 204) + 0.5, 0.0, 255.0));
    Bytes want = ExpectedPage(5, tovex::sim::TestChart::Side::Front, w);
    const Bytes chart = want;
    for (std::size_t p = 0; p + 2 < want.size(); p += 3)
        for (std::size_t i = 0; i < 3; ++i) {
            const int sum = kMatrix[i][0] * chart[p] + kMatrix[i][1] * chart[p + 1] +
                            kMatrix[i][2] * chart[p + 2] + 512;
            want[p + i] = curve[std::clamp(sum / 1024, 0, 255)];
        }
    ASSERT_NE(want, chart);  // the steps change this chart
    EXPECT_TRUE(batch.pages[0] == want) << FirstDifference(batch.pages[0], want, w.LineBytes());
}

// A one-bit page at brightness 128: the scanner reads grey, the curve for bi-level pages is the
// identity at contrast 0, and the image library (qorip.dll in the shared folder) cuts the grey
// at the feeder's threshold for that brightness, 94 (a fixed level: the second binarisation
// switch is off), giving 1 for dark samples (below 94), most significant bit first. The filter
// chain's end step then complements every byte, so the driver gets 1 for light and 1 in the
// bits past the window's last pixel. The chart's field and marks give both values, so a
// threshold one off, a missing inversion or a bit order reversed shows.
TEST_F(PagesThroughExports, AOneBitPageIsTheGreyChartCutAtTheThresholdOfItsBrightness) {
    CRegistryKey shared;
    ASSERT_EQ(shared.CreateLocalMachine("SOFTWARE\\Varkon Electronics Inc.\\Shared Files"),
              ERROR_SUCCESS);
    ASSERT_EQ(shared.SetString(
                  tovex::platform::WindowsPath(tovex::test::BuildFolder() / "qorip.dll").c_str(),
                  "qorip.dll"),
              ERROR_SUCCESS);
    SetFilter("CancelGamma", 0);
    BatchWindow w;
    w.oneBit = true;
    w.brightness = 128;
    w.width = 1160;  // 145 pixels: the last byte holds one pixel
    Device().LoadSheet(tovex::sim::Sheet::Chart(5, tovex::sim::Sheet::kLetterWidth, kSheetLength));
    const Batch batch = Scan(w, 1);
    ASSERT_EQ(batch.endResult, 0) << batch.Sense();
    ASSERT_EQ(batch.pages.size(), 1u);
    BatchWindow grey = w;
    grey.oneBit = false;
    const Bytes samples = ExpectedPage(5, tovex::sim::TestChart::Side::Front, grey);
    constexpr BYTE kThresholdAt128 = 94;
    Bytes want(std::size_t{w.LineBytes()} * w.Lines(), 0);
    std::size_t dark = 0;
    for (std::uint32_t line = 0; line < w.Lines(); ++line)
        for (std::uint32_t x = 0; x < w.Pixels(); ++x)
            if (samples[std::size_t{line} * w.Pixels() + x] < kThresholdAt128) {
                want[std::size_t{line} * w.LineBytes() + x / 8] |=
                    static_cast<BYTE>(0x80 >> (x % 8));
                ++dark;
            }
    ASSERT_GT(dark, 0u);
    ASSERT_LT(dark, std::size_t{w.Pixels()} * w.Lines());
    for (BYTE& byte : want)
        byte = static_cast<BYTE>(~byte);
    EXPECT_TRUE(batch.pages[0] == want) << FirstDifference(batch.pages[0], want, w.LineBytes());
}

// A business card, and where the simulated scanner's chute lays it.
constexpr double kCardWidth = 4200;
constexpr double kCardLength = 2400;
constexpr DWORD kChuteLeft = static_cast<DWORD>(tovex::sim::Sheet::kChuteLeft);

struct CardCase {
    const char* title;
    BatchWindow window;
};
void PrintTo(const CardCase& c, std::ostream* stream) {
    tovex::test::PrintTitle(c, stream);
}

class CardTable : public PagesThroughExports, public ::testing::WithParamInterface<CardCase> {};

// A business card (3.5 by 2 inches) through the open chute: the chute guides it 3800 units in
// from the path's left edge, where the library puts a chute card's front window whatever X the
// driver asked for, so the front page is the card from its left edge. Both sides are read
// together and delivered exchanged (the card path's front is the scanner's back sensor). The
// back window ends 6344 units in (the library's origin for a chute card's back), and the
// scanner's sensors see a card's two sides in the same columns, so the back page is the card's
// other side from 6344 - width - 3800 units in.
TEST_P(CardTable, EachPageIsTheCardWhereTheChuteLaysIt) {
    const BatchWindow& w = GetParam().window;
    Device().SetCardChuteOpen(true);
    Device().LoadSheet(tovex::sim::Sheet::Chart(7, kCardWidth, kCardLength));
    const Batch batch = Scan(w, w.Sides());
    ASSERT_EQ(batch.endResult, 0) << batch.Sense();
    ASSERT_EQ(batch.pages.size(), w.Sides());
    using Side = tovex::sim::TestChart::Side;
    const bool duplex = w.source == Source::Duplex;
    BatchWindow onTheCard = w;
    onTheCard.x = CQorVSTarsin::kChuteFrontOrigin - kChuteLeft;
    const Bytes front = ExpectedPage(7, duplex ? Side::Back : Side::Front, onTheCard);
    EXPECT_TRUE(batch.pages[0] == front) << FirstDifference(batch.pages[0], front, w.LineBytes());
    if (duplex) {
        onTheCard.x = CQorVSTarsin::kChuteBackEdge - w.width - kChuteLeft;
        const Bytes back = ExpectedPage(7, Side::Front, onTheCard);
        EXPECT_TRUE(batch.pages[1] == back) << FirstDifference(batch.pages[1], back, w.LineBytes());
    }
    // The card went through: nothing is left in the tray or the path.
    EXPECT_EQ(Device().SheetsInTray(), 0u);
    EXPECT_FALSE(Device().SheetAtSensorB());
}

INSTANTIATE_TEST_SUITE_P(
    Chute, CardTable,
    ::testing::Values(CardCase{"CardGrey", At300(Source::Feeder, false, 600, 0)},
                      CardCase{"CardDuplexColour", At300(Source::Duplex, true, 0, 300)}),
    tovex::test::TitleName());

// The library's own pictures (its bitmap resources 103 and 101) reach the scanner's display as
// the chute opens and closes: each the art file's rows, where a '.' is a dark dot.
TEST_F(PagesThroughExports, TheChuteSwitchesTheDisplayBetweenTheLibrarysPictures) {
    constexpr const char* kArtRows[] = {
#define DISPLAY_PICTURE(number, name)
#define DISPLAY_PICTURE_ROW(row) row,
#include "model/DisplayPictures.inc"
#undef DISPLAY_PICTURE_ROW
#undef DISPLAY_PICTURE
    };
    const auto shown = [&](WORD picture) {
        std::string text;
        for (std::size_t row = 0; row < 32; ++row) {
            std::string line = kArtRows[(picture - CQorVSTarsin::kStandardPicture) * 32 + row];
            for (char& dot : line)
                dot = dot == '.' ? '#' : '.';
            text += line + "\n";
        }
        return text;
    };
    const auto waitFor = [&](const std::string& want) {
        const DWORD start = GetTickCount();
        while (Device().Display().ToText() != want && GetTickCount() - start < 2000)
            Sleep(100);
        return Device().Display().ToText();
    };
    Device().SetCardChuteOpen(true);
    EXPECT_EQ(waitFor(shown(CQorVSTarsin::kChutePicture)), shown(CQorVSTarsin::kChutePicture));
    Device().SetCardChuteOpen(false);
    EXPECT_EQ(waitFor(shown(CQorVSTarsin::kStandardPicture)),
              shown(CQorVSTarsin::kStandardPicture));
}

}  // namespace
