// The microcontroller mailbox: requests are served on the host's strobe (bit 1 of register
// 0xA8 falling while bit 4 is set), each slot answers its command, and the display keeps the
// last picture shown so that it can be looked at.
#include <gtest/gtest.h>

#include <fstream>

#include "ControllerTestSupport.h"
#include "support/TemporaryMachine.h"

using namespace tovex::test;
using tovex::sim::DisplayPicture;
using tovex::sim::ScannerController;
using tovex::sim::ScannerSettings;

namespace {

// The host's mailbox request: clear the block, post [1, command] at the slot, strobe, and
// read the slot back.
std::vector<std::uint8_t> Request(ScannerController& device, std::uint32_t slot,
                                  std::uint8_t command) {
    // Zeroing the 20 bytes comes before the post so that nothing left by an earlier request is
    // still pending when the strobe falls.
    EXPECT_TRUE(WriteMemory(device, protocol::kMailbox, std::vector<std::uint8_t>(20, 0)));
    EXPECT_TRUE(WriteMemory(device, slot, {protocol::kMailboxRequestFlag, command}));
    // The enable bit stays set through all three writes, so only the strobe bit moves: low, high,
    // low. The last write makes the falling edge that serves the slot; the first ensures a known
    // low level to start from.
    const std::uint8_t enable = protocol::kMailboxEnableBit;
    const std::uint8_t strobe = protocol::kMailboxEnableBit | protocol::kMailboxStrobeBit;
    WritePairs(device, {protocol::kRegisterDocumentSet, enable});
    WritePairs(device, {protocol::kRegisterDocumentSet, strobe});
    WritePairs(device, {protocol::kRegisterDocumentSet, enable});
    // A served slot reads back as [0, answer]. One that was not served still holds the posted [1,
    // command], so the first byte tells the two apart.
    return ReadMemory(device, slot, 2);
}

using Bytes = std::vector<std::uint8_t>;

}  // namespace

TEST(Microcontroller, SlotsAnswerTheirCommands) {
    ScannerController device;
    EXPECT_EQ(Request(device, protocol::kSlotPowerOnQuery, 0x66), (Bytes{0, 0}));
    EXPECT_EQ(Request(device, protocol::kSlotPowerOnSet, 0x77), (Bytes{0, 0x77}));
    EXPECT_TRUE(device.MicrocontrollerState().powerOnWithPc);
    // The query answers with the state as 0 or 1, not with the 0x77 that switched it on, while the
    // set slot above echoes its command.
    EXPECT_EQ(Request(device, protocol::kSlotPowerOnQuery, 0x66), (Bytes{0, 1}));
    EXPECT_EQ(Request(device, protocol::kSlotPowerOnSet, 0), (Bytes{0, 0}));
    EXPECT_FALSE(device.MicrocontrollerState().powerOnWithPc);

    EXPECT_EQ(Request(device, protocol::kSlotAutoPowerOffQuery, 0x55), (Bytes{0, 0}));
    EXPECT_EQ(Request(device, protocol::kSlotAutoPowerOffSwitch, 0x88), (Bytes{0, 0x88}));
    EXPECT_TRUE(device.MicrocontrollerState().autoPowerOff);
    EXPECT_EQ(Request(device, protocol::kSlotBackLight, 0x88), (Bytes{0, 0x88}));
    EXPECT_TRUE(device.MicrocontrollerState().backLight);
    EXPECT_EQ(Request(device, protocol::kSlotBackLight, 0), (Bytes{0, 0}));
    EXPECT_FALSE(device.MicrocontrollerState().backLight);
}

TEST(Microcontroller, RequestsItCannotServeStayUntouched) {
    ScannerController device;
    // With support withdrawn, the two auto power off slots must refuse the very commands, 0x55 and
    // 0x88, that the test above sees served.
    device.SetAutoPowerOffSupported(false);
    EXPECT_EQ(Request(device, protocol::kSlotAutoPowerOffQuery, 0x55), (Bytes{1, 0x55}));
    EXPECT_EQ(Request(device, protocol::kSlotAutoPowerOffSwitch, 0x88), (Bytes{1, 0x88}));
    // These slots do work, but not for these command bytes: the flag stays 1 and the command is
    // not overwritten.
    EXPECT_EQ(Request(device, protocol::kSlotPowerOnQuery, 0x12), (Bytes{1, 0x12}));
    EXPECT_EQ(Request(device, protocol::kSlotBackLight, 0x42), (Bytes{1, 0x42}));
    EXPECT_FALSE(device.MicrocontrollerState().autoPowerOff);
}

