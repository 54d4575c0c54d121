// The Tovex's answers to the size notice's questions: a known side area shared with the other
// side unchanged, the page formats the scanner processes itself (and so detects the size or
// skips blank pages), the rescale of a detected area to the page's resolutions with the window
// area restored (and refused without a resolution), the notice on the held page skipped
// while it is off or the side's area is already known, and otherwise cutting the held page's
// filtered image to the hardware's rectangle inside the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "image/CImageInfo.h"
#include "IsisErrorCodes.h"
#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"
#include "imaging/params/KeyedIntListC.h"
#include "imaging/records/FltParam.h"
#include "imaging/wrappers/CFilterImageHolder.h"
#include "object/pageprocessing/PageImageBuffer.h"
#include "scanflow/ReScanCommands.h"
#include "scanflow/SizeNotice.h"
#include "scanflow/TransferPlan.h"
#include "support/ParameterNames.h"

namespace size_notice_hooks {

// The model with the INQUIRY answer of the test's choosing, recording its window-area restores.
class NoticeVob : public TestVob {
public:
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override {
        if (info != nullptr)
            *info = m_Inquiry;
        return info;
    }
    void RestoreScanArea(LONG window, LONG xResolution, LONG yResolution) override {
        restores.push_back({window, xResolution, yResolution});
    }
    // The page of the page parameters: 850 by 1100 pixels (8.5 by 11 inches at 100 dpi).
    void FillImageTerritory(FltParam& block, BYTE flagA, LONG resolution, BYTE flagB, LONG samples,
                            LONG bits) override {
        TestVob::FillImageTerritory(block, flagA, resolution, flagB, samples, bits);
        block.ScanPageWidth = 850;
        block.ScanPageLength = 1100;
    }
    ScannerInquiryInfo m_Inquiry{};
    std::vector<std::vector<LONG>> restores;
};

// Stores a setting's value; it must read back.
void Switch(SDKTagBaseC& tag, LONG value) {
    tag.SetLong(0, value);
    ASSERT_EQ(tag.GetLong(0), value) << tag.GetName();
}

std::vector<LONG> AreaOf(const SideScanArea& side) {
    return {side.lX,
            side.lY,
            side.lWidth,
            side.lLength,
            side.lXResolution,
            side.lYResolution,
            side.bSizeDetected ? 1 : 0};
}

class SizeNoticeHooks : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        v = std::make_unique<NoticeVob>();
        v->ApplicationOpen();
        v->ApplicationStart();
        v->m_Inquiry.Basic_X_Resolution = 1200;
        v->m_Inquiry.Basic_Y_Resolution = 1200;
        v->m_Inquiry.Maximum_X_Resolution = 1200;
        v->m_Inquiry.WindowWidth = 10200;
        v->m_ScanSupport.m_bQor_Front = true;
        v->XResolution.SetRational(0, SDKRatC(300));
        v->YResolution.SetRational(0, SDKRatC(300));
        ASSERT_EQ(v->XResolution.GetRational(0).ToLong(), 300);
    }
    void TearDown() override {
        v.reset();
        ModelTest::TearDown();
    }
    SideScanArea& Front() { return v->m_Commands.m_SideScanArea[0]; }
    SideScanArea& Back() { return v->m_Commands.m_SideScanArea[1]; }
    std::unique_ptr<NoticeVob> v;
};

// The known side's area goes to the other side as it is (its position not mirrored); two known
// areas or none stay as they are.
TEST_F(SizeNoticeHooks, AKnownAreaIsSharedUnchangedAndTwoKnownAreasStay) {
    const SideScanArea known{100, 50, 2000, 3000, true, 300, 300, true};
    const SideScanArea other{7, 8, 9, 10, false, 100, 100, false};
    Front() = known;
    Back() = other;
    v->MirrorAutoSizeResult(&Front(), &Back(), 0);
    EXPECT_EQ(AreaOf(Back()), AreaOf(known));
    EXPECT_TRUE(Back().bGuide);
    Front() = other;
    Back() = known;
    v->MirrorAutoSizeResult(&Front(), &Back(), 0);
    EXPECT_EQ(AreaOf(Front()), AreaOf(known));
    SideScanArea second = known;
    second.lX = 400;
    Front() = known;
    Back() = second;
    v->MirrorAutoSizeResult(&Front(), &Back(), 1);
    EXPECT_EQ(AreaOf(Front()), AreaOf(known));
    EXPECT_EQ(AreaOf(Back()), AreaOf(second));
    Front() = other;
    Back() = other;
    v->MirrorAutoSizeResult(&Front(), &Back(), 0);
    EXPECT_EQ(AreaOf(Front()), AreaOf(other));
    EXPECT_EQ(AreaOf(Back()), AreaOf(other));
}

