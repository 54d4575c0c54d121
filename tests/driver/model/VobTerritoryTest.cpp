// The Tovex's image territory: the window of a page at a resolution (the true area centred in the
// paper path, widened by the margin on all four sides, the image area its size at 0), the
// margin argument and the requantising through the scan resolution, the bounds of a detected
// size, the detected area of a side, the flatbed's finishing, the driver class's own forms of
// the two area steps, SET WINDOW over the computed territory, the orientation and scan-area
// rules, the resolutions and page sizes, and the refused inputs (no basic resolution, a detected
// area without resolutions, a page without width).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "IsisErrorCodes.h"
#include "ModelTestSupport.h"
#include "RotatedPageSize.h"
#include "commands/ScannerInformation.h"
#include "model/ScanWindowField.h"

namespace vob_territory {

// The model with the INQUIRY answer and the page in inches of the test's choosing.
class TerritoryVob : public TestVob {
public:
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override {
        if (info != nullptr)
            *info = m_Inquiry;
        return info;
    }
    void GetScanAreaInches(ScanAreaInches* area, LONG) override { *area = m_Page; }
    void GetScannerMaximum(SDKRatC* width, SDKRatC* length) override {
        if (m_Maximum) {
            *width = (*m_Maximum)[0];
            *length = (*m_Maximum)[1];
            return;
        }
        SDK_VobC::GetScannerMaximum(width, length);
    }
    using SDK_DRIVERC::m_ScanArea;
    ScannerInquiryInfo m_Inquiry{};
    ScanAreaInches m_Page{SDKRatC(17, 2), SDKRatC(11), SDKRatC(17, 2), SDKRatC(11)};
    std::optional<std::array<SDKRatC, 2>> m_Maximum;
};

// x, y, width, length of the image area, then of the true area.
using Words = std::array<LONG, 8>;

Words WordsOf(const ImageTerritory& t) {
    return {t.ImageXPositionPLUS, t.ImageYPositionPLUS,     t.ImageWidthPLUS,
            t.ImageLengthPLUS,    t.TrueImageXPositionPLUS, t.TrueImageYPositionPLUS,
            t.TrueImageWidthPLUS, t.TrueImageLengthPLUS};
}

class VobTerritory : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        v = std::make_unique<TerritoryVob>();
        v->ApplicationOpen();
        v->ApplicationStart();
        startCommands = device->Commands().size();
        v->m_Inquiry.Basic_X_Resolution = 1200;
        v->m_Inquiry.Basic_Y_Resolution = 1200;
        v->m_Inquiry.WindowWidth = 10205;
        v->m_Inquiry.WindowLength = 16800;
        v->XResolution.SetRational(0, SDKRatC(300, 1));
        v->YResolution.SetRational(0, SDKRatC(300, 1));
        v->QorScanOrientation.SetLong(0, 1);
        RequestArea(SDKRatC(0), SDKRatC(0), SDKRatC(17, 2), SDKRatC(11));
    }
    void TearDown() override {
        v.reset();
        ModelTest::TearDown();
    }
    void RequestArea(SDKRatC x, SDKRatC y, SDKRatC width, SDKRatC length) {
        v->XPositionInch.SetRational(0, x);
        v->YPositionInch.SetRational(0, y);
        v->ImageWidthInch.SetRational(0, width);
        v->ImageLengthInch.SetRational(0, length);
        ASSERT_EQ(v->ImageWidthInch.GetRational(0), width);
    }
    // The model offers no margin: the tests offer it, then switch it on at the width.
    void SetMargin(LONG millimetres) {
        v->m_Caps.m_Margin.bOffered = true;
        v->Margin.SetLong(0, 1);
        v->Marginmm.SetLong(0, millimetres);
        ASSERT_EQ(v->Marginmm.GetLong(0), millimetres);
    }
    Words Territory(ScanAreaPixels area, LONG marginMm, LONG resolution, LONG resolution2,
                    bool back = false) {
        ImageTerritory territory{};
        v->ImageTerritoryPLUS_Margin(&territory, area, marginMm, back, resolution, resolution2, 0);
        EXPECT_EQ(territory.lReserved, 0);
        return WordsOf(territory);
    }
    std::unique_ptr<TerritoryVob> v;
    size_t startCommands = 0;
};

