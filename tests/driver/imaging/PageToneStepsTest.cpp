// The page filter's sample steps: 12-bit samples unpacked in order and with the line halves
// apart, the cut to the window (centring, positions, length, the narrowing that deskew and size
// detection leave to later steps, and the positions it refuses), colour to grey in both sample
// orders, and the automatic exposure through the driver object over a scripted image library
// (the judgement and brightness it writes back, the block calls it leaves, the histogram files
// it saves and the names it refuses).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "DriverLogCapture.h"
#include "ImagingFixtureSupport.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "files/CRegistryKey.h"
#include "files/MakerFolder.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/ToneSteps.h"
#include "support/LiveCount.h"
#include "support/TemporaryMachine.h"
#include "tovex/ui_testing.h"

namespace {

using tovex::test::LiveCount;

// Counts its live instances, so a test can tell whether a step deleted the page it was handed. The
// samples start at zero, which leaves every line the test does not fill with a defined content.
struct CountedTonePage : CImageInfo, LiveCount<CountedTonePage> {
    CountedTonePage(LONG width, LONG height, LONG bits, LONG samples, LONG order)
        : CImageInfo(width, height, bits, samples, order) {
        std::memset(GetPtr(), 0, static_cast<std::size_t>(GetSize()));
    }
};

// Reads the sample low byte first, two bytes per sample, with Sync() as the distance between lines
// in bytes. The bytes 0x23, 0x01 give 0x0123. It is only valid on a 16-bit page, hence the ASSERT
// on Bps() before its use.
WORD SixteenBit(const CImageInfo& image, LONG index, LONG line = 0) {
    const BYTE* at = image.GetPtr() + static_cast<std::ptrdiff_t>(image.Sync()) * line + 2 * index;
    return static_cast<WORD>(at[0] | at[1] << 8);
}

class PageToneSteps : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The counter is shared by all instances of the type, so each test starts it afresh;
        // otherwise a page left over from an earlier test would spoil the Live() checks.
        CountedTonePage::ResetCount();
    }
};

TEST_F(PageToneSteps, TwelveBitSamplesUnpackInOrderAndWithTheLineHalvesApart) {
    // Five samples 0x123, 0xABC, 0x456, 0xDEF, 0x789: pairs in three bytes, the last alone.
    const std::array<BYTE, 8> packed = {0x23, 0xC1, 0xAB, 0x56, 0xF4, 0xDE, 0x89, 0x07};
    for (const bool split : {false, true}) {
        auto* page = new CountedTonePage(5, 2, 12, 1, LINE_ORDER);
        std::memcpy(page->GetPtr(), packed.data(), packed.size());
        page->SetResolution(300, 150);
        // The step takes the 12-bit page over: it deletes it and hands back a new one, so the test
        // deletes only the result.
        CImageInfo* unpacked = UnpackTwelveBits(page, split);
        EXPECT_EQ(CountedTonePage::Live(), 0);
        ASSERT_EQ(unpacked->Bps(), 16);
        EXPECT_EQ(unpacked->YResolution(), 150);
        const std::array<WORD, 5> inOrder = {0x123, 0xABC, 0x456, 0xDEF, 0x789};
        // Split: pixels 1, 3, 5 from the start, 2 and 4 from (5 + 1) / 2 = 3 on.
        const std::array<WORD, 5> expected =
            split ? std::array<WORD, 5>{0x123, 0x456, 0x789, 0xABC, 0xDEF} : inOrder;
        for (LONG index = 0; index < 5; ++index) {
            EXPECT_EQ(SixteenBit(*unpacked, index), expected[static_cast<std::size_t>(index)])
                << (split ? "split " : "") << index;
        }
        delete unpacked;
    }
    auto* grey = new CountedTonePage(5, 2, 8, 1, LINE_ORDER);
    // A page that needs no unpacking comes back as the same pointer and is not deleted, so there
    // is exactly one page to free.
    EXPECT_EQ(UnpackTwelveBits(grey, true), grey) << "only 12-bit pages are unpacked";
    delete grey;
}