struct CapableCase {
    const char* title;
    LONG compression;
    LONG bits;
    LONG samples;
    bool textEnhanced;
    bool hostDither;
    bool capable;
};

void PrintTo(const CapableCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class ScannerProcessable : public ::testing::TestWithParam<CapableCase> {};

// The scanner processes an uncompressed page of 1 or 8 bits and 1 or 3 samples without text
// enhancement, a one-bit page not with the host's own dither.
TEST_P(ScannerProcessable, DependsOnThePagesFormat) {
    const CapableCase& c = GetParam();
    EXPECT_EQ(SizeNoticeArea::IsScannerProcessable(c.compression, c.bits, c.samples, c.textEnhanced,
                                                   c.hostDither),
              c.capable);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ScannerProcessable,
    ::testing::Values(CapableCase{"grey uncompressed", 1, 8, 1, false, false, true},
                      CapableCase{"colour uncompressed", 1, 8, 3, false, false, true},
                      CapableCase{"one bit", 1, 1, 1, false, false, true},
                      CapableCase{"JPEG", 6, 8, 1, false, false, false},
                      CapableCase{"four bits", 1, 4, 1, false, false, false},
                      CapableCase{"two samples", 1, 8, 2, false, false, false},
                      CapableCase{"text enhancement", 1, 1, 1, true, false, false},
                      CapableCase{"one bit with the host's dither", 1, 1, 1, false, true, false},
                      CapableCase{"eight bits ignore the dither", 1, 8, 1, false, true, true}),
    tovex::test::TitleName());

// On the Tovex's settings: a plain grey page is the scanner's, a text-enhanced one the
// driver's; the size detection and the blank skip are the scanner's with their feature on and
// the page not re-sampled.
TEST_F(SizeNoticeHooks, TheScannerDetectsTheSizeAndSkipsBlankPagesOfItsFormats) {
    struct Case {
        LONG bits;
        LONG textEnhanced;
        bool capable;
    };
    for (const Case& c : {Case{8, 0, true}, Case{1, 1, false}}) {
        SCOPED_TRACE(c.bits);
        Switch(v->BitsPerSample, c.bits);
        Switch(v->FilterTextEnhanced, c.textEnhanced);
        EXPECT_EQ(v->IsHardwareCapable(), c.capable);
        Switch(v->TagAutoSize, 0);
        Switch(v->TagBlankSkip, 0);
        EXPECT_FALSE(v->IsHardwareSizeDetect(0));
        EXPECT_FALSE(v->IsDriverBlankSkip());
        Switch(v->TagAutoSize, 1);
        Switch(v->TagBlankSkip, 1);
        EXPECT_EQ(v->IsHardwareSizeDetect(0), c.capable);
        EXPECT_EQ(v->IsDriverBlankSkip(), c.capable);
        ReSamplingState::SetOn(v->m_Commands.m_ReSamplingState);
        EXPECT_FALSE(v->IsHardwareSizeDetect(0));
        EXPECT_FALSE(v->IsDriverBlankSkip());
        v->m_Commands.m_ReSamplingState = {};
        Switch(v->FilterTextEnhanced, 0);
    }
}

// A known area at 100 dpi goes to the page's 300 dpi and the window area is restored there;
// a cleared notice or a flag of 0 leaves the record and the window area alone.
TEST_F(SizeNoticeHooks, RescaleTakesAKnownAreaToThePagesResolutions) {
    Switch(v->Window, 1);
    Front() = {10, 20, 800, 1100, false, 100, 100, true};
    v->RescaleScanArea(1, nullptr);
    EXPECT_EQ(AreaOf(Front()), (std::vector<LONG>{10, 20, 800, 1100, 100, 100, 0}));
    EXPECT_TRUE(v->restores.empty());
    Front().bSizeDetected = true;
    v->RescaleScanArea(0, nullptr);
    EXPECT_EQ(AreaOf(Front()), (std::vector<LONG>{10, 20, 800, 1100, 100, 100, 1}));
    EXPECT_TRUE(v->restores.empty());
    v->RescaleScanArea(300, nullptr);
    EXPECT_EQ(AreaOf(Front()), (std::vector<LONG>{30, 60, 2400, 3300, 300, 300, 1}));
    EXPECT_EQ(v->restores, (std::vector<std::vector<LONG>>{{1, 300, 300}}));
}

// Spread pages: the other side's x is the paper mirrored across the scanner's window (10200
// units of 1200 dpi are 2550 pixels at 300 dpi); no maximum resolution is -4463, a window beyond
// 32-bit values -4433.
TEST_F(SizeNoticeHooks, TheOtherSideOfASpreadPageIsMirroredAcrossTheWindow) {
    EXPECT_EQ(SizeNoticeArea::MirroredX(10200, 1200, 300, 30, 2400), 2550 - 30 - 2400);
    EXPECT_EQ(SizeNoticeArea::MirroredX(10200, 1200, 300, 0, 2550), 0);
    for (const auto& [units, maximum, code] :
         {std::tuple<std::int64_t, LONG, LONG>{10200, 0, PIX_ERR_BAD_BASIC_RESOLUTION},
          std::tuple<std::int64_t, LONG, LONG>{0x100000000LL, 1200, PIX_ERR_SOFTWARE}}) {
        try {
            SizeNoticeArea::MirroredX(units, maximum, 300, 30, 2400);
            ADD_FAILURE() << "not refused";
        } catch (LONG thrown) {
            EXPECT_EQ(thrown, code);
        }
    }
}

// A resolution of 0 in the side's record is -4463, the record kept and no window area restored.
TEST_F(SizeNoticeHooks, RescaleWithoutAResolutionIsRefused) {
    Front() = {10, 20, 800, 1100, true, 0, 100, true};
    try {
        v->RescaleScanArea(1, nullptr);
        ADD_FAILURE() << "not refused";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_BAD_BASIC_RESOLUTION);
    }
    EXPECT_EQ(Front().lWidth, 800);
    EXPECT_TRUE(v->restores.empty());
}

