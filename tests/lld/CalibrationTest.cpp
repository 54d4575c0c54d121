// Calibration on the engine against the simulated scanner: DoCalibration's sources and levels,
// the edges found on the reference sheet, the shading table in the scanner's memory and in the
// shading file of its slot, GetCalibrationStatus with the stored shading, faulty shading files
// and profile values, and pages scanned after a calibration.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "ChartPages.h"
#include "EngineTestBench.h"
#include "SheetImage.h"
#include "engine/LLDShading.h"
#include "support/ParameterNames.h"

namespace tovex::test {
namespace {

using Replacements = std::vector<std::pair<std::string, std::string>>;

class CalibrationTest : public EngineTestBench {
protected:
    // The built-in profile with calibration on, no lamp warm-up, and `changes` (regular
    // expressions) applied.
    static std::string ProfileText(const Replacements& changes = {}) {
        std::string text(lld::BuiltInProfileText());
        for (const auto& [from, to] : Replacements{{"WarmUpSwitch=1", "WarmUpSwitch=0"},
                                                   {"ContinueScan=1", "ContinueScan=0"}})
            text.replace(text.find(from), from.size(), to);
        for (const auto& [from, to] : changes)
            text = std::regex_replace(text, std::regex(from), to);
        return text;
    }
    void Ready(const Replacements& changes = {}) {
        Engine().Profile().LoadText(ProfileText(changes));
        Engine().Profile().ApplyInit();
        ASSERT_EQ(Engine().InitializeScannerCore(), 1);
    }
    static std::filesystem::path ShadingFile(const std::string& name) {
        return TemporaryMachine::MachineFolder(lld::CLLDScanner::ShadingFolder()) / name;
    }
    // Writes of a whole shading image to the front buffer (the mailbox's own writes are short
    // or not block-aligned).
    std::size_t FrontTableWrites() {
        std::size_t writes = 0;
        for (const sim::Transfer& transfer : Device().Traffic()) {
            if (!transfer.IsControlOut(protocol::kRequestSetUpMemoryTransfer) ||
                transfer.index != protocol::kMemoryTransferWrite || transfer.data.size() < 8)
                continue;
            const std::uint32_t address = base::ReadLittle32(transfer.data, 0);
            const std::uint32_t length = base::ReadLittle32(transfer.data, 4);
            if (address >= protocol::kFrontShadingBuffer &&
                address < protocol::kBackShadingBuffer &&
                (address - protocol::kFrontShadingBuffer) % lld::kShadingBlockBytes == 0 &&
                length >= lld::kShadingBlockBytes)
                ++writes;
        }
        return writes;
    }
    // Whether a register request set the motor phase outputs 0x70-0x7C to 0.
    bool MotorOutputsIdled() {
        for (const std::vector<std::uint8_t>& pairs : RegisterRequests()) {
            unsigned zeros = 0;
            for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
                zeros += pairs[i] >= 0x70 && pairs[i] <= 0x7C && pairs[i + 1] == 0 ? 1 : 0;
            if (zeros == 13)
                return true;
        }
        return false;
    }
    Bytes ReadFlatbedPage(std::uint32_t lineBytes, std::uint32_t lines) {
        Bytes page(std::size_t{lineBytes} * lines);
        EXPECT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
        EXPECT_EQ(Engine().ReadScan(page.data(), static_cast<std::uint32_t>(page.size())), 1);
        EXPECT_EQ(Engine().StopScanCore(), 1);
        return page;
    }
};

// --- DoCalibration ---

TEST_F(CalibrationTest, FeederSourcesAreRefusedWithoutATransfer) {
    Ready();
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 24, 300, 1200, 1200)), 1);
    for (std::uint8_t source : {1, 2, 3}) {
        Device().ClearTraffic();
        EXPECT_EQ(Engine().DoCalibrationCore(source, 3), 0) << int(source);
        EXPECT_EQ(Engine().Status(), lld::LLD_CALIBRATION_SOURCE_REFUSED);
        EXPECT_TRUE(TrafficBesidesKeyPolls().empty()) << int(source);
    }
}

