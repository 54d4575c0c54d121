// Date and time pictures.
#include "text/DateTimePicture.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace tovex::platform {
namespace {

// Turns a picture into text in two steps. Elements cuts the picture into runs of one field letter
// and stretches of plain text, with the caller saying which letters are fields. Date and Time then
// walk these pieces in order, copying the text and filling the fields from the SYSTEMTIME. Time
// can also drop fields along with neighbouring text, so it tracks where the last written field
// ended. Values are not checked here: the month must be 1 to 12 and the day of the week 0 (Sunday)
// to 6, because they index the name tables.
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kEra = "A.D.";
constexpr std::string_view kMorning = "AM";
constexpr std::string_view kAfternoon = "PM";
constexpr size_t kShortNameLength = 3;

// One piece of a picture: a run of one field letter, or text to copy.
struct Element {
    char letter = 0;  // 0 for text
    size_t count = 0;
    std::string text;
};

// Quoted text ends at a lone quote; two quotes in it stand for one.
size_t ReadQuoted(std::string_view picture, size_t position, std::string& text) {
    while (position < picture.size()) {
        if (picture[position] == '\'') {
            // Steps past the quote and looks at what follows. A second quote falls through and is
            // added once, so the picture 'o''clock' gives o'clock.
            ++position;
            if (position >= picture.size() || picture[position] != '\'')
                return position;
        }
        text += picture[position++];
    }
    return position;  // an unclosed quote runs to the end
}

// "M/d/yyyy" gives M once, "/", d once, "/", y four times. Letters are matched by case, so a
// capital D in a date picture is plain text.
std::vector<Element> Elements(std::string_view picture, std::string_view fieldLetters) {
    std::vector<Element> elements;
    // Gives the text piece at the end of the list, adding one only at the start or after a field,
    // so that quoted and unquoted text side by side form one piece. The reference holds only until
    // the next piece is added.
    auto text = [&]() -> std::string& {
        if (elements.empty() || elements.back().letter != 0)
            elements.emplace_back();
        return elements.back().text;
    };
    size_t position = 0;
    while (position < picture.size()) {
        const char c = picture[position];
        if (c == '\'') {
            position = ReadQuoted(picture, position + 1, text());
        } else if (fieldLetters.find(c) != std::string_view::npos) {
            // The search gives npos when the run reaches the end of the picture; min turns that
            // into the picture's size.
            const size_t end = std::min(picture.find_first_not_of(c, position), picture.size());
            elements.push_back({c, end - position, {}});
            position = end;
        } else {
            text() += c;
            ++position;
        }
    }
    return elements;
}

// Pads to two digits at most, however long the run: 7 gives "7" for a count of 1 and "07" for 2 or
// more.
std::string Number(unsigned value, size_t count) {
    std::string digits = std::to_string(value);
    if (count >= 2 && digits.size() < 2)
        digits.insert(0, 1, '0');
    return digits;
}

// Names: three letters for a run of three, the whole name for more.
std::string Name(std::string_view name, size_t count) {
    return std::string(count == kShortNameLength ? name.substr(0, kShortNameLength) : name);
}

std::string DateField(char letter, size_t count, const SYSTEMTIME& date) {
    switch (letter) {
        case 'd':
            // For a Thursday the 4th, d gives "4", dd "04", ddd "Thu" and dddd "Thursday".
            return count <= 2 ? Number(date.wDay, count) : Name(kDayNames[date.wDayOfWeek], count);
        case 'M':
            return count <= 2 ? Number(date.wMonth, count)
                              : Name(kMonthNames[date.wMonth - 1u], count);
        case 'y':
            // For 2007, y gives "7", yy "07" and any longer run "2007".
            return count <= 2 ? Number(date.wYear % 100u, count) : std::to_string(date.wYear);
        default:  // 'g'
            return std::string(kEra);
    }
}

bool IsLeftOut(char letter, const DateTimePicture::TimeOptions& options) {
    switch (letter) {
        case 'm':
            return options.noMinutes;
        case 's':
            return options.noMinutes || options.noSeconds;
        case 't':
            return options.noMarker;
        default:
            return false;
    }
}

std::string TimeField(char letter, size_t count, const SYSTEMTIME& time,
                      const DateTimePicture::TimeOptions& options) {
    switch (letter) {
        case 'h':
            // On the 12-hour clock 0 and 12 both show as 12, and 13 as 1. The run length still
            // decides the padding when 24 hours are forced.
            if (!options.force24Hours)
                return Number(time.wHour % 12u == 0 ? 12u : time.wHour % 12u, count);
            return Number(time.wHour, count);
        case 'H':
            return Number(time.wHour, count);
        case 'm':
            return Number(time.wMinute, count);
        case 's':
            return Number(time.wSecond, count);
        default: {  // 't'
            const std::string_view marker = time.wHour < 12 ? kMorning : kAfternoon;
            return std::string(count == 1 ? marker.substr(0, 1) : marker);
        }
    }
}

}  // namespace

std::string DateTimePicture::Date(std::string_view picture, const SYSTEMTIME& date) {
    std::string text;
    for (const Element& element : Elements(picture, "dMyg"))
        text += element.letter == 0 ? element.text : DateField(element.letter, element.count, date);
    return text;
}

std::string DateTimePicture::Time(std::string_view picture, const SYSTEMTIME& time,
                                  const TimeOptions& options) {
    std::string text;
    std::optional<size_t> endOfLastField;  // where the text after the last field written starts
    bool skipText = false;                 // a first field was left out: so is the text after it
    for (const Element& element : Elements(picture, "hHmst")) {
        if (element.letter == 0) {
            if (!skipText)
                text += element.text;
            continue;
        }
        if (IsLeftOut(element.letter, options)) {
            // Cuts back the text copied since the last field. For "h:mm:ss tt" at 9:05:30 without
            // seconds, "9:05:" shrinks to "9:05", and the rest makes it "9:05 AM". With no field
            // written yet the size stays, so text at the very start is kept.
            text.resize(endOfLastField.value_or(text.size()));
            // With no field before it, the dropped field takes the text after it instead: "tt
            // h:mm" without the marker gives "9:05", not " 9:05".
            skipText = !endOfLastField;
            continue;
        }
        skipText = false;
        text += TimeField(element.letter, element.count, time, options);
        endOfLastField = text.size();
    }
    return text;
}

}  // namespace tovex::platform
