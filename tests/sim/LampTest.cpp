// The lamp: a cold lamp comes on at part of its light and brightens to full over its warm-up on
// the platform clock, cools down at the same pace while off, and a failed lamp stays dark
// (drawing no current, the controller reports it off; giving no light, it reports it on). The
// reference sheet the host measures the lamp on reflects what the lamp gives.
#include <gtest/gtest.h>

#include "CalibrationTarget.h"
#include "ControllerTestSupport.h"
#include "Lamp.h"
#include "ScannerController.h"
#include "tovex/clock.h"
#include "support/ParameterNames.h"
#include "tovex/wait_testing.h"

namespace tovex::test {
namespace {

using platform::UsbTransferResult;
using sim::Lamp;

TEST(Lamp, BrightensOverItsWarmUpAndCoolsWhileOff) {
    Lamp lamp(10000, 0.5);
    EXPECT_EQ(lamp.Brightness(0), 0);
    lamp.Switch(true, 1000);
    EXPECT_DOUBLE_EQ(lamp.Brightness(1000), 0.5);
    EXPECT_DOUBLE_EQ(lamp.Brightness(6000), 0.75);
    EXPECT_DOUBLE_EQ(lamp.Brightness(11000), 1);
    EXPECT_DOUBLE_EQ(lamp.Brightness(60000), 1);
    // Off for 4 s: dark meanwhile, and back on it gives what 6 s of warming give.
    lamp.Switch(false, 60000);
    EXPECT_EQ(lamp.Brightness(62000), 0);
    lamp.Switch(true, 64000);
    EXPECT_DOUBLE_EQ(lamp.Brightness(64000), 0.8);
    // A power cycle leaves it cold.
    lamp.PowerCycle(70000);
    lamp.Switch(true, 70000);
    EXPECT_DOUBLE_EQ(lamp.Brightness(70000), 0.5);
}

TEST(Lamp, WithoutWarmUpItIsFullAtOnce) {
    Lamp lamp(0, 0.5);
    lamp.Switch(true, 5);
    EXPECT_DOUBLE_EQ(lamp.Brightness(5), 1);
}

struct FailureCase {
    const char* title;
    Lamp::Failure failure;
    bool signal;
};
void PrintTo(const FailureCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}
class LampFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LampFailure, StaysDark) {
    Lamp lamp(1000, 0.5);
    lamp.SetFailure(GetParam().failure, 0);
    lamp.Switch(true, 0);
    EXPECT_EQ(lamp.SignalOn(), GetParam().signal);
    EXPECT_FALSE(lamp.Lit());
    EXPECT_EQ(lamp.Brightness(5000), 0);
    // Mended, it comes on cold: it did not warm while failed.
    lamp.SetFailure(Lamp::Failure::None, 5000);
    EXPECT_DOUBLE_EQ(lamp.Brightness(5000), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LampFailure,
                         ::testing::Values(FailureCase{"NoCurrent", Lamp::Failure::NoCurrent,
                                                       false},
                                           FailureCase{"NoLight", Lamp::Failure::NoLight, true}),
                         TitleName());

// The reference sheet reflects the lamp's light: half a lamp, half the white.
TEST(Lamp, ReferenceSheetReflectsTheLampsLight) {
    const auto full = sim::CalibrationTarget::Sample(1280, 4000, true, true, 1);
    const auto half = sim::CalibrationTarget::Sample(1280, 4000, true, true, 0.5);
    EXPECT_GE(full[1], 0xDC00);
    EXPECT_EQ(half[1], full[1] / 2);
    const auto mark = sim::CalibrationTarget::Sample(1600, 4000, true, true, 0.5);
    EXPECT_EQ(mark[1], sim::CalibrationTarget::kDark / 2);
}

// On the controller the lamp follows its register bit and the platform clock.
TEST(Lamp, ControllerLampWarmsOnThePlatformClock) {
    platform::AutoAdvancingClock clock;
    sim::ScannerSettings settings;
    settings.lampWarmUpMs = 20000;
    settings.coldLampBrightness = 0.4;
    sim::ScannerController device(settings);
    EXPECT_EQ(device.LampBrightness(), 0);
    ASSERT_EQ(WritePairs(device, {protocol::kRegisterLampClutch, protocol::kLampOnBit}),
              UsbTransferResult::Completed);
    EXPECT_TRUE(device.LampOn());
    EXPECT_NEAR(device.LampBrightness(), 0.4, 0.01);
    platform::Clock::Advance(10000);
    EXPECT_NEAR(device.LampBrightness(), 0.7, 0.01);
    platform::Clock::Advance(15000);
    EXPECT_DOUBLE_EQ(device.LampBrightness(), 1);
    // A lamp on but without light: the controller still reports it on.
    device.SetLampFailure(Lamp::Failure::NoLight);
    EXPECT_TRUE(device.LampOn());
    EXPECT_EQ(device.LampBrightness(), 0);
    device.SetLampFailed(true);
    EXPECT_FALSE(device.LampOn());
}

// The stand-by time: with register 0x03 bit 7 set the lamp switches itself off when bits 0-3
// units of 2^u minutes (u = register 0x05 bits 4-5) have passed without a scan; with bit 7
// clear it stays lit. Setting bit 7, switching the lamp on and a scan's start begin the time.
TEST(Lamp, SwitchesItselfOffWhenItsStandbyTimeHasPassed) {
    platform::AutoAdvancingClock clock;
    sim::ScannerController device;
    constexpr std::uint8_t kTimer = 0x03;
    const auto write = [&](std::initializer_list<std::uint8_t> pairs) {
        ASSERT_EQ(WritePairs(device, pairs), UsbTransferResult::Completed);
    };
    write({0x05, 0x20, kTimer, 0x01, protocol::kRegisterLampClutch, protocol::kLampOnBit});
    write({kTimer, 0x81});  // one unit of 4 minutes
    platform::Clock::Advance(4 * 60000 - 1);
    EXPECT_TRUE(device.LampOn());
    EXPECT_EQ(ReadMain(device, protocol::kRegisterStatus) & protocol::kStatusLampOnBit,
              protocol::kStatusLampOnBit);
    platform::Clock::Advance(1);
    EXPECT_FALSE(device.LampOn());
    EXPECT_EQ(ReadMain(device, protocol::kRegisterStatus) & protocol::kStatusLampOnBit, 0);
    EXPECT_EQ(device.LampBrightness(), 0);

    // Switched on again, the time starts afresh; a scan's start begins it again too.
    write({protocol::kRegisterLampClutch, protocol::kLampOnBit});
    EXPECT_TRUE(device.LampOn());
    platform::Clock::Advance(3 * 60000);
    write({protocol::kRegisterControl, protocol::kScanEnableBit, protocol::kRegisterStart,
           protocol::kTriggerValue});
    platform::Clock::Advance(3 * 60000);
    EXPECT_TRUE(device.LampOn());
    platform::Clock::Advance(60000);
    EXPECT_FALSE(device.LampOn());

    // With bit 7 clear the lamp stays lit however long it waits.
    write({protocol::kRegisterControl, 0, kTimer, 0x01, protocol::kRegisterLampClutch,
           protocol::kLampOnBit});
    platform::Clock::Advance(120 * 60000);
    EXPECT_TRUE(device.LampOn());
    ASSERT_TRUE(device.LampStandbyEndsMs() == std::nullopt);
}

}  // namespace
}  // namespace tovex::test