// A flatbed calibration: the edges, the front end's record, the table in the scanner's memory
// and the shading file of the slot; the carriage back at the lock position.
TEST_F(CalibrationTest, FlatbedCalibrationWritesTheTableAndTheFile) {
    Ready();
    // Colour at 300 dpi takes the 600-dpi mode (sensor speed 2): slot 2.
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 24, 300, 1200, 1200)), 1);
    std::filesystem::remove(ShadingFile("VKX5150b3.shd"));
    Device().ClearTraffic();
    ASSERT_EQ(Engine().DoCalibrationCore(0, 3), 1) << int(Engine().Status());
    const lld::LLDCalibrationState& state = Engine().Calibration();
    // The sheet's dark mark begins 300 units past the lock position, its side band at sensor
    // column 10400 (and StartEdge value 2 added).
    EXPECT_EQ(state.leadingEdge, 300);
    EXPECT_EQ(state.sideEdge, 10400 + 80);
    EXPECT_EQ(state.slot, 2);
    EXPECT_EQ(Engine().AGData().values[6], 30310);
    EXPECT_EQ(Engine().AGData().values[5], 4096);
    EXPECT_GE(Engine().AGData().values[7], 4096);
    EXPECT_EQ(FrontTableWrites(), 1u);
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 4);
    EXPECT_TRUE(Device().LampOn());

    // The table: 5400 pixels, three {dark, gain} pairs each; dark below white, gains above 1.0.
    const std::vector<std::uint16_t>& table = state.table;
    ASSERT_EQ(table.size(), 5400u * 6);
    for (std::size_t i = 0; i < table.size(); i += 2) {
        ASSERT_LT(table[i], 0x0500u) << i;
        ASSERT_GT(table[i + 1], 0x2000u) << i;
    }
    // The memory image: data from block (offset / 42), 12 values into the first block, 252
    // values and 8 gap bytes per block.
    const std::uint32_t address =
        protocol::kFrontShadingBuffer + state.imageMemoryOffset / 42 * lld::kShadingBlockBytes;
    const std::vector<std::uint8_t> image = Device().ReadMemory(address, 3 * 512);
    auto value = [&](std::size_t block, std::size_t slot) {
        return base::ReadLittle16(image, block * 512 + 2 * slot);
    };
    for (std::size_t slot = 0; slot < 12; ++slot)
        EXPECT_EQ(value(0, slot), 0) << slot;
    EXPECT_EQ(value(0, 12), table[0]);
    EXPECT_EQ(value(0, 251), table[239]);
    for (std::size_t gap = 504; gap < 512; ++gap)
        EXPECT_EQ(image[gap], 0) << gap;
    EXPECT_EQ(value(1, 0), table[240]);
    EXPECT_EQ(value(2, 0), table[240 + 252]);

    // The file: the header and the table as computed.
    const std::filesystem::path file = ShadingFile("VKX5150b3.shd");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 20u + 5400 * 12);
    std::ifstream in(file, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto stored = lld::LLDShadingFile::Read(bytes, table.size());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->leadingEdge, 300);
    EXPECT_EQ(stored->imageMemoryOffset, state.imageMemoryOffset);
    EXPECT_TRUE(stored->table == table);
    // The front end holds the codes found: gains in registers 2-4, offsets in 5-7.
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(stored->gains[k], state.afeGains[k]);
        EXPECT_EQ(Device().AfeRegister(2 + k), state.afeGains[k]);
        EXPECT_EQ(Device().AfeRegister(5 + k), state.afeOffsets[k]);
    }
}

// Calibration switched off in the profile: shading off, success, nothing measured.
TEST_F(CalibrationTest, SwitchedOffCalibrationTurnsShadingOff) {
    Ready({{"CalibrationSwitch=1", "CalibrationSwitch=0"}});
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 24, 300, 1200, 1200)), 1);
    ASSERT_TRUE(Engine().Registers().SetAndWrite(0x01, Engine().Registers().Shadow(0x01) | 0x20));
    Device().ClearTraffic();
    EXPECT_EQ(Engine().DoCalibrationCore(0, 3), 1);
    EXPECT_EQ(Device().MainRegister(0x01) & 0x20, 0);
    EXPECT_EQ(FrontTableWrites(), 0u);
    EXPECT_TRUE(Engine().Calibration().table.empty());
}

struct LevelCase {
    const char* title;
    std::uint8_t source;
    std::uint8_t level;
    std::size_t calibrations;
    std::uint32_t resolutionAfter;
};
void PrintTo(const LevelCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}
class CalibrationLevels : public CalibrationTest,
                          public ::testing::WithParamInterface<LevelCase> {};

