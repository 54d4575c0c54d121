// The lamp measurement and the measured warm-up against the simulated scanner, on virtual time:
// a measurement is one line of the white reference sheet through the scan road (front, or both
// sides), the carriage back at its lock position after it; a cold lamp answers 164 until two
// measurements agree and then 1; a lamp that stays dark answers 178 when timer 1 ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestBench.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"

namespace tovex::test {
namespace {

constexpr const char* kBuiltInWarmUpTime = "WarmUpTime=5,20,2,2,100,150,50,90,50,90,75";

class LampWarmUpTest : public EngineTestBench {
protected:
    // A scanner with `settings`, the engine initialised (which switches the lamp on) with the
    // built-in profile, calibration off and `warmUpTime` in place of the built-in one.
    void Ready(const sim::ScannerSettings& settings, const std::string& warmUpTime) {
        port_.reset();
        scanner_.reset();
        StartScanner(settings);
        std::string text(lld::BuiltInProfileText());
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"CalibrationSwitch=1", "CalibrationSwitch=0"},
              {kBuiltInWarmUpTime, warmUpTime}}) {
            const auto at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        Engine().Profile().LoadText(text);
        Engine().Profile().ApplyInit();
        ASSERT_EQ(Engine().InitializeScannerCore(), 1);
    }
    static std::array<std::uint8_t, lld::LLDLampParam::kSize> Record(std::uint8_t mode) {
        auto record = lld::LLDLampParam::DefaultRecord();
        record[3] = mode;
        return record;
    }
};

struct MeasureCase {
    const char* title;
    bool bothSides;
    sim::Lamp::Failure failure;
    int least;                  // every average of the front at least this
    int most;                   // and at most this
    int backLeast = 0;          // every average of the back at least this
    int backMost = 0;           // and at most this
    bool upperLampOff = false;  // 0xA6 bit 2 cleared before the measurement
};
void PrintTo(const MeasureCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}
class LampMeasurement : public LampWarmUpTest, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(LampMeasurement, ReadsTheReferenceSheet) {
    const MeasureCase& c = GetParam();
    Ready({}, kBuiltInWarmUpTime);
    Device().SetLampFailure(c.failure);
    if (c.upperLampOff) {
        ASSERT_TRUE(Engine().Registers().WriteField(protocol::kRegisterMotorSelect, 2, 1, 0));
    }
    const auto reading = Engine().MeasureLamp(c.bothSides);
    ASSERT_TRUE(reading) << int(Engine().Status());
    EXPECT_EQ(reading->bothSides, c.bothSides);
    // The front reads the reference sheet, the back the feeder's back reference.
    for (std::size_t i = 0; i < (c.bothSides ? 6u : 3u); ++i) {
        EXPECT_GE(reading->values[i], i < 3 ? c.least : c.backLeast) << i;
        EXPECT_LE(reading->values[i], i < 3 ? c.most : c.backMost) << i;
    }
    // The measurement starts and ends at the lock position, where pages start from.
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 4);
    EXPECT_FALSE(Engine().ScanRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LampMeasurement,
    ::testing::Values(MeasureCase{"Front", false, sim::Lamp::Failure::None, 218, 224},
                      MeasureCase{"BothSides", true, sim::Lamp::Failure::None, 218, 224, 204, 210},
                      // The back sensor's lamp off: its side alone reads dark.
                      MeasureCase{"BothSidesUpperLampOff", true, sim::Lamp::Failure::None, 218, 224,
                                  0, 8, true},
                      MeasureCase{"DarkLamp", false, sim::Lamp::Failure::NoLight, 0, 8}),
    TitleName());

struct WarmUpCase {
    const char* title;
    std::uint64_t lampWarmUpMs;
    sim::Lamp::Failure failure;
    const char* warmUpTime;
    int result;
    std::uint8_t status;
    std::uint64_t earliestMs;  // the answer comes no earlier (from the initialisation)
    std::uint64_t latestMs;    // and no later than this
};
void PrintTo(const WarmUpCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}
class MeasuredWarmUp : public LampWarmUpTest, public ::testing::WithParamInterface<WarmUpCase> {};

