// The page filter's whole-page geometry steps through the driver object over the scripted image
// libraries: the fit to the page length and its fill, the turn by the rotation angle, the deskew
// (the library's calls, the size it found, a failure or the debug switch leaving the page cut
// but not deskewed, a spread front page given back as it came), the size detection's margin and
// clipping, the mask and the direction recognition; then the shading entry and its neighbours.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "DriverLogCapture.h"
#include "ImagingFixtureSupport.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "files/CRegistryKey.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "support/LiveCount.h"
#include "support/ParameterNames.h"
#include "tovex/ui_testing.h"

namespace {

using tovex::test::LiveCount;

// These are bits of ScannerState. A step clears the bit of the work it has finished, so a test
// that runs the same step twice has to set its bit again.
constexpr DWORD kDeskewBit = 1u << 0;
constexpr DWORD kAutoSizeBit = 1u << 3;
constexpr DWORD kFrontBit = 1u << 11;
constexpr DWORD kSpreadBit = 1u << 23;

// A page whose deletion the test sees.
struct CountedSizePage : CImageInfo, LiveCount<CountedSizePage> {
    CountedSizePage(LONG width, LONG height, LONG bits, LONG samples)
        : CImageInfo(width, height, bits, samples, LINE_ORDER) {}
};

// Grey pixel x of every line = x, so that cuts and mirrors show.
void FillColumnsWithTheirIndex(CImageInfo& page) {
    for (LONG y = 0; y < page.Height(); ++y) {
        for (LONG x = 0; x < page.Width(); ++x) {
            // Column x gets x + 1, so column 0 holds 1 and a 0 can only be a pixel that was
            // cleared. This holds for pages of up to 255 columns; at column 255 the byte would
            // wrap to 0.
            page.SetByte(x, y, static_cast<BYTE>(x + 1));
        }
    }
}

// Gives each test a driver with a registry key of its own and a fresh parameter block, so switches
// and cleared bits do not carry over through these objects.
class DriverSizeSteps : public ImagingFixtureTest {
protected:
    void SetUp() override {
        ImagingFixtureTest::SetUp();
        CountedSizePage::ResetCount();
        auto key = std::make_unique<CRegistryKey>();
        ASSERT_EQ(
            key->Create(HKEY_CURRENT_USER, "Software\\Varkon Electronics Inc.\\Test\\General"),
            ERROR_SUCCESS);
        // The plain pointer is taken before the move, since the unique pointer is empty
        // afterwards. The driver owns the key, so general is valid only while the driver keeps it.
        general = key.get();
        driver.m_Lifecycle.m_lpregGeneral = std::move(key);
    }
    // Scripts the size the deskew library will report. The control function is looked up by name,
    // so the library has to be installed first.
    void SetDeskewSize(LONG width, LONG height) const {
        Control<void(WINAPI*)(LONG, LONG)>("FixtureSetDeskewSize")(width, height);
    }
    // Scripts what the size detection will find; with none set, it reports that there is no
    // document on the page.
    void SetDetectAnswer(bool none, LONG x, LONG y, LONG width, LONG height) const {
        Control<void(WINAPI*)(BOOL, LONG, LONG, LONG, LONG)>("FixtureSetDetectAnswer")(
            none ? TRUE : FALSE, x, y, width, height);
    }

