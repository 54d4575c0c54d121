// The programmed move started by register 0x0F: its distance from the step registers, the
// motor bit while it runs, the home sensor that ends a backward move, a carriage that sticks,
// and the position counter.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

using namespace tovex::test;
using tovex::platform::Clock;
using tovex::sim::ScannerController;
using tovex::sim::ScannerSettings;

namespace {

// Programs and starts a move of R remaining microsteps, A acceleration groups, table code c
// and step type 2^x, on motor `motor` (register 0xA6 bits 0-1), with the home sensor selected.
void StartMove(ScannerController& device, bool backward, std::uint32_t remaining,
               std::uint8_t groups, unsigned tableCode, unsigned stepType, std::uint8_t motor = 1) {
    const auto direction =
        static_cast<std::uint8_t>(backward ? protocol::kDirectionBackwardBit : 0);
    ASSERT_EQ(
        WritePairs(
            device,
            {protocol::kRegisterDirection, direction, protocol::kRegisterRemainingSteps,
             static_cast<std::uint8_t>(remaining >> 16), protocol::kRegisterRemainingSteps + 1,
             static_cast<std::uint8_t>(remaining >> 8), protocol::kRegisterRemainingSteps + 2,
             static_cast<std::uint8_t>(remaining), protocol::kRegisterAccelerationGroups, groups,
             protocol::kRegisterTableCode, static_cast<std::uint8_t>(tableCode << 1),
             protocol::kRegisterStepType, static_cast<std::uint8_t>(stepType << 5),
             protocol::kRegisterMotorSelect, static_cast<std::uint8_t>(1 << 6 | motor),
             protocol::kRegisterStart, protocol::kTriggerValue}),
        UsbTransferResult::Completed);
}

bool MotorBit(ScannerController& device) {
    return (ReadMain(device, protocol::kRegisterStatus) & protocol::kStatusMotorRunningBit) != 0;
}

bool HomeBit(ScannerController& device) {
    return (ReadMain(device, protocol::kRegisterStatus) & protocol::kStatusHomeBit) != 0;
}

// Moves run on the platform clock; here it stands still but for Advance, so no move gets ahead
// of the test however slow the machine is.
class Mechanics : public ::testing::Test {
    tovex::platform::AutoAdvancingClock clock_;
};

}  // namespace

TEST_F(Mechanics, MoveDistanceFromTheStepRegisters) {
    struct Case {
        std::uint32_t remaining;
        std::uint8_t groups;
        unsigned tableCode;
        unsigned stepType;
        double units;  // 2 (R + 2 x 2^c x A) / 2^x
    };
    const Case cases[] = {
        {1000, 0, 0, 0, 2000},  // full steps: one microstep is two units
        {1000, 10, 2, 2, 540},  // f = 1000 + 80, quarter steps
        {4, 1, 2, 2, 6},        // a 10-unit request rounds to what the registers can say
        {0x010000, 0, 0, 3, 16384},
    };
    for (const Case& c : cases) {
        ScannerController device;
        StartMove(device, false, c.remaining, c.groups, c.tableCode, c.stepType);
        Clock::Advance(60000);
        EXPECT_DOUBLE_EQ(device.CarriagePosition(), std::min(c.units, 16000.0))
            << c.remaining << "/" << int(c.groups);
    }
}

TEST_F(Mechanics, MotorRunsForTheMoveAndBackwardStopsAtHome) {
    ScannerSettings settings;
    settings.carriageStartPosition = 6000;
    settings.carriageUnitsPerSecond = 6000;
    ScannerController device(settings);
    EXPECT_FALSE(HomeBit(device));
    // 15 inches back (18000 units) from 6000 units out: home after one second.
    StartMove(device, true, 9000, 0, 0, 0);
    EXPECT_TRUE(MotorBit(device));
    Clock::Advance(500);
    EXPECT_TRUE(MotorBit(device));
    EXPECT_FALSE(HomeBit(device));
    Clock::Advance(600);
    EXPECT_FALSE(MotorBit(device));
    EXPECT_TRUE(HomeBit(device));
    EXPECT_EQ(device.CarriagePosition(), 0);
}

