// The table of known ISIS tag names.
#include "TagNames.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <span>

#include "IsisTagNumbers.h"

namespace {

std::optional<WORD> ParseNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value < 1 || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<WORD>(value);
}

// The first known tag that `matches`.
template <typename Matches>
const IsisTagName* FindKnownTag(Matches matches) {
    // Every numbered tag the maker's driver offers (the same numbers and names as the driver's
    // member list), so that the listing names each and a user may write any of them.
    for (const std::span<const IsisTagName> table :
         {std::span<const IsisTagName>(kIsisDriverTagNames),
          std::span<const IsisTagName>(kIsisLaterTagNames)}) {
        for (const IsisTagName& tag : table) {
            if (matches(tag)) {
                return &tag;
            }
        }
    }
    return nullptr;
}

}  // namespace

std::optional<WORD> TagIdOf(const std::string& nameOrNumber) {
    if (const IsisTagName* tag = FindKnownTag([&nameOrNumber](const IsisTagName& known) {
            return lstrcmpiA(known.name, nameOrNumber.c_str()) == 0;
        })) {
        return tag->number;
    }
    return ParseNumber(nameOrNumber);
}

bool IsAddressTag(WORD id) {
    return id == IsisTag::YieldProc || id == IsisTag::PreviewCallback;
}

std::string TagNameOf(WORD id) {
    const IsisTagName* tag =
        FindKnownTag([id](const IsisTagName& known) { return known.number == id; });
    return tag != nullptr ? tag->name : std::string();
}