TEST_F(PageToneSteps, TheCutCentresShiftsAndShortensThePage) {
    ForwardTagsC block;
    block.m_Param.ImageSensorValidWidth = 5000;
    block.m_Param.ScanPageWidth = 4800;  // centring (5000 - 4800) / 2 = 100
    block.m_Param.AddScaleWidth = 300;
    block.m_Param.AddScaleLength = 3;
    block.m_Param.XPosition = 7;
    block.m_Param.YPosition = 2;
    block.m_Param.UpperOffsetLine = 2;
    CImageInfo page(500, 8, 8, 1, LINE_ORDER);
    for (LONG y = 0; y < 8; ++y) {
        for (LONG x = 0; x < 500; ++x) {
            // Each step to the right adds 1 and each line down adds 3, so a cut that is off by one
            // column or one line shows in every sample. The prime 251 keeps the values within a
            // byte without repeating at a power of two.
            page.SetByte(x, y, static_cast<BYTE>((x + 3 * y) % 251));
        }
    }
    EXPECT_EQ(ClipPage(&page, block, 0x7), &page);
    EXPECT_EQ(page.Width(), 300);
    EXPECT_EQ(page.Sync(), 300);
    EXPECT_EQ(page.Height(), 3);
    // The step also writes the height it cut to back into the block, which is why it takes the
    // block by non-const reference.
    EXPECT_EQ(block.m_Param.Length, 3);
    // Line 0 is source line 4 (two offset lines, then two Y lines), from column 7 + 100 on.
    for (LONG y = 0; y < 3; ++y) {
        for (LONG x = 0; x < 300; ++x) {
            // The first sample should be (0 + 107 + 3 * 4) % 251 = 119.
            ASSERT_EQ(page.GetByte(x, y), (x + 107 + 3 * (y + 4)) % 251) << x << "," << y;
        }
    }
}

TEST_F(PageToneSteps, WithDeskewOrSizeDetectionTheCutOnlyNarrowsToTheSensor) {
    // Either state bit alone, bit 0 or bit 3, is enough to put off the positioning.
    for (const DWORD state : {0x1u, 0x8u}) {
        ForwardTagsC block;
        block.m_Param.ScannerState = state;
        block.m_Param.ImageSensorValidWidth = 90;
        // Far outside the 100-pixel page; without one of the state bits such a position is refused
        // with an exception.
        block.m_Param.XPosition = 5000;  // left to the later steps
        CImageInfo page(100, 4, 8, 1, LINE_ORDER);
        ClipPage(&page, block, 0x7);
        EXPECT_EQ(page.Width(), 90);
        EXPECT_EQ(page.Height(), 4);
        // A sensor width of 0 means no limit rather than an empty page, so the width stays at the
        // 90 left by the first call.
        block.m_Param.ImageSensorValidWidth = 0;
        ClipPage(&page, block, 0x7);
        EXPECT_EQ(page.Width(), 90);
    }
    // A null page passes through. The temporary block lives until the end of the full expression,
    // and dereferencing its pointer yields the lvalue that the reference parameter needs.
    EXPECT_EQ(ClipPage(nullptr, *std::make_unique<ForwardTagsC>(), 0x7), nullptr);
}

TEST_F(PageToneSteps, PositionsOutsideThePageAreRefused) {
    struct Refused {
        LONG x, width;
    };
    // One case for each refusal: a start left of the page, a start beyond its 100 columns, and a
    // width of zero.
    for (const Refused& refused : {Refused{-1, 50}, Refused{101, 50}, Refused{0, 0}}) {
        ForwardTagsC block;
        block.m_Param.XPosition = refused.x;
        block.m_Param.AddScaleWidth = refused.width;
        CImageInfo page(100, 4, 8, 1, LINE_ORDER);
        // A try block rather than EXPECT_THROW, because the thrown LONG itself is compared; the
        // failure line is reached only if nothing was thrown.
        try {
            ClipPage(&page, block, 0x7);
            ADD_FAILURE() << refused.x << " " << refused.width;
        } catch (LONG code) {
            EXPECT_EQ(code, PIX_ERR_PARAM);
        }
        EXPECT_EQ(page.Width(), 100) << "the page is left as it was";
    }
}