TEST_F(Mechanics, StuckCarriageRunsTheMotorButNeverArrives) {
    ScannerSettings settings;
    settings.carriageStartPosition = 3000;
    ScannerController device(settings);
    device.SetCarriageStuck(true);
    StartMove(device, true, 9000, 0, 0, 0);
    EXPECT_TRUE(MotorBit(device));
    Clock::Advance(60000);
    EXPECT_FALSE(MotorBit(device));
    EXPECT_FALSE(HomeBit(device));
    EXPECT_EQ(device.CarriagePosition(), 3000);
}

TEST_F(Mechanics, FeederMotorRunsWithoutMovingTheCarriage) {
    ScannerSettings settings;
    settings.carriageStartPosition = 1280;
    ScannerController device(settings);
    StartMove(device, false, 6000, 0, 0, 0, 2);
    EXPECT_TRUE(MotorBit(device));
    Clock::Advance(60000);
    EXPECT_FALSE(MotorBit(device));
    EXPECT_EQ(device.CarriagePosition(), 1280);
}

TEST_F(Mechanics, PositionCounterInMotorSteps) {
    ScannerSettings settings;
    settings.carriageStartPosition = 1280;  // 640 motor steps
    ScannerController device(settings);
    std::uint32_t steps = 0;
    for (std::uint8_t reg = 0x48; reg <= 0x4A; ++reg)
        steps = steps << 8 | static_cast<std::uint32_t>(ReadMain(device, reg));
    EXPECT_EQ(steps, 640u);
    ASSERT_EQ(WritePairs(device, {0x60, 2 << 5}), UsbTransferResult::Completed);  // factor 4
    EXPECT_EQ(ReadMain(device, 0x49) << 8 | ReadMain(device, 0x4A), 2560);
}

TEST_F(Mechanics, ResetStopsTheMotor) {
    ScannerController device;
    StartMove(device, false, 9000, 0, 0, 0);
    ASSERT_TRUE(MotorBit(device));
    ASSERT_EQ(WritePairs(device, {protocol::kRegisterReset, protocol::kTriggerValue}),
              UsbTransferResult::Completed);
    EXPECT_FALSE(MotorBit(device));
    EXPECT_EQ(ReadMain(device, protocol::kRegisterStart), 0);
}

// The feed rollers turn with the feeder motor: a sheet in the path moves along with each move
// and leaves the path (document sensor B then sees none) once carried past its length.
TEST_F(Mechanics, FeederMotorCarriesTheSheetInThePath) {
    ScannerController device;
    device.SetSheetInPath(true);
    auto feed = [&](std::uint32_t units) {
        // Step type 2 (m = 2), table code 0, one group: units = R + 2.
        const std::uint32_t remaining = units - 2;
        ASSERT_EQ(
            WritePairs(
                device,
                {protocol::kRegisterDirection, 0, protocol::kRegisterRemainingSteps,
                 static_cast<std::uint8_t>(remaining >> 16), protocol::kRegisterRemainingSteps + 1,
                 static_cast<std::uint8_t>(remaining >> 8), protocol::kRegisterRemainingSteps + 2,
                 static_cast<std::uint8_t>(remaining), protocol::kRegisterAccelerationGroups, 1,
                 protocol::kRegisterTableCode, 0, protocol::kRegisterStepType, 1 << 5,
                 protocol::kRegisterMotorSelect, 2, protocol::kRegisterStart,
                 protocol::kTriggerValue}),
            UsbTransferResult::Completed);
        Clock::Advance(60000);
        ASSERT_FALSE(MotorBit(device));
    };
    auto noSheetAtB = [&] {
        return (ReadMain(device, protocol::kRegisterSensors) & protocol::kSensorBNoSheetBit) != 0;
    };
    ASSERT_FALSE(noSheetAtB());
    feed(6000);
    EXPECT_FALSE(noSheetAtB());
    EXPECT_EQ(device.CarriagePosition(), 0);  // the carriage stays where it is
    feed(8000);
    EXPECT_TRUE(noSheetAtB());
}

