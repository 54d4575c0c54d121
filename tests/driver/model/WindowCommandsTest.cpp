// The Tovex's SET WINDOW: the whole descriptor of a grey window, the bytes the settings and the
// request change (one table), the edges never sent negative, the window kept inside the
// rectangle once the scanner scans, the transfer plan and last-window values it leaves, and the
// plain window of the units set-up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "IsisErrorCodes.h"
#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"
#include "support/ParameterNames.h"

namespace vob_window_commands {

using tovex::test::RecordedCommand;
using tovex::test::ScriptedReply;

// Offsets in the 52 bytes of the parameter data.
constexpr size_t Identifier = 8;
constexpr size_t Left = 14;
constexpr size_t Top = 18;
constexpr size_t Width = 22;
constexpr size_t Length = 26;
constexpr size_t BrightnessByte = 30;
constexpr size_t ThresholdByte = 31;
constexpr size_t ContrastByte = 32;
constexpr size_t Composition = 33;
constexpr size_t Bits = 34;
constexpr size_t Compression = 40;
constexpr size_t GammaAndExposure = 50;

LONG Dword(const std::vector<BYTE>& data, size_t at) {
    return static_cast<LONG>((static_cast<DWORD>(data[at]) << 24) | (data[at + 1] << 16) |
                             (data[at + 2] << 8) | data[at + 3]);
}

class VobWindowCommands : public ModelTest {
protected:
    // The model started on the scripted device, grey at 300 dpi, brightness 128, contrast 4,
    // its territory (120, 240, 10200, 13200).
    TestVob& StartGrey() {
        TestVob& v = StartVob();
        v.m_Territory = std::array<LONG, 4>{120, 240, 10200, 13200};
        v.XResolution.SetRational(0, SDKRatC(300, 1));
        v.YResolution.SetRational(0, SDKRatC(300, 1));
        v.SamplesPerPixel.SetLong(0, 1);
        v.BitsPerSample.SetLong(0, 8);
        v.Brightness.SetLong(0, 128);
        v.Contrast.SetLong(0, 4);
        return v;
    }
    std::vector<BYTE> SendWindow(TestVob& v, ScanConditionRecord request) {
        const size_t before = VobSent().size();
        v.SetWindowData(&request);
        const std::vector<RecordedCommand> sent = VobSent();
        EXPECT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().cdb, Bytes("24 00 00 00 00 00 00 00 34 00"));
        EXPECT_EQ(sent.back().dataOut.size(), 52u);
        return sent.back().dataOut;
    }
};

