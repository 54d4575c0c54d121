// Names of shared kernel objects and their files.
#include "kernel/ObjectName.h"

#include <cstring>
#include <string_view>

#include "winerror.h"

namespace tovex::platform {
namespace {

constexpr std::string_view kNamespacePrefixes[] = {"Global\\", "Local\\"};

__extension__ typedef unsigned __int128 Hash128;

// FNV-1a over 128 bits: file names stay short whatever the name's length, and two names
// meet in one file only by a collision that the name stored in the file then reveals.
Hash128 NameHash(std::string_view text) {
    constexpr Hash128 kPrime = (static_cast<Hash128>(1) << 88) + 0x13B;
    constexpr Hash128 kOffsetBasis =
        (static_cast<Hash128>(0x6c62272e07bb0142ull) << 64) | 0x62b821756295c58dull;
    Hash128 hash = kOffsetBasis;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= kPrime;
    }
    return hash;
}

}  // namespace

DWORD ObjectName::Parse(LPCSTR text, std::optional<ObjectName>& name) {
    name.reset();
    if (text == nullptr || text[0] == '\0')
        return ERROR_SUCCESS;
    const std::size_t length = strnlen(text, MAX_PATH + 1);
    if (length > MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    std::string_view view(text, length);
    for (std::string_view prefix : kNamespacePrefixes) {
        if (view.starts_with(prefix)) {
            view.remove_prefix(prefix.size());
            break;
        }
    }
    if (view.empty())
        return ERROR_INVALID_NAME;
    name = ObjectName(std::string(view));
    return ERROR_SUCCESS;
}

std::string ObjectName::FileName() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    Hash128 hash = NameHash(text_);
    std::string hex(32, '0');
    for (std::size_t i = hex.size(); i-- > 0;) {
        hex[i] = kDigits[static_cast<unsigned>(hash & 0xF)];
        hash >>= 4;
    }
    return "object-" + hex;
}

}  // namespace tovex::platform
