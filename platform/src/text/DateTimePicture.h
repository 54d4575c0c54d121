// Format pictures of dates and times ("M/d/yyyy", "h:mm:ss tt", "yyyy'-'MM'-'dd") and the
// text they make of a SYSTEMTIME, with the English (United States) names of days, months, the
// era and the time markers: the machine's only locale.
#pragma once

#include <string>
#include <string_view>

#include "minwinbase.h"

namespace tovex::platform {

class DateTimePicture {
public:
    // The elements a time picture leaves out, and whether 12-hour fields show 24 hours.
    struct TimeOptions {
        bool noMinutes = false;
        bool noSeconds = false;
        bool noMarker = false;
        bool force24Hours = false;
    };

    // The date fields (d, M, y, g) of `picture` filled from `date`, whose day of the week must
    // be right; every other character is copied.
    static std::string Date(std::string_view picture, const SYSTEMTIME& date);
    // The time fields (h, H, m, s, t) of `picture` filled from `time`. A field left out takes
    // with it the text between it and the field before (or, when first, the one after).
    static std::string Time(std::string_view picture, const SYSTEMTIME& time,
                            const TimeOptions& options);
};

}  // namespace tovex::platform
