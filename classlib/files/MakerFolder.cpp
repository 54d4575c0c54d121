// The maker-folder lookup: the registry keys of the maker's installers first, then the maker's
// folder below Program Files.
#include "files/MakerFolder.h"

#include <cstring>
#include <string>

#include "files/MakerRegistryKeys.h"
#include "windows.h"
#include "files/QueryLocalMachineString.h"

namespace {

bool IsKnownKind(DWORD kind) {
    return kind <= kHelpFolderKind;
}

LPCSTR KeyOfKind(DWORD kind) {
    static constexpr LPCSTR keys[] = {kMakerKey, kSharedFilesKey, kHelpKey};
    return keys[kind];
}

// The folder below the maker folder that a kind names: none, "Shared Files" or "Help".
std::string SubfolderOfKind(DWORD kind) {
    if (kind == kSharedFilesFolderKind) {
        return kSharedFilesFolderName;
    }
    if (kind == kHelpFolderKind) {
        return kHelpFolderName;
    }
    return {};
}

LONG ReadFolderValue(LPCSTR key, LPSTR buffer, DWORD size) {
    DWORD length = size;
    return QueryLocalMachineString(buffer, key, nullptr, &length);
}

// Copies the whole text or nothing.
LONG CopyWhole(LPSTR buffer, DWORD size, const std::string& text) {
    if (text.size() >= size) {
        buffer[0] = '\0';
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return ERROR_SUCCESS;
}

// Whether the last character of an ANSI text is a backslash; a trail byte that looks like one
// belongs to a double-byte character.
bool EndsWithBackslash(LPCSTR text) {
    bool lastIsBackslash = false;
    for (LPCSTR at = text; *at != '\0'; ++at) {
        if (IsDBCSLeadByte(static_cast<BYTE>(*at)) && at[1] != '\0') {
            lastIsBackslash = false;
            ++at;
        } else {
            lastIsBackslash = *at == '\\';
        }
    }
    return lastIsBackslash;
}

LONG FolderBelowProgramFiles(LPSTR buffer, DWORD size, DWORD kind) {
    char programFiles[MAX_PATH];
    DWORD length = sizeof programFiles;
    const LONG result =
        QueryLocalMachineString(programFiles, kCurrentVersionKey, kProgramFilesValue, &length);
    if (result != ERROR_SUCCESS) {
        buffer[0] = '\0';
        return result;
    }
    std::string folder = std::string(programFiles) + "\\" + kMakerFolderName + "\\";
    const std::string subfolder = SubfolderOfKind(kind);
    if (!subfolder.empty()) {
        folder += subfolder + "\\";
    }
    return CopyWhole(buffer, size, folder);
}

}  // namespace

LONG ReadMakerFolderKey(LPSTR buffer, DWORD size, DWORD kind) {
    if (buffer == nullptr || size == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if (!IsKnownKind(kind)) {
        buffer[0] = '\0';
        return ERROR_INVALID_PARAMETER;
    }
    LONG result = ReadFolderValue(KeyOfKind(kind), buffer, size);
    if (result == ERROR_SUCCESS || kind == kMakerFolderKind) {
        return result;
    }
    result = ReadFolderValue(kMakerKey, buffer, size);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    return CopyWhole(buffer, size, std::string(buffer) + "\\" + SubfolderOfKind(kind));
}

LONG GetMakerFolder(LPSTR buffer, DWORD size, DWORD kind, DWORD /*reserved*/) {
    if (buffer == nullptr || size == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if (!IsKnownKind(kind)) {
        buffer[0] = '\0';
        return ERROR_INVALID_PARAMETER;
    }
    if (ReadMakerFolderKey(buffer, size, kind) != ERROR_SUCCESS) {
        return FolderBelowProgramFiles(buffer, size, kind);
    }
    if (EndsWithBackslash(buffer)) {
        return ERROR_SUCCESS;
    }
    return CopyWhole(buffer, size, std::string(buffer) + "\\");
}
