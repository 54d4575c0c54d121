// The re-scan of a page on the Tovex: while the scanner does not scan, the scan-mode pages, the
// windows of the sides and SCAN; while it keeps the page with re-sampling on, the side's window
// and RESCAN; nothing while it scans without re-sampling. The condition's words of -1 take their
// defaults, code 9 caps the brightness at the device's maximum, and a cancel stops before the
// next command; while the windows of sides set differently go out the image deskew is offered.
// The heaviest image of a page and its re-scan, the current re-scan condition, a prescanned
// page's re-scan into a caller's buffer, and the scanner's widest window and line bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisErrorCodes.h"
#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"
#include "commands/SenseAnalysis.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/wrappers/CFilterImageHolder.h"
#include "scanflow/ReScanCommands.h"
#include "scanflow/TransferPlan.h"
#include "support/ParameterNames.h"

namespace rescan_execution_test {

using tovex::test::RecordedCommand;

// Offsets in the 52 bytes of SET WINDOW's data.
constexpr size_t Identifier = 8;
constexpr size_t XResolutionAt = 10;
constexpr size_t YResolutionAt = 12;
constexpr size_t BrightnessByte = 30;
constexpr size_t Composition = 33;
constexpr size_t Bits = 34;

constexpr BYTE DefineScanModeCode = 0xD6;
constexpr BYTE SetWindowCode = 0x24;
constexpr BYTE ScanCode = 0x1B;
constexpr BYTE RescanCode = 0xC3;

LONG Word16(const std::vector<BYTE>& data, size_t at) {
    return static_cast<LONG>((data[at] << 8) | data[at + 1]);
}

// The model whose cancel flag and identification a test sets.
class ReScanVob : public TestVob {
public:
    void Cancel() { m_Batch.m_bScanCancel = true; }
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool fresh) override {
        if (!m_Inquiry)
            return TestVob::Inquiry(info, fresh);
        *info = *m_Inquiry;
        return info;
    }
    // While set, the territory's image width in pixels.
    void ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels& area, LONG margin,
                                   bool back, LONG baseResolution, LONG resolution,
                                   LONG reserved) override {
        if (!m_lImageWidth) {
            TestVob::ImageTerritoryPLUS_Margin(territory, area, margin, back, baseResolution,
                                               resolution, reserved);
            return;
        }
        *territory = {};
        territory->ImageWidthPLUS = *m_lImageWidth;
        territory->TrueImageWidthPLUS = *m_lImageWidth;
    }
    // Each window sent notes whether the image deskew was offered while it went out.
    LONG SetWindowData(ScanConditionRecord* record) override {
        m_DeskewOffered.push_back(QorDeskew.IsEnabled());
        return TestVob::SetWindowData(record);
    }
    bool UsesHiSpeedTextEnhancement() override {
        return m_bHiSpeedText || TestVob::UsesHiSpeedTextEnhancement();
    }
    // While set, whether the page format allows the scanner's own processing.
    bool IsHardwareCapable() override {
        return m_bCapable ? *m_bCapable : TestVob::IsHardwareCapable();
    }
    // While a page is set, the READs hand it out in pieces of 4000 bytes of 40-byte lines, the
    // last one short.
    LONG ReadImage(BYTE* buffer, LONG length, LONG* error) override {
        if (!m_Page)
            return TestVob::ReadImage(buffer, length, error);
        ++m_nReads;
        const size_t now = std::min(m_Page->size() - m_nSent, static_cast<size_t>(length));
        std::copy_n(m_Page->begin() + static_cast<std::ptrdiff_t>(m_nSent), now, buffer);
        m_nSent += now;
        if (now == static_cast<size_t>(length) && m_nSent < m_Page->size())
            return 0;
        m_Commands.m_lResidualByteCount = static_cast<LONG>(length - static_cast<LONG>(now));
        *error = PIX_ERR_SHORT_TRANSFER;
        return 1;
    }
    TranStatus ReadTransferByteCalc(DWORD maximum, LONG resolution, BYTE flagA, BYTE flagB,
                                    LONG extraA, LONG extraB) override {
        if (!m_Page)
            return TestVob::ReadTransferByteCalc(maximum, resolution, flagA, flagB, extraA, extraB);
        return TranStatus{100, 40, 4000};
    }
    // The size notice records the buffer it was given a page in.
    void SizeNoticeProc(CFilterParams*, const FilterPageRequest*, PageImageBuffer* pageBuffer,
                        BYTE) override {
        m_Noticed.push_back(pageBuffer);
    }
    std::vector<PageImageBuffer*> m_Noticed;
    std::optional<ScannerInquiryInfo> m_Inquiry;
    std::optional<LONG> m_lImageWidth;
    std::vector<bool> m_DeskewOffered;
    bool m_bHiSpeedText = false;
    std::optional<bool> m_bCapable;
    std::optional<std::vector<BYTE>> m_Page;
    size_t m_nSent = 0;
    int m_nReads = 0;
    using SDK_DRIVERC::m_ScanFlow;
    // The framework's page in work.
    using SDKDriverBaseC::m_Scan;
};

