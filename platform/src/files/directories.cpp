// Folders: creating and removing them, and searching them with FindFirstFileA.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "text/AnsiCodePage.h"
#include "system/CallFailure.h"
#include "system/HostErrors.h"
#include "files/HostFileInfo.h"
#include "kernel/KernelObject.h"
#include "paths/MachinePaths.h"
#include "errhandlingapi.h"
#include "fileapi.h"
#include "handleapi.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

namespace fs = std::filesystem;
using namespace tovex::platform;

namespace {

// Carries out the Windows folder calls on the host's folders, with MachinePaths translating the
// paths and host failures turned into Windows error numbers. FindFirstFileA splits its argument
// into folder and pattern, then reads, filters and sorts the whole folder at once and puts the
// result behind a handle. FindNextFileA only steps through that snapshot, so files added or
// removed later do not change a running search, and FindClose gives the handle up.
unsigned char Upper(char c) {
    return AnsiCodePage::UpperCaseByte(static_cast<unsigned char>(c));
}

// '*' stands for any run of characters, '?' for one; case does not matter. "*.*" is every
// name, with or without an extension, as on Windows.
bool Matches(std::string_view pattern, std::string_view name) {
    // Only the whole pattern "*.*" is special; "a*.*" still needs a dot in the name.
    if (pattern == "*.*")
        pattern = "*";
    size_t p = 0;
    size_t n = 0;
    // Where the last '*' stands and where in the name the text after it was last tried. Earlier
    // stars need no second look, as the last one can take up whatever they could.
    size_t starAt = std::string_view::npos;
    size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            // A mismatch after a '*' lets the star take one more character. For "*ab" and "aab",
            // 'b' fails on the second 'a', so the star takes the first 'a' and "ab" fits the rest.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may stand for nothing, can be left: "a*" matches
    // "a", "a?" does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool IsValidPattern(std::string_view pattern) {
    // The wildcards become ordinary letters, so the name check judges only the other characters
    // and the length.
    std::string withoutWildcards(pattern);
    std::replace(withoutWildcards.begin(), withoutWildcards.end(), '*', 'x');
    std::replace(withoutWildcards.begin(), withoutWildcards.end(), '?', 'x');
    return WindowsPathName::IsValidName(withoutWildcards);
}

WIN32_FIND_DATAA FoundEntry(const std::string& name, const HostFileInfo& info) {
    WIN32_FIND_DATAA data{};
    data.dwFileAttributes = info.attributes;
    data.ftCreationTime = info.creationTime;
    data.ftLastAccessTime = info.lastAccessTime;
    data.ftLastWriteTime = info.lastWriteTime;
    // A size of 5 GiB (0x140000000) gives 1 here and 0x40000000 in the low half.
    data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info.size);
    // A longer name is cut to leave one byte, which the zeroed structure already holds as the
    // terminator.
    const size_t length = std::min(name.size(), sizeof data.cFileName - 1);
    std::memcpy(data.cFileName, name.data(), length);
    return data;
}

// What a search found, handed out one entry at a time.
class FileSearch final : public KernelObject {
public:
    explicit FileSearch(std::vector<WIN32_FIND_DATAA> entries)
        : KernelObject(ObjectKind::FindFile), entries_(std::move(entries)) {}