// Levels below 3 calibrate three times, for 600, 1200 and 2400 dpi flatbed colour (the last
// block stays in force); level 3 calibrates once for the parameters set.
TEST_P(CalibrationLevels, CalibrateAsOftenAsTheLevelSays) {
    const LevelCase& c = GetParam();
    Ready();
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 24, 300, 1200, 1200)), 1);
    Device().ClearTraffic();
    ASSERT_EQ(Engine().DoCalibrationCore(c.source, c.level), 1) << int(Engine().Status());
    EXPECT_EQ(FrontTableWrites(), c.calibrations);
    ASSERT_TRUE(Engine().ScanRoad().block);
    EXPECT_EQ(Engine().ScanRoad().block->xResolution, c.resolutionAfter);
    EXPECT_EQ(Engine().Calibration().runKind, c.calibrations == 3 ? 2 : 3);
}

INSTANTIATE_TEST_SUITE_P(Levels, CalibrationLevels,
                         ::testing::Values(LevelCase{"FlatbedLevel1", 0, 1, 3, 2400},
                                           LevelCase{"FlatbedLevel3", 0, 3, 1, 300},
                                           LevelCase{"FeederSourceLevel3", 4, 3, 1, 300}),
                         TitleName());

// The edge search with other thresholds and the old sheet style finds the same edge; a
// threshold that finds nothing, or a sheet taken out, fails with 179 and idles the motor.
struct EdgeCase {
    const char* title;
    Replacements changes;
    bool targetPresent;
    bool found;
};
void PrintTo(const EdgeCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}
class EdgeSearch : public CalibrationTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeSearch, FindsTheSheetOrFails) {
    const EdgeCase& c = GetParam();
    Ready(c.changes);
    Device().SetCalibrationTargetPresent(c.targetPresent);
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 24, 300, 1200, 1200)), 1);
    Device().ClearTraffic();
    const int result = Engine().DoCalibrationCore(0, 3);
    if (c.found) {
        ASSERT_EQ(result, 1) << int(Engine().Status());
        EXPECT_EQ(Engine().Calibration().leadingEdge, 300);
        EXPECT_FALSE(MotorOutputsIdled());
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Engine().Status(), lld::LLD_CARRIAGE_HOME_FAILED);
        EXPECT_TRUE(MotorOutputsIdled());
        EXPECT_EQ(FrontTableWrites(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, EdgeSearch,
    ::testing::Values(
        EdgeCase{"BuiltInThresholds", {}, true, true},
        EdgeCase{"FirstThresholdFindsNothing",
                 {{"FindEdgeThreshold=.*", "FindEdgeThreshold=250,55"}},
                 true,
                 true},
        EdgeCase{"OldSheetStyle", {{"WhiteSheetStyle=1", "WhiteSheetStyle=0"}}, true, true},
        EdgeCase{
            "NoThresholdFinds", {{"FindEdgeThreshold=.*", "FindEdgeThreshold=250"}}, true, false},
        EdgeCase{"TargetRemoved", {}, false, false},
        EdgeCase{"ShortSheetLength", {{"WhiteSheetLength=450", "WhiteSheetLength=8"}}, true, false},
        EdgeCase{
            "LongSheetLength", {{"WhiteSheetLength=450", "WhiteSheetLength=2000"}}, true, true}),
    TitleName());

// Profile values that would divide by zero fail the calibration with a status.
TEST_F(CalibrationTest, ZeroDivisorsFailWithAStatus) {
    for (const char* key : {"SensorSpeed=1", "MotorDpi=600", "UnitDpi=1200"}) {
        Ready();
        ASSERT_EQ(Engine().SetScanParameter(Param(0, 24, 300, 1200, 1200)), 1);
        const std::string name = std::string(key).substr(0, std::string(key).find('='));
        Engine().Profile().LoadText(ProfileText({{key, name + "=0"}}));
        Engine().Profile().ApplyInit();
        EXPECT_EQ(Engine().DoCalibrationCore(0, 3), 0) << key;
        EXPECT_EQ(Engine().Status(), lld::LLD_INVALID_PARAMETER) << key;
    }
}

// With no dark lines the dark fields are 0 and no lamp-off measurement is made.
TEST_F(CalibrationTest, ZeroDarkLinesGiveZeroDarkFields) {
    Ready({{"(DarkShadingx=[-0-9a-f]+,[-0-9a-f]+,[-0-9a-f]+,)50", "$010"}});
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 24, 300, 1200, 1200)), 1);
    ASSERT_EQ(Engine().DoCalibrationCore(0, 3), 1) << int(Engine().Status());
    const std::vector<std::uint16_t>& table = Engine().Calibration().table;
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 0; i < table.size(); i += 2) {
        ASSERT_EQ(table[i], 0u) << i;
        ASSERT_NE(table[i + 1], 0u) << i;
    }
}

