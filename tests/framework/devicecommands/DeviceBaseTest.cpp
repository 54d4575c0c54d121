// The bare device part: its walk offers the simulated device once ("None", "n/a"), reads give
// zeros, the error check throws negative codes only, the still-image filter accepts nothing,
// and a device part destroyed while locked says so once.
#include <cstring>
#include <string>

#include "FrameworkTestSupport.h"
#include "devicecommands/SDKDevC.h"
#include "devicecommands/StiDeviceRecord.h"
#include "tovex/ui_testing.h"

namespace {

using DeviceBase = FreshRoot;

TEST_F(DeviceBase, WalkOffersTheSimulatedDeviceOnce) {
    SDKDevC device;
    device.IterateBegin();
    char name[SDKDevC::IterateBufferSize] = {};
    char description[SDKDevC::IterateBufferSize] = {};
    ASSERT_TRUE(device.IterateNext(name, description));
    EXPECT_STREQ(name, "None");
    EXPECT_STREQ(description, "n/a");
    std::strcpy(name, "kept");
    EXPECT_FALSE(device.IterateNext(name, description));
    EXPECT_STREQ(name, "kept");  // the outputs are left alone
    device.IterateBegin();
    EXPECT_TRUE(device.IterateNext(name, description));
}

TEST_F(DeviceBase, ReadsZerosAndChecksOnlyNegativeCodes) {
    SDKDevC device;
    BYTE buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 0xAB);
    EXPECT_EQ(device.Read(buffer, sizeof buffer), 0);
    for (BYTE byte : buffer)
        EXPECT_EQ(byte, 0);
    EXPECT_EQ(device.CheckError(0, nullptr), 0);
    EXPECT_EQ(device.CheckError(7, nullptr), 7);
    try {
        device.CheckError(PIX_ERR_PARAM, nullptr);
        ADD_FAILURE() << "a negative code must be thrown";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_PARAM);
    }
    EXPECT_EQ(device.SetTimeout(2500), 2500);
    EXPECT_EQ(device.GetAspiVersion(), 0);
    StiDeviceRecord record{};
    std::strcpy(record.name, "VARKON Tovex USB");
    EXPECT_FALSE(device.MatchSTI(&record));
}

TEST_F(DeviceBase, DestroyedWhileLockedReportsOnce) {
    tovex::platform::ResetUserInterface();
    {
        SDKDevC device;
        device.LockDevice();
    }
    const auto boxes = tovex::platform::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Error in SDKDevC::~SDKDevC, Lock count not 0.");
    tovex::platform::ResetUserInterface();
}

}  // namespace
