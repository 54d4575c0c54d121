// The filtering of a held page and the blank test that judges it, on a started driver whose page
// parameter block the test fills for a small grey page: the raw page becomes the buffer's
// filtered image inside one filter job (begun and ended also when a step fails), the shaded page
// is written back into the buffer, the hole-removal bit goes unless the page alone is asked for;
// a held page that is not filtered yet is filtered with the blank test's request and then judged,
// a blank one dropped; and the dumps of the held page while the WriteImage switch is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "PlainPageBlock.h"
#include "commands/SenseAnalysis.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "logs/DriverLogSwitches.h"
#include "support/LiveCount.h"
#include "support/ParameterNames.h"

namespace {

constexpr LONG GreyPageWidth = 16;
constexpr LONG GreyPageLines = 8;
constexpr BYTE White = 0xFF;
constexpr BYTE Black = 0x00;

// A grey page of 16 x 8 pixels, white, with a black square of `square` pixels a side at its
// top left.
std::vector<BYTE> GreyPage(LONG square) {
    std::vector<BYTE> bytes(GreyPageWidth * GreyPageLines, White);
    for (LONG y = 0; y < square; ++y)
        for (LONG x = 0; x < square; ++x)
            bytes[static_cast<size_t>(y * GreyPageWidth + x)] = Black;
    return bytes;
}

// The page parameter block of that page: 8-bit grey at 100 dpi, no compression, nothing asked
// of the filter steps but packing to its own width.
void FillGreyPage(FltParam& block) {
    tovex::test::FillPlainPage(block, GreyPageWidth, GreyPageLines, 8, 100);
}

// A page whose deletion the test sees: the shading hands one on in place of the page it got.
struct CountedHeldPage : CImageInfo, tovex::test::LiveCount<CountedHeldPage> {
    explicit CountedHeldPage(const CImageInfo& page)
        : CImageInfo(page.Width(), page.Height(), page.Bps(), page.Spp(), LINE_ORDER) {
        for (LONG y = 0; y < page.Height(); ++y)
            for (LONG x = 0; x < page.Width(); ++x)
                SetByte(x, y, page.GetByte(x, y));
    }
};

// The model's fill of the page parameter block is the grey page's; the shading may turn the
// page negative (as a scanner's reference would change every byte); the punch-hole step notes
// the page settings' bits; the judgement counts the black dots of the page it is given.
class FilteringDriver : public TestMakerDriver {
public:
    FilteringDriver() : TestMakerDriver(TestModel()) {}

    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_bBlankSkipModes = {false, true};
        m_Caps.m_BlankSkipLevel = {0, 100, 10, 1};
    }
    void FillImageTerritory(FltParam& block, BYTE flagA, LONG resolution, BYTE flagB, LONG samples,
                            LONG bits) override {
        ++fills;
        if (!modelFill)
            TestMakerDriver::FillImageTerritory(block, flagA, resolution, flagB, samples, bits);
        FillGreyPage(block);
    }
    CImageInfo* FLTShadingEntry(CImageInfo* page, ForwardTagsC& block,
                                ShadingData* shading) override {
        shadingGiven = shading;
        if (page != nullptr) {
            auto* counted = new CountedHeldPage(*page);
            counted->SetResolution(page->XResolution(), page->YResolution());
            delete page;
            page = counted;
        }
        if (invertInShading && page != nullptr)
            for (LONG y = 0; y < page->Height(); ++y)
                for (LONG x = 0; x < page->Width(); ++x)
                    page->SetByte(x, y, static_cast<BYTE>(0xFF - page->GetByte(x, y)));
        return TestMakerDriver::FLTShadingEntry(page, block, shading);
    }
    CImageInfo* FLTDeleteHole(CImageInfo* page, const ForwardTagsC& block,
                              CFilterParams* list) override {
        holeBits = block.m_Param.ScannerState2 & 0x30;
        return TestMakerDriver::FLTDeleteHole(page, block, list);
    }
    // The size detection notes the state it is asked with and, asked, keeps the page's left
    // half (the paper).
    CImageInfo* FLTAutoSize(CImageInfo* page, ForwardTagsC& block, DWORD) override {
        sizeAsked.push_back(block.IsAutoSize());
        if (page == nullptr || !block.IsAutoSize())
            return page;
        auto* cut =
            new CImageInfo(page->Width() / 2, page->Height(), page->Bps(), page->Spp(), LINE_ORDER);
        for (LONG y = 0; y < cut->Height(); ++y)
            for (LONG x = 0; x < cut->Width(); ++x)
                cut->SetByte(x, y, page->GetByte(x, y));
        cut->SetResolution(page->XResolution(), page->YResolution());
        block.m_Param.AddScaleWidth = cut->Width();
        block.m_Param.AddScaleLength = cut->Height();
        delete page;
        return cut;
    }
    std::vector<bool> sizeAsked;
    LONG JudgeBlankImage(CImageInfo* image, LONG threshold) override {
        LONG dots = 0;
        for (LONG y = 0; y < image->Height(); ++y)
            for (LONG x = 0; x < image->Width(); ++x)
                dots += image->GetByte(x, y) < 128 ? 1 : 0;
        judged.push_back({image->Width(), image->Height(), dots, threshold});
        return dots < threshold ? 1 : 0;
    }
    // The driver judges blank pages itself: each sheet fed is read from the scanner, READs of
    // 48 bytes, the last one short.
    bool IsDriverBlankSkip() override { return judgesItself; }
    void PaperCheckAndScanAhead(LONG) override {
        sheet = sheets.at(sheetsFed++);
        sent = 0;
    }
    TranStatus ReadTransferByteCalc(DWORD, LONG, BYTE, BYTE, LONG, LONG) override {
        return TranStatus{3, GreyPageWidth, static_cast<DWORD>(3 * GreyPageWidth)};
    }
    LONG ReadImage(BYTE* buffer, LONG length, LONG* error) override {
        const size_t now = std::min(sheet.size() - sent, static_cast<size_t>(length));
        std::copy_n(sheet.begin() + static_cast<std::ptrdiff_t>(sent), now, buffer);
        sent += now;
        if (now == static_cast<size_t>(length) && sent < sheet.size())
            return 0;
        m_Commands.m_lResidualByteCount = static_cast<LONG>(length - static_cast<LONG>(now));
        *error = PIX_ERR_SHORT_TRANSFER;
        return 1;
    }
    void CheckPanelStop(LONG) override {}
    // Holds `bytes` as the raw page of the front buffer.
    PageImageBuffer& Hold(const std::vector<BYTE>& bytes) {
        PageImageBuffer& buffer = m_ScanSupport.m_pPageFrontImageBuffer;
        buffer.Buffer().Write(bytes.data(), static_cast<DWORD>(bytes.size()), true);
        buffer.SetLineBytes(GreyPageWidth);
        buffer.SetPagePresent(true);
        return buffer;
    }
    static std::vector<BYTE> Raw(PageImageBuffer& buffer) {
        std::vector<BYTE> bytes(buffer.Buffer().GetSize());
        buffer.Buffer().SetPointer(0, nullptr, FILE_BEGIN);
        if (!bytes.empty())
            buffer.Buffer().Read(bytes.data(), static_cast<DWORD>(bytes.size()));
        return bytes;
    }
    static std::vector<BYTE> Pixels(const CImageInfo& image) {
        std::vector<BYTE> bytes;
        for (LONG y = 0; y < image.Height(); ++y)
            for (LONG x = 0; x < image.Width(); ++x)
                bytes.push_back(image.GetByte(x, y));
        return bytes;
    }