// With SaveRawData each measurement is dumped into the current folder, named by what it is,
// its resolution and its size.
TEST_F(CalibrationTest, RawDataIsDumpedWhenAskedFor) {
    // A folder of this test's own machine: an earlier test's current folder may be gone.
    TemporaryMachine::MachineFolder("C:\\work");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
    Ready({{"SaveRawData=0", "SaveRawData=1"}});
    ASSERT_EQ(Engine().SetScanParameter(Param(0, 24, 300, 1200, 1200)), 1);
    ASSERT_EQ(Engine().DoCalibrationCore(0, 3), 1);
    char current[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, current), 0u);
    const std::filesystem::path folder = TemporaryMachine::MachineFolder(current);
    const std::pair<const char*, std::uintmax_t> dumps[] = {
        {"FindEdge600--5400x225x1x8bits.raw", 5400 * 225},
        {"FindEdgeBW0600--5400x225x1x8bits.raw", 5400 * 225},
        {"afe1line600--5400x1x3x16bits.raw", 5400 * 6},
        {"afe1lineW600--5400x1x3x16bits.raw", 5400 * 6},
        {"darkshading-80Lines600--5400x80x3x16bits.raw", 5400 * 6 * 80},
        {"whiteshading-80Lines600--5400x80x3x16bits.raw", 5400 * 6 * 80}};
    for (const auto& [name, size] : dumps) {
        const std::filesystem::path file = folder / name;
        ASSERT_TRUE(std::filesystem::exists(file)) << name;
        EXPECT_EQ(std::filesystem::file_size(file), size) << name;
        std::filesystem::remove(file);
    }
}

// --- GetCalibrationStatus and the stored shading ---