class ReScanExecution : public ModelTest {
protected:
    // The model started on the scripted device: grey at 300 dpi, the front page in work, its
    // territory (120, 240, 10200, 13200); the start's commands are not counted.
    ReScanVob& Started() {
        auto made = std::make_unique<ReScanVob>();
        ReScanVob& v = *made;
        vob = std::move(made);
        v.ApplicationOpen();
        v.ApplicationStart();
        v.m_Territory = std::array<LONG, 4>{120, 240, 10200, 13200};
        v.XResolution.SetRational(0, SDKRatC(300, 1));
        v.YResolution.SetRational(0, SDKRatC(300, 1));
        v.SamplesPerPixel.SetLong(0, 1);
        v.BitsPerSample.SetLong(0, 8);
        v.WindowCountFront.SetLong(0, 1);
        v.WindowCountBack.SetLong(0, 1);
        // FrontBack's default, 0, leaves the back side in work.
        v.FrontBack.SetLong(0, 1);
        m_nStartCommands = device->Commands().size();
        return v;
    }
    std::vector<RecordedCommand> SentSinceStart() const {
        const std::vector<RecordedCommand> all = device->Commands();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(m_nStartCommands, all.size())),
                all.end()};
    }
    static std::vector<RecordedCommand> With(const std::vector<RecordedCommand>& sent, BYTE code) {
        std::vector<RecordedCommand> found;
        std::copy_if(
            sent.begin(), sent.end(), std::back_inserter(found),
            [code](const RecordedCommand& c) { return !c.cdb.empty() && c.cdb[0] == code; });
        return found;
    }

private:
    size_t m_nStartCommands = 0;
};

// A record whose every word is not set.
FilterPageRequest NothingSet() {
    FilterPageRequest record;
    record.lWords.fill(-1);
    return record;
}

TEST_F(ReScanExecution, AScanningScannerWithoutReSamplingGetsNothingAfterThePanelRead) {
    ReScanVob& v = Started();
    v.AllReset(ScannerStateMask::Scan, 0);
    ASSERT_TRUE(v.m_Commands.m_ScannerState.bScan);
    const FilterPageRequest record = NothingSet();
    v.ReScanExecute(&record, 0, nullptr, -1);
    const std::vector<RecordedCommand> sent = SentSinceStart();
    for (BYTE code : {DefineScanModeCode, SetWindowCode, ScanCode, RescanCode})
        EXPECT_TRUE(With(sent, code).empty()) << "command " << static_cast<int>(code);
    EXPECT_FALSE(v.m_Commands.m_ScannerState.IsSet(ScannerStateMask::ParameterSet));
}

struct ConditionCase {
    const char* title;
    std::function<void(ReScanVob&)> settings;
    std::optional<FilterPageRequest> condition;
    LONG code;
    LONG resolution;  // of the window sent
    BYTE composition;
    BYTE bits;
    std::optional<BYTE> brightness;
};

void PrintTo(const ConditionCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class ReScanConditions : public ReScanExecution,
                         public ::testing::WithParamInterface<ConditionCase> {};

// One side is scanned: the scan-mode pages, its one window, then SCAN of the front.
TEST_P(ReScanConditions, TheWindowFollowsTheConditionAndTheScanStarts) {
    const ConditionCase& c = GetParam();
    ReScanVob& v = Started();
    c.settings(v);
    v.ReScanExecute(c.condition ? &*c.condition : nullptr, 0, nullptr, c.code);
    const std::vector<RecordedCommand> sent = SentSinceStart();
    EXPECT_EQ(With(sent, DefineScanModeCode).size(), 3u);
    const std::vector<RecordedCommand> windows = With(sent, SetWindowCode);
    ASSERT_EQ(windows.size(), 1u);
    const std::vector<BYTE>& data = windows[0].dataOut;
    ASSERT_EQ(data.size(), 52u);
    EXPECT_EQ(data[Identifier], 0);
    EXPECT_EQ(Word16(data, XResolutionAt), c.resolution);
    EXPECT_EQ(Word16(data, YResolutionAt), c.resolution);
    EXPECT_EQ(data[Composition], c.composition);
    EXPECT_EQ(data[Bits], c.bits);
    if (c.brightness)
        EXPECT_EQ(data[BrightnessByte], *c.brightness);
    const std::vector<RecordedCommand> scans = With(sent, ScanCode);
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].cdb, Bytes("1B 00 00 00 01 00"));
    EXPECT_TRUE(v.m_Commands.m_ScannerState.bScan);
    EXPECT_TRUE(v.m_Commands.m_ScannerState.IsSet(ScannerStateMask::ParameterSet));
}