// A Letter page (8.5 by 11 inches) at 300 dpi: {2550, 3300} in both pairs.
constexpr ScanAreaPixels Letter300{2550, 3300, 2550, 3300};
constexpr ScanAreaPixels FourInch300{1200, 3300, 1200, 3300};

TEST_F(VobTerritory, TheWindowIsThePagePlacedInThePaperPathWithItsMargin) {
    struct Case {
        const char* name;
        ScanAreaPixels page;
        SDKRatC width;
        LONG marginSetting;
        LONG marginArgument;
        Words expected;
    };
    for (const Case& c : {
             // The page as it is: both areas the page, the window fits the path (2551 px).
             Case{"letter", Letter300, SDKRatC(17, 2), 0, 0, {0, 0, 2550, 3300, 0, 0, 2550, 3300}},
             // 5 mm: 59 px on all four sides; the right edge stops at the path's end and the
             // top edge lies above the page.
             Case{
                 "margin", Letter300, SDKRatC(17, 2), 5, 0, {0, 0, 2551, 3418, 0, -59, 2551, 3418}},
             // A 4-inch page is centred: (2551.25 - 1200) / 2 = 675.
             Case{"centred", FourInch300, SDKRatC(4), 0, 0, {0, 0, 1200, 3300, 675, 0, 1200, 3300}},
             // The margin argument (10 mm: 118 px) widens both areas to the left and right only.
             Case{"argument",
                  FourInch300,
                  SDKRatC(4),
                  0,
                  10,
                  {-118, 0, 1436, 3300, 557, 0, 1436, 3300}},
         }) {
        SCOPED_TRACE(c.name);
        RequestArea(SDKRatC(0), SDKRatC(0), c.width, SDKRatC(11));
        SetMargin(c.marginSetting);
        EXPECT_EQ(Territory(c.page, c.marginArgument, 300, 0), c.expected);
    }
}

TEST_F(VobTerritory, TheDriverLogShowsTheAreasAndTheirBounds) {
    TraceOn();
    Territory(Letter300, 0, 300, 0);
    EXPECT_EQ(LogLinesWith("computes area at").size(), 1u);
    EXPECT_EQ(LogLinesWith("computes area at 300 dpi (lResolution2 = 0)").size(), 1u);
    EXPECT_EQ(LogLinesWith("rectAreaMax: (0,-118)-(2551,4436)  width=2551, height=4554").size(),
              1u);
    EXPECT_EQ(LogLinesWith("rectTrueAreaMax: (0,-118)-(2551,4318)").size(), 1u);
    EXPECT_EQ(LogLinesWith("ImageTerritoryPLUS_Margin @ 300 dpi").size(), 1u);
    EXPECT_EQ(LogLinesWith("  TrueImageLengthPLUS = 3300").size(), 2u);  // _Ex and the margins
}

TEST_F(VobTerritory, AScanResolutionQuantisesTheWindowAtTheBaseUnit) {
    // SET WINDOW's request: the territory at 1200 quantised through 300 dpi.
    const ScanAreaPixels letter1200{10200, 13200, 10200, 13200};
    EXPECT_EQ(Territory(letter1200, 0, 1200, 300), (Words{0, 0, 10200, 13200, 0, 0, 10200, 13200}));
    SetMargin(5);
    EXPECT_EQ(Territory(letter1200, 0, 1200, 300),
              (Words{0, 0, 10204, 13672, 0, -236, 10204, 13672}));
    // The same resolution twice is the direct computation, also for a page whose size at the
    // resolution is beyond 32-bit products (a scaled page area never wraps).
    const ScanAreaPixels wide{4000000, 13200, 4000000, 13200};
    EXPECT_EQ(Territory(wide, 0, 1200, 1200), Territory(wide, 0, 1200, 0));
    // No resolution to scale from: refused instead of a division by zero.
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { Territory(letter1200, 0, -1200, 300); });
}

