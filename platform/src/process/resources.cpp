// Resources of modules: a library of ours lists them in the table it exports (see
// tovex/resources.h); here they are found by type and by name or number, with Windows' rules
// for names ("#123" is the number 123; texts compare without regard to case).
#include "process/ModuleResources.h"

#include <charconv>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <variant>

#include "libloaderapi.h"
#include "process/LoadedObjects.h"
#include "process/ModuleSymbols.h"
#include "system/CallFailure.h"
#include "text/AnsiCodePage.h"
#include "tovex/resources.h"
#include "winerror.h"
#include "winuser.h"
#include "system/ExportBoundary.h"

namespace tovex::platform {
namespace {

constexpr const char* kResourceTableSymbol = "TovexResourceTable";

// A type or name as Windows reads it: a number, or a text.
using ResourceKey = std::variant<WORD, std::string_view>;

ResourceKey KeyOf(LPCSTR typeOrName) {
    if (IS_INTRESOURCE(typeOrName))
        return static_cast<WORD>(reinterpret_cast<ULONG_PTR>(typeOrName));
    const std::string_view text = typeOrName;
    if (text.size() > 1 && text.front() == '#') {
        unsigned number = 0;
        const auto [end, error] =
            std::from_chars(text.data() + 1, text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size() && number <= 0xFFFF)
            return static_cast<WORD>(number);
    }
    return text;
}

bool SameKey(const ResourceKey& left, const ResourceKey& right) {
    if (left.index() != right.index())
        return false;
    if (const WORD* number = std::get_if<WORD>(&left))
        return *number == std::get<WORD>(right);
    return AnsiCodePage::EqualIgnoringCase(std::get<std::string_view>(left),
                                           std::get<std::string_view>(right));
}

// The table entry of the resource, or null with the last error set (FindModuleResource).
const TovexResourceEntry* FindResourceEntry(HMODULE module, LPCSTR type, LPCSTR name) {
    const auto* table =
        static_cast<const TovexResourceEntry*>(ModuleOwnExport(module, kResourceTableSymbol));
    if (table == nullptr)
        return FailWith<const TovexResourceEntry*>(ERROR_RESOURCE_DATA_NOT_FOUND);
    const ResourceKey wantedType = KeyOf(type);
    const ResourceKey wantedName = KeyOf(name);
    bool typeFound = false;
    for (const TovexResourceEntry* entry = table; entry->type != nullptr; ++entry) {
        if (!SameKey(KeyOf(entry->type), wantedType))
            continue;
        typeFound = true;
        if (entry->name != nullptr && SameKey(KeyOf(entry->name), wantedName))
            return entry;
    }
    return FailWith<const TovexResourceEntry*>(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND
                                                         : ERROR_RESOURCE_TYPE_NOT_FOUND);
}

}  // namespace

std::optional<std::span<const BYTE>> FindModuleResource(HMODULE module, LPCSTR type, LPCSTR name) {
    const TovexResourceEntry* entry = FindResourceEntry(module, type, name);
    if (entry == nullptr)
        return std::nullopt;
    return std::span<const BYTE>(entry->data, entry->data != nullptr ? entry->size : 0);
}

}  // namespace tovex::platform

// The resource's handle is its entry in the module's table.
namespace {

using tovex::platform::FailWith;

// The resources LockResource handed out: where they lie, how long they are, and the module
// that holds them (null for bytes in no module), whose last FreeLibrary forgets them.
struct LockedRange {
    DWORD size = 0;
    const void* module = nullptr;
};

struct LockedResources {
    std::mutex lock;
    std::map<const BYTE*, LockedRange> ranges;
};

LockedResources& Locked() {
    static auto* locked = new LockedResources;
    return *locked;
}

}  // namespace