// SetTPUMode called again and again, as the virtual scanner does while its warm-up window is
// up: 164 until the answer, which comes at its time.
TEST_P(MeasuredWarmUp, AnswersWhenTheLampIsReadyOrTheTimerEnds) {
    const WarmUpCase& c = GetParam();
    sim::ScannerSettings settings;
    settings.lampWarmUpMs = c.lampWarmUpMs;
    settings.coldLampBrightness = 0.5;
    Ready(settings, c.warmUpTime);
    Device().SetLampFailure(c.failure);
    const std::uint64_t start = platform::Clock::NowMs();
    const auto record = Record(0);
    int result = 0;
    for (int call = 0; call < 200; ++call) {
        result = Engine().SetLampMode(record);
        if (result != 0 || Engine().Status() != lld::LLD_LAMP_WARMING_UP)
            break;
    }
    const std::uint64_t elapsed = platform::Clock::NowMs() - start;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Engine().Status(), c.status);
    EXPECT_GE(elapsed, c.earliestMs);
    EXPECT_LE(elapsed, c.latestMs);
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 4);
    if (c.result == 1) {
        // Warm from now on: ready at once, without measuring.
        EXPECT_DOUBLE_EQ(Device().LampBrightness(), 1);
        Device().ClearTraffic();
        EXPECT_EQ(Engine().SetLampMode(record), 1);
        for (const sim::Transfer& transfer : Device().Traffic())
            EXPECT_FALSE(transfer.IsControlOut(protocol::kRequestSetUpMemoryTransfer));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeasuredWarmUp,
    ::testing::Values(
        // The lamp brightens for 6 s from the initialisation; with an 18-volt warm-up of 20 s
        // only the two measurements' agreement ends the wait, once the lamp is warm.
        WarmUpCase{"ColdLampUntilMeasurementsAgree", 6000, sim::Lamp::Failure::None,
                   "WarmUpTime=20,20,1,2,100,150,50,90,50,90,75", 1, lld::FB_NO_ERROR, 3000, 15000},
        // A warm lamp: the first two measurements agree (2 s apart, with the carriage's moves
        // to the reference sheet and back at the pace of their speed tables).
        WarmUpCase{"WarmLampAtOnce", 0, sim::Lamp::Failure::None, kBuiltInWarmUpTime, 1,
                   lld::FB_NO_ERROR, 0, 7000},
        // Dark from the start (below the low-light threshold): timer 1 runs for value 11, here
        // 10 s, and ends with 178.
        WarmUpCase{"DarkLampWhenTimerOneEnds", 0, sim::Lamp::Failure::NoLight,
                   "WarmUpTime=5,20,2,2,100,150,50,90,50,90,10", 0,
                   lld::LLD_LAMP_LEVEL_OUT_OF_RANGE, 10000, 20000}),
    TitleName());

// Lamp mode 4 measures both sides: a warm lamp with the back reference lit is ready at once;
// with the upper lamp off the back stays below the lamp error threshold and timer 1 ends with
// 178.
TEST_F(LampWarmUpTest, BothSidesWarmLampIsReadyAtOnce) {
    Ready({}, "WarmUpTime=5,20,2,2,100,150,50,90,50,90,5");
    EXPECT_EQ(Engine().SetLampMode(Record(4)), 1) << int(Engine().Status());
}

TEST_F(LampWarmUpTest, BothSidesWithTheBackDarkEndWith178) {
    Ready({}, "WarmUpTime=5,20,2,2,100,150,50,90,50,90,5");
    ASSERT_TRUE(Engine().Registers().WriteField(protocol::kRegisterMotorSelect, 2, 1, 0));
    int result = 0;
    for (int call = 0; call < 200; ++call) {
        result = Engine().SetLampMode(Record(4));
        if (result != 0 || Engine().Status() != lld::LLD_LAMP_WARMING_UP)
            break;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_LAMP_LEVEL_OUT_OF_RANGE);
}

// A lamp that comes up only to a dim light (above the lamp error threshold) is taken as ready
// when timer 1 ends: the measurements never agree.
TEST_F(LampWarmUpTest, DimLampIsReadyWhenTimerOneEnds) {
    sim::ScannerSettings settings;
    settings.lampWarmUpMs = 600000;  // brightening far too slowly to agree within the timer
    settings.coldLampBrightness = 0.2;
    Ready(settings, "WarmUpTime=5,20,2,200,100,150,50,40,50,40,75");
    const auto record = Record(0);
    const std::uint64_t start = platform::Clock::NowMs();
    int result = 0;
    for (int call = 0; call < 200 && result == 0; ++call) {
        result = Engine().SetLampMode(record);
        if (result == 0) {
            ASSERT_EQ(Engine().Status(), lld::LLD_LAMP_WARMING_UP);
        }
    }
    EXPECT_EQ(result, 1);
    EXPECT_GE(platform::Clock::NowMs() - start, 5000u);
}

// The scanner switches the lamp off when the stand-by time has passed without a scan: the
// engine, warm until then, finds the lamp off at the next SetTPUMode and warms it again (164).
TEST_F(LampWarmUpTest, ALampThatWentToStandbyWarmsAgain) {
    Ready({}, kBuiltInWarmUpTime);
    const auto record = Record(0);
    int result = 0;
    for (int call = 0; call < 200; ++call) {
        result = Engine().SetLampMode(record);
        if (result != 0 || Engine().Status() != lld::LLD_LAMP_WARMING_UP)
            break;
    }
    ASSERT_EQ(result, 1) << int(Engine().Status());
    ASSERT_TRUE(Engine().KeepStandby(4));  // one unit of 4 minutes
    EXPECT_EQ(Device().MainRegister(0x03) & 0x8F, 0x81);
    EXPECT_EQ(Device().MainRegister(0x05) & 0x30, 0x20);
    EXPECT_EQ(Engine().SetLampMode(record), 1);
    platform::Clock::Advance(4 * 60000);
    EXPECT_FALSE(Device().LampOn());
    EXPECT_EQ(Engine().SetLampMode(record), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_LAMP_WARMING_UP);
    EXPECT_TRUE(Device().LampOn());
}

}  // namespace
}  // namespace tovex::test