    struct Judgement {
        LONG width, height, dots, threshold;
        bool operator==(const Judgement&) const = default;
    };
    int fills = 0;
    bool modelFill = true;  // else the common driver's fill
    bool judgesItself = false;
    std::vector<std::vector<BYTE>> sheets;
    size_t sheetsFed = 0;
    std::vector<BYTE> sheet;
    size_t sent = 0;
    bool invertInShading = false;
    ShadingData* shadingGiven = nullptr;
    DWORD holeBits = 0xFFFF;  // not seen
    std::vector<Judgement> judged;
};

std::string ReadWholeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

class BufferedPageFilter : public MakerDriverTest {
protected:
    // The page filter's steps bind the image libraries (the punch-hole removal its own).
    void SetUp() override {
        MakerDriverTest::SetUp();
        for (const char* library : {"qorip.dll", "Vantrel.dll"})
            InstallShared(library, library);
        CountedHeldPage::ResetCount();
    }
    FilteringDriver& Started() {
        auto made = std::make_unique<FilteringDriver>();
        FilteringDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.m_ScanSupport.m_bQor_Front = true;
        started.ScanType.SetLong(0, 3);
        started.TagBlankSkip.SetLong(0, 1);
        return started;
    }
    void TearDown() override {
        SetDriverLogSwitches(0, 0, false);
        if (driver != nullptr)
            driver->ApplicationClose();
        MakerDriverTest::TearDown();
    }
    static ForwardTagsC GreySettings() {
        ForwardTagsC settings;
        FillGreyPage(settings.m_Param);
        return settings;
    }
};

