// The engine against the simulated scanner: what it sets up when it is built, InitializeScanner
// on a cold, displaced, stuck or jammed scanner, key events, the display and power mailbox,
// gamma tables, slopes and moves, the feeder state, reconnecting, and the lamp and stand-by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <fstream>

#include "EngineTestBench.h"
#include "engine/LLDMotorSlope.h"
#include "tovex/clock.h"
#include "windows.h"

using namespace tovex::test;
namespace lld = tovex::lld;
namespace protocol = tovex::protocol;
using Bytes = std::vector<std::uint8_t>;

namespace {

bool Contains(const std::vector<Bytes>& requests, const Bytes& wanted) {
    return std::find(requests.begin(), requests.end(), wanted) != requests.end();
}

// Keeps the feeder motor running far longer than any wait of the engine.
void RunFeederMotorForMinutes(tovex::sim::ScannerController& device) {
    const Bytes pairs = {0xA6, 0x02, 0x63, 0x20, 0x9D, 0x00, 0x6A, 0x01,
                         0x3D, 0xFF, 0x3E, 0xFF, 0x3F, 0xFF, 0x0F, 0xFF};
    device.ControlOut(protocol::kRequestWriteRegisters, 0, pairs,
                      tovex::platform::UsbCancellation());
}

}  // namespace

class CLLDScannerTest : public EngineTestBench {};

TEST_F(CLLDScannerTest, ConstructionSetsUpTheControllerAndSwitchesTheBackLightOn) {
    Engine();
    EXPECT_EQ(Device().UsbRegister(28), 0x01);
    EXPECT_EQ(Device().UsbRegister(23), 0x8B);
    EXPECT_EQ(Device().UsbRegister(24), 0x09);
    EXPECT_EQ(Device().MainRegister(0x0D), 2);
    EXPECT_NE(Device().MainRegister(0x08) & 0x40, 0);
    EXPECT_TRUE(Device().MicrocontrollerState().backLight);
}

TEST_F(CLLDScannerTest, ColdScannerGetsItsPowerOnValuesAndParksAtTheLockPosition) {
    ASSERT_EQ(Device().MainRegister(protocol::kRegisterStatus) & protocol::kStatusConfiguredBit, 0);
    EXPECT_EQ(Engine().InitializeScannerCore(), 1);
    EXPECT_EQ(Engine().Status(), lld::FB_NO_ERROR);
    // The PowerOn section's USB pair and the configured bit it leads to.
    EXPECT_EQ(Device().UsbRegister(0x0F), 0x11);
    EXPECT_NE(Device().MainRegister(protocol::kRegisterStatus) & protocol::kStatusConfiguredBit, 0);
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 1);
    EXPECT_TRUE(Device().LampOn());
}

TEST_F(CLLDScannerTest, CarriageAwayFromHomeReturnsHomeThenLocks) {
    Device().SetCarriagePosition(6000);
    EXPECT_EQ(Engine().InitializeScannerCore(), 1);
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 1);
}

TEST_F(CLLDScannerTest, StuckCarriageFailsWithStatus179WithinFiveSeconds) {
    Device().SetCarriagePosition(6000);
    Device().SetCarriageStuck(true);
    Engine();
    const std::uint64_t start = tovex::platform::Clock::NowMs();
    EXPECT_EQ(Engine().InitializeScannerCore(), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_CARRIAGE_HOME_FAILED);
    EXPECT_LT(tovex::platform::Clock::NowMs() - start, 5000u + 1000u);
}

TEST_F(CLLDScannerTest, JamGivesStatus103WithTheResetInOneRequest) {
    Device().SetPaperJam(true);
    EXPECT_EQ(Engine().InitializeScannerCore(), 1);
    EXPECT_EQ(Engine().Status(), lld::LLD_PAPER_JAM);
    EXPECT_TRUE(Contains(RegisterRequests(), Bytes{0x0E, 0xFF, 0x03, 0x1F, 0xA2, 0x1F}));
}

