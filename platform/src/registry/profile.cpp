// The profile (INI file) functions.
//
// Reads parse the file anew at each call, so they always see the newest content that any
// process wrote. A write is a read-modify-write of the whole file under an exclusive lock on
// the file's folder, and replaces the file atomically: writers in several processes never
// lose each other's keys, and a crash never leaves half a file.
//
// Writes never let a name or a value break the file's structure: a value is cut at its first
// line break (the rest could otherwise become lines of its own), and a section name holding
// ']', a key holding '=' or beginning with '[' or ';', or any name with a line break, is
// refused with ERROR_INVALID_PARAMETER.
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/TextCopy.h"
#include "files/FileLock.h"
#include "files/FileSnapshot.h"
#include "system/HostErrors.h"
#include "registry/ProfileFile.h"
#include "registry/ProfileLocation.h"
#include "errhandlingapi.h"
#include "profileapi.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

using tovex::platform::FileSnapshot;
using tovex::platform::ProfileFile;
using tovex::platform::TrimBlanks;

namespace {

constexpr char kWinIni[] = "win.ini";

// The profile's content, or nothing (with the last error set) when the file is missing or
// cannot be read.
std::optional<ProfileFile> ReadProfile(LPCSTR fileName) {
    const auto path = tovex::platform::ProfileHostPath(fileName);
    if (!path)
        return std::nullopt;
    FileSnapshot snapshot;
    if (const int error = FileSnapshot::Read(*path, snapshot); error != 0) {
        SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND
                                     : tovex::platform::HostErrors::FromErrno(error, *path));
        return std::nullopt;
    }
    return ProfileFile(snapshot.Content());
}

