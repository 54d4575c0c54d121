// The scan road's set-up, start and stop on the engine: SetScanParameter derives and keeps the
// scan block and applies the mode; StartScanEx moves the carriage (flatbed) or sets up the feed
// (feeder), programs the pixel format, window, line period and scan motor tables, arms the
// scan and waits for paper; StopScanEx ends the page, returns the carriage and lets the sheet
// go. The readers are in CLLDScannerRead.cpp.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "engine/CLLDScanner.h"
#include "engine/LLDScanBlock.h"
#include "engine/LLDShading.h"

namespace tovex::lld {

namespace {

// Time between the batch that carries the scan enable bit and the arming of the watchdog with the
// start trigger. StartScanCore takes it after its port turn has ended, so other users of the port
// are not held up for it.
constexpr DWORD kScanArmSettle = 50;
// Time between the start trigger and the write that clears bit 7 of the watchdog arm register.
constexpr DWORD kScanStartSettle = 15;
// How long StopContinuousPage waits, once the tray reads empty, before it looks at the trailing
// edge register to learn whether a last sheet is still passing.
constexpr DWORD kEmptyTrayWait = 1500;
// Rest after the motor has stopped at the end of a flatbed scan, before the carriage position is
// read and the way to the lock is worked out from it.
constexpr DWORD kFlatbedStopSettle = 200;

// The resolution index of the motor current and step type tables.
std::size_t ResolutionIndex(std::uint32_t yResolution, bool grey) {
    // The list runs downwards and the first entry not above the resolution wins, so 250 dpi takes
    // the 200 entry, index 4. Anything under 150 dpi keeps the last index, 5. The grey half of
    // each profile table follows the first six entries: 300 dpi is 3, or 9 in grey.
    static constexpr std::uint32_t kListed[] = {1200, 600, 400, 300, 200, 150};
    std::size_t index = std::size(kListed) - 1;
    for (std::size_t i = 0; i < std::size(kListed); ++i) {
        if (yResolution >= kListed[i]) {
            index = i;
            break;
        }
    }
    return index + (grey ? 6 : 0);
}

// The dpi in a mode section's name ("RC-600" gives 600).
std::int32_t SectionDpi(const std::string& name) {
    // Zero means no number was found: a name without a dash, or text after it that does not parse,
    // leaves dpi as it was. SetScanParameter then falls back on the block's own resolution.
    const std::size_t dash = name.find('-');
    std::int32_t dpi = 0;
    if (dash != std::string::npos)
        std::from_chars(name.data() + dash + 1, name.data() + name.size(), dpi);
    return dpi;
}

}  // namespace

// --- SetScanParameter ---

int CLLDScanner::SetScanParameter(const LLDScanParam& param) {
    // Sources 0, 2 and anything above 7 are flatbed, 3 and 6 are duplex, and what is left (1, 4, 5
    // and 7) is the one-sided feeder. The kind chosen here picks the profile section and, once the
    // set-up is accepted, is kept for StartScanCore.
    const unsigned source = param.source;
    const bool flatbedSource = source == 0 || source == 2 || source > 7;
    const bool duplexSource = source == 3 || source == 6;
    const int kind = flatbedSource  ? kReflectionKind
                     : duplexSource ? kDuplexFeederKind
                                    : kFeederKind;
    // The width check uses the window of the source's section.
    profile_.SelectSource(kind);
    LLDScanBlockInputs inputs;
    // A window key that is absent or has fewer than four numbers leaves the default window in the
    // inputs, so that DeriveScanBlock decides what becomes of it.
    if (const ProfileKey* window = profile_.Key("Window"); window && window->Count() >= 4) {
        inputs.window = {window->Number(0), window->Number(1), window->Number(2),
                         window->Number(3)};
    }
    inputs.unitDpi = profile_.Value("UnitDpi", 0, 1200);
    inputs.flatbedOrigin[0] = profile_.Value("OriginalOffset", 0);
    inputs.flatbedOrigin[1] = profile_.Value("OriginalOffset", 1);
    inputs.feederOrigin[0] = profile_.Value("OriginalOffset", 2);
    inputs.feederOrigin[1] = profile_.Value("OriginalOffset", 3);
    inputs.rawModeOn = rawMode_;
    const std::optional<LLDScanBlock> block = DeriveScanBlock(param, inputs);
    // The size GetDataStatus announces must fit its record: a larger scan is refused here,
    // not handed out with a wrapped size.
    if (!block || !DataStatusOf(*block).TotalBytes()) {
        // A refused set-up changes nothing: the one in force keeps its source's window.
        if (road_.block)
            profile_.SelectSource(road_.sourceKind);
        return Fail(LLD_INVALID_PARAMETER);
    }
    // From here on the hardware mode changes, so the old block no longer describes the scanner. If
    // raw mode or the mode set-up fails below, no block is left and StartScanCore refuses to
    // start, where otherwise it would run the old block on a half-changed mode.
    road_.block.reset();

    // The feeder sources read the feeder-empty bit; what it says does not change the set-up.
    if (!block->flatbed)
        SensorANoSheet();
    MarkDuplexRegisters(block->duplex);
    if (param.RawMode() && !SetRawMode())
        return Fail(LLD_REGISTER_READ_FAILED);

    if (!ApplyBlockMode(kind, *block))
        return Fail(LLD_REGISTER_READ_FAILED);
    // Raw mode keeps no offsets, so AlignStagger then does no rounding to a sensor multiple and
    // asks for no extra lines.
    road_.staggerOffsets.clear();
    if (!block->rawMode) {
        if (const ProfileKey* staggered = profile_.Key("Staggered"))
            road_.staggerOffsets = staggered->numbers;
    }
    const auto section = profile_.ModeSectionName(kind, static_cast<int>(block->bitsPerPixel),
                                                  static_cast<int>(block->xResolution));
    // The stagger offsets are counted in lines of this dpi, and AlignStagger divides by it. It
    // must therefore be above zero, which the fallback to the block's resolution ensures when the
    // section's name gives no number.
    road_.sectionDpi = section ? SectionDpi(*section) : 0;
    if (road_.sectionDpi <= 0)
        road_.sectionDpi = static_cast<std::int32_t>(block->xResolution);
    registers_->SetUpBuffer1200();

    road_.sourceKind = kind;
    road_.useStoredShading = param.useStoredShading == 1;
    road_.scaleStoredGains = param.calibrationFlag == 1;
    // Continuous feeding: the next sheet is fed without a new start.
    const bool tooFine =
        block->xResolution > 300 ||
        (block->xResolution == 300 && block->bitsPerPixel == 24 && kind == kDuplexFeederKind);
    // Each condition rules a batch out by itself: the profile switch, the flatbed, a resolution
    // that is too fine, business cards, or no further sheets. At 300 dpi colour is still fed
    // continuously one-sided but not in duplex. Any value other than 0 in moreSheets counts as
    // more to come.
    continuousFeed_ = profile_.Value("ContinueScan", 0) == 1 && kind != kReflectionKind &&
                      !tooFine && !block->businessCard && param.moreSheets != 0;
    // A stop asked for during the batch keeps this the last sheet.
    lastSheet_ = param.moreSheets == 0 || stopRequested_.load();
    road_.top = param.top;
    // The block is stored after every step that can fail, so its presence means that the profile,
    // the mode and the figures above belong together.
    road_.block = *block;
    cardEmptyAnswered_ = false;
    status_ = FB_NO_ERROR;
    return 1;
}

// Changes the shadows and marks them; the values go out with a later batch. Both cases are written
// out in full, so a one-sided scan after a duplex one clears the three bits and the two whole
// registers instead of inheriting them.
void CLLDScanner::MarkDuplexRegisters(bool duplex) {
    for (const auto& [reg, bit] :
         {std::pair{protocol::kRegisterDuplexSensor, protocol::kDuplexSensorBit},
          std::pair{protocol::kRegisterGammaMode, protocol::kDuplexGammaBit},
          std::pair{protocol::kRegisterDuplexPath, protocol::kDuplexPathBit}}) {
        const std::uint8_t value = registers_->Shadow(reg);
        registers_->SetShadowMarked(reg,
                                    duplex ? value | bit : static_cast<std::uint8_t>(value & ~bit));
    }
    registers_->SetShadowMarked(protocol::kRegisterDuplexSelect, duplex ? 1 : 0);
    registers_->SetShadowMarked(protocol::kRegisterDuplexMode, duplex ? 2 : 0);
}

void CLLDScanner::MarkCarrierPath() {
    registers_->SetShadowMarked(
        protocol::kRegisterMotorSelect,
        registers_->Shadow(protocol::kRegisterMotorSelect) | protocol::kUpperLampBit);
    registers_->SetShadowMarked(protocol::kRegisterFeedPath,
                                registers_->Shadow(protocol::kRegisterFeedPath) & ~0x02);
}

// The carrier's two bits are marked after the mode has been applied, so they stand over whatever
// the mode put in those registers. They are marked even when the mode failed; the result speaks
// for the mode alone.
bool CLLDScanner::ApplyBlockMode(int sourceKind, const LLDScanBlock& block) {
    const bool applied = ApplyScanModeToHardware(sourceKind, static_cast<int>(block.bitsPerPixel),
                                                 static_cast<int>(block.xResolution));
    if (block.carrier)
        MarkCarrierPath();
    return applied;
}

// Works on a block passed in rather than on the stored one, which lets SetScanParameter test the
// announced size before it accepts the block. With line skipping an odd count rounds down: 101
// device lines are announced as 50.
LLDDataStatus CLLDScanner::DataStatusOf(const LLDScanBlock& block) {
    LLDDataStatus status;
    status.bytesPerLine = block.bytesPerLine;
    // At 75 dpi the flatbed scans at 150 and hands out every second line: the caller gets
    // the lines it will be given, not the device's.
    status.lines = block.skip75Lines ? block.lines / 2 : block.lines;
    return status;
}

// The caller's record is written only after the total has proved to fit, so on failure it keeps
// what it held.
int CLLDScanner::FillDataStatus(LLDDataStatus& status) {
    if (!road_.block)
        return 0;
    const LLDDataStatus filled = DataStatusOf(*road_.block);
    if (!filled.TotalBytes())
        return Fail(LLD_INVALID_PARAMETER);
    status = filled;
    return 1;
}

// --- StartScanEx ---

std::size_t CLLDScanner::MotorTableIndex(const LLDScanBlock& block, bool feederMotor,
                                         std::string& prefix) const {
    // Finds the entry for the profile's motor keys: the prefix names the key family and the index
    // the place in it. A duplex block's yResolution counts the lines of both sides, so it is
    // halved first: 600 becomes 300 and gives index 3. The flatbed motor is never treated as
    // duplex, even when the block is, as in a lamp measurement.
    const bool grey = block.bitsPerPixel == 8 || block.bitsPerPixel == 16;
    const bool duplexFeeder = feederMotor && road_.sourceKind == kDuplexFeederKind;
    prefix = !feederMotor ? "FB" : duplexFeeder ? "DADF" : "ADF";
    return ResolutionIndex(duplexFeeder ? block.yResolution / 2 : block.yResolution, grey);
}

void CLLDScanner::SetMotorCurrents(const LLDScanBlock& block, bool feederMotor) {
    std::string p;
    const std::size_t index = MotorTableIndex(block, feederMotor, p);
    auto current = [&](const char* name) {
        return static_cast<unsigned>(profile_.Value(p + name, index) & 3);
    };
    // Four two-bit currents share one byte, with go-home on top and forward scan at the bottom.
    // Values 1, 2, 3 and 0 give 0x40 + 0x20 + 0x0C + 0 = 0x6C. The mask in the helper keeps a
    // larger profile value from running into its neighbour.
    const auto currents = static_cast<std::uint8_t>(
        (current("GoHomeMotorCurrent") << 6) | (current("FastForwardMovingMotorCurrent") << 4) |
        (current("BackwardMovingMotorCurrent") << 2) | current("ForwardScanMovingMotorCurrent"));
    registers_->SetShadowMarked(protocol::kRegisterMotorCurrent, currents);
    registers_->SetShadowMarked(protocol::kRegisterFeederMotorCurrent, currents);
    registers_->SetShadowMarked(
        protocol::kRegisterWatchdogArm,
        registers_->Shadow(protocol::kRegisterWatchdogArm) | protocol::kMotorDriveBits);
    registers_->SetShadowMarked(
        protocol::kRegisterMotorHold,
        registers_->Shadow(protocol::kRegisterMotorHold) | protocol::kMotorHoldBit);
}

bool CLLDScanner::ApplyMotorCurrents(const LLDScanBlock& block, bool feederMotor) {
    SetMotorCurrents(block, feederMotor);
    std::string p;
    const std::size_t index = MotorTableIndex(block, feederMotor, p);
    // The step type takes the top three bits, and the low five are kept. ScanStepType is read back
    // later as a power of two, in ProgramFeedGeometry and ReturnCarriageToLock, so the currents
    // must be applied before any distance is converted: type 2 means a factor of 4.
    const auto stepType = static_cast<std::uint8_t>(profile_.Value(p + "MotorTypeSel", index) & 7);
    for (std::uint8_t reg : {protocol::kRegisterScanStepType, protocol::kRegisterStepType})
        registers_->SetShadowMarked(
            reg, static_cast<std::uint8_t>((registers_->Shadow(reg) & 0x1F) | (stepType << 5)));
    return true;
}

// Turns the caller's pixel count into what the device must deliver per line, and leaves the
// results in road_: device pixels and bytes, stagger lines, span, trim and lead.
// ProgramScanRegisters and the buffer fill level use them, so this has to run first on each start.
void CLLDScanner::AlignStagger(LLDScanBlock& block) {
    const bool grey = block.bitsPerPixel == 8 || block.bitsPerPixel == 16;
    std::uint32_t pixels = block.pixels;
    // Grey on two channels: the scanner counts the caller's pixels, whose bytes the block
    // keeps (an odd count is one more than twice the halved one).
    if (grey && !block.oneChannelGrey)
        pixels = std::max(2 * pixels, block.bytesPerLine / (block.duplex ? 2 : 1) * 8 /
                                          static_cast<std::uint32_t>(block.bitsPerPixel));
    // The count before any rounding, kept as the lower limit for the edge correction further down.
    // For 8-bit grey on two channels with a halved count of 50 and 101 bytes per line, the larger
    // figure, 101, is taken, so the odd pixel is not lost.
    const std::uint32_t asked = pixels;
    pixels += pixels & 1;
    road_.staggerLines.clear();
    road_.span = 0;
    const std::size_t count = road_.staggerOffsets.size();
    std::uint32_t multiple = 1;
    if (count > 1) {
        // In colour the offsets are spread over three channels, so 12 offsets ask for a multiple
        // of 4; grey and 1-bit lines need the full 12. With a multiple of 4, 1001 asked pixels
        // first become 1002 and then 1004.
        multiple = block.bitsPerPixel >= 24 ? std::max<std::uint32_t>(1, count / 3)
                                            : static_cast<std::uint32_t>(count);
        pixels = (pixels + multiple - 1) / multiple * multiple;
        const std::uint64_t yPerSide = block.duplex ? block.yResolution / 2 : block.yResolution;
        std::vector<unsigned> lines;
        unsigned smallest = UINT_MAX;
        for (std::int32_t offset : road_.staggerOffsets) {
            // Offsets are scaled from the section's dpi to the scan's lines per side and rounded
            // up; negative ones count as zero. At 600 dpi in the section and 300 lines per inch,
            // an offset of 8 gives (2400 + 599) / 600 = 4 lines.
            const std::uint64_t scaled = std::uint64_t(std::max(offset, 0)) * yPerSide;
            lines.push_back(static_cast<unsigned>((scaled + road_.sectionDpi - 1) /
                                                  static_cast<std::uint64_t>(road_.sectionDpi)));
            smallest = std::min(smallest, lines.back());
        }
        road_.span = 0;
        // Only the differences between the rows matter, so the smallest delay is taken off each
        // one. The largest that remains is the span, the number of lines read beyond the page so
        // that the most delayed row also reaches the last line.
        for (unsigned& line : lines) {
            line -= smallest;
            road_.span = std::max(road_.span, line);
        }
        road_.staggerLines = std::move(lines);
    }
    // The rounding must not carry the window past the glass (or the feeder's path): an area
    // that ends at its edge keeps the largest count that fits, down to the asked pixels (an
    // odd count when the whole glass is odd, as 639 pixels at 75 dpi are).
    if (block.xStart <= block.windowPixels && pixels > block.windowPixels - block.xStart) {
        const std::uint32_t fits = (block.windowPixels - block.xStart) / multiple * multiple;
        if (fits >= asked)
            pixels = fits;
    }
    road_.trimPixels = 0;
    road_.frontLeadLines = 0;
    // The trims and leads line a sheet's two sides up in the feeder's path; on the flatbed the
    // back sensor sees no sheet (the lamp measurement of both sides), so its line has neither.
    if (block.duplex && !block.flatbed) {
        // StartEdge holds lengths in units of UnitDpi, and business cards have entries of their
        // own. A trim of 40 at 1200 units per inch becomes 40 * 300 / 1200 = 10 pixels at 300 dpi.
        const std::int32_t unit = profile_.Value("UnitDpi", 0, 1200);
        road_.trimPixels = static_cast<std::uint32_t>(
            std::int64_t{profile_.Value("StartEdge", block.businessCard ? 16 : 17)} *
            block.xResolution / unit);
        std::int32_t lead = profile_.Value("StartEdge", block.businessCard ? 11 : 8);
        // One-channel lines (grey, and the 1-bit lines made from grey) have the grey lead.
        if (grey || block.bitsPerPixel == 1)
            lead -= profile_.Value("StartEdge", block.businessCard ? 19 : 21);
        // Taking off the grey lead can make the figure negative. It is held at zero before the
        // cast, since a negative value would turn into a huge unsigned line count.
        road_.frontLeadLines =
            static_cast<std::uint32_t>(std::max<std::int64_t>(lead, 0) * block.xResolution / unit);
    }
    road_.devicePixels = pixels + road_.trimPixels;
    // The trimmed pixels are part of what the device sends, so they count here. The product is
    // formed in 64 bits, and a part-filled last byte counts whole: 1004 one-bit pixels take 126
    // bytes, or 252 for the two sides of a duplex line.
    const std::uint64_t sideBytes =
        (std::uint64_t{road_.devicePixels} * block.bitsPerPixel + 7) / 8;
    road_.deviceLineBytes = static_cast<std::uint32_t>(block.duplex ? 2 * sideBytes : sideBytes);
}

// Converts the profile's feeder lengths into the five feed registers. The feeds before the scan
// are in motor steps and those after it in scan lines. It relies on the step type that
// ApplyMotorCurrents has put in the shadow, so it comes after that call.
bool CLLDScanner::ProgramFeedGeometry(const LLDScanBlock& block, std::uint16_t top) {
    const std::int64_t unit = profile_.Value("UnitDpi", 0, 1200);
    const std::int64_t motorDpi = profile_.Value("MotorDpi", 0, 600);
    const std::int64_t f = 1 << ((registers_->Shadow(protocol::kRegisterScanStepType) >> 5) & 7);
    const bool duplex = road_.sourceKind == kDuplexFeederKind;
    // One-channel lines (grey, and the 1-bit lines made from grey) start later on the duplex
    // path.
    const bool grey =
        block.bitsPerPixel == 8 || block.bitsPerPixel == 16 || block.bitsPerPixel == 1;
    const char* key = duplex ? (block.businessCard ? "DBIZDimension" : "DADFDimension")
                             : (block.businessCard ? "BIZDimension" : "ADFDimension");
    const std::int64_t y = block.yResolution;
    std::int64_t pre = 0;
    std::int64_t post = 0;
    // The one-sided feeder has separate entries for a carrier sheet (1 and 2) and for plain
    // feeding (4 and 5). In duplex only grey or 1-bit business cards use 4 and 5; every other
    // duplex scan uses 1 and 2, with the later start added for one-channel lines.
    if (!duplex) {
        pre = profile_.Value(key, block.carrier ? 1 : 4);
        post = profile_.Value(key, block.carrier ? 2 : 5);
    } else if (block.businessCard && grey) {
        pre = profile_.Value(key, 4) + profile_.Value("StartEdge", 20);
        post = profile_.Value(key, 5);
    } else {
        pre = profile_.Value(key, 1) + (grey ? profile_.Value("StartEdge", 20) : 0);
        post = profile_.Value(key, 2);
    }
    // A length of 1200 units at 1200 per inch, a 600 dpi motor and a step factor of 4 gives 1200 *
    // 4 * 600 / 1200 = 2400 steps. The post-feed has no step factor: 600 units at 300 lines per
    // inch are 150 lines.
    const std::int64_t feed = profile_.Value(key, 0) * f * motorDpi / unit;
    const std::int64_t preFeed = (top + pre) * f * motorDpi / unit;
    const std::int64_t postFeed = post * y / unit;
    const std::int64_t scanLength = LLDScanParam::kLengthToEndOfSheet / unit * y;
    // ProtectLength is in millimetres, hence the 25.4. A value of 10 at 300 lines per inch gives
    // 118 lines, with the fraction dropped.
    const auto protect = static_cast<std::int64_t>(profile_.Value("ProtectLength", 0) * y / 25.4);
    // A register of two bytes holds up to 65535 and one of three up to 16777215. All five figures
    // are tested before the first is set, so a length that does not fit refuses the scan and
    // leaves no mixture of old and new geometry in the shadows.
    auto fits = [](std::int64_t value, unsigned bytes) {
        return value >= 0 && value < (std::int64_t{1} << (8 * bytes));
    };
    if (!fits(feed, 3) || !fits(preFeed, 2) || !fits(postFeed, 2) || !fits(scanLength, 3) ||
        !fits(protect, 2))
        return false;
    registers_->SetValue(protocol::kRegisterRemainingSteps, 3, static_cast<std::uint32_t>(feed));
    registers_->SetValue(protocol::kRegisterPreFeed, 2, static_cast<std::uint32_t>(preFeed));
    registers_->SetValue(protocol::kRegisterPostFeed, 2, static_cast<std::uint32_t>(postFeed));
    registers_->SetValue(protocol::kRegisterScanLength, 3, static_cast<std::uint32_t>(scanLength));
    registers_->SetValue(protocol::kRegisterProtectLength, 2, static_cast<std::uint32_t>(protect));
    return true;
}

// Fills the shadows for pixel format, window, line period and motor, and returns the motor tables
// with the number of acceleration steps. The order matters: the motor figures are computed from
// the line period set just before. A flatbed start calls it twice, first to learn the acceleration
// for the carriage move and again after that move.
LLDStatus CLLDScanner::ProgramScanRegisters(const LLDScanBlock& block, std::uint32_t& acceleration,
                                            std::vector<std::uint16_t> (&tables)[3]) {
    const LLDSensorFigures figures = LLDSensorFigures::FromProfile(profile_);
    const bool grey = block.bitsPerPixel == 8 || block.bitsPerPixel == 16;
    if (LLDStatus s = SetPixelFormat(*registers_, block.bitsPerPixel); s != FB_NO_ERROR)
        return s;
    // Grey reads one channel (0x04 bit 2) or two (bit 3), as the block's line layout has it.
    if (grey) {
        const auto channels = static_cast<std::uint8_t>(block.oneChannelGrey ? 0x04 : 0x08);
        registers_->SetShadowMarked(
            protocol::kRegisterPixelFormat,
            static_cast<std::uint8_t>((registers_->Shadow(protocol::kRegisterPixelFormat) & ~0x0C) |
                                      channels));
    }
    LLDPixelWindowRequest window;
    window.xResolution = block.xResolution;
    window.xStart = block.xStart;
    // Grey on two channels: the window counts pixel clocks, two pixels each.
    window.pixels = grey && !block.oneChannelGrey ? road_.devicePixels / 2 : road_.devicePixels;
    // The extra lines are those AlignStagger found. Without them the rows that see a line late
    // would have no data for the end of the page.
    window.lines = block.lines + road_.span;
    window.feeder = !block.flatbed;
    window.normalCase = !stopHandled_.load() && !rawMode_ && warmUpDone_.load() && !calibrating_ &&
                        !road_.lampCheck;
    window.rawMode = rawMode_;
    // Grey on two channels counts the glass in pixel clocks, as its width: at 8 bits (600 and
    // 400 dpi) and at 16 bits alike, since the whole width in clocks would end the window a
    // glass's width past the area, off the glass.
    window.halfWindow = grey && !block.oneChannelGrey;
    window.feedLoadStep = profile_.Value("FeedLoadStep", 0);
    if (LLDStatus s = SetPixelWindow(*registers_, window, figures); s != FB_NO_ERROR)
        return s;
    const bool highSpeed = registers_->PacketSize() == protocol::kHighSpeedPacket;
    LLDLinePeriodRequest period;
    period.bytesPerLine = road_.deviceLineBytes;
    period.bitsPerPixel = block.bitsPerPixel;
    period.xResolution = block.xResolution;
    period.flatbed = block.flatbed;
    period.path = block.flatbed  ? LLDScanPath::Flatbed
                  : block.duplex ? LLDScanPath::DuplexFeeder
                                 : LLDScanPath::Feeder;
    period.highSpeed = highSpeed;
    period.businessCard = block.businessCard;
    period.dataRateFull = profile_.Value("DataRate", 0);
    period.dataRateHigh = profile_.Value("DataRate", 1);
    period.sixthDummyFactor = profile_.Value("DummyFactor", 5);
    if (LLDStatus s = SetLinePeriodForDataRate(*registers_, period, figures); s != FB_NO_ERROR)
        return s;
    LLDScanMotorRequest motor;
    motor.xResolution = block.xResolution;
    motor.yResolution = block.yResolution;
    motor.highSpeed = highSpeed;
    motor.flatbed = block.flatbed;
    motor.stopHandled = stopHandled_.load();
    motor.autoCalculateMaxSpeed = profile_.Value("AutoCalculateMaxPPS", 0) == 1;
    const ProfileKey* window4 = profile_.Key("Window");
    motor.windowLength =
        window4 && window4->Count() >= 4 ? window4->Number(3) - window4->Number(1) : 0;
    motor.unitDpi = profile_.Value("UnitDpi", 0, 1200);
    if (const ProfileKey* table = profile_.MotorTable(1); table && table->Count() >= 4)
        motor.scanTable = {table->Number(0), table->Number(1), table->Number(2), table->Number(3)};
    motor.scanDecelerationStep = profile_.Value("ScanDecelerationStep", 0);
    motor.deviceRelease = port_.Release();
    LLDScanMotorTables motorTables;
    // The line period and step divider as SetLinePeriodForDataRate left them, before the motor
    // computation. The loop below puts them back before each retry, so that every try starts from
    // the same base and not from the last try's result.
    const std::uint8_t periodHigh = registers_->Shadow(protocol::kRegisterLinePeriod);
    const std::uint8_t periodLow = registers_->Shadow(protocol::kRegisterLinePeriodLow);
    const std::uint8_t stepDivider = registers_->Shadow(protocol::kRegisterStepDivider);
    if (LLDStatus s = ComputeScanMotorTables(*registers_, motor, figures, motorTables);
        s != FB_NO_ERROR)
        return s;
    // At low resolutions a short line time asks the carriage for a speed it reaches only
    // after a longer way than lies between the home sensor and the area (or never): the
    // carriage would start at home and the page's first rows pass unread. Dummy lines slow
    // the line (and so the carriage) until the acceleration fits that way.
    if (block.flatbed && !calibrating_ && !road_.lampCheck) {
        const std::int64_t unit = profile_.Value("UnitDpi", 0, 1200);
        const std::int64_t motorDpi = profile_.Value("MotorDpi", 0, 600);
        const std::int64_t edge =
            leadingEdge_ != 0 ? leadingEdge_ : profile_.Value("DefaultEdge", 0);
        // The way is counted from position zero: up to the lock, on to the glass edge and then to
        // the area. A yStart of 300 at 300 dpi with a 600 dpi motor adds 300 * 2 * 600 / 300 =
        // 1200. StartScanCore moves from the lock, so if the acceleration fits this way, its move
        // cannot lead back past zero.
        const std::int64_t way = profile_.Value("LockPos", 0) + edge +
                                 std::int64_t{block.yStart} * 2 * motorDpi * unit / 1200 /
                                     std::max(block.yResolution, 1u);
        // The acceleration register is one byte, so its top value is taken as a speed not reached,
        // whatever the way. Otherwise the groups become a distance in the same measure as the way:
        // 100 groups of 8 steps at a factor of 4 are 2 * 800 / 4 = 400.
        auto tooLong = [&] {
            const std::int64_t groups = registers_->Shadow(protocol::kRegisterAccelerationSteps);
            return groups >= 0xFF ||
                   2 * groups * MotorGroupSize(*registers_) / ScanStepFactor(*registers_) > way;
        };
        // The number of dummy lines sits in the low four bits. Stopping at 15 ends the search and
        // also keeps the added one from carrying into the upper four bits, which mean something
        // else.
        while (tooLong() && (registers_->Shadow(protocol::kRegisterDummyLines) & 0x0F) < 0x0F) {
            registers_->SetShadowMarked(
                protocol::kRegisterDummyLines,
                static_cast<std::uint8_t>(registers_->Shadow(protocol::kRegisterDummyLines) + 1));
            registers_->SetShadowMarked(protocol::kRegisterLinePeriod, periodHigh);
            registers_->SetShadowMarked(protocol::kRegisterLinePeriodLow, periodLow);
            registers_->SetShadowMarked(protocol::kRegisterStepDivider, stepDivider);
            if (LLDStatus s = ComputeScanMotorTables(*registers_, motor, figures, motorTables);
                s != FB_NO_ERROR)
                return s;
        }
    }
    tables[0] = std::move(motorTables.table1);
    tables[1] = std::move(motorTables.table2);
    tables[2] = std::move(motorTables.table3);
    // The register counts groups, and the callers need single steps. The value is read after the
    // loop, so it belongs to the tables that were finally chosen.
    acceleration =
        registers_->Shadow(protocol::kRegisterAccelerationSteps) * MotorGroupSize(*registers_);
    return FB_NO_ERROR;
}

// Each table goes to its own address, low byte first, so 0x1234 is sent as 34 12. An empty table
// is skipped and the scanner's memory at that place stays as it is. StartScanCore already holds a
// turn on the port when it calls this, so turns must be able to nest.
bool CLLDScanner::WriteMotorTables(const std::vector<std::uint16_t> (&tables)[3]) {
    const UsbScanPort::Turn turn(port_);
    for (unsigned i = 0; i < 3; ++i) {
        if (tables[i].empty())
            continue;
        std::vector<std::uint8_t> bytes(2 * tables[i].size());
        for (std::size_t k = 0; k < tables[i].size(); ++k) {
            bytes[2 * k] = static_cast<std::uint8_t>(tables[i][k]);
            bytes[2 * k + 1] = static_cast<std::uint8_t>(tables[i][k] >> 8);
        }
        if (!registers_->MemoryWrite(protocol::MotorTableAddress(i + 1), bytes.data(),
                                     static_cast<std::uint32_t>(bytes.size())))
            return false;
    }
    return true;
}

// Records the status and idles the motor outputs, but leaves the running and scanning marks set.
// StopScanCore clears those, and it reads the status kept here to choose between its short and its
// full ending.
int CLLDScanner::FailScan(std::uint8_t status) {
    status_ = status;
    if (!rawMode_)
        IdleMotorOutputs();
    return 0;
}

int CLLDScanner::StartScanCore(bool byStartScan) {
    if (!road_.block)
        return Fail(LLD_INVALID_PARAMETER);
    // Within a running batch the feeder is already moving and programmed, so only the page's own
    // state is renewed. StopContinuousPage leaves road_.running set between sheets to bring the
    // next start here.
    if (road_.running && !calibrating_ && continuousFeed_ && !road_.current.flatbed)
        return ContinuePage(byStartScan);
    LLDScanBlock block = *road_.block;
    // A read of an earlier page may still be under way into the buffers that go now.
    port_.CancelAsyncRead();
    road_.FreeBuffers();
    road_.running = true;
    // The polling thread honours the stop switch on feeder scans only.
    flatbedPath_ = block.flatbed;
    scanning_ = true;
    road_.startedByStartScan = byStartScan;
    road_.fullStart = true;
    registers_->SetScanning(true);
    const bool feeder = !block.flatbed;
    const bool measuring = calibrating_ || road_.lampCheck;
    // Placing the carriage and lowering the roller is done once; feedSetUp_ stays set until
    // ReturnCarriageFromFeeder clears it. After a stop request the path is not prepared. A failure
    // that left no status of its own is reported as a register failure.
    if (feeder && !feedSetUp_ && !stopRequested_.load() && !PrepareFeederPath(block))
        return FailScan(status_ == FB_NO_ERROR ? std::uint8_t{LLD_REGISTER_READ_FAILED} : status_);
    if (!SelectMotor(feeder ? Motor::Feeder : Motor::Flatbed))
        return FailScan(LLD_REGISTER_READ_FAILED);
    // Selecting the motor reloads [Init]; the mode's sensor figures come back over it.
    profile_.ApplyScanMode(road_.sourceKind, static_cast<int>(block.bitsPerPixel),
                           static_cast<int>(block.xResolution));
    profile_.ClearRegisterLists();
    // Bit 3 follows the profile's calibration switch for this scan and is cleared again by
    // StopScanCore. Raw mode and the lamp check keep the bit as they find it.
    if (!rawMode_ && !road_.lampCheck)
        registers_->SetShadowMarked(
            protocol::kRegisterScanSwitches,
            static_cast<std::uint8_t>(
                (registers_->Shadow(protocol::kRegisterScanSwitches) & ~0x08) |
                ((profile_.Value("CalibrationSwitch", 0) & 1) << 3)));
    if (feeder) {
        registers_->SetShadowMarked(protocol::kRegisterDirection,
                                    registers_->Shadow(protocol::kRegisterDirection) & ~0x20);
        // The clutch is engaged for a normal start and left open once a stop has been requested,
        // so that no further sheet is drawn in.
        registers_->SetShadowMarked(
            protocol::kRegisterLampClutch,
            stopRequested_.load()
                ? registers_->Shadow(protocol::kRegisterLampClutch) & ~protocol::kClutchBit
                : registers_->Shadow(protocol::kRegisterLampClutch) | protocol::kClutchBit);
    } else {
        // Measurements (calibration, the lamp check) leave the lamps as they are.
        if (profile_.Value("EnableFbModeUpLampOnOff", 0) == 1 && !measuring) {
            registers_->SetShadowMarked(
                protocol::kRegisterMotorSelect,
                registers_->Shadow(protocol::kRegisterMotorSelect) & ~protocol::kUpperLampBit);
            flatbedLampSwitch_ = true;
        }
        // A measurement leaves the carriage where it stops.
        const bool autoHome = profile_.Value("EnableAutoGoHome_FB", 0) == 1 && !measuring;
        registers_->SetShadowMarked(protocol::kRegisterDirection,
                                    autoHome
                                        ? registers_->Shadow(protocol::kRegisterDirection) | 0x20
                                        : registers_->Shadow(protocol::kRegisterDirection) & ~0x20);
    }
    if (!continuousFeed_)
        registers_->SetShadowMarked(protocol::kRegisterFeedSetUp,
                                    registers_->Shadow(protocol::kRegisterFeedSetUp) & ~0x18);
    AlignStagger(block);
    // The page in progress has its own copy. A later SetScanParameter replaces road_.block, while
    // the page's stop must still know whether this page came from the flatbed, the feeder or a
    // business card.
    road_.current = block;
    if (!ApplyMotorCurrents(block, feeder))
        return FailScan(LLD_INVALID_PARAMETER);

    std::vector<std::uint16_t> tables[3];
    std::uint32_t acceleration = 0;
    if (feeder) {
        if (!ProgramFeedGeometry(block, road_.top))
            return FailScan(LLD_INVALID_PARAMETER);
        feedSetUp_ = true;
    } else {
        // The carriage goes to the start of the area less the distance the scan motor needs
        // to reach its speed.
        if (ProgramScanRegisters(block, acceleration, tables) != FB_NO_ERROR)
            return FailScan(LLD_INVALID_PARAMETER);
        const std::int64_t unit = profile_.Value("UnitDpi", 0, 1200);
        const std::int64_t motorDpi = profile_.Value("MotorDpi", 0, 600);
        const unsigned stepFactor = ScanStepFactor(*registers_);
        // A measurement begins where the carriage stands.
        const std::int64_t edge = measuring           ? 0
                                  : leadingEdge_ != 0 ? leadingEdge_
                                                      : profile_.Value("DefaultEdge", 0);
        // With an edge of 200, a yStart worth 1200 and 800 acceleration steps at a factor of 4,
        // the move is 200 + 1200 - 400 = 1000, and full speed is reached just at the area. The
        // result is negative when the run-up is longer than the way from the lock, and the
        // carriage then backs up first.
        const std::int64_t distance =
            edge + std::int64_t{block.yStart} * 2 * motorDpi * unit / 1200 / block.yResolution -
            2 * std::int64_t{acceleration} / stepFactor;
        if (distance != 0 && !MoveAndWait(static_cast<int>(distance)))
            return FailScan(status_ == FB_NO_ERROR ? std::uint8_t{LLD_REGISTER_READ_FAILED}
                                                   : status_);
        // The carriage move has come in between, so the scan's own currents and step type are
        // marked again before the motor tables are computed from them.
        if (!ApplyMotorCurrents(block, feeder))
            return FailScan(LLD_INVALID_PARAMETER);
    }
    if (ProgramScanRegisters(block, acceleration, tables) != FB_NO_ERROR)
        return FailScan(LLD_INVALID_PARAMETER);
    const bool twoSegments = ((registers_->Shadow(protocol::kRegisterPixelClock) >> 5) & 7) == 2;
    if (!registers_->WriteImageBufferLayout(twoSegments))
        return FailScan(LLD_REGISTER_READ_FAILED);
    const bool grey = block.bitsPerPixel == 8 || block.bitsPerPixel == 16;
    if (feeder && continuousFeed_ && !calibrating_) {
        // The controller keeps feeding while it can hold about a letter page of lines.
        registers_->SetShadowMarked(protocol::kRegisterFeedSetUp,
                                    registers_->Shadow(protocol::kRegisterFeedSetUp) | 0x18);
        const std::uint32_t ySide = block.duplex ? block.yResolution / 2 : block.yResolution;
        // At 300 lines per inch this makes 300 * 11.75 * 1.03125 = 3635 lines. Duplex halves the
        // resolution first, because its yResolution covers both sides.
        const auto lineCount = static_cast<std::uint32_t>(ySide * 11.75 * 1.03125);
        SetBufferFillLevel(*registers_, road_.deviceLineBytes, grey, lineCount,
                           registers_->BufferBlocks());
        registers_->SetShadowMarked(
            protocol::kRegisterFeedControl,
            registers_->Shadow(protocol::kRegisterFeedControl) | protocol::kFeederPathBit);
    } else {
        SetBufferFillLevel(*registers_, road_.deviceLineBytes, false, 4,
                           registers_->BufferBlocks());
    }
    registers_->SetShadowMarked(protocol::kRegisterPixelFormatExtra, 3);
    registers_->SetShadowMarked(
        protocol::kRegisterEngineMode,
        registers_->Shadow(protocol::kRegisterEngineMode) | protocol::kEngineModeFeedBit);
    registers_->SetShadowMarked(
        protocol::kRegisterDirection,
        registers_->Shadow(protocol::kRegisterDirection) & ~protocol::kDirectionBackwardBit);

    // The motor tables are replaced only while the motor stands still; a motor that does not stop
    // in time ends the start here, before anything is sent.
    if (!WaitUntilMotorStops())
        return FailScan(LLD_MOTOR_RUNNING);
    {
        // The tables and the two batches take one turn; the settling pause holds nothing.
        const UsbScanPort::Turn turn(port_);
        if (!WriteMotorTables(tables) || !registers_->BatchWrite())
            return FailScan(LLD_REGISTER_READ_FAILED);
        // Scan enable goes with the start, so that nothing before it is taken for the scan.
        registers_->SetShadowMarked(
            protocol::kRegisterControl,
            registers_->Shadow(protocol::kRegisterControl) | protocol::kScanEnableBit);
        if (!registers_->BatchWrite())
            return FailScan(LLD_REGISTER_READ_FAILED);
    }
    Pause(kScanArmSettle);
    if (!ArmFeederWatchdog() ||
        !registers_->SetAndWrite(protocol::kRegisterStart, protocol::kTriggerValue))
        return FailScan(LLD_REGISTER_READ_FAILED);
    Pause(kScanStartSettle);
    if (!registers_->SetAndWrite(protocol::kRegisterWatchdogArm,
                                 registers_->Shadow(protocol::kRegisterWatchdogArm) & 0x7F))
        return FailScan(LLD_REGISTER_READ_FAILED);
    // The counters are taken from road_.current and have to be ready before the first read. They
    // are set only after the start has gone out, so a start that failed earlier leaves them
    // untouched.
    ResetPageCounters();
    status_ = FB_NO_ERROR;

    if (feeder) {
        if (const int waited = WaitForPaper(block); waited != 1)
            return waited;
    }
    if (!SelectSensor(feeder ? protocol::kSelectSensorA : protocol::kSelectHome))
        return FailScan(LLD_REGISTER_READ_FAILED);
    return 1;
}

void CLLDScanner::ResetPageCounters() {
    road_.linesHanded = 0;
    road_.deviceLinesRead = 0;
    road_.pageLines = 0;
    road_.pageEndKnown = false;
    road_.pageEnd = false;
    road_.firstRead = true;
    road_.jamMark = false;
    // The line count is widened before the multiplication because a large page can pass 32 bits:
    // 40000 lines of 120000 bytes are 4.8 billion. LetFeederSheetGo later takes zero bytes left as
    // a sign that the page was read to its end.
    const std::uint64_t lines = road_.current.lines;
    road_.bytesLeft = lines * road_.current.bytesPerLine;
}

// Polls until a sheet reaches sensor B, the cover opens or the time runs out. The sensors are read
// before the clock is checked, so even a timeout of zero gets one look. Business cards get half
// the time: a setting of 5 seconds becomes 2500 ms.
int CLLDScanner::WaitForPaper(const LLDScanBlock& block) {
    if (!SelectSensor(protocol::kSelectSensorB))
        return FailScan(LLD_REGISTER_READ_FAILED);
    const bool highSpeed = registers_->PacketSize() == protocol::kHighSpeedPacket;
    const DWORD seconds =
        static_cast<DWORD>(std::max(profile_.Value("ADFtimeout", highSpeed ? 1 : 0), 0));
    const DWORD limit = block.businessCard ? seconds * 1000 / 2 : seconds * 1000;
    const DWORD start = GetTickCount();
    bool clutchLetGo = false;
    for (;;) {
        // Once the last sheet has been picked up, the clutch is released a single time; the flag
        // keeps later polls from pausing and writing again. A pick-up bit that cannot be read is
        // passed over here, and the next poll tries again.
        if (lastSheet_.load() && !clutchLetGo && !block.businessCard) {
            const auto more = TestBit(protocol::kRegisterFeedPath, protocol::kFeedPathPickUpBit);
            if (more && !*more) {
                LetClutchGoAfterLastSheet(block);
                clutchLetGo = true;
            }
        }
        std::uint8_t sensors = 0;
        if (!registers_->Read(protocol::kRegisterSensors, &sensors))
            return FailScan(LLD_REGISTER_READ_FAILED);
        // The bit is set while the cover is closed. It is tested before the paper bit, so an open
        // cover is reported even if a sheet lies under the sensor. The paper bit works the other
        // way round: clear means that a sheet is there.
        if ((sensors & protocol::kSensorCoverClosedBit) == 0)
            return FailScan(FB_ADF_COVER_OPEN);
        if ((sensors & protocol::kSensorBNoSheetBit) == 0) {
            // A business card, once there, is fed on without the pick-up roller.
            if (block.businessCard &&
                !registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 0))
                return FailScan(LLD_REGISTER_READ_FAILED);
            return 1;
        }
        // The unsigned difference stays right when the tick counter wraps round to zero during the
        // wait.
        if (GetTickCount() - start >= limit) {
            if (block.businessCard) {
                // No card came: the scan ends here.
                StopScanCore();
                // The status is set after the stop, so that the caller learns of the missing card
                // and not of whatever the stop itself recorded.
                return FailScan(LLD_NO_DOCUMENT);
            }
            return FailScan(stopRequested_.load() ? FB_STOP_BUTTON_PRESSED : LLD_PAPER_JAM);
        }
        Pause(kStatusPollInterval);
    }
}