    TestMakerDriver driver{TestModel()};
    CRegistryKey* general = nullptr;
    ForwardTagsC block;
};

// --- The fit to the page length. ---

struct LengthCase {
    const char* title;
    LONG bits;
    LONG photo;
    LONG lines;
    BYTE fill;  // of the added lines
};
// The test framework finds this overload by the argument's type and prints the case's title
// instead of its raw bytes.
void PrintTo(const LengthCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PageLengthFit : public DriverSizeSteps, public ::testing::WithParamInterface<LengthCase> {};

// Neither deskew nor size detection nor a turn is requested, so of the whole chain only the fit to
// Length changes the page.
TEST_P(PageLengthFit, AShortPageIsFilledAndALongOneCut) {
    const LengthCase& fit = GetParam();
    auto* page = new CountedSizePage(16, fit.lines, fit.bits, 1);
    std::memset(page->GetPtr(), 0x5A, static_cast<std::size_t>(page->GetSize()));
    block.m_Param.Length = 3300;
    block.m_Param.Photo = fit.photo;
    CImageInfo* result = driver.FLTSkewCorrection(page, block, 0x7);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Height(), 3300);
    EXPECT_EQ(result->Width(), 16);
    const std::size_t line = static_cast<std::size_t>(result->Sync());
    // Everything up to this byte must be the old content, and everything behind it the fill. For
    // 3000 grey lines of 16 bytes, 48000 bytes are kept out of 52800.
    const std::size_t kept = line * static_cast<std::size_t>(fit.lines < 3300 ? fit.lines : 3300);
    for (std::size_t at = 0; at < line * 3300; ++at) {
        ASSERT_EQ(result->GetPtr()[at], at < kept ? 0x5A : fit.fill) << "byte " << at;
    }
    // A short page needs a larger buffer, so it is replaced by a new page and deleted. A long one
    // already has the room, so it stays the same object with a smaller height.
    if (fit.lines < 3300) {
        EXPECT_NE(result, page);
        EXPECT_EQ(CountedSizePage::Live(), 0) << "the short page is deleted";
    } else {
        EXPECT_EQ(result, page) << "a long page is cut in place";
    }
    delete result;
}

// Only a one-bit page with photo 0 is filled with ones; photo 1 and grey pages get zeros. The last
// case is 100 lines too long, so nothing is added and its fill value is not used.
INSTANTIATE_TEST_SUITE_P(Pages, PageLengthFit,
                         ::testing::Values(LengthCase{"one bit with photo 0", 1, 0, 3000, 0xFF},
                                           LengthCase{"one bit with photo 1", 1, 1, 3000, 0x00},
                                           LengthCase{"grey with photo 0", 8, 0, 3000, 0x00},
                                           LengthCase{"grey longer than the length", 8, 1, 3400,
                                                      0x00}),
                         tovex::test::TitleName{});

// --- The turn by the rotation angle. ---

TEST_F(DriverSizeSteps, TheRotationAngleTurnsThePageAndOtherAnglesLeaveIt) {
    struct Turn {
        LONG angle;
        LONG width;
        LONG height;
    };
    for (const Turn turn :
         {Turn{90, 5, 1001}, Turn{270, 5, 1001}, Turn{180, 1001, 5}, Turn{45, 1001, 5}}) {
        SCOPED_TRACE(turn.angle);
        // A width of 1001 is 125 bytes and one bit, so a turn that counted from the end of the
        // bytes instead of the last pixel would miss the marked spot.
        auto* page = new CountedSizePage(1001, 5, 1, 1);
        std::memset(page->GetPtr(), 0, static_cast<std::size_t>(page->GetSize()));
        // One marked pixel in the lower left corner is enough to tell the three turns apart,
        // because each moves it to a different corner.
        page->SetBit(0, 4, true);
        page->SetResolution(300, 200);
        // Length equals the page's own height, so the fit adds and cuts nothing and only the turn
        // is seen.
        block.m_Param.Length = 5;
        block.m_Param.ImageRotate = turn.angle;
        CImageInfo* result = driver.FLTSkewCorrection(page, block, 0x7);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->Width(), turn.width);
        EXPECT_EQ(result->Height(), turn.height);
        // The resolutions are not exchanged with the sides: even after a quarter turn the page
        // reports 300 and 200 as before.
        EXPECT_EQ(result->XResolution(), 300);
        EXPECT_EQ(result->YResolution(), 200);
        if (turn.angle == 45) {
            EXPECT_EQ(result, page);
            EXPECT_TRUE(result->GetBit(0, 4));
        } else {
            EXPECT_EQ(CountedSizePage::Live(), 0);
            // Where source pixel (0, 4) lands: 90 puts source (y, H - 1 - x) at (x, y).
            const LONG x = turn.angle == 90 ? 0 : (turn.angle == 270 ? 4 : 1000);
            // For 270 the pixel at (x, y) comes from source (W - 1 - y, x), so (4, 1000) shows
            // (1001 - 1 - 1000, 4) = (0, 4). For 180 both axes are reversed, which gives (1000,
            // 0).
            const LONG y = turn.angle == 90 ? 0 : (turn.angle == 270 ? 1000 : 0);
            EXPECT_TRUE(result->GetBit(x, y));
        }
        delete result;
    }
}

