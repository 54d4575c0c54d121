// The register values a scan needs, computed from the scan's figures, the applied mode's
// sensor figures and the shadow of the main registers: pixel format, pixel window and lines,
// line period against the USB data rate, buffer fill level, feeder watchdog code, and the
// sheet length and page end the reader watches. Each function reads and sets the shadow only
// (values set are marked for the next batch write); the caller sends them. A function that
// answers LLD_INVALID_PARAMETER has changed nothing. The scan start and the readers call them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/ControllerProtocol.h"
#include "LLDRegisterSet.h"
#include "LLDStatus.h"

namespace tovex::lld {

class LLDProfile;

// The main registers' shadow; LLDRegisters is one, and tests use a bare one.
using LLDMainRegisterImage = LLDRegisterSet<std::uint8_t, protocol::kMainRegisterCount>;

// The applied mode's first SensorDpi, SensorSpeed, SystemClock and MotorDpi values.
struct LLDSensorFigures {
    std::int32_t sensorDpi = 0;
    std::int32_t sensorSpeed = 0;
    std::int32_t systemClock = 0;  // MHz
    std::int32_t motorDpi = 0;

    static LLDSensorFigures FromProfile(const LLDProfile& profile);
};

// The scanner's paths as the line period and the buffer set-up tell them apart.
enum class LLDScanPath : std::uint8_t { Flatbed = 1, Feeder = 2, DuplexFeeder = 64 };

// --- Figures derived from the shadow ---
// P: 8, 18 or 16 for register 0x06 bits 5-7 of 2, 6 or 7, else 12.
unsigned PixelClockDivisor(const LLDMainRegisterImage& registers);
// Q: P while register 0x09 is below 64, else 0x09 / 64 + 1.
unsigned LineDivisor(const LLDMainRegisterImage& registers);
// T: registers 0x38-0x39.
unsigned LinePeriod(const LLDMainRegisterImage& registers);
// m for scan tables, 2^(0x60 bits 5-7); q, 2^(0x1C bits 0-2); g, 2^(0x9D bits 1-3).
unsigned ScanStepFactor(const LLDMainRegisterImage& registers);
unsigned LineTimeFactor(const LLDMainRegisterImage& registers);
unsigned MotorGroupSize(const LLDMainRegisterImage& registers);

// --- Pixel format ---
// Register 0x04 for 1, 8, 16, 24 or 48 bits (other bits of 0x04 kept) and 0x20 = 3.
LLDStatus SetPixelFormat(LLDMainRegisterImage& registers, unsigned bitsPerPixel);

// --- Pixel window and lines ---
struct LLDPixelWindowRequest {
    std::uint32_t xResolution = 0;  // R, dpi
    std::uint32_t xStart = 0;       // s, pixels at R
    std::uint32_t pixels = 0;       // l, pixels per line at R
    std::uint32_t lines = 0;        // n
    bool feeder = false;            // scan-state flag 2
    // No stop handled yet, not raw mode, lamp marked warm: the flatbed counts from the right.
    bool normalCase = true;
    bool rawMode = false;  // scan flag 0x200: feed steps 1
    // Grey on two channels (8 or 16 bits at 600 or 400 dpi) counts the flatbed window in pixel
    // clocks, half its pixels: the window's start W + s - l, its end W + s, with W half the
    // glass, s the left offset in pixels and l the width in clocks.
    bool halfWindow = false;
    std::int32_t feedLoadStep = 0;  // first FeedLoadStep value
};
// Sets 0x30-0x31 (start pixel S), 0x32-0x33 (end pixel E), 0x2C-0x2D (resolution setting M),
// 0x25-0x27 (lines) and, except for a feeder scan that is not raw, the feed steps 0x3D-0x3F.
// 151 for a zero resolution or sensor figure, a flatbed area beyond the window, or a value
// that does not fit its registers.
LLDStatus SetPixelWindow(LLDMainRegisterImage& registers, const LLDPixelWindowRequest& request,
                         const LLDSensorFigures& figures);

// --- Line period against the USB data rate ---
struct LLDLinePeriodRequest {
    std::uint32_t bytesPerLine = 0;
    unsigned bitsPerPixel = 0;
    std::uint32_t xResolution = 0;
    bool flatbed = true;  // scan-state flag 1
    LLDScanPath path = LLDScanPath::Flatbed;
    bool highSpeed = true;
    bool businessCard = false;
    std::int32_t dataRateFull = 0;  // DataRate values 1 and 2
    std::int32_t dataRateHigh = 0;
    std::int32_t sixthDummyFactor = 0;
};
// The period the data rate needs, e = (Sc x 1024 / P) x bytes per line / rate.
// With 0x01 bit 7 clear: the dummy-line factor into 0x1E bits 0-3; with it set: 0x38-0x39 = e
// when the period is shorter. 151 for a zero rate or clock, a zero period that would divide,
// or an e beyond 16 bits where it must be written.
LLDStatus SetLinePeriodForDataRate(LLDMainRegisterImage& registers,
                                   const LLDLinePeriodRequest& request,
                                   const LLDSensorFigures& figures);

// --- Buffer fill level ---
// Registers 0x35-0x37 = (B / 2 / (2 if twoSided else 6) x lineCount + z) / 4, z = 0 in
// two-segment mode (0x06 bits 5-7 = 2), else 16 x segmentLength - 4. 151 when it does not
// fit 24 bits.
LLDStatus SetBufferFillLevel(LLDMainRegisterImage& registers, std::uint32_t bytesPerLine,
                             bool twoSided, std::uint32_t lineCount, std::uint32_t segmentLength);

// --- Feeder watchdog ---
// The code for the first WatchDogTime value (taken at most 7): 1, 2, 4, 6, 4, 5, 6, 7.
unsigned WatchdogCode(std::int32_t watchDogTime);
// Watchdog on: 0x1E bits 4-7 = code, 0x1C bit 3 = (value >= 4), 0x01 bit 6 set; off: 0x01
// bit 6 cleared. The Part's "written" registers: the caller sends them at once.
void SetFeederWatchdog(LLDMainRegisterImage& registers, bool on, std::int32_t watchDogTime);

// --- Sheet length and end of sheet ---
struct LLDSheetLengthRequest {
    std::uint8_t trailingEdge = 0;  // register 0xBF
    std::uint32_t lineCount = 0;    // c, the word at 0x1100000
    std::uint16_t postFeed = 0;     // h, registers 0x92-0x93
    bool twoSided = false;
    bool continuousFeeding = false;
    bool businessCard = false;
    std::uint32_t xResolution = 0;
    std::int32_t cardLengthInches = 0;  // second MinADFScannedLengthmm value
};
struct LLDSheetLength {
    // 0: end not seen yet; 1: length known; 2: a business card too long (status 103).
    int result = 0;
    std::uint32_t lines = 0;  // X, valid when result is not 0
};
// Without the trailing edge (0xBF bits 0-5 clear) the result is 0. A count beyond what 32
// bits hold, or a length that the subtraction would take below zero, ends at 0 lines.
LLDSheetLength ComputeSheetLength(const LLDSheetLengthRequest& request);

// The page end: true (status 112) once a known length is reached by the lines read.
bool SheetEndReached(bool lengthKnown, std::uint32_t sheetLines, std::uint32_t linesRead);

}  // namespace tovex::lld

