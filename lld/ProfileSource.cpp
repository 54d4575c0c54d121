// Finding and reading the profile file beside the library.
#include "ProfileSource.h"

#include "LLDProfile.h"
#include "windows.h"

namespace tovex::lld {
namespace {

// A profile is a few ten thousand bytes; anything near this size is not one.
constexpr DWORD kMaxProfileBytes = 4u << 20;

// Any object of this module tells the module apart from the program and other libraries.
const char kModuleAnchor = 0;

}  // namespace

std::optional<std::string> ProfilePathBesideLibrary() {
    HMODULE module = nullptr;
    const LPCSTR address = &kModuleAnchor;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            address, &module))
        return std::nullopt;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    return ProfilePathForLibrary(std::string_view(path, length));
}

std::optional<std::string> ReadWholeProfileFile(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> text;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    if (size != INVALID_FILE_SIZE && high == 0 && size <= kMaxProfileBytes) {
        std::string buffer(size, '\0');
        DWORD read = 0;
        if (ReadFile(file, buffer.data(), size, &read, nullptr) && read == size)
            text = std::move(buffer);
    }
    CloseHandle(file);
    return text;
}

}  // namespace tovex::lld
