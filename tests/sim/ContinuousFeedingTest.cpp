// The paper path of a feeder scan as the host sees it through the stream, the trailing edge
// (0xBF) and the sheet line count: without continuous feeding each sheet is its own scan and
// the count includes the 0.2 inch the host takes off; under continuous feeding (0x9F bits 3-4
// = 3) the next sheet follows in the stream right after the lines counted for the host (5 mm
// past the page), and the paper moves on while the host does not read.
#include <gtest/gtest.h>

#include <array>

#include "ControllerMemory.h"
#include "ControllerTestSupport.h"
#include "ScanGeometry.h"
#include "SheetImage.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

using namespace tovex::test;
using tovex::platform::Clock;
using tovex::sim::ScanGeometry;
using tovex::sim::ScannerController;

namespace {

constexpr unsigned kDpi = 150;
constexpr std::uint32_t kPostFeed = 30;    // h, lines
constexpr std::uint32_t kSheetRows = 300;  // a 2-inch sheet at 150 dpi
constexpr std::uint32_t kPixels = 150;     // one inch

struct PathCase {
    const char* title;
    bool continuousFeeding;
    std::uint32_t hostLines;  // h + c: the page, plus 5 mm under continuous feeding
    bool nextSheetFollows;
};

void PrintTo(const PathCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class PaperPath : public ::testing::TestWithParam<PathCase> {
protected:
    void StartScan(bool continuousFeeding) {
        device_.LoadSheet(tovex::sim::Sheet::Chart(21, 1500, 2400));
        device_.LoadSheet(tovex::sim::Sheet::Chart(22, 1500, 2400));
        std::array<std::uint8_t, protocol::kMainRegisterCount> registers{};
        for (const auto& [reg, value] : FeederScan(continuousFeeding, kPostFeed)) {
            ASSERT_EQ(WritePairs(device_, {reg, value}), UsbTransferResult::Completed);
            registers[reg] = value;
        }
        const tovex::sim::ControllerMemory memory;
        const auto geometry = ScanGeometry::FromRegisters(registers, memory, 0);
        ASSERT_TRUE(geometry);
        geometry_ = *geometry;
    }
    // Device line `line` of a chart sheet as the sensor sees it.
    std::vector<std::uint8_t> Line(unsigned chart, std::uint64_t line) const {
        const tovex::sim::TestChart front(chart, tovex::sim::TestChart::Side::Front);
        std::vector<std::uint8_t> out(geometry_.LineBytes());
        geometry_.RenderLine(front, nullptr, 1500, 2400, line, out);
        return out;
    }
    std::vector<std::uint8_t> ReadLines(std::uint32_t lines) {
        return ReadMemory(device_, protocol::kImageStream, lines * geometry_.LineBytes());
    }
    int TrailingEdge() { return ReadMain(device_, protocol::kRegisterTrailingEdge) & 0x3F; }

    tovex::platform::AutoAdvancingClock clock_;
    ScannerController device_;
    ScanGeometry geometry_;
};

// The count tells the host its page; under continuous feeding the next sheet's first line is
// the first byte after the lines counted, and a read asking for more ends with the sheet.
TEST_P(PaperPath, TheCountAndWhatFollowsTheSheet) {
    const PathCase& c = GetParam();
    StartScan(c.continuousFeeding);
    ASSERT_EQ(geometry_.windowPixels, kPixels);
    std::uint32_t read = 0;
    while (TrailingEdge() == 0 && read < 10 * kSheetRows) {
        ASSERT_EQ(ReadLines(50).size(), 50u * geometry_.LineBytes());
        read += 50;
    }
    ASSERT_NE(TrailingEdge(), 0);
    // The edge passed an inch before the sheet's last row reached the scan line.
    EXPECT_GE(read + kDpi, kSheetRows);
    EXPECT_LT(read + kDpi, kSheetRows + 50);
    const std::vector<std::uint8_t> word = ReadMemory(device_, protocol::kSheetLineCount, 4);
    ASSERT_EQ(word.size(), 4u);
    EXPECT_EQ(kPostFeed + tovex::base::ReadLittle32(word, 0), c.hostLines);
    // Under continuous feeding the next sheet left the tray behind the first.
    EXPECT_EQ(device_.SheetsInTray(), c.continuousFeeding ? 0u : 1u);

    const std::uint32_t rest = c.hostLines + geometry_.span - read;
    const std::uint32_t asked = rest + 10;
    const std::vector<std::uint8_t> tail = ReadLines(asked);
    EXPECT_EQ(tail.size(), (c.nextSheetFollows ? rest : asked) * geometry_.LineBytes());
    if (c.nextSheetFollows) {
        // After a read that ended with the sheet, the next sheet's bytes are not there at once
        // (nothing is taken), so that a read moved in several transfers stops at the sheet.
        ASSERT_EQ(SetUpMemory(device_, false, protocol::kImageStream, geometry_.LineBytes()),
                  UsbTransferResult::Completed);
        std::vector<std::uint8_t> first(geometry_.LineBytes());
        std::size_t moved = 0;
        EXPECT_FALSE(device_.BulkInAtOnce(first, moved).has_value());
    }
    const std::vector<std::uint8_t> next = ReadLines(1);
    EXPECT_EQ(next, c.nextSheetFollows ? Line(22, 0) : Line(21, c.hostLines + geometry_.span + 10));
    // The trailing edge is the sheet's in the stream.
    EXPECT_EQ(TrailingEdge() != 0, !c.nextSheetFollows);
}

INSTANTIATE_TEST_SUITE_P(Feeding, PaperPath,
                         ::testing::Values(PathCase{"StartedPerSheet", false, kSheetRows + 30,
                                                    false},
                                           PathCase{"Continuous", true, kSheetRows + 29, true}),
                         TitleName());

// While the host does not read, the paper moves on at the carriage's speed under continuous
// feeding (the controller keeps the lines), so a sheet's trailing edge passes meanwhile.
TEST_P(PaperPath, TheTrailingEdgePassesWhileTheHostWaits) {
    const PathCase& c = GetParam();
    StartScan(c.continuousFeeding);
    EXPECT_EQ(TrailingEdge(), 0);
    Clock::Advance(1500);
    EXPECT_EQ(TrailingEdge() != 0, c.continuousFeeding);
}

// A jam that comes with the next sheet holds that sheet: the sheet ahead still goes out whole
// (under continuous feeding its tail streams after the jam bit is up), and then no line comes:
// data ready and the data count read 0, a read is not ended at once (it waits until the host
// gives up), and the sheet stays at sensor B when the scan ends.
TEST_P(PaperPath, AJammedSheetBringsNoLines) {
    const PathCase& c = GetParam();
    ASSERT_TRUE(device_.ScheduleFault(2, ScannerController::SheetFault::Jam));
    StartScan(c.continuousFeeding);
    std::uint32_t read = 0;
    while (TrailingEdge() == 0 && read < 10 * kSheetRows) {
        ASSERT_EQ(ReadLines(50).size(), 50u * geometry_.LineBytes());
        read += 50;
    }
    const std::uint32_t rest = c.hostLines + geometry_.span - read;
    const auto jammed = [this] {
        return (ReadMain(device_, protocol::kRegisterSensors) & protocol::kSensorJamBit) != 0;
    };
    EXPECT_EQ(jammed(), c.continuousFeeding);
    ASSERT_EQ(ReadLines(rest).size(), rest * geometry_.LineBytes());
    if (!c.continuousFeeding) {
        ASSERT_EQ(WritePairs(device_, {protocol::kRegisterControl, 0x00}),
                  UsbTransferResult::Completed);
        ASSERT_EQ(WritePairs(device_, {protocol::kRegisterControl, 0x01, 0x0F, 0xFF}),
                  UsbTransferResult::Completed);
    }
    EXPECT_TRUE(jammed());
    EXPECT_EQ(ReadMain(device_, protocol::kRegisterStatus) & protocol::kStatusDataReadyBit, 0);
    for (std::uint8_t reg = 0; reg < 4; ++reg)
        EXPECT_EQ(ReadMain(device_, protocol::kRegisterDataCount + reg), 0);
    ASSERT_EQ(SetUpMemory(device_, false, protocol::kImageStream, geometry_.LineBytes()),
              UsbTransferResult::Completed);
    std::vector<std::uint8_t> line(geometry_.LineBytes());
    std::size_t moved = 0;
    EXPECT_FALSE(device_.BulkInAtOnce(line, moved).has_value());
    ASSERT_EQ(WritePairs(device_, {protocol::kRegisterControl, 0x00}),
              UsbTransferResult::Completed);
    EXPECT_TRUE(device_.SheetAtSensorB());
}

}  // namespace

// The cover opened while sheet 1 is read stops the paper: the sensors say so at once, no line
// of the sheet comes (data ready and the data count read 0, a read waits) and, however long the
// host waits, the sheet's end does not pass and no sheet behind it leaves the tray; the sheet
// stays in the path after the scan. Closing the cover (the person takes the stopped sheet out)
// lets the next scan go on with sheet 2.
TEST_P(PaperPath, AnOpenCoverStopsThePaper) {
    const PathCase& c = GetParam();
    StartScan(c.continuousFeeding);
    device_.LoadSheet(tovex::sim::Sheet::Chart(23, 1500, 2400));
    ASSERT_EQ(ReadLines(50), [this] {
        std::vector<std::uint8_t> lines;
        for (std::uint64_t line = 0; line < 50; ++line) {
            const std::vector<std::uint8_t> one = Line(21, line);
            lines.insert(lines.end(), one.begin(), one.end());
        }
        return lines;
    }());
    device_.SetCoverOpen(true);
    EXPECT_EQ(ReadMain(device_, protocol::kRegisterSensors) & protocol::kSensorCoverClosedBit, 0);
    EXPECT_EQ(ReadMain(device_, protocol::kRegisterStatus) & protocol::kStatusDataReadyBit, 0);
    for (std::uint8_t reg = 0; reg < 4; ++reg)
        EXPECT_EQ(ReadMain(device_, protocol::kRegisterDataCount + reg), 0);
    ASSERT_EQ(SetUpMemory(device_, false, protocol::kImageStream, geometry_.LineBytes()),
              UsbTransferResult::Completed);
    std::vector<std::uint8_t> line(geometry_.LineBytes());
    std::size_t moved = 0;
    EXPECT_FALSE(device_.BulkInAtOnce(line, moved).has_value());
    Clock::Advance(3000);
    EXPECT_EQ(TrailingEdge(), 0);
    EXPECT_EQ(device_.SheetsInTray(), 2u);
    ASSERT_EQ(WritePairs(device_, {protocol::kRegisterControl, 0x00}),
              UsbTransferResult::Completed);
    EXPECT_TRUE(device_.SheetAtSensorB());
    EXPECT_EQ(device_.SheetsInTray(), 2u);

    device_.SetCoverOpen(false);
    EXPECT_FALSE(device_.SheetAtSensorB());
    ASSERT_EQ(WritePairs(device_, {protocol::kRegisterControl, 0x01, 0x0F, 0xFF}),
              UsbTransferResult::Completed);
    EXPECT_EQ(device_.SheetsInTray(), 1u);
    EXPECT_EQ(ReadLines(1), Line(22, 0));
}