// A device whose brightness runs to 100, a one-bit page at the manual brightness.
std::function<void(ReScanVob&)> ManualBrightness(LONG value) {
    return [value](ReScanVob& v) {
        v.m_Caps.m_BrightnessRange = {true, 1, 100, 50, 0};
        v.BrightnessManual.SetLong(0, value);
    };
}

const auto Unchanged = [](ReScanVob&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, ReScanConditions,
    ::testing::Values(
        ConditionCase{"NoRecordTakesTheSettings", Unchanged, std::nullopt, -1, 300, 2, 8, {}},
        ConditionCase{
            "WordsNotSetAreOneBitAtOneHundredDpi", Unchanged, NothingSet(), -1, 100, 0, 1, {}},
        ConditionCase{"CodeNineCapsARaisedBrightnessAtTheMaximum", ManualBrightness(80),
                      NothingSet(), 9, 100, 0, 1, 100},
        ConditionCase{"CodeNineRaisesALowBrightnessByThreeTenths", ManualBrightness(20),
                      NothingSet(), 9, 100, 0, 1, 50}),
    tovex::test::TitleName());

TEST_F(ReScanExecution, BothSidesGetTheirWindowsThenTheDuplexScan) {
    ReScanVob& v = Started();
    v.m_ScanSupport.m_bBackSide = true;
    DriverLogCapture log;
    // The jam-less re-arm's start: the executor without a record.
    v.ReScanStart(0, 0, 0, -1);
    const std::vector<RecordedCommand> sent = SentSinceStart();
    const std::vector<RecordedCommand> windows = With(sent, SetWindowCode);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].dataOut[Identifier], 0);
    EXPECT_EQ(windows[1].dataOut[Identifier], 1);
    const std::vector<RecordedCommand> scans = With(sent, ScanCode);
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].cdb, Bytes("1B 00 00 00 02 00"));
    EXPECT_EQ(scans[0].dataOut, Bytes("00 01"));
    EXPECT_TRUE(log.HasLine("Scan Ahead OFF"));
    EXPECT_FALSE(v.m_ScanFlow.m_bScanAheadMode);
}

// The scanner keeps the page: the back's window while scanning, then RESCAN of the back.
TEST_F(ReScanExecution, AKeptPageIsAskedForAgainForTheSideInWork) {
    ReScanVob& v = Started();
    v.FrontBack.SetLong(0, 0);
    ASSERT_FALSE(v.m_ScanSupport.m_bQor_Front);
    v.AllReset(ScannerStateMask::Scan | ScannerStateMask::ParameterSet, 0);
    ReSamplingState::SetOn(v.m_Commands.m_ReSamplingState);
    const LONG backCount = v.m_Commands.m_lReSamplingBackCounter;
    const FilterPageRequest record = NothingSet();
    v.ReScanExecute(&record, 0, nullptr, -1);
    const std::vector<RecordedCommand> sent = SentSinceStart();
    // The add-on page is not sent while the scanner scans.
    EXPECT_EQ(With(sent, DefineScanModeCode).size(), 2u);
    const std::vector<RecordedCommand> windows = With(sent, SetWindowCode);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].dataOut[Identifier], 3);  // the back, while scanning
    EXPECT_TRUE(With(sent, ScanCode).empty());
    const std::vector<RecordedCommand> rescans = With(sent, RescanCode);
    ASSERT_EQ(rescans.size(), 1u);
    EXPECT_EQ(rescans[0].dataOut, Bytes("01"));
    EXPECT_EQ(v.m_Commands.m_lReSamplingBackCounter, backCount + 1);
    EXPECT_TRUE(v.m_Commands.m_ScannerState.IsSet(ScannerStateMask::ReSamplingParameterSet));
    EXPECT_TRUE(v.m_Commands.m_ScannerState.IsSet(ScannerStateMask::ReSamplingScan));
}

struct PageSideCase {
    const char* name;
    // The framework's page is a front window.
    bool frontWindow;
    BYTE windowIdentifier;
    const char* rescanSide;
};

// A sheet read on both sides in a two-sided batch: the side in work stays the front for the
// sheet's one scan, and the kept page asked for again is the page's own side's, the back's on
// the back page (the front's was released at the front page's end).
TEST_F(ReScanExecution, AKeptPageOfASheetReadOnBothSidesIsAskedForAgainForThePagesSide) {
    for (const PageSideCase& entry : {PageSideCase{"the front page", true, 2, "00"},
                                      PageSideCase{"the back page", false, 3, "01"}}) {
        SCOPED_TRACE(entry.name);
        ReScanVob& v = Started();
        ASSERT_TRUE(v.m_ScanSupport.m_bQor_Front);
        v.m_ScanSupport.m_bBackSide = true;
        v.ScanType.SetLong(0, 4);
        v.m_Scan.m_bDuplex = true;
        v.m_Scan.m_bFront = entry.frontWindow;
        v.AllReset(ScannerStateMask::Scan | ScannerStateMask::ParameterSet, 0);
        ReSamplingState::SetOn(v.m_Commands.m_ReSamplingState);
        const FilterPageRequest record = NothingSet();
        // The re-scans run on the scan thread, where the framework's page is read.
        v.SetScanThreadId(GetCurrentThreadId());
        v.ReScanExecute(&record, 0, nullptr, -1);
        v.SetScanThreadId(0);
        const std::vector<RecordedCommand> sent = SentSinceStart();
        const std::vector<RecordedCommand> windows = With(sent, SetWindowCode);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].dataOut[Identifier], entry.windowIdentifier);
        const std::vector<RecordedCommand> rescans = With(sent, RescanCode);
        ASSERT_EQ(rescans.size(), 1u);
        EXPECT_EQ(rescans[0].dataOut, Bytes(entry.rescanSide));
        // The side in work is left as it was: the scan goes on reading the sheet's one scan.
        EXPECT_TRUE(v.m_ScanSupport.m_bQor_Front);
    }
}

