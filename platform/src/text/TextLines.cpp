// Lines of a text file.
#include "text/TextLines.h"

namespace tovex::platform {

std::string_view TextLines::TakeFirst(std::string_view& text) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

}  // namespace tovex::platform
