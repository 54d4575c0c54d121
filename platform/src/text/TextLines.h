// The lines of a text file (registry hives, profiles): each ends at "\n", and a "\r" before
// it belongs to the line break, so that files with Windows and with Unix line breaks read
// alike.
#pragma once

#include <string>
#include <string_view>

namespace tovex::platform {

class TextLines {
public:
    // Takes the first line off `text` and returns it without its line break.
    static std::string_view TakeFirst(std::string_view& text);
    // `text` as one line of a log, whatever it holds: each line feed and carriage return written
    // as a backslash and "n" or "r".
    static std::string AsOneLine(std::string_view text);
};

}  // namespace tovex::platform
