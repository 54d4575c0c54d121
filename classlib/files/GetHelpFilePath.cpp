// The help-file lookup of the maker's help folder: the user's language first, then its primary
// language, then English, and the bare file name when no folder has the file.
#include "files/GetHelpFilePath.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "files/MakerRegistryKeys.h"
#include "files/QueryLocalMachineString.h"

namespace {

constexpr WORD kEnglish = 9;
constexpr WORD kPrimaryLanguageMask = 0x3FF;

// The name, at most MAX_PATH characters, without what follows its last full stop.
std::string HelpBaseName(LPCSTR helpName) {
    std::string name(helpName, strnlen(helpName, MAX_PATH));
    const auto stop = name.rfind('.');
    if (stop != std::string::npos) {
        name.erase(stop);
    }
    return name;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string HelpPathFor(const std::string& programFiles, WORD language, const std::string& name) {
    char languageFolder[8];
    std::snprintf(languageFolder, sizeof languageFolder, "%04x", static_cast<unsigned>(language));
    return programFiles + "\\" + kMakerFolderName + "\\" + kHelpFolderName + "\\" + languageFolder +
           "\\" + name + ".HLP";
}

std::string FindHelpFile(const std::string& name, WORD language) {
    char programFiles[MAX_PATH];
    DWORD size = sizeof programFiles;
    if (QueryLocalMachineString(programFiles, kCurrentVersionKey, kProgramFilesValue, &size,
                                EmptyText::Accepted) == ERROR_SUCCESS) {
        const WORD candidates[] = {language, static_cast<WORD>(language & kPrimaryLanguageMask),
                                   kEnglish};
        for (WORD candidate : candidates) {
            std::string path = HelpPathFor(programFiles, candidate, name);
            if (FileExists(path)) {
                return path;
            }
        }
    }
    return name + ".HLP";
}

}  // namespace

int GetHelpFilePath(LPCSTR helpName, WORD language, LPSTR output, DWORD size) {
    if (helpName == nullptr || output == nullptr || size == 0) {
        return 0;
    }
    const std::string path = FindHelpFile(HelpBaseName(helpName), language);
    const size_t length = path.size() < size ? path.size() : size - 1;
    std::memcpy(output, path.data(), length);
    output[length] = '\0';
    return 1;
}
