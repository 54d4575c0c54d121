// Key presses as the key-polling thread sees them: USB-block register 0x21 bit 7 while a
// press waits, its index in register 0xCB until the host writes 0 there, later presses
// queued behind it; the stop switch as bit 3 of the general input byte.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"

using namespace tovex::test;
using tovex::sim::ScannerController;

namespace {

// What one poll of the host finds: the key index, or 0.
int Poll(ScannerController& device) {
    const int event = ReadUsb(device, protocol::kUsbKeyEvent);
    if ((event & protocol::kUsbKeyPendingBit) == 0)
        return 0;
    const int code = ReadMain(device, protocol::kRegisterKeyCode);
    WritePairs(device, {protocol::kRegisterKeyCode, 0});
    return code;
}

}  // namespace

TEST(Keys, PressesReachTheHostInOrder) {
    ScannerController device;
    EXPECT_EQ(Poll(device), 0);
    ASSERT_TRUE(device.PressKey(5));
    ASSERT_TRUE(device.PressKey(12));
    EXPECT_EQ(ReadMain(device, protocol::kRegisterKeyCode), 5);  // reading alone takes nothing
    EXPECT_EQ(Poll(device), 5);
    EXPECT_EQ(Poll(device), 12);
    EXPECT_EQ(Poll(device), 0);
    EXPECT_EQ(ReadUsb(device, protocol::kUsbKeyEvent) & protocol::kUsbKeyPendingBit, 0);
}

TEST(Keys, OnlyThePanelsKeysCanBePressed) {
    ScannerController device;
    for (unsigned key : {0u, 11u, 14u, 127u})
        EXPECT_FALSE(device.PressKey(key)) << key;
    for (unsigned key : {1u, 10u, 13u})
        EXPECT_TRUE(device.PressKey(key)) << key;
}

TEST(Keys, AFullKeyBufferLosesPresses) {
    ScannerController device;
    for (std::size_t i = 0; i < tovex::sim::KeyPanel::kQueueLength; ++i)
        ASSERT_TRUE(device.PressKey(1));
    EXPECT_FALSE(device.PressKey(2));
}

TEST(Keys, StopSwitchIsALevelOnTheInputByte) {
    ScannerController device;
    EXPECT_EQ(GeneralInputByte(device), 0);
    device.SetStopSwitch(true);
    EXPECT_EQ(GeneralInputByte(device), protocol::kInputStopSwitch);
    EXPECT_EQ(GeneralInputByte(device), protocol::kInputStopSwitch);  // still held
    EXPECT_EQ(Poll(device), 0);                                       // not a key press
    device.SetStopSwitch(false);
    EXPECT_EQ(GeneralInputByte(device), 0);
}