TEST_F(ReScanExecution, ACancelStopsBeforeTheScanModeAndTheWindow) {
    ReScanVob& v = Started();
    v.AllReset(ScannerStateMask::ParameterSet, 0);
    v.Cancel();
    ExpectIsisFailure(PIX_ERR_CANCEL, [&] { v.ReScanExecute(nullptr, 0, nullptr, -1); });
    EXPECT_TRUE(SentSinceStart().empty());
    EXPECT_FALSE(v.m_Commands.m_ScannerState.bScan);
}

TEST_F(ReScanExecution, AFailingWindowPassesItsCodeAndStartsNoScan) {
    ReScanVob& v = Started();
    v.AllReset(ScannerStateMask::ParameterSet, 0);
    // The three scan-mode pages pass, the virtual scanner refuses the window.
    for (int page = 0; page < 3; ++page)
        Script({.passBack = true});
    Script({.result = -4996});
    ExpectIsisFailure(-4996, [&] { v.ReScanExecute(nullptr, 0, nullptr, -1); });
    EXPECT_EQ(With(SentSinceStart(), DefineScanModeCode).size(), 3u);
    EXPECT_TRUE(With(SentSinceStart(), ScanCode).empty());
    EXPECT_FALSE(v.m_Commands.m_ScannerState.bScan);
}

struct ReScanModeCase {
    const char* title;
    std::function<void(ReScanVob&)> settings;
    bool batch;
    std::vector<std::string> pages;  // the data of each DEFINE SCAN MODE, in order
};

void PrintTo(const ReScanModeCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class ReScanScanMode : public ReScanExecution,
                       public ::testing::WithParamInterface<ReScanModeCase> {};

// Grey, the front in work, four scan-ahead pages, edge emphasis 3.
TEST_P(ReScanScanMode, SendsItsPagesAsTheScanStateAndSettingsSay) {
    const ReScanModeCase& c = GetParam();
    ReScanVob& v = Started();
    v.EdgeEmphasisIntensity.SetLong(0, 3);
    v.m_ScanFlow.m_lPagesAhead = 4;
    c.settings(v);
    EXPECT_EQ(v.ReScanDefineScanMode(c.batch), 0);
    const std::vector<RecordedCommand> sent = SentSinceStart();
    ASSERT_EQ(sent.size(), c.pages.size());
    for (size_t index = 0; index < sent.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(sent[index].cdb, Bytes("D6 10 00 00 14 00"));
        EXPECT_EQ(sent[index].dataOut, Bytes(c.pages[index]));
    }
}

constexpr const char* DropOutOfTheSettings =
    "00 00 00 00 36 0E 00 03 00 00 00 00 00 00 00 00 00 00 00 00";
constexpr const char* AddOnPlain = "00 00 00 00 30 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReScanScanMode,
    ::testing::Values(
        ReScanModeCase{"OneSideWithoutBatch",
                       Unchanged,
                       false,
                       {"00 00 00 00 32 0E 00 01 00 00 00 00 00 04 00 00 00 00 00 00",
                        DropOutOfTheSettings, AddOnPlain}},
        ReScanModeCase{"BothSidesInBatchCountSheets",
                       [](ReScanVob& v) { v.m_Scan.m_bDuplex = true; },
                       true,
                       {"00 00 00 00 32 0E 02 01 00 00 40 00 00 02 00 00 00 00 00 00",
                        DropOutOfTheSettings, AddOnPlain}},
        ReScanModeCase{
            "ReSamplingAndTheDoubleFeedLength",
            [](ReScanVob& v) {
                ReSamplingState::SetOn(v.m_Commands.m_ReSamplingState);
                v.DetectDoubleFeedLength.SetLong(0, 1);
            },
            false,
            {"00 00 00 00 32 0E 00 01 00 00 00 00 00 04 00 00 00 00 00 00", DropOutOfTheSettings,
             "00 00 00 00 30 0E 00 01 00 09 00 00 00 00 00 00 00 00 00 00"}},
        ReScanModeCase{"ParametersSetWhileScanningRenewTheDropOutPageAlone",
                       [](ReScanVob& v) {
                           v.AllReset(ScannerStateMask::Scan | ScannerStateMask::ParameterSet, 0);
                       },
                       false,
                       {"00 00 00 00 B6 0E 00 03 00 00 00 00 00 00 00 00 00 00 00 00"}}),
    tovex::test::TitleName());

