// The driver class's hardware size detection: READ 0x80 of the detected rectangle (and of the
// margins while deskew is on), kept as the side's window rectangle and in inches, then the side's
// area at the scan resolutions.
#include "scanflow/HardwareSizeDetect.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "IsisErrorCodes.h"
#include "commands/ScannerInformation.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

// The simulated device's detection, in 1/1200 inch.
constexpr DWORD SimulatedDetection[4] = {1000, 0, 4700, 2300};

// A value of 1/1200 inch in inches.
SDKRatC DetectedInches(std::int64_t units) {
    SDKRatC value;
    value.SetFrom64(units, BasicWindowResolution);
    return value;
}

// The device's words as whole values: a word beyond 32-bit signed values, or a rectangle whose
// far edge would pass them, is refused instead of wrapping.
LONG DetectedWord(std::int64_t value) {
    if (value < 0 || value > std::numeric_limits<LONG>::max())
        throw PIX_ERR_PARAM;
    return static_cast<LONG>(value);
}

// A mirrored edge, held inside 32-bit values.
LONG MirroredEdge(std::int64_t value) {
    return static_cast<LONG>(std::clamp<std::int64_t>(value, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
}

// Inches at a resolution, truncated, in 64 bits; refused beyond 32-bit values.
LONG DetectedAtResolution(const SDKRatC& inches, LONG resolution) {
    if (inches.Denominator() <= 0)
        throw PIX_ERR_PARAM;
    return DetectedWord(static_cast<std::int64_t>(inches.Numerator()) * resolution /
                        inches.Denominator());
}

}  // namespace

void SDK_DRIVERC::SCSI_SizeDetect(HardPaperSizeDetect& out) {
    WriteDriverLog("SCSI SizeDetect Start");
    m_ScanArea.m_HardPaperSizeDetect = {};
    m_ScanArea.m_HardPaperMargin = {};
    ScanFlowCommands::SizeDetectCDB cdb;
    ScanFlowCommands::SizeDetectData data;
    ExecuteReadData(&cdb, &data, 0);
    std::int64_t words[4] = {};
    for (size_t index = 0; index < 4; ++index)
        words[index] = IsSimulated() ? SimulatedDetection[index] : data.Word(index);
    // No width or no length; the two unsigned 32-bit words are not multiplied, since their
    // product need not fit in 64 signed bits.
    if (words[2] == 0 || words[3] == 0) {
        DriverLogPrintf("ReSampling(1784) : throw %d", static_cast<int>(PIX_ERR_SOFTWARE));
        throw PIX_ERR_SOFTWARE;
    }
    const LONG x = DetectedWord(words[0]);
    const LONG y = DetectedWord(words[1]);
    const LONG width = DetectedWord(words[2]);
    const LONG length = DetectedWord(words[3]);
    const LONG right = DetectedWord(words[0] + words[2]);
    const LONG bottom = DetectedWord(words[1] + words[3]);
    const bool front = m_ScanSupport.m_bQor_Front;
    m_Commands.m_WindowRectangle[front ? 0 : 1] = {x, y, right, bottom};
    if (TagDeleteHole.GetLong(0) != 0) {
        // The other side sees the paper mirrored across the scanner's window.
        ScannerInquiryInfo inquiry{};
        Inquiry(&inquiry, false);
        if (inquiry.Basic_X_Resolution == 0)
            throw PIX_ERR_BAD_BASIC_RESOLUTION;
        const std::int64_t fullWidth =
            static_cast<std::int64_t>(BasicWindowResolution / inquiry.Basic_X_Resolution) *
            inquiry.WindowWidth;
        const std::int64_t left = fullWidth - right;
        m_Commands.m_WindowRectangle[front ? 1 : 0] = {MirroredEdge(left), y,
                                                       MirroredEdge(left + width), bottom};
    }
    HardPaperSizeDetect& record = m_ScanArea.m_HardPaperSizeDetect;
    record.UpperLeftX = DetectedInches(x);
    record.UpperLeftY = DetectedInches(y);
    record.Width = DetectedInches(width);
    record.Length = DetectedInches(length);
    record.bValid = true;
    DriverLogPrintf("SizeDetect return");
    DriverLogPrintf("  UpperLeftX=%d  UpperLeftY=%d  Width=%d  Length=%d", static_cast<int>(x),
                    static_cast<int>(y), static_cast<int>(width), static_cast<int>(length));
    if (QorDeskew.GetLong(0) != 0) {
        ScanFlowCommands::SizeDetectCDB marginCdb(1);
        ScanFlowCommands::SizeDetectData margins;
        ExecuteReadData(&marginCdb, &margins, 0);
        // The margins are signed words.
        const auto margin = [&](size_t index) { return static_cast<LONG>(margins.Word(index)); };
        m_ScanArea.m_HardPaperMargin = {DetectedInches(margin(0)), DetectedInches(margin(1)),
                                        DetectedInches(margin(2)), DetectedInches(margin(3))};
        DriverLogPrintf("  MarginLeft=%d  MarginTop=%d  MarginRight=%d  MarginBottom=%d",
                        static_cast<int>(margin(0)), static_cast<int>(margin(1)),
                        static_cast<int>(margin(2)), static_cast<int>(margin(3)));
    }
    WriteDriverLog("SCSI SizeDetect End");
    out = record;
}

SideScanArea SDK_DRIVERC::SizeDetect(LONG, LONG xResolution, LONG yResolution) {
    // SCSI_SizeDetect clears the kept detection first and keeps it, valid, once read.
    HardPaperSizeDetect detected;
    try {
        SCSI_SizeDetect(detected);
    } catch (LONG code) {
        DriverLogPrintf("SizeDetect throw %d", static_cast<int>(code));
        DriverLogPrintf("ReSampling(1012) : throw %d", static_cast<int>(code));
        throw;
    }
    SideScanArea& side = m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1];
    side.lX = 0;
    side.lY = 0;
    side.lWidth = DetectedAtResolution(detected.Width, xResolution);
    side.lLength = DetectedAtResolution(detected.Length, yResolution);
    side.lXResolution = xResolution;
    side.lYResolution = yResolution;
    side.bSizeDetected = true;
    return side;
}