// The notice on the held page does nothing without automatic size, and nothing but its skip
// line for a side whose area is known: no command, the area as it was.
TEST_F(SizeNoticeHooks, TheNoticeIsSkippedWhenOffOrTheSideIsKnown) {
    DriverLogCapture log;
    Switch(v->TagAutoSize, 0);
    const size_t before = device->Commands().size();
    v->SizeNotice(nullptr, 0, nullptr);
    EXPECT_EQ(log.CountLinesWith("ReScan SizeNotice Not AutoSize"), 1);
    Switch(v->TagAutoSize, 1);
    Front() = {10, 20, 800, 1100, true, 300, 300, true};
    v->SizeNotice(nullptr, 0, nullptr);
    v->SizeNoticeProc(nullptr, nullptr, &v->m_ScanSupport.m_pPageFrontImageBuffer, 0);
    EXPECT_EQ(log.CountLinesWith("SizeNotice skip (lpScan->bSizeNotice)"), 2);
    EXPECT_EQ(log.CountLinesWith("SizeNotice START"), 0);
    EXPECT_EQ(device->Commands().size(), before);
    EXPECT_EQ(AreaOf(Front()), (std::vector<LONG>{10, 20, 800, 1100, 300, 300, 1}));
}

struct HeldPageCase {
    const char* title;
    // The hardware's rectangle in units of 1/1200 inch: x, y, width, length.
    LONG x, y, width, length;
    // The side's area at the page's 100 dpi: inside the page of 850 pixels and 1000 lines.
    std::vector<LONG> area;
};

void PrintTo(const HeldPageCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// The size READ's answer: the rectangle as four big-endian 32-bit words.
std::vector<BYTE> SizeAnswer(const HeldPageCase& c) {
    std::vector<BYTE> bytes;
    for (const LONG value : {c.x, c.y, c.width, c.length})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(value) >> shift));
    return bytes;
}