TEST_F(BufferedPageFilter, TheHeldPageBecomesItsFilteredImageInOneFilterJob) {
    FilteringDriver& maker = Started();
    maker.invertInShading = true;
    PageImageBuffer& buffer = maker.Hold(GreyPage(4));
    ForwardTagsC settings = GreySettings();
    DriverLogCapture log;
    maker.FilterBufferedPage(&buffer, settings);
    ASSERT_TRUE(buffer.IsImageFiltered());
    ASSERT_NE(buffer.GetImage(), nullptr);
    const std::vector<BYTE> shaded = [] {
        std::vector<BYTE> bytes = GreyPage(4);
        for (BYTE& byte : bytes)
            byte = static_cast<BYTE>(0xFF - byte);
        return bytes;
    }();
    EXPECT_EQ(buffer.GetImage()->Width(), GreyPageWidth);
    EXPECT_EQ(buffer.GetImage()->Height(), GreyPageLines);
    EXPECT_EQ(FilteringDriver::Pixels(*buffer.GetImage()), shaded);
    // The buffer holds the shaded page, and the settings its line and sample size.
    EXPECT_EQ(FilteringDriver::Raw(buffer), shaded);
    EXPECT_EQ(settings.m_Param.TransferWidthSync, buffer.GetImage()->Sync());
    EXPECT_EQ(settings.m_Param.BitsPerSample, 8);
    EXPECT_EQ(maker.shadingGiven, &maker.m_ScanSupport.m_ShadingData);
    EXPECT_EQ(log.CountLinesWith("BeginFilterProcess("), 1);
    EXPECT_EQ(log.CountLinesWith("PageFilterProcess Start"), 1);
    EXPECT_TRUE(log.HasLine("EndFilterProcess"));
    EXPECT_EQ(maker.m_FilterJob.m_cfFilter[1], nullptr);
    // A page filtered once is not filtered again.
    CImageInfo* image = buffer.GetImage();
    maker.FilterBufferedPage(&buffer, settings);
    EXPECT_EQ(buffer.GetImage(), image);
    EXPECT_EQ(log.CountLinesWith("BeginFilterProcess("), 1);
    // The filtered page is the buffer's: it goes with the buffer's page.
    EXPECT_EQ(CountedHeldPage::Live(), 1);
    buffer.Clear();
    EXPECT_EQ(CountedHeldPage::Live(), 0);
}

struct HoleBitsCase {
    const char* title;
    DWORD given;  // the page settings' hole-removal bits
    DWORD seen;   // what the chain's punch-hole step sees
};

