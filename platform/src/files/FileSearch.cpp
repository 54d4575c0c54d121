// Case-insensitive file lookup and the search folders of modules and programs.
#include "files/FileSearch.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "text/AnsiCodePage.h"
#include "paths/DriveMapping.h"

namespace tovex::platform {

// Finds host files for Windows names and works out the folders to look in. FindFileIgnoringCase
// converts the ANSI name to UTF-8, lets DriveMapping pick the matching entry and accepts it only
// if it is a regular file. The other functions stand alone and keep no state.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return std::nullopt;
    const auto entry = DriveMapping::FindEntry(folder, AnsiCodePage::ToUtf8(name));
    if (!entry)
        return std::nullopt;
    // With an error code, a failed check counts as "not a regular file" instead of throwing.
    std::error_code error;
    const std::filesystem::path file = folder / *entry;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

std::filesystem::path ProgramFile() {
    std::error_code error;
    // On failure the error is dropped and the path is empty, which makes ProgramFolder empty too.
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::filesystem::path ProgramFolder() {
    return ProgramFile().parent_path();
}

std::vector<std::filesystem::path> FoldersFromEnvironment(const char* variable) {
    std::vector<std::filesystem::path> folders;
    const char* value = std::getenv(variable);
    if (value == nullptr)
        return folders;
    std::string_view list(value);
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        // Without a colon the count is npos, so the entry is the whole rest: "/a::/b" gives "/a",
        // an empty entry, then "/b".
        const std::string_view entry = list.substr(0, colon);
        if (!entry.empty())
            folders.emplace_back(std::string(entry));
        if (colon == std::string_view::npos)
            break;
        list.remove_prefix(colon + 1);
    }
    return folders;
}

std::string_view WindowsFileName(std::string_view windowsPath) {
    const std::size_t separator = windowsPath.find_last_of("\\/");
    if (separator != std::string_view::npos)
        return windowsPath.substr(separator + 1);
    // No slash, but a drive prefix may remain: "C:b.dll" gives "b.dll".
    if (windowsPath.size() >= 2 && windowsPath[1] == ':')
        return windowsPath.substr(2);
    return windowsPath;
}

}  // namespace tovex::platform
