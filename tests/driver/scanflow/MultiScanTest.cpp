// Multi-scan on a started driver whose re-scans are recorded and whose re-scanned page is a small
// grey page the real page filter filters: which entries of a list get an image of their own, the
// list freed, kept or handed on as the image-data message that owns it, the bar-code settings of
// setscan.ini checked before use, the page buffer's memory, and a failing re-scan. The punch-hole
// re-processing: the reference pages of a hole-removal entry by side and dither, their dumps, the
// side flag after a failure, and the holes of a page removed before its blank test.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/params/KeyedIntListC.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/wrappers/CFilterImageHolder.h"
#include "interface/IsisTagNumbers.h"
#include "logs/DriverLogSwitches.h"
#include "runtime/ModuleBaseName.h"
#include "scanflow/ImageDataMessage.h"
#include "settings/profile/SetupProfileC.h"
#include "support/LiveCount.h"
#include "support/ParameterNames.h"

namespace multi_scan_test {

using tovex::test::LiveCount;

constexpr LONG PageWidth = 16;
constexpr LONG PageLines = 8;
constexpr LONG BarcodeTag = 0x069B;
constexpr DWORD Megabyte = 1048576;

struct CountedList : CFilterParams, LiveCount<CountedList> {};

// The test model with its two halftones, so that error diffusion can be chosen.
std::vector<SDKCapabilityPair> HalftoneModel() {
    static const char* const none = "None";
    static const char* const diffusion = "Error Diffusion";
    return TestModel({{1050 | CapabilityText, reinterpret_cast<LONG_PTR>(none)},
                      {1051 | CapabilityText, reinterpret_cast<LONG_PTR>(diffusion)}});
}

// The block of a grey page of PageWidth x PageLines at 100 dpi that asks nothing of the filter
// steps but packing.
void FillGreyPage(FltParam& block) {
    block = FltParam{};
    block.ScanPageWidth = block.Width = block.TrueWidth = block.AddScaleWidth = PageWidth;
    block.ScanPageLength = block.Length = block.TrueLength = block.AddScaleLength = PageLines;
    block.BitsPerSample = block.TrueBitsPerSample = 8;
    block.SamplesPerPixel = block.TrueSamplesPerPixel = 1;
    block.Photo = 1;
    block.Planar = 1;
    block.Comp = 1;
    block.TransferWidthSync = PageWidth;
    block.XRes = {100, 1};
    block.YRes = {100, 1};
    block.ImageWidthRatio = {1, 1};
    block.ImageLengthRatio = {1, 1};
    block.ScannerState = 0x7000000;  // no shading, gamma or edge step
}

// An entry's request at a resolution of its own, 8-bit grey, brightness 100, drop-out colour 0.
FilterPageRequest EntryRequest(LONG resolution) {
    FilterPageRequest request;
    request.lWords.fill(-1);
    request.Word(FilterPageRequest::BitsWord) = 8;
    request.Word(FilterPageRequest::SamplesWord) = 1;
    request.Word(FilterPageRequest::XResolutionWord) = resolution;
    request.Word(FilterPageRequest::YResolutionWord) = resolution;
    request.Word(FilterPageRequest::BrightnessWord) = 100;
    request.Word(FilterPageRequest::DropOutColorWord) = 0;
    return request;
}

// The re-scan is recorded with the bar-code mode it ran in; the re-scanned page is grey, every
// byte 0x40; the block fill is the grey page's; the hole-removal re-processing of the list's
// entries is recorded and leaves a page in each buffer.
class MultiScanDriver : public TestMakerDriver {
public:
    MultiScanDriver() : TestMakerDriver(HalftoneModel()) {}