class HeldPageNotice : public SizeNoticeHooks, public ::testing::WithParamInterface<HeldPageCase> {
protected:
    // The held page's filter binds the image libraries.
    void SetUp() override {
        SizeNoticeHooks::SetUp();
        for (const char* library : {"qorip.dll", "Vantrel.dll"})
            InstallShared(library, library);
    }
};

// The notice on a held one-bit page of 850 pixels by 1000 lines at 100 dpi (a byte of each line
// holds the line's number, at x 600): the hardware's rectangle, clipped to the page and its
// lines, cuts the filtered image of the held page to the detected size, the side is marked
// known and its area taken to the page's 300 dpi with the window area restored there.
TEST_P(HeldPageNotice, CutsTheHeldPageToTheDetectedArea) {
    const HeldPageCase& c = GetParam();
    constexpr LONG LineBytes = 107;
    constexpr LONG Lines = 1000;
    constexpr LONG MarkedByte = 75;
    Switch(v->TagAutoSize, 1);
    Switch(v->Window, 1);
    ReSamplingState::SetOn(v->m_Commands.m_ReSamplingState);
    v->m_Commands.m_lLastWindowCompressionType = 0;
    PageImageBuffer held;
    std::vector<BYTE> page(static_cast<size_t>(LineBytes) * Lines, 0);
    for (LONG line = 0; line < Lines; ++line)
        page[static_cast<size_t>(line * LineBytes + MarkedByte)] = static_cast<BYTE>(line);
    held.Buffer().Write(page.data(), static_cast<DWORD>(page.size()), true);
    held.SetLineBytes(LineBytes);
    held.SetPagePresent(true);
    tovex::test::ScriptedReply reply;
    reply.data = SizeAnswer(c);
    device->Queue(reply);
    const size_t before = device->Commands().size();
    const FilterPageRequest condition = OneBitPageRequest(100);
    v->SizeNoticeProc(nullptr, &condition, &held, 0);
    ASSERT_EQ(device->Commands().size(), before + 1);
    EXPECT_EQ(device->Commands().back().cdb, Bytes("28 00 80 00 00 00 00 00 10 00"));
    const LONG x = c.area[0], y = c.area[1], width = c.area[2], length = c.area[3];
    EXPECT_EQ(held.Settings().m_Param.XPosition, x);
    EXPECT_EQ(held.Settings().m_Param.AddScaleWidth, width);
    EXPECT_EQ(held.Settings().m_Param.AddScaleLength, length);
    ASSERT_TRUE(held.IsImageFiltered());
    const CImageInfo* image = held.GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), width);
    EXPECT_EQ(image->Height(), length);
    EXPECT_EQ(image->Bps(), 1);
    // The image's lines are the page's from the detected top, shifted to the detected left.
    // (Every row's left edge is a whole byte, and its area holds the marked byte.)
    ASSERT_EQ(x % 8, 0);
    ASSERT_LE(MarkedByte * 8 - x + 8, width);
    const std::ptrdiff_t column = (MarkedByte * 8 - x) / 8;
    for (const LONG line : {LONG{0}, length / 2, length - 1})
        EXPECT_EQ(image->GetPtr()[image->Sync() * line + column], static_cast<BYTE>(line + y))
            << "line " << line;
    // Known now, at the page's 300 dpi, and the window area restored there.
    EXPECT_EQ(AreaOf(Front()),
              (std::vector<LONG>{3 * x, 3 * y, 3 * width, 3 * length, 300, 300, 1}));
    EXPECT_EQ(v->restores, (std::vector<std::vector<LONG>>{{1, 300, 300}}));
}

// 6 inches from the left and 4 wide end at the page's right edge (850 pixels), 11 inches long
// at the 1000 lines received; a rectangle inside the page is the part of the page it covers; one
// wider than the page ends at its edges.
INSTANTIATE_TEST_SUITE_P(
    Rows, HeldPageNotice,
    ::testing::Values(
        HeldPageCase{
            "past the right edge and the lines", 7200, 0, 4800, 13200, {600, 0, 250, 1000}},
        HeldPageCase{"inside the page", 1152, 2400, 8400, 6000, {96, 200, 700, 500}},
        HeldPageCase{
            "wider than the page from its left", 0, 6000, 12000, 7200, {0, 500, 850, 500}}),
    tovex::test::TitleName());

}  // namespace size_notice_hooks