TEST_F(DriverSizeSteps, WithoutAPageThereIsNone) {
    // The bits and CropDetect are set so that each step would have work to do. Without a page they
    // return null and leave the state bits as they are, not marked as done.
    block.m_Param.ScannerState = kDeskewBit | kAutoSizeBit;
    block.m_Param.CropDetect = 1;
    EXPECT_EQ(driver.FLTSkewCorrection(nullptr, block, 0x7), nullptr);
    EXPECT_EQ(driver.FLTDeskew(nullptr, block, 0x7), nullptr);
    EXPECT_EQ(driver.FLTAutoSize(nullptr, block, 0x7), nullptr);
    EXPECT_EQ(driver.FLTMask(nullptr, block, 0x7), nullptr);
    EXPECT_EQ(driver.FLTShadingEntry(nullptr, block, nullptr), nullptr);
    EXPECT_EQ(block.m_Param.ScannerState, kDeskewBit | kAutoSizeBit);
}

// --- Deskew. ---

class DriverDeskew : public DriverSizeSteps {
protected:
    void SetUp() override {
        DriverSizeSteps::SetUp();
        // The library is installed after the base fixture is set up, and every test below talks to
        // it through SetResult, SetDeskewSize and TakeCalls.
        Install("Skevrin.dll");
    }
};

TEST_F(DriverDeskew, TheDeskewedPageTakesTheSizeTheLibraryFound) {
    DriverLogCapture log;
    auto* page = new CountedSizePage(40, 30, 8, 1);
    FillColumnsWithTheirIndex(*page);
    block.m_Param.ScannerState = kDeskewBit | kAutoSizeBit;
    block.m_Param.Length = 30;
    SetDeskewSize(30, 20);
    SetResult(0);
    CImageInfo* result = driver.FLTDeskew(page, block, 0x7);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CountedSizePage::Live(), 0) << "the source is deleted";
    // rm_slant is given the line length, the width, the height and the bits per sample, here 40,
    // 40, 30 and 8. The mode before it is 5 for this grey page; the one-bit page below gets 4.
    EXPECT_EQ(TakeCalls(), "rms_modeset -1;rms_modeset 5;rm_slant 40 40 30 8 128;");
    EXPECT_EQ(result->Width(), 30);
    EXPECT_EQ(result->Height(), 20);
    // The smaller page is stored anew: 30 grey pixels need 30 bytes, rounded up to 32.
    EXPECT_EQ(result->Sync(), 32) << "lines re-laid on four bytes";
    EXPECT_EQ(block.m_Param.TrueWidth, 30);
    EXPECT_EQ(block.m_Param.TrueLength, 20);
    EXPECT_EQ(block.m_Param.Width, 30);
    EXPECT_EQ(block.m_Param.Length, 20);
    // Only the deskew bit is cleared. The size detection reads its own bit later in the chain, so
    // that one has to survive.
    EXPECT_EQ(block.m_Param.ScannerState, kAutoSizeBit) << "deskew is done";
    EXPECT_NE(log.Text().find("FLTSkewCorrection  TrueWidth=30, TrueLength=20"), std::string::npos);
    delete result;

    // A size the page cannot hold keeps the page's own.
    page = new CountedSizePage(40, 30, 8, 1);
    // The first call cleared the deskew bit, so it is set again. A found size of 640 by 480 is
    // larger than the 40 by 30 page, which therefore keeps its own dimensions.
    block.m_Param.ScannerState = kDeskewBit | kAutoSizeBit;
    SetDeskewSize(640, 480);
    result = driver.FLTDeskew(page, block, 0x7);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Width(), 40);
    EXPECT_EQ(result->Height(), 30);
    delete result;
}

