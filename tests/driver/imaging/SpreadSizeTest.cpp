// Spread pages on a driver whose re-scan, page reads, block fill and page filter are recorded:
// with TagSpreadSize off nothing runs and an owned list is still deleted; both sides are read,
// filtered and joined front left into the front buffer; a sheet read on one side is not joined
// and its front alone is turned; the joined page's block; a pre-made page's request defaults; the
// punch-hole reference pages; the buffers' memory; a failure's clean-up; and the diagnostic
// images, only in the temporary folder and only while their counter is set.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "IsisErrorCodes.h"
#include "commands/WindowSetup.h"
#include "MakerDriverTestSupport.h"
#include "files/CRegistryKey.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/records/ForwardTagsC.h"
#include "runtime/ModuleBaseName.h"
#include "support/LiveCount.h"
#include "support/ParameterNames.h"

namespace {

using tovex::test::LiveCount;

constexpr LONG SideWidth = 16;
constexpr LONG SideLines = 4;
constexpr DWORD Megabyte = 1048576;
constexpr LONG DeleteHoleTag = 0x763;

struct CountedList : CFilterParams, LiveCount<CountedList> {};

// The test model with its two halftones, so that error diffusion can be chosen.
std::vector<SDKCapabilityPair> SpreadModel() {
    static const char* const none = "None";
    static const char* const diffusion = "Error Diffusion";
    return TestModel({{1050 | CapabilityText, reinterpret_cast<LONG_PTR>(none)},
                      {1051 | CapabilityText, reinterpret_cast<LONG_PTR>(diffusion)}});
}

// What one page filter saw of its block and page.
struct FilterSeen {
    LONG width;
    LONG height;
    LONG sync;
    LONG brightness;
    LONG contrast;
    DWORD state;
    DWORD state2;
    LONG rotate;
    bool front;
    CFilterParams* list;
    BYTE firstByte;
};

// The scan side and the page filter recorded: a received side is SideWidth x SideLines of 8-bit
// grey (one bit at a request of one bit), its bytes the side's mark (front 0x11, back 0x22); the
// filter passes the page on, or throws PIX_ERR_NOMEM when told to.
class SpreadDriver : public TestMakerDriver {
public:
    SpreadDriver() : TestMakerDriver(SpreadModel()) {}

    // The page of the settings that follow the turn: Letter.
    void GetScanAreaInches(ScanAreaInches* area, LONG) override {
        *area = {SDKRatC(17, 2), SDKRatC(11), SDKRatC(17, 2), SDKRatC(14)};
    }
    void ReScanDirectionNotice(CFilterParams*) override { calls += "notice;"; }
    void PaperCheckAndScanAhead(LONG) override { calls += "paper;"; }
    void CheckPanelStop(LONG) override { calls += "panel;"; }
    bool IsReSamplingOn() override { return reSampling; }
    bool IsSingleReadPage(LONG) override { return singleRead; }
    void ReScanExecute(const FilterPageRequest*, LONG, PageImageBuffer*, LONG code) override {
        calls += "prepare " + std::to_string(code) + ";";
    }
    void ImageDataReceive(const FilterPageRequest*, CFilterParams*, PageImageBuffer* buffer,
                          LONG resolution, BYTE, BYTE, LONG, LONG bits, LONG mode) override {
        const bool front = buffer == &m_ScanSupport.m_pPageFrontImageBuffer;
        const bool back = buffer == &m_ScanSupport.m_pPageBackImageBuffer;
        calls += std::string("receive ") +
                 (front  ? "front"
                  : back ? "back"
                         : "own") +
                 " " + std::to_string(resolution) + " " + std::to_string(mode) + ";";
        limits.push_back(buffer->GetMemoryLimit());
        if (back && !backDelivered) {
            return;
        }
        const LONG lineBytes = bits == 1 ? (SideWidth + 7) / 8 : SideWidth;
        const std::vector<BYTE> bytes(static_cast<size_t>(lineBytes * SideLines),
                                      IsFrontSide() ? 0x11 : 0x22);
        buffer->Buffer().Write(bytes.data(), static_cast<DWORD>(bytes.size()), true);
        buffer->SetPagePresent(true);
    }
    void MakePageParameters(ForwardTagsC& block, LONG resolution, LONG samples,
                            LONG bits) override {
        FltParam& param = block.m_Param;
        param.Width = param.TrueWidth = param.AddScaleWidth = SideWidth;
        param.Length = param.TrueLength = param.AddScaleLength = SideLines;
        param.BitsPerSample = param.TrueBitsPerSample = bits > 0 ? bits : 8;
        param.SamplesPerPixel = param.TrueSamplesPerPixel = samples > 0 ? samples : 1;
        param.TransferWidthSync = SideWidth;
        param.XRes = param.YRes = {resolution > 0 ? resolution : 100, 1};
        param.Photo = 1;
        param.ImageRotate = fillRotation;
        param.ScannerState2 = 0x10;
    }
    LONG BeginFilterProcess(ForwardTagsC&) override {
        ++begun;
        return 1;
    }
    void EndFilterProcess() override { ++ended; }
    CImageInfo* FLTShadingEntry(CImageInfo* page, ForwardTagsC&, ShadingData*) override {
        calls += "shading;";
        return page;
    }
    CImageInfo* PageFilterProcess(CImageInfo* page, ForwardTagsC& block, ShadingData*,
                                  CFilterParams* list) override {
        const FltParam& param = block.m_Param;
        filtered.push_back({page->Width(), page->Height(), param.TransferWidthSync,
                            param.Brightness, param.Contrast, param.ScannerState,
                            param.ScannerState2, param.ImageRotate, block.IsFront(), list,
                            page->GetPtr()[0]});
        calls += "filter;";
        if (failFilter) {
            delete page;
            throw PIX_ERR_NOMEM;
        }
        return page;
    }