TEST_F(VobTerritory, ADetectedSideGivesItsAreaAtTheTerritorysResolution) {
    v->TagAutoSize.SetLong(0, 1);
    ASSERT_NE(v->TagAutoSize.GetLong(0), 0);
    SideScanArea& front = v->m_Commands.m_SideScanArea[0];
    front = {30, 60, 2400, 3000, true, 300, 300, false};
    const ScanAreaPixels path1200{10205, 16800, 10205, 16800};
    EXPECT_EQ(Territory(path1200, 0, 1200, 0), (Words{0, 0, 9600, 12000, 120, 240, 9600, 12000}));
    // The territory's side decides which record: the back one at its own resolution.
    v->m_Commands.m_SideScanArea[1] = {0, 0, 1200, 1500, true, 150, 150, false};
    EXPECT_EQ(Territory(path1200, 0, 1200, 0, true), (Words{0, 0, 9600, 12000, 0, 0, 9600, 12000}));
    // A detected area without its resolution has no scale.
    front.lYResolution = 0;
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { Territory(path1200, 0, 1200, 0); });
}

TEST_F(VobTerritory, TheBoundOfAHardwareDetectionStartsAtTheOriginByTheGuideMethod) {
    // The front page is in work (FrontBack's default, 0, leaves the back side).
    v->FrontBack.SetLong(0, 1);
    v->TagAutoSize.SetLong(0, 1);
    v->m_Commands.m_SideScanArea[0] = {0, 0, 2400, 3000, true, 300, 300, false};
    v->m_ScanArea.m_ScanWindowInch = {SDKRatC(0), SDKRatC(0), SDKRatC(8), SDKRatC(10)};
    // The scanner found an 8 by 10 inch sheet half an inch right and an inch down.
    v->m_ScanArea.m_HardPaperSizeDetect = {SDKRatC(1, 2), SDKRatC(1), SDKRatC(8), SDKRatC(10),
                                           true};
    const ScanAreaPixels path300{2551, 4200, 2551, 4200};
    struct Case {
        LONG method;
        Words expected;
    };
    for (const Case& c : {Case{2, {0, 0, 2250, 2700, 150, 300, 2250, 2700}},
                          Case{1, {150, 300, 2250, 2700, 150, 300, 2250, 2700}}}) {
        SCOPED_TRACE(c.method);
        // The model offers no choice of method: the test offers both.
        v->m_Caps.m_bAutoSizeOffered = true;
        v->TagAutoSizeMedthod.SetLong(0, c.method);
        ImageTerritory territory{};
        ScanAreaPixels area = path300;
        v->SDK_DRIVERC::ImageTerritoryPLUS_Margin(&territory, area, 0, false, 300, 0, 0);
        EXPECT_EQ(WordsOf(territory), c.expected);
    }
}

TEST_F(VobTerritory, OnTheFlatbedTheOvershootComesOffBothSidesInsideTheScannersWindow) {
    v->m_bFlatbedReported = true;
    v->DocumentPlace.SetLong(0, 1);
    ASSERT_EQ(v->DocumentPlace.GetLong(0), 1);
    v->m_Commands.m_lRememberedDocumentPlace = 1;
    SetMargin(5);
    // The top edge at -59: 118 lines fewer, from 0.
    EXPECT_EQ(Territory(Letter300, 0, 300, 0), (Words{0, 0, 2551, 3300, 0, 0, 2551, 3300}));
    // The image area never exceeds the scanner's window.
    v->m_Inquiry.WindowWidth = 9600;
    EXPECT_EQ(Territory(Letter300, 0, 300, 0)[2], 2400);
    v->m_Inquiry.Basic_Y_Resolution = 0;
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION, [&] { Territory(Letter300, 0, 300, 0); });
}