TEST_F(DriverDeskew, TheDebugSwitchFailsTheDeskewAndThePageIsCutInstead) {
    general->SetDWORD(1, "DebugDeskewError");
    // Boxes are compared with the count before the call, so boxes recorded earlier do not disturb
    // the check.
    const std::size_t boxesBefore = tovex::platform::MessageBoxesShown().size();
    auto* page = new CountedSizePage(40, 30, 8, 1);
    FillColumnsWithTheirIndex(*page);
    block.m_Param.ScannerState = kDeskewBit;
    block.m_Param.Length = 30;
    // The cut starts at column 20 and is 20 wide, so it keeps columns 20 to 39 of the 40.
    block.m_Param.XPosition = 20;
    block.m_Param.AddScaleWidth = 20;
    block.m_Param.AddScaleLength = 30;
    SetResult(0);  // the library would have succeeded
    CImageInfo* result = driver.FLTDeskew(page, block, 0x7);
    ASSERT_EQ(result, page) << "the page itself, cut";
    EXPECT_EQ(block.m_Param.ScannerState & kDeskewBit, 0u);
    // The debug switch does not skip the library: the page is still handed over, and only then is
    // the result treated as a failure.
    EXPECT_EQ(TakeCalls(), "rms_modeset -1;rms_modeset 5;rm_slant 40 40 30 8 128;");
    EXPECT_EQ(result->Width(), 20);
    EXPECT_EQ(result->GetByte(0, 0), 21) << "cut from x = 20";
    // Column 16 of the cut is source column 36, which holds 37. It is the last one kept, as
    // columns 17 to 19 are cleared.
    EXPECT_EQ(result->GetByte(16, 29), 37);
    for (LONG x = 17; x < 20; ++x) {
        EXPECT_EQ(result->GetByte(x, 29), 0) << "the last three columns are cleared, x " << x;
    }
    EXPECT_EQ(tovex::platform::MessageBoxesShown().size(), boxesBefore)
        << "no box without its switch";
    EXPECT_EQ(block.m_Param.Width, 20);
    delete result;
}

TEST_F(DriverDeskew, ACutThatFailsAfterTheDeskewEndsThePageWithNothingLeft) {
    DriverLogCapture log;
    auto* page = new CountedSizePage(40, 20, 8, 1);
    block.m_Param.ScannerState = kDeskewBit;
    block.m_Param.Length = 20;
    block.m_Param.XPosition = 50;  // outside the page: the cut refuses it
    block.m_Param.AddScaleWidth = 20;
    // Two failures follow each other: the library reports an error, and the cut that should
    // replace the deskew starts at column 50 of a 40 column page.
    SetResult(2);
    // The chain throws nothing to its caller. It deletes the page, logs the error and returns
    // null, and the deskew bit is cleared all the same.
    EXPECT_EQ(driver.FLTSkewCorrection(page, block, 0x7), nullptr);
    EXPECT_EQ(CountedSizePage::Live(), 0);
    EXPECT_EQ(block.m_Param.ScannerState & kDeskewBit, 0u);
    EXPECT_NE(log.Text().find("delete pImg"), std::string::npos);
    EXPECT_NE(log.Text().find("PIX_ERR_NOMEM"), std::string::npos) << "the chain's error";
}

TEST_F(DriverDeskew, ASpreadFrontPageWhoseDeskewFailsComesOutAsItCame) {
    general->SetDWORD(1, "DeskewFailMessage");
    const std::size_t boxesBefore = tovex::platform::MessageBoxesShown().size();
    auto* page = new CountedSizePage(40, 10, 8, 1);
    FillColumnsWithTheirIndex(*page);
    // The front page of a spread goes to the library mirrored, so a failed deskew has to mirror it
    // back before it is returned.
    block.m_Param.ScannerState = kDeskewBit | kAutoSizeBit | kFrontBit | kSpreadBit;
    block.m_Param.Length = 10;
    SetResult(3);
    CImageInfo* result = driver.FLTDeskew(page, block, 0x7);
    ASSERT_EQ(result, page);
    for (LONG x = 0; x < 37; ++x) {
        // Column 0 must hold 1 again; in a page left mirrored the values would fall from left to
        // right. The check stops at column 36 because the last three of the 40 columns are
        // cleared.
        ASSERT_EQ(result->GetByte(x, 5), x + 1) << "unmirrored, x " << x;
    }
    EXPECT_EQ(result->GetByte(37, 5), 0);
    EXPECT_EQ(block.m_Param.ScannerState & kDeskewBit, 0u);
    const auto boxes = tovex::platform::MessageBoxesShown();
    // The DeskewFailMessage switch turns the box on, and the failure shows exactly one.
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().text, "Deskew fail");
    delete result;
}