TEST_F(CLLDScannerTest, RawModeInitialisationLeavesTheCarriageAlone) {
    Device().SetCarriagePosition(6000);
    ASSERT_TRUE(Engine().SetRawMode());
    EXPECT_EQ(Device().MainRegister(protocol::kRegisterControl) & 0x20, 0);
    EXPECT_EQ(Engine().InitializeScannerCore(), 1);
    EXPECT_NEAR(Device().CarriagePosition(), 6000, 1);
}

TEST_F(CLLDScannerTest, ToolModeGivesStatus10WhenTheHomeSensorDoesNotChange) {
    std::string text(lld::BuiltInProfileText());
    const std::string key = "HomeSensorDetectOnInitializaion=0,3";
    text.replace(text.find(key), key.size(), "HomeSensorDetectOnInitializaion=1,3");
    Engine().Profile().LoadText(text);
    Engine().Profile().ApplyInit();
    ASSERT_TRUE(Engine().SetRawMode());
    const std::uint64_t start = tovex::platform::Clock::NowMs();
    // At home from the start, but nothing takes the carriage away within 3 s.
    EXPECT_EQ(Engine().InitializeScannerCore(), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_HOME_SENSOR_TIMEOUT);
    EXPECT_GE(tovex::platform::Clock::NowMs() - start, 3000u);
}

TEST_F(CLLDScannerTest, LeftoverSheetIsFedOut) {
    Device().SetSheetInPath(true);
    ASSERT_EQ(Engine().SensorBNoSheet(), false);
    EXPECT_EQ(Engine().InitializeScannerCore(), 1);
    EXPECT_EQ(Engine().SensorBNoSheet(), true);
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 1);
    // The pick-up clutch is engaged again afterwards.
    EXPECT_NE(Device().MainRegister(protocol::kRegisterLampClutch) & 0x40, 0);
}

TEST_F(CLLDScannerTest, UnreadableStatusRegisterGivesStatus1) {
    Engine();
    Device().CorruptRegisterMarker(1000);
    EXPECT_EQ(Engine().InitializeScannerCore(), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_POWER_ON_FAILED);
}