void CLLDScanner::LetClutchGoAfterLastSheet(const LLDScanBlock& block) {
    // The time the sheet needs from the flat sensor to the feed roller at the scan's pace.
    double k = block.bitsPerPixel >= 24 ? 1.1 : block.xResolution <= 300 ? 0.37 : 0.55;
    if (road_.sourceKind == kDuplexFeederKind)
        k *= 2;
    const unsigned dummyLines = (registers_->Shadow(protocol::kRegisterDummyLines) & 0x0F) + 1u;
    // A length of 25.4 mm in colour at 300 dpi without dummy lines gives 25.4 * 1.1 * 300 / 25.4 =
    // 330 ms, and 660 ms on the duplex path. Each dummy line stretches the line time, so the count
    // plus one multiplies the pause. The clamp guards the cast and bounds the wait.
    const double ms =
        profile_.Value("FlatSnrToRollerCLength", 0) * k * block.xResolution / 25.4 * dummyLines;
    Pause(static_cast<DWORD>(std::clamp(ms, 0.0, double{kMotorStopWait})));
    registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 0);
}

// Brings the carriage to its place for feeding, engages the clutch and, if sheets wait, lowers the
// pick-up roller. Any false result makes StartScanCore give up before the feeder motor is
// selected.
bool CLLDScanner::PrepareFeederPath(const LLDScanBlock& block) {
    const bool grey = block.bitsPerPixel == 8 || block.bitsPerPixel == 16;
    const std::int32_t unit = profile_.Value("UnitDpi", 0, 1200);
    SetMoveType(0);
    if (const std::int32_t offset = profile_.Value("ADFHomeOffset", 0); offset != 0) {
        // From the found leading edge (no calibration has left the carriage elsewhere).
        const std::int32_t edge =
            leadingEdge_ != 0 ? leadingEdge_ : profile_.Value("DefaultEdge", 0);
        // The profile's target is measured from the same origin as the leading edge, so the
        // difference is a relative move. It is zero, and skipped, when the edge already lies at
        // the target.
        const std::int32_t distance = profile_.Value("ADFHomeOffset", 1) - edge;
        if (!SelectMotor(Motor::Flatbed) || (distance != 0 && !MoveAndWait(distance)) ||
            !WaitUntilMotorStops() ||
            !registers_->WriteField(protocol::kRegisterLineDivisor, 3, 1, 0))
            return false;
    } else {
        // An unreadable sensor is a failure, which differs from a sensor that says the carriage is
        // away. A carriage already at home is left there, and neither of the two moves runs.
        const auto home = HomeSensor();
        if (!home)
            return false;
        if (!*home) {
            // Home first, then out to the feeder's offset.
            if (!registers_->WriteField(protocol::kRegisterMotorSelect, 0, 2, 1) ||
                !MoveCarriageCore(-kHomeSearchInches * unit))
                return false;
            WaitUntilMotorStops(kHomeWait);
            if (!MoveAndWait(profile_.Value("ADFHomeOffset", grey ? 2 : 1)))
                return false;
        }
    }
    if (!registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 1))
        return false;
    if (block.businessCard)
        return true;
    const auto more = TestBit(protocol::kRegisterFeedPath, protocol::kFeedPathPickUpBit);
    if (!more)
        return false;
    // With the pick-up bit clear there is nothing to lower the roller onto, and the preparation
    // counts as done.
    if (!*more)
        return true;
    const bool lowered =
        registers_->WriteField(protocol::kRegisterMotorSelect, 0, 2, 2) &&
        FeedBy(kPickUpRollerDown1Move, profile_.Value("ADFPickupRollerDown1", 4)) &&
        FeedBy(kPickUpRollerDown2Move, profile_.Value("ADFPickupRollerDown2", 4));
    return lowered;
}

