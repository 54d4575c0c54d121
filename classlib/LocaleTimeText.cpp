// Dates and times as the user's locale writes them.
//
// The machine stand-in has no national-language service, and its user locale is English
// (United States); the two formats of that locale are written out here.
#include "LocaleTimeText.h"

#include <cstdio>

std::string UserShortDateText(const SYSTEMTIME& time) {
    char text[32];
    std::snprintf(text, sizeof(text), "%u/%u/%04u", time.wMonth, time.wDay, time.wYear);
    return text;
}

std::string UserTimeText(const SYSTEMTIME& time) {
    char text[32];
    unsigned hour = time.wHour % 12 == 0 ? 12u : time.wHour % 12u;
    std::snprintf(text, sizeof(text), "%u:%02u:%02u %s", hour, time.wMinute, time.wSecond,
                  time.wHour < 12 ? "AM" : "PM");
    return text;
}