// Step 1000 of the re-sampling steps (a prescanned page): the scan mode, the front window at
// 100 dpi in the window's image kind, RESCAN of the side in work.
TEST_F(ReScanExecution, TheWindowStepReScansTheSideAtOneHundredDpi) {
    ReScanVob& v = Started();
    v.ShowScanPanelWindow();
    v.TagPreScan.SetLong(0, 1);
    ASSERT_TRUE(v.IsReSamplingNeeded());
    ReSamplingState::SetOn(v.m_Commands.m_ReSamplingState);
    EXPECT_TRUE(v.ReSamplingProc(nullptr, 1000, 0));
    const std::vector<RecordedCommand> sent = SentSinceStart();
    EXPECT_EQ(With(sent, DefineScanModeCode).size(), 3u);
    const std::vector<RecordedCommand> windows = With(sent, SetWindowCode);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].dataOut[Identifier], 0);
    EXPECT_EQ(Word16(windows[0].dataOut, XResolutionAt), 100);
    EXPECT_EQ(windows[0].dataOut[Composition], 2);
    EXPECT_EQ(windows[0].dataOut[Bits], 8);
    const std::vector<RecordedCommand> rescans = With(sent, RescanCode);
    ASSERT_EQ(rescans.size(), 1u);
    EXPECT_EQ(rescans[0].dataOut, Bytes("00"));
}

// A page that must give a 400 dpi one-bit image beside its own 300 dpi grey one is re-sampled:
// its set-up scans it once, at 400 dpi in eight-bit grey.
TEST_F(ReScanExecution, AReSampledPageIsFirstScannedAtItsHeaviestImage) {
    ReScanVob& v = Started();
    auto* list = new CFilterParams;
    list->AddRequest(OneBitPageRequest(400), 0x700);
    v.PageScanSetup(3, false, &list);
    ASSERT_NE(list, nullptr);
    delete list;
    EXPECT_TRUE(ReSamplingState::IsOn(v.m_Commands.m_ReSamplingState));
    const std::vector<RecordedCommand> sent = SentSinceStart();
    const std::vector<RecordedCommand> windows = With(sent, SetWindowCode);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(Word16(windows[0].dataOut, XResolutionAt), 400);
    EXPECT_EQ(windows[0].dataOut[Composition], 2);
    EXPECT_EQ(windows[0].dataOut[Bits], 8);
    ASSERT_EQ(With(sent, ScanCode).size(), 1u);
    EXPECT_TRUE(v.m_Commands.m_ScannerState.bScan);
}

// At the page load with a job separation of the settings the separation moves to this page and
// nothing is scanned.
TEST_F(ReScanExecution, AJobSeparationAtThePageLoadScansNothing) {
    ReScanVob& v = Started();
    v.m_ScanFlow.m_lJobSeparationRequest = 2;
    v.m_ScanSupport.m_ScannerSeparation.SetNextPage();
    auto* list = new CFilterParams;
    list->AddRequest(OneBitPageRequest(400), 0x700);
    v.PageScanSetup(2, false, &list);
    delete list;
    EXPECT_EQ(v.m_ScanSupport.m_ScannerSeparation.State(), ScannerSeparation::ThisPage);
    const std::vector<RecordedCommand> sent = SentSinceStart();
    EXPECT_TRUE(With(sent, SetWindowCode).empty());
    EXPECT_TRUE(With(sent, ScanCode).empty());
}

class HeaviestImage : public ReScanExecution {};

TEST_F(HeaviestImage, WithoutAFilterListThereIsNone) {
    ReScanVob& v = Started();
    HEAVYIMAGEINFO source{};
    FilterPageRequest out = NothingSet();
    EXPECT_FALSE(v.GetHeavistImageScan(&source, nullptr, &out));
    EXPECT_EQ(out, NothingSet());
}

// Grey at 200 dpi; an entry asks for a one-bit page at 400 dpi, one that holds its page already
// (600 dpi) is not scanned for. One scan of eight bits serves them.
TEST_F(HeaviestImage, TheEntriesWithoutTheirPageAndThePageItselfMeetInEightBits) {
    ReScanVob& v = Started();
    v.XResolution.SetRational(0, SDKRatC(200, 1));
    v.YResolution.SetRational(0, SDKRatC(200, 1));
    CFilterParams list;
    list.AddRequest(OneBitPageRequest(400), 0x700);
    list.AddRequest(OneBitPageRequest(600), 0x701);
    list.SetPagesForTag(0x701, new CImageInfo(8, 8, 1, 1, PIXEL_ORDER), nullptr);
    HEAVYIMAGEINFO source{};
    FilterPageRequest out{};
    ASSERT_TRUE(v.GetHeavistImageScan(&source, &list, &out));
    EXPECT_EQ(out.Word(5), 400);
    EXPECT_EQ(out.Word(6), 400);
    EXPECT_EQ(out.Word(3), 1);
    EXPECT_EQ(out.Word(2), 8);
}