TEST_F(VobWindowCommands, AGreyWindowOfTheSettingsSendsItsWholeDescriptor) {
    TestVob& vob = StartGrey();
    TraceOn();
    EXPECT_EQ(SendWindow(vob, {}), Bytes("00 00 00 00 00 00 00 2C 00 00 01 2C 01 2C"
                                         " 00 00 00 78 00 00 00 F0 00 00 27 D8 00 00 33 90"
                                         " 80 80 80 02 08 00 00 20 00 00 00 00"
                                         " 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(LogLinesWith("ReScanSetWindow End").size(), 1u);
    EXPECT_EQ(vob.Window.GetLong(0), 0);  // given back
}

struct VobWindowCase {
    const char* title;
    std::function<void(TestVob&)> settings;
    ScanConditionRecord request;
    std::vector<std::pair<size_t, BYTE>> expected;  // descriptor bytes
};

class VobWindowDescriptors : public VobWindowCommands,
                             public ::testing::WithParamInterface<VobWindowCase> {};

TEST_P(VobWindowDescriptors, TheSettingsAndTheRequestSetTheirBytes) {
    const VobWindowCase& window = GetParam();
    TestVob& vob = StartGrey();
    window.settings(vob);
    const std::vector<BYTE> data = SendWindow(vob, window.request);
    for (const auto& [offset, value] : window.expected)
        EXPECT_EQ(data[offset], value) << "byte " << offset;
}

const auto None = [](TestVob&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, VobWindowDescriptors,
    ::testing::Values(VobWindowCase{"ContrastOne",
                                    [](TestVob& v) { v.Contrast.SetLong(0, 1); },
                                    {},
                                    {{ContrastByte, 1}}},
                      VobWindowCase{"ContrastSeven",
                                    [](TestVob& v) { v.Contrast.SetLong(0, 7); },
                                    {},
                                    {{ContrastByte, 255}}},
                      VobWindowCase{"IdentifiersWhileScanning",
                                    [](TestVob& v) { v.m_Commands.m_ScannerState.bScan = true; },
                                    {1, 0, 0, 0, 0, 0, 0, 0, 0},
                                    {{Identifier, 3}}},
                      VobWindowCase{"GreyOfAJpegBatchIsCompressed",
                                    [](TestVob& v) { v.m_Commands.m_lCompressionOfBatch = 6; },
                                    {},
                                    {{Compression, 0x80}}},
                      VobWindowCase{"ColourWithTransferModeOneIsCompressed",
                                    [](TestVob& v) {
                                        v.m_Caps.m_bTransferModeOffered =
                                            true;  // a model offering it
                                        v.SamplesPerPixel.SetLong(0, 3);
                                        v.TransferMode.SetLong(0, 1);
                                    },
                                    {},
                                    {{Compression, 0x80}, {Composition, 5}, {Bits, 8}}},
                      VobWindowCase{"APrescanIsNotCompressed",
                                    [](TestVob& v) {
                                        v.m_Commands.m_lCompressionOfBatch = 6;
                                        v.ShowScanPanelWindow();
                                        v.TagPreScan.SetLong(0, 1);
                                    },
                                    {},
                                    {{Compression, 0}}},
                      VobWindowCase{"LineArtIsNeverCompressed",
                                    [](TestVob& v) {
                                        v.m_Commands.m_lCompressionOfBatch = 6;
                                        v.BitsPerSample.SetLong(0, 1);
                                    },
                                    {},
                                    {{Compression, 0}, {Composition, 0}, {Bits, 1}}},
                      VobWindowCase{"TheBackBrightnessWhenEnabled",
                                    [](TestVob& v) {
                                        v.BrightnessBackEnabled.SetLong(0, 1);
                                        v.BrightnessBack.SetLong(0, 60);
                                    },
                                    {1, 0, 0, 0, 0, 0, 0, 0, 0},
                                    {{Identifier, 1}, {BrightnessByte, 60}, {ThresholdByte, 60}}},
                      VobWindowCase{"TheRequestsBrightness",
                                    None,
                                    {0, 0, 0, 0, 0, 0, 0, 0x1C8, 0},
                                    {{BrightnessByte, 0xC8}, {ThresholdByte, 0xC8}}},
                      VobWindowCase{"GammaSetsGrc",
                                    [](TestVob& v) { v.Gamma.SetLong(0, 1); },
                                    {},
                                    {{GammaAndExposure, 0x08}}},
                      VobWindowCase{"RequestedErrorDiffusion",
                                    None,
                                    {0, 0, 1, 1, 0, 0, 2, 0, 0},
                                    {{Composition, 1}, {Bits, 1}, {Compression, 0}}},
                      VobWindowCase{
                          "RequestedLineArtTakesTheManualLevels",
                          [](TestVob& v) {
                              v.BrightnessManual.SetLong(0, 90);
                              v.ContrastManual.SetLong(0, 7);
                          },
                          {0, 0, 1, 1, 0, 0, 0, 0, 0},
                          {{Composition, 0}, {Bits, 1}, {BrightnessByte, 90}, {ContrastByte, 255}}},
                      VobWindowCase{"RequestedDepthAndResolutions",
                                    None,
                                    {0, 0, 3, 24, 600, 200, 0, 0, 0},
                                    {{Composition, 5},
                                     {Bits, 24},
                                     {10, 0x02},
                                     {11, 0x58},
                                     {12, 0x00},
                                     {13, 0xC8}}},
                      VobWindowCase{"TextEnhancementInTheFastModeSendsItsOwnLevels",
                                    [](TestVob& v) {
                                        // Text enhancement is a bitonal image's; hi-speed
                                        // offered for the case.
                                        v.m_Caps.m_bHiSpeedTextEnhance = true;
                                        v.Mode.SetLong(0, 0x101);
                                        v.FilterTextEnhancedEx.SetLong(0, 1);
                                        v.FilterTextEnhancedMode.SetLong(0, 2);
                                        v.TextEnhanceBrightness.SetLong(0, 200);
                                        v.TextEnhanceContrast.SetLong(0, 100);
                                    },
                                    {},
                                    {{BrightnessByte, 200},
                                     {ThresholdByte, 200},
                                     {ContrastByte, 100}}},
                      VobWindowCase{"TextEnhancementInModeOneLeavesTheLevelsToTheDriver",
                                    [](TestVob& v) {
                                        v.Mode.SetLong(0, 0x101);
                                        v.FilterTextEnhancedEx.SetLong(0, 1);
                                        v.FilterTextEnhancedMode.SetLong(0, 1);
                                        v.TextEnhanceBrightness.SetLong(0, 200);
                                    },
                                    {},
                                    {{BrightnessByte, 0}, {ThresholdByte, 0}, {ContrastByte, 0}}},
                      VobWindowCase{"RequestedSixteenBitGrey",
                                    None,
                                    {0, 0, 1, 16, 0, 0, 0, 0, 0},
                                    {{Composition, 2}, {Bits, 16}}}),
    tovex::test::TitleName());

// In mode 1 the text enhancement's brightness 1..255 becomes 50..-50 for the scanner; in the
// other modes it goes as it is.
TEST(TextEnhanceBrightness, ModeOneTurnsTheValueOntoFiftyDownToMinusFifty) {
    struct Case {
        LONG value;
        LONG mode;
        LONG expected;
    };
    for (const Case& c : {Case{1, 1, 50}, Case{128, 1, 0}, Case{255, 1, -50}, Case{129, 1, 0},
                          Case{130, 1, -1}, Case{200, 2, 200}, Case{200, 3, 200}, Case{1, 0, 1}}) {
        EXPECT_EQ(WindowValues::TextEnhanceBrightness(c.value, c.mode), c.expected)
            << c.value << " in mode " << c.mode;
    }
}

TEST_F(VobWindowCommands, AnEdgeBeforeTheOriginIsSentAtZeroWithItsSizeShortened) {
    TestVob& vob = StartGrey();
    vob.m_Territory = std::array<LONG, 4>{-60, -30, 10200, 13200};
    const std::vector<BYTE> data = SendWindow(vob, {});
    EXPECT_EQ(Dword(data, Left), 0);
    EXPECT_EQ(Dword(data, Top), 0);
    EXPECT_EQ(Dword(data, Width), 10140);
    EXPECT_EQ(Dword(data, Length), 13170);
    // The side's area keeps the territory's values; the rectangle is the window sent.
    EXPECT_EQ(vob.m_Commands.m_SideScanArea[0].lX, -15);
    EXPECT_EQ(vob.m_Commands.m_WindowRectangle[0].lLeft, 0);
    EXPECT_EQ(vob.m_Commands.m_WindowRectangle[0].lRight, 10140);
    // An overshoot beyond the whole size leaves an empty window, never a negative one.
    vob.m_Territory = std::array<LONG, 4>{-20000, 0, 10200, 13200};
    EXPECT_EQ(Dword(SendWindow(vob, {}), Width), 0);
}

TEST_F(VobWindowCommands, TheTerritoryHasTheDeskewMarginOnlyOnTheFeeder) {
    TestVob& vob = StartGrey();
    vob.m_bFlatbedReported = true;  // both units, so that every place can be chosen
    vob.QorDeskew.SetLong(0, 1);
    struct Case {
        LONG place;
        LONG margin;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 10}}) {
        SCOPED_TRACE(c.place);
        vob.DocumentPlace.SetLong(0, c.place);
        SendWindow(vob, {});
        EXPECT_EQ(vob.m_lTerritoryMargin, c.margin);
    }
    vob.QorDeskew.SetLong(0, 0);
    SendWindow(vob, {});
    EXPECT_EQ(vob.m_lTerritoryMargin, 0);
}