TEST_F(DriverDeskew, AOneBitPageReachesTheLibraryPositiveAndKeepsItsMark) {
    auto* page = new CountedSizePage(32, 4, 1, 1);
    // The negative page is inverted for the library, so 0xF0 goes in as 0x0F. The failed deskew
    // returns the same object, and both its bytes and its negative mark must be back as they were.
    std::memset(page->GetPtr(), 0xF0, static_cast<std::size_t>(page->GetSize()));
    page->MarkNegative(true);
    block.m_Param.ScannerState = kDeskewBit | kAutoSizeBit;
    SetResult(1);
    CImageInfo* result = driver.FLTDeskew(page, block, 0x7);
    ASSERT_EQ(result, page);
    EXPECT_TRUE(result->IsNegative());
    EXPECT_EQ(result->GetPtr()[0], 0xF0) << "inverted for the library and back";
    EXPECT_EQ(TakeCalls(), "rms_modeset -1;rms_modeset 4;rm_slant 4 32 4 1 128;");
    delete result;
}

TEST_F(DriverSizeSteps, SkewCorrectionDeskewsThenCutsToTheDocumentThenTurns) {
    Install("Skevrin.dll");
    // The deskew's answers are scripted while its library is the latest one installed. The size
    // detection's answer is set after its own library has taken that place.
    SetDeskewSize(30, 20);
    SetResult(0);
    Install("qorip.dll");  // the calls read back are the size detection's
    SetDetectAnswer(false, 2, 3, 10, 8);
    auto* page = new CountedSizePage(40, 30, 8, 1);
    page->SetResolution(200, 200);
    block.m_Param.ScannerState = kDeskewBit | kAutoSizeBit;
    block.m_Param.Length = 30;
    block.m_Param.ImageRotate = 90;
    // The sizes show the order: the deskew turns 40 by 30 into 30 by 20, the detection cuts that
    // to 10 by 8, and the turn by 90 makes it 8 by 10. A turn before the cut would leave 10 by 8.
    CImageInfo* result = driver.FLTSkewCorrection(page, block, 0x7);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CountedSizePage::Live(), 0);
    EXPECT_EQ(block.m_Param.TrueWidth, 30) << "the deskew's size";
    EXPECT_EQ(block.m_Param.TrueLength, 20);
    EXPECT_EQ(TakeCalls(), "DetectWidth 0 0 0 0;ClipView 0 0 2 3;");
    EXPECT_EQ(block.m_Param.AddScaleWidth, 10) << "the document's cut";
    EXPECT_EQ(block.m_Param.AddScaleLength, 8);
    EXPECT_EQ(result->Width(), 8) << "then the quarter turn";
    EXPECT_EQ(result->Height(), 10);
    // The size detection does not clear its own bit, so only the deskew bit is gone at the end.
    EXPECT_EQ(block.m_Param.ScannerState, kAutoSizeBit);
    delete result;
}

// --- Size detection. ---