// The driver's own images count too: direction recognition reads a 300 dpi page.
TEST_F(HeaviestImage, DirectionRecognitionAsksForItsOwnResolution) {
    ReScanVob& v = Started();
    v.XResolution.SetRational(0, SDKRatC(200, 1));
    v.YResolution.SetRational(0, SDKRatC(200, 1));
    CFilterParams list;
    list.AddRequest(OneBitPageRequest(100), 0x700);
    HEAVYIMAGEINFO source{};
    FilterPageRequest out{};
    ASSERT_TRUE(v.GetHeavistImageScan(&source, &list, &out));
    EXPECT_EQ(out.Word(5), 200);
    v.RecognizeDirection.SetLong(0, 1);
    ASSERT_EQ(v.RecognizeDirection.GetLong(0), 1);
    ASSERT_TRUE(v.GetHeavistImageScan(&source, &list, &out));
    EXPECT_EQ(out.Word(5), 300);
    EXPECT_EQ(out.Word(6), 300);
}

// The page itself at 300 dpi in grey, a blank test at 100 dpi, direction recognition at 300 dpi
// one-bit: the last of the driver's own images is the current re-scan condition.
TEST_F(HeaviestImage, TheDriversOwnImagesBecomeTheCurrentCondition) {
    ReScanVob& v = Started();
    CFilterParams list;
    list.AddRequest(OneBitPageRequest(400), 0x700);
    HEAVYIMAGEINFO source{};
    FilterPageRequest out{};
    ASSERT_TRUE(v.GetHeavistImageScan(&source, &list, &out));
    EXPECT_FALSE(v.m_ScanFlow.m_CurrentReScanCondition.has_value());
    v.TagReadPage.SetLong(0, v.TagReadPage.GetLong(0) | 4);
    ASSERT_NE(v.TagReadPage.GetLong(0) & 4, 0);
    ASSERT_TRUE(v.GetHeavistImageScan(&source, &list, &out));
    EXPECT_EQ(v.m_ScanFlow.m_CurrentReScanCondition, OneBitPageRequest(100));
    v.RecognizeDirection.SetLong(0, 1);
    ASSERT_EQ(v.RecognizeDirection.GetLong(0), 1);
    ASSERT_TRUE(v.GetHeavistImageScan(&source, &list, &out));
    EXPECT_EQ(v.m_ScanFlow.m_CurrentReScanCondition, OneBitPageRequest(300));
    // The scan variables' reset forgets it.
    v.InitializeVariable();
    EXPECT_FALSE(v.m_ScanFlow.m_CurrentReScanCondition.has_value());
}

struct HeaviestReScanCase {
    const char* title;
    std::function<void(ReScanVob&)> settings;
    bool scans;
};