void PrintTo(const HoleBitsCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class HeldPageHoleBits : public BufferedPageFilter,
                         public ::testing::WithParamInterface<HoleBitsCase> {};

TEST_P(HeldPageHoleBits, RemainOnlyForThePageAlone) {
    const HoleBitsCase& test = GetParam();
    FilteringDriver& maker = Started();
    PageImageBuffer& buffer = maker.Hold(GreyPage(0));
    ForwardTagsC settings = GreySettings();
    settings.m_Param.ScannerState2 = test.given;
    maker.FilterBufferedPage(&buffer, settings);
    EXPECT_EQ(maker.holeBits, test.seen);
    EXPECT_EQ(settings.m_Param.ScannerState2, test.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Bits, HeldPageHoleBits,
    ::testing::Values(HoleBitsCase{"none", 0, 0},
                      HoleBitsCase{"hole removal with reference pages", 0x10, 0},
                      HoleBitsCase{"hole removal on the page alone", 0x30, 0x30}),
    tovex::test::TitleName());

struct FilterFailureCase {
    const char* title;
    void (*spoil)(FltParam&);
    LONG code;
};

void PrintTo(const FilterFailureCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class HeldPageFilterFailure : public BufferedPageFilter,
                              public ::testing::WithParamInterface<FilterFailureCase> {};

// The filter job ends, the buffer holds no image, and (under the leak checker) no page is left.
TEST_P(HeldPageFilterFailure, EndsTheFilterJobAndLeavesNoImage) {
    const FilterFailureCase& test = GetParam();
    FilteringDriver& maker = Started();
    PageImageBuffer& buffer = maker.Hold(GreyPage(4));
    ForwardTagsC settings = GreySettings();
    test.spoil(settings.m_Param);
    DriverLogCapture log;
    ExpectIsisFailure(test.code, [&] { maker.FilterBufferedPage(&buffer, settings); });
    EXPECT_TRUE(log.HasLine("EndFilterProcess"));
    EXPECT_EQ(maker.m_FilterJob.m_cfFilter[1], nullptr);
    EXPECT_FALSE(buffer.IsImageFiltered());
    EXPECT_EQ(buffer.GetImage(), nullptr);
    EXPECT_EQ(CountedHeldPage::Live(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HeldPageFilterFailure,
    ::testing::Values(FilterFailureCase{"a page of no line bytes",
                                        [](FltParam& block) { block.TransferWidthSync = 0; },
                                        PIX_ERR_PARAM},
                      FilterFailureCase{"a page the packing cannot take",
                                        [](FltParam& block) { block.AddScaleWidth = 0; },
                                        PIX_ERR_PARAM}),
    tovex::test::TitleName());

TEST_F(BufferedPageFilter, NoBufferIsASoftwareError) {
    FilteringDriver& maker = Started();
    ForwardTagsC settings = GreySettings();
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { maker.FilterBufferedPage(nullptr, settings); });
}

// ---------------------------------------------------------------------------------------------
// The blank test of a held page that is not filtered yet

struct HeldJudgementCase {
    const char* title;
    LONG square;  // the black square's side
    bool holes;   // TagDeleteHole on, blank skip mode 1
    LONG result;
    DWORD holeBits;  // what the punch-hole step sees
};

void PrintTo(const HeldJudgementCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class HeldPageJudgement : public BufferedPageFilter,
                          public ::testing::WithParamInterface<HeldJudgementCase> {};

// Level 1: a threshold of 25 dots; the 4-pixel square (16 dots) is blank, the 6-pixel one (36)
// is not.
TEST_P(HeldPageJudgement, FiltersThePageAndJudgesTheFilteredImage) {
    const HeldJudgementCase& test = GetParam();
    FilteringDriver& maker = Started();
    maker.BlankSkipSliceNew.SetLong(0, 1);
    ASSERT_EQ(maker.BlankSkipSliceNew.GetLong(0), 1);
    if (test.holes) {
        maker.TagDeleteHole.SetLong(0, 1);
        maker.TagBlankSkipMode.SetLong(0, 1);
        ASSERT_EQ(maker.TagDeleteHole.GetLong(0), 1);
        ASSERT_EQ(maker.TagBlankSkipMode.GetLong(0), 1);
    }
    const LONG slice = (maker.BlankSkipSlice.GetRational(0) * SDKRatC(1000)).ToLong();
    PageImageBuffer& buffer = maker.Hold(GreyPage(test.square));
    EXPECT_EQ(maker.WhitePaperSkip(), test.result);
    EXPECT_EQ(maker.fills, 1);
    const LONG dots = test.square * test.square;
    EXPECT_EQ(maker.judged,
              (std::vector<FilteringDriver::Judgement>{{GreyPageWidth, GreyPageLines, dots, 25}}));
    EXPECT_EQ(maker.holeBits, test.holeBits);
    EXPECT_TRUE(maker.m_Commands.m_ScannerState.IsSet(ScannerStateMask::BlankSkipProcDoneYes));
    if (test.result == 1) {
        // A blank page is dropped with its image.
        EXPECT_FALSE(buffer.IsPagePresent());
        EXPECT_EQ(buffer.GetImage(), nullptr);
        EXPECT_EQ(buffer.Buffer().GetSize(), 0u);
        return;
    }
    ASSERT_TRUE(buffer.IsPagePresent());
    ASSERT_NE(buffer.GetImage(), nullptr);
    EXPECT_EQ(FilteringDriver::Pixels(*buffer.GetImage()), GreyPage(test.square));
    const BlankCheckFields& check = buffer.BlankCheck();
    EXPECT_EQ(check.bOn, 1);
    EXPECT_EQ(check.lSliceThousandths, slice);
    EXPECT_EQ(check.lBinarisationLevel, 128);
    EXPECT_EQ(check.lDotThreshold, 25);
    EXPECT_EQ(check.bResult, 0);
    // Judged once: the next call judges nothing.
    EXPECT_EQ(maker.WhitePaperSkip(), 0);
    EXPECT_EQ(maker.judged.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HeldPageJudgement,
    ::testing::Values(HeldJudgementCase{"a page of few dots is blank", 4, false, 1, 0},
                      HeldJudgementCase{"a printed page is kept filtered", 6, false, 0, 0},
                      HeldJudgementCase{"holes removed on the page before the judgement", 6, true,
                                        0, 0x30}),
    tovex::test::TitleName());

struct HeldSizeCase {
    const char* title;
    LONG autoSize;
    bool sideKnown;
    LONG width;  // of the image judged and held
};

void PrintTo(const HeldSizeCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class HeldPageSize : public BufferedPageFilter,
                     public ::testing::WithParamInterface<HeldSizeCase> {};

// With automatic size a page held for the blank test is cut to its paper before it is judged,
// and stays cut; a side whose size is known already, or no automatic size, keeps the page whole.
TEST_P(HeldPageSize, IsCutToItsPaperBeforeItsJudgementWhenItsSizeIsWanted) {
    const HeldSizeCase& test = GetParam();
    FilteringDriver& maker = Started();
    maker.BlankSkipSliceNew.SetLong(0, 1);
    maker.TagAutoSize.SetLong(0, test.autoSize);
    ASSERT_EQ(maker.TagAutoSize.GetLong(0), test.autoSize);
    maker.m_Commands.m_SideScanArea[0].bSizeDetected = test.sideKnown;
    PageImageBuffer& buffer = maker.Hold(GreyPage(6));
    EXPECT_EQ(maker.WhitePaperSkip(), 0);
    const bool cut = test.width != GreyPageWidth;
    EXPECT_EQ(maker.sizeAsked, cut ? std::vector<bool>{true} : std::vector<bool>{});
    ASSERT_EQ(maker.judged.size(), 1u);
    EXPECT_EQ(maker.judged[0].width, test.width);
    ASSERT_NE(buffer.GetImage(), nullptr);
    EXPECT_EQ(buffer.GetImage()->Width(), test.width);
    EXPECT_TRUE(buffer.IsImageFiltered());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HeldPageSize,
    ::testing::Values(HeldSizeCase{"automatic size", 1, false, GreyPageWidth / 2},
                      HeldSizeCase{"the side's size known", 1, true, GreyPageWidth},
                      HeldSizeCase{"no automatic size", 0, false, GreyPageWidth}),
    tovex::test::TitleName());

TEST_F(BufferedPageFilter, ADriverWithoutTheModelsPageParametersCannotJudgeAHeldPage) {
    FilteringDriver& maker = Started();
    maker.modelFill = false;
    maker.BlankSkipSliceNew.SetLong(0, 50);
    ASSERT_EQ(maker.BlankSkipSliceNew.GetLong(0), 50);
    PageImageBuffer& buffer = maker.Hold(GreyPage(0));
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { maker.WhitePaperSkip(); });
    EXPECT_EQ(maker.fills, 1);
    EXPECT_EQ(buffer.GetImage(), nullptr);
    EXPECT_TRUE(maker.judged.empty());
}

// Three sheets of few dots and a printed one: each is read into the page buffers, filtered and
// judged; the blank ones go with their filtered images, the printed one stays held.
TEST_F(BufferedPageFilter, TheDriversOwnJudgementDropsBlankSheetsUntilAPrintedOneIsHeld) {
    FilteringDriver& maker = Started();
    maker.m_ScanSupport.m_bBackSide = false;
    maker.m_Commands.m_MaxTransferBytes = 65536;
    maker.judgesItself = true;
    maker.BlankSkipSliceNew.SetLong(0, 1);
    ASSERT_NE(maker.TagReadPage.GetLong(0) & 4, 0);
    maker.sheets = {GreyPage(4), GreyPage(0), GreyPage(4), GreyPage(6)};
    DriverLogCapture log;
    maker.BlankSkipFunction(3, nullptr);
    EXPECT_EQ(maker.sheetsFed, 4u);
    std::vector<LONG> dots;
    for (const FilteringDriver::Judgement& judgement : maker.judged)
        dots.push_back(judgement.dots);
    EXPECT_EQ(dots, (std::vector<LONG>{16, 0, 16, 36}));
    EXPECT_EQ(log.CountLinesWith("WhitePaperSkip return blank page"), 3);
    EXPECT_EQ(log.CountLinesWith("WhitePaperSkip return not blank page"), 1);
    PageImageBuffer& front = maker.m_ScanSupport.m_pPageFrontImageBuffer;
    ASSERT_TRUE(front.IsPagePresent());
    ASSERT_NE(front.GetImage(), nullptr);
    EXPECT_EQ(FilteringDriver::Pixels(*front.GetImage()), GreyPage(6));
    EXPECT_EQ(FilteringDriver::Raw(front), GreyPage(6));
    EXPECT_EQ(CountedHeldPage::Live(), 1);
    EXPECT_FALSE(maker.m_ScanFlow.m_bLastPageBlank);
}

// ---------------------------------------------------------------------------------------------
// The dumps of the held page

TEST_F(BufferedPageFilter, TheWriteImageSwitchDumpsTheHeldPageBeforeAndAfterItsJudgement) {
    FilteringDriver& maker = Started();
    maker.BlankSkipSliceNew.SetLong(0, 1);
    char folder[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    const std::string filterDump = std::string(folder) + "filterproc.bmp";
    const std::string blankDump = std::string(folder) + "blankskip.bmp";
    DeleteFileA(filterDump.c_str());
    DeleteFileA(blankDump.c_str());
    // Off: nothing is written.
    maker.Hold(GreyPage(6));
    maker.WhitePaperSkip();
    EXPECT_EQ(GetFileAttributesA(filterDump.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(blankDump.c_str()), INVALID_FILE_ATTRIBUTES);
    maker.m_ScanSupport.m_pPageFrontImageBuffer.Clear();
    // On: an older dump of the name is replaced by the page as a bitmap.
    WriteWholeFile(blankDump, "older");
    SetDriverLogSwitches(0, 0, true);
    maker.Hold(GreyPage(6));
    maker.WhitePaperSkip();
    for (const std::string& dump : {filterDump, blankDump}) {
        const std::string bytes = ReadWholeFile(dump);
        // Headers, a 256-colour table and 8 lines of 16 bytes.
        EXPECT_EQ(bytes.size(), size_t{14 + 40 + 1024 + GreyPageLines * GreyPageWidth}) << dump;
        EXPECT_EQ(bytes.substr(0, 2), "BM") << dump;
        DeleteFileA(dump.c_str());
    }
}

}  // namespace
