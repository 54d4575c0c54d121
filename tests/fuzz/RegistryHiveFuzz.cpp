// Fuzz target: a registry hive file of any content. The hive is read through the registry
// functions (every key and value enumerated), then a key is added so that the hive is written
// back; read again, it must hold exactly what it held before, besides the new key.
#include <windows.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "FuzzMachine.h"

using namespace tovex::fuzz;

namespace {

// Must stay in lower case, because IsAddedKey lowers only the entry's letters before comparing.
constexpr const char* kAddedKey = "zz-fuzz-added";
// Enough for any sensible hive; a fuzzed one may hold more than is worth walking.
constexpr std::size_t kMostEntries = 4096;

using HiveContent = std::map<std::string, std::string>;

// Adds everything below `key` to `content`. A value is stored as "V:", path, NUL and name, with
// "type:data" as its content; a key is stored as "K:" and path. The NUL keeps a value name with a
// backslash from looking like a longer path.
void Walk(HKEY key, const std::string& path, HiveContent& content) {
    std::vector<char> name(1 << 15);
    for (DWORD index = 0; content.size() < kMostEntries; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD dataSize = 0;
        // Asks for the type and size only, so that the data buffer can be made to fit.
        LSTATUS status =
            RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type, nullptr, &dataSize);
        if (status != ERROR_SUCCESS)
            break;
        std::string data(dataSize, '\0');
        // The first call replaced the buffer size with the name's length, so it has to be set
        // again.
        nameLength = static_cast<DWORD>(name.size());
        // Nothing changed in between, so the second call must succeed and report the same size.
        if (RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type,
                          reinterpret_cast<BYTE*>(data.data()), &dataSize) != ERROR_SUCCESS ||
            dataSize != data.size())
            std::abort();
        content["V:" + path + '\0' + std::string(name.data(), nameLength)] =
            std::to_string(type) + ':' + data;
    }
    // All names are gathered before any subkey is opened, so the recursion can reuse nothing of
    // this loop.
    std::vector<std::string> subkeys;
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        if (RegEnumKeyExA(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            break;
        // No key name holds a NUL: no call could name such a key.
        if (std::string_view(name.data(), nameLength).find('\0') != std::string_view::npos)
            std::abort();
        subkeys.emplace_back(name.data(), nameLength);
    }
    for (const std::string& subkey : subkeys) {
        if (content.size() >= kMostEntries)
            return;
        std::string subpath = path.empty() ? subkey : path + '\\' + subkey;
        // Recorded even without values, so that the loss of an empty key shows up too.
        content["K:" + subpath] = "";
        HKEY opened = nullptr;
        // A key that was listed must also open under the listed name.
        if (RegOpenKeyExA(key, subkey.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
            std::abort();
        Walk(opened, subpath, content);
        RegCloseKey(opened);
    }
}

HiveContent ReadHive() {
    HiveContent content;
    Walk(HKEY_CURRENT_USER, "", content);
    return content;
}

// Matches the added key, its values and its subkeys, skipping the two prefix characters.
// "K:zz-fuzz-added" matches by its end, while "K:zz-fuzz-added2" does not.
bool IsAddedKey(const std::string& entry) {
    std::string_view name(kAddedKey);
    if (entry.size() < 2 + name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(entry[2 + i])) != name[i])
            return false;
    return entry.size() == 2 + name.size() || entry[2 + name.size()] == '\\' ||
           entry[2 + name.size()] == '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::filesystem::path folder = Machine().Root() / "registry";
    std::error_code ignored;
    // Clears what the previous input left; a folder that does not exist yet is no error.
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    {
        // The inner block closes the file, and so flushes it, before the hive is read.
        std::ofstream file(folder / "HKEY_CURRENT_USER.reg", std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    HiveContent before = ReadHive();
    HKEY added = nullptr;
    // This also succeeds when the input already holds the key, which is why both readings are
    // filtered below.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kAddedKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &added, nullptr) != ERROR_SUCCESS)
        std::abort();
    DWORD one = 1;
    if (RegSetValueExA(added, "written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                       sizeof one) != ERROR_SUCCESS)
        std::abort();
    RegCloseKey(added);
    HiveContent after = ReadHive();

    // A reading that reached the limit is cut short, and the new entries can shift where the cut
    // falls, so only two complete readings are compared.
    if (before.size() < kMostEntries && after.size() < kMostEntries) {
        std::erase_if(before, [](const auto& entry) { return IsAddedKey(entry.first); });
        std::erase_if(after, [](const auto& entry) { return IsAddedKey(entry.first); });
        if (before != after)
            std::abort();
    }
    return 0;
}
