// The maker's tag-name table, built from the maker's names in the one tag-number table.
#include "settings/names/MakerTagNames.h"

#include <iterator>

#include "IsisTagNumbers.h"

#define TOVEX_MAKER_TAG_NAME(constant, spelling) {IsisTag::constant, #spelling},
const MakerTagName MakerTagNames[] = {TOVEX_ISIS_MAKER_TAG_NAMES(TOVEX_MAKER_TAG_NAME)};
#undef TOVEX_MAKER_TAG_NAME

const size_t MakerTagNameCount = std::size(MakerTagNames);

const char* FindMakerTagName(DWORD number) {
    for (const MakerTagName& pair : MakerTagNames) {
        if (pair.number == number) {
            return pair.name;
        }
    }
    return nullptr;
}
