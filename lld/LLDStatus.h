// The status byte that every failing export of the low-level driver leaves behind and that
// GetScannerStatus reports. The virtual scanner turns these into sense data.
#pragma once

#include <cstdint>

namespace tovex::lld {

enum LLDStatus : std::uint8_t {
    FB_NO_ERROR = 0,
    // The status register cannot be read or the power-on values cannot be written.
    LLD_POWER_ON_FAILED = 1,
    // DoCalibration with a feeder source.
    LLD_CALIBRATION_SOURCE_REFUSED = 7,
    // Tool mode: the home sensor did not change in time.
    LLD_HOME_SENSOR_TIMEOUT = 10,
    LLD_PAPER_JAM = 103,
    FB_ADF_COVER_OPEN = 104,
    // The document sensor reports no sheet where one is needed.
    LLD_NO_DOCUMENT = 105,
    LLD_STOP_SWITCH_FLATBED = 110,
    LLD_STOP_SWITCH_FEEDER = 111,
    // The expected end of the sheet was reached; the read still succeeded.
    LLD_END_OF_SHEET = 112,
    FB_STOP_BUTTON_PRESSED = 113,
    LLD_MOTOR_RUNNING = 150,
    // An area outside the source's window, or a nonzero direction byte.
    LLD_INVALID_PARAMETER = 151,
    LLD_VERSION_MISMATCH = 153,
    // The scanner does not answer.
    LLD_REGISTER_READ_FAILED = 155,
    LLD_LAMP_WARMING_UP = 164,
    // No image data came within the wait.
    LLD_NO_IMAGE_DATA = 173,
    LLD_LAMP_LEVEL_OUT_OF_RANGE = 178,
    // The carriage did not reach or leave the home sensor; edge finding failed.
    LLD_CARRIAGE_HOME_FAILED = 179,
    // Feeder sensor check: the second feed path is open while sensor A reports a sheet.
    LLD_FEED_PATH_CONFLICT = 254,
};

// The virtual scanner treats both as a lost or missing scanner.
inline constexpr bool IsScannerLost(std::uint8_t status) {
    return status == LLD_POWER_ON_FAILED || status == LLD_REGISTER_READ_FAILED;
}

}  // namespace tovex::lld
