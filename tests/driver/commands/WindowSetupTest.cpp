// MODE SELECT and SET WINDOW: the descriptor built from the settings and the request record
// (contrast steps, brightness, composition and bits, automatic exposure, gamma), the window of
// each side selected and given back, window identifiers after the scan started and the window
// kept inside the rectangle remembered before it (a larger window cut to the rectangle).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "DeviceCommandTestSupport.h"
#include "commands/WindowSetup.h"
#include "support/ParameterNames.h"

namespace {

// Offsets in the 52 bytes of SetWindowData.
constexpr size_t Identifier = 8;
constexpr size_t Left = 14;
constexpr size_t Top = 18;
constexpr size_t Width = 22;
constexpr size_t BrightnessByte = 30;
constexpr size_t ThresholdByte = 31;
constexpr size_t ContrastByte = 32;
constexpr size_t Composition = 33;
constexpr size_t Bits = 34;
constexpr size_t Exposure = 50;

// Numbers in the descriptor are stored most significant byte first, so the bytes 00 00 02 58 read
// as 600. The first byte is widened to DWORD before its shift, which keeps a value of 0x80 or more
// out of the sign bit of an int. The caller keeps at + 3 inside the data.
DWORD Dword(const std::vector<BYTE>& data, size_t at) {
    return (static_cast<DWORD>(data[at]) << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) |
           data[at + 3];
}

// One row of the descriptor table. The settings run after the defaults that the test sets, so a
// row names only what differs from them, and expected lists only the bytes the row is about.
struct WindowCase {
    const char* title;
    std::function<void(CommandDriver&)> settings;
    ScanConditionRecord request;
    std::vector<std::pair<size_t, BYTE>> expected;  // descriptor bytes
};

class WindowSetup : public DeviceCommandTest {
protected:
    // Sends one window and returns its data bytes. The request is taken by value, so the driver is
    // handed a copy of the caller's record. Only the last command is looked at, since the list may
    // also hold earlier ones; the length 0x34 in its command block is the same 52 as the size of
    // the data.
    std::vector<BYTE> SendWindow(ScanConditionRecord request) {
        commands->SetWindowData(&request);
        const auto sent = Sent();
        EXPECT_EQ(sent.back().cdb, Bytes("24 00 00 00 00 00 00 00 34 00"));
        EXPECT_EQ(sent.back().dataOut.size(), 52u);
        return sent.back().dataOut;
    }
};

class WindowDescriptors : public WindowSetup, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowDescriptors, TheDescriptorFollowsTheSettingsAndTheRequest) {
    const WindowCase& window = GetParam();
    StartOnDevice();
    commands->XResolution.SetRational(0, SDKRatC(300, 1));
    commands->YResolution.SetRational(0, SDKRatC(300, 1));
    commands->SamplesPerPixel.SetLong(0, 1);
    commands->BitsPerSample.SetLong(0, 8);
    commands->Brightness.SetLong(0, 128);
    commands->Contrast.SetLong(0, 4);
    // The row's settings come last so that they override the defaults above: 300 dpi, one 8-bit
    // sample, brightness 128 and contrast step 4.
    window.settings(*commands);
    const std::vector<BYTE> data = SendWindow(window.request);
    for (const auto& [offset, value] : window.expected)
        EXPECT_EQ(data[offset], value) << "byte " << offset;
    EXPECT_EQ(commands->Window.GetLong(0), 0);  // given back
}

const auto None = [](CommandDriver&) {};

// A request field left at zero leaves its value to the settings: 300 dpi gives 01 2C in bytes 10
// and 11, while a requested 600 gives 02 58. Contrast steps 1, 4 and 7 become 1, 128 and 255. A
// requested brightness keeps only its low byte, so 0x1C8 goes out as 0xC8.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowDescriptors,
    ::testing::Values(WindowCase{"GreyAt300",
                                 None,
                                 {},
                                 {{Identifier, 0},
                                  {10, 0x01},
                                  {11, 0x2C},
                                  {BrightnessByte, 128},
                                  {ThresholdByte, 128},
                                  {ContrastByte, 128},
                                  {Composition, 2},
                                  {Bits, 8},
                                  {Exposure, 0}}},
                      WindowCase{"ContrastOne",
                                 [](CommandDriver& d) { d.Contrast.SetLong(0, 1); },
                                 {},
                                 {{ContrastByte, 1}}},
                      WindowCase{"ContrastSeven",
                                 [](CommandDriver& d) { d.Contrast.SetLong(0, 7); },
                                 {},
                                 {{ContrastByte, 255}}},
                      WindowCase{"LineArtFromTheTags",
                                 [](CommandDriver& d) { d.BitsPerSample.SetLong(0, 1); },
                                 {},
                                 {{Composition, 0}, {Bits, 1}}},
                      WindowCase{"ColourFromTheTags",
                                 [](CommandDriver& d) { d.SamplesPerPixel.SetLong(0, 3); },
                                 {},
                                 {{Composition, 5}, {Bits, 8}}},
                      WindowCase{
                          "RequestedLineArtUsesTheManualLevels",
                          [](CommandDriver& d) {
                              // The ordinary brightness of 128 and contrast step 4 still stand
                              // here, so 90 and 255 in the descriptor can only come from the
                              // manual levels.
                              d.BrightnessManual.SetLong(0, 90);
                              d.ContrastManual.SetLong(0, 7);
                          },
                          {0, 0, 1, 1, 0, 0, 0, 0, 0},
                          {{Composition, 0}, {Bits, 1}, {BrightnessByte, 90}, {ContrastByte, 255}}},
                      WindowCase{"RequestedGrey",
                                 None,
                                 {0, 0, 1, 8, 0, 0, 0, 0x1C8, 0},
                                 {{Composition, 2}, {Bits, 8}, {BrightnessByte, 0xC8}}},
                      WindowCase{"RequestedColour",
                                 None,
                                 {0, 0, 2, 24, 600, 600, 0, 0, 0},
                                 {{Composition, 5}, {Bits, 24}, {10, 0x02}, {11, 0x58}}},
                      WindowCase{"BackSideAndGamma",
                                 [](CommandDriver& d) { d.Gamma.SetLong(0, 1); },
                                 {1, 0, 0, 0, 0, 0, 0, 0, 0},
                                 {{Identifier, 1}, {Exposure, 0x08}}}),
    tovex::test::TitleName());