// Runs one move under its own move type and then returns to type 0 whether or not the move worked.
// Without that, the next carriage move would run as a feeder move. A distance of zero counts as
// success with no motion.
bool CLLDScanner::FeedBy(int moveType, int distance) {
    SetMoveType(moveType);
    const bool moved = distance == 0 || MoveAndWait(distance);
    SetMoveType(0);
    return moved;
}

// Starts the next page of a batch without programming the scan again. The old read is cancelled
// before its buffers go, the line layout and counters are made anew, and fullStart tells that the
// scanner itself was not restarted.
int CLLDScanner::ContinuePage(bool byStartScan) {
    LLDScanBlock block = *road_.block;
    port_.CancelAsyncRead();
    road_.FreeBuffers();
    road_.startedByStartScan = byStartScan;
    road_.fullStart = false;
    AlignStagger(block);
    road_.current = block;
    ResetPageCounters();
    status_ = FB_NO_ERROR;
    if (!stopRequested_.load())
        return 1;
    // After a stop request only a sheet already on its way is read.
    if (!SelectSensor(protocol::kSelectSensorB))
        return FailScan(LLD_REGISTER_READ_FAILED);
    const bool highSpeed = registers_->PacketSize() == protocol::kHighSpeedPacket;
    const DWORD limit =
        static_cast<DWORD>(std::max(profile_.Value("ADFtimeout", highSpeed ? 5 : 4), 0)) * 1000;
    const DWORD start = GetTickCount();
    for (;;) {
        const auto noSheet = TestBit(protocol::kRegisterSensors, protocol::kSensorBNoSheetBit);
        if (!noSheet)
            return FailScan(LLD_REGISTER_READ_FAILED);
        if (!*noSheet)
            return 1;
        if (GetTickCount() - start >= limit) {
            // No sheet came after the stop request, so the batch is over. With continuousFeed_
            // off, the following StopScanCore takes the full ending instead of waiting for another
            // page.
            stopRequested_ = false;
            continuousFeed_ = false;
            SensorBNoSheet();
            return Fail(FB_STOP_BUTTON_PRESSED);
        }
        Pause(kStatusPollInterval);
    }
}

