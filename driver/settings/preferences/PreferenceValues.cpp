// The text forms of the values a user preference stores.
#include "settings/preferences/PreferenceValues.h"

#include <charconv>
#include <cstdint>

#include "dialogs/TextServices.h"

namespace Preferences {

namespace {

// Turns lists of whole numbers and fractions into blank-separated text and back, and builds the
// registry value names and message texts around them. Both parsers run ForEachPiece over the text
// and hand each piece to ParseWhole; the first refused piece ends the run, and the output list is
// then emptied so that a caller sees all of the requested elements or none. The formatters write
// exactly the form the parsers accept. Nothing here keeps state between calls.
constexpr size_t LongestElement = 24;

bool ParseWhole(std::string_view text, LONG& value) {
    if (text.empty()) {
        return false;
    }
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The conversion has to end at the last character, so "12x" fails, and so do a leading blank
    // or plus sign, which from_chars does not take. A number beyond 32 bits reports an error too.
    // In each case value keeps what it had.
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    value = static_cast<LONG>(parsed);
    return true;
}

// Calls `take` with each blank-separated piece, at most `count` of them; false at an empty
// piece or when `take` refuses one.
template <class Take>
bool ForEachPiece(std::string_view text, LONG count, Take take) {
    if (text.empty() || count < 1) {
        return false;
    }
    // Text after the first count pieces is not looked at: "1 2 x" passes with a count of 2. A
    // blank at the end matters only while pieces are still wanted: "1 " passes with a count of 1,
    // but with 2 the second piece is empty and ParseWhole refuses it.
    for (LONG taken = 0; taken < count; ++taken) {
        const size_t blank = text.find(' ');
        if (!take(text.substr(0, blank))) {
            return false;
        }
        if (blank == std::string_view::npos) {
            break;
        }
        text.remove_prefix(blank + 1);
    }
    return true;
}

}  // namespace

std::string FormatLongs(const std::vector<LONG>& values) {
    std::string text;
    for (size_t index = 0; index < values.size(); ++index) {
        if (index > 0) {
            text += ' ';
        }
        text += std::to_string(values[index]);
    }
    return text;
}

std::string FormatRationals(const std::vector<SDKRatC>& values) {
    std::string text;
    for (size_t index = 0; index < values.size(); ++index) {
        if (index > 0) {
            text += ' ';
        }
        text += std::to_string(values[index].Numerator());
        if (values[index].Denominator() != 1) {
            text += '/';
            text += std::to_string(values[index].Denominator());
        }
    }
    return text;
}

bool ParseLongs(std::string_view text, LONG count, std::vector<LONG>& values) {
    values.clear();
    const bool whole = ForEachPiece(text, count, [&](std::string_view piece) {
        LONG value = 0;
        if (!ParseWhole(piece, value)) {
            return false;
        }
        values.push_back(value);
        return true;
    });
    if (!whole) {
        values.clear();
    }
    return whole;
}

bool ParseRationals(std::string_view text, LONG count, std::vector<SDKRatC>& values) {
    values.clear();
    const bool whole = ForEachPiece(text, count, [&](std::string_view piece) {
        const size_t slash = piece.find('/');
        LONG numerator = 0;
        LONG denominator = 1;
        if (!ParseWhole(piece.substr(0, slash), numerator)) {
            return false;
        }
        // Without a slash the denominator stays 1, matching what FormatRationals leaves out. "5/"
        // fails on its empty second part, and "1/2/3" fails because "2/3" is not one whole number.
        if (slash != std::string_view::npos &&
            (!ParseWhole(piece.substr(slash + 1), denominator) || denominator == 0)) {
            return false;
        }
        SDKRatC value;
        value.Set(numerator, denominator);
        values.push_back(value);
        return true;
    });
    if (!whole) {
        values.clear();
    }
    return whole;
}

std::string ValueName(const char* tagName, bool windowed, LONG window) {
    std::string name = tagName != nullptr ? tagName : "";
    if (windowed) {
        name += '(' + std::to_string(window) + ')';
    }
    return name;
}

std::string LengthName(const std::string& valueName) {
    return valueName + ".Length";
}

size_t LongestText(LONG count) {
    // Three elements give 72 characters. A count of 0 or less still gets room for one element.
    return count > 0 ? static_cast<size_t>(count) * LongestElement : LongestElement;
}

std::string FillIn(std::string form, const std::string& value) {
    // A percent sign followed by another character is passed over: "100% (%d)" with "5" becomes
    // "100% (5)". One at the very end stops the loop before form[at + 1] is read. The break after
    // the replacement keeps a percent sign inside value from being searched.
    for (size_t at = form.find('%'); at != std::string::npos && at + 1 < form.size();
         at = form.find('%', at + 1)) {
        if (form[at + 1] == 'd' || form[at + 1] == 's') {
            form.replace(at, 2, value);
            break;
        }
    }
    return form;
}

std::string Translated(SDKDriverBaseC& driver, const char* text) {
    char buffer[512] = {};
    GetLocalizedString(text, buffer, sizeof buffer, &driver);
    return buffer;
}

std::string Filled(SDKDriverBaseC& driver, const char* text, const std::string& value) {
    return FillIn(Translated(driver, text), value);
}

}  // namespace Preferences