    bool IsScanWindowSmaller(bool) override { return holesInFilter; }
    void ReScanExecute(const FilterPageRequest* condition, LONG, PageImageBuffer*, LONG) override {
        reScans.push_back(condition != nullptr ? *condition : FilterPageRequest{});
        barcodeModes.push_back(m_ScanFlow.m_bBarcodeMode.load());
        angles.push_back(GetRotationAngle(true));
    }
    void ImageDataReceive(const FilterPageRequest*, CFilterParams*, PageImageBuffer* buffer,
                          LONG resolution, BYTE, BYTE, LONG, LONG, LONG) override {
        limits.push_back(buffer->GetMemoryLimit());
        received.push_back(resolution);
        if (receiveError != 0 && receiveError != PIX_ERR_ENDZONE)
            throw receiveError;
        const std::vector<BYTE> page(static_cast<size_t>(PageWidth * PageLines), 0x40);
        buffer->Buffer().Write(page.data(), static_cast<DWORD>(page.size()), true);
        buffer->SetLineBytes(PageWidth);
        buffer->SetPagePresent(true);
        // The page's end comes with its last block.
        if (receiveError == PIX_ERR_ENDZONE)
            throw receiveError;
    }
    void FillImageTerritory(FltParam& block, BYTE, LONG, BYTE, LONG, LONG) override {
        FillGreyPage(block);
        if (removesHoles)
            block.ScannerState2 |= 0x10;
    }
    bool ReScanDeleteHole(KeyedIntListC&, CFilterParams*) override {
        ++holeRuns;
        m_ScanSupport.m_pPageFrontImageBuffer.SetImage(new CImageInfo(8, 4, 1, 1, LINE_ORDER));
        m_ScanSupport.m_pPageBackImageBuffer.SetImage(new CImageInfo(8, 4, 1, 1, LINE_ORDER));
        m_ScanSupport.m_pPageBackImageBuffer.SetPagePresent(true);
        return true;
    }
    // The messages of the scan queue, oldest first.
    std::vector<std::unique_ptr<SDKMsgC>> Queued() {
        std::vector<std::unique_ptr<SDKMsgC>> messages;
        while (!ScanQueue().IsEmpty())
            messages.emplace_back(ScanQueue().GetBuffer(1, nullptr, 0));
        return messages;
    }

