// Calibration and shading on the engine: DoCalibration and GetCalibrationStatus, the
// calibration run with its stages (the white sheet's edge, the front end's offsets and gains,
// dark shading with the lamp off, white shading with it on), the shading table written into
// the scanner's memory, the shading files in the user's temporary folder and their loading.
// Every measurement is an ordinary scan of the scan road (start, read, stop) made while the
// calibrating flag is set: it starts where the carriage stands, is not turned round and does
// not send the carriage back.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/CheckedArithmetic.h"
#include "engine/CLLDScanner.h"
#include "engine/LLDShading.h"

namespace tovex::lld {

namespace {

// A measurement larger than this is refused (profile line counts are not trusted).
constexpr std::uint64_t kLargestMeasurement = 64ull << 20;
// The offset search halves a span of at most 512 codes, and nine halvings bring 512 down to 1. A
// channel still outside the tolerance after the last round keeps its last midpoint, and the run
// goes on.
constexpr int kAfeRounds = 9;
constexpr std::uint16_t kAfeOffsetTop = 512;
constexpr std::uint16_t kAfeOffsetMiddle = 256;
constexpr DWORD kParkMotorWait = 5000;
constexpr DWORD kParkSettle = 100;

// Used on UnitDpi, MotorDpi and the edge resolution, which the stages divide by or scan at. It is
// tested before the first division, so a zero or negative profile value ends as an invalid
// parameter and not as a division by zero.
bool ValidDivisor(std::int32_t value) {
    return value > 0;
}

}  // namespace

// The result ends in a backslash, so a file name can be appended directly. An empty string means
// that the system gave no path or one too long for the buffer; GetTempPathA then returns 0 or the
// size it needs.
std::string CLLDScanner::ShadingFolder() {
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::string path(folder, length);
    if (path.back() != '\\')
        path += '\\';
    return path;
}

// --- Exports ---

int CLLDScanner::DoCalibrationCore(std::uint8_t source, std::uint8_t level) {
    calibration_.runKind = 3;
    // Refused before callerSource is assigned, so the source of an earlier run stays in force.
    if (source >= 1 && source <= 3)
        return Fail(LLD_CALIBRATION_SOURCE_REFUSED);
    calibration_.callerSource = source;
    // From level 3 up, one run is made for the block already set and with the stage mask that is
    // in force, which CalibrationStatusCore may have narrowed to the edge. Lower levels reset the
    // mask and calibrate three resolutions.
    if (level >= 3)
        return Calibrate();
    calibration_.runKind = 2;
    calibration_.storedShading = false;
    calibration_.stageMask = LLDCalibrationState::kAllStages;
    int result = 0;
    // Each pass sets its own scan parameters, and ShadingLayoutFor then picks the slot from that
    // resolution. The first failure ends the loop, so files already written for lower resolutions
    // stay. SetScanParameter replaces the block, so the caller's earlier scan parameters do not
    // come back.
    for (std::uint16_t dpi : {std::uint16_t{600}, std::uint16_t{1200}, std::uint16_t{2400}}) {
        LLDScanParam param;
        param.xResolution = dpi;
        param.yResolution = dpi;
        // Numbers 2 and 3 of the window give the width and length, so the key needs at least four
        // entries. They are clamped to 16 bits, so 70000 becomes 65535 instead of wrapping to
        // 4464. With a shorter key the defaults of LLDScanParam stay.
        if (const ProfileKey* window = profile_.FindKey("Reflection", "Window");
            window && window->Count() >= 4) {
            param.width = static_cast<std::uint16_t>(std::clamp(window->Number(2), 0, 0xFFFF));
            param.length = static_cast<std::uint16_t>(std::clamp(window->Number(3), 0, 0xFFFF));
        }
        param.scanMode = 4;
        param.bitsPerPixel = 24;
        if (SetScanParameter(param) != 1)
            return 0;
        result = Calibrate();
        if (result != 1)
            return result;
    }
    return result;
}

// A return of 1 says that the question was answered, not that the scanner is calibrated: that is
// in answer. With the lamp on, a file in place and stored shading wanted, the call also loads the
// file and, for a flatbed block, runs the edge stage.
int CLLDScanner::CalibrationStatusCore(std::uint8_t& answer) {
    std::uint8_t status = 0;
    if (!registers_->Read(protocol::kRegisterStatus, &status)) {
        // The answer is set on this path too, so a caller that looks past the return value still
        // sees that calibration is needed.
        answer = kCalibrationNeeded;
        return Fail(LLD_REGISTER_READ_FAILED);
    }
    bool fileExists = false;
    if (road_.block) {
        // ShadingLayoutFor sets calibration_.slot as a side effect, so the slot has to be tested
        // after the call. A slot of -1 means that this source and resolution have no shading file.
        if (const auto layout = ShadingLayoutFor(*road_.block); layout && calibration_.slot >= 0) {
            const std::string name =
                ShadingFileName(calibration_.slot, layout->colour, layout->carrier);
            fileExists = !name.empty() && GetFileAttributesA((ShadingFolder() + name).c_str()) !=
                                              INVALID_FILE_ATTRIBUTES;
        }
    }
    // Set back before any of the returns below, so that a calibration that follows a missing file
    // runs every stage and not just the edge left over from an earlier status call.
    calibration_.storedShading = false;
    calibration_.stageMask = LLDCalibrationState::kAllStages;
    const bool lampOn = (status & protocol::kStatusLampOnBit) != 0;
    answer = lampOn && fileExists ? kCalibrated : kCalibrationNeeded;
    status_ = FB_NO_ERROR;
    // Past this point road_.block is set, because fileExists can become true only with a block.
    // The dereference further down relies on that.
    if (answer != kCalibrated || !road_.useStoredShading)
        return 1;
    if (LoadShadingFile(road_.scaleStoredGains) != 1) {
        // Anything but a whole file of the slot's size counts as no file.
        answer = kCalibrationNeeded;
        return 1;
    }
    // With shading taken from the file, Calibrate measures the edge and skips dark and white; the
    // front end stage is replaced by writing the loaded codes. storedShading also makes
    // FindEdgeStage place the carriage at the edge itself and not ahead of it.
    calibration_.storedShading = true;
    calibration_.stageMask = LLDCalibrationState::kEdgeStage;
    // Sources other than the flatbed keep the edges that came with the file; for the flatbed the
    // edge stage replaces them with fresh ones.
    if (!road_.block->flatbed)
        return 1;
    return Calibrate();
}

// --- The run ---

int CLLDScanner::FailCalibration(std::uint8_t status) {
    calibrating_ = false;
    return Fail(status);
}

// Besides returning the layout, this sets calibration_.slot, which names the shading file. The
// slot depends on road_.sourceKind, which MeasureLines overwrites, so it has to be called while
// the road still describes the caller's scan. Without a layout the slot is left as it was.
std::optional<LLDShadingLayout> CLLDScanner::ShadingLayoutFor(const LLDScanBlock& block) {
    const std::int32_t speed = profile_.Value("SensorSpeed", 0);
    const auto layout =
        MakeShadingLayout(profile_.Value("SensorDpi", 0), speed, profile_.Value("MaxPixel", 0),
                          block.bitsPerPixel, block.oneChannelGrey, block.duplex, block.carrier);
    if (!layout)
        return std::nullopt;
    const auto slot = ShadingSlot(road_.sourceKind, speed, layout->colour, block.xResolution);
    // A resolution without a slot does not refuse the layout: calibration can still run, and -1
    // marks that there is no file slot for it.
    calibration_.slot = slot ? *slot : -1;
    return layout;
}

// Runs the stages of stageMask in a fixed order, since each builds on the one before: the edge
// gives the position to measure at, the front end codes set the levels, and the white stage needs
// the dark values. Once the stages have begun, both success and failure pass through restore,
// because the measurements overwrite the road and several registers.
int CLLDScanner::Calibrate() {
    if (!road_.block)
        return Fail(LLD_INVALID_PARAMETER);
    const std::int32_t unit = profile_.Value("UnitDpi", 0);
    const std::int32_t motorDpi = profile_.Value("MotorDpi", 0);
    // A copy and not a reference: MeasureLines puts its own block into road_.block, while the
    // stages still need the caller's pixels and resolution.
    const LLDScanBlock caller = *road_.block;
    const auto layout = ShadingLayoutFor(caller);
    if (!ValidDivisor(unit) || !ValidDivisor(motorDpi) || !layout)
        return Fail(LLD_INVALID_PARAMETER);

    // The caller's block and the registers the stages change come back at the end.
    const LLDSavedScanRoad saved(road_);
    const bool callerContinuousFeed = continuousFeed_;
    calibration_.callerSourceKind = road_.sourceKind;
    // The pixel format (0x04) too: grey measurements read one channel.
    const std::uint8_t kept[] = {protocol::kRegisterControl, protocol::kRegisterDirection,
                                 protocol::kRegisterDummyLines, protocol::kRegisterTableCode,
                                 protocol::kRegisterPixelFormat};
    std::uint8_t keptValues[std::size(kept)];
    // Taken from the shadow copies, before any stage has changed them. The order of kept matters:
    // the CalibrationSwitch branch below relies on index 0 being the control register.
    for (std::size_t i = 0; i < std::size(kept); ++i)
        keptValues[i] = registers_->Shadow(kept[i]);
    // The registers are marked here and reach the scanner with a later batch write. Every exit
    // after calibrating_ is set has to call this, or the next scan would run as a measurement with
    // the block of the last stage.
    auto restore = [&] {
        saved.Restore(road_);
        continuousFeed_ = callerContinuousFeed;
        for (std::size_t i = 0; i < std::size(kept); ++i)
            registers_->SetShadowMarked(kept[i], keptValues[i]);
        calibrating_ = false;
    };

    // The carriage waits at the feeder's offset while a sheet's feed set-up is in force.
    if (feedSetUp_ && !ParkCarriageForCalibration())
        return Fail(status_ == FB_NO_ERROR ? std::uint8_t{LLD_REGISTER_READ_FAILED} : status_);
    // With calibration switched off in the profile the run succeeds without measuring, but shading
    // is turned off in the scanner, as no table has been made for this block.
    if (profile_.Value("CalibrationSwitch", 0) == 0) {
        const bool off = registers_->SetAndWrite(
            protocol::kRegisterControl,
            static_cast<std::uint8_t>(registers_->Shadow(protocol::kRegisterControl) &
                                      ~protocol::kShadingOnBit));
        restore();
        // restore has just put the old control value back, possibly with the shading bit set. The
        // bit is taken out of the kept value and the register marked again, or the next batch
        // write would turn shading back on.
        keptValues[0] &= static_cast<std::uint8_t>(~protocol::kShadingOnBit);
        registers_->SetShadowMarked(protocol::kRegisterControl, keptValues[0]);
        return off ? 1 : Fail(LLD_REGISTER_READ_FAILED);
    }
    calibrating_ = true;
    // The edge is measured from the lock position.
    calibration_.calibrationPosition = profile_.Value("LockPos", 0);
    // Without this stage the measurements that follow are taken at the lock position itself.
    if (calibration_.stageMask & LLDCalibrationState::kEdgeStage) {
        if (const int found = FindEdgeStage(caller); found != 1) {
            // Taken before the mode is put back, so that the recovery steps cannot replace the
            // reason for the failure.
            const std::uint8_t status = status_;
            // The edge measurement's mode goes; the caller's comes back.
            ApplyBlockMode(saved.sourceKind, caller);
            restore();
            return Fail(status);
        }
    }
    // A run that fails keeps no table of its own: the one before it stays.
    const std::vector<std::uint16_t> keptTable = calibration_.table;
    int result = 1;
    // When the front end is not adjusted its codes still have to be written, because the edge
    // stage leaves its own fixed gains and zero offsets there. After LoadShadingFile these are the
    // codes from the file.
    if (calibration_.stageMask & LLDCalibrationState::kAfeStage)
        result = AdjustAfeStage(*layout);
    else if (!WriteAfeCodes())
        result = Fail(LLD_REGISTER_READ_FAILED);
    if (result == 1 && (calibration_.stageMask & LLDCalibrationState::kDarkStage))
        result = DarkStage(*layout);
    if (result == 1 && (calibration_.stageMask & LLDCalibrationState::kWhiteStage))
        result = WhiteStage(*layout);
    // Kept because the carriage's return below may change status_; a failed run reports the status
    // of its stage.
    const std::uint8_t status = status_;
    if (result != 1)
        calibration_.table = keptTable;
    restore();
    // The road starts every flatbed page from the lock position.
    if (!ReturnCarriageToLock() && result == 1)
        return Fail(LLD_REGISTER_READ_FAILED);
    // After a failed stage the carriage is still sent back, but the result of that move does not
    // hide the first failure.
    if (result != 1)
        return Fail(status);
    road_.running = false;
    status_ = FB_NO_ERROR;
    return 1;
}

// Brings the carriage from the feeder's waiting place to where flatbed measurements can start.
// feedSetUp_ is cleared only at the end, so a failure on the way leaves it set and the next
// calibration parks again.
bool CLLDScanner::ParkCarriageForCalibration() {
    if (!SelectMotor(Motor::Flatbed))
        return false;
    const std::int32_t unit = profile_.Value("UnitDpi", 0);
    SetMoveType(0);
    if (!MoveAndWait(profile_.Value("ADFHomeOffset", 0) + 1000))
        return false;
    const auto home = HomeSensor();
    if (!home)
        return false;
    // Away from the home sensor, the carriage first runs back by fifteen times UnitDpi, which is
    // 18000 units at a UnitDpi of 1200. The move to LockPos is relative and so has to start from
    // home, after the motor has stopped and settled.
    if (!*home) {
        MoveCarriageCore(-15 * unit);
        WaitUntilMotorStops(kParkMotorWait);
        Pause(kParkSettle);
        if (!MoveAndWait(profile_.Value("LockPos", 0)))
            return false;
    }
    // Both positions count from home while MoveAndWait takes a distance, so the move is their
    // difference: WarmupPos 300 with LockPos 200 gives 100. A zero WarmupPos, or one not beyond
    // the lock position, means no move.
    const std::int32_t warmup = profile_.Value("WarmupPos", 0);
    const std::int32_t lock = profile_.Value("LockPos", 0);
    if (warmup != 0 && warmup > lock && !MoveAndWait(warmup - lock))
        return false;
    // Back at the lock position: the feed set-up is over.
    feedSetUp_ = false;
    return true;
}

// Turns the three-byte step counter into the units that moves are given in. With a step factor of
// 4, 1000 steps are 1000 * 2 / 4 = 500 units. The division drops any remainder, and a failed read
// leaves units unchanged.
bool CLLDScanner::CarriagePositionUnits(std::int64_t& units) {
    std::uint32_t steps = 0;
    if (!registers_->ReadValue(protocol::kRegisterCarriagePosition, 3, steps))
        return false;
    units = std::int64_t{steps} * 2 / ScanStepFactor(*registers_);
    return true;
}

bool CLLDScanner::MoveCarriageTo(std::int64_t units) {
    // The carriage runs on a little after a measurement ends.
    std::int64_t position = 0;
    // The counter is read after the motor has stopped; read earlier, the distance worked out from
    // it would be wrong by the steps still to come.
    if (!WaitUntilMotorStops() || !CarriagePositionUnits(position))
        return false;
    SetMoveType(0);
    // Moves are relative, so the target becomes a distance: from 500 to 440 is a move of -60. If
    // the carriage is already there, no move is sent.
    return units == position || MoveAndWait(static_cast<int>(units - position));
}

int CLLDScanner::MeasureLines(const LLDScanBlock& block, std::vector<std::uint8_t>& out) {
    // Every calibration measurement starts from the calibration position, without staggering.
    MeasurementPlace place;
    place.position = calibration_.calibrationPosition;
    place.sectionDpi = static_cast<std::int32_t>(block.xResolution);
    return MeasureLines(block, out, place);
}

// Makes one scan of the given block and fills out with its raw lines; 1 means that every line
// arrived. It leaves road_ and continuousFeed_ describing the measurement, so a caller has to save
// and restore them, as Calibrate does.
int CLLDScanner::MeasureLines(const LLDScanBlock& block, std::vector<std::uint8_t>& out,
                              const MeasurementPlace& place) {
    // The size is worked out in 64 bits with an overflow check before the buffer is allocated. A
    // block with no lines or no bytes is refused as well, since there would be nothing to average.
    const auto bytes = base::TryMultiply<std::uint64_t>(block.bytesPerLine, block.lines);
    if (!bytes || *bytes == 0 || *bytes > kLargestMeasurement || place.sectionDpi <= 0)
        return Fail(LLD_INVALID_PARAMETER);
    // The controller streams the sides its duplex registers name: a measurement reads the
    // sides of its block (the front only, but both for the lamp measurement of both sides),
    // and the caller's set-up comes back with the next register write after it.
    struct DuplexRegistersBack {
        CLLDScanner& scanner;
        bool duplex;
        // Done in a destructor so that each return below, failures included, marks the caller's
        // duplex setting again.
        ~DuplexRegistersBack() { scanner.MarkDuplexRegisters(duplex); }
    } duplexBack{*this, (registers_->Shadow(protocol::kRegisterDuplexSensor) &
                         protocol::kDuplexSensorBit) != 0};
    MarkDuplexRegisters(block.duplex);
    out.assign(static_cast<std::size_t>(*bytes), 0);
    road_.block = block;
    // Every measurement counts as a reflection scan, whatever the caller scans from. The stages
    // therefore look at calibration_.callerSourceKind, not at road_.sourceKind, when a choice
    // depends on the source.
    road_.sourceKind = kReflectionKind;
    road_.staggerOffsets = place.staggerOffsets;
    road_.sectionDpi = place.sectionDpi;
    continuousFeed_ = false;
    road_.top = 0;
    // Grey measurements read one channel of the sensor.
    if (block.bitsPerPixel == 8 || block.bitsPerPixel == 16)
        registers_->SetShadowMarked(
            protocol::kRegisterPixelFormat,
            registers_->Shadow(protocol::kRegisterPixelFormat) | protocol::kOneChannelGreyBit);
    // Has to come before the start, because a measurement begins wherever the carriage stands.
    if (!MoveCarriageTo(place.position))
        return Fail(LLD_REGISTER_READ_FAILED);
    if (StartScanCore(false) != 1)
        return 0;
    const int read = ReadScan(out.data(), static_cast<std::uint32_t>(out.size()));
    // The scan is stopped even when reading failed, or the scanner would be left scanning. The
    // status of the read is put aside first, so that stopping cannot replace it.
    const std::uint8_t status = status_;
    status_ = FB_NO_ERROR;
    const int stopped = StopScanCore();
    if (read != 1)
        return Fail(status);
    // The buffer was filled with zeros, so lines that did not arrive would look like black ones
    // and pull the averages down.
    if (road_.linesHanded < block.lines)
        return Fail(LLD_NO_IMAGE_DATA);
    return stopped;
}

// --- Edge ---

int CLLDScanner::FindEdgeStage(const LLDScanBlock& caller) {
    // Scans the white sheet in grey, turns it into black and white at one threshold after another,
    // and looks for the sheet's leading and side edges. From these come the calibration position
    // and the leading and side edges of the scan. At the end the caller's scan mode is applied
    // again, as the following stages measure in it.
    const std::int32_t unit = profile_.Value("UnitDpi", 0);
    const std::int32_t edgeDpi = unit / 2;
    if (!ValidDivisor(edgeDpi))
        return Fail(LLD_INVALID_PARAMETER);
    constexpr std::uint32_t kEdgeWidth = 5400;
    // Converts the sheet's length from units to lines at 600 dpi: 1200 units at a UnitDpi of 1200
    // give 600 lines. More than 6000 lines, ten inches, is refused.
    const std::int64_t lines = std::int64_t{profile_.Value("WhiteSheetLength", 0)} * 600 / unit;
    if (lines <= 0 || lines > 10 * 600)
        return Fail(LLD_INVALID_PARAMETER);
    // Keeps the lower six bits of the register and sets the top two to 01.
    registers_->SetShadowMarked(
        protocol::kRegisterMotorSelect,
        static_cast<std::uint8_t>((registers_->Shadow(protocol::kRegisterMotorSelect) & 0x3F) |
                                  0x40));
    if (!ApplyScanModeToHardware(kReflectionKind, 8, edgeDpi))
        return Fail(LLD_REGISTER_READ_FAILED);
    // Fixed gains and zero offsets, so that the edge measurement does not depend on an earlier
    // calibration. They are temporary: AdjustAfeStage or WriteAfeCodes replaces them afterwards.
    for (std::uint8_t reg = protocol::kAfeGain; reg < protocol::kAfeGain + 3; ++reg)
        afe_->SetShadowMarked(reg, 20);
    for (std::uint8_t reg = protocol::kAfeOffset; reg < protocol::kAfeOffset + 3; ++reg)
        afe_->SetShadowMarked(reg, 0);
    // The edge is searched in raw levels; a table held in the scanner belongs to another block and
    // would distort them.
    registers_->SetShadowMarked(protocol::kRegisterControl,
                                registers_->Shadow(protocol::kRegisterControl) &
                                    static_cast<std::uint8_t>(~protocol::kShadingOnBit));
    registers_->SetShadowMarked(protocol::kRegisterDirection,
                                registers_->Shadow(protocol::kRegisterDirection) &
                                    static_cast<std::uint8_t>(~protocol::kAutoReturnBit));
    registers_->SetShadowMarked(
        protocol::kRegisterEngineMode,
        registers_->Shadow(protocol::kRegisterEngineMode) | protocol::kAutoGoHomeBit);
    if (!afe_->BatchWrite() || !registers_->BatchWrite())
        return Fail(LLD_REGISTER_READ_FAILED);

    LLDScanBlock block;
    block.xResolution = static_cast<std::uint32_t>(edgeDpi);
    block.yResolution = static_cast<std::uint32_t>(edgeDpi);
    block.pixels = kEdgeWidth;
    // Eight-bit grey takes one byte a pixel, so the line's byte count equals its width and the
    // thresholded picture can be indexed by pixel.
    block.bytesPerLine = kEdgeWidth;
    block.lines = static_cast<std::uint32_t>(lines);
    block.bitsPerPixel = 8;
    block.oneChannelGrey = true;
    std::vector<std::uint8_t> samples;
    if (MeasureLines(block, samples) != 1)
        return 0;
    registers_->SetShadowMarked(
        protocol::kRegisterControl,
        registers_->Shadow(protocol::kRegisterControl) | protocol::kShadingOnBit);
    SaveRawData("FindEdge", block, samples);

    const int style = profile_.Value("WhiteSheetStyle", 0);
    const bool feederBranch = style == 1 && calibration_.callerSourceKind != kReflectionKind;
    // The window's width in pixels at 600 dpi: 10200 units at a UnitDpi of 1200 give 5100. Without
    // the key it is 0, and then the flatbed check of style 1 cannot pass, because a column above
    // 5150 is not within 300 of 0.
    const std::int64_t windowAt600 = [&] {
        const ProfileKey* window = profile_.FindKey("Reflection", "Window");
        return window && window->Count() >= 3 ? std::int64_t{window->Number(2)} * 600 / unit : 0;
    }();
    const std::uint32_t centre = kEdgeWidth / 2;
    std::optional<std::uint32_t> leading;
    std::optional<std::int64_t> side;
    const ProfileKey* thresholds = profile_.Key("FindEdgeThreshold");
    const std::size_t count = thresholds ? thresholds->Count() : 0;
    // The thresholds are tried in profile order until one gives both edges. With no thresholds in
    // the profile the loop does not run and the stage fails below.
    for (std::size_t t = 0; t < count && !(leading && side); ++t) {
        const std::vector<std::uint8_t> binary = Binarise(samples, thresholds->Number(t));
        if (profile_.Value("SaveRawData", 0) != 0)
            SaveRawData("FindEdgeBW" + std::to_string(t), block, binary);
        const LLDEdgeBlock edge{binary, kEdgeWidth, block.lines};
        // Each threshold starts afresh, so that an edge found at one is not paired with an edge
        // found at another.
        leading.reset();
        side.reset();
        if (style == 1) {
            leading = FindDarkRunDown(edge, centre, 20, 224);
            if (!leading)
                continue;
            if (!feederBranch) {
                const auto column = FindDarkRunRight(edge, block.lines / 10, centre);
                // Limits where the side edge may lie. With a window of 5100 pixels, column 5200 is
                // accepted, while 5400 is 300 away and is refused, which leaves the next threshold
                // to be tried.
                if (column && *column > 5150 && *column - windowAt600 < 300)
                    side = *column;
            } else {
                const auto middle = FindBorderMiddle(edge, *leading + 22, centre);
                if (middle && *middle > 2500 && *middle < 2780) {
                    // On a feeder the side edge is worked out from the middle of the border and
                    // the caller's width. At a UnitDpi of 1200, 5100 pixels at 600 dpi are 10200
                    // units; a quarter of that, 2550, is half the width in 600 dpi pixels. A
                    // middle at 2700 then gives a side edge of 150. The lower bound of 1 on the
                    // resolution avoids a division by zero.
                    const std::int64_t width = std::int64_t{caller.pixels} * unit /
                                               std::max<std::uint32_t>(caller.xResolution, 1);
                    side = std::int64_t{*middle} - width / 4;
                }
            }
        } else {
            // Ten white lines at the centre must come first. A threshold that makes the sheet
            // itself look dark is dropped here, before its dark pixels can be taken for the edge.
            bool white = block.lines >= 10;
            for (std::uint32_t line = 0; white && line < 10; ++line)
                white = edge.At(line, centre) != 0;
            if (!white)
                continue;
            leading = FindDarkRunDown(edge, centre, 10, block.lines - 1);
            const auto column = FindDarkRunRight(edge, 20, centre);
            if (leading && column && *column - windowAt600 - 60 != 0)
                side = *column;
        }
        // A leading edge without a side edge is of no use, so it is dropped and the loop goes on
        // to the next threshold.
        if (!side)
            leading.reset();
    }
    if (!leading || !side) {
        status_ = LLD_CARRIAGE_HOME_FAILED;
        if (!rawMode_)
            IdleMotorOutputs();
        return 0;
    }
    calibration_.leadingEdge = static_cast<std::int32_t>(std::int64_t{*leading} * unit / edgeDpi);
    calibration_.sideEdge = static_cast<std::int32_t>(*side * unit / edgeDpi);
    const std::int32_t lead = profile_.Value("LeadingToCalibrationPos", 0);
    calibration_.edgeLessLead = calibration_.leadingEdge - lead;
    // The measurements are taken just before the sheet's dark edge.
    const std::int64_t start = calibration_.calibrationPosition;
    // With the lock position at 100, the edge at 400 and a lead of 60, a full calibration measures
    // at 100 + 340 = 440. With stored shading no measurement follows, and the position is the edge
    // itself, 500.
    calibration_.calibrationPosition =
        start + (calibration_.storedShading ? calibration_.leadingEdge : calibration_.edgeLessLead);
    const int source = calibration_.callerSource;
    const bool sideSources = source == 1 || source == 3 || source == 6;
    // The scan's own offset comes from StartEdge, with a second entry added above 600 dpi. Sources
    // 1, 3 and 6 use entries 3 and 5, the others 0 and 2.
    std::int32_t scanEdge = profile_.Value("StartEdge", sideSources ? 3 : 0);
    if (caller.xResolution > 600)
        scanEdge += profile_.Value("StartEdge", sideSources ? 5 : 2);
    // The road moves from the lock position: the found edge, less the lead to the calibration
    // position, plus the scan's own leading edge.
    leadingEdge_ = std::max(calibration_.edgeLessLead + scanEdge, 1);
    // The duplex feeder takes its own side correction with either sheet style, the simple feeder
    // only with style 1; otherwise entry 1 applies.
    const bool feederSide = calibration_.callerSourceKind == kDuplexFeederKind ||
                            (calibration_.callerSourceKind == kFeederKind && style == 1);
    calibration_.sideEdge += profile_.Value("StartEdge", feederSide ? 6 : 1);
    if (!MoveCarriageTo(calibration_.calibrationPosition))
        return Fail(LLD_REGISTER_READ_FAILED);
    // The edge scan set the hardware to 8-bit grey at its own resolution. The later stages do not
    // set a mode themselves, so the caller's has to be back before they measure.
    if (!ApplyBlockMode(calibration_.callerSourceKind, caller))
        return Fail(LLD_REGISTER_READ_FAILED);
    return 1;
}

// --- Front end ---

bool CLLDScanner::WriteAfeCodes() {
    // Sends the codes held in calibration_ to the front end, all offsets and gains in one batch.
    // Whoever changes those codes has to call this before the next measurement for them to take
    // effect.
    for (unsigned k = 0; k < 3; ++k) {
        afe_->SetShadowMarked(static_cast<std::uint8_t>(protocol::kAfeOffset + k),
                              calibration_.afeOffsets[k]);
        afe_->SetShadowMarked(static_cast<std::uint8_t>(protocol::kAfeGain + k),
                              calibration_.afeGains[k]);
    }
    return afe_->BatchWrite();
}

namespace {

LLDScanBlock MeasurementBlock(const LLDShadingLayout& layout, std::uint32_t yDpi,
                              std::uint32_t lines) {
    LLDScanBlock block;
    block.xResolution = layout.xResolution;
    block.yResolution = yDpi;
    // Grey layouts with several channels are read as one longer line of 16-bit samples. For 5100
    // pixels, colour gives 5100 * 48 / 8 = 30600 bytes a line, and two grey channels give 10200
    // samples or 20400 bytes. The stages divide pixels by the channels again to get back to sensor
    // pixels.
    block.pixels = layout.pixels * (layout.colour ? 1 : layout.channels);
    block.bitsPerPixel = layout.colour ? 48 : 16;
    block.oneChannelGrey = !layout.colour;
    block.bytesPerLine = block.pixels * block.bitsPerPixel / 8;
    block.lines = lines;
    return block;
}

// A shading measurement of both sides reads the back sensor too: each line is the front then
// the back (twice the bytes), twice the lines, and twice the motor's Y resolution, so that each
// side keeps the motor's resolution along the reference.
LLDScanBlock ShadingBlock(const LLDShadingLayout& layout, std::uint32_t yDpi, std::uint32_t lines) {
    LLDScanBlock block = MeasurementBlock(layout, layout.duplex ? 2 * yDpi : yDpi,
                                          layout.duplex ? 2 * lines : lines);
    // The pixel count stays that of one side while bytesPerLine covers both; SidesOf relies on
    // this when it cuts each line in half. As an example, 32 lines at 600 dpi become 64 lines at
    // 1200.
    if (layout.duplex) {
        block.duplex = true;
        block.bytesPerLine *= 2;
    }
    return block;
}

// The lines of each side one after another: a two-sided measurement's lines hold the front
// then the back.
std::vector<std::vector<std::uint8_t>> SidesOf(const LLDScanBlock& block,
                                               std::vector<std::uint8_t>& data) {
    std::vector<std::vector<std::uint8_t>> sides;
    if (!block.duplex) {
        // The data is moved, not copied, so the caller's vector must not be used afterwards. The
        // stages save the raw data before they call this.
        sides.push_back(std::move(data));
        return sides;
    }
    const std::size_t half = block.bytesPerLine / 2;
    sides.assign(2, std::vector<std::uint8_t>(half * block.lines));
    for (std::size_t line = 0; line < block.lines; ++line) {
        const std::uint8_t* from = data.data() + line * block.bytesPerLine;
        std::copy_n(from, half, sides[0].begin() + static_cast<std::ptrdiff_t>(line * half));
        std::copy_n(from + half, half, sides[1].begin() + static_cast<std::ptrdiff_t>(line * half));
    }
    return sides;
}

}  // namespace

// Finds the offset codes by halving, from the mean of the optical black pixels, then sets the
// gains from the brightest white pixel of one more line. The offsets come first because they shift
// the levels from which the gains are worked out. The codes stay in calibration_ for the later
// stages and the shading file.
int CLLDScanner::AdjustAfeStage(const LLDShadingLayout& layout) {
    const std::int32_t motorDpi = profile_.Value("MotorDpi", 0);
    const LLDScanBlock block = MeasurementBlock(layout, static_cast<std::uint32_t>(motorDpi), 1);
    const std::uint32_t channels = layout.channels;
    const std::uint32_t pixels = block.pixels / (layout.colour ? 1 : channels);
    // OpticalBlack holds a first pixel counted from 1 and a pixel count. With 11 and 20, pixels 10
    // to 29 are averaged. Both are clamped to the line, so that at least one pixel is read and
    // none beyond its end.
    const std::uint32_t first =
        std::min<std::uint32_t>(std::max(profile_.Value("OpticalBlack", 0) - 1, 0), pixels - 1);
    const std::uint32_t count = std::clamp<std::uint32_t>(
        static_cast<std::uint32_t>(std::max(profile_.Value("OpticalBlack", 1), 1)), 1,
        pixels - first);
    const std::int32_t target = profile_.Value("AfeGainOffsetTarget", 1);
    const std::int32_t tolerance = profile_.Value("AfeGainOffsetTarget", 2);
    std::uint16_t low[3];
    std::uint16_t high[3];
    bool done[3] = {false, false, false};
    const auto initialGain =
        static_cast<std::uint16_t>(std::clamp(profile_.Value("AfeGainOffsetInitial", 0), 0, 63));
    for (unsigned k = 0; k < 3; ++k) {
        // The profile can raise the lower end of the search, but every channel starts at 256, the
        // code where the direction turns.
        low[k] = static_cast<std::uint16_t>(
            std::clamp(profile_.Value("AfeGainOffsetInitial", 1), 0, int{kAfeOffsetTop}));
        high[k] = kAfeOffsetTop;
        calibration_.afeOffsets[k] = kAfeOffsetMiddle;
        calibration_.afeGains[k] = initialGain;
    }
    std::vector<std::uint8_t> line;
    const LLDShadingSamples samples{{}, pixels, channels, 1};
    for (int round = 0; round < kAfeRounds && !(done[0] && done[1] && done[2]); ++round) {
        if (!WriteAfeCodes())
            return Fail(LLD_REGISTER_READ_FAILED);
        if (MeasureLines(block, line) != 1)
            return 0;
        SaveRawData("afe1line", block, line);
        // Built anew each round, because MeasureLines refills the vector and a view taken earlier
        // could point to old memory.
        const LLDShadingSamples measured{line, samples.pixels, samples.channels, 1};
        for (unsigned k = 0; k < 3; ++k) {
            if (done[k])
                continue;
            // Three codes are set even when fewer channels are measured: with one channel all
            // follow channel 0, with two the third follows the second.
            const std::uint32_t channel = std::min(k, channels - 1);
            std::uint64_t sum = 0;
            for (std::uint32_t p = first; p < first + count; ++p)
                sum += measured.At(0, p, channel);
            const std::int64_t level = static_cast<std::int64_t>(sum / count);
            // The tolerance is inclusive: for a target of 1000 and a tolerance of 50, a level of
            // 1050 is done and 1051 is not. A finished channel keeps its code while the others go
            // on.
            if (std::llabs(level - target) <= tolerance) {
                done[k] = true;
                continue;
            }
            // One step of the search, with low at 0 and high at 512: if code 256 reads above the
            // target, low becomes 256 and the next code is 384; if it reads below, high becomes
            // 256 and the next is 128.
            const std::uint16_t code = calibration_.afeOffsets[k];
            // Codes of 256 and above count the other way.
            const bool lower = (level > target) == (code < kAfeOffsetMiddle);
            (lower ? high[k] : low[k]) = code;
            calibration_.afeOffsets[k] = static_cast<std::uint16_t>((low[k] + high[k]) / 2);
        }
    }
    // The gains from the white maximum with the lamp on.
    if (!LampOn() || !WriteAfeCodes())
        return Fail(LLD_REGISTER_READ_FAILED);
    // Measured with the offsets just found and still with the initial gain, which the calculation
    // below takes out again.
    if (MeasureLines(block, line) != 1)
        return 0;
    SaveRawData("afe1lineW", block, line);
    const LLDShadingSamples white{line, pixels, channels, 1};
    // The entry for the white level depends on the scan: 5 with a carrier, 6 for the duplex feeder
    // without one, otherwise 0.
    const std::int32_t whiteTarget = profile_.Value(
        "AfeGainOffsetTarget", layout.carrier                                       ? 5
                               : calibration_.callerSourceKind == kDuplexFeederKind ? 6
                                                                                    : 0);
    for (unsigned k = 0; k < 3; ++k) {
        const std::uint32_t channel = std::min(k, channels - 1);
        // Starts at 1 so that an entirely black line does not divide by zero; the gain then runs
        // into its upper limit.
        std::uint32_t most = 1;
        for (std::uint32_t p = 0; p < pixels; ++p)
            most = std::max<std::uint32_t>(most, white.At(0, p, channel));
        // The measured maximum already contains the present gain, so it is divided out first. With
        // a target of 50000, a maximum of 20000 and a present gain of 1.5, the gain needed is
        // 50000 / (20000 / 1.5) = 3.75, before the limits are applied.
        const double current = AfeGainFactor(calibration_.afeGains[k]);
        const double needed = std::clamp(whiteTarget / (most / current), 1.0, kLargestAfeGain);
        calibration_.afeGains[k] = static_cast<std::uint16_t>(AfeGainCode(needed));
        // Worked out again from the code, because a code cannot express every factor; this is the
        // gain that the front end really applies.
        calibration_.gainFactors[k] = AfeGainFactor(calibration_.afeGains[k]);
    }
    agData_.values[6] = 30310;
    agData_.values[5] = 4096;
    // The gains are kept as multiples of 1/4096, so 1.5 is stored as 6144. LoadShadingFile divides
    // by 4096 again when it scales stored gains.
    for (unsigned k = 0; k < 3; ++k)
        agData_.values[7 + k] =
            static_cast<std::uint16_t>(std::lround(calibration_.gainFactors[k] * 4096));
    if (!WriteAfeCodes() || !WaitUntilMotorStops())
        return Fail(LLD_REGISTER_READ_FAILED);
    return 1;
}

// --- Shading ---

namespace {

// The neutral gain of the table, whose scale depends on a register bit. The stages fill in this
// value where no gain has been measured.
std::uint16_t GainUnit(std::uint8_t register06) {
    return (register06 & protocol::kGainUnitBit) ? 0x4000 : 0x2000;
}

// The table index of the dark (pair 0) or gain (pair 1) value of a pixel's channel.
std::size_t TableIndex(const LLDShadingLayout& layout, std::size_t pixel, unsigned pair) {
    // A pair is two words: the dark value at the returned index and its gain at the next one. With
    // three pairs a pixel, pair 1 of pixel 2 is at (2 * 3 + 1) * 2 = 14 and its gain at 15. For
    // the back side, callers add the front's pixel count to the pixel.
    return (pixel * layout.pairsPerPixel + pair) * 2;
}

// Which measured channel each table pair of a pixel takes.
std::uint32_t ChannelOfPair(const LLDShadingLayout& layout, unsigned pair) {
    // With three channels each pair has its own. With two, pairs 0 and 2 share channel 0 and pair
    // 1 takes channel 1; with one, all pairs take it.
    if (layout.channels == 3)
        return pair;
    if (layout.channels == 2)
        return pair == 1 ? 1 : 0;
    return 0;
}

}  // namespace

// Starts a new table with neutral gains, measures with the lamp off and writes the averaged,
// smoothed dark values into it. The gains stay neutral until WhiteStage fills them in.
int CLLDScanner::DarkStage(const LLDShadingLayout& layout) {
    const std::uint16_t unit = GainUnit(registers_->Shadow(protocol::kRegisterPixelClock));
    const std::size_t values = layout.TableValues();
    calibration_.table.assign(values, 0);
    for (std::size_t i = 1; i < values; i += 2)
        calibration_.table[i] = unit;
    const std::int32_t lines = profile_.Value("DarkShading", 3);
    registers_->SetShadowMarked(protocol::kRegisterControl,
                                registers_->Shadow(protocol::kRegisterControl) &
                                    static_cast<std::uint8_t>(~protocol::kShadingOnBit));
    // With no dark lines in the profile the dark values stay 0, and the white stage works from
    // that table.
    if (lines <= 0)
        return 1;
    if (!LampOff())
        return Fail(LLD_REGISTER_READ_FAILED);
    const std::int32_t motorDpi = profile_.Value("MotorDpi", 0);
    const LLDScanBlock block = ShadingBlock(layout, static_cast<std::uint32_t>(motorDpi),
                                            static_cast<std::uint32_t>(lines));
    std::vector<std::uint8_t> data;
    const int measured = MeasureLines(block, data);
    // The lamp goes on again before the result is looked at, so that a failed measurement does not
    // leave it off.
    LampOn();
    if (measured != 1)
        return 0;
    SaveRawData("darkshading-" + std::to_string(lines) + "Lines", block, data);
    const std::uint32_t channels = layout.channels;
    const std::uint32_t pixels = block.pixels / (layout.colour ? 1 : channels);
    const bool slotZero = calibration_.slot == 0;
    // Each side's dark values from its own sensor's lines.
    const std::vector<std::vector<std::uint8_t>> sideData = SidesOf(block, data);
    for (std::size_t side = 0; side < sideData.size(); ++side) {
        std::vector<std::uint32_t> dark =
            DarkAverages(LLDShadingSamples{sideData[side], pixels, channels, block.lines});
        for (std::uint32_t c = 0; c < channels; ++c) {
            const std::size_t index = layout.oneChannelGrey ? 1 : c;
            if (slotZero) {
                // Even and odd pixels apart, each with its own threshold.
                for (std::size_t parity = 0; parity < 2; ++parity)
                    SmoothDarkChannel(dark, parity * channels + c, 2 * std::size_t{channels},
                                      profile_.Value("BK_Threshold", 3 + 3 * parity + c), 0);
            } else {
                // Grey takes the profile's entry 1, the one that the second channel has in colour.
                SmoothDarkChannel(dark, c, channels, profile_.Value("BK_Threshold", index),
                                  profile_.Value("DarkShading", index));
            }
        }
        for (std::uint32_t p = 0; p < pixels; ++p) {
            for (unsigned pair = 0; pair < layout.pairsPerPixel; ++pair) {
                const std::uint32_t d =
                    dark[std::size_t{p} * channels + ChannelOfPair(layout, pair)];
                // The back side's pixels follow the front's in the table, and WriteShadingTable
                // splits it in the middle again. Values above 16 bits are capped, as a cast alone
                // would wrap them to small ones.
                calibration_.table[TableIndex(layout, side * pixels + p, pair)] =
                    static_cast<std::uint16_t>(std::min<std::uint32_t>(d, 0xFFFF));
            }
        }
    }
    return ReadImageMemoryOffset() ? 1 : Fail(LLD_REGISTER_READ_FAILED);
}

// Measures the lit white sheet, works out a gain for each pixel and channel from its level above
// dark, then saves the table and writes it to the scanner. It reads the dark values from
// calibration_.table, so DarkStage has to come first when both are run.
int CLLDScanner::WhiteStage(const LLDShadingLayout& layout) {
    const std::uint16_t unit = GainUnit(registers_->Shadow(protocol::kRegisterPixelClock));
    // A table of another size belongs to another layout and cannot be indexed with this one. It is
    // replaced by zero dark values and neutral gains.
    if (calibration_.table.size() != layout.TableValues()) {
        calibration_.table.assign(layout.TableValues(), 0);
        for (std::size_t i = 1; i < calibration_.table.size(); i += 2)
            calibration_.table[i] = unit;
    }
    const bool shadingDuringScan = profile_.Value("SwitchWhiteShadingFunction", 0) != 0;
    registers_->SetShadowMarked(
        protocol::kRegisterControl,
        shadingDuringScan ? registers_->Shadow(protocol::kRegisterControl) | protocol::kShadingOnBit
                          : registers_->Shadow(protocol::kRegisterControl) &
                                static_cast<std::uint8_t>(~protocol::kShadingOnBit));
    const std::int32_t lines = profile_.Value("WhiteShading", 3);
    // Unlike dark lines, white lines cannot be left out: without them there is no level to work
    // the gains out from.
    if (lines <= 0)
        return Fail(LLD_INVALID_PARAMETER);
    if (!LampOn())
        return Fail(LLD_REGISTER_READ_FAILED);
    const std::int32_t motorDpi = profile_.Value("MotorDpi", 0);
    const LLDScanBlock block = ShadingBlock(layout, static_cast<std::uint32_t>(motorDpi),
                                            static_cast<std::uint32_t>(lines));
    std::vector<std::uint8_t> data;
    if (MeasureLines(block, data) != 1)
        return 0;
    if (!shadingDuringScan)
        registers_->SetShadowMarked(
            protocol::kRegisterControl,
            registers_->Shadow(protocol::kRegisterControl) | protocol::kShadingOnBit);
    SaveRawData("whiteshading-" + std::to_string(lines) + "Lines", block, data);
    const std::uint32_t channels = layout.channels;
    const std::uint32_t pixels = block.pixels / (layout.colour ? 1 : channels);
    // Each side's white levels from its own sensor's lines; a side too dark or clipping (its
    // lamp dark, or blinding) fails the run before anything is kept.
    const std::vector<std::vector<std::uint8_t>> sideData = SidesOf(block, data);
    std::vector<std::vector<std::uint32_t>> whites;
    for (std::size_t side = 0; side < sideData.size(); ++side) {
        whites.push_back(
            WhiteAverages(LLDShadingSamples{sideData[side], pixels, channels, block.lines},
                          layout.oneChannelGrey ? 4 : 3));
        // The dark values are put back into the order of the averages, pixel by channel, so that
        // the two can be compared. Pairs that share a channel write to the same place.
        std::vector<std::uint32_t> darks(std::size_t{pixels} * channels);
        for (std::uint32_t p = 0; p < pixels; ++p)
            for (unsigned pair = 0; pair < layout.pairsPerPixel; ++pair)
                darks[std::size_t{p} * channels + ChannelOfPair(layout, pair)] =
                    calibration_.table[TableIndex(layout, side * pixels + p, pair)];
        if (!WhiteLevelUsable(whites.back(), darks))
            return Fail(LLD_LAMP_LEVEL_OUT_OF_RANGE);
    }
    for (std::size_t side = 0; side < sideData.size(); ++side) {
        const std::vector<std::uint32_t>& white = whites[side];
        // The back side and carrier scans have white targets of their own, from entry 7 on; the
        // front uses entries 0 to 2.
        const bool backTargets = side == 1 || layout.carrier;
        for (std::uint32_t p = 0; p < pixels; ++p) {
            const std::size_t pixel = side * pixels + p;
            std::uint32_t w[3] = {0, 0, 0};
            bool anyZero = false;
            for (unsigned pair = 0; pair < layout.pairsPerPixel; ++pair) {
                const std::uint32_t level =
                    white[std::size_t{p} * channels + ChannelOfPair(layout, pair)];
                const std::uint32_t dark = calibration_.table[TableIndex(layout, pixel, pair)];
                // If shading was on during the scan the level is used as measured. Otherwise the
                // dark value is taken off: 40000 with a dark value of 500 leaves 39500. A level at
                // or below dark becomes 1, which keeps the divisor above zero.
                w[pair] = shadingDuringScan ? level : (level > dark ? level - dark : 1);
                anyZero = anyZero || w[pair] == 0;
            }
            for (unsigned pair = 0; pair < layout.pairsPerPixel; ++pair) {
                const std::int32_t target =
                    profile_.Value("WhiteShading", backTargets ? 7 + pair : pair);
                // A zero in one channel gives all channels of the pixel the neutral gain, so that
                // the others are not raised alone and the pixel does not take on a tint.
                calibration_.table[TableIndex(layout, pixel, pair) + 1] =
                    anyZero ? unit
                            : ShadingGain(static_cast<std::uint32_t>(std::max(target, 0)), unit,
                                          w[pair]);
            }
        }
    }
    // Has to be read before the next two steps, because both the file and the packed table use
    // this offset.
    if (!ReadImageMemoryOffset())
        return Fail(LLD_REGISTER_READ_FAILED);
    // The result is not looked at: without the file this run's table still reaches the scanner,
    // and only a later loading has to do without it.
    SaveShadingFile(layout);
    if (!WaitUntilMotorStops() || !WriteShadingTable(layout))
        return Fail(LLD_REGISTER_READ_FAILED);
    return 1;
}

bool CLLDScanner::ReadImageMemoryOffset() {
    std::uint32_t offset = 0;
    if (!registers_->ReadValue(protocol::kRegisterStartPixel, 2, offset))
        return false;
    calibration_.imageMemoryOffset = offset;
    return true;
}

// Packs each side's half of the table and writes it into that side's own buffer. The offset from
// ReadImageMemoryOffset, or from the shading file, has to be in calibration_ by then, as it
// decides how the image is laid out.
bool CLLDScanner::WriteShadingTable(const LLDShadingLayout& layout) {
    const bool startAtZero = (registers_->Shadow(protocol::kRegisterControl) & 0x02) != 0;
    const std::size_t sides = layout.duplex ? 2 : 1;
    const std::size_t half = calibration_.table.size() / sides;
    for (std::size_t side = 0; side < sides; ++side) {
        const LLDShadingImage image =
            PackShadingImage(std::span(calibration_.table).subspan(side * half, half),
                             calibration_.imageMemoryOffset, startAtZero);
        const std::uint32_t base = registers_->BufferAddress(static_cast<unsigned>(side));
        // The packed image may begin some blocks into the buffer, so the address moves on by as
        // many blocks. An address that would pass 32 bits is refused instead of wrapping to the
        // start of memory.
        const auto address =
            base::TryAdd<std::uint32_t>(base, std::uint32_t{image.firstBlock} * kShadingBlockBytes);
        if (!address || image.bytes.size() > UINT32_MAX ||
            !registers_->MemoryWrite(*address, image.bytes.data(),
                                     static_cast<std::uint32_t>(image.bytes.size())))
            return false;
    }
    return true;
}

// Writes the edges, front end codes, memory offset and table as one file, so that LoadShadingFile
// can bring back everything that belongs together. Without a name or a folder nothing is written.
bool CLLDScanner::SaveShadingFile(const LLDShadingLayout& layout) {
    const std::string name = ShadingFileName(calibration_.slot, layout.colour, layout.carrier);
    const std::string folder = ShadingFolder();
    if (name.empty() || folder.empty())
        return false;
    LLDShadingFile file;
    file.leadingEdge = static_cast<std::uint16_t>(calibration_.leadingEdge);
    file.sideEdge = static_cast<std::uint16_t>(calibration_.sideEdge);
    for (unsigned k = 0; k < 3; ++k) {
        file.offsets[k] = calibration_.afeOffsets[k];
        file.gains[k] = calibration_.afeGains[k];
    }
    file.imageMemoryOffset = calibration_.imageMemoryOffset;
    file.table = calibration_.table;
    const std::vector<std::uint8_t> bytes = file.Write();
    const std::string path = folder + name;
    // The folder is passed without its closing backslash. The call also fails when the folder
    // exists, so its result is left aside and the creation of the file decides.
    CreateDirectoryA(folder.substr(0, folder.size() - 1).c_str(), nullptr);
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Fewer bytes written than asked, as on a full disk, counts as a failure. Such a file stays
    // behind, but its size makes the loading refuse it.
    const bool done =
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(handle);
    if (done)
        calibration_.lastFileWritten = path;
    return done;
}

// Returns 1 once the file's codes and table are in the scanner. A missing or unsuitable file
// returns 0 through missing, which sets no error status of its own; a failed write to the scanner
// goes through Fail.
int CLLDScanner::LoadShadingFile(bool scaleByAgData) {
    // Turns shading off in the scanner at once, so that a table left there from another slot is
    // not applied to this scan.
    auto missing = [&] {
        registers_->SetAndWrite(protocol::kRegisterControl,
                                registers_->Shadow(protocol::kRegisterControl) &
                                    static_cast<std::uint8_t>(~protocol::kShadingOnBit));
        return 0;
    };
    if (!road_.block)
        return missing();
    const auto layout = ShadingLayoutFor(*road_.block);
    if (!layout)
        return missing();
    const std::string name = ShadingFileName(calibration_.slot, layout->colour, layout->carrier);
    if (name.empty())
        return missing();
    const HANDLE handle =
        CreateFileA((ShadingFolder() + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return missing();
    // One byte more than the slot's size tells a longer file from a whole one.
    const std::size_t expected = LLDShadingFile::SizeFor(*layout);
    std::vector<std::uint8_t> bytes(expected + 1);
    DWORD read = 0;
    const bool readDone =
        ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(handle);
    if (!readDone)
        return missing();
    // Cut to what was really read, so that the check in Read sees the file's true size and not the
    // buffer's.
    bytes.resize(read);
    const auto file = LLDShadingFile::Read(bytes, layout->TableValues());
    if (!file)
        return missing();
    // Edges, codes and table are replaced only after the whole file has been accepted, so a
    // refused file leaves the values in use as they were.
    calibration_.leadingEdge = file->leadingEdge;
    calibration_.sideEdge = file->sideEdge;
    calibration_.imageMemoryOffset = file->imageMemoryOffset;
    calibration_.table = file->table;
    for (unsigned k = 0; k < 3; ++k) {
        calibration_.afeOffsets[k] = file->offsets[k];
        std::uint16_t gain = file->gains[k];
        if (scaleByAgData) {
            // Scales the stored gain by the value from agData_, where 4096 means 1: a gain of 2.0
            // with 6144 becomes 2.0 * 6144 / 4096 = 3.0. The result is capped at the largest gain
            // before it is turned into a code.
            const double factor =
                std::min(AfeGainFactor(gain) * agData_.values[7 + k] / 4096.0, kLargestAfeGain);
            gain = static_cast<std::uint16_t>(AfeGainCode(factor));
        }
        calibration_.afeGains[k] = gain;
    }
    if (!WriteAfeCodes() || !WriteShadingTable(*layout))
        return Fail(LLD_REGISTER_READ_FAILED);
    return 1;
}

// Writes a measurement to the current directory when the profile asks for it. It is an aid for
// looking at the data, so any failure here is passed over and does not stop the calibration.
void CLLDScanner::SaveRawData(const std::string& name, const LLDScanBlock& block,
                              std::span<const std::uint8_t> data) {
    if (profile_.Value("SaveRawData", 0) == 0 || block.pixels == 0)
        return;
    // Three or more bytes a pixel are taken as three channels: 48 bits give 3 channels of 16 bits,
    // while 16 bits give 1 channel of 16.
    const unsigned bytesPerPixel = block.bitsPerPixel / 8;
    const unsigned channels = bytesPerPixel > 2 ? 3 : 1;
    const unsigned bits = bytesPerPixel > 2 ? bytesPerPixel * 8 / 3 : bytesPerPixel * 8;
    // A line of both sides holds the pixels of each.
    const std::uint32_t linePixels =
        block.duplex && bytesPerPixel != 0 ? block.bytesPerLine / bytesPerPixel : block.pixels;
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH)
        return;
    char file[160];
    // The name carries the dimensions needed to open the raw data, such as
    // FindEdge600--5400x600x1x8bits.raw. Measurements with the same name and size replace each
    // other, so of the offset rounds the last one remains.
    std::snprintf(file, sizeof file, "%s%u--%ux%ux%ux%ubits.raw", name.c_str(), block.xResolution,
                  linePixels, block.lines, channels, bits);
    std::string path(folder, length);
    if (path.back() != '\\')
        path += '\\';
    path += file;
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(handle, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(handle);
}

}  // namespace tovex::lld
