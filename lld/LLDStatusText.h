// What each status byte of the low-level driver means, in words a user reads beside the number
// ("status 103 (paper jam)"): the one table of them, for the programs that report a status.
#pragma once

#include <cstdint>
#include <string>

#include "LLDStatus.h"

namespace tovex::lld {

struct LLDStatusMeaning {
    std::uint8_t status;
    const char* text;
};

inline constexpr LLDStatusMeaning kLLDStatusMeanings[] = {
    {FB_NO_ERROR, "no error"},
    {LLD_POWER_ON_FAILED, "the scanner's power-on values could not be written"},
    {LLD_CALIBRATION_SOURCE_REFUSED, "calibration is not offered for that source"},
    {LLD_HOME_SENSOR_TIMEOUT, "the home sensor did not change in time"},
    {LLD_PAPER_JAM, "paper jam"},
    {FB_ADF_COVER_OPEN, "the feeder cover is open"},
    {LLD_NO_DOCUMENT, "no document"},
    {LLD_STOP_SWITCH_FLATBED, "the flatbed's stop switch"},
    {LLD_STOP_SWITCH_FEEDER, "the feeder's stop switch"},
    {LLD_END_OF_SHEET, "end of the sheet"},
    {FB_STOP_BUTTON_PRESSED, "the stop button was pressed"},
    {LLD_MOTOR_RUNNING, "the motor is running"},
    {LLD_INVALID_PARAMETER, "a parameter the scanner does not take"},
    {LLD_VERSION_MISMATCH, "the scanner's firmware does not match the driver"},
    {LLD_REGISTER_READ_FAILED, "the scanner does not answer"},
    {LLD_LAMP_WARMING_UP, "the lamp is warming up"},
    {LLD_NO_IMAGE_DATA, "no image data came in time"},
    {LLD_LAMP_LEVEL_OUT_OF_RANGE, "the lamp's level is out of range"},
    {LLD_CARRIAGE_HOME_FAILED, "the carriage did not reach or leave its home position"},
    {LLD_FEED_PATH_CONFLICT, "the second feed path is open while a sheet is in the feeder"},
};

// "103 (paper jam)"; a status the table does not hold is the number alone with "(unknown)".
inline std::string LLDStatusText(std::uint8_t status) {
    for (const LLDStatusMeaning& meaning : kLLDStatusMeanings) {
        if (meaning.status == status) {
            return std::to_string(status) + " (" + meaning.text + ")";
        }
    }
    return std::to_string(status) + " (unknown)";
}

}  // namespace tovex::lld