    bool holesInFilter = true;
    bool removesHoles = false;  // the model's block asks for hole removal
    LONG receiveError = 0;
    int holeRuns = 0;
    std::vector<FilterPageRequest> reScans;
    std::vector<bool> barcodeModes;
    std::vector<LONG> angles;  // the rotation angle during each re-scan
    std::vector<DWORD> limits;
    std::vector<LONG> received;
};

class MultiScan : public MakerDriverTest {
protected:
    void SetUp() override {
        MakerDriverTest::SetUp();
        // The image libraries of the page filter, the hole remover's among them.
        for (const char* library : {"qorip.dll", "Vantrel.dll"})
            InstallShared(library, library);
    }
    MultiScanDriver& Started() {
        auto made = std::make_unique<MultiScanDriver>();
        MultiScanDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.m_ScanSupport.m_bQor_Front = true;
        return started;
    }
    void TearDown() override {
        if (driver != nullptr)
            static_cast<MultiScanDriver&>(*driver).ApplicationClose();
        MakerDriverTest::TearDown();
    }
};

// ---------------------------------------------------------------------------------------------
// Which entries get an image, and where the list goes

enum class ListEnd { Freed, Kept, Handed };

struct ListCase {
    const char* title;
    bool holesInFilter;
    std::vector<LONG> entries;  // one tag an entry, each at its own resolution (100, 200, ...)
    bool spread;
    bool keepList;
    std::vector<LONG> reScanned;  // the resolutions re-scanned
    int holeRuns;
    ListEnd end;
};

void PrintTo(const ListCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class MultiScanList : public MultiScan, public ::testing::WithParamInterface<ListCase> {};

TEST_P(MultiScanList, ScansTheEntriesThatNeedAnImageAndHandsTheListOn) {
    const ListCase& test = GetParam();
    MultiScanDriver& maker = Started();
    maker.holesInFilter = test.holesInFilter;
    maker.TagSpreadSize.SetLong(0, test.spread ? 1 : 0);
    ASSERT_EQ(maker.TagSpreadSize.GetLong(0) != 0, test.spread);
    CountedList::ResetCount();
    auto* list = new CountedList;
    LONG resolution = 0;
    for (const LONG tag : test.entries)
        list->AddRequest(EntryRequest(resolution += 100), tag);
    ASSERT_EQ(list->GetCount(), static_cast<LONG>(test.entries.size()));
    CFilterParams* given = list;
    DriverLogCapture log;

    const bool handed = maker.MultiScanMain(&given, test.keepList);

    std::vector<LONG> reScanned;
    for (const FilterPageRequest& condition : maker.reScans)
        reScanned.push_back(condition.Word(FilterPageRequest::XResolutionWord));
    EXPECT_EQ(reScanned, test.reScanned);
    EXPECT_EQ(maker.holeRuns, test.holeRuns);
    EXPECT_EQ(handed, test.end == ListEnd::Handed);
    EXPECT_EQ(maker.m_Commands.m_ScannerState.IsSet(ScannerStateMask::MultiScanProcDoneYes),
              test.end == ListEnd::Handed);
    std::vector<std::unique_ptr<SDKMsgC>> queued = maker.Queued();
    switch (test.end) {
        case ListEnd::Freed:
            EXPECT_EQ(given, nullptr);
            EXPECT_EQ(CountedList::Live(), 0);
            EXPECT_TRUE(queued.empty());
            break;
        case ListEnd::Kept:
            EXPECT_EQ(given, list);
            EXPECT_EQ(CountedList::Live(), 1);
            EXPECT_TRUE(queued.empty());
            delete list;
            break;
        case ListEnd::Handed: {
            EXPECT_EQ(given, nullptr);
            ASSERT_EQ(queued.size(), 1u);
            auto* message = dynamic_cast<ImageDataMessageC*>(queued[0].get());
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->GetTag(), IsisTag::DriverImageData);
            EXPECT_EQ(message->GetValue(), reinterpret_cast<LONG_PTR>(list));
            // Each entry re-scanned holds the filtered page as its front image.
            for (LONG n = 0; n < list->GetCount(); ++n) {
                const bool scanned = std::find(test.reScanned.begin(), test.reScanned.end(),
                                               100 * (n + 1)) != test.reScanned.end();
                const CImageInfo* image = list->GetPageAt(n, 0);
                if (!scanned && test.holeRuns == 0) {
                    EXPECT_EQ(image, nullptr) << n;
                    continue;
                }
                ASSERT_NE(image, nullptr) << n;
                if (scanned) {
                    EXPECT_EQ(image->Width(), PageWidth);
                    EXPECT_EQ(image->Height(), PageLines);
                    EXPECT_EQ(image->GetByte(3, 5), 0x40);
                }
            }
            queued.clear();
            EXPECT_EQ(CountedList::Live(), 0);
            break;
        }
    }
    EXPECT_EQ(maker.m_ScanSupport.m_pPageFrontImageBuffer.GetImage(), nullptr);
    EXPECT_FALSE(maker.m_ScanFlow.m_bBarcodeMode.load());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MultiScanList,
    ::testing::Values(
        ListCase{"only a hole-removal entry, holes removed by the filter",
                 true,
                 {IsisTag::TagDeleteHole},
                 false,
                 false,
                 {},
                 0,
                 ListEnd::Freed},
        ListCase{"only a hole-removal entry with spread pages",
                 true,
                 {IsisTag::TagDeleteHole},
                 true,
                 false,
                 {},
                 0,
                 ListEnd::Kept},
        ListCase{
            "one entry of its own", true, {BarcodeTag}, false, false, {100}, 0, ListEnd::Handed},
        ListCase{"a hole-removal entry before an entry of its own",
                 true,
                 {IsisTag::TagDeleteHole, BarcodeTag},
                 false,
                 false,
                 {200},
                 0,
                 ListEnd::Handed},
        ListCase{"keep-list keeps a list that got its image",
                 true,
                 {BarcodeTag},
                 false,
                 true,
                 {100},
                 0,
                 ListEnd::Kept},
        ListCase{"automatic size and direction entries get no image of their own",
                 true,
                 {IsisTag::TagAutoSize, IsisTag::RecognizeDirection},
                 false,
                 false,
                 {},
                 0,
                 ListEnd::Kept},
        ListCase{"a hole-removal entry the filter cannot serve",
                 false,
                 {IsisTag::TagDeleteHole},
                 false,
                 false,
                 {},
                 1,
                 ListEnd::Handed},
        ListCase{"a hole-removal entry with spread pages is left to the spread pages",
                 false,
                 {IsisTag::TagDeleteHole, BarcodeTag},
                 true,
                 false,
                 {200},
                 0,
                 ListEnd::Handed}),
    tovex::test::TitleName());

// An entry that holds its front image already is not scanned again.
TEST_F(MultiScan, AnEntryWithItsImageIsNotScannedAgain) {
    MultiScanDriver& maker = Started();
    CFilterParams list;
    list.AddRequest(EntryRequest(100), BarcodeTag);
    list.SetPages(0, new CImageInfo(4, 4, 8, 1, LINE_ORDER), nullptr);
    CFilterParams* given = &list;
    EXPECT_FALSE(maker.MultiScanMain(&given, false));
    EXPECT_TRUE(maker.reScans.empty());
    EXPECT_EQ(given, &list);
    EXPECT_TRUE(maker.Queued().empty());
}

// ---------------------------------------------------------------------------------------------
// The bar-code settings of setscan.ini

struct BarcodeCase {
    const char* title;
    std::vector<std::pair<const char*, const char*>> keys;  // [Options]
    LONG brightness;
    LONG resolution;
    LONG dropOut;
    bool refused;  // a "out of range" line is logged
};

void PrintTo(const BarcodeCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class BarcodeSettings : public MultiScan, public ::testing::WithParamInterface<BarcodeCase> {};

// The entry asks for 200 dpi, brightness 100 and drop-out colour 0; the settings replace what
// is in its range and leave the rest.
TEST_P(BarcodeSettings, AreCheckedBeforeTheReScan) {
    const BarcodeCase& test = GetParam();
    MultiScanDriver& maker = Started();
    for (const auto& [key, value] : test.keys)
        ASSERT_TRUE(SetupProfile().WriteSetupProfileString("Options", key, value));
    // The page turned half round.
    maker.QorScanOrientation.SetLong(0, 3);
    ASSERT_EQ(maker.GetRotationAngle(true), 180);
    CFilterParams* list = new CFilterParams;
    list->AddRequest(EntryRequest(200), BarcodeTag);
    DriverLogCapture log;
    ASSERT_TRUE(maker.MultiScanMain(&list, false));
    ASSERT_EQ(maker.reScans.size(), 1u);
    const FilterPageRequest& condition = maker.reScans[0];
    EXPECT_EQ(condition.Word(FilterPageRequest::BrightnessWord), test.brightness);
    EXPECT_EQ(condition.Word(FilterPageRequest::XResolutionWord), test.resolution);
    EXPECT_EQ(condition.Word(FilterPageRequest::YResolutionWord), test.resolution);
    EXPECT_EQ(condition.Word(FilterPageRequest::DropOutColorWord), test.dropOut);
    EXPECT_EQ(maker.received, (std::vector<LONG>{test.resolution}));
    EXPECT_EQ(log.CountLinesWith("is out of range; the entry's own value is kept") > 0,
              test.refused);
    // The re-scan ran in bar-code mode, its image not turned; the mode ends with the entry.
    EXPECT_EQ(maker.barcodeModes, (std::vector<bool>{true}));
    EXPECT_EQ(maker.angles, (std::vector<LONG>{0}));
    EXPECT_EQ(maker.GetRotationAngle(true), 180);
    EXPECT_FALSE(maker.m_ScanFlow.m_bBarcodeMode.load());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BarcodeSettings,
    ::testing::Values(
        BarcodeCase{"none given: the entry's own", {}, 100, 200, 0, false},
        BarcodeCase{
            "every one in its range",
            {{"BarcodeBrightness", "255"}, {"BarcodeResolution", "300"}, {"BarcodeDropOut", "2"}},
            255,
            300,
            3,
            false},
        BarcodeCase{"resolution 0", {{"BarcodeResolution", "0"}}, 100, 200, 0, true},
        BarcodeCase{"a resolution the scanner does not offer",
                    {{"BarcodeResolution", "1200"}},
                    100,
                    200,
                    0,
                    true},
        BarcodeCase{"brightness 0", {{"BarcodeBrightness", "0"}}, 100, 200, 0, true},
        BarcodeCase{"brightness 256", {{"BarcodeBrightness", "256"}}, 100, 200, 0, true},
        BarcodeCase{
            "a drop-out colour that is no colour", {{"BarcodeDropOut", "9"}}, 100, 200, 0, true},
        BarcodeCase{"a hue of 360 leaves the colour",
                    {{"BarcodeDropOutHue", "360"}, {"BarcodeBrightness", "1"}},
                    1,
                    200,
                    0,
                    true}),
    tovex::test::TitleName());

// ---------------------------------------------------------------------------------------------
// The page buffer and a failing re-scan

TEST_F(MultiScan, TheEntrysBufferTakesBufferSizeAndANegativeSizeIsTheDefault) {
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    for (const auto& [setting, limit] :
         {std::pair{"2", 2 * Megabyte}, std::pair{"-5", 64 * Megabyte}}) {
        SCOPED_TRACE(setting);
        MultiScanDriver& maker = Started();
        ASSERT_TRUE(SetupProfile().WriteSetupProfileString(section, "BufferSize", setting));
        CFilterParams* list = new CFilterParams;
        list->AddRequest(EntryRequest(100), BarcodeTag);
        ASSERT_TRUE(maker.MultiScanMain(&list, false));
        EXPECT_EQ(maker.limits, (std::vector<DWORD>{limit}));
        maker.ApplicationClose();
        driver.reset();
    }
}

// The page's end with its last block is no error; any other error of the receive passes out
// after its line, the entry without an image, the list with the caller and nothing queued.
TEST_F(MultiScan, AFailingReceivePassesOutAndTheEndOfThePageDoesNot) {
    for (const LONG error :
         {static_cast<LONG>(PIX_ERR_ENDZONE), static_cast<LONG>(PIX_ERR_NOMEM)}) {
        SCOPED_TRACE(error);
        MultiScanDriver& maker = Started();
        maker.receiveError = error;
        CountedList::ResetCount();
        auto* list = new CountedList;
        list->AddRequest(EntryRequest(100), BarcodeTag);
        CFilterParams* given = list;
        DriverLogCapture log;
        if (error == PIX_ERR_ENDZONE) {
            EXPECT_TRUE(maker.MultiScanMain(&given, false));
            EXPECT_EQ(given, nullptr);
            EXPECT_EQ(maker.Queued().size(), 1u);
        } else {
            ExpectIsisFailure(error, [&] { maker.MultiScanMain(&given, false); });
            EXPECT_TRUE(log.HasLine("MultiScan(152) : throw -4500"));
            EXPECT_TRUE(log.HasLine("MultiScan(185) : throw -4500"));
            EXPECT_EQ(given, list);
            EXPECT_EQ(list->GetPageAt(0, 0), nullptr);
            EXPECT_TRUE(maker.Queued().empty());
            EXPECT_FALSE(
                maker.m_Commands.m_ScannerState.IsSet(ScannerStateMask::MultiScanProcDoneYes));
            delete list;
        }
        EXPECT_EQ(CountedList::Live(), 0);
        EXPECT_FALSE(maker.m_ScanFlow.m_bBarcodeMode.load());
        maker.ApplicationClose();
        driver.reset();
    }
}

// A prescan page's list holds the hole-removal entry of the side's block. Where the page filter
// removes the holes the multi-scan frees it and the pointer is null; else the entry gets its
// reference pages and the list stays with the caller.
TEST_F(MultiScan, APrescanPagesListHoldsTheHoleRemovalEntry) {
    for (const bool holesInFilter : {true, false}) {
        SCOPED_TRACE(holesInFilter);
        MultiScanDriver& maker = Started();
        maker.removesHoles = true;
        maker.holesInFilter = holesInFilter;
        CFilterParams* list = nullptr;
        maker.PrescanDeleteHole(&list);
        EXPECT_TRUE(maker.reScans.empty());
        if (holesInFilter) {
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(maker.holeRuns, 0);
        } else {
            ASSERT_NE(list, nullptr);
            std::unique_ptr<CFilterParams> kept(list);
            ASSERT_EQ(kept->GetCount(), 1);
            EXPECT_TRUE(kept->EntryServes(0, IsisTag::TagDeleteHole));
            EXPECT_EQ(maker.holeRuns, 1);
            EXPECT_NE(kept->GetPageAt(0, 0), nullptr);
            EXPECT_NE(kept->GetPageAt(0, 1), nullptr);
            EXPECT_TRUE(maker.Queued().empty());
        }
        maker.ApplicationClose();
        driver.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// The image-data message

// It passes as a long tag message of 2159 whose value is the list; it owns the list until a
// stage takes it out; it is never copied; a plain message of the tag hands out its value.
TEST(ImageDataMessage, OwnsItsListUntilAStageTakesItOut) {
    CountedList::ResetCount();
    auto* carried = new CountedList;
    { ImageDataMessageC unconsumed(carried); }
    EXPECT_EQ(CountedList::Live(), 0);

    auto* taken = new CountedList;
    auto message = std::make_unique<ImageDataMessageC>(taken);
    EXPECT_EQ(message->GetType(), SDK_MSG_TAG_LONG);
    EXPECT_EQ(message->GetTag(), 2159);
    EXPECT_EQ(message->Copy(), nullptr);
    std::unique_ptr<CFilterParams> out(ImageDataMessageC::TakeListFrom(*message));
    EXPECT_EQ(out.get(), taken);
    EXPECT_EQ(message->GetValue(), 0);
    message.reset();
    EXPECT_EQ(CountedList::Live(), 1);
    out.reset();

    CFilterParams plainList;
    SDKMsgTagLongC plain(IsisTag::DriverImageData, reinterpret_cast<LONG_PTR>(&plainList));
    EXPECT_EQ(ImageDataMessageC::TakeListFrom(plain), &plainList);
}

// ---------------------------------------------------------------------------------------------
// The punch-hole reference pages

// The pages are read and filtered as recorded: a read notes the side flag and the request's
// resolution; a filter notes its buffer, leaves a grey page in it, or throws when told to.
class HoleDriver : public TestMakerDriver {
public:
    HoleDriver() : TestMakerDriver(HalftoneModel()) {}

    bool SpreadSizeReadPages(LONG type, const FilterPageRequest* request, CFilterParams*) override {
        reads.push_back(std::string(m_ScanSupport.m_bQor_Front ? "front " : "back ") +
                        std::to_string(type) + " " +
                        std::to_string(request->Word(FilterPageRequest::XResolutionWord)) + " " +
                        std::to_string(request->Word(FilterPageRequest::BitsWord)));
        return !declines;
    }
    void SpreadSizeFilterPage(LONG mode, const FilterPageRequest*, PageImageBuffer* buffer,
                              CFilterParams*) override {
        if (++filtersRun == failingFilter)
            throw static_cast<LONG>(PIX_ERR_NOMEM);
        filtered.push_back(
            std::string(buffer == &m_ScanSupport.m_pPageFrontImageBuffer ? "front " : "back ") +
            std::to_string(mode));
        buffer->SetImage(new CImageInfo(PageWidth, PageLines, 8, 1, LINE_ORDER));
        buffer->SetImageFiltered(true);
    }

    bool declines = false;
    int failingFilter = 0;
    int filtersRun = 0;
    std::vector<std::string> reads;
    std::vector<std::string> filtered;
};

struct HoleCase {
    const char* title;
    bool deleteHole;
    bool front;  // the side flag
    bool diffusion;
    bool textModeTwo;
    bool declines;
    int failingFilter;
    bool result;
    std::vector<std::string> reads;  // "<side> <kind> <X resolution> <bits>", %d the scan's
    std::vector<std::string> filtered;
    std::vector<const char*> dumps;
};

void PrintTo(const HoleCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class HoleReprocessing : public MakerDriverTest, public ::testing::WithParamInterface<HoleCase> {
protected:
    void TearDown() override {
        if (driver != nullptr)
            static_cast<HoleDriver&>(*driver).ApplicationClose();
        MakerDriverTest::TearDown();
    }
};

TEST_P(HoleReprocessing, MakesTheReferencePagesOfTheSideAndKeepsTheSideFlag) {
    const HoleCase& test = GetParam();
    auto made = std::make_unique<HoleDriver>();
    HoleDriver& maker = *made;
    driver = std::move(made);
    maker.ApplicationOpen();
    maker.ApplicationStart();
    maker.TagDeleteHole.SetLong(0, test.deleteHole ? 1 : 0);
    ASSERT_EQ(maker.TagDeleteHole.GetLong(0) != 0, test.deleteHole);
    if (test.diffusion) {
        maker.Dither.SetAscii("Error Diffusion");
        ASSERT_STREQ(maker.Dither.GetAscii(), "Error Diffusion");
    }
    if (test.textModeTwo) {
        // Text enhancement is a bitonal image's, its second mode the fast one's.
        maker.m_Caps.m_bHiSpeedTextEnhance = true;
        maker.Mode.SetLong(0, 0x101);
        maker.FilterTextEnhancedEx.SetLong(0, 1);
        maker.FilterTextEnhancedMode.SetLong(0, 2);
        ASSERT_EQ(maker.FilterTextEnhancedMode.GetLong(0), 2);
    }
    maker.declines = test.declines;
    maker.failingFilter = test.failingFilter;
    maker.m_ScanSupport.m_bQor_Front = test.front;
    const std::string scan = std::to_string(maker.XResolution.GetRational(0).ToLong());
    char folder[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    const std::vector<const char*> names{"DeleteHoleAppBack.bmp", "DeleteHoleAppFront.bmp"};
    for (const char* name : names)
        DeleteFileA((std::string(folder) + name).c_str());
    CFilterParams list;
    KeyedIntListC* entry = list.AddRequest(OneBitPageRequest(100), IsisTag::TagDeleteHole);
    ASSERT_NE(entry, nullptr);
    DriverLogCapture log;
    // The log on, as the capture has it, and the dumps.
    SetDriverLogSwitches(1, 0, true);

    bool result = false;
    LONG thrown = 0;
    try {
        result = maker.ReScanDeleteHole(*entry, &list);
    } catch (LONG code) {
        thrown = code;
    }
    SetDriverLogSwitches(1, 0, false);

    EXPECT_EQ(thrown, test.failingFilter != 0 ? PIX_ERR_NOMEM : 0);
    EXPECT_EQ(log.HasLine("DeleteHole(100) : throw -4500"), test.failingFilter != 0);
    EXPECT_EQ(result, test.result);
    std::vector<std::string> reads;
    for (std::string read : test.reads) {
        if (const auto at = read.find("%d"); at != std::string::npos)
            read.replace(at, 2, scan);
        reads.push_back(read);
    }
    EXPECT_EQ(maker.reads, reads);
    EXPECT_EQ(maker.filtered, test.filtered);
    EXPECT_EQ(maker.m_ScanSupport.m_bQor_Front.load(), test.front);
    for (const char* name : names) {
        const std::string path = std::string(folder) + name;
        const bool wanted =
            std::find_if(test.dumps.begin(), test.dumps.end(), [&](const char* dump) {
                return std::string(dump) == name;
            }) != test.dumps.end();
        EXPECT_EQ(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, wanted) << name;
        DeleteFileA(path.c_str());
    }
    // The entry keeps the request it was filed with.
    EXPECT_EQ(entry->m_Param, OneBitPageRequest(100));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HoleReprocessing,
    ::testing::Values(HoleCase{"hole removal off: nothing runs",
                               false,
                               true,
                               true,
                               false,
                               false,
                               0,
                               false,
                               {},
                               {},
                               {}},
                      HoleCase{"the front's reference is the back's one-bit page",
                               true,
                               true,
                               false,
                               false,
                               false,
                               0,
                               true,
                               {"back 9 100 1"},
                               {"back 9"},
                               {"DeleteHoleAppBack.bmp"}},
                      HoleCase{"the back's reference is the front's one-bit page",
                               true,
                               false,
                               false,
                               false,
                               false,
                               0,
                               true,
                               {"front 9 100 1"},
                               {"front 9"},
                               {"DeleteHoleAppBack.bmp"}},
                      HoleCase{"error diffusion: both sides, the own at the scan's resolution",
                               true,
                               true,
                               true,
                               false,
                               false,
                               0,
                               true,
                               {"back 9 100 1", "front 9 %d 1"},
                               {"back 9", "front 9"},
                               {"DeleteHoleAppBack.bmp", "DeleteHoleAppFront.bmp"}},
                      HoleCase{"the second text-enhancement mode: both sides",
                               true,
                               true,
                               false,
                               true,
                               false,
                               0,
                               true,
                               {"back 9 100 1", "front 9 %d 1"},
                               {"back 9", "front 9"},
                               {"DeleteHoleAppBack.bmp", "DeleteHoleAppFront.bmp"}},
                      HoleCase{"the re-scan declines: false, nothing filtered",
                               true,
                               true,
                               true,
                               false,
                               true,
                               0,
                               false,
                               {"back 9 100 1"},
                               {},
                               {}},
                      HoleCase{"a failing filter of the own side passes out, the flag kept",
                               true,
                               true,
                               true,
                               false,
                               false,
                               2,
                               false,
                               {"back 9 100 1", "front 9 %d 1"},
                               {"back 9"},
                               {"DeleteHoleAppBack.bmp"}}),
    tovex::test::TitleName());

// ---------------------------------------------------------------------------------------------
// The holes of a page filtered before its blank test

struct JudgementHoleCase {
    const char* title;
    bool diffusion;
    bool textEnhanced;
    LONG libraryResult;
    std::string calls;  // what the hole-removal library was asked
    bool failureLogged;
};

void PrintTo(const JudgementHoleCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class HolesBeforeJudgement : public MakerDriverTest,
                             public ::testing::WithParamInterface<JudgementHoleCase> {
protected:
    // The scripted image library in the hole remover's place, with a handle of its own.
    void InstallHoleLibrary() {
        InstallShared("imaging_library_fixture.dll", "Vantrel.dll");
        m_hLibrary = LoadLibraryA((std::string(kTestSharedFolder) + "\\Vantrel.dll").c_str());
        ASSERT_NE(m_hLibrary, nullptr);
    }
    template <class Function>
    Function Control(const char* name) const {
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_hLibrary, name)));
    }
    std::string TakeCalls() const {
        char text[4096] = {};
        Control<void(WINAPI*)(char*, DWORD)>("FixtureTakeCalls")(text, sizeof text);
        return text;
    }
    void TearDown() override {
        if (driver != nullptr)
            static_cast<HoleDriver&>(*driver).ApplicationClose();
        if (m_hLibrary != nullptr)
            FreeLibrary(m_hLibrary);
        MakerDriverTest::TearDown();
    }

private:
    HMODULE m_hLibrary = nullptr;
};

// The page alone goes to the library, in the error-diffusion form only for a diffused page
// without text enhancement; a failing removal is logged and the page passes on as it is.
TEST_P(HolesBeforeJudgement, RemovesThemOnThePageAlone) {
    const JudgementHoleCase& test = GetParam();
    InstallHoleLibrary();
    auto made = std::make_unique<HoleDriver>();
    HoleDriver& maker = *made;
    driver = std::move(made);
    maker.ApplicationOpen();
    maker.ApplicationStart();
    if (test.diffusion) {
        maker.Dither.SetAscii("Error Diffusion");
        ASSERT_STREQ(maker.Dither.GetAscii(), "Error Diffusion");
    }
    maker.FilterTextEnhanced.SetLong(0, test.textEnhanced ? 1 : 0);
    ASSERT_EQ(maker.FilterTextEnhanced.GetLong(0) != 0, test.textEnhanced);
    Control<void(WINAPI*)(LONG)>("FixtureSetResult")(test.libraryResult);
    CImageInfo page(PageWidth, PageLines, 8, 1, LINE_ORDER);
    std::fill_n(page.GetPtr(), page.GetSize(), BYTE{0x40});
    DriverLogCapture log;
    maker.RemoveHolesBeforeJudgement(page);
    EXPECT_EQ(TakeCalls(), test.calls);
    EXPECT_EQ(log.CountLinesWith("deleteHole.IpFunc() failed.") > 0, test.failureLogged);
    EXPECT_EQ(page.GetPtr()[0], 0x40);
}

INSTANTIATE_TEST_SUITE_P(Rows, HolesBeforeJudgement,
                         ::testing::Values(JudgementHoleCase{"a page not diffused", false, false, 0,
                                                             "ImgDeleteHole1 0 8 first=64;", false},
                                           JudgementHoleCase{"a diffused page", true, false, 0,
                                                             "ImgDeleteHole1 1 8 first=64;", false},
                                           JudgementHoleCase{
                                               "a diffused page with text enhancement", true, true,
                                               0, "ImgDeleteHole1 0 8 first=64;", false},
                                           JudgementHoleCase{"a failing removal", false, false, -3,
                                                             "ImgDeleteHole1 0 8 first=64;", true}),
                         tovex::test::TitleName());

}  // namespace multi_scan_test