void PrintTo(const HeaviestReScanCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class HeaviestReScan : public ReScanExecution,
                       public ::testing::WithParamInterface<HeaviestReScanCase> {};

// Grey at 300 dpi with a 100 dpi blank test: a re-sampled page that is not scanned yet is
// scanned once at 300 dpi in eight bits; its filter list goes on every way out.
TEST_P(HeaviestReScan, ScansAReSampledPageAtItsHeaviestImage) {
    const HeaviestReScanCase& c = GetParam();
    ReScanVob& v = Started();
    c.settings(v);
    DriverLogCapture log;
    v.ReScanHeaviestImage();
    const std::vector<RecordedCommand> sent = SentSinceStart();
    const std::vector<RecordedCommand> windows = With(sent, SetWindowCode);
    const std::vector<RecordedCommand> scans = With(sent, ScanCode);
    EXPECT_EQ(log.CountLinesWith("new CFilterParams is"), 1);
    EXPECT_EQ(log.CountLinesWith("ReScanHeaviestImage : delete pFilterParams"), 1);
    if (!c.scans) {
        EXPECT_TRUE(windows.empty());
        EXPECT_TRUE(scans.empty());
        return;
    }
    // One window a side the sheet is scanned on.
    ASSERT_EQ(windows.size(), v.m_ScanSupport.m_bBackSide ? 2u : 1u);
    for (const RecordedCommand& window : windows) {
        EXPECT_EQ(Word16(window.dataOut, XResolutionAt), 300);
        EXPECT_EQ(Word16(window.dataOut, YResolutionAt), 300);
        EXPECT_EQ(window.dataOut[Composition], 2);
        EXPECT_EQ(window.dataOut[Bits], 8);
    }
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_TRUE(v.m_Commands.m_ScannerState.bScan);
    EXPECT_TRUE(log.HasLine("BlankSkip On"));
}

// Blank skip on a page format the scanner cannot process.
void BlankTestReSampled(ReScanVob& v) {
    v.m_bCapable = false;
    v.TagReadPage.SetLong(0, v.TagReadPage.GetLong(0) | 4);
    ASSERT_NE(v.TagReadPage.GetLong(0) & 4, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HeaviestReScan,
    ::testing::Values(HeaviestReScanCase{"a re-sampled page", BlankTestReSampled, true},
                      HeaviestReScanCase{"a page the scanner scans already",
                                         [](ReScanVob& v) {
                                             BlankTestReSampled(v);
                                             v.AllReset(ScannerStateMask::Scan, 0);
                                         },
                                         false},
                      HeaviestReScanCase{"a page the scanner judges itself",
                                         [](ReScanVob& v) {
                                             BlankTestReSampled(v);
                                             v.m_bCapable = true;
                                         },
                                         false},
                      HeaviestReScanCase{"a page without re-sampling", Unchanged, false}),
    tovex::test::TitleName());

// The prescanned page's re-scan: the window at the page's 300 dpi grey, RESCAN of the front,
// then the page read whole into the caller's buffer, which gets the settings' memory limit.
TEST_F(ReScanExecution, APrescannedPageIsReScannedIntoTheCallersBuffer) {
    ReScanVob& v = Started();
    PageImageBuffer buffer;
    buffer.SetMemoryLimit(1);
    v.ReScanForPrescan(&buffer);
    EXPECT_TRUE(SentSinceStart().empty());
    EXPECT_FALSE(buffer.IsPagePresent());
    v.ShowScanPanelWindow();
    v.TagPreScan.SetLong(0, 1);
    ASSERT_EQ(v.TagPreScan.GetLong(0), 1);
    ReSamplingState::SetOn(v.m_Commands.m_ReSamplingState);
    std::vector<BYTE> page(10000);
    for (size_t index = 0; index < page.size(); ++index)
        page[index] = static_cast<BYTE>(index * 3 + 1);
    v.m_Page = page;
    v.ReScanForPrescan(&buffer);
    const std::vector<RecordedCommand> sent = SentSinceStart();
    const std::vector<RecordedCommand> windows = With(sent, SetWindowCode);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(Word16(windows[0].dataOut, XResolutionAt), 300);
    EXPECT_EQ(windows[0].dataOut[Composition], 2);
    EXPECT_EQ(windows[0].dataOut[Bits], 8);
    const std::vector<RecordedCommand> rescans = With(sent, RescanCode);
    ASSERT_EQ(rescans.size(), 1u);
    EXPECT_EQ(rescans[0].dataOut, Bytes("00"));
    EXPECT_EQ(v.m_nReads, 3);
    ASSERT_TRUE(buffer.IsPagePresent());
    EXPECT_EQ(buffer.GetMemoryLimit(), 64u * 1048576u);
    std::vector<BYTE> held(buffer.Buffer().GetSize());
    ASSERT_EQ(held.size(), page.size());
    buffer.Buffer().Read(held.data(), static_cast<DWORD>(held.size()));
    EXPECT_EQ(held, page);
    ExpectIsisFailure(PIX_ERR_UNKNOWN, [&] { v.ReScanForPrescan(nullptr); });
}

struct PrescanNoticeCase {
    const char* title;
    bool sideKnown;
    BYTE autoSizeOnly;  // the window's entry
    bool noticed;
};

void PrintTo(const PrescanNoticeCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PrescanNotice : public ReScanExecution,
                      public ::testing::WithParamInterface<PrescanNoticeCase> {};

// With automatic size the prescanned page's re-scan gives its size notice on the page
// received, unless the side knows its size or the window asks for automatic size only.
TEST_P(PrescanNotice, TheReceivedPageIsNoticedWhenItsSizeIsWanted) {
    ReScanVob& v = Started();
    v.ShowScanPanelWindow();
    v.TagPreScan.SetLong(0, 1);
    v.TagAutoSize.SetLong(0, 1);
    ASSERT_EQ(v.TagAutoSize.GetLong(0), 1);
    ReSamplingState::SetOn(v.m_Commands.m_ReSamplingState);
    v.m_Commands.m_SideScanArea[0].bSizeDetected = GetParam().sideKnown;
    v.m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly.fill(GetParam().autoSizeOnly);
    // The whole window, which the re-scan of a page of unknown size asks for.
    ScannerInquiryInfo inquiry{};
    inquiry.Basic_X_Resolution = 1200;
    inquiry.Basic_Y_Resolution = 1200;
    inquiry.Maximum_X_Resolution = 600;
    inquiry.WindowWidth = 10205;
    inquiry.WindowLength = 16800;
    v.m_Inquiry = inquiry;
    v.m_Page = std::vector<BYTE>(8000, 0x5A);
    PageImageBuffer buffer;
    v.ReScanForPrescan(&buffer);
    EXPECT_TRUE(buffer.IsPagePresent());
    EXPECT_EQ(buffer.Buffer().GetSize(), 8000u);
    EXPECT_EQ(v.m_Noticed, GetParam().noticed ? std::vector<PageImageBuffer*>{&buffer}
                                              : std::vector<PageImageBuffer*>{});
}

INSTANTIATE_TEST_SUITE_P(Sides, PrescanNotice,
                         ::testing::Values(PrescanNoticeCase{"side unknown", false, 0, true},
                                           PrescanNoticeCase{"side known", true, 0, false},
                                           PrescanNoticeCase{"automatic size only", false, 1,
                                                             false}),
                         tovex::test::TitleName());

struct UnlikeWindowsCase {
    const char* title;
    bool sidesAlike;
    bool scanning;
    std::vector<bool> offered;  // per window sent
};

void PrintTo(const UnlikeWindowsCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class UnlikeWindows : public ReScanExecution,
                      public ::testing::WithParamInterface<UnlikeWindowsCase> {};

// Under hi-speed text enhancement the image deskew is not offered, except while the windows of
// sides set differently go out; afterwards it is as before.
TEST_P(UnlikeWindows, OfferTheImageDeskewOnlyWhileTheyGoOut) {
    const UnlikeWindowsCase& c = GetParam();
    ReScanVob& v = Started();
    v.m_bHiSpeedText = true;
    ASSERT_FALSE(v.QorDeskew.IsEnabled());
    v.m_ScanSupport.m_bBackSide = true;
    v.m_ScanFlow.m_bSameSettingsBothSides = c.sidesAlike;
    if (c.scanning) {
        v.AllReset(ScannerStateMask::Scan | ScannerStateMask::ParameterSet, 0);
        ReSamplingState::SetOn(v.m_Commands.m_ReSamplingState);
    }
    v.ReScanExecute(nullptr, 0, nullptr, -1);
    EXPECT_EQ(v.m_DeskewOffered, c.offered);
    EXPECT_FALSE(v.IsSendingUnlikeWindows());
    EXPECT_FALSE(v.QorDeskew.IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Sides, UnlikeWindows,
    ::testing::Values(UnlikeWindowsCase{"sides alike", true, false, {false, false}},
                      UnlikeWindowsCase{"sides set differently", false, false, {true, true}},
                      UnlikeWindowsCase{"a kept page's window", false, true, {false}}),
    tovex::test::TitleName());

TEST_F(ReScanExecution, ARefusedWindowOfUnlikeSidesLeavesTheDeskewAsBefore) {
    ReScanVob& v = Started();
    v.AllReset(ScannerStateMask::ParameterSet, 0);
    v.m_bHiSpeedText = true;
    v.m_ScanFlow.m_bSameSettingsBothSides = false;
    for (int page = 0; page < 3; ++page)
        Script({.passBack = true});
    Script({.result = -4996});
    ExpectIsisFailure(-4996, [&] { v.ReScanExecute(nullptr, 0, nullptr, -1); });
    EXPECT_EQ(v.m_DeskewOffered, std::vector<bool>{true});
    EXPECT_FALSE(v.IsSendingUnlikeWindows());
    EXPECT_FALSE(v.QorDeskew.IsEnabled());
}

class ScannerWidths : public ReScanExecution {};

TEST_F(ScannerWidths, TheWidestWindowIsTheScannersAndNeedsItsBasicUnit) {
    ReScanVob& v = Started();
    ScannerInquiryInfo info{};
    info.Basic_X_Resolution = 1200;
    info.WindowWidth = 10205;
    v.m_Inquiry = info;
    const SDKRatC widest = v.GetMaxWidthInch();
    EXPECT_EQ(widest.Numerator(), 10205);
    EXPECT_EQ(widest.Denominator(), 1200);
    info.Basic_X_Resolution = 0;
    v.m_Inquiry = info;
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION, [&] { v.GetMaxWidthInch(); });
    info.Basic_X_Resolution = 1200;
    info.WindowWidth = 0x80000000u;
    v.m_Inquiry = info;
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { v.GetMaxWidthInch(); });
}

// One sample's line: a colour window of 2550 pixels gives 2550 bytes, its whole line 7650.
TEST_F(ScannerWidths, TheDefaultLineIsOneSamplesBytes) {
    ReScanVob& v = Started();
    v.m_lImageWidth = 2550;
    v.SamplesPerPixel.SetLong(0, 3);
    v.BitsPerSample.SetLong(0, 8);
    ASSERT_EQ(v.GetByteSync(300, 0, 0, 3, 8), 7650);
    EXPECT_EQ(v.GetByteSyncDefault(300, 0, 0, 0), 2550);
}

}  // namespace rescan_execution_test