// Changes the profile under the folder's lock and writes it back when the text changed. The
// file is made on the first write; its folder must exist.
BOOL ModifyProfile(LPCSTR fileName, const std::function<void(ProfileFile&)>& change) {
    const auto path = tovex::platform::ProfileHostPath(fileName);
    if (!path)
        return FALSE;
    std::error_code error;
    if (!std::filesystem::is_directory(path->parent_path(), error)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    tovex::platform::FileLock lock(path->parent_path());
    if (!lock.Held()) {
        SetLastError(tovex::platform::HostErrors::FromErrno(lock.Error(), *path));
        return FALSE;
    }
    FileSnapshot snapshot;
    if (const int readError = FileSnapshot::Read(*path, snapshot);
        readError != 0 && readError != ENOENT) {
        SetLastError(tovex::platform::HostErrors::FromErrno(readError, *path));
        return FALSE;
    }
    ProfileFile profile(snapshot.Content());
    change(profile);
    const std::string text = profile.Text();
    if (text == snapshot.Content())
        return TRUE;
    FileSnapshot written;
    if (const int writeError = FileSnapshot::Replace(*path, text, written); writeError != 0) {
        SetLastError(tovex::platform::HostErrors::FromErrno(writeError, *path));
        return FALSE;
    }
    return TRUE;
}

// The text before the first line break.
std::string_view FirstLine(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool IsSafeSectionName(std::string_view name) {
    return !HasLineBreak(name) && name.find(']') == std::string_view::npos;
}

// A line of a section that reads back as what it says: an entry or another line, never a
// section header.
bool IsSafeSectionLine(std::string_view line) {
    const auto trimmed = TrimBlanks(line);
    return trimmed.empty() || trimmed.front() != '[';
}

bool IsSafeKeyName(std::string_view name) {
    const auto trimmed = TrimBlanks(name);
    return !HasLineBreak(name) && name.find('=') == std::string_view::npos &&
           (trimmed.empty() || (trimmed.front() != '[' && trimmed.front() != ';'));
}

// A value as GetPrivateProfileStringA gives it: one pair of surrounding quotes (double or
// single) removed.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Copies a text, cut to fit and always terminated. Returns the characters copied.
DWORD CopyText(std::string_view text, LPSTR buffer, DWORD size) {
    return static_cast<DWORD>(tovex::base::CopyText(buffer, size, text));
}

// Copies a list of texts, each ending with a NUL, and a final NUL. A list that does not fit
// is cut inside its last text and still ends with two NULs; the result is then size - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (size < 2) {
        if (size == 1)
            buffer[0] = '\0';
        return 0;
    }
    std::string list;
    for (const auto& item : items) {
        list += item;
        list += '\0';
    }
    if (list.empty())
        list += '\0';  // an empty list is two NULs
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return items.empty() ? 0 : static_cast<DWORD>(list.size());
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

// An optional sign, then hexadecimal digits after "0x" (or "0X") or decimal digits, up to the
// first other character; 0 without digits. The number wraps at 32 bits, as an unsigned
// result does.
UINT ParseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    UINT number = 0;
    for (char digit : text) {
        unsigned value = 0;
        if (digit >= '0' && digit <= '9')
            value = static_cast<unsigned>(digit - '0');
        else if (base == 16 && digit >= 'a' && digit <= 'f')
            value = static_cast<unsigned>(digit - 'a' + 10);
        else if (base == 16 && digit >= 'A' && digit <= 'F')
            value = static_cast<unsigned>(digit - 'A' + 10);
        else
            break;
        number = number * base + value;
    }
    return negative ? 0u - number : number;
}

}  // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) try {
    if (lpReturnedString == nullptr || nSize == 0)
        return 0;
    const auto profile = ReadProfile(lpFileName);
    if (lpAppName == nullptr)
        return CopyList(profile ? profile->SectionNames() : std::vector<std::string>{},
                        lpReturnedString, nSize);
    if (lpKeyName == nullptr)
        return CopyList(profile ? profile->KeyNames(lpAppName) : std::vector<std::string>{},
                        lpReturnedString, nSize);
    if (profile) {
        if (auto value = profile->Value(lpAppName, lpKeyName))
            return CopyText(Unquoted(*value), lpReturnedString, nSize);
    }
    // The default loses its trailing blanks, as on Windows.
    std::string_view fallback = lpDefault != nullptr ? lpDefault : "";
    fallback = fallback.substr(0, fallback.find_last_not_of(' ') + 1);
    return CopyText(fallback, lpReturnedString, nSize);
}
TOVEX_FAILS_AT_BOUNDARY(0u, ERROR_NOT_ENOUGH_MEMORY)

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName) try {
    if (lpAppName == nullptr || lpKeyName == nullptr)
        return static_cast<UINT>(nDefault);
    const auto profile = ReadProfile(lpFileName);
    if (!profile)
        return static_cast<UINT>(nDefault);
    const auto value = profile->Value(lpAppName, lpKeyName);
    // A key with nothing after its '=' gives the default, as a missing one does.
    if (!value || Unquoted(*value).empty())
        return static_cast<UINT>(nDefault);
    return ParseInteger(Unquoted(*value));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<UINT>(nDefault), ERROR_NOT_ENOUGH_MEMORY)

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                       LPCSTR lpFileName) try {
    if (lpReturnedString == nullptr || nSize == 0)
        return 0;
    if (lpAppName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return CopyList({}, lpReturnedString, nSize);
    }
    const auto profile = ReadProfile(lpFileName);
    return CopyList(profile ? profile->Entries(lpAppName) : std::vector<std::string>{},
                    lpReturnedString, nSize);
}
TOVEX_FAILS_AT_BOUNDARY(0u, ERROR_NOT_ENOUGH_MEMORY)

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize,
                                            LPCSTR lpFileName) try {
    if (lpszReturnBuffer == nullptr || nSize == 0)
        return 0;
    const auto profile = ReadProfile(lpFileName);
    return CopyList(profile ? profile->SectionNames() : std::vector<std::string>{},
                    lpszReturnBuffer, nSize);
}
TOVEX_FAILS_AT_BOUNDARY(0u, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName) try {
    if (lpAppName == nullptr) {
        // All three null asks to flush a cache; every write is already on the disk.
        if (lpKeyName == nullptr && lpString == nullptr)
            return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!IsSafeSectionName(lpAppName) || (lpKeyName != nullptr && !IsSafeKeyName(lpKeyName))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ModifyProfile(lpFileName, [&](ProfileFile& profile) {
        if (lpKeyName == nullptr)
            profile.DeleteSection(lpAppName);
        else if (lpString == nullptr)
            profile.DeleteKey(lpAppName, lpKeyName);
        else
            profile.SetValue(lpAppName, lpKeyName, FirstLine(lpString));
    });
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) try {
    if (lpAppName == nullptr || !IsSafeSectionName(lpAppName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // lpString holds "key=value" texts, each ending with a NUL, and a final NUL.
    std::vector<std::string> lines;
    for (const char* entry = lpString; entry != nullptr && *entry != '\0';
         entry += std::strlen(entry) + 1) {
        const auto line = FirstLine(entry);
        if (!IsSafeSectionLine(line)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        lines.emplace_back(line);
    }
    return ModifyProfile(lpFileName, [&](ProfileFile& profile) {
        if (lpString == nullptr)
            profile.DeleteSection(lpAppName);
        else
            profile.ReplaceSection(lpAppName, lines);
    });
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize) try {
    return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize,
                                    kWinIni);
}
TOVEX_FAILS_AT_BOUNDARY(0u, ERROR_NOT_ENOUGH_MEMORY)

UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) try {
    return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, kWinIni);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<UINT>(nDefault), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) try {
    return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, kWinIni);
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)