// The feeder motor also drives the solenoid (while register 0xA6 bit 3 engages it: forward to
// the feeder path, backward to the card chute) and, through the clutch, the pick-up roller (a
// backward turn lifts it, a forward turn with the clutch on lowers it).
TEST_F(Mechanics, FeederMotorMovesTheSolenoidAndThePickUpRoller) {
    struct Step {
        std::uint8_t motorSelect;  // register 0xA6
        std::uint8_t clutch;       // register 0x6D
        bool backward;
        bool solenoidAtChute;
        bool rollerDown;
    };
    const Step steps[] = {
        {0x0A, 0x00, true, true, false},    // solenoid engaged, backward: to the chute
        {0x02, 0x40, false, true, true},    // clutch on, forward: roller down
        {0x02, 0x00, true, true, false},    // backward: roller up
        {0x02, 0x00, false, true, false},   // clutch off, forward: roller stays up
        {0x0A, 0x40, false, false, false},  // solenoid engaged, forward: to the feeder path
    };
    ScannerController device;
    for (const Step& step : steps) {
        ASSERT_EQ(WritePairs(device, {protocol::kRegisterLampClutch, step.clutch}),
                  UsbTransferResult::Completed);
        StartMove(device, step.backward, 100, 1, 0, 1, step.motorSelect);
        Clock::Advance(1000);
        EXPECT_EQ(device.SolenoidAtChute(), step.solenoidAtChute) << int(step.motorSelect);
        EXPECT_EQ(device.PickUpRollerDown(), step.rollerDown) << int(step.motorSelect);
    }
}

// A move with a speed table in motor table 4 takes the time the table gives: each microstep
// its timer value x p x q clock ticks (p the line divisor, 12 for register 0x06 bits 5-7 = 0
// and 0x09 below 64; q = 1), the acceleration's entries once up and once down, the entry after
// them for the remaining steps. A table counted for another divisor shows as another time.
TEST_F(Mechanics, AMoveTakesTheTimeItsTableGives) {
    ScannerController device;
    std::vector<std::uint8_t> table(2 * 255);
    for (std::size_t i = 0; i < 255; ++i) {
        const std::uint16_t value = i < 4 ? static_cast<std::uint16_t>(2000 - 250 * i) : 1000;
        table[2 * i] = static_cast<std::uint8_t>(value);
        table[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    ASSERT_TRUE(WriteMemory(device, protocol::MotorTableAddress(4), table));
    ASSERT_EQ(WritePairs(device, {0x06, 0x00, 0x09, 0x00, 0x1C, 0x00}),
              UsbTransferResult::Completed);
    // f = 1000 + 2 x 4 microsteps of full steps: 2016 units. Ticks: 2 x (2000 + 1750 + 1500 +
    // 1250) + 1000 x 1000 = 1,013,000, times 12 over 60 MHz: 202.6 ms.
    const std::uint64_t start = Clock::NowMs();
    StartMove(device, false, 1000, 4, 0, 0);
    ASSERT_TRUE(MotorBit(device));
    Clock::Advance(202);
    EXPECT_TRUE(MotorBit(device));
    EXPECT_NEAR(device.CarriagePosition(), 2016.0 * 202 / 203, 1.0);
    Clock::Advance(1);
    EXPECT_FALSE(MotorBit(device));
    EXPECT_DOUBLE_EQ(device.CarriagePosition(), 2016);
    EXPECT_EQ(Clock::NowMs() - start, 203u);
}