struct SizeCase {
    const char* title;
    LONG borderMode;
    LONG millimetres;
    bool none;                             // the library finds nothing
    LONG x, y, width, height;              // what it finds
    LONG cutX, cutY, cutWidth, cutHeight;  // the page's cut
};
void PrintTo(const SizeCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PageAutoSize : public DriverSizeSteps, public ::testing::WithParamInterface<SizeCase> {
protected:
    void SetUp() override {
        DriverSizeSteps::SetUp();
        Install("qorip.dll");
    }
};

TEST_P(PageAutoSize, TheCutIsTheDocumentWithItsMarginInsideThePage) {
    const SizeCase& size = GetParam();
    auto* page = new CountedSizePage(1000, 1000, 8, 1);
    page->SetResolution(300, 300);
    block.m_Param.ScannerState = kAutoSizeBit;
    block.m_Param.BorderMode = size.borderMode;
    block.m_Param.BoderMaginMM = size.millimetres;
    block.m_Param.UpperOffsetLine = 10;
    block.m_Param.LowerOffsetLine = 20;
    block.m_Param.XPosition = 5;
    block.m_Param.YPosition = 7;
    SetDetectAnswer(size.none, size.x, size.y, size.width, size.height);
    CImageInfo* result = driver.FLTAutoSize(page, block, 0x7);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CountedSizePage::Live(), 0);
    EXPECT_EQ(result->Width(), size.cutWidth);
    EXPECT_EQ(result->Height(), size.cutHeight);
    EXPECT_EQ(result->XResolution(), 300);
    // The last two numbers of ClipView are the corner of the cut, so the margin and the clipping
    // are worked out before the library is asked to cut.
    EXPECT_EQ(TakeCalls(), "DetectWidth 0 0 0 0;ClipView 0 0 " + std::to_string(size.cutX) + " " +
                               std::to_string(size.cutY) + ";");
    // The cut's corner is added to the position the block already had and does not replace it:
    // with the 10 mm margin, XPosition becomes 5 + 82 = 87.
    EXPECT_EQ(block.m_Param.XPosition, 5 + size.cutX);
    EXPECT_EQ(block.m_Param.YPosition, 7 + size.cutY);
    EXPECT_EQ(block.m_Param.AddScaleWidth, size.cutWidth);
    EXPECT_EQ(block.m_Param.AddScaleLength, size.cutHeight);
    delete result;
}

// 10 * 300 / 25.4 is 118. In the first case the corner moves from (200, 300) to (82, 182) and the
// size grows by 236 each way. In the second the bottom edge is 40 + 100 + 118 = 258 and the other
// three edges are clipped to the page. The huge margin would overflow a LONG if multiplied by 300,
// yet must end at the whole page. With nothing found, the 10 upper and 20 lower lines are left
// out, which gives 1000 - 30 = 970.
INSTANTIATE_TEST_SUITE_P(
    Documents, PageAutoSize,
    ::testing::Values(
        // 10 mm at 300 dpi: 118 pixels on every side.
        SizeCase{"margin of 10 mm", 3, 10, false, 200, 300, 400, 200, 82, 182, 636, 436},
        SizeCase{"margin clipped to the page", 3, 10, false, 50, 40, 900, 100, 0, 0, 1000, 258},
        SizeCase{"no margin in another border mode", 1, 10, false, 200, 300, 400, 200, 200, 300,
                 400, 200},
        SizeCase{"a margin past every limit takes the whole page", 3, 0x7FFFFFFF, false, 200, 300,
                 400, 200, 0, 0, 1000, 1000},
        SizeCase{"a negative margin counts none", 3, -50, false, 200, 300, 400, 200, 200, 300, 400,
                 200},
        SizeCase{"nothing found takes the page inside its offsets", 0, 10, true, 0, 0, 0, 0, 0, 10,
                 1000, 970}),
    tovex::test::TitleName{});