// --- StopScanEx ---

int CLLDScanner::StopScanCore() {
    // A bulk read under way writes into the halves: it ends before they are freed.
    port_.CancelAsyncRead();
    road_.FreeBuffers();
    // After these three results StopScanCore only shuts the scan down: the feeder's sheet and the
    // carriage are left where they are, and the answer is 0.
    const bool failed =
        status_ == LLD_NO_IMAGE_DATA || status_ == FB_ADF_COVER_OPEN || status_ == LLD_PAPER_JAM;
    const bool feeder = !road_.current.flatbed;
    if (feeder && continuousFeed_ && !calibrating_)
        return StopContinuousPage(failed);
    registers_->EndImageStream();
    bool done = registers_->SetAndWrite(
        protocol::kRegisterControl,
        registers_->Shadow(protocol::kRegisterControl) & ~protocol::kScanEnableBit);
    // The call stands before the earlier result on purpose. With done first, one failed write
    // would skip every later step, and the watchdog, lamp and carriage would be left as they were
    // during the scan.
    done = SwitchFeederWatchdog(false) && done;
    port_.Flush();
    road_.running = false;
    scanning_ = false;
    if (failed) {
        if (!rawMode_)
            IdleMotorOutputs();
        registers_->SetScanning(false);
        registers_->FinishParity();
        return 0;
    }
    done = registers_->SetAndWrite(protocol::kRegisterScanSwitches,
                                   registers_->Shadow(protocol::kRegisterScanSwitches) & ~0x08) &&
           done;
    if (feeder) {
        done = LetFeederSheetGo() && done;
    } else if (!rawMode_ && !road_.lampCheck && !calibrating_) {
        if (profile_.Value("EnableFbModeUpLampOnOff", 0) == 1)
            done = registers_->SetAndWrite(protocol::kRegisterMotorSelect,
                                           registers_->Shadow(protocol::kRegisterMotorSelect) |
                                               protocol::kUpperLampBit) &&
                   done;
        // The carriage may still be moving when the scan is disabled. Its position has to be final
        // before ReturnCarriageToLock reads it and works out a relative move.
        WaitUntilMotorStops(kHomeWait);
        Pause(kFlatbedStopSettle);
        done = ReturnCarriageToLock() && done;
        IdleMotorOutputs();
    }
    registers_->SetScanning(false);
    done = registers_->FinishParity() && done;
    if (!done)
        return Fail(LLD_REGISTER_READ_FAILED);
    return 1;
}