    std::string calls;
    std::vector<FilterSeen> filtered;
    std::vector<DWORD> limits;
    bool reSampling = false;
    bool singleRead = false;
    bool backDelivered = true;
    bool failFilter = false;
    LONG fillRotation = 0;
    int begun = 0;
    int ended = 0;
};

class SpreadSize : public MakerDriverTest {
protected:
    void SetUp() override {
        MakerDriverTest::SetUp();
        CountedList::ResetCount();
        auto made = std::make_unique<SpreadDriver>();
        spread = made.get();
        driver = std::move(made);
        spread->ApplicationOpen();
        spread->ApplicationStart();
        spread->TagSpreadSize.SetLong(0, 1);
        ASSERT_EQ(spread->TagSpreadSize.GetLong(0), 1);
        spread->QorScanOrientation.SetLong(0, 1);
        ASSERT_EQ(spread->QorScanOrientation.GetLong(0), 1);
    }
    void TearDown() override {
        spread->ApplicationClose();
        driver.reset();
        EXPECT_EQ(CountedList::Live(), 0) << "a list was leaked";
        MakerDriverTest::TearDown();
    }
    static std::string TemporaryFile(const std::string& name) {
        char folder[MAX_PATH + 1] = {};
        EXPECT_GT(GetTempPathA(sizeof folder, folder), 0u);
        return std::string(folder) + name;
    }
    static bool FileExists(const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static void Setting(const char* key, const char* value) {
        char section[MAX_PATH] = {};
        SDKGetModuleBaseName(section, sizeof section);
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        ASSERT_TRUE(WritePrivateProfileStringA(section, key, value,
                                               (std::string(windows) + "\\setscan.ini").c_str()));
    }
    PageImageBuffer& Front() { return spread->m_ScanSupport.m_pPageFrontImageBuffer; }
    PageImageBuffer& Back() { return spread->m_ScanSupport.m_pPageBackImageBuffer; }

    SpreadDriver* spread = nullptr;
};

TEST_F(SpreadSize, OffDoesNothingAndStillDeletesTheListItOwns) {
    spread->TagSpreadSize.SetLong(0, 0);
    spread->SpreadSizeProc(1, new CountedList(), true);
    EXPECT_EQ(CountedList::Live(), 0);
    CountedList kept;
    spread->SpreadSizeProc(1, &kept, false);
    EXPECT_EQ(CountedList::Live(), 1) << "a list the caller keeps is not deleted";
    EXPECT_EQ(spread->calls, "");
    EXPECT_FALSE(Front().IsPagePresent());
}

// Both sides are read, filtered on their own side and joined front left into the front buffer;
// the back buffer is emptied. Without a turn or a size the joined page is not filtered again.
TEST_F(SpreadSize, BothSidesAreFilteredAndJoinedFrontLeft) {
    spread->m_ScanSupport.m_bQor_Front = false;
    spread->SpreadSizeProc(1, new CountedList(), true);
    EXPECT_EQ(spread->calls,
              "notice;paper;receive front 0 -1;receive back 0 -1;filter;filter;panel;");
    ASSERT_EQ(spread->filtered.size(), 2u);
    EXPECT_TRUE(spread->filtered[0].front);
    EXPECT_EQ(spread->filtered[0].firstByte, 0x11);
    EXPECT_FALSE(spread->filtered[1].front);
    EXPECT_EQ(spread->filtered[1].firstByte, 0x22);
    EXPECT_EQ(spread->filtered[0].rotate, 0) << "the sides are not turned";
    EXPECT_EQ(spread->begun, 2);
    EXPECT_EQ(spread->ended, 2);

    const CImageInfo* joined = Front().GetImage();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->Width(), 2 * SideWidth);
    EXPECT_EQ(joined->Height(), SideLines);
    EXPECT_EQ(joined->GetPtr()[0], 0x11);
    EXPECT_EQ(joined->GetPtr()[SideWidth], 0x22);
    EXPECT_TRUE(Front().IsMerged());
    EXPECT_FALSE(Back().IsPagePresent());
    EXPECT_EQ(Back().GetImage(), nullptr);
    EXPECT_FALSE(spread->IsFrontSide()) << "the side flag is restored";
    EXPECT_EQ(CountedList::Live(), 0);
}

// The turn or the size of the sheet: the joined page (or, on a sheet read on one side only, the
// front alone) is filtered again as one front page with its own geometry and the state the
// settings ask for, and the front buffer then holds its bytes.
struct JoinedCase {
    const char* title;
    bool backDelivered;
    LONG orientation;
    LONG autoSize;
    LONG deskew;
    LONG width;
    DWORD stateSet;
};
void PrintTo(const JoinedCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SpreadJoinedPage : public SpreadSize, public ::testing::WithParamInterface<JoinedCase> {};

TEST_P(SpreadJoinedPage, IsFilteredAsOneFrontPage) {
    const JoinedCase& entry = GetParam();
    spread->backDelivered = entry.backDelivered;
    spread->singleRead = !entry.backDelivered;
    spread->fillRotation = (entry.orientation - 1) * 90;
    spread->QorScanOrientation.SetLong(0, entry.orientation);
    spread->TagAutoSize.SetLong(0, entry.autoSize);
    spread->QorDeskew.SetLong(0, entry.deskew);
    spread->SpreadSizeProc(1, nullptr, false);
    // Each side read, then the joined page.
    ASSERT_EQ(spread->filtered.size(), entry.backDelivered ? 3u : 2u) << spread->calls;
    const FilterSeen& page = spread->filtered.back();
    EXPECT_EQ(page.width, entry.width);
    EXPECT_EQ(page.height, SideLines);
    EXPECT_EQ(page.sync, Front().GetImage()->Sync());
    EXPECT_TRUE(page.front);
    EXPECT_EQ(page.state & 0x809u, entry.stateSet);
    EXPECT_EQ(page.state2 & 0x10u, 0u) << "no punch-hole removal on the joined page";
    EXPECT_EQ(page.rotate, (entry.orientation - 1) * 90);
    EXPECT_EQ(page.list, nullptr);
    EXPECT_EQ(Front().Buffer().GetSize(), static_cast<DWORD>(Front().GetImage()->GetSize()));
    EXPECT_EQ(Front().IsMerged(), entry.backDelivered);
    EXPECT_TRUE(Front().IsImageFiltered());
    EXPECT_EQ(spread->begun, spread->ended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadJoinedPage,
    ::testing::Values(JoinedCase{"turned spread page", true, 2, 0, 0, 2 * SideWidth, 0x800},
                      JoinedCase{"sized and deskewed", true, 1, 1, 1, 2 * SideWidth, 0x809},
                      JoinedCase{"one side read: the front alone", false, 3, 0, 0, SideWidth,
                                 0x800}),
    tovex::test::TitleName());

// A pre-made page for a request: its own geometry, its line whole bytes at the request's bits
// (one-bit reference pages (width + 7) / 8), and the defaults of a request that names no
// brightness or contrast.
struct RequestCase {
    const char* title;
    LONG bits;
    LONG sync;
    LONG brightness;
    LONG contrast;
    LONG expectedBrightness;
    LONG expectedContrast;
};
void PrintTo(const RequestCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SpreadPreMadePage : public SpreadSize, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(SpreadPreMadePage, FiltersAtTheRequestsValues) {
    FilterPageRequest request{};
    request.lWords.fill(-1);
    request.Word(2) = GetParam().bits;
    request.Word(3) = 1;
    request.Word(5) = 100;
    request.Word(6) = 150;
    request.Word(8) = GetParam().brightness;
    request.Word(9) = GetParam().contrast;
    PageImageBuffer buffer;
    spread->ImageDataReceive(&request, nullptr, &buffer, 100, 0, 0, 1, GetParam().bits, 9);
    spread->TagAutoSize.SetLong(0, 1);
    spread->SpreadSizeFilterPage(9, &request, &buffer, nullptr);
    ASSERT_EQ(spread->filtered.size(), 1u);
    const FilterSeen& page = spread->filtered[0];
    EXPECT_EQ(page.brightness, GetParam().expectedBrightness);
    EXPECT_EQ(page.contrast, GetParam().expectedContrast);
    EXPECT_EQ(page.sync, GetParam().sync) << "the line of 16 pixels at the request's bits";
    EXPECT_EQ(page.width, SideWidth);
    EXPECT_EQ(page.height, SideLines);
    EXPECT_EQ(page.state & 0x9u, 0u) << "neither deskew nor size on a reference page";
    EXPECT_EQ(page.state2 & 0x10u, 0u);
    ASSERT_NE(buffer.GetImage(), nullptr);
    EXPECT_EQ(buffer.GetImage()->Bps(), GetParam().bits);
    EXPECT_TRUE(buffer.IsImageFiltered());
}

INSTANTIATE_TEST_SUITE_P(Cases, SpreadPreMadePage,
                         ::testing::Values(RequestCase{"not given", 1, 2, -1, -1, 128, 4},
                                           RequestCase{"given", 1, 2, 200, 6, 200, 6},
                                           RequestCase{"eight bits", 8, 16, -1, -1, 128, 4}),
                         tovex::test::TitleName());

TEST_F(SpreadSize, APreMadePageWithoutARequestOrBufferIsRefused) {
    PageImageBuffer buffer;
    FilterPageRequest request{};
    ExpectIsisFailure(PIX_ERR_UNKNOWN,
                      [&] { spread->SpreadSizeFilterPage(9, nullptr, &buffer, nullptr); });
    ExpectIsisFailure(PIX_ERR_UNKNOWN,
                      [&] { spread->SpreadSizeFilterPage(9, &request, nullptr, nullptr); });
    EXPECT_TRUE(spread->filtered.empty());
}

// Without error diffusion or the two-page text mode, only the back slot of the punch-hole entry
// receives a reference page; each side is then filtered with the list.
TEST_F(SpreadSize, ThePunchHoleEntryReceivesOnlyItsBackReferencePage) {
    spread->TagDeleteHole.SetLong(0, 1);
    auto* list = new CountedList();
    FilterPageRequest hole{};
    hole.lWords.fill(-1);
    hole.Word(2) = 1;
    hole.Word(3) = 1;
    hole.Word(5) = 100;
    hole.Word(6) = 100;
    ASSERT_NE(list->AddRequest(hole, DeleteHoleTag), nullptr);
    spread->SpreadSizeProc(1, list, true);
    EXPECT_EQ(CountedList::Live(), 0);
    // Per side: the reference page filtered, then the side with the list.
    ASSERT_EQ(spread->filtered.size(), 4u) << spread->calls;
    EXPECT_EQ(spread->filtered[0].sync, 2);
    EXPECT_EQ(spread->filtered[0].list, nullptr);
    EXPECT_EQ(spread->filtered[1].list, list);
    EXPECT_TRUE(spread->filtered[1].front);
    EXPECT_EQ(spread->filtered[3].list, list);
    EXPECT_FALSE(spread->filtered[3].front);
    EXPECT_NE(std::string(spread->calls).find("prepare -1;receive own 100 9;"), std::string::npos)
        << spread->calls;
}

// The entry's slots: one reference page (the back slot) without error diffusion or the two-page
// text mode; with it, two, each side's punch-hole removal finding the page read with the side flag
// on the back (mark 0x22) in the front slot and the other (0x11) in the back slot. 0: no page.
struct SlotCase {
    const char* title;
    bool twoPages;
    bool front;  // the side whose holes are removed
    BYTE frontSlot;
    BYTE backSlot;
};
void PrintTo(const SlotCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SpreadReferenceSlots : public SpreadSize, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SpreadReferenceSlots, HoldThePagesTheTwoPageRuleGives) {
    const SlotCase& entry = GetParam();
    if (entry.twoPages) {
        // Error diffusion, a bitonal image's halftone.
        spread->Mode.SetLong(0, 0x101);
        spread->Dither.SetAscii("Error Diffusion");
        ASSERT_TRUE(WindowValues::IsErrorDiffusion(spread->Dither));
    }
    CFilterParams list;
    FilterPageRequest hole{};
    hole.lWords.fill(-1);
    hole.Word(2) = 1;
    hole.Word(3) = 1;
    hole.Word(5) = 100;
    hole.Word(6) = 100;
    ASSERT_NE(list.AddRequest(hole, DeleteHoleTag), nullptr);
    spread->m_ScanSupport.m_bQor_Front = entry.front;
    spread->ImageDataReceive(nullptr, nullptr, entry.front ? &Front() : &Back(), 0, 0, 0, 0, 0, -1);
    const bool before = !entry.front;
    spread->m_ScanSupport.m_bQor_Front = before;
    spread->SpreadSizeDeleteHolePages(1, nullptr, &list, entry.front);
    const auto mark = [&](int side) -> BYTE {
        const CImageInfo* page = list.GetPageAt(0, side);
        return page != nullptr ? page->GetPtr()[0] : 0;
    };
    EXPECT_EQ(mark(0), entry.frontSlot);
    EXPECT_EQ(mark(1), entry.backSlot);
    ASSERT_NE(list.GetPageAt(0, 1), nullptr);
    EXPECT_EQ(list.GetPageAt(0, 1)->Bps(), 1);
    ASSERT_FALSE(spread->filtered.empty());
    EXPECT_EQ(spread->filtered.back().list, &list) << "the side is filtered with the list";
    EXPECT_EQ(spread->filtered.back().front, entry.front);
    EXPECT_EQ(spread->IsFrontSide(), before) << "the side flag is restored";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadReferenceSlots,
    ::testing::Values(SlotCase{"one page for the front", false, true, 0, 0x22},
                      SlotCase{"two pages for the front", true, true, 0x22, 0x11},
                      SlotCase{"two pages for the back", true, false, 0x22, 0x11}),
    tovex::test::TitleName());

// With re-sampling on, the pages come from the re-scan: a pre-made page for its request into the
// side's buffer, otherwise each side into its own buffer; a pre-made page without a request is
// refused. The side flag is back afterwards.
struct ReSampledCase {
    const char* title;
    LONG type;
    bool withRequest;
    const char* calls;
};
void PrintTo(const ReSampledCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SpreadReSampledReads : public SpreadSize,
                             public ::testing::WithParamInterface<ReSampledCase> {};

TEST_P(SpreadReSampledReads, ComeFromTheReScan) {
    const ReSampledCase& entry = GetParam();
    spread->reSampling = true;
    spread->m_ScanSupport.m_bQor_Front = false;
    FilterPageRequest request{};
    request.lWords.fill(-1);
    request.Word(2) = 1;
    request.Word(3) = 1;
    request.Word(5) = 200;
    if (entry.calls == nullptr) {
        ExpectIsisFailure(PIX_ERR_UNKNOWN, [&] {
            spread->SpreadSizeReadPages(entry.type, entry.withRequest ? &request : nullptr,
                                        nullptr);
        });
        EXPECT_EQ(spread->calls, "");
    } else {
        EXPECT_TRUE(spread->SpreadSizeReadPages(entry.type, entry.withRequest ? &request : nullptr,
                                                nullptr));
        EXPECT_EQ(spread->calls, entry.calls);
    }
    EXPECT_FALSE(spread->IsFrontSide());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadReSampledReads,
    ::testing::Values(ReSampledCase{"a pre-made page", 9, true, "prepare 9;receive back 200 9;"},
                      ReSampledCase{"a pre-made page without its request", 9, false, nullptr},
                      ReSampledCase{"both sides", 1, false,
                                    "prepare -1;receive front 0 9;prepare -1;receive back 0 9;"}),
    tovex::test::TitleName());

// BufferSize: the read buffer and the punch-hole buffers keep that many megabytes (the read
// buffer 64 and the punch-hole buffers 8 unless set; a negative value 64 for both).
struct BufferCase {
    const char* title;
    const char* setting;  // null: not set
    DWORD readLimit;
    DWORD holeLimit;
};
void PrintTo(const BufferCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SpreadBuffers : public SpreadSize, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(SpreadBuffers, KeepTheSettingsMegabytes) {
    if (GetParam().setting != nullptr) {
        Setting("BufferSize", GetParam().setting);
    }
    spread->TagDeleteHole.SetLong(0, 1);
    CFilterParams list;
    FilterPageRequest hole{};
    hole.lWords.fill(-1);
    hole.Word(2) = 1;
    hole.Word(3) = 1;
    hole.Word(5) = 100;
    ASSERT_NE(list.AddRequest(hole, DeleteHoleTag), nullptr);
    spread->singleRead = true;
    spread->backDelivered = false;
    spread->SpreadSizeProc(1, &list, false);
    ASSERT_GE(spread->limits.size(), 2u) << spread->calls;
    EXPECT_EQ(spread->limits[0], GetParam().readLimit) << "the front buffer";
    EXPECT_EQ(spread->limits[1], GetParam().holeLimit) << "a punch-hole buffer";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SpreadBuffers,
    ::testing::Values(BufferCase{"not set", nullptr, 64 * Megabyte, 8 * Megabyte},
                      BufferCase{"minus one", "-1", 64 * Megabyte, 64 * Megabyte},
                      BufferCase{"three", "3", 3 * Megabyte, 3 * Megabyte}),
    tovex::test::TitleName());

// A failing filter: the code goes on, the list it owns is deleted, every filter object begun is
// ended and the side flag is back.
TEST_F(SpreadSize, AFailingFilterDeletesTheOwnedListAndRestoresTheSide) {
    spread->failFilter = true;
    spread->m_ScanSupport.m_bQor_Front = false;
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { spread->SpreadSizeProc(1, new CountedList(), true); });
    EXPECT_EQ(CountedList::Live(), 0);
    EXPECT_EQ(spread->begun, 1);
    EXPECT_EQ(spread->ended, 1);
    EXPECT_FALSE(spread->IsFrontSide());
    EXPECT_EQ(spread->calls.find("panel;"), std::string::npos);
}

// The diagnostic images: in the user's temporary folder while the counter is set, nowhere while
// it is 0, and never in the root of the drive.
struct DumpCase {
    const char* title;
    DWORD counter;
    bool written;
};
void PrintTo(const DumpCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SpreadDumps : public SpreadSize, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(SpreadDumps, GoToTheTemporaryFolderOnlyWhileTheCounterIsSet) {
    auto key = std::make_unique<CRegistryKey>();
    ASSERT_EQ(key->Create(HKEY_CURRENT_USER, "Software\\Varkon Electronics Inc.\\Test\\General"),
              ERROR_SUCCESS);
    for (const char* counter : {"BothImageFilterFront", "BothImageFilterBack", "SpreadSize"}) {
        key->SetDWORD(GetParam().counter, counter);
    }
    spread->m_Lifecycle.m_lpregGeneral = std::move(key);
    spread->TagAutoSize.SetLong(0, 1);
    spread->SpreadSizeProc(1, nullptr, false);
    ASSERT_EQ(spread->filtered.size(), 3u) << spread->calls;
    for (const char* name : {"BothImageFilterFront", "BothImageFilterBack", "SpreadSize"}) {
        char file[64];
        std::snprintf(file, sizeof file, "%s%03u.bmp", name,
                      static_cast<unsigned>(GetParam().counter));
        EXPECT_EQ(FileExists(TemporaryFile(file)), GetParam().written) << file;
        EXPECT_FALSE(FileExists(std::string("c:\\") + name + ".bmp")) << name;
    }
    EXPECT_FALSE(FileExists("c:\\SpreadSize.bmp"));
    EXPECT_EQ(spread->m_Lifecycle.m_lpregGeneral->GetDWORD("SpreadSize", 0),
              GetParam().written ? GetParam().counter + 1 : 0u);
}

INSTANTIATE_TEST_SUITE_P(Switch, SpreadDumps,
                         ::testing::Values(DumpCase{"on", 7, true}, DumpCase{"off", 0, false}),
                         tovex::test::TitleName());

}  // namespace
