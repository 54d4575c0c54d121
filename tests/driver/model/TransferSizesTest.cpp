// The Tovex's transfer sizes: the transfer plan of a window, the line sync of a width and of
// the current window, the widest window, and the whole lines of one READ.
#include <gtest/gtest.h>

#include "IsisErrorCodes.h"
#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"
#include "scanflow/TransferPlan.h"

namespace {

// The first four fields go into Compute and the last four are expected from it. The width is in
// units of the base resolution, 1200 to the inch in this table.
struct PlanCase {
    LONG width;
    LONG rotation;
    LONG bits;
    LONG composition;
    LONG pixels;
    LONG lines;
    LONG lineBytes;
    LONG totalBytes;
};

TEST(TransferPlanCompute, PixelsLinesAndBytesOfAWindow) {
    // First row: 10200 * 300 / 1200 = 2550 pixels and 14040 * 300 / 1200 = 3510 lines. 2550 bits
    // need 319 bytes, which become 320, and the total is 320 * 3520, ten lines more than lLines.
    // At 90 and 270 degrees pixels and lines change places. Eight bits with composition 5 take
    // three bytes a pixel, with composition 2 one, and 2551 bytes become 2552.
    for (const PlanCase& c : {PlanCase{10200, 0, 1, 0, 2550, 3510, 320, 1126400},
                              PlanCase{10200, 90, 1, 0, 3510, 2550, 440, 2560 * 440},
                              PlanCase{10200, 270, 1, 0, 3510, 2550, 440, 2560 * 440},
                              PlanCase{10200, 0, 8, 5, 2550, 3510, 7650, 3520 * 7650},
                              PlanCase{10204, 0, 8, 2, 2551, 3510, 2552, 3520 * 2552}}) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.rotation << " " << c.bits);
        TransferPlan plan;
        plan.Compute(300, c.width, 14040, c.rotation, c.bits, c.composition, 1200);
        EXPECT_EQ(plan.lResolution, 300);
        EXPECT_EQ(plan.lRotation, c.rotation);
        EXPECT_EQ(plan.lPixels, c.pixels);
        EXPECT_EQ(plan.lLines, c.lines);
        EXPECT_EQ(plan.lBytesPerLine, c.lineBytes);
        EXPECT_EQ(plan.lTotalBytes, c.totalBytes);
    }
}

TEST(TransferPlanCompute, ABaseResolutionOfZeroOrATotalBeyondThirtyTwoBitsIsRefused) {
    TransferPlan plan;
    // The base resolution divides the window's size, so zero is refused with a code of its own.
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION,
                      [&] { plan.Compute(300, 10200, 14040, 0, 1, 0, 0); });
    // A base of 1 at 1200 dpi multiplies the largest 32-bit sizes by 1200, so the result cannot
    // fit and must be refused instead of wrapping round.
    ExpectIsisFailure(PIX_ERR_PARAM,
                      [&] { plan.Compute(1200, 0x7FFFFFFF, 0x7FFFFFFF, 0, 8, 5, 1); });
}

// The model with the line sync, the territory and the INQUIRY answer of the test's choosing.
class SizedVob : public TestVob {
public:
    // A line sync other than 0 replaces the calculation, so a test can fix the bytes of a line
    // directly. With 0 the model's real calculation runs.
    LONG GetByteSync(LONG resolution, BYTE flagA, BYTE flagB, LONG samples, LONG bits) override {
        return m_lSync != 0 ? m_lSync
                            : SDK_VobC::GetByteSync(resolution, flagA, flagB, samples, bits);
    }
    void GetScanAreaPixels(ScanAreaPixels* area, LONG, LONG) override { *area = {}; }
    void ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels&, LONG, bool, LONG,
                                   LONG, LONG) override {
        *territory = {};
        territory->ImageWidthPLUS = m_lTerritoryWidth;
        territory->TrueImageWidthPLUS = m_lTerritoryWidth + 1;  // the line takes the image's
    }
    // Answers from the test's own record, so no scanner has to be asked for its resolution and
    // window width.
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override {
        *info = m_Inquiry;
        return info;
    }
    LONG m_lSync = 0;
    LONG m_lTerritoryWidth = 2550;
    ScannerInquiryInfo m_Inquiry{};
};

class TransferSizes : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // The connection is chosen before the driver is built and started.
        UseConnection("None");
        sized = std::make_unique<SizedVob>();
        sized->ApplicationOpen();
        sized->ApplicationStart();
        // 10205 units at 1200 to the inch do not divide evenly at 300 or 600 dpi, so the tests of
        // the widest window also pin the rounding.
        sized->m_Inquiry.Basic_X_Resolution = 1200;
        sized->m_Inquiry.WindowWidth = 10205;
        // The front page is in work (FrontBack's default, 0, leaves the back side).
        sized->FrontBack.SetLong(0, 1);
    }
    void TearDown() override {
        sized.reset();
        ModelTest::TearDown();
    }
    std::unique_ptr<SizedVob> sized;
};