struct StatusCase {
    const char* title;
    bool lampFailed;
    bool calibrateFirst;  // writes the slot's file
    std::uint8_t useStoredShading;
    std::uint8_t answer;
    bool storedLoaded;
};
void PrintTo(const StatusCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}
class CalibrationStatus : public CalibrationTest,
                          public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CalibrationStatus, AnswersAndLoadsTheStoredShading) {
    const StatusCase& c = GetParam();
    Ready();
    lld::LLDScanParam param = Param(0, 24, 300, 1200, 1200);
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    std::filesystem::remove(ShadingFile("VKX5150b3.shd"));
    std::vector<std::uint16_t> calibrated;
    if (c.calibrateFirst) {
        ASSERT_EQ(Engine().DoCalibrationCore(0, 3), 1);
        calibrated = Engine().Calibration().table;
    }
    param.useStoredShading = c.useStoredShading;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    Device().SetLampFailed(c.lampFailed);
    Device().ClearTraffic();
    std::uint8_t answer = 0xEE;
    ASSERT_EQ(Engine().CalibrationStatusCore(answer), 1);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Engine().Calibration().storedShading, c.storedLoaded);
    EXPECT_EQ(Engine().Calibration().stageMask, c.storedLoaded ? 2 : 15);
    EXPECT_EQ(FrontTableWrites(), c.storedLoaded ? 1u : 0u);
    if (c.storedLoaded) {
        EXPECT_TRUE(Engine().Calibration().table == calibrated);
        // The edge stage ran: the road's leading edge stays where the sheet is.
        EXPECT_EQ(Engine().Calibration().leadingEdge, 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CalibrationStatus,
                         ::testing::Values(StatusCase{"LampFailed", true, true, 1, 2, false},
                                           StatusCase{"NoFile", false, false, 1, 2, false},
                                           StatusCase{"FileAndLampOn", false, true, 0, 0, false},
                                           StatusCase{"StoredShadingLoaded", false, true, 1, 0,
                                                      true}),
                         TitleName());

// With record byte 32 set the stored gains are scaled by the AG record's values 8-10 / 4096
// (at most 5.85) before they go to the front end's gain registers 2-4.
TEST_F(CalibrationTest, StoredGainsAreScaledByTheAgRecord) {
    Ready();
    lld::LLDScanParam param = Param(0, 24, 300, 1200, 1200);
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    ASSERT_EQ(Engine().DoCalibrationCore(0, 3), 1);
    const std::array<std::uint16_t, 3> stored = Engine().Calibration().afeGains;
    const std::uint16_t scale[3] = {4096, 8192, 40960};  // 1, 2 and 10 times
    for (unsigned k = 0; k < 3; ++k)
        Engine().AGData().values[7 + k] = scale[k];
    param.useStoredShading = 1;
    param.calibrationFlag = 1;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    std::uint8_t answer = 0xEE;
    ASSERT_EQ(Engine().CalibrationStatusCore(answer), 1);
    ASSERT_EQ(answer, lld::kCalibrated);
    for (unsigned k = 0; k < 3; ++k) {
        const double factor =
            std::min(lld::AfeGainFactor(stored[k]) * scale[k] / 4096.0, lld::kLargestAfeGain);
        EXPECT_EQ(Engine().Calibration().afeGains[k], lld::AfeGainCode(factor)) << k;
        EXPECT_EQ(Device().AfeRegister(2 + k), lld::AfeGainCode(factor)) << k;
    }
    EXPECT_EQ(Engine().Calibration().afeGains[2], 63);
}

// A shading file that is short, too long or unreadable counts as missing: shading off, and
// no part of a table goes to the scanner.
TEST_F(CalibrationTest, FaultyShadingFilesCountAsMissing) {
    Ready();
    lld::LLDScanParam param = Param(0, 24, 300, 1200, 1200);
    param.useStoredShading = 1;
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    const std::filesystem::path file = ShadingFile("VKX5150b3.shd");
    const std::size_t whole = 20 + 5400 * 12;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{19}, whole - 2, whole + 2, std::size_t{0xFFFFFFFF}}) {
        std::filesystem::remove_all(file);
        std::filesystem::create_directories(file.parent_path());
        if (size == 0xFFFFFFFF) {
            std::filesystem::create_directory(file);  // exists, but cannot be read
        } else {
            std::ofstream out(file, std::ios::binary);
            out << std::string(size, '\x11');
        }
        Device().ClearTraffic();
        std::uint8_t answer = 0xEE;
        ASSERT_EQ(Engine().CalibrationStatusCore(answer), 1) << size;
        EXPECT_EQ(answer, lld::kCalibrationNeeded) << size;
        EXPECT_FALSE(Engine().Calibration().storedShading) << size;
        EXPECT_EQ(FrontTableWrites(), 0u) << size;
        EXPECT_EQ(Device().MainRegister(0x01) & 0x20, 0) << size;
    }
    std::filesystem::remove_all(file);
}

// --- Pages after a calibration ---

// A calibrated flatbed page starts at the document's first row, as an uncalibrated one does.
TEST_F(CalibrationTest, CalibratedFlatbedPageStartsWhereTheUncalibratedOneDoes) {
    Ready();
    const lld::LLDScanParam param = Param(0, 24, 300, 1200, 480);
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    const std::uint32_t lineBytes = 300 * 3;
    const std::uint32_t lines = 120;
    const Bytes before = ReadFlatbedPage(lineBytes, lines);
    ASSERT_EQ(Engine().DoCalibrationCore(0, 3), 1) << int(Engine().Status());
    ASSERT_EQ(Engine().SetScanParameter(param), 1);
    const Bytes after = ReadFlatbedPage(lineBytes, lines);
    const sim::TestChart chart(1, sim::TestChart::Side::Front);
    const Bytes want = RenderExpected(chart, 24, 300, 300, 0, 0, 300, lines);
    EXPECT_TRUE(before == want) << FirstDifference(before, want, lineBytes);
    EXPECT_TRUE(after == want) << FirstDifference(after, want, lineBytes);
}