TEST_F(VobTerritory, TheTerritoryNeedsABasicResolutionAndWritesThePageAreasWidths) {
    ScanAreaPixels area = Letter300;
    ImageTerritory territory{};
    SetMargin(5);
    v->ImageTerritoryPLUS_Ex(&territory, area, false, 300, true, 0);
    EXPECT_EQ(area.lPageWidth, 2551);
    EXPECT_EQ(area.lMaxWidth, 2551);
    EXPECT_EQ(area.lPageLength, 3300);
    ExpectIsisFailure(PIX_ERR_UNKNOWN,
                      [&] { v->ImageTerritoryPLUS_Ex(nullptr, area, false, 300, true, 0); });
    v->m_Inquiry.Basic_X_Resolution = 0;
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION, [&] { Territory(Letter300, 0, 300, 0); });
}

TEST_F(VobTerritory, WithoutMarginsTheDeskewedTerritoryStartsAtTheOrigin) {
    ScanAreaPixels area = FourInch300;
    RequestArea(SDKRatC(0), SDKRatC(0), SDKRatC(4), SDKRatC(11));
    ImageTerritory territory{};
    v->ImageTerritoryPLUS(&territory, area, false, true, 300);
    EXPECT_EQ(WordsOf(territory), (Words{0, 0, 1200, 3300, 675, 0, 1200, 3300}));
    v->QorDeskew.SetLong(0, 1);
    ASSERT_EQ(v->QorDeskew.GetLong(0), 1);
    area = FourInch300;
    v->ImageTerritoryPLUS(&territory, area, false, true, 300);
    EXPECT_EQ(WordsOf(territory), (Words{0, 0, 1200, 3300, 0, 0, 1200, 3300}));
}

// The driver class's own steps: the page centred in the paper path by whole pixels.
TEST_F(VobTerritory, TheDriverClassesAreasCentreThePageInThePath) {
    ScannerInquiryInfo inquiry = v->m_Inquiry;
    const ScanAreaPixelData requested{0, 0, 2550, 3300, {}};
    struct Case {
        LONG margin;
        Words expected;
        LONG imageAnswer;
        LONG trueAnswer;
    };
    v->PageSize.SetAscii("Letter - 8.5 x 11 in");
    for (const Case& c : {Case{0, {0, 0, 2550, 3300, 0, 0, 2550, 3300}, 2550, 2550},
                          Case{5, {-59, -59, 2551, 3418, 0, 0, 2551, 3359}, 2668, 2668}}) {
        SCOPED_TRACE(c.margin);
        SetMargin(c.margin);
        ImageTerritory territory{};
        ScanAreaPixels area = Letter300;
        EXPECT_EQ(
            v->SDK_DRIVERC::ComputeImageArea(&territory, area, inquiry, requested, 0, 300, true, 0),
            c.imageAnswer);
        EXPECT_EQ(v->SDK_DRIVERC::ComputeTrueImageArea(&territory, area, inquiry, requested, 0, 300,
                                                       true, 0),
                  c.trueAnswer);
        EXPECT_EQ(WordsOf(territory), c.expected);
    }
    ImageTerritory territory{};
    ScanAreaPixels area = Letter300;
    // A largest page without width, or no basic resolution: refused, never divided by.
    v->m_Maximum = std::array<SDKRatC, 2>{SDKRatC(0), SDKRatC(11)};
    ExpectIsisFailure(PIX_ERR_PARAM, [&] {
        v->SDK_DRIVERC::ComputeTrueImageArea(&territory, area, inquiry, requested, 0, 300, true, 0);
    });
    inquiry.Basic_X_Resolution = 0;
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION, [&] {
        v->SDK_DRIVERC::ComputeImageArea(&territory, area, inquiry, requested, 0, 300, true, 0);
    });
}