TEST_F(TransferSizes, TheLineSyncOfAWidthFollowsTheImageKind) {
    struct Case {
        LONG samples;
        LONG bits;
        bool textEnhanced;
        BYTE flagB;
        LONG expected;
    };
    // One bit a pixel gives 2550 / 8 rounded up, 319 bytes, and three samples of 8 bits give 3 *
    // 2550 = 7650. With text enhancement a one-bit line is counted as 8-bit grey, 2550 bytes,
    // unless flagB is set, which brings back 319.
    for (const Case& c :
         {Case{1, 1, false, 0, 319}, Case{1, 8, false, 0, 2550}, Case{3, 8, false, 0, 7650},
          Case{1, 1, true, 0, 2550}, Case{1, 1, true, 1, 319}}) {
        SCOPED_TRACE(testing::Message() << c.samples << "x" << c.bits << " " << c.textEnhanced);
        sized->FilterTextEnhanced.SetLong(0, c.textEnhanced ? 1 : 0);
        EXPECT_EQ(sized->GetSyncFromWidth(2550, c.flagB, c.samples, c.bits), c.expected);
    }
    sized->FilterTextEnhanced.SetLong(0, 0);
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { sized->GetSyncFromWidth(0, 0, 1, 8); });
}

TEST_F(TransferSizes, TheCurrentWindowsLineIsTheTerritorysWidthOrTheWidestWhileNoSizeIsKnown) {
    // The territory's width of 2550 pixels at one bit makes 319 bytes. The true image width, 2551,
    // would also give 319, so it is the 8-bit case at the end that tells the two apart.
    EXPECT_EQ(sized->GetByteSync(300, 0, 0, 1, 1), 319);
    sized->TagAutoSize.SetLong(0, 1);
    ASSERT_NE(sized->TagAutoSize.GetLong(0), 0);
    // 10205 units at 300 dpi: 2551 pixels of 8-bit grey.
    EXPECT_EQ(sized->GetByteSync(300, 0, 0, 1, 8), 2551);
    // Once the size of the page in work is detected, the line goes back from the widest window's
    // 2551 to the territory's 2550, although automatic size is still on.
    sized->m_Commands.m_SideScanArea[0].bSizeDetected = true;
    EXPECT_EQ(sized->GetByteSync(300, 0, 0, 1, 8), 2550);
}

TEST_F(TransferSizes, TheWidestWindowNeedsABasicResolution) {
    // Fractions are dropped: 10205 * 300 / 1200 = 2551.25 gives 2551, and 10205 * 600 / 1200 =
    // 5102.5 gives 5102.
    EXPECT_EQ(sized->GetMaxWidthPixelsAt(300), 2551);
    EXPECT_EQ(sized->GetMaxWidthPixelsAt(600), 5102);
    sized->m_Inquiry.Basic_X_Resolution = 0;
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION, [&] { sized->GetMaxWidthPixelsAt(300); });
}

TEST_F(TransferSizes, AReadCarriesAnEvenNumberOfWholeLinesInTransferUnits) {
    struct Case {
        DWORD maximum;
        LONG line;
        LONG lines;
    };
    sized->m_Caps.m_dwTransferUnit = 2;
    // Eight lines of 7650 fit into 65504 bytes and 6 are expected; six fit into 7650 * 6 and 4 are
    // expected. Where only two or three fit, the answer is 2.
    for (const Case& c : {Case{65504, 7650, 6}, Case{65504, 30000, 2}, Case{638, 319, 2},
                          Case{7650 * 3, 7650, 2}, Case{7650 * 6, 7650, 4}}) {
        SCOPED_TRACE(testing::Message() << c.maximum << "/" << c.line);
        // Fixing the line sync makes the resolution, samples and bits passed below irrelevant to
        // the line's length.
        sized->m_lSync = c.line;
        const TranStatus status = sized->ReadTransferByteCalc(c.maximum, 300, 0, 0, 1, 8);
        EXPECT_EQ(status.lLineCount, c.lines);
        EXPECT_EQ(status.lLineBytes, c.line);
        EXPECT_EQ(status.dwTranByteCount, static_cast<DWORD>(c.lines * c.line));
    }
    // One odd line alone is not a multiple of the unit; less than a line is not one.
    sized->m_lSync = 319;
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { sized->ReadTransferByteCalc(637, 300, 0, 0, 1, 1); });
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { sized->ReadTransferByteCalc(318, 300, 0, 0, 1, 1); });
    // Both sides of a sheet do not double the line.
    sized->m_ScanSupport.m_bBothSides = true;
    // The line stays at 319 bytes, not 638.
    EXPECT_EQ(sized->ReadTransferByteCalc(65504, 300, 0, 0, 1, 1).lLineBytes, 319);
}

}  // namespace