std::optional<std::span<const BYTE>> tovex::platform::LockedResourceFrom(const void* pointer) {
    const auto* at = static_cast<const BYTE*>(pointer);
    auto& locked = Locked();
    std::lock_guard lock(locked.lock);
    auto it = locked.ranges.upper_bound(at);
    if (it == locked.ranges.begin())
        return std::nullopt;
    --it;
    const auto offset = static_cast<std::size_t>(at - it->first);
    if (std::less_equal<const BYTE*>()(it->first, at) && offset < it->second.size)
        return std::span<const BYTE>(at, it->second.size - offset);
    return std::nullopt;
}

void tovex::platform::ForgetLockedResources(HMODULE module) {
    auto& locked = Locked();
    std::lock_guard lock(locked.lock);
    std::erase_if(locked.ranges, [module](const auto& range) {
        return range.second.module == static_cast<const void*>(module);
    });
}

HGLOBAL WINAPI LoadResource(HMODULE /*hModule*/, HRSRC hResInfo) {
    if (hResInfo == nullptr)
        return FailWith<HGLOBAL>(ERROR_INVALID_HANDLE);
    return reinterpret_cast<HGLOBAL>(hResInfo);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) try {
    const auto* entry = reinterpret_cast<const TovexResourceEntry*>(hResData);
    if (entry == nullptr)
        return nullptr;
    if (entry->data != nullptr && entry->size != 0) {
        // Looked up before the lock is taken: the loader takes its own.
        const auto holder = tovex::platform::ObjectHolding(entry->data);
        auto& locked = Locked();
        std::lock_guard lock(locked.lock);
        locked.ranges[entry->data] = {entry->size, holder ? holder->base : nullptr};
    }
    return const_cast<BYTE*>(entry->data);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<LPVOID>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

DWORD WINAPI SizeofResource(HMODULE /*hModule*/, HRSRC hResInfo) {
    const auto* entry = reinterpret_cast<const TovexResourceEntry*>(hResInfo);
    if (entry == nullptr)
        return FailWith<DWORD>(ERROR_INVALID_HANDLE);
    return entry->data != nullptr ? entry->size : 0;
}

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) try {
    const auto* entry = tovex::platform::FindResourceEntry(hModule, lpType, lpName);
    return reinterpret_cast<HRSRC>(const_cast<TovexResourceEntry*>(entry));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HRSRC>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

// A string table holds its strings in blocks of 16: block n (a resource of RT_STRING numbered
// n) holds the ids 16 * (n - 1) to 16 * (n - 1) + 15, each a 16-bit length and that many UTF-16
// units, an empty string for an id without one. The string is copied in the ANSI code page
// ('?' for what it cannot hold), cut to the buffer and ended with a zero; the answer is its
// length, 0 for an id without a string.
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) try {
    if (lpBuffer == nullptr || cchBufferMax <= 0)
        return tovex::platform::FailWith<int>(ERROR_INVALID_PARAMETER);
    lpBuffer[0] = '\0';
    const WORD id = LOWORD(uID);
    const auto block =
        tovex::platform::FindModuleResource(hInstance, RT_STRING, MAKEINTRESOURCEA((id >> 4) + 1));
    if (!block)
        return 0;
    // Every length is read within the block: a block cut short holds no more strings.
    const auto unitAt = [&](std::size_t index, WORD& unit) {
        if (index >= block->size() / 2)
            return false;
        unit = static_cast<WORD>(block->data()[2 * index] | (block->data()[2 * index + 1] << 8));
        return true;
    };
    std::size_t at = 0;
    WORD length = 0;
    for (unsigned skip = id & 15u; skip > 0; --skip) {
        if (!unitAt(at, length))
            return 0;
        at += 1 + std::size_t{length};
    }
    // A string that runs past the end of its block is not taken.
    if (!unitAt(at, length) || at + 1 + std::size_t{length} > block->size() / 2)
        return 0;
    int copied = 0;
    for (WORD unit = 0; copied < length && copied < cchBufferMax - 1; ++copied) {
        unitAt(at + 1 + static_cast<std::size_t>(copied), unit);
        const auto byte = tovex::platform::AnsiCodePage::FromUnicode(unit);
        lpBuffer[copied] = static_cast<char>(byte.value_or('?'));
    }
    lpBuffer[copied] = '\0';
    return copied;
}
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)