TEST_F(VobWindowCommands, WhileScanningAWindowStaysInsideTheFirstWindowsRectangle) {
    TestVob& vob = StartGrey();
    vob.m_Territory = std::array<LONG, 4>{600, 1200, 9600, 13200};
    SendWindow(vob, {});
    vob.m_Commands.m_ScannerState.bScan = true;
    struct Case {
        std::array<LONG, 4> territory;
        std::array<LONG, 4> sent;
    };
    for (const Case& c : {
             Case{{0, 1200, 9600, 13200}, {600, 1200, 9600, 13200}},     // moved right
             Case{{1200, 1200, 9600, 13200}, {600, 1200, 9600, 13200}},  // moved left
             Case{{0, 0, 12000, 20000}, {600, 1200, 9600, 13200}},       // cut to it
             Case{{700, 1300, 4800, 6000}, {700, 1300, 4800, 6000}},     // inside: kept
         }) {
        vob.m_Territory = c.territory;
        const std::vector<BYTE> data = SendWindow(vob, {});
        EXPECT_EQ(data[Identifier], 2);
        EXPECT_EQ((std::array<LONG, 4>{Dword(data, Left), Dword(data, Top), Dword(data, Width),
                                       Dword(data, Length)}),
                  c.sent);
    }
    // The rectangle stays the first window's.
    EXPECT_EQ(vob.m_Commands.m_WindowRectangle[0].lRight, 10200);
}