TEST_F(VobTerritory, TheScannerMaximumIsTheCurrentPageAsTheGeometryRecordsIt) {
    // A5 (148 by 210 mm) can also be scanned across.
    v->PageSize.SetAscii("A5 - 148 x 210 mm");
    SDKRatC width;
    SDKRatC length;
    v->GetScannerMaximum(&width, &length);
    ASSERT_LT(width, length);
    struct Case {
        const char* name;
        bool rotatedPage;
        LONG optionUnit;
        LONG scanOrientation;
        LONG dataOrientation;
        bool turned;
    };
    for (const Case& c : {
             Case{"upright", false, 0, 1, 1, false},
             Case{"rotated page", true, 8, 1, 1, true},
             Case{"delivered across", false, 0, 1, 2, true},
             Case{"scanned across", false, 0, 2, 1, true},
             // Scanned across, the page's dimensions come turned; the rotation unit then
             // turns the upright page back and leaves the rotated one turned.
             Case{"upright page through the rotation unit", false, 8, 2, 1, false},
             Case{"rotated page through the rotation unit", true, 8, 2, 1, true},
             // Without the rotation unit the page is never taken as rotated.
             Case{"rotated page without the rotation unit", true, 0, 1, 1, false},
         }) {
        SCOPED_TRACE(c.name);
        v->m_Caps.m_lOptionUnits = c.optionUnit;
        // The model offers no scan orientation but 1: the test offers the kit's.
        v->m_Caps.m_bScanOrientationChoices = true;
        v->ScanOrientation.SetLong(0, 1);
        tovex::test::SelectRotatedPageSize(*v, c.rotatedPage);
        v->ScanOrientation.SetLong(0, c.scanOrientation);
        v->DataOrientation.SetLong(0, c.dataOrientation);
        ASSERT_EQ(v->TagRotationPage.GetLong(0), c.rotatedPage && c.optionUnit != 0 ? 1 : 0);
        ASSERT_EQ(v->OptionUnit.GetLong(0), c.optionUnit);
        ASSERT_EQ(v->ScanOrientation.GetLong(0), c.scanOrientation);
        ASSERT_EQ(v->DataOrientation.GetLong(0), c.dataOrientation);
        SDKRatC w;
        SDKRatC l;
        v->GetScannerMaximum(&w, &l);
        EXPECT_EQ(w, c.turned ? length : width);
        EXPECT_EQ(l, c.turned ? width : length);
    }
}

TEST_F(VobTerritory, SETWINDOWSendsTheComputedTrueArea) {
    v->SamplesPerPixel.SetLong(0, 1);
    v->BitsPerSample.SetLong(0, 8);
    ScanConditionRecord request{};
    v->SetWindowData(&request);
    const std::vector<tovex::test::RecordedCommand> sent = device->Commands();
    ASSERT_EQ(sent.size(), startCommands + 1);
    const std::vector<BYTE>& data = sent.back().dataOut;
    ASSERT_EQ(data.size(), 52u);
    auto dword = [&data](size_t at) {
        return static_cast<LONG>((static_cast<DWORD>(data[at]) << 24) | (data[at + 1] << 16) |
                                 (data[at + 2] << 8) | data[at + 3]);
    };
    // The whole Letter page at the base unit, quantised through 300 dpi.
    EXPECT_EQ((std::array<LONG, 4>{dword(14), dword(18), dword(22), dword(26)}),
              (std::array<LONG, 4>{0, 0, 10200, 13200}));
    EXPECT_EQ(v->m_Commands.m_SideScanArea[0].lWidth, 2550);
    EXPECT_EQ(v->m_Commands.m_TransferPlan[0].lPixels, 2550);
    // With a margin of 5 mm the window starts 236 units above the page and is cut at the
    // paper path's end.
    SetMargin(5);
    v->SetWindowData(&request);
    EXPECT_EQ(device->Commands().size(), startCommands + 2);
    EXPECT_EQ(v->m_Commands.m_WindowRectangle[0].lRight, 10204);
    EXPECT_EQ(v->m_Commands.m_WindowRectangle[0].lBottom, 13672 - 236);
    // The line sync is the image area's width at the resolution.
    EXPECT_EQ(v->GetByteSync(300, 0, 0, 1, 8), 2551);
}