// A duplex page after a feeder calibration (the carriage parked, the feeder's edge search)
// still matches the chart on both sides.
TEST_F(CalibrationTest, CalibratedDuplexPageMatchesTheChart) {
    Ready();
    Device().LoadSheet(sim::Sheet::Chart(3, 1500, 1200));
    ASSERT_EQ(Engine().SetScanParameter(Param(3, 24, 150, 1200, 1200)), 1);
    ASSERT_EQ(Engine().DoCalibrationCore(4, 3), 1) << int(Engine().Status());
    // The feeder search: the middle of the mark's borders, less a quarter of the width.
    EXPECT_EQ(Engine().Calibration().leadingEdge, 300);
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    const std::uint32_t side = 150 * 3;
    Bytes front;
    Bytes back;
    Bytes frontLine(side);
    Bytes backLine(side);
    for (int guard = 0; guard < 1000 && Engine().Status() != lld::LLD_END_OF_SHEET; ++guard) {
        const int result = Engine().DuplexReadScan(frontLine.data(), side, backLine.data());
        ASSERT_NE(result, 0) << int(Engine().Status());
        if (result != 2)
            front.insert(front.end(), frontLine.begin(), frontLine.end());
        if (result != 3)
            back.insert(back.end(), backLine.begin(), backLine.end());
    }
    EXPECT_EQ(Engine().StopScanCore(), 1);
    const Bytes wantFront = RenderExpected(sim::TestChart(3, sim::TestChart::Side::Front), 24, 150,
                                           150, 0, 0, 150, 150);
    const Bytes wantBack =
        RenderExpected(sim::TestChart(3, sim::TestChart::Side::Back), 24, 150, 150, 0, 0, 150, 150);
    EXPECT_TRUE(front == wantFront) << FirstDifference(front, wantFront, side);
    EXPECT_TRUE(back == wantBack) << FirstDifference(back, wantBack, side);
}

// The byte counts of the image streams the host set up.
std::vector<std::uint32_t> ImageStreamSetUps(const std::vector<sim::Transfer>& traffic) {
    std::vector<std::uint32_t> sizes;
    for (const sim::Transfer& transfer : traffic) {
        if (transfer.IsControlOut(protocol::kRequestSetUpMemoryTransfer) &&
            transfer.index == protocol::kMemoryTransferRead && transfer.data.size() >= 8 &&
            base::ReadLittle32(transfer.data, 0) == protocol::kImageStream)
            sizes.push_back(base::ReadLittle32(transfer.data, 4));
    }
    return sizes;
}

// A two-sided calibration measures the back sensor itself: the dark and white measurements
// read both sides over twice the lines, the back half of the table has the back sensor's own
// dark values (the simulator's 0x0700 and up, the front's 0x0400 and up), and its gains follow the
// back reference's white (0xD000) and the back targets (WhiteShading values 8-10). A back too
// dark fails the run and keeps what was there.
TEST_F(CalibrationTest, TwoSidedCalibrationMeasuresTheBackSensor) {
    Ready();
    ASSERT_EQ(Engine().SetScanParameter(Param(3, 24, 150, 1200, 1200)), 1);
    Device().ClearTraffic();
    ASSERT_EQ(Engine().DoCalibrationCore(4, 3), 1) << int(Engine().Status());
    const std::vector<std::uint16_t>& table = Engine().Calibration().table;
    // Per pixel and side three {dark, gain} pairs.
    ASSERT_EQ(table.size() % 12, 0u);
    const std::size_t pixels = table.size() / 12;
    ASSERT_GT(pixels, 0u);
    const std::uint32_t unit = (Device().MainRegister(0x06) & 0x08) ? 0x4000 : 0x2000;
    // The back targets of the mode in force.
    std::uint32_t backTarget[3];
    for (std::size_t pair = 0; pair < 3; ++pair)
        backTarget[pair] =
            static_cast<std::uint32_t>(Engine().Profile().Value("WhiteShading", 7 + pair));
    for (std::size_t p = 0; p < pixels; ++p) {
        for (std::size_t pair = 0; pair < 3; ++pair) {
            const std::size_t front = (p * 3 + pair) * 2;
            const std::size_t back = ((pixels + p) * 3 + pair) * 2;
            ASSERT_LT(table[front], 0x0500u) << p;
            ASSERT_GE(table[back], 0x0600u) << p;
            ASSERT_LT(table[back], 0x0800u) << p;
            ASSERT_EQ(table[back + 1],
                      lld::ShadingGain(backTarget[pair], unit, 0xD000 - table[back]))
                << p << "/" << pair;
        }
    }
    // The dark and the white measurements: 80 lines (DarkShading and WhiteShading value 4)
    // twice over, each line 48-bit pixels of both sides.
    const std::vector<std::uint32_t> setUps = ImageStreamSetUps(Device().Traffic());
    const auto twoSided = static_cast<std::uint32_t>(2 * 80 * 2 * pixels * 6);
    EXPECT_EQ(std::count(setUps.begin(), setUps.end(), twoSided), 2)
        << ::testing::PrintToString(setUps);

    // With the back sensor's lamp dark the white measurement of the back fails the run with
    // the lamp's status: no shading file is written and the table of the run before stays.
    const std::vector<std::uint16_t> before = table;
    const std::string written = Engine().Calibration().lastFileWritten;
    const std::filesystem::path file = ShadingFile(written.substr(written.rfind('\\') + 1));
    ASSERT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
    Device().SetUpperLampFailed(true);
    EXPECT_EQ(Engine().DoCalibrationCore(4, 3), 0);
    EXPECT_EQ(Engine().Status(), lld::LLD_LAMP_LEVEL_OUT_OF_RANGE);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(Engine().Calibration().table == before);
}