bool CLLDScanner::LetFeederSheetGo() {
    // A page is used up when all its bytes were handed out or its end was seen. Otherwise the scan
    // was broken off: the clutch opens, the motor runs out, and the carriage goes back without a
    // feed-out.
    const bool usedUp = road_.bytesLeft == 0 || road_.pageEnd;
    if (!usedUp) {
        const bool released = registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 0);
        WaitUntilMotorStops();
        return ReturnCarriageFromFeeder() && released;
    }
    const bool card = road_.current.businessCard;
    if (!lastSheet_.load() && !card) {
        // More sheets follow; only a sheet left behind on an empty feeder goes out.
        const auto empty = SensorANoSheet();
        // Sheets still in the tray end the stop here, with the carriage and the feeder set-up left
        // for the next sheet. An unreadable sensor counts as a failure, and that is why the two
        // cases share one test.
        if (!empty || !*empty)
            return empty.has_value();
        const auto noSheet = SensorBNoSheet();
        return noSheet && (!*noSheet || EjectSheet());
    }
    bool done = registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 0);
    // A stop request is met only when the tray is empty: the sheet goes out and the request is
    // cleared. With sheets left, the clutch is engaged again and the request stays in force.
    if (!card && stopRequested_.load()) {
        const auto empty = SensorANoSheet();
        if (empty && *empty) {
            done = EjectSheet() && done;
            stopRequested_ = false;
        } else {
            done = registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 1) && done;
        }
    } else {
        done = FeedBy(kFeedOutMove, profile_.Value("ADFFeedOut", 11)) && done;
        const auto empty = SensorANoSheet();
        if (!card && empty && *empty) {
            done = SelectSensor(protocol::kSelectHome) &&
                   FeedBy(kPickUpRollerUpMove, profile_.Value("ADFPickupRollerUp", 4)) && done;
        }
    }
    lastSheet_ = false;
    if (!rawMode_)
        IdleMotorOutputs();
    return ReturnCarriageFromFeeder() && done;
}

