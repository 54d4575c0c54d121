// Readable names for the cases of parameterised suites: GoogleTest names a case by its index and
// prints a parameter it cannot show as a dump of its bytes, so suites name their cases with
// words instead. ParameterName turns a case's words into a name GoogleTest accepts; TitleName is
// the name generator for case records with a `title`, and PrintTitle the printer that shows
// such a record by its title in failure messages.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace tovex::test {

// Letters and digits as they are, every run of anything else one '_'; never empty.
inline std::string ParameterName(std::string_view words) {
    std::string name;
    for (const char character : words) {
        if (std::isalnum(static_cast<unsigned char>(character)) != 0) {
            name += character;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name.empty() ? "unnamed" : name;
}

struct TitleName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return ParameterName(info.param.title);
    }
};

template <class Case>
void PrintTitle(const Case& entry, std::ostream* stream) {
    *stream << '"' << entry.title << '"';
}

}  // namespace tovex::test
