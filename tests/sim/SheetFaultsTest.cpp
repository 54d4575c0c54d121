// The feeder's own faults as the host sees them: a feeder that is not connected (register 0xA8
// bit 0), a double feed (two sheets as one, 17000 units long), faults that come when a given
// sheet enters the path, the chart's identity mark, which tells the sheets apart in black and
// white, and where a card through the business-card chute lies (on the feeder's backing).
#include <gtest/gtest.h>

#include <functional>

#include "ControlLines.h"
#include "ControllerTestSupport.h"
#include "SheetImage.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

using namespace tovex::test;
using tovex::platform::Clock;
using tovex::sim::ControlDesk;
using tovex::sim::ScannerController;
using tovex::sim::Sheet;
using tovex::sim::TestChart;

namespace {

// The next sheet through the feeder: a scan starts (picking it), then ends.
void ScanNextSheet(ScannerController& device) {
    for (const auto& [reg, value] : FeederScan(false))
        ASSERT_EQ(WritePairs(device, {reg, value}), UsbTransferResult::Completed);
}

void EndScan(ScannerController& device) {
    ASSERT_EQ(WritePairs(device, {protocol::kRegisterControl, 0x00}), UsbTransferResult::Completed);
}

TEST(FeederConnection, RegisterA8Bit0FollowsTheFeedersCable) {
    ScannerController device;
    ASSERT_EQ(WritePairs(device, {protocol::kRegisterDocumentSet, 0x10}),
              UsbTransferResult::Completed);
    EXPECT_TRUE(device.FeederConnected());
    EXPECT_EQ(ReadMain(device, protocol::kRegisterDocumentSet), 0x11);
    device.SetFeederConnected(false);
    EXPECT_EQ(ReadMain(device, protocol::kRegisterDocumentSet), 0x10);  // the host's bits kept
    ASSERT_EQ(WritePairs(device, {protocol::kRegisterDocumentSet, 0x11}),
              UsbTransferResult::Completed);
    EXPECT_EQ(ReadMain(device, protocol::kRegisterDocumentSet), 0x10);
    device.SetFeederConnected(true);
    EXPECT_EQ(ReadMain(device, protocol::kRegisterDocumentSet), 0x11);
}

// The line count the host reads once the sheet's trailing edge passed: the stream read to it.
std::uint32_t LineCountOfTheSheet(ScannerController& device) {
    constexpr std::uint32_t kPiece = 64 * 1024;
    std::vector<std::uint8_t> bytes(kPiece);
    for (int piece = 0; piece < 1000 && ReadMain(device, protocol::kRegisterTrailingEdge) == 0;
         ++piece) {
        std::size_t moved = 0;
        if (SetUpMemory(device, false, protocol::kImageStream, kPiece) !=
                UsbTransferResult::Completed ||
            device.BulkIn(bytes, moved, UsbCancellation()) != UsbTransferResult::Completed)
            return 0;
    }
    const std::vector<std::uint8_t> word = ReadMemory(device, protocol::kSheetLineCount, 4);
    return word.size() == 4 ? tovex::base::ReadLittle32(word, 0) : 0;
}

// A double feed is one sheet of 17000 units to the host: at 150 dpi 2125 rows where a letter
// sheet has 1650 (the count is the rows from the top plus the 0.2-inch tail less the post-feed,
// which cancel here).
TEST(DoubleFeed, TwoSheetsComeAsOne17000UnitsLong) {
    ScannerController single;
    single.LoadSheets(3);
    ScanNextSheet(single);
    EXPECT_EQ(LineCountOfTheSheet(single), 1650u);

    ScannerController doubled;
    doubled.LoadSheets(3);
    doubled.DoubleFeedNext();
    ScanNextSheet(doubled);
    EXPECT_EQ(doubled.SheetsTaken(), 2u);
    EXPECT_EQ(doubled.SheetsInTray(), 1u);
    EXPECT_EQ(LineCountOfTheSheet(doubled), 2125u);
    // The next pick is a single sheet again.
    EndScan(doubled);
    ScanNextSheet(doubled);
    EXPECT_EQ(doubled.SheetsTaken(), 3u);
    EXPECT_EQ(LineCountOfTheSheet(doubled), 1650u);
}

TEST(DoubleFeed, TheLastSheetComesAlone) {
    ScannerController device;
    device.LoadSheets(1);
    device.DoubleFeedNext();
    ScanNextSheet(device);
    EXPECT_EQ(device.SheetsTaken(), 1u);
    EXPECT_EQ(LineCountOfTheSheet(device), 1650u);
}

// The front sensor sees the first sheet and, below its end, the second; the back sensor the
// second sheet's back from its offset and the first's above it.
TEST(DoubleFeed, EachSensorSeesTheSheetFacingIt) {
    const Sheet pair = Sheet::DoubleFeed(Sheet::Chart(7), Sheet::Chart(8));
    EXPECT_EQ(pair.length, 17000);
    EXPECT_EQ(pair.width, Sheet::kLetterWidth);
    const TestChart front7(7, TestChart::Side::Front);
    const TestChart front8(8, TestChart::Side::Front);
    const TestChart back7(7, TestChart::Side::Back);
    const TestChart back8(8, TestChart::Side::Back);
    constexpr unsigned kPairDpi = 300;  // the offset, 3800 units, is 950 rows
    for (const std::int64_t x : {0, 700, 1500}) {
        for (const std::int64_t y : {0, 100, 949, 950, 2000, 3299}) {
            EXPECT_EQ(pair.front->Pixel(x, y, kPairDpi, kPairDpi),
                      front7.Pixel(x, y, kPairDpi, kPairDpi));
            EXPECT_EQ(pair.back->Pixel(x, y, kPairDpi, kPairDpi),
                      y < 950 ? back7.Pixel(x, y, kPairDpi, kPairDpi)
                              : back8.Pixel(x, y - 950, kPairDpi, kPairDpi));
        }
        for (const std::int64_t y : {3300, 4000, 4249}) {
            EXPECT_EQ(pair.front->Pixel(x, y, kPairDpi, kPairDpi),
                      front8.Pixel(x, y - 950, kPairDpi, kPairDpi));
            EXPECT_EQ(pair.back->Pixel(x, y, kPairDpi, kPairDpi),
                      back8.Pixel(x, y - 950, kPairDpi, kPairDpi));
        }
        EXPECT_EQ(pair.front->Pixel(x, 4250, kPairDpi, kPairDpi),
                  (tovex::sim::Colour16{0xFFFF, 0xFFFF, 0xFFFF}));
    }
}

// A card through the open chute lies 3800 units in from the path's left edge, both sides in
// the same columns, the feeder's backing to its left; the sheet is as wide as the card's right
// edge lies.
TEST(CardChute, TheChuteLaysTheCard3800UnitsIn) {
    const Sheet card = Sheet::ThroughChute(Sheet::Chart(7, 4200, 2400));
    EXPECT_EQ(card.width, 8000);
    EXPECT_EQ(card.length, 2400);
    const tovex::sim::Colour16 backing = tovex::sim::kFeederBacking;
    for (const unsigned dpi : {150u, 300u}) {
        SCOPED_TRACE(dpi);
        const std::int64_t offset = 3800 * dpi / 1200;
        for (const auto side : {TestChart::Side::Front, TestChart::Side::Back}) {
            const TestChart chart(7, side);
            const auto& shifted = side == TestChart::Side::Front ? card.front : card.back;
            for (const std::int64_t y : {0, 100}) {
                EXPECT_EQ(shifted->Pixel(0, y, dpi, dpi), backing);
                EXPECT_EQ(shifted->Pixel(offset - 1, y, dpi, dpi), backing);
                for (const std::int64_t x : {0, 1, 200})
                    EXPECT_EQ(shifted->Pixel(offset + x, y, dpi, dpi), chart.Pixel(x, y, dpi, dpi));
            }
        }
    }
}

struct SheetFaultCase {
    const char* title;
    std::string line;
    // True once the fault has come (asked after each sheet's scan started).
    std::function<bool(ScannerController&)> came;
};

void PrintTo(const SheetFaultCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class SheetFault : public ::testing::TestWithParam<SheetFaultCase> {};

// A fault scheduled for sheet 2 is not there while sheet 1 is scanned and comes as sheet 2 is
// picked, before the host's next transfer; so a scheduled unplug calls the program's callback
// once.
TEST_P(SheetFault, ComesWhenItsSheetEntersThePath) {
    tovex::platform::AutoAdvancingClock clock;
    ScannerController device;
    int unplugs = 0;
    device.OnUnplugDue([&unplugs] { ++unplugs; });
    ControlDesk desk(device);
    ASSERT_TRUE(desk.Obey("sheets 3").accepted);
    const auto answer = desk.Obey(GetParam().line);
    ASSERT_TRUE(answer.accepted) << answer.text;
    EXPECT_EQ(device.FaultsWaiting(), 1u);
    ScanNextSheet(device);
    EXPECT_FALSE(GetParam().came(device));
    EXPECT_EQ(unplugs, 0);
    EndScan(device);
    ScanNextSheet(device);
    EXPECT_TRUE(GetParam().came(device));
    EXPECT_EQ(device.FaultsWaiting(), 0u);
    EXPECT_EQ(unplugs, GetParam().line == "unplug@2" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SheetFault,
    ::testing::Values(SheetFaultCase{"jam", "jam@2",
                                     [](ScannerController& d) {
                                         return (ReadMain(d, protocol::kRegisterSensors) &
                                                 protocol::kSensorJamBit) != 0;
                                     }},
                      SheetFaultCase{"cover_open", "cover open@2",
                                     [](ScannerController& d) {
                                         return (ReadMain(d, protocol::kRegisterSensors) &
                                                 protocol::kSensorCoverClosedBit) == 0;
                                     }},
                      SheetFaultCase{"stall", "stall 1@2",
                                     [](ScannerController& d) {
                                         std::vector<std::uint8_t> bytes(16);
                                         std::size_t moved = 0;
                                         return SetUpMemory(d, false, 0x1000, 16) ==
                                                    UsbTransferResult::Completed &&
                                                !d.BulkInAtOnce(bytes, moved);
                                     }},
                      SheetFaultCase{"lamp_dark", "lamp dark@2",
                                     [](ScannerController& d) {
                                         WritePairs(d, {protocol::kRegisterLampClutch, 0x60});
                                         return d.LampOn() && d.LampBrightness() == 0;
                                     }},
                      SheetFaultCase{"lamp_dead", "lamp dead@2",
                                     [](ScannerController& d) {
                                         WritePairs(d, {protocol::kRegisterLampClutch, 0x60});
                                         return !d.LampOn();
                                     }},
                      SheetFaultCase{"press_stop", "press stop@2",
                                     [](ScannerController& d) {
                                         return GeneralInputByte(d) == protocol::kInputStopSwitch;
                                     }},
                      SheetFaultCase{"unplug", "unplug@2",
                                     [](ScannerController& d) {
                                         std::vector<std::uint8_t> answer(2);
                                         return d.ControlIn(protocol::kRequestReadRegister,
                                                            protocol::MainRegisterReadIndex(0x40),
                                                            answer, UsbCancellation()) ==
                                                UsbTransferResult::Disconnected;
                                     }},
                      SheetFaultCase{"double_feed", "double-feed@2",
                                     [](ScannerController& d) { return d.SheetsTaken() == 3; }}),
    TitleName());

TEST(SheetFaults, CarriageLockComesWithItsSheet) {
    tovex::platform::AutoAdvancingClock clock;
    ScannerController device;
    ControlDesk desk(device);
    ASSERT_TRUE(desk.Obey("sheets 2").accepted);
    ASSERT_TRUE(desk.Obey("carriage lock@1").accepted);
    ScanNextSheet(device);
    EndScan(device);
    device.SetCarriagePosition(3000);
    WritePairs(device, {0xA6, 0x01, 0x3D, 0x00, 0x3E, 0x05, 0x3F, 0xDC, 0x02, 0x04, 0x0F, 0xFF});
    Clock::Advance(60000);
    EXPECT_EQ(device.CarriagePosition(), 3000);
}

// A stop press scheduled on a sheet waits for a host that polls late, and is seen once.
TEST(SheetFaults, AStopPressOnASheetIsHeldUntilAPollReadsIt) {
    tovex::platform::AutoAdvancingClock clock;
    ScannerController device;
    ControlDesk desk(device);
    ASSERT_TRUE(desk.Obey("sheets 2").accepted);
    ASSERT_TRUE(desk.Obey("press stop@1").accepted);
    ScanNextSheet(device);
    Clock::Advance(10 * ScannerController::kStopPressMs);
    EXPECT_EQ(GeneralInputByte(device), protocol::kInputStopSwitch);
    EXPECT_EQ(GeneralInputByte(device), 0);
}

// Sheets are counted from the device's start: a sheet that has entered the path already takes
// no fault, and at most kMostFaultsWaiting wait.
TEST(SheetFaults, OnlySheetsStillToComeTakeFaults) {
    ScannerController device;
    ControlDesk desk(device);
    ASSERT_TRUE(desk.Obey("sheets 2").accepted);
    ScanNextSheet(device);
    const auto late = desk.Obey("jam@1");
    EXPECT_FALSE(late.accepted);
    EXPECT_EQ(late.text, "refused \"jam@1\": sheet 1 has entered the paper path already");
    for (std::size_t i = 0; i < ScannerController::kMostFaultsWaiting; ++i)
        ASSERT_TRUE(desk.Obey("jam@" + std::to_string(i + 2)).accepted);
    const auto tooMany = desk.Obey("jam@1000");
    EXPECT_FALSE(tooMany.accepted);
    EXPECT_EQ(tooMany.text, "refused \"jam@1000\": 64 faults wait for their sheets already");
}

// The identity mark as a program reading the page finds it: the centre of each square, black
// for 1, gives the chart's number at any resolution, in grey and one bit alike; the squares are
// pure black or white.
TEST(ChartIdentity, TheMarkCarriesTheNumberInBlackAndWhite) {
    for (const unsigned number : {1u, 2u, 0x5A5A5u, 1000000u, 0xFFFFFFu}) {
        for (const TestChart::Side side : {TestChart::Side::Front, TestChart::Side::Back}) {
            const TestChart chart(number, side);
            for (const unsigned dpi : {75u, 150u, 300u, 600u}) {
                SCOPED_TRACE(testing::Message() << number << " at " << dpi);
                unsigned read = 0;
                const std::int64_t row =
                    (TestChart::kIdentityTop + TestChart::kIdentitySquareHeight / 2) * dpi / 1200;
                for (unsigned bit = 0; bit < TestChart::kIdentityBits; ++bit) {
                    const std::int64_t centre = TestChart::kIdentityLeft +
                                                TestChart::kIdentitySquareWidth * bit +
                                                TestChart::kIdentitySquareWidth / 2;
                    const auto colour = chart.Pixel(centre * dpi / 1200, row, dpi, dpi);
                    EXPECT_TRUE(colour == (tovex::sim::Colour16{0, 0, 0}) ||
                                colour == (tovex::sim::Colour16{0xFFFF, 0xFFFF, 0xFFFF}));
                    read = (read << 1) | (tovex::sim::BlackDot(colour) ? 1u : 0u);
                }
                EXPECT_EQ(read, number);
            }
        }
    }
}

// A sheet loaded with a chart number takes the next one, and the chart sheets loaded after it
// go on after it: no two sheets of the tray carry the same number.
TEST(ChartIdentity, ANumberedSheetTakesTheNextChartNumber) {
    tovex::sim::ScannerSettings settings;
    settings.firstChart = 7;
    settings.sheetsInFeeder = 2;  // charts 7 and 8
    ScannerController device(settings);
    std::vector<unsigned> taken;
    auto make = [&taken](unsigned number) {
        taken.push_back(number);
        return Sheet::Chart(number);
    };
    device.LoadNumberedSheet(make);
    device.LoadSheets(1);  // chart 10
    device.LoadNumberedSheet(make);
    EXPECT_EQ(taken, (std::vector<unsigned>{9, 11}));
    EXPECT_EQ(device.SheetsInTray(), 5u);
}

// Charts of different numbers differ in the mark; the side marks beside it stay.
TEST(ChartIdentity, TheMarkLiesBesideTheSideMarks) {
    const TestChart one(1, TestChart::Side::Front);
    const TestChart two(2, TestChart::Side::Front);
    constexpr unsigned kMarkDpi = 1200;
    // The side mark: black from 2760 to 3000 units.
    EXPECT_EQ(one.Pixel(2800, 400, kMarkDpi, kMarkDpi), (tovex::sim::Colour16{0, 0, 0}));
    EXPECT_EQ(two.Pixel(2800, 400, kMarkDpi, kMarkDpi), (tovex::sim::Colour16{0, 0, 0}));
    // The last two squares: ...01 and ...10.
    const std::int64_t last = TestChart::kIdentityLeft + 23 * TestChart::kIdentitySquareWidth + 60;
    const std::int64_t beforeLast = last - TestChart::kIdentitySquareWidth;
    EXPECT_TRUE(tovex::sim::BlackDot(one.Pixel(last, 400, kMarkDpi, kMarkDpi)));
    EXPECT_FALSE(tovex::sim::BlackDot(two.Pixel(last, 400, kMarkDpi, kMarkDpi)));
    EXPECT_FALSE(tovex::sim::BlackDot(one.Pixel(beforeLast, 400, kMarkDpi, kMarkDpi)));
    EXPECT_TRUE(tovex::sim::BlackDot(two.Pixel(beforeLast, 400, kMarkDpi, kMarkDpi)));
}

}  // namespace
