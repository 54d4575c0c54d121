// Lines of a text file.
#include "text/TextLines.h"

namespace tovex::platform {

// Takes lines one by one off the front of a view without copying, and writes a whole text as a
// single line. A returned line points into the caller's text, which must outlive it.
std::string_view TextLines::TakeFirst(std::string_view& text) {
    const auto end = text.find('\n');
    // Without a line feed, end is npos: substr takes all that is left and text ends up empty.
    auto line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

std::string TextLines::AsOneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line.push_back(c);
    }
    return line;
}

}  // namespace tovex::platform
