// The white reference sheet the carriage sees between the home sensor and the glass, which the
// host calibrates on: white where the lamp lights it, with the dark marks the host's edge
// search looks for, and dark everywhere while the lamp is off. Positions along the carriage's
// travel are units of 1/1200 inch from the home sensor; columns are sensor columns in units,
// counted in the order the sensor reads them (the host does not turn calibration lines round).
#pragma once

#include <cstdint>

#include "SheetImage.h"

namespace tovex::sim {

struct CalibrationTarget {
    // The sheet ends where the glass begins.
    static constexpr double kEnd = 1630;
    // The dark leading mark: from this position to the sheet's end, between these columns
    // (its middle, 5280 units, lies left of the sensor's centre at 5400).
    static constexpr double kLeadingMarkStart = 1580;
    static constexpr double kLeadingMarkLeft = 3600;
    static constexpr double kLeadingMarkRight = 6960;
    // The dark side band: from this column to the sensor's end, along the whole sheet.
    static constexpr double kSideBandLeft = 10400;
    static constexpr std::uint16_t kDark = 0x1000;

    // What the sensor reads at `position` and `column` (16-bit samples, the same in every
    // channel); `present` false stands for a scanner whose reference sheet was taken out, which
    // reads plain white. A lit lamp's `brightness` (1 full, less while it is cold) scales what
    // the sheet reflects.
    static Colour16 Sample(double position, double column, bool lampLit, bool present,
                           double brightness = 1);

    // The feeder's back reference: the white plate the back sensor faces across the paper
    // path, which is all it sees while no sheet passes (a flatbed scan with the duplex
    // registers set). A little greyer than the reference sheet, so that the two sides tell
    // apart; lit by the upper lamp (`0xA6` bit 2 with the lamp on), dark otherwise, where the
    // back sensor reads a dark level of its own (0x0700 and up, the front's 0x0400 and up).
    static constexpr std::uint16_t kBackWhite = 0xD000;
    static Colour16 BackSample(double column, bool lampLit, double brightness = 1);
};

}  // namespace tovex::sim