namespace tovex::lld {

// A profile motor table: gamma, minimum, default and maximum speed (FBMotor<n>/ADFMotor<n>).
struct LLDMotorTableValues {
    std::int32_t gamma = 0;
    std::int32_t minimumSpeed = 0;
    std::int32_t defaultSpeed = 0;
    std::int32_t maximumSpeed = 0;
};

// --- Scan motor tables (with acceleration) ---
struct LLDScanMotorRequest {
    std::uint32_t xResolution = 0;
    std::uint32_t yResolution = 0;
    bool highSpeed = true;
    bool doubleSpeed = false;  // the engine's double-speed flag
    bool flatbed = true;
    bool stopHandled = false;
    // AutoCalculateMaxPPS 1: the flatbed's maximum speed follows the window length Lw
    // (units) at UnitDpi.
    bool autoCalculateMaxSpeed = false;
    std::int32_t windowLength = 0;
    std::int32_t unitDpi = 0;
    LLDMotorTableValues scanTable;  // FBMotor1 or ADFMotor1
    std::int32_t scanDecelerationStep = 0;
    std::uint16_t deviceRelease = 0;
};
struct LLDScanMotorTables {
    std::vector<std::uint16_t> table1;  // N = 255 x g values, motor table 1
    std::vector<std::uint16_t> table2;  // the same, when 0x02 bit 6 is clear; else empty
    std::vector<std::uint16_t> table3;  // the first N / g values, motor table 3
    // The scan table's maximum speed as AutoCalculateMaxPPS left it (the engine keeps it).
    std::int32_t maximumSpeed = 0;
};
// Registers 0x21, 0x69, 0x63-0x65, 0x24 and 0x60-0x62 (bits 5-7 of 0x60 and 0x63 kept),
// 0x02 bits 3-4, and at 2400 dpi or more at full speed 0x1C bits 0-2 and 0x38-0x39; the
// tables for the caller to write. 151 for a zero line period, motor figure, clock or Y
// resolution, or a scan table the slope cannot be built from.
LLDStatus ComputeScanMotorTables(LLDMainRegisterImage& registers,
                                 const LLDScanMotorRequest& request,
                                 const LLDSensorFigures& figures, LLDScanMotorTables& tables);

// --- Constant-speed scan table ---
// 255 entries of v = T x Y / (m x Md) x P / Q as motor table 1; 0x21 = 1, 0x69 = 1, the
// 21-bit value of 0x63-0x65 = 0 (the step type in 0x63 bits 5-7 stays), 0x02 bits 3-5
// cleared and bit 6 set, 0x1E bits 0-3 cleared, 0x08 bit 5 set with a custom phase table.
// 151 for a zero line period, Y resolution or motor figure, or a v beyond 16 bits.
LLDStatus ComputeConstantSpeedTable(LLDMainRegisterImage& registers, std::uint32_t yResolution,
                                    bool customPhaseTable, const LLDSensorFigures& figures,
                                    std::vector<std::uint16_t>& table1);

// --- Fast return after the scan ---
// The move table's slope (N = 255 x g) at its default speed as motor table 4; 0x6A = a / g
// (at least 1); 0x02 bit 4 set. 151 for a table the slope cannot be built from.
LLDStatus ComputeFastReturnTable(LLDMainRegisterImage& registers,
                                 const LLDMotorTableValues& moveTable,
                                 const LLDSensorFigures& figures,
                                 std::vector<std::uint16_t>& table4);

}  // namespace tovex::lld