// Decides between pages whether the batch goes on. Returning 1 with road_.running still set means
// that it does, and the next start continues it. Each path that ends the batch goes through
// EndScanRoad, so that the following start is a full one.
int CLLDScanner::StopContinuousPage(bool failed) {
    registers_->EndImageStream();
    port_.Flush();
    if (road_.jamMark) {
        // A sheet too long for the feeder: a real jam resets the scanner, else the page ends.
        const auto jammed = Jammed();
        // Only a jam that was read as such resets the scanner; a sensor that cannot be read is
        // treated like no jam. Both cases end the road and return 1, and status_ tells them apart.
        if (jammed && *jammed) {
            status_ = LLD_PAPER_JAM;
            ResetScanner();
        } else {
            status_ = FB_NO_ERROR;
            road_.jamMark = false;
        }
        ReturnCarriageFromFeeder();
        EndScanRoad();
        SwitchFeederWatchdog(false);
        return 1;
    }
    if (failed) {
        registers_->WriteField(protocol::kRegisterControl, 0, 1, 0);
        SwitchFeederWatchdog(false);
        if (!rawMode_)
            IdleMotorOutputs();
        EndScanRoad();
        return 0;
    }
    // Sheets in the tray, or one still passing after a short wait: the next page follows.
    const auto empty = SensorANoSheet();
    if (!empty)
        return Fail(LLD_REGISTER_READ_FAILED);
    if (!*empty)
        return 1;
    Pause(kEmptyTrayWait);
    std::uint8_t trailingEdge = 0;
    if (!registers_->Read(protocol::kRegisterTrailingEdge, &trailingEdge))
        return Fail(LLD_REGISTER_READ_FAILED);
    // The low six bits are not zero while a sheet is still on its way, so the batch stays open for
    // that sheet even though the tray is empty.
    if ((trailingEdge & 0x3F) != 0)
        return 1;
    // The batch ends.
    continuousFeed_ = false;
    bool done = registers_->WriteField(protocol::kRegisterFeedControl, 5, 1, 0) &&
                registers_->WriteField(protocol::kRegisterControl, 0, 1, 0);
    done = SwitchFeederWatchdog(false) && done;
    done = EjectSheet() && done;
    if (!rawMode_)
        IdleMotorOutputs();
    stopRequested_ = false;
    lastSheet_ = false;
    if (profile_.Value("SWControlClutch", 0) == 1)
        done = registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 0) && done;
    EndScanRoad();
    if (!done)
        return Fail(LLD_REGISTER_READ_FAILED);
    return 1;
}

