// The size notice of the driver class: a detected rectangle made a scan area inside its image
// (the margin of the image detection, positions before the image, sizes past it, nothing left),
// the page image of the guide method at the hardware's size but never longer than the received
// lines (the hardware length corrected), a held page cut to the detected length and never past
// its own end, the detected-region records, and the image detection: the paper the held page's
// filter finds, with its margin inside the page, as the side's area, and the page already held
// filtered at the hardware's size less its margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "commands/SenseAnalysis.h"
#include "imaging/params/KeyedIntListC.h"
#include "scanflow/TransferPlan.h"
#include "image/CImageInfo.h"
#include "scanflow/SizeNotice.h"
#include "support/ParameterNames.h"

namespace size_notice_test {

using SizeNoticeArea::PixelRectangle;

struct AreaCase {
    const char* title;
    PixelRectangle detected;
    LONG margin;
    PixelRectangle expected;  // all 0: refused with PIX_ERR_SOFTWARE
};

void PrintTo(const AreaCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// An image of 850 by 1100 pixels.
constexpr LONG ImageWidth = 850;
constexpr LONG ImageLength = 1100;

class DetectedArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(DetectedArea, IsClippedToTheImage) {
    const AreaCase& c = GetParam();
    if (c.expected == PixelRectangle{}) {
        try {
            SizeNoticeArea::WithMargin(c.detected, c.margin, ImageWidth, ImageLength);
            ADD_FAILURE() << "not refused";
        } catch (LONG code) {
            EXPECT_EQ(code, PIX_ERR_SOFTWARE);
        }
        return;
    }
    EXPECT_EQ(SizeNoticeArea::WithMargin(c.detected, c.margin, ImageWidth, ImageLength),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DetectedArea,
    ::testing::Values(
        AreaCase{"inside the image the margin widens every side",
                 {100, 200, 300, 400},
                 10,
                 {90, 190, 320, 420}},
        AreaCase{"a margin past the left edge starts at 0 and keeps the right edge",
                 {5, 200, 300, 400},
                 20,
                 {0, 180, 325, 440}},
        AreaCase{"a margin past the right edge ends at the image's right edge",
                 {600, 200, 240, 400},
                 20,
                 {580, 180, 270, 440}},
        AreaCase{"a margin past the bottom ends at the image's last line",
                 {100, 900, 300, 190},
                 20,
                 {80, 880, 340, 220}},
        AreaCase{"a negative position starts at 0, the far edge kept",
                 {-50, -30, 300, 400},
                 0,
                 {0, 0, 250, 370}},
        AreaCase{"a size beyond the image ends at its edge",
                 {10, 10, 0x7FFFFFFF, 0x7FFFFFFF},
                 0,
                 {10, 10, 840, 1090}},
        AreaCase{"a rectangle wholly right of the image is refused", {900, 10, 100, 100}, 0, {}},
        AreaCase{"a rectangle of no width is refused", {10, 10, 0, 100}, 0, {}},
        AreaCase{"a negative margin that leaves nothing is refused", {10, 10, 30, 30}, -20, {}}),
    tovex::test::TitleName());

// The driver class with the hardware's detection and the page's lines of the test's choosing.
class NoticeDriver : public TestMakerDriver {
public:
    NoticeDriver() : TestMakerDriver(TestModel()) {}
    void SCSI_SizeDetect(HardPaperSizeDetect& out) override {
        m_ScanArea.m_HardPaperSizeDetect = hardware;
        out = hardware;
    }
    // Holds `lines` lines of `lineBytes` bytes, each line's bytes its line number.
    void HoldPage(PageImageBuffer& buffer, LONG lines, LONG lineBytes) {
        std::vector<BYTE> bytes(static_cast<size_t>(lines) * static_cast<size_t>(lineBytes));
        for (size_t index = 0; index < bytes.size(); ++index)
            bytes[index] = static_cast<BYTE>(index / static_cast<size_t>(lineBytes));
        buffer.Clear();
        if (!bytes.empty())
            buffer.Buffer().Write(bytes.data(), static_cast<DWORD>(bytes.size()), true);
        buffer.SetLineBytes(lineBytes);
        buffer.SetPagePresent(true);
    }
    HardPaperSizeDetect hardware{SDKRatC(0), SDKRatC(0), SDKRatC(2), SDKRatC(3), true};
    using SDK_DRIVERC::m_ScanArea;

    // The notice offered (as a model that keeps the driver class's notices offers it); the
    // re-scan recorded, not sent; the window area's restore recorded.
    bool IsSizeDetectAvailable() override { return true; }
    void ReScanExecute(const FilterPageRequest* condition, LONG, PageImageBuffer*, LONG) override {
        reScans.push_back(condition != nullptr ? *condition : FilterPageRequest{});
    }
    void RestoreScanArea(LONG window, LONG xResolution, LONG yResolution) override {
        restores.push_back({window, xResolution, yResolution});
    }
    // The re-scanned page: `page` in READs of 4000 bytes, the last one short.
    LONG ReadImage(BYTE* buffer, LONG length, LONG* error) override {
        if (failure != 0) {
            *error = failure;
            return 1;
        }
        const size_t now = std::min(page.size() - sent, static_cast<size_t>(length));
        std::copy_n(page.begin() + static_cast<std::ptrdiff_t>(sent), now, buffer);
        sent += now;
        if (now == static_cast<size_t>(length) && sent < page.size())
            return 0;
        m_Commands.m_lResidualByteCount = static_cast<LONG>(length - static_cast<LONG>(now));
        *error = PIX_ERR_SHORT_TRANSFER;
        return 1;
    }
    TranStatus ReadTransferByteCalc(DWORD, LONG, BYTE, BYTE, LONG, LONG) override {
        return TranStatus{100, 40, 4000};
    }
    std::vector<FilterPageRequest> reScans;
    std::vector<std::vector<LONG>> restores;
    std::vector<BYTE> page;
    size_t sent = 0;
    LONG failure = 0;
};

// Stores a setting's value for the case; it must read back.
void Switch(SDKTagBaseC& tag, LONG value) {
    tag.SetLong(0, value);
    ASSERT_EQ(tag.GetLong(0), value) << tag.GetName();
}

class DetectingDriver;

class SizeNotice : public MakerDriverTest {
protected:
    NoticeDriver& Started() {
        if (driver != nullptr)
            static_cast<NoticeDriver&>(*driver).ApplicationClose();
        auto made = std::make_unique<NoticeDriver>();
        NoticeDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.m_ScanSupport.m_bQor_Front = true;
        return started;
    }
    // The detecting driver started, the page filter's image libraries installed.
    DetectingDriver& StartedDetecting();
    void TearDown() override {
        if (driver != nullptr)
            static_cast<NoticeDriver&>(*driver).ApplicationClose();
        MakerDriverTest::TearDown();
    }
};

// A grey page of 200 pixels a line at 100 dpi: the hardware's length against the lines the
// scanner sent. More lines than the hardware found make a page of its length; fewer make the page
// of the received lines and correct the hardware's length (beyond three lines also reported); a
// wider detection than the received line ends at its edge.
TEST_F(SizeNotice, TheGuidePageIsNeverLongerThanTheReceivedLines) {
    struct Case {
        LONG detectedLines;
        LONG receivedLines;
        LONG pageLines;
        bool corrected;
        bool reported;
        LONG detectedWidth = 200;  // the received lines are 200 pixels wide
    };
    for (const Case& c :
         {Case{300, 302, 300, false, false}, Case{302, 300, 300, true, false},
          Case{305, 300, 300, true, true}, Case{300, 300, 300, false, false, 300}}) {
        SCOPED_TRACE(c.detectedLines);
        DriverLogCapture log;
        const int changedBefore =
            log.CountLinesWith("m_HardPaperSizeDetect.ratLength is changed to 300 @ 100 dpi");
        const int reportedBefore = log.CountLinesWith("abs(lLength - image_length) <= 3");
        NoticeDriver& started = Started();
        started.m_Commands.m_lLastWindowBitsPerPixel = 8;
        started.m_Commands.m_lLastWindowImageComposition = 2;
        started.m_Commands.m_lLastWindowCompressionType = 0;
        started.hardware.Width = SDKRatC(c.detectedWidth, 100);
        started.hardware.Length = SDKRatC(c.detectedLines, 100);
        PageImageBuffer& buffer = started.m_ScanSupport.m_pPageFrontImageBuffer;
        started.HoldPage(buffer, c.receivedLines, 200);
        const SideScanArea detected = started.SDK_DRIVERC::SizeDetect(0, 100, 100);
        started.GuidePageImage(&buffer, detected, 100, 100, 0, 790);
        ASSERT_NE(buffer.GetImage(), nullptr);
        const CImageInfo& image = *buffer.GetImage();
        // A detection wider than the received lines ends at their edge.
        EXPECT_EQ(image.Width(), 200);
        EXPECT_EQ(started.m_Commands.m_SideScanArea[0].lWidth, 200);
        EXPECT_EQ(image.Height(), c.pageLines);
        // The image holds the page's lines from its start: line n's bytes are n.
        EXPECT_EQ(image.GetPtr()[static_cast<size_t>(c.pageLines - 1) * 200],
                  static_cast<BYTE>(c.pageLines - 1));
        EXPECT_TRUE(buffer.IsImageFiltered());
        const SideScanArea& side = started.m_Commands.m_SideScanArea[0];
        EXPECT_EQ(side.lLength, c.pageLines);
        EXPECT_EQ(started.m_ScanArea.m_HardPaperSizeDetect.Length,
                  SDKRatC(c.corrected ? c.receivedLines : c.detectedLines, 100));
        EXPECT_EQ(
            log.CountLinesWith("m_HardPaperSizeDetect.ratLength is changed to 300 @ 100 dpi") -
                changedBefore,
            c.corrected ? 1 : 0);
        EXPECT_EQ(log.CountLinesWith("abs(lLength - image_length) <= 3") - reportedBefore,
                  c.reported ? 1 : 0);
    }
}

// No line received is no page: PIX_ERR_SOFTWARE, nothing kept as the buffer's image.
TEST_F(SizeNotice, AGuidePageWithoutLinesIsRefused) {
    NoticeDriver& started = Started();
    started.m_Commands.m_lLastWindowBitsPerPixel = 1;
    PageImageBuffer& buffer = started.m_ScanSupport.m_pPageFrontImageBuffer;
    started.HoldPage(buffer, 0, 25);
    const SideScanArea detected = started.SDK_DRIVERC::SizeDetect(0, 100, 100);
    try {
        started.GuidePageImage(&buffer, detected, 100, 100, 0, 790);
        ADD_FAILURE() << "not refused";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_SOFTWARE);
    }
    EXPECT_EQ(buffer.GetImage(), nullptr);
}

// A held page of 120 lines of 10 bytes cut to the hardware's length at the page's resolution: a
// shorter length cuts it, a longer one or one within a line of the page leaves it whole, and a
// length of no line is refused with the page whole.
TEST_F(SizeNotice, AHeldPageIsCutToTheDetectedLengthNeverPastItsEnd) {
    struct Case {
        LONG detectedLines;
        DWORD keptBytes;
        LONG thrown;
    };
    for (const Case& c : {Case{100, 1000, 0}, Case{119, 1200, 0}, Case{500, 1200, 0},
                          Case{0, 1200, PIX_ERR_SOFTWARE}}) {
        SCOPED_TRACE(c.detectedLines);
        NoticeDriver& started = Started();
        const LONG resolution = started.YResolution.GetRational(0).ToLong();
        ASSERT_GT(resolution, 0);
        started.m_ScanArea.m_HardPaperSizeDetect.Length = SDKRatC(c.detectedLines, resolution);
        PageImageBuffer& buffer = started.m_ScanSupport.m_pPageFrontImageBuffer;
        started.HoldPage(buffer, 120, 10);
        LONG thrown = 0;
        try {
            started.TrimPageToDetectedSize(&buffer);
        } catch (LONG code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(buffer.Buffer().GetSize(), c.keptBytes);
        BYTE last = 0xFF;
        buffer.Buffer().SetPointer(static_cast<LONG>(c.keptBytes - 1), nullptr, FILE_BEGIN);
        buffer.Buffer().Read(&last, 1);
        EXPECT_EQ(last, static_cast<BYTE>(c.keptBytes / 10 - 1));
    }
}

// Window 1 or -1 fills the first record, any other the second; the area in inches at the
// resolution (0: the base unit of 1200 dpi), a null region clears the record.
TEST_F(SizeNotice, TheDetectedRegionIsKeptInPixelsAndInches) {
    NoticeDriver& started = Started();
    started.m_Commands.m_lLastWindowRotation = 90;
    const PixelRectangle region{30, 60, 300, 600};
    started.SetDetectedRegion(&region, -1, 300);
    const DetectedRegionRecord& first = started.m_ScanArea.m_DetectedRegion[0];
    EXPECT_EQ(first.lValid, 1);
    EXPECT_EQ((std::vector<LONG>{first.lX, first.lY, first.lWidth, first.lLength, first.lRotation}),
              (std::vector<LONG>{30, 60, 300, 600, 90}));
    EXPECT_EQ(first.XInch, SDKRatC(1, 10));
    EXPECT_EQ(first.LengthInch, SDKRatC(2));
    EXPECT_EQ(first.YResolution, SDKRatC(300));
    started.SetDetectedRegion(&region, 2, 0);
    const DetectedRegionRecord& second = started.m_ScanArea.m_DetectedRegion[1];
    EXPECT_EQ(second.XResolution, SDKRatC(1200));
    EXPECT_EQ(second.WidthInch, SDKRatC(1, 4));
    started.SetDetectedRegion(nullptr, 1, 300);
    EXPECT_EQ(started.m_ScanArea.m_DetectedRegion[0].lValid, 0);
    EXPECT_EQ(started.m_ScanArea.m_DetectedRegion[0].lWidth, 0);
    EXPECT_EQ(started.m_ScanArea.m_DetectedRegion[1].lValid, 1);
}

// Step 200 with the guide method: one re-scan at one bit and 100 dpi (every word of its
// condition -1), the re-scanned page read and the notice given on it: the side's area known at
// the hardware's size, rescaled to the page's resolutions with the window area restored there,
// and the side's re-scan data erased. A side already known is not detected again.
TEST_F(SizeNotice, StepTwoHundredReScansTheSideAndGivesItsNotice) {
    DriverLogCapture log;
    NoticeDriver& started = Started();
    started.m_Commands.m_MaxTransferBytes = 65536;
    // The model offers the choice of method.
    started.m_Caps.m_bAutoSizeOffered = true;
    Switch(started.TagAutoSize, 1);
    Switch(started.TagAutoSizeMedthod, 2);
    const LONG resolution = started.XResolution.GetRational(0).ToLong();
    ASSERT_GT(resolution, 0);
    ASSERT_EQ(started.YResolution.GetRational(0).ToLong(), resolution);
    started.m_Commands.m_lLastWindowBitsPerPixel = 1;
    // 0.32 by 1 inch at 100 dpi: 32 pixels (4 bytes) a line, 100 lines, as sent.
    started.hardware.Width = SDKRatC(32, 100);
    started.hardware.Length = SDKRatC(1);
    started.page.assign(400, 0x0F);
    EXPECT_TRUE(started.ReSamplingProc(nullptr, 200, 1));
    ASSERT_EQ(started.reScans.size(), 1u);
    for (const int word : {2, 3, 5, 6})
        EXPECT_EQ(started.reScans[0].Word(word), -1) << word;
    const SideScanArea& side = started.m_Commands.m_SideScanArea[0];
    EXPECT_TRUE(side.bSizeDetected);
    EXPECT_EQ((std::vector<LONG>{side.lWidth, side.lLength, side.lXResolution}),
              (std::vector<LONG>{32 * resolution / 100, resolution, resolution}));
    ASSERT_FALSE(started.restores.empty());
    EXPECT_EQ(started.restores.back(),
              (std::vector<LONG>{started.Window.GetLong(0), resolution, resolution}));
    EXPECT_FALSE(started.m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent());
    EXPECT_EQ(log.CountLinesWith("ReScanSizeNotice START"), 1);
    EXPECT_TRUE(started.ReSamplingProc(nullptr, 200, 1));
    EXPECT_EQ(started.reScans.size(), 1u);
    EXPECT_EQ(log.CountLinesWith("ReScanSizeNotice skip (lpScanArea->bSizeNotice)"), 1);
}

// The re-scanned image goes whole into the caller's buffer, held with its line bytes; for a
// side already known the notice is skipped (logged); a failing READ passes its code on and
// leaves the buffer empty.
TEST_F(SizeNotice, TheReceivedImageIsHeldWholeOrNotAtAll) {
    DriverLogCapture log;
    NoticeDriver& started = Started();
    started.m_Commands.m_MaxTransferBytes = 65536;
    Switch(started.TagAutoSize, 1);
    started.m_Commands.m_SideScanArea[0].bSizeDetected = true;
    started.page.assign(400, 0x33);
    PageImageBuffer target;
    started.ImageDataReceive(nullptr, nullptr, &target, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(target.IsPagePresent());
    EXPECT_EQ(target.Buffer().GetSize(), 400u);
    EXPECT_EQ(target.GetLineBytes(), 40);
    EXPECT_EQ(log.CountLinesWith("ImageDataReceive skip (lpScan->bSizeNotice)"), 1);
    target.Clear();
    started.sent = 0;
    started.failure = -4996;
    try {
        started.ImageDataReceive(nullptr, nullptr, &target, 0, 0, 0, 0, 0, 0);
        ADD_FAILURE() << "the failure did not pass";
    } catch (LONG code) {
        EXPECT_EQ(code, -4996);
    }
    EXPECT_FALSE(target.IsPagePresent());
    EXPECT_EQ(target.Buffer().GetSize(), 0u);
}

// The driver class whose page filter finds the paper at a place of the test's choosing: its
// page parameters those of a one-bit page at 100 dpi with nothing asked of the tone steps, and
// the automatic-size step recording the page it is given and answering `paper` (moving the
// position and setting the sizes as the step does).
class DetectingDriver : public NoticeDriver {
public:
    void FillImageTerritory(FltParam& block, BYTE, LONG, BYTE, LONG samples, LONG bits) override {
        block = FltParam{};
        block.BitsPerSample = bits;
        block.SamplesPerPixel = samples;
        block.Photo = 1;
        block.Planar = 1;
        block.Comp = 1;
        block.XRes = {100, 1};
        block.YRes = {100, 1};
        block.ImageWidthRatio = {1, 1};
        block.ImageLengthRatio = {1, 1};
        block.TrueBitsPerSample = bits > 0 ? bits : 1;
        block.TrueSamplesPerPixel = 1;
        block.ScannerState = 0x7000000;  // no shading, gamma or edge step
        // As the model fills a re-scanned page of its own: the page's size, automatic size on.
        if (pageWidth > 0) {
            block.ScanPageWidth = pageWidth;
            block.Width = pageWidth;
            block.TrueWidth = pageWidth;
            block.ImageSensorValidWidth = pageWidth;
            block.AddScaleWidth = pageWidth;
            block.TransferWidthSync = (pageWidth * block.TrueBitsPerSample + 7) / 8;
            block.ScanPageLength = pageLines;
            block.Length = pageLines;
            block.TrueLength = pageLines;
            block.AddScaleLength = pageLines;
            block.ScannerState |= 0x8;
        }
    }
    void AutoSizeOnly() {
        for (BYTE& entry : m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly)
            entry = 1;
    }
    LONG pageWidth = 0;
    LONG pageLines = 0;
    CImageInfo* FLTAutoSize(CImageInfo* image, ForwardTagsC& block, DWORD) override {
        given = {image->Width(), image->Height(), image->Bps()};
        givenBlock = block.m_Param;
        block.m_Param.XPosition += paper.x;
        block.m_Param.YPosition += paper.y;
        block.m_Param.AddScaleWidth = paper.width;
        block.m_Param.AddScaleLength = paper.length;
        return image;
    }
    PixelRectangle paper;
    std::vector<LONG> given;
    FltParam givenBlock{};
};

DetectingDriver& SizeNotice::StartedDetecting() {
    auto made = std::make_unique<DetectingDriver>();
    DetectingDriver& started = *made;
    if (driver != nullptr)
        static_cast<NoticeDriver&>(*driver).ApplicationClose();
    driver = std::move(made);
    started.ApplicationOpen();
    started.ApplicationStart();
    started.m_ScanSupport.m_bQor_Front = true;
    for (const char* library : {"qorip.dll", "Vantrel.dll"})
        InstallShared(library, library);
    return started;
}

struct ImageDetectionCase {
    const char* title;
    LONG marginMillimetres;
    PixelRectangle paper;     // what the page filter finds in the page of 200 by 300 pixels
    PixelRectangle expected;  // the side's area at 100 dpi; all 0: refused with PIX_ERR_SOFTWARE
};

void PrintTo(const ImageDetectionCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class ImageDetection : public SizeNotice,
                       public ::testing::WithParamInterface<ImageDetectionCase> {};

// The image detection on a held one-bit page of 2 by 3 inches at 100 dpi (the hardware's size):
// the page is filtered whole with automatic size, the paper found grown by the margin and kept
// inside the page becomes the side's known area and its detected region, the window area is
// restored at 100 dpi and again at the page's resolutions, and the side's held data is erased.
TEST_P(ImageDetection, TheFoundPaperWithItsMarginIsTheSidesArea) {
    const ImageDetectionCase& c = GetParam();
    DetectingDriver& started = StartedDetecting();
    started.paper = c.paper;
    Switch(started.TagAutoSize, 1);
    Switch(started.TagAutoSizeMedthod, 1);
    started.m_Caps.m_Margin = {true, -10, 10, 0, 0};
    if (c.marginMillimetres != 0) {
        Switch(started.Margin, 1);
        Switch(started.Marginmm, c.marginMillimetres);
    }
    const LONG resolution = started.XResolution.GetRational(0).ToLong();
    ASSERT_GT(resolution, 0);
    PageImageBuffer& held = started.m_ScanSupport.m_pPageFrontImageBuffer;
    started.HoldPage(held, 300, 25);
    const FilterPageRequest condition = OneBitPageRequest(100);
    const SideScanArea& side = started.m_Commands.m_SideScanArea[0];
    if (c.expected == PixelRectangle{}) {
        try {
            started.SizeNoticeProc(nullptr, &condition, &held, 0);
            ADD_FAILURE() << "not refused";
        } catch (LONG code) {
            EXPECT_EQ(code, PIX_ERR_SOFTWARE);
        }
        EXPECT_TRUE(started.restores.empty());
        return;
    }
    started.SizeNoticeProc(nullptr, &condition, &held, 0);
    EXPECT_EQ(started.given, (std::vector<LONG>{200, 300, 1}));
    const PixelRectangle& e = c.expected;
    const auto scaled = [resolution](LONG value) { return value * resolution / 100; };
    EXPECT_TRUE(side.bSizeDetected);
    EXPECT_TRUE(side.bGuide);
    EXPECT_EQ((std::vector<LONG>{side.lX, side.lY, side.lWidth, side.lLength, side.lXResolution}),
              (std::vector<LONG>{scaled(e.x), scaled(e.y), scaled(e.width), scaled(e.length),
                                 resolution}));
    const DetectedRegionRecord& region = started.m_ScanArea.m_DetectedRegion[0];
    EXPECT_EQ(
        (std::vector<LONG>{region.lX, region.lY, region.lWidth, region.lLength, region.lValid}),
        (std::vector<LONG>{e.x, e.y, e.width, e.length, 1}));
    const LONG window = started.Window.GetLong(0);
    EXPECT_EQ(started.restores, (std::vector<std::vector<LONG>>{{window, 100, 100},
                                                                {window, resolution, resolution}}));
    EXPECT_FALSE(held.IsPagePresent());
}

// 5 mm at 100 dpi are 19 pixels.
INSTANTIATE_TEST_SUITE_P(
    Rows, ImageDetection,
    ::testing::Values(ImageDetectionCase{"no margin", 0, {20, 30, 100, 200}, {20, 30, 100, 200}},
                      ImageDetectionCase{"the margin past the left edge",
                                         5,
                                         {10, 50, 100, 200},
                                         {0, 31, 129, 238}},
                      ImageDetectionCase{"the margin past the right and bottom edges",
                                         5,
                                         {150, 200, 40, 90},
                                         {131, 181, 69, 119}},
                      ImageDetectionCase{"the paper beyond the page", 0, {250, 0, 10, 10}, {}}),
    tovex::test::TitleName());

// The driver class's notice on the page already held: the image detection on a grey page of
// 2 by 3 inches at 100 dpi held with 20 lines too many. The page is cut to the hardware's
// length, filtered whole with automatic size, its area the hardware's less the hardware's
// margins (0.1 inch left and right, 0.2 inch top and bottom), and the side's area rescaled with
// the window area restored. Without any page held, a page sent in blocks is -4433.
TEST_F(SizeNotice, TheHeldPageIsFilteredWithTheHardwaresSizeLessItsMargins) {
    DetectingDriver& started = StartedDetecting();
    Switch(started.TagAutoSize, 1);
    Switch(started.TagAutoSizeMedthod, 1);
    started.XResolution.SetRational(0, SDKRatC(100));
    started.YResolution.SetRational(0, SDKRatC(100));
    ASSERT_EQ(started.XResolution.GetRational(0).ToLong(), 100);
    ASSERT_EQ(started.YResolution.GetRational(0).ToLong(), 100);
    Switch(started.BitsPerSample, 8);
    started.m_ScanArea.m_HardPaperMargin = {SDKRatC(1, 10), SDKRatC(2, 10), SDKRatC(1, 10),
                                            SDKRatC(2, 10)};
    started.paper = {0, 0, 180, 260};
    PageImageBuffer& held = started.m_ScanSupport.m_pPageFrontImageBuffer;
    started.HoldPage(held, 320, 200);
    started.SizeNotice(nullptr, 0, nullptr);
    EXPECT_EQ(started.given, (std::vector<LONG>{200, 300, 8}));
    const FltParam& given = started.givenBlock;
    EXPECT_EQ(
        (std::vector<LONG>{given.XPosition, given.YPosition, given.ScanPageWidth,
                           given.AddScaleWidth, given.AddScaleLength, given.TransferWidthSync}),
        (std::vector<LONG>{0, 0, 200, 180, 260, 200}));
    EXPECT_NE(given.ScannerState & 0x8u, 0u);
    ASSERT_TRUE(held.IsImageFiltered());
    ASSERT_NE(held.GetImage(), nullptr);
    EXPECT_LE(held.GetImage()->Height(), 300);
    const SideScanArea& side = started.m_Commands.m_SideScanArea[0];
    EXPECT_TRUE(side.bSizeDetected);
    EXPECT_EQ((std::vector<LONG>{side.lX, side.lY, side.lWidth, side.lLength, side.lXResolution}),
              (std::vector<LONG>{0, 0, 200, 300, 100}));
    EXPECT_EQ(started.restores,
              (std::vector<std::vector<LONG>>{{started.Window.GetLong(0), 100, 100}}));

    started.m_Commands.m_SideScanArea[0] = {};
    held.Clear();
    PageImageBuffer elsewhere;
    started.HoldPage(elsewhere, 300, 200);
    started.m_Caps.m_bTransferModeOffered = true;
    Switch(started.TransferMode, 1);
    DriverLogCapture log;
    try {
        started.ImageScanSizeDetect(nullptr, 0, &elsewhere, 0);
        ADD_FAILURE() << "not refused";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_SOFTWARE);
    }
    EXPECT_TRUE(log.HasLine("ReSampling(2369) : throw -4433"));
    EXPECT_FALSE(elsewhere.IsImageFiltered());
}

// Step 600 on a re-scanned one-bit page of 320 pixels by 100 lines at 100 dpi, the window
// automatic-size-only. Without blank skip nothing is re-scanned and no buffer changes. With it
// and automatic size, one re-scan at the judge's 100 dpi gives the side's filtered held page and
// its area: the paper found (x 300, y 10, 30 by 80 pixels) widened by 5 mm (19 pixels) ends at
// the image's right edge and its top and bottom, and is rescaled with the window area restored.
// The size notice of step 200 then skips the side.
TEST_F(SizeNotice, StepSixHundredGivesTheJudgesImageAndTheSidesArea) {
    DriverLogCapture log;
    DetectingDriver& started = StartedDetecting();
    started.m_Commands.m_MaxTransferBytes = 65536;
    started.AutoSizeOnly();
    started.pageWidth = 320;
    started.pageLines = 100;
    started.paper = {300, 10, 30, 80};
    started.page.assign(4000, 0x0F);
    Switch(started.TagAutoSize, 1);
    Switch(started.TagAutoSizeMedthod, 1);
    started.m_Caps.m_Margin = {true, -10, 10, 0, 0};
    Switch(started.Margin, 1);
    Switch(started.Marginmm, 5);
    const LONG resolution = started.XResolution.GetRational(0).ToLong();
    ASSERT_GT(resolution, 0);
    ASSERT_EQ(started.YResolution.GetRational(0).ToLong(), resolution);
    PageImageBuffer& front = started.m_ScanSupport.m_pPageFrontImageBuffer;
    const SideScanArea& side = started.m_Commands.m_SideScanArea[0];

    started.ReScanBlankSkipCodeNotice(nullptr);
    EXPECT_TRUE(started.reScans.empty());
    EXPECT_EQ(front.GetImage(), nullptr);
    EXPECT_FALSE(front.IsImageFiltered());
    EXPECT_FALSE(side.bSizeDetected);
    EXPECT_EQ(log.CountLinesWith("ReScanBlankSkipCodeNotice START"), 0);

    started.TagReadPage.SetLong(0, 4);
    ASSERT_NE(started.TagReadPage.GetLong(0) & 4, 0);
    started.ReScanBlankSkipCodeNotice(nullptr);
    ASSERT_EQ(started.reScans.size(), 1u);
    EXPECT_EQ(started.reScans[0].Word(5), 100);
    EXPECT_EQ(started.given, (std::vector<LONG>{320, 100, 1}));
    ASSERT_TRUE(front.IsImageFiltered());
    ASSERT_NE(front.GetImage(), nullptr);
    // The filter cut the judge's image to the paper it found.
    EXPECT_EQ(front.GetImage()->Width(), 30);
    EXPECT_EQ(front.Settings().m_Param.XPosition, 300);
    EXPECT_TRUE(side.bSizeDetected);
    EXPECT_FALSE(side.bGuide);
    const auto scaled = [resolution](LONG value) { return value * resolution / 100; };
    EXPECT_EQ((std::vector<LONG>{side.lX, side.lY, side.lWidth, side.lLength, side.lXResolution}),
              (std::vector<LONG>{scaled(281), 0, scaled(39), scaled(100), resolution}));
    EXPECT_EQ(
        started.restores,
        (std::vector<std::vector<LONG>>{{started.Window.GetLong(0), resolution, resolution}}));

    EXPECT_TRUE(started.ReSamplingProc(nullptr, 200, 0));
    EXPECT_EQ(started.reScans.size(), 1u);
    EXPECT_EQ(log.CountLinesWith("ReScanSizeNotice skip (lpScanArea->bSizeNotice)"), 1);
}

}  // namespace size_notice_test