TEST(Microcontroller, OnlyTheStrobeServesTheMailbox) {
    ScannerController device;
    // Posted directly, because Request would add a complete strobe and serve the slot.
    ASSERT_TRUE(WriteMemory(device, protocol::kSlotBackLight, {1, 0x88}));
    // Strobe without the enable bit, and the enable bit without a falling strobe.
    WritePairs(device, {protocol::kRegisterDocumentSet, protocol::kMailboxStrobeBit});
    // The strobe falls here, but with the enable bit clear, so nothing may be served.
    WritePairs(device, {protocol::kRegisterDocumentSet, 0});
    // Enabling comes after the strobe is already low, so there is no falling edge left to act on.
    WritePairs(device, {protocol::kRegisterDocumentSet, protocol::kMailboxEnableBit});
    EXPECT_EQ(ReadMemory(device, protocol::kSlotBackLight, 2), (Bytes{1, 0x88}));
    EXPECT_FALSE(device.MicrocontrollerState().backLight);
}

TEST(Microcontroller, DisplayShowsThePictureAtItsAddress) {
    ScannerController device;
    unsigned announced = 0;
    DisplayPicture seen;
    device.OnDisplayChanged([&](const DisplayPicture& picture) {
        ++announced;
        // A copy is kept so that the picture handed to the callback can be compared on its own,
        // apart from what Display() returns later.
        seen = picture;
    });
    // A frame around the display and a dot at (100, 16).
    DisplayPicture frame;
    for (unsigned x = 0; x < DisplayPicture::kWidth; ++x) {
        frame.SetDark(x, 0, true);
        frame.SetDark(x, DisplayPicture::kHeight - 1, true);
    }
    // The corners were already set by the loop above; setting them again must not count them twice
    // in DarkDots().
    for (unsigned y = 0; y < DisplayPicture::kHeight; ++y) {
        frame.SetDark(0, y, true);
        frame.SetDark(DisplayPicture::kWidth - 1, y, true);
    }
    frame.SetDark(100, 16, true);
    const auto& data = frame.Data();
    ASSERT_TRUE(WriteMemory(device, protocol::kDisplayPicture, Bytes(data.begin(), data.end())));
    // The slot sits right before the picture: post the request without clearing the block.
    ASSERT_TRUE(WriteMemory(device, protocol::kSlotShowPicture, {1, 0x66}));
    // The same low, high, low strobe as in Request. Picture and request must both be in memory
    // before the third write, which triggers the showing.
    WritePairs(device, {protocol::kRegisterDocumentSet, protocol::kMailboxEnableBit});
    WritePairs(device, {protocol::kRegisterDocumentSet,
                        protocol::kMailboxEnableBit | protocol::kMailboxStrobeBit});
    WritePairs(device, {protocol::kRegisterDocumentSet, protocol::kMailboxEnableBit});

    EXPECT_EQ(device.PicturesShown(), 1u);
    EXPECT_EQ(device.Display(), frame);
    EXPECT_EQ(announced, 1u);
    EXPECT_EQ(seen, frame);
    EXPECT_TRUE(device.Display().IsDark(100, 16));
    EXPECT_FALSE(device.Display().IsDark(101, 16));
    // Two full rows of 160, two side columns of 30 without their corners, and the dot: 320 + 60 +
    // 1 = 381.
    EXPECT_EQ(device.Display().DarkDots(), 2 * 160u + 2 * 30 + 1);
    const std::string text = device.Display().ToText();
    EXPECT_EQ(text.substr(0, 161), std::string(160, '#') + "\n");
    // A text row is 160 characters and a newline, so row 16 starts at 161 * 16 = 2576. Adding 99
    // gives the characters for x = 99 to 101, with the dot in the middle.
    EXPECT_EQ(text.substr(161 * 16 + 99, 3), ".#.");
}

TEST(Microcontroller, DisplayPictureAsPng) {
    TemporaryMachine machine;
    DisplayPicture picture;
    picture.SetDark(0, 0, true);
    const auto path = machine.Folder() / "display.png";
    ASSERT_TRUE(picture.WritePng(path, 2));
    // Binary mode matters because the signature contains \r\n and 0x1A, which a text-mode read may
    // alter on Windows.
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so this also guards the fixed
    // indexes read below.
    ASSERT_GT(bytes.size(), 33u);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
    // IHDR: width and height big-endian at 16 and 20, bit depth 8, grey.
    EXPECT_EQ(bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19], 320);
    // Scale 2 doubles the 160 x 32 display to 320 x 64. The width's bytes are 0, 0, 1, 64, which
    // is 256 + 64.
    EXPECT_EQ(bytes[20] << 24 | bytes[21] << 16 | bytes[22] << 8 | bytes[23], 64);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 0);
    EXPECT_FALSE(picture.WritePng(machine.Folder() / "no-such-folder" / "x.png"));
    // The path was writable a moment ago, so the refusal comes from the scale of 0.
    EXPECT_FALSE(picture.WritePng(path, 0));
}
