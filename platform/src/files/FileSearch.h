// Finding the files behind Windows names: Windows file names ignore case, host file names do
// not, so a name is looked up in a folder the way Windows would find it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tovex::platform {

// The file in `folder` whose name equals the ANSI name `name` but for case (the exact
// spelling first, as the drives find names); nullopt when there is none.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view name);

// The running program's file and folder.
std::filesystem::path ProgramFile();
std::filesystem::path ProgramFolder();

// The folders listed in a colon-separated environment variable (TOVEX_LIBRARY_PATH,
// TOVEX_PROGRAM_PATH); empty entries are skipped.
std::vector<std::filesystem::path> FoldersFromEnvironment(const char* variable);

// The last component of a Windows path ("C:\a\b.dll" gives "b.dll"); both slashes separate.
std::string_view WindowsFileName(std::string_view windowsPath);

}  // namespace tovex::platform