TEST_F(DriverSizeSteps, SizeDetectionActsOnWholePagesThatAskForIt) {
    Install("qorip.dll");
    // This page lives on the stack, so it relies on the step passing it through; a step that did
    // work would delete its source.
    CImageInfo page(40, 30, 8, 1, LINE_ORDER);
    block.m_Param.ScannerState = kAutoSizeBit;
    EXPECT_EQ(driver.FLTAutoSize(&page, block, 0x1), &page) << "a first block only";
    block.m_Param.ScannerState = 0;
    EXPECT_EQ(driver.FLTAutoSize(&page, block, 0x7), &page) << "not asked for";
    // An empty call list shows that both refusals come before the library is asked for anything.
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(DriverSizeSteps, ADetectionThatLeavesNothingDeletesThePage) {
    Install("qorip.dll");
    auto* page = new CountedSizePage(40, 30, 8, 1);
    block.m_Param.ScannerState = kAutoSizeBit;
    block.m_Param.UpperOffsetLine = 20;
    // Of the 30 lines, 20 are left out at the top and 20 at the bottom, which makes a height of
    // -10. There is no page to return, so the source is deleted and the result is null.
    block.m_Param.LowerOffsetLine = 20;  // more offset lines than the page has
    SetDetectAnswer(true, 0, 0, 0, 0);
    EXPECT_EQ(driver.FLTAutoSize(page, block, 0x7), nullptr);
    EXPECT_EQ(CountedSizePage::Live(), 0);
}

// --- The mask and the direction. ---

TEST_F(DriverSizeSteps, TheMaskRunsOnWholePagesWithCropDetectAndKeepsThePolarity) {
    Install("qorip.dll");
    CImageInfo page(32, 8, 1, 1, LINE_ORDER);
    std::memset(page.GetPtr(), 0x3C, static_cast<std::size_t>(page.GetSize()));
    EXPECT_EQ(driver.FLTMask(&page, block, 0x7), &page);
    block.m_Param.CropDetect = 1;
    EXPECT_EQ(driver.FLTMask(&page, block, 0x2), &page);
    EXPECT_EQ(TakeCalls(), "") << "neither without CropDetect nor on a block";

    // The page is created without a resolution here. The mask step writes the block's values into
    // it, 200 / 1 and 150 / 1, as the checks after the call show.
    block.m_Param.XRes = {200, 1};
    block.m_Param.YRes = {150, 1};
    SetResult(0);
    EXPECT_EQ(driver.FLTMask(&page, block, 0x7), &page);
    EXPECT_EQ(TakeCalls(),
              "DetectOutline 1000 1000 0 0;ImageMask 1000 1000 0 0;"
              "ReleaseOutline 1000 1000 0 0;");
    EXPECT_FALSE(page.IsNegative());
    // The 0x3C pattern has to come out unchanged, so any inversion made for the library must have
    // been undone.
    EXPECT_EQ(page.GetPtr()[0], 0x3C);
    EXPECT_EQ(page.XResolution(), 200);
    EXPECT_EQ(page.YResolution(), 150);

    SetResult(1);  // no outline found: nothing to mask
    EXPECT_EQ(driver.FLTMask(&page, block, 0x7), &page);
    // The outline is released even when none was found and the mask call is left out.
    EXPECT_EQ(TakeCalls(), "DetectOutline 1000 1000 0 0;ReleaseOutline 1000 1000 0 0;");
    EXPECT_EQ(driver.GetMaskParamA(), 50);
    EXPECT_EQ(driver.GetMaskParamAForward(), 50);
    EXPECT_EQ(driver.GetMaskParamB(), -800);
}

TEST_F(DriverSizeSteps, DirectionRecognitionBinarisesAGreyPageFirst) {
    Install("qorip.dll");
    Install("Orvand.dll");  // the calls read back are the recogniser's
    DriverLogCapture log;
    CImageInfo grey(32, 8, 8, 1, LINE_ORDER);
    grey.SetResolution(300, 300);
    // The 99 is a value the call has to overwrite: even when the recogniser reports an error, the
    // direction is set to 0 and the library's error code is returned.
    LONG direction = 99;
    SetResult(2);
    EXPECT_EQ(driver.CRecognizeDirection(&grey, &direction), 2);
    EXPECT_EQ(direction, 0);
    // The recogniser is given the grey page's width, height and resolution, so the conversion to
    // one bit keeps all three.
    EXPECT_EQ(TakeCalls(), "OcrRecognizeDirection 32x8 300;") << "a one-bit page of the same size";
    EXPECT_NE(log.Text().find("CRecognizeDirection: rdd_err = 2"), std::string::npos);
    EXPECT_EQ(driver.CRecognizeDirection(nullptr, &direction), PIX_ERR_PARAM);
}

// --- The shading entry. ---

struct EntryCase {
    const char* title;
    LONG bits;
    LONG photo;
    bool negative;
    bool positiveAfter;  // inverted and unmarked
};
void PrintTo(const EntryCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class ShadingEntry : public DriverSizeSteps, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ShadingEntry, ANegativePageOfInvertedSamplesTurnsPositive) {
    const EntryCase& entry = GetParam();
    CImageInfo page(16, 2, entry.bits, 1, LINE_ORDER);
    std::memset(page.GetPtr(), 0x30, static_cast<std::size_t>(page.GetSize()));
    page.MarkNegative(entry.negative);
    block.m_Param.Photo = entry.photo;
    EXPECT_EQ(driver.FLTShadingEntry(&page, block, nullptr), &page);
    // A page that was negative keeps its mark unless its samples were inverted; a positive page
    // never gains one.
    EXPECT_EQ(page.IsNegative(), entry.negative && !entry.positiveAfter);
    // 0xCF is 0x30 with every bit inverted. The mark and the samples must change together, or the
    // page would be read the wrong way round.
    EXPECT_EQ(page.GetPtr()[0], entry.positiveAfter ? 0xCF : 0x30);
}

// The first case is the one that inverts. Each of the others changes a single condition, the
// depth, the mark or the photo value, and that alone leaves the page as it was.
INSTANTIATE_TEST_SUITE_P(
    Pages, ShadingEntry,
    ::testing::Values(EntryCase{"negative grey with photo 0", 8, 0, true, true},
                      EntryCase{"negative one bit keeps its mark", 1, 0, true, false},
                      EntryCase{"positive grey is left", 8, 0, false, false},
                      EntryCase{"negative grey with photo 1 is left", 8, 1, true, false}),
    tovex::test::TitleName{});

TEST_F(DriverSizeSteps, TheShadingEntryUnpacksTwelveBitsAndTheShadingPassesPagesOn) {
    auto* packed = new CountedSizePage(4, 1, 12, 1);
    // Two pixels share three bytes. The first is 0x01 with the low half of 0x20 as its upper bits,
    // which gives 1; the second is the high half of 0x20 with 0x00 above it, which gives 2.
    const BYTE samples[] = {0x01, 0x20, 0x00, 0x03, 0x40, 0x00};  // 1, 2, 3, 4
    std::memcpy(packed->GetPtr(), samples, sizeof samples);
    CImageInfo* unpacked = driver.FLTShadingEntry(packed, block, nullptr);
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(CountedSizePage::Live(), 0);
    EXPECT_EQ(unpacked->Bps(), 16);
    EXPECT_EQ(unpacked->GetWord(0, 0), 1);
    // The first pixel of each three-byte group goes to the front half of the line and the second
    // to the rear half. With four pixels the rear half begins at word 2, so the line starts 1, 3,
    // 2.
    EXPECT_EQ(unpacked->GetWord(1, 0), 3)
        << "the first and third pixels, then the second from the middle";
    EXPECT_EQ(unpacked->GetWord(2, 0), 2);
    delete unpacked;

    CImageInfo page(8, 2, 8, 1, LINE_ORDER);
    ShadingData* data = block.m_Param.pFrontBackShadingData;
    EXPECT_EQ(driver.FLTShading(&page, block, data), &page);
    block.m_Param.ScannerState = 1u << 24;
    // Neither bit 24 nor a non-null data pointer makes the step replace the page. The page's own
    // address is used here merely to have such a pointer.
    EXPECT_EQ(driver.FLTShading(&page, block, reinterpret_cast<ShadingData*>(&page)), &page);
    EXPECT_EQ(driver.FLTDeinterleave(&page, block), &page);

    block.m_Param.ScannerState = (1u << 15) | (1u << 24) | kDeskewBit;
    block.m_Param.Width = 8;
    // Bit 15 is the only one cleared. Bit 24 and the deskew bit belong to other steps and have to
    // stay, and the width is not touched.
    driver.ClearDeinterleaveFlag(block);
    EXPECT_EQ(block.m_Param.ScannerState, (1u << 24) | kDeskewBit);
    EXPECT_EQ(block.m_Param.Width, 8);
}

}  // namespace