TEST_F(WindowSetup, ModeSelectSendsTheResolutionAsDivisor) {
    StartOnDevice();
    commands->XResolution.SetRational(0, SDKRatC(300, 1));
    commands->ModeSelect();
    const auto sent = Sent();
    EXPECT_EQ(sent.back().cdb, Bytes("15 10 00 00 0C 00"));
    // The 12 bytes match the length 0C in the command: a four-byte header, then page 03 with its
    // length 06 and six bytes, in which 01 2C is the 300 dpi set above.
    EXPECT_EQ(sent.back().dataOut, Bytes("00 00 00 00 03 06 00 00 01 2C 00 00"));
}

TEST_F(WindowSetup, AfterTheScanStartedTheWindowStaysInsideTheRememberedRectangle) {
    StartOnDevice();
    // The values are left, top, width and length, so the right edge remembered from this window is
    // 600 + 9600 = 10200.
    commands->m_Window = {600, 1200, 9600, 13200};
    SendWindow({});
    EXPECT_EQ(commands->m_Commands.m_WindowRectangle[0].lRight, 10200);
    // Set only after the first window went out, because that send stores the rectangle which
    // limits the later ones.
    commands->m_Commands.m_ScannerState.bScan = true;
    // Left of the rectangle: moved right to its edge.
    commands->m_Window = {0, 1200, 9600, 13200};
    std::vector<BYTE> data = SendWindow({});
    // Once the scan runs, identifiers are two higher than before it: 2 for the front and 3 for the
    // back.
    EXPECT_EQ(data[Identifier], 2);
    EXPECT_EQ(Dword(data, Left), 600u);
    // Wider and longer than the rectangle: cut to it, never before its edges.
    commands->m_Window = {0, 0, 12000, 20000};
    data = SendWindow({});
    EXPECT_EQ(Dword(data, Left), 600u);
    EXPECT_EQ(Dword(data, Top), 1200u);
    EXPECT_EQ(Dword(data, Width), 9600u);
    // The length lies four bytes behind the width, and 20000 is cut to the remembered 13200.
    EXPECT_EQ(Dword(data, Width + 4), 13200u);
    data = SendWindow({1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(data[Identifier], 3);
}

TEST_F(WindowSetup, ReversedScansTakeTheBackSidesContrastFromTheFrontWindow) {
    StartOnDevice();
    // A model with a back-side contrast of its own, and a grey image, which has manual contrast
    // on this test model.
    commands->m_Caps.m_bContrastBackSupported = true;
    commands->BitsPerSample.SetLong(0, 8);
    commands->ContrastBackEnabled.SetLong(0, 1);
    // Step 7 gives 255, a value the front window does not have here, so the byte shows which
    // contrast was used.
    commands->ContrastBack.SetLong(0, 7);
    const BYTE front = SendWindow({})[ContrastByte];
    // The back side takes the back contrast...
    EXPECT_EQ(SendWindow({1, 0, 0, 0, 0, 0, 0, 0, 0})[ContrastByte], 255);
    // Without this difference the comparison after the reversal would pass even if the back
    // contrast were still taken.
    EXPECT_NE(front, 255);
    // ...unless the scan type is reversed: then the scanner's back is the front window.
    commands->ReverseScanType.SetLong(0, 1);
    EXPECT_EQ(SendWindow({1, 0, 0, 0, 0, 0, 0, 0, 0})[ContrastByte], front);
    EXPECT_EQ(commands->Window.GetLong(0), 0);
}

}  // namespace
