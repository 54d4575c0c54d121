// Dates and times as the user's locale writes them, for the error log's line stamps.
#pragma once

#include <string>

#include "windows.h"

// The date in the user's short date format ("M/d/yyyy" in the English (United States) locale).
std::string UserShortDateText(const SYSTEMTIME& time);
// The time in the locale's default time format, without the user's overrides
// ("h:mm:ss tt").
std::string UserTimeText(const SYSTEMTIME& time);