// A sheet in the carrier after a measurement that applies the caller's mode section again
// (the calibration's edge stage, or a lamp measurement, restore the block and its mode): the
// carrier's path and lamp are still set at the start and the page is the chart.
struct CarrierAfterCase {
    const char* title;
    bool calibrate;  // else a lamp measurement
};
void PrintTo(const CarrierAfterCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}
class CarrierAfterAMeasurement : public CalibrationTest,
                                 public ::testing::WithParamInterface<CarrierAfterCase> {};

TEST_P(CarrierAfterAMeasurement, KeepsTheCarrierPath) {
    const CarrierAfterCase& c = GetParam();
    Ready();
    Device().LoadSheet(sim::Sheet::Chart(21, 4200, 3000));
    const unsigned dpi = 150;
    ASSERT_EQ(Engine().SetScanParameter(Param(4, 24, dpi, 1200, 2400)), 1);
    if (c.calibrate) {
        ASSERT_EQ(Engine().DoCalibrationCore(4, 3), 1) << int(Engine().Status());
    } else {
        ASSERT_TRUE(Engine().MeasureLamp(false)) << int(Engine().Status());
    }
    // The feeder mode section's 0x6C has bit 1 set: the carrier's path must lie over it.
    ASSERT_EQ(Engine().StartScanCore(false), 1) << int(Engine().Status());
    EXPECT_EQ(Device().MainRegister(protocol::kRegisterFeedPath) & 0x02, 0);
    EXPECT_NE(Device().MainRegister(protocol::kRegisterMotorSelect) & 0x04, 0);
    const std::uint32_t side = dpi * 3;
    const std::uint32_t lines = 3000 * dpi / 1200;
    Bytes page;
    Bytes chunk(std::size_t{side} * 20);
    for (int guard = 0; guard < 100 && Engine().Status() != lld::LLD_END_OF_SHEET; ++guard) {
        const std::uint32_t before = Engine().ScanRoad().linesHanded;
        ASSERT_EQ(Engine().ReadScan(chunk.data(), static_cast<std::uint32_t>(chunk.size())), 1)
            << int(Engine().Status());
        const std::uint32_t got = Engine().ScanRoad().linesHanded - before;
        page.insert(page.end(), chunk.begin(), chunk.begin() + std::size_t{got} * side);
    }
    EXPECT_EQ(Engine().Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Engine().StopScanCore(), 1);
    const Bytes want = RenderExpected(sim::TestChart(21, sim::TestChart::Side::Front), 24, dpi, dpi,
                                      0, 0, dpi, lines);
    EXPECT_TRUE(page == want) << FirstDifference(page, want, side);
}

INSTANTIATE_TEST_SUITE_P(Measurements, CarrierAfterAMeasurement,
                         ::testing::Values(CarrierAfterCase{"Calibration", true},
                                           CarrierAfterCase{"LampMeasurement", false}),
                         TitleName());

}  // namespace
}  // namespace tovex::test
