// The system's folders: the Windows and system folders, the temporary folder and the shell's
// special folders, all under the machine root.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "text/AnsiBuffer.h"
#include "system/HostErrors.h"
#include "paths/MachinePaths.h"
#include "paths/StandardFolders.h"
#include "errhandlingapi.h"
#include "fileapi.h"
#include "shlobj.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

namespace fs = std::filesystem;
using namespace tovex::platform;

namespace {

// Answers where the Windows, system, temporary and shell folders are. StandardFolders supplies
// each location as a Windows path, and the exported functions differ in how they create the folder
// and report failure. The two shell functions pick the folder from a CSIDL number, check or create
// it on the host through EnsureFolder, and copy its path into a buffer of MAX_PATH bytes. The
// others pass the caller's buffer size on to AnsiBuffer.
std::optional<WindowsPathName> SpecialFolder(int csidl) {
    // Flags travel in the same number as the folder, so they are removed first: CSIDL_PERSONAL
    // with CSIDL_FLAG_CREATE still selects the documents folder.
    switch (csidl & ~CSIDL_FLAG_MASK) {
        case CSIDL_PERSONAL:
            return StandardFolders::Documents();
        case CSIDL_APPDATA:
            return StandardFolders::AppData();
        case CSIDL_LOCAL_APPDATA:
            return StandardFolders::LocalAppData();
        case CSIDL_COMMON_APPDATA:
            return StandardFolders::ProgramData();
        case CSIDL_WINDOWS:
            return StandardFolders::Windows();
        case CSIDL_SYSTEM:
            return StandardFolders::System();
        case CSIDL_PROGRAM_FILES:
            return StandardFolders::ProgramFiles();
        case CSIDL_PROFILE:
            return StandardFolders::Profile();
        case CSIDL_PROGRAM_FILES_COMMON:
            return StandardFolders::CommonFiles();
        // A folder without a mapping ends as an invalid argument in both callers.
        default:
            return std::nullopt;
    }
}

// Packs a Windows error into a failure HRESULT: error 5 becomes 0x80070005. ERROR_SUCCESS must not
// come here, since even 0 would turn into a failure code.
HRESULT FromWin32(DWORD error) {
    return static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

// Creates the folder when asked; returns 0, or the Windows error when it is not a folder.
DWORD EnsureFolder(const WindowsPathName& folder, bool create) {
    const fs::path host = MachinePaths::ToHost(folder);
    std::error_code error;
    if (create)
        fs::create_directories(host, error);
    // This test decides, not the result of the creation, whose error it overwrites. A folder that
    // exists already therefore counts as success.
    if (fs::is_directory(host, error))
        return ERROR_SUCCESS;
    // No host error here means that something exists under the name but is not a folder.
    return error ? HostErrors::FromErrno(error.value(), host) : ERROR_FILE_NOT_FOUND;
}

// The buffer must hold MAX_PATH bytes. A longer path is cut to 259 characters so that the
// terminator always fits.
void CopyPath(const WindowsPathName& folder, LPSTR buffer) {
    const std::string text = folder.Text();
    const size_t length = std::min(text.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

UINT FolderText(const WindowsPathName& folder, LPSTR buffer, UINT size) {
    StandardFolders::EnsureCreated();
    return AnsiBuffer::CopyOrRequiredSize(folder.Text(), buffer, size);
}

}  // namespace

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) try {
    return FolderText(StandardFolders::Windows(), lpBuffer, uSize);
}
TOVEX_FAILS_AT_BOUNDARY(0u, ERROR_NOT_ENOUGH_MEMORY)

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) try {
    return FolderText(StandardFolders::System(), lpBuffer, uSize);
}
TOVEX_FAILS_AT_BOUNDARY(0u, ERROR_NOT_ENOUGH_MEMORY)

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) try {
    const WindowsPathName temp = StandardFolders::Temp();
    // The result is ignored: the path is reported even if the folder could not be created.
    EnsureFolder(temp, true);
    // The path ends in a separator, so callers can append a file name directly.
    return AnsiBuffer::CopyOrRequiredSize(temp.Text() + "\\", lpBuffer, nBufferLength);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<DWORD>(0), ERROR_NOT_ENOUGH_MEMORY)

HRESULT WINAPI SHGetFolderPathA(HWND /*hwnd*/, int csidl, HANDLE /*hToken*/, DWORD dwFlags,
                                LPSTR pszPath) try {
    const auto folder = SpecialFolder(csidl);
    // The flags choose between the current and the default location, 0 and 1. Both give the same
    // folder here, and larger values are refused.
    if (!folder || pszPath == nullptr || dwFlags > SHGFP_TYPE_DEFAULT)
        return E_INVALIDARG;
    const DWORD error = EnsureFolder(*folder, (csidl & CSIDL_FLAG_CREATE) != 0);
    // Copied before the error is looked at, so a caller receiving S_FALSE still learns where the
    // missing folder would be.
    CopyPath(*folder, pszPath);
    if (error == ERROR_SUCCESS)
        return S_OK;
    // The ANSI function reports a folder that is missing as S_FALSE.
    return error == ERROR_FILE_NOT_FOUND ? S_FALSE : FromWin32(error);
}
TOVEX_HRESULT_AT_BOUNDARY()

BOOL WINAPI SHGetSpecialFolderPathA(HWND /*hwnd*/, LPSTR pszPath, int csidl, BOOL fCreate) try {
    const auto folder = SpecialFolder(csidl);
    if (!folder || pszPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only fCreate asks for creation here; a create flag within csidl has been masked off and has
    // no effect.
    const DWORD error = EnsureFolder(*folder, fCreate != FALSE);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    // Unlike SHGetFolderPathA, a failure leaves the caller's buffer untouched.
    CopyPath(*folder, pszPath);
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)
