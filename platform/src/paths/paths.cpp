// Windows paths on the host: the mapping others use (tovex/paths.h), the process's current
// directory and full path names.
#include "tovex/paths.h"

#include <cstring>
#include <mutex>

#include "paths/DriveMapping.h"
#include "text/AnsiBuffer.h"
#include "system/HostErrors.h"
#include "paths/MachinePaths.h"
#include "paths/StandardFolders.h"
#include "errhandlingapi.h"
#include "fileapi.h"
#include "winbase.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

namespace fs = std::filesystem;

namespace tovex::platform {
namespace {

// Turns Windows path text into full Windows paths and host paths, relative to a current directory
// that the process keeps here. Every lookup goes through MachinePaths::Resolve, which reads that
// directory; ToHost then maps the result after the standard folders have been created. The free
// functions and the exported Windows calls build on these two steps and set the last error when
// resolving fails. The directory is shared by all threads, so it is read and replaced only under
// its lock.
struct CurrentDirectoryState {
    std::mutex lock;
    WindowsPathName folder;  // "C:\" until changed
};

CurrentDirectoryState& CurrentDirectoryOfProcess() {
    // Allocated once and not freed, so that code running during process exit can still use the
    // lock and the folder.
    static auto* state = new CurrentDirectoryState;
    return *state;
}

}  // namespace

std::optional<WindowsPathName> MachinePaths::Resolve(std::string_view text, DWORD& error) {
    return WindowsPathName::Resolve(text, CurrentDirectory(), error);
}

fs::path MachinePaths::ToHost(const WindowsPathName& path) {
    // The standard folders must exist before the mapping looks at the host, so this call comes
    // first.
    StandardFolders::EnsureCreated();
    return DriveMapping::ToHost(path);
}

std::optional<fs::path> MachinePaths::HostOf(LPCSTR name) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    return HostPath(name);
}

WindowsPathName MachinePaths::CurrentDirectory() {
    CurrentDirectoryState& state = CurrentDirectoryOfProcess();
    std::lock_guard lock(state.lock);
    // Returns a copy made under the lock; a reference would let callers read the folder while
    // another thread replaces it.
    return state.folder;
}

void MachinePaths::SetCurrentDirectory(const WindowsPathName& folder) {
    CurrentDirectoryState& state = CurrentDirectoryOfProcess();
    std::lock_guard lock(state.lock);
    state.folder = folder;
}

std::optional<fs::path> HostPath(std::string_view windowsPath) {
    DWORD error = ERROR_SUCCESS;
    // Resolving works on the text and the current directory; whether the file exists is left to
    // the caller to find out.
    const auto resolved = MachinePaths::Resolve(windowsPath, error);
    if (!resolved) {
        SetLastError(error);
        return std::nullopt;
    }
    return MachinePaths::ToHost(*resolved);
}

std::string WindowsPath(const fs::path& hostPath) {
    const auto windows = DriveMapping::ToWindows(hostPath);
    // An empty string tells the caller that no Windows path leads to this host path.
    return windows ? windows->Text() : std::string();
}

std::optional<std::string> FullWindowsPath(std::string_view windowsPath) {
    DWORD error = ERROR_SUCCESS;
    const auto resolved = MachinePaths::Resolve(windowsPath, error);
    if (!resolved) {
        SetLastError(error);
        return std::nullopt;
    }
    return resolved->Text();
}

bool IsPlainFileName(std::string_view name) {
    // The two dot names are excluded explicitly, since they refer to folders and not to a file of
    // that name.
    return WindowsPathName::IsValidName(name) && name != "." && name != "..";
}

bool IsInsideFolder(std::string_view folder, std::string_view relativeName) {
    DWORD error = ERROR_SUCCESS;
    const auto base = MachinePaths::Resolve(folder, error);
    if (!base || relativeName.empty())
        return false;
    // Resolved from the folder itself, so that a drive or root in the name shows as leaving.
    const auto inside = WindowsPathName::Resolve(relativeName, *base, error);
    // The name must end up below the folder, so one that resolves to the folder itself fails the
    // component count. A colon is refused even where the path would fit: "C:\Data\a" lies inside
    // "C:\Data", but is not a relative name.
    return inside && base->Contains(*inside) &&
           inside->Components().size() > base->Components().size() &&
           relativeName.find(':') == std::string_view::npos;
}

}  // namespace tovex::platform

using namespace tovex::platform;

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) try {
    return AnsiBuffer::CopyOrRequiredSize(MachinePaths::CurrentDirectory().Text(), lpBuffer,
                                          nBufferLength);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<DWORD>(0), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) try {
    if (lpPathName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    const auto folder = MachinePaths::Resolve(lpPathName, error);
    if (!folder) {
        SetLastError(error);
        return FALSE;
    }
    const fs::path host = MachinePaths::ToHost(*folder);
    std::error_code status;
    // Follows links, so a link to a folder is accepted. A status that cannot be read is neither
    // missing nor a folder and ends as ERROR_DIRECTORY.
    const auto type = fs::status(host, status).type();
    if (type == fs::file_type::not_found) {
        SetLastError(HostErrors::Missing(host));
        return FALSE;
    }
    if (type != fs::file_type::directory) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // Stored only after all checks, so a failed call keeps the old directory. The host's own
    // working directory is not changed.
    MachinePaths::SetCurrentDirectory(*folder);
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                              LPSTR* lpFilePart) try {
    if (lpFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD error = ERROR_SUCCESS;
    const auto resolved = MachinePaths::Resolve(lpFileName, error);
    if (!resolved) {
        SetLastError(error);
        return 0;
    }
    std::string text = resolved->Text();
    // A name ending in a separator names a folder and keeps the separator.
    const size_t length = std::strlen(lpFileName);
    const char last = length > 0 ? lpFileName[length - 1] : '\0';
    // The text of a drive root such as "C:\" already ends in a separator and must not get a second
    // one.
    const bool endsWithSeparator = (last == '\\' || last == '/') && !resolved->IsDriveRoot();
    if (endsWithSeparator)
        text.push_back('\\');
    const DWORD result = AnsiBuffer::CopyOrRequiredSize(text, lpBuffer, nBufferLength);
    // A result below the buffer length means that the text was copied; otherwise it is the size
    // needed, and a pointer into the buffer would lead to nothing.
    if (lpFilePart != nullptr && result < nBufferLength) {
        // The file part begins after the last separator: in "C:\dir\a.txt" that is at index 6, so
        // the pointer is lpBuffer + 7. Names of folders with a trailing separator and drive roots
        // yield null.
        const bool hasFilePart = !endsWithSeparator && !resolved->IsDriveRoot();
        *lpFilePart = hasFilePart ? lpBuffer + text.rfind('\\') + 1 : nullptr;
    }
    return result;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<DWORD>(0), ERROR_NOT_ENOUGH_MEMORY)