TEST_F(VobTerritory, TheBackSidesDuplexOrientationExchangesTheQuarterTurns) {
    v->DuplexOrientation.SetLong(0, 1);
    ASSERT_EQ(v->DuplexOrientation.GetLong(0), 1);
    struct Case {
        bool front;
        LONG code;
        LONG adjusted;
    };
    for (const Case& c : {Case{false, 2, 4}, Case{false, 4, 2}, Case{false, 3, 3},
                          Case{false, 1, 1}, Case{true, 2, 2}, Case{true, 4, 4}}) {
        SCOPED_TRACE(testing::Message() << c.front << " " << c.code);
        v->m_ScanSupport.m_bQor_Front = c.front;
        EXPECT_EQ(v->AdjustBackOrientation(c.code), c.adjusted);
        EXPECT_EQ(v->PassThroughValue(c.code, true), c.code);
    }
}

TEST_F(VobTerritory, TheRequestedAreaCountsWithoutAutomaticSizeOrDirection) {
    EXPECT_TRUE(v->IsScanAreaEnabled());
    v->TagAutoSize.SetLong(0, 1);
    EXPECT_FALSE(v->IsScanAreaEnabled());
    v->TagAutoSize.SetLong(0, 0);
    v->m_ScanArea.m_bScanAreaOffered = false;
    EXPECT_FALSE(v->IsScanAreaEnabled());
}

TEST_F(VobTerritory, TheRotationAngleIsTheRecognisedDirectionTurnedBack) {
    // Code 4 is the quarter turn the scanner's data orientation offers (270 degrees).
    v->QorScanOrientation.SetLong(0, 4);
    ASSERT_EQ(v->QorScanOrientation.GetLong(0), 4);
    EXPECT_EQ(v->GetRotationAngle(true), 270);
    EXPECT_EQ(v->GetRotationAngle(false), 0);
    v->RecognizeDirection.SetLong(0, 1);
    ASSERT_EQ(v->RecognizeDirection.GetLong(0), 1);
    // No direction recognised yet, and the scan orientation is disabled while recognition is
    // on: its disabled value, no turn.
    EXPECT_EQ(v->GetRotationAngle(true), 0);
    v->m_ScanSupport.m_DirectionResult = {true, true, 90};
    EXPECT_EQ(v->GetRotationAngle(true), 270);
    v->m_ScanSupport.m_DirectionResult = {true, true, 180};
    EXPECT_EQ(v->GetRotationAngle(true), 180);
    v->m_ScanSupport.m_DirectionResult = {true, true, 270};
    EXPECT_EQ(v->GetRotationAngle(true), 90);
    EXPECT_EQ(v->GetRotationAngle(false), 0);
}

TEST_F(VobTerritory, TheHardwareDetectionGivesThePositionAndNoSizeNotice) {
    SideScanArea side{0, 0, 2400, 3000, true, 300, 200, false};
    const HardPaperSizeDetect hardware{SDKRatC(1, 2), SDKRatC(3, 2), SDKRatC(8), SDKRatC(10), true};
    VobScanField::PositionFromHardware(side, hardware);
    EXPECT_EQ(side.lX, 150);
    EXPECT_EQ(side.lY, 300);
    EXPECT_EQ(side.lWidth, 2400);
    EXPECT_FALSE(side.bSizeDetected);
}

TEST_F(VobTerritory, TheModelOffersSevenResolutionsAndItsPageLimits) {
    SDKChoicePtrC choice = v->GetResolutionChoice(nullptr);
    ASSERT_EQ(choice->GetCount(), 7);
    const LONG expected[] = {100, 150, 200, 240, 300, 400, 600};
    for (LONG index = 0; index < 7; ++index)
        EXPECT_EQ(choice->GetRational(index), SDKRatC(expected[index], 1));
    EXPECT_EQ(choice->GetRationalDefault(0), SDKRatC(300, 1));
    // The largest resolutions count the largest page: 10205 by 16800 units at 1200 dpi.
    RationalRange width{};
    RationalRange length{};
    v->GetPageSizeLimits(&width, &length);
    EXPECT_EQ(width.minimum, SDKRatC(490, 254));
    EXPECT_EQ(length.minimum, SDKRatC(850, 254));
    EXPECT_EQ(width.maximum, SDKRatC(10205, 1200));
    EXPECT_EQ(length.maximum, SDKRatC(14));
    EXPECT_TRUE(v->IsScanWindowSmaller(false));
}

}  // namespace vob_territory