TEST_F(PageToneSteps, ColourTurnsGreyInBothSampleOrders) {
    ForwardTagsC block;
    block.m_Param.TrueSamplesPerPixel = 1;
    const std::array<std::array<BYTE, 3>, 4> colours = {
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
    // The three pure colours add up to 76 + 150 + 28 = 254, yet white must give 255, so the step
    // has to round the weighted sum and not each colour's share.
    const std::array<BYTE, 4> greys = {76, 150, 28, 255};
    for (const LONG order : {LINE_ORDER, PIXEL_ORDER}) {
        auto* page = new CountedTonePage(4, 2, 8, 3, order);
        page->SetResolution(200, 100);
        for (LONG y = 0; y < 2; ++y) {
            for (LONG x = 0; x < 4; ++x) {
                for (LONG k = 0; k < 3; ++k) {
                    // LineSync() spans a whole colour line, while in line order Sync() spans one
                    // colour's part of it. Sample k = 1 of pixel x = 2 lies at Sync() + 2 in line
                    // order and at 3 * 2 + 1 = 7 in pixel order.
                    BYTE* line = page->GetPtr() + static_cast<std::ptrdiff_t>(page->LineSync()) * y;
                    BYTE* sample =
                        order == LINE_ORDER ? line + k * page->Sync() + x : line + 3 * x + k;
                    *sample = colours[static_cast<std::size_t>(x)][static_cast<std::size_t>(k)];
                }
            }
        }
        CImageInfo* grey = ColourToGrey(page, block);
        EXPECT_EQ(CountedTonePage::Live(), 0);
        ASSERT_EQ(grey->Spp(), 1);
        EXPECT_EQ(grey->XResolution(), 200);
        for (LONG y = 0; y < 2; ++y) {
            for (LONG x = 0; x < 4; ++x) {
                EXPECT_EQ(grey->GetByte(x, y), greys[static_cast<std::size_t>(x)])
                    << order << " " << x;
            }
        }
        delete grey;
    }
    auto* kept = new CountedTonePage(4, 2, 8, 3, PIXEL_ORDER);
    block.m_Param.TrueSamplesPerPixel = 3;
    EXPECT_EQ(ColourToGrey(kept, block), kept) << "a colour page delivered in colour";
    delete kept;
    block.m_Param.TrueSamplesPerPixel = 1;
    // Colour with 16 bits a sample has no grey conversion: the answer is null, but the page is
    // deleted all the same, so the caller must not use it again.
    EXPECT_EQ(ColourToGrey(new CountedTonePage(4, 2, 16, 3, PIXEL_ORDER), block), nullptr);
    EXPECT_EQ(CountedTonePage::Live(), 0);
}

class DriverExposure : public ImagingFixtureTest {
protected:
    void SetUp() override {
        ImagingFixtureTest::SetUp();
        Install("qorip.dll");
        auto key = std::make_unique<CRegistryKey>();
        ASSERT_EQ(
            key->Create(HKEY_CURRENT_USER, "Software\\Varkon Electronics Inc.\\Test\\General"),
            ERROR_SUCCESS);
        // Taken before the move, since the driver owns the key afterwards. The plain pointer lets
        // a test write settings for as long as the driver keeps that key.
        general = key.get();
        driver.m_Lifecycle.m_lpregGeneral = std::move(key);
        // With every sample 0, the whole count falls into the first counter, which makes the
        // number in the library's record predictable.
        std::memset(page.GetPtr(), 0x00, static_cast<std::size_t>(page.GetSize()));
        block.m_Param.UsedBitsPerSample = 8;
    }

    TestMakerDriver driver{TestModel()};
    CRegistryKey* general = nullptr;
    CImageInfo page{20, 10, 8, 1, LINE_ORDER};
    ForwardTagsC block;
};

TEST_F(DriverExposure, TheJudgementAndTheBrightnessComeFromTheHistogramOfWholePages) {
    // NegaPosi 2 asks for the judgement by histogram; a Brightness of 128 is an ordinary value and
    // must come back unchanged.
    block.m_Param.NegaPosi = 2;
    block.m_Param.Brightness = 128;
    SetResult(0);  // the library judges the page negative
    EXPECT_EQ(driver.FLTGamma(&page, block, 0x7), &page);
    EXPECT_EQ(block.m_Param.NegaPosiJudge, 1);
    EXPECT_EQ(block.m_Param.Brightness, 128);
    // The centre's 60 % of 20 x 10: 12 x 6 samples of 0 counted (the library is shown the
    // counter table's size and first counter).
    EXPECT_EQ(TakeCalls(), "NegaPosiJudge 256 72;");

    ForwardTagsC automatic;
    automatic.m_Param.UsedBitsPerSample = 8;
    automatic.m_Param.NegaPosi = 1;
    // -3 asks for the automatic brightness, so the value has to survive until a call that covers
    // the whole page replaces it.
    automatic.m_Param.Brightness = -3;
    automatic.m_Param.AEFaintAdjustment = 30;
    SetResult(140);
    driver.FLTAutoExposure(&page, automatic, 0x1);
    EXPECT_EQ(automatic.m_Param.NegaPosiJudge, 1) << "the judgement is copied on every call";
    EXPECT_EQ(automatic.m_Param.Brightness, -3) << "a block call computes nothing";
    EXPECT_EQ(TakeCalls(), "");
    // Flags 0x3 cover the whole page, unlike 0x1 before, so now the histogram is evaluated and the
    // scripted 140 replaces the -3.
    driver.FLTAutoExposure(&page, automatic, 0x3);
    EXPECT_EQ(automatic.m_Param.Brightness, 140);
    EXPECT_EQ(TakeCalls(), "Hist2Brightness 256 2 30;");

    ForwardTagsC plain;
    plain.m_Param.NegaPosi = 1;
    plain.m_Param.Brightness = 128;
    EXPECT_EQ(driver.FLTGamma(&page, plain, 0x7), &page);
    EXPECT_EQ(plain.m_Param.NegaPosiJudge, 0) << "nothing automatic: nothing is written";
    EXPECT_EQ(driver.FLTAverage(&page, plain, 0x7), &page);
    EXPECT_EQ(driver.FLTEdge(&page, plain, 0x7), &page);
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(DriverExposure, TheHistogramFilesStayInTheDriversFolder) {
    SetMachineString("SOFTWARE\\Varkon Electronics Inc.", nullptr,
                     "C:\\Program Files\\Varkon Electronics");
    // The driver's own subfolder is set up beforehand, so that the accepted file name has a place
    // to be saved in.
    ASSERT_TRUE(CreateDirectoryA(
        (std::string("C:\\Program Files\\Varkon Electronics\\") + driver.GetModuleBaseNameText())
            .c_str(),
        nullptr));
    block.m_Param.NegaPosi = 2;
    // SetString takes the value first and the entry's name second. Two steps up from the driver's
    // subfolder would lead to C:\Program Files, which is where the last check looks for the file.
    general->SetString("..\\..\\escaped.txt", "Hist Row File");
    general->SetString("histogram.txt", "Hist File");
    DriverLogCapture log;
    SetResult(1);
    driver.FLTGamma(&page, block, 0x7);
    // Just one of the two names is refused; the other histogram is still saved in the same call.
    EXPECT_EQ(log.CountLinesWith("is not a file name; the histogram is not saved"), 1);
    char folder[MAX_PATH + 1] = {};
    ASSERT_EQ(GetMakerFolder(folder, sizeof folder, kMakerFolderKind, 0), 0);
    // Joined without a separator, as the folder comes back with its trailing backslash.
    const std::string saved =
        std::string(folder) + driver.GetModuleBaseNameText() + "\\histogram.txt";
    EXPECT_NE(GetFileAttributesA(saved.c_str()), INVALID_FILE_ATTRIBUTES) << saved;
    EXPECT_EQ(GetFileAttributesA("C:\\Program Files\\escaped.txt"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

namespace {

// The filter job's frame and the steps over the line-block wrappers, on the scripted image
// library: the index of the calling thread, the wrappers kept through a page's blocks and
// deleted at the job's end, the median's three blocks, the binariser chosen by the settings,
// and the one-bit filter with the transparency inversion.
class DriverLineSteps : public ImagingFixtureTest {
protected:
    void SetUp() override {
        ImagingFixtureTest::SetUp();
        Install("qorip.dll");
        block.m_Param.TrueSamplesPerPixel = 1;
        block.m_Param.TrueBitsPerSample = 1;
    }
    static CImageInfo* Grey(LONG height) {
        auto* page = new CImageInfo(16, height, 8, 1, LINE_ORDER);
        std::memset(page->GetPtr(), 0x40, static_cast<std::size_t>(page->GetSize()));
        return page;
    }

    TestMakerDriver driver{TestModel()};
    ForwardTagsC block;
};

TEST_F(DriverLineSteps, TheJobFrameTakesTheIndexOfTheCallingThreadAndDeletesItsWrappers) {
    DriverLogCapture log;
    EXPECT_EQ(driver.BeginFilterProcess(block), 1);
    // The index is both returned and stored in the block, and it selects the slot of each wrapper
    // table: 1 here, 0 when the calling thread is the registered additional filter thread.
    EXPECT_EQ(block.m_Param.FilterIndex, 1);
    ASSERT_NE(driver.m_FilterJob.m_cfFilter[1], nullptr);
    block.m_Param.ScannerState = 1u << 17;  // median
    CImageInfo* page = driver.FLTMedian(Grey(4), block, 0x7);
    ASSERT_NE(driver.m_FilterJob.m_cfMedian[1], nullptr);
    driver.EndFilterProcess();
    EXPECT_EQ(driver.m_FilterJob.m_cfMedian[1], nullptr);
    EXPECT_EQ(driver.m_FilterJob.m_cfFilter[1], nullptr);
    EXPECT_EQ(log.CountLinesWith(": delete m_cfFilter[nFilterIndex] 0x"), 1);
    EXPECT_EQ(log.CountLinesWith(": delete m_cfMedian[nFilterIndex] 0x"), 1);
    EXPECT_TRUE(log.HasLine("EndFilterProcess"));
    delete page;

    driver.m_Messages.m_dwCustomFilterThreadId = GetCurrentThreadId();
    EXPECT_EQ(driver.BeginFilterProcess(block), 0) << "on the additional filter thread";
    EXPECT_NE(driver.m_FilterJob.m_cfFilter[0], nullptr);
    driver.EndFilterProcess();
    EXPECT_EQ(driver.m_FilterJob.m_cfFilter[0], nullptr);
    // Reset only after the job has ended, so that its begin and end see the same thread id.
    driver.m_Messages.m_dwCustomFilterThreadId = 0;
}

TEST_F(DriverLineSteps, TheMedianFiltersThreeBlocksWithOneWrapperAndHoldsALineBack) {
    driver.BeginFilterProcess(block);
    EXPECT_EQ(driver.FLTMedian(nullptr, block, 0x7), nullptr);
    CImageInfo* off = Grey(4);
    EXPECT_EQ(driver.FLTMedian(off, block, 0x7), off) << "neither the state nor the switch";
    delete off;
    EXPECT_EQ(TakeCalls(), "");

    block.m_Param.ScannerState = 1u << 17;
    CImageInfo* first = Grey(10);
    // Flag 0x1 marks the first block, 0x0 a middle one and 0x2 the last. Lines are conserved over
    // the page: 10 + 10 + 10 go in and 9 + 10 + 11 come out, so the blocks must run in this order
    // within one job.
    EXPECT_EQ(driver.FLTMedian(first, block, 0x1), first);
    EXPECT_EQ(first->Height(), 9) << "the height the filter answered for the first block";
    CImageInfo* middle = Grey(10);
    EXPECT_EQ(driver.FLTMedian(middle, block, 0x0), middle);
    EXPECT_EQ(middle->Height(), 10);
    CImageInfo* last = driver.FLTMedian(Grey(10), block, 0x2);
    EXPECT_EQ(last->Height(), 11) << "the kept line and every line of the last block";
    EXPECT_EQ(TakeCalls(),
              "MedianFuncStart 0 0 0 0;MedianFuncCont 0 0 0 0;MedianFuncFinish 0 0 0 0;");
    driver.EndFilterProcess();
    delete first;
    delete middle;
    delete last;
}

TEST_F(DriverLineSteps, TheBinariserFollowsTheSettingsAndThePolarity) {
    struct BinariserCase {
        DWORD state;
        LONG brightness;
        LONG photo;
        const char* calls;
        // Affects the expected polarity only: the third case differs from the first in Photo
        // alone, and its library calls are the same.
        bool inverted;
    };
    // The binariser's kind and slice levels as the library's record shows them: kind 0 with
    // 255 - 100, kind 1 with 128 (state bit 12).
    for (const BinariserCase& c :
         {BinariserCase{0, 100, 1,
                        "ReleaseBinalizeHandle 0 0 0 0;CreateBinalizeHandle 0 0 0 0;"
                        "BinalizeRectEx 0 100 100 0;",
                        false},
          BinariserCase{1u << 12, 100, 1,
                        "ReleaseBinalizeHandle 0 0 0 0;CreateBinalizeHandle 1 0 0 0;"
                        "BinalizeRectEx 1 127 127 0;",
                        false},
          BinariserCase{0, 100, 0,
                        "ReleaseBinalizeHandle 0 0 0 0;CreateBinalizeHandle 0 0 0 0;"
                        "BinalizeRectEx 0 100 100 0;",
                        true}}) {
        block.m_Param.ScannerState = c.state;
        block.m_Param.Brightness = c.brightness;
        block.m_Param.Photo = c.photo;
        // Each case runs as a job of its own, so the binariser is created anew and its creation
        // appears in every record.
        driver.BeginFilterProcess(block);
        CImageInfo* result = driver.FLTBinarize(Grey(4), block, 0x7);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->Bps(), 1);
        EXPECT_EQ(result->IsNegative(), !c.inverted) << "white-is-zero pages are made positive";
        // Has to be read before the job ends, because the end adds another release to the record.
        EXPECT_EQ(TakeCalls(), c.calls);
        driver.EndFilterProcess();
        TakeCalls();  // the binariser's release at the job's end
        delete result;
    }
    CImageInfo* first = Grey(4);
    block.m_Param.ScannerState = 0;
    driver.BeginFilterProcess(block);
    // Bit 0x100 in the flags makes the step hand the grey page back unconverted, so the test still
    // owns it.
    EXPECT_EQ(driver.FLTBinarize(first, block, 0x107), first)
        << "the first binarisation waits for the text enhancement's third method";
    driver.EndFilterProcess();
    delete first;

    block.m_Param.ScannerState = 1u << 18;  // text enhancement
    block.m_Param.TextEnhancedMode = 2;
    driver.BeginFilterProcess(block);
    EXPECT_EQ(driver.FLTBinarize(Grey(4), block, 0x7), nullptr);
    const auto boxes = tovex::platform::MessageBoxesShown();
    ASSERT_FALSE(boxes.empty());
    // rfind with position 0 can match only at the very start, so this checks the beginning of the
    // text and ignores what follows.
    EXPECT_EQ(boxes.back().text.rfind("No Code Here", 0), 0u);
    driver.EndFilterProcess();
}

TEST_F(DriverLineSteps, TheOneBitFilterRunsWhenAskedAndTransparencyInverts) {
    driver.BeginFilterProcess(block);
    auto* page = new CImageInfo(16, 4, 1, 1, LINE_ORDER);
    std::memset(page->GetPtr(), 0x0F, static_cast<std::size_t>(page->GetSize()));
    block.m_Param.TransparencyType = 1;
    CImageInfo* same = driver.FLTBinFilter(page, block, 0x7);
    EXPECT_EQ(same, page) << "nothing asked: the page itself, inverted";
    // Inverted in place: 0x0F becomes 0xF0, without any call to the library.
    EXPECT_EQ(page->GetPtr()[0], 0xF0);
    EXPECT_EQ(TakeCalls(), "");
    block.m_Param.ScannerState = 1u << 9;  // notch erase
    CImageInfo* filtered = driver.FLTBinFilter(page, block, 0x7);
    // The filter answers with a different page. The old pointer serves only for this comparison,
    // and only the filtered page is deleted.
    EXPECT_NE(filtered, page);
    EXPECT_EQ(TakeCalls(), "BinFilter 3 0 0 0;");
    delete filtered;
    driver.EndFilterProcess();
}

}  // namespace