TEST(CLLDScannerKeys, KeyEventsBecomeKeyIndexes) {
    struct Case {
        std::uint8_t event;
        unsigned key;
    };
    const Case cases[] = {{0x85, 5}, {0x81, 1}, {0x8D, 13}, {0x05, 0},
                          {0x8B, 0}, {0x80, 0}, {0x8E, 0},  {0xFF, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(lld::CLLDScanner::KeyIndexFromEvent(c.event), c.key) << int(c.event);
}

TEST_F(CLLDScannerTest, PictureReachesTheDisplayWithItsTopLeftDots) {
    std::vector<std::uint8_t> record(lld::LLDBitmapData::kSize, 0);
    record[0] = 1;
    record[1] = 1;
    record[4] = 0xA0;
    const std::size_t pixels = lld::LLDBitmapData::kHeaderBytes;
    record[pixels + 0] = 0xFF;  // the first 8 dots of the top row
    record[pixels + 1] = 0x81;
    record[pixels + 19] = 0x01;                                  // the top row's last visible dot
    record[pixels + 31 * lld::LLDBitmapData::kRowBytes] = 0x80;  // bottom-left
    record[pixels + 25] = 0xFF;                                  // beyond the display: dropped
    ASSERT_TRUE(Engine().ShowPicture(
        std::span<const std::uint8_t, lld::LLDBitmapData::kSize>(record.data(), record.size())));
    const auto shown = Device().Display();
    EXPECT_EQ(shown.Data(), lld::LLDBitmapData::VisiblePart(
                                std::span<const std::uint8_t, lld::LLDBitmapData::kSize>(
                                    record.data(), record.size())));
    EXPECT_TRUE(shown.IsDark(0, 0));
    EXPECT_TRUE(shown.IsDark(15, 0));
    EXPECT_FALSE(shown.IsDark(14, 0));
    EXPECT_TRUE(shown.IsDark(159, 0));
    EXPECT_TRUE(shown.IsDark(0, 31));
    EXPECT_EQ(shown.DarkDots(), 8u + 2 + 1 + 1);
}

TEST_F(CLLDScannerTest, PowerSettingsGoThroughTheMailbox) {
    ASSERT_TRUE(Engine().SetBackLight(false));
    EXPECT_FALSE(Device().MicrocontrollerState().backLight);
    ASSERT_TRUE(Engine().SetPowerOnWithPc(true));
    bool on = false;
    ASSERT_TRUE(Engine().QueryPowerOnWithPc(on));
    EXPECT_TRUE(on);
    ASSERT_TRUE(Engine().SetAutoPowerOff(true));
    EXPECT_TRUE(Device().MicrocontrollerState().autoPowerOff);

    bool supported = false;
    ASSERT_TRUE(Engine().QueryAutoPowerOff(supported));
    EXPECT_TRUE(supported);
    Device().SetAutoPowerOffSupported(false);
    ASSERT_TRUE(Engine().QueryAutoPowerOff(supported));
    EXPECT_FALSE(supported);
}

TEST_F(CLLDScannerTest, MailboxAnswerThatCannotBeReadFails) {
    Engine();
    Device().ShortenNext(tovex::sim::TransferKind::BulkIn, 1);
    testing::internal::CaptureStdout();
    bool supported = true;
    EXPECT_FALSE(Engine().QueryAutoPowerOff(supported));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Can NOT Read data From SDRAM 0x1001 4004 !"), std::string::npos);
}

TEST_F(CLLDScannerTest, RisingGammaCurveGivesTheFirstInputOfEachLevel) {
    std::vector<std::uint16_t> curve(65536);
    for (std::size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<std::uint16_t>(i);
    ASSERT_TRUE(Engine().SetGamma(std::span<const std::uint16_t, 65536>(curve.data(), 65536), 0));
    for (std::uint32_t address :
         {protocol::kGammaTableRed, protocol::kGammaTableGreen, protocol::kGammaTableBlue}) {
        const Bytes table = Device().ReadMemory(address, protocol::kGammaTableBytes);
        for (unsigned v = 0; v < 256; v += 51)
            EXPECT_EQ(tovex::base::ReadLittle16(table, 2 * v), v * 256) << v;
    }
    EXPECT_EQ(Device().MainRegister(0xBE), 7);
}

TEST_F(CLLDScannerTest, GammaCurveWithOneStepDownStoresNothing) {
    std::vector<std::uint16_t> curve(65536);
    for (std::size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<std::uint16_t>(i);
    curve[40000] = 0x1000;
    Engine();
    Device().ClearTraffic();
    EXPECT_TRUE(Engine().SetGamma(std::span<const std::uint16_t, 65536>(curve.data(), 65536), 1));
    for (const tovex::sim::Transfer& transfer : Device().Traffic())
        EXPECT_FALSE(transfer.IsControlOut(protocol::kRequestSetUpMemoryTransfer));
}

TEST(LLDMotorSlope, SlopeRisesAlongItsGammaCurve) {
    auto slope = lld::LLDMotorSlope::Create(1020, 200, 200, 3500, 3500);
    ASSERT_TRUE(slope);
    EXPECT_EQ(slope->Entries()[1], 109u);  // 3500 x sqrt(1/1019)
    EXPECT_EQ(slope->Entries()[0], 109u);  // the smaller of the minimum and entry 1
    EXPECT_EQ(slope->Entries()[1019], 3500u);
    EXPECT_EQ(slope->Entries()[510], static_cast<std::uint32_t>(3500 * std::sqrt(510.0 / 1019)));
}

// Curves are kept per thread: a curve asked for again, with another minimum speed or after more
// distinct curves than are kept, is the one worked out afresh.
TEST(LLDMotorSlope, KeptCurvesGiveTheSlopeWorkedOutAfresh) {
    const auto first = lld::LLDMotorSlope::Create(300, 150, 50, 2000, 2400);
    ASSERT_TRUE(first);
    const auto again = lld::LLDMotorSlope::Create(300, 150, 5000, 2000, 2400);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Entries()[0], again->Entries()[1]);  // the higher minimum gives way to entry 1
    EXPECT_EQ(first->Entries()[0], 50u);
    EXPECT_TRUE(std::equal(first->Entries().begin() + 1, first->Entries().end(),
                           again->Entries().begin() + 1, again->Entries().end()));
    for (int gamma = 101; gamma <= 120; ++gamma)
        ASSERT_TRUE(lld::LLDMotorSlope::Create(64, gamma, 10, 900, 900));
    const auto later = lld::LLDMotorSlope::Create(300, 150, 50, 2000, 2400);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->Entries(), first->Entries());
    const double last = 299;
    for (unsigned i = 1; i < 300; ++i)
        EXPECT_EQ(later->Entries()[i],
                  static_cast<std::uint32_t>(2400 * std::exp(std::log(i / last) / 1.5)))
            << i;
}

TEST(LLDMotorSlope, TablesThatWouldDivideByZeroAreRefused) {
    EXPECT_FALSE(lld::LLDMotorSlope::Create(1020, 0, 200, 3500, 3500));
    EXPECT_FALSE(lld::LLDMotorSlope::Create(1020, 200, 0, 3500, 3500));
    EXPECT_FALSE(lld::LLDMotorSlope::Create(1020, 200, 200, 0, 3500));
    EXPECT_FALSE(lld::LLDMotorSlope::Create(1020, 200, 200, 3500, 0));
    EXPECT_FALSE(lld::LLDMotorSlope::Create(1, 200, 200, 3500, 3500));
}

TEST(LLDMotorSlope, ConversionHoldsTheTargetFromTheFirstValueNotAboveIt) {
    auto slope = lld::LLDMotorSlope::Create(255, 100, 100, 1000, 2000);
    ASSERT_TRUE(slope);
    slope->SetTiming(60, 1, 2, 1);
    std::vector<std::uint16_t> values(255);
    const unsigned accelerating = slope->Convert(values, -1);
    const std::uint16_t target = static_cast<std::uint16_t>(60000000 / (1000 * 2));
    ASSERT_GT(accelerating, 1u);
    EXPECT_GT(values[accelerating - 2], target);
    EXPECT_EQ(values[accelerating - 1], target);
    EXPECT_EQ(values.back(), target);
}

TEST_F(CLLDScannerTest, ShortForwardMoveSplitsItsMicrosteps) {
    Engine().SetMoveType(2);  // feed-out: step type 2 (m = 4), code 2
    ASSERT_TRUE(Engine().MoveCarriageCore(10));
    const unsigned groups = Device().MainRegister(protocol::kRegisterAccelerationGroups);
    EXPECT_EQ(groups, 2u);  // min(k, 9) / 4 with a long acceleration
    EXPECT_EQ(RemainingSteps() + 8 * groups, 20u);
    EXPECT_EQ(Device().MainRegister(protocol::kRegisterDirection) & protocol::kDirectionBackwardBit,
              0);
}

TEST_F(CLLDScannerTest, NegativeDistanceMovesBackward) {
    Engine();
    Device().SetCarriagePosition(16000);
    ASSERT_TRUE(Engine().MoveAndWait(-18000));
    EXPECT_NE(Device().MainRegister(protocol::kRegisterDirection) & protocol::kDirectionBackwardBit,
              0);
    // Step type 1 (m = 2): 18000 microsteps, table code 2.
    const unsigned groups = Device().MainRegister(protocol::kRegisterAccelerationGroups);
    EXPECT_EQ(RemainingSteps() + 8 * groups, 18000u);
    EXPECT_EQ(Device().CarriagePosition(), 0);
}

TEST_F(CLLDScannerTest, MoveTableWithoutItsFourValuesIsRefused) {
    std::string text(lld::BuiltInProfileText());
    const std::string table = "HomeToLockSpeed=200,300,3000,3000";
    text.replace(text.find(table), table.size(), "HomeToLockSpeed=200,300,3000");
    Engine().Profile().LoadText(text);
    Engine().Profile().ApplyInit();
    Device().ClearTraffic();
    Engine().SetMoveType(3);
    EXPECT_FALSE(Engine().MoveCarriageCore(1280));
    EXPECT_EQ(Engine().Status(), lld::LLD_INVALID_PARAMETER);
    for (const tovex::sim::Transfer& transfer : Device().Traffic())
        EXPECT_FALSE(transfer.IsControlOut(protocol::kRequestWriteRegisters));
}

TEST_F(CLLDScannerTest, IdlingClearsTheMotorOutputsAndKeepsTheScanValuesForTheNextBatch) {
    lld::LLDRegisters& registers = Engine().Registers();
    ASSERT_TRUE(registers.SetAndWrite(0x16, 0x81));
    ASSERT_TRUE(registers.SetAndWrite(0x1C, 0xE3));
    ASSERT_TRUE(registers.SetAndWrite(0x72, 0x55));
    ASSERT_TRUE(Engine().IdleMotorOutputs());
    EXPECT_EQ(Device().MainRegister(0x16), 0x01);
    EXPECT_EQ(Device().MainRegister(0x1C), 0x03);
    EXPECT_EQ(Device().MainRegister(0x72), 0);
    ASSERT_TRUE(registers.BatchWrite());
    EXPECT_EQ(Device().MainRegister(0x16), 0x81);
    EXPECT_EQ(Device().MainRegister(0x1C), 0xE3);
    EXPECT_EQ(Device().MainRegister(0x72), 0x55);
}

TEST_F(CLLDScannerTest, MoveWithOwnSpeedsKeepsItsTableForLaterMoves) {
    Engine();
    const std::uint32_t moveTable = protocol::MotorTableAddress(4);
    ASSERT_TRUE(Engine().MoveAndWait(1200));
    const Bytes profileTable = Device().ReadMemory(moveTable, 2 * 1020);
    ASSERT_TRUE(Engine().MoveWithSpeeds(1200, 150, 500, 2000));
    EXPECT_NEAR(Device().CarriagePosition(), 2400, 1);
    const Bytes ownTable = Device().ReadMemory(moveTable, 2 * 1020);
    EXPECT_NE(ownTable, profileTable);
    // Timer values are the clock over speed x D, D = p m q: the mode's line divisor p = 12, m =
    // 2 from step type 1, q = 1. The running speed's value: 2000 steps per second, where the
    // profile's table runs at 3500; the profile's first entry is the slower of its minimum and
    // its second entry, 3500 x sqrt(1 / 1019) = 109.
    EXPECT_EQ(tovex::base::ReadLittle16(ownTable, 2 * 1019), 60000000 / (2000 * 2 * 12));
    EXPECT_EQ(tovex::base::ReadLittle16(profileTable, 2 * 1019), 60000000 / (3500 * 2 * 12));
    EXPECT_EQ(tovex::base::ReadLittle16(profileTable, 0), 60000000 / (109 * 2 * 12));
    ASSERT_TRUE(Engine().MoveAndWait(-2400));
    EXPECT_EQ(Device().ReadMemory(moveTable, 2 * 1020), ownTable);
    EXPECT_EQ(Device().CarriagePosition(), 0);
}

// A plain move of 1200 units (step type 1: m = 2, 1200 microsteps; table code 2: groups of 4)
// takes the time its speeds give: the slope's entries i = 3500 x sqrt(i / 1019) steps per
// second (entry 0 = 109), A = min(k, 599) / 4 = 149 groups of acceleration up and down, the
// rest at entry 596. The scanner times the move from the table the engine wrote, so a table
// counted with another divisor takes another time.
TEST_F(CLLDScannerTest, APlainMoveTakesTheTimeItsSpeedsGive) {
    Engine();
    const std::uint64_t start = tovex::platform::Clock::NowMs();
    ASSERT_TRUE(Engine().MoveAndWait(1200));
    const std::uint64_t took = tovex::platform::Clock::NowMs() - start;
    auto microstep = [](int i) {
        const double speed = i == 0 ? 109.0 : 3500.0 * std::sqrt(i / 1019.0);
        return 1000.0 / (2 * speed);  // ms
    };
    double expected = (1200 - 2 * 596) * microstep(596);
    for (int i = 0; i < 596; ++i)
        expected += 2 * microstep(i);
    // The engine looks at the motor every 10 ms.
    EXPECT_GE(static_cast<double>(took), expected - 2);
    EXPECT_LE(static_cast<double>(took), expected + 12);
    EXPECT_NEAR(Device().CarriagePosition(), 1200, 1);
}

TEST_F(CLLDScannerTest, FeedThroughCarriesTheSheetOutAfterAFeederScan) {
    ASSERT_TRUE(Engine().SelectMotor(lld::CLLDScanner::Motor::Feeder));
    Device().SetSheetInPath(true);
    EXPECT_TRUE(Engine().FeedThroughAfterScan());
    EXPECT_EQ(Engine().SensorBNoSheet(), true);
    EXPECT_EQ(Engine().MoveType(), 0);
}

TEST_F(CLLDScannerTest, SolenoidSwitchesBetweenChuteAndFeeder) {
    ASSERT_TRUE(Engine().SwitchSolenoid(true));
    EXPECT_TRUE(Device().SolenoidAtChute());
    EXPECT_FALSE(Device().PickUpRollerDown());
    EXPECT_EQ(Engine().MoveType(), 0);
    EXPECT_EQ((Device().MainRegister(0x80) >> 4) & 3, 1);  // the solenoid's current
    ASSERT_TRUE(Engine().SwitchSolenoid(false));
    EXPECT_FALSE(Device().SolenoidAtChute());
    EXPECT_EQ(Device().MainRegister(0x09) & 0x08, 0);  // put back after the last move
}

TEST_F(CLLDScannerTest, MoveWhoseMotorDoesNotStopFailsWith150) {
    Engine();
    RunFeederMotorForMinutes(Device());
    EXPECT_FALSE(Engine().MoveAndWait(100));
    EXPECT_EQ(Engine().Status(), lld::LLD_MOTOR_RUNNING);
}

TEST_F(CLLDScannerTest, FeederStateFollowsTheFeeder) {
    struct Case {
        const char* name;
        std::function<void(tovex::sim::ScannerController&)> prepare;
        std::uint8_t request;
        int result;
        std::uint8_t status;
        int documentStatus;  // -1: left alone
    };
    const Case cases[] = {
        {"cover open", [](auto& d) { d.SetCoverOpen(true); }, 0, 0, lld::FB_ADF_COVER_OPEN, -1},
        {"jam", [](auto& d) { d.SetPaperJam(true); }, 0, 1, lld::LLD_PAPER_JAM, 1},
        {"motor running", RunFeederMotorForMinutes, 0, 0, lld::LLD_MOTOR_RUNNING, -1},
        {"empty", [](auto&) {}, 0, 1, lld::FB_NO_ERROR, 1},
        {"sheets", [](auto& d) { d.LoadSheets(3); }, 0, 1, lld::FB_NO_ERROR, 2},
        {"sheet in the path", [](auto& d) { d.SetSheetInPath(true); }, 0, 1, lld::FB_NO_ERROR, 2},
        {"request 2", [](auto&) {}, 2, 1, lld::FB_NO_ERROR, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        StartScanner();
        Engine().SetStatus(lld::FB_NO_ERROR);
        c.prepare(Device());
        std::uint8_t record[4] = {0xEE, 0xEE, 0xEE, c.request};
        EXPECT_EQ(Engine().FeederState(std::span<std::uint8_t, 4>(record, 4)), c.result);
        EXPECT_EQ(Engine().Status(), c.status);
        if (c.documentStatus >= 0) {
            EXPECT_EQ(record[1], c.documentStatus);
        }
        if (c.status != lld::LLD_MOTOR_RUNNING) {
            EXPECT_EQ(record[0], 1);  // the simulated feeder reports itself connected
        }
    }
}

TEST_F(CLLDScannerTest, ReconnectsAfterTheScannerCameBackOnAnotherPort) {
    Engine();
    scanner_->Unplug();
    auto moved = std::make_unique<tovex::sim::SimulatedScanner>();
    ASSERT_TRUE(moved->PlugIn(3));
    std::uint8_t record[4] = {};
    EXPECT_EQ(Engine().FeederState(std::span<std::uint8_t, 4>(record, 4)), 1);
    EXPECT_EQ(port_->DevicePath(), "\\\\.\\Usbscan3");
    // Key polling, which ended with the old port, works on the new one.
    Sleep(200);
    ASSERT_TRUE(moved->Controller().PressKey(4));
    Sleep(200);
    EXPECT_EQ(Engine().TakePendingKey(), 4u);
    engine_.reset();
    port_.reset();
    moved.reset();
}

// A call that holds the port's turn and pauses in it, as when a turn's work reaches a wait,
// while the polling thread's poll falls due: the pause polls in its own turn, the polling
// thread waits for the turn without holding the polling lock, and polls again after it. Before,
// the polling thread waited for the turn under the lock and the pause for the lock, until the
// polling thread's semaphore waits ran out (90 s) and its failed reads ended the polling.
TEST_F(CLLDScannerTest, APauseInsideATurnLeavesTheKeyPollingRunning) {
    Engine();
    std::uint64_t paused = 0;
    {
        const lld::UsbScanPort::Turn turn(*port_);
        ASSERT_TRUE(turn.Held());
        Sleep(500);  // the polling thread's next poll falls due and waits for the turn
        const std::uint64_t start = GetTickCount64();
        Engine().Pause(200);
        paused = GetTickCount64() - start;
    }
    EXPECT_LT(paused, 1000u);
    Sleep(200);
    ASSERT_TRUE(Device().PressKey(4));
    Sleep(200);
    EXPECT_EQ(Engine().TakePendingKey(), 4u);
}

TEST_F(CLLDScannerTest, NoScannerToReconnectToGivesStatus155) {
    Engine();
    scanner_->Unplug();
    std::uint8_t record[4] = {};
    EXPECT_EQ(Engine().FeederState(std::span<std::uint8_t, 4>(record, 4)), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_REGISTER_READ_FAILED);
}

class CLLDScannerLampTest : public EngineTestBench {
protected:
    void SetUp() override {
        EngineTestBench::SetUp();
        const auto scratch = TemporaryMachine::MachineFolder("C:\\work");
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
        standbyFile_ = scratch / "temp" / "VKX6620C.shd";
    }
    std::optional<std::uint32_t> StandbyFileMinutes() {
        std::ifstream file(standbyFile_, std::ios::binary);
        std::uint8_t bytes[4];
        if (!file.read(reinterpret_cast<char*>(bytes), 4))
            return std::nullopt;
        return tovex::base::ReadLittle32(bytes, 0);
    }
    void UseProfile(const std::string& from, const std::string& to) {
        std::string text(lld::BuiltInProfileText());
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), to);
        Engine().Profile().LoadText(text);
        Engine().Profile().ApplyInit();
    }
    std::filesystem::path standbyFile_;
};

TEST_F(CLLDScannerLampTest, StandbyIsCappedAtAnHourAndKeptInItsFile) {
    ASSERT_TRUE(Engine().ApplyStandby(100));
    EXPECT_EQ(Device().MainRegister(0x03) & 0x0F, 15);
    EXPECT_EQ((Device().MainRegister(0x05) >> 4) & 3, 2);
    EXPECT_EQ(StandbyFileMinutes(), 60u);
    EXPECT_EQ(lld::CLLDScanner::ReadStandbyFile(), 60);
}

TEST_F(CLLDScannerLampTest, Standby255TurnsTheAutomaticLampOffOffAndLeavesTheFile) {
    ASSERT_TRUE(Engine().ApplyStandby(20));
    ASSERT_NE(Device().MainRegister(0x03) & 0x80, 0);
    ASSERT_TRUE(Engine().ApplyStandby(255));
    EXPECT_EQ(Device().MainRegister(0x03) & 0x80, 0);
    EXPECT_EQ(StandbyFileMinutes(), 20u);
}

TEST_F(CLLDScannerLampTest, ShortOrMissingStandbyFileReadsAsTwelveMinutes) {
    EXPECT_EQ(lld::CLLDScanner::ReadStandbyFile(), 12);
    std::filesystem::create_directories(standbyFile_.parent_path());
    std::ofstream(standbyFile_, std::ios::binary).write("\x05\x00", 2);
    EXPECT_EQ(lld::CLLDScanner::ReadStandbyFile(), 12);
    std::ofstream(standbyFile_, std::ios::binary).write("\xFF\xFF\xFF\xFF", 4);
    EXPECT_EQ(lld::CLLDScanner::ReadStandbyFile(), 12);
}

TEST_F(CLLDScannerLampTest, WarmUpSwitchOffIsReadyAtOnce) {
    UseProfile("WarmUpSwitch=1", "WarmUpSwitch=0");
    const auto record = lld::LLDLampParam::DefaultRecord();
    EXPECT_EQ(Engine().SetLampMode(record), 1);
    EXPECT_EQ(Engine().Status(), lld::FB_NO_ERROR);
}

TEST_F(CLLDScannerLampTest, TwentyFourVoltPhaseAnswers164UntilItsTimerExpires) {
    auto record = lld::LLDLampParam::DefaultRecord();
    record[3] = 4;
    ASSERT_FALSE(Device().LampOn());
    EXPECT_EQ(Engine().SetLampMode(record), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_LAMP_WARMING_UP);
    EXPECT_TRUE(Device().LampOn());
    EXPECT_EQ(Device().MainRegister(protocol::kRegisterLampClutch) & 7, 2);
    // WarmUpTime value 2: 20 seconds.
    Sleep(19000);
    EXPECT_EQ(Engine().SetLampMode(record), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_LAMP_WARMING_UP);
    Sleep(1500);
    EXPECT_EQ(Engine().SetLampMode(record), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_LAMP_WARMING_UP);
    // The phase is over: the lamp is measured, and the simulator's lamp is steady and bright.
    EXPECT_EQ(Engine().SetLampMode(record), 1);
    EXPECT_EQ(Engine().Status(), lld::FB_NO_ERROR);
}

TEST_F(CLLDScannerLampTest, LampModesWithoutMeasurementWaitForTheTimer) {
    auto record = lld::LLDLampParam::DefaultRecord();
    record[3] = 1;
    ASSERT_EQ(Engine().SetLampMode(record), 0);  // the lamp comes on: the 24-volt phase
    Sleep(20000);
    ASSERT_EQ(Engine().SetLampMode(record), 0);  // the phase ends
    const std::uint64_t start = tovex::platform::Clock::NowMs();
    EXPECT_EQ(Engine().SetLampMode(record), 1);
    EXPECT_EQ(Engine().Status(), lld::FB_NO_ERROR);
    // WarmUpTime value 1: 5 seconds.
    EXPECT_GE(tovex::platform::Clock::NowMs() - start, 5000u);
    EXPECT_EQ(Engine().SetLampMode(record), 1);  // warm from now on
}

TEST_F(CLLDScannerLampTest, LampFoundOnAtInitialisationIsWarm) {
    Engine().InitializeScannerCore();  // the cold start switches the lamp on
    ASSERT_TRUE(Device().LampOn());
    ASSERT_EQ(Engine().InitializeScannerCore(), 1);
    EXPECT_EQ(Engine().SetLampMode(lld::LLDLampParam::DefaultRecord()), 1);
}