    bool Next(WIN32_FIND_DATAA& data) {
        // Two threads using one handle each get different entries.
        std::lock_guard lock(mutex_);
        // At the end neither `data` nor the position changes, so further calls fail the same way.
        if (next_ >= entries_.size())
            return false;
        data = entries_[next_++];
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<WIN32_FIND_DATAA> entries_;
    size_t next_ = 0;
};

void AddEntry(std::vector<WIN32_FIND_DATAA>& entries, std::string_view pattern,
              const std::string& name, const fs::path& host) {
    // The name is tested first, so an entry that does not match is never looked up on the host.
    if (!Matches(pattern, name))
        return;
    auto info = HostFileInfo::OfPath(host);
    if (!info)
        return;  // gone meanwhile, or a link to nothing
    entries.push_back(FoundEntry(name, *info));
}

// The entries of a folder that match, in the order of their capitalised names as NTFS lists
// them; "." and ".." too, except at a drive's root.
std::vector<WIN32_FIND_DATAA> Search(const WindowsPathName& folder, const fs::path& host,
                                     std::string_view pattern) {
    std::vector<WIN32_FIND_DATAA> entries;
    // The pattern applies to these two as well: "*" lists them, "*.ini" does not.
    if (!folder.IsDriveRoot()) {
        AddEntry(entries, pattern, ".", host);
        AddEntry(entries, pattern, "..", host.parent_path());
    }
    std::error_code error;
    // The error_code forms report a failure to open or advance instead of throwing; the loop then
    // stops and keeps the entries found so far.
    for (fs::directory_iterator it(host, error), end; !error && it != end; it.increment(error)) {
        const std::string name = AnsiCodePage::FromUtf8(it->path().filename().string());
        AddEntry(entries, pattern, name, it->path());
    }
    // Capitals matter for the characters between the two cases: '_' (0x5F) sorts after 'Z' (0x5A),
    // but would come before 'a' (0x61).
    auto key = [](const WIN32_FIND_DATAA& data) {
        std::string upper = data.cFileName;
        for (char& c : upper)
            c = static_cast<char>(Upper(c));
        return upper;
    };
    // Names that differ only in case have equal keys and stay in the order the host listed them.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& left, const auto& right) { return key(left) < key(right); });
    return entries;
}

// Splits "C:\Folder\*.ini" into its folder ("C:\Folder") and its name pattern ("*.ini").
void SplitPattern(std::string_view text, std::string& folder, std::string& pattern) {
    const size_t separator = text.find_last_of("\\/");
    // "C:*.ini" has no separator and splits into "C:" and "*.ini".
    const bool driveOnly =
        separator == std::string_view::npos && text.size() >= 2 && text[1] == ':';
    if (separator != std::string_view::npos) {
        // The separator stays with the folder, so "C:\*.ini" gives "C:\" and not "C:", which on
        // Windows means the drive's current directory.
        folder = std::string(text.substr(0, separator + 1));
        pattern = std::string(text.substr(separator + 1));
    } else if (driveOnly) {
        folder = std::string(text.substr(0, 2));
        pattern = std::string(text.substr(2));
    } else {
        folder = ".";
        pattern = std::string(text);
    }
}

}  // namespace

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName,
                             LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/) try {
    const auto host = MachinePaths::HostOf(lpPathName);
    if (!host)
        return FALSE;
    // mkdir makes only the last folder of the path, so ENOENT means that a folder above it is
    // missing.
    if (::mkdir(host->c_str(), 0777) != 0)
        return FailWith(errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                        : HostErrors::FromErrno(errno, *host));
    return TRUE;
}
// The function's body is a try block, which needs its handlers directly after it; the macro
// belongs in this place.
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) try {
    if (lpPathName == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    DWORD error = ERROR_SUCCESS;
    const auto folder = MachinePaths::Resolve(lpPathName, error);
    if (!folder)
        return FailWith(error);
    if (folder->IsDriveRoot())
        return FailWith(ERROR_ACCESS_DENIED);
    // The current directory is in use, as Windows holds it open.
    const WindowsPathName current = MachinePaths::CurrentDirectory();
    // Containing the current directory is not enough, as a parent does so too; only with equally
    // many components are the two the same folder.
    if (folder->Contains(current) && current.Components().size() == folder->Components().size())
        return FailWith(ERROR_SHARING_VIOLATION);
    const fs::path host = MachinePaths::ToHost(*folder);
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link to a folder fails the next test with
    // ERROR_DIRECTORY and is not removed.
    if (::lstat(host.c_str(), &info) != 0)
        return FailWith(HostErrors::FromErrno(errno, host));
    if (!S_ISDIR(info.st_mode))
        return FailWith(ERROR_DIRECTORY);
    // POSIX lets rmdir report a folder that still has entries as EEXIST or ENOTEMPTY; here EEXIST
    // can only mean that, whereas elsewhere it says that a name is taken.
    if (::rmdir(host.c_str()) != 0)
        return FailWith(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : HostErrors::FromErrno(errno, host));
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) try {
    if (lpFileName == nullptr || lpFindFileData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string folderText;
    std::string pattern;
    SplitPattern(lpFileName, folderText, pattern);
    // A path that ends in a separator, such as "C:\Folder\", leaves no pattern and finds nothing.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!IsValidPattern(pattern)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = ERROR_SUCCESS;
    const auto folder = MachinePaths::Resolve(folderText, error);
    if (!folder) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    const fs::path host = MachinePaths::ToHost(*folder);
    std::error_code status;
    // False for a missing folder and for a plain file alike, and both give ERROR_PATH_NOT_FOUND.
    if (!fs::is_directory(host, status)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FileSearch>(Search(*folder, host, pattern));
    // The first entry is handed out before a handle exists: a search without matches leaves
    // nothing to close, and FindNextFileA goes on with the second entry.
    if (!search->Next(*lpFindFileData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return InsertHandle(std::move(search));
}
TOVEX_FAILS_AT_BOUNDARY(INVALID_HANDLE_VALUE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) try {
    const auto search = LookupHandleAs<FileSearch>(hFindFile, ObjectKind::FindFile);
    if (!search)
        return FailWith(ERROR_INVALID_HANDLE);
    if (lpFindFileData == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    // ERROR_NO_MORE_FILES is how a caller tells the normal end of a search from a failure.
    return search->Next(*lpFindFileData) ? TRUE : FailWith(ERROR_NO_MORE_FILES);
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI FindClose(HANDLE hFindFile) {
    // The lookup by kind comes before the removal, so a handle to some other object is refused and
    // stays open.
    if (!LookupHandleAs<FileSearch>(hFindFile, ObjectKind::FindFile))
        return FailWith(ERROR_INVALID_HANDLE);
    RemoveHandle(hFindFile);
    return TRUE;
}
