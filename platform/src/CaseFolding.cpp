// Case folding of ANSI names, from the code page's own case mapping.
#include "CaseFolding.h"

#include <algorithm>
#include <array>

#include "AnsiCodePage.h"

namespace tovex::platform {
namespace {

// Names are compared often (every key and value lookup), so the mapping is kept as a table.
const std::array<char, 256>& CapitalTable() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> capitals{};
        for (unsigned byte = 0; byte < 256; ++byte)
            capitals[byte] =
                static_cast<char>(AnsiCodePage::UpperCaseByte(static_cast<unsigned char>(byte)));
        return capitals;
    }();
    return table;
}

}  // namespace

char FoldCharacter(char byte) {
    return CapitalTable()[static_cast<unsigned char>(byte)];
}

std::string FoldCase(std::string_view name) {
    std::string folded(name);
    for (char& byte : folded)
        byte = FoldCharacter(byte);
    return folded;
}

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [](char a, char b) { return FoldCharacter(a) == FoldCharacter(b); });
}

}  // namespace tovex::platform