// Feeds the sheet out with the clutch open, engages the clutch again and raises the pick-up
// roller. The clutch is restored and the carriage sent back even if an earlier step failed, while
// the two feed moves are skipped after a failure.
bool CLLDScanner::EjectSheet() {
    bool done = registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 0) &&
                SelectSensor(protocol::kSelectHome);
    done = done && FeedBy(kFeedOutMove, profile_.Value("ADFFeedOut", 6));
    done = registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 1) && done;
    done = done && FeedBy(kPickUpRollerUpMove, profile_.Value("ADFPickupRollerUp", 4));
    return ReturnCarriageFromFeeder() && done;
}

bool CLLDScanner::ReturnCarriageFromFeeder() {
    if (!SelectMotor(Motor::Flatbed))
        return false;
    {
        // The feed set-up, control and feed control bits are cleared in one turn, so no other
        // transfer sees the feeder half switched off. If one write fails the carriage is not
        // moved, and feedSetUp_ stays set.
        const UsbScanPort::Turn turn(port_);
        const bool selected = registers_->WriteField(protocol::kRegisterFeedSetUp, 3, 2, 0) &&
                              registers_->WriteField(protocol::kRegisterControl, 0, 1, 0) &&
                              registers_->WriteField(protocol::kRegisterFeedControl, 5, 1, 0);
        if (!selected)
            return false;
    }
    // With the mark cleared, the next feeder start runs PrepareFeederPath again, which it needs
    // because the carriage now leaves the feeder's place.
    feedSetUp_ = false;
    return ReturnCarriageToLock();
}

// Clears the software state of a scan and finishes the parity. It does not touch the scan enable
// bit or the watchdog, which the callers see to themselves.
void CLLDScanner::EndScanRoad() {
    port_.CancelAsyncRead();
    road_.FreeBuffers();
    road_.running = false;
    scanning_ = false;
    registers_->SetScanning(false);
    registers_->FinishParity();
}

bool CLLDScanner::ReturnCarriageToLock() {
    std::uint32_t steps = 0;
    if (!registers_->ReadValue(protocol::kRegisterCarriagePosition, 3, steps))
        return false;
    const unsigned factor = 1u << ((registers_->Shadow(protocol::kRegisterScanStepType) >> 5) & 7);
    // The counter is in motor steps, so it is divided by the step factor in the shadow, which must
    // still be the one the carriage last ran with. 4000 steps at a factor of 4 give position 2000;
    // with the lock at 300, the move is -1700.
    const std::int64_t position = std::int64_t{steps} * 2 / factor;
    const std::int64_t distance = profile_.Value("LockPos", 0) - position;
    SetMoveType(0);
    return distance == 0 || MoveAndWait(static_cast<int>(distance));
}

}  // namespace tovex::lld