TEST_F(VobWindowCommands, TheWindowLeavesTheSidesTransferPlanAndItsLastValues) {
    TestVob& vob = StartGrey();
    vob.m_Territory = std::array<LONG, 4>{0, 0, 10200, 14040};
    vob.BitsPerSample.SetLong(0, 1);
    SendWindow(vob, {1, 0, 0, 0, 0, 0, 0, 0, 0});
    const TransferPlan& plan = vob.m_Commands.m_TransferPlan[1];
    EXPECT_EQ(plan.lPixels, 2550);
    EXPECT_EQ(plan.lLines, 3510);
    EXPECT_EQ(plan.lBytesPerLine, 320);
    EXPECT_EQ(plan.lTotalBytes, 1126400);
    EXPECT_EQ(vob.m_Commands.m_TransferPlan[0].lTotalBytes, 0);
    EXPECT_EQ(vob.m_Commands.m_lLastWindowBitsPerPixel, 1);
    EXPECT_EQ(vob.m_Commands.m_lLastWindowImageComposition, 0);
    EXPECT_EQ(vob.m_Commands.m_lLastWindowRotationBack, 0);
    // A failing command throws its code; what the window left stays.
    QueueCheckCondition(0x04, 0x4400);
    vob.SamplesPerPixel.SetLong(0, 3);
    vob.BitsPerSample.SetLong(0, 8);
    ScanConditionRecord front{};
    EXPECT_THROW(vob.SetWindowData(&front), LONG);
    EXPECT_EQ(vob.m_Commands.m_lLastWindowImageComposition, 5);
    EXPECT_EQ(vob.m_Commands.m_TransferPlan[0].lBytesPerLine, 7650);
}

TEST_F(VobWindowCommands, AnAutomaticSizeNotYetKnownTakesTheWidestWindow) {
    TestVob& vob = StartGrey();
    // Page 0xF0: 1200 by 1200 dpi, a window of 10205 by 16800 units.
    ScriptedReply reply;
    reply.data = Bytes(
        "06 F0 00 00 22 04 B0 04 B0 12 02 58 02 58 00 32 00 32 01 2C 00 00 27 DD 00 00 41 A0 10 "
        "A5 00 80 00 00 00 00 00 01 00");
    device->Queue(reply);
    ScannerInquiryInfo info{};
    vob.Inquiry(&info, true);
    vob.TagAutoSize.SetLong(0, 1);
    const std::vector<BYTE> data = SendWindow(vob, {});
    EXPECT_EQ(Dword(data, Left), 0);
    EXPECT_EQ(Dword(data, Top), 0);
    EXPECT_EQ(Dword(data, Width), 10205);
    EXPECT_EQ(Dword(data, Length), 16800);
}

TEST_F(VobWindowCommands, AnAutomaticSizeNotYetKnownNeedsABasicResolution) {
    TestVob& vob = StartGrey();
    ScriptedReply reply;
    reply.data = std::vector<BYTE>(39, 0);
    device->Queue(reply);
    ScannerInquiryInfo info{};
    vob.Inquiry(&info, true);
    ASSERT_EQ(info.Basic_X_Resolution, 0);
    vob.TagAutoSize.SetLong(0, 1);
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION, [&] {
        ScanConditionRecord request{};
        vob.SetWindowData(&request);
    });
    EXPECT_EQ(VobSent().size(), 1u);  // the INQUIRY alone
}

TEST_F(VobWindowCommands, ThePlainWindowFollowsMODESELECTWithItsDefaults) {
    TestVob& vob = StartGrey();
    vob.ModeSelectAndSetWindow();
    const std::vector<RecordedCommand> sent = VobSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].dataOut, Bytes("00 00 00 00 03 06 00 00 04 B0 00 00"));
    EXPECT_EQ(sent[1].cdb, Bytes("24 00 00 00 00 00 00 00 34 00"));
    EXPECT_EQ(sent[1].dataOut, Bytes("00 00 00 00 00 00 00 2C 00 00 00 64 00 64"
                                     " 00 00 00 00 00 00 00 00 00 00 27 ED 00 00 36 CC"
                                     " 00 00 00 02 08 00 00 00 00 00 00 00"
                                     " 00 00 00 00 00 00 00 00 00 00"));
}

}  // namespace vob_window_commands
