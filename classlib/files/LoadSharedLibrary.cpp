// The search of the shared-folder loader: one place list, walked by both forms of the loader.
#include "files/LoadSharedLibrary.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "files/MakerRegistryKeys.h"
#include "files/QueryLocalMachineString.h"
#include "shlobj.h"

namespace {

std::atomic<SharedLibraryLogCallback> logCallback{nullptr};

using ShellFolderFunction = BOOL(WINAPI*)(HWND owner, LPSTR path, int folder, BOOL create);

enum class LoaderForm { Driver, ClassLibrary };

bool HasFolder(LPCSTR name) {
    for (LPCSTR at = name; *at != '\0'; ++at) {
        if (*at == '\\' || *at == '/') {
            return true;
        }
    }
    return false;
}

void LogFailedAttempt(const std::string& path) {
    SharedLibraryLogCallback callback = logCallback.load();
    if (callback == nullptr) {
        return;
    }
    const DWORD error = GetLastError();
    char line[512];
    std::snprintf(line, sizeof line, "Failed to load \"%s\". Error %u", path.c_str(),
                  static_cast<unsigned>(error));
    callback(line);
    SetLastError(error);
}

// The shell's folder lookup, when shell32.dll is in the process already; the loader never
// loads the shell for it.
ShellFolderFunction FindShellFolderFunction() {
    HMODULE shell = GetModuleHandleA("Shell32.dll");
    if (shell == nullptr) {
        return nullptr;
    }
    FARPROC entry = GetProcAddress(shell, "SHGetSpecialFolderPathA");
    return reinterpret_cast<ShellFolderFunction>(reinterpret_cast<void (*)()>(entry));
}

// One search: tries paths until one loads and remembers whether any attempt was made.
class SharedLibrarySearch {
public:
    SharedLibrarySearch(LPCSTR name, HANDLE file, DWORD flags, LoaderForm form)
        : m_name(name), m_file(file), m_flags(flags), m_form(form) {}

    HMODULE Module() const { return m_module; }
    bool Done() const { return m_module != nullptr; }

    // Every attempt is a path. A text without a folder (an empty registry value, a bare name
    // in a value) is refused rather than searched for on the system's search path.
    void Attempt(const std::string& path) {
        m_attempted = true;
        if (path.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
        } else if (!HasFolder(path.c_str())) {
            SetLastError(ERROR_MOD_NOT_FOUND);
        } else {
            m_module = LoadLibraryExA(path.c_str(), m_file, m_flags);
        }
        if (m_module == nullptr) {
            m_lastError = GetLastError();
            if (m_form == LoaderForm::Driver) {
                LogFailedAttempt(path);
            }
        }
    }

    // The registry value named like the library: a full path.
    void TryRegisteredPath() {
        std::string value;
        if (ReadValue(kSharedFilesKey, m_name, &value)) {
            Attempt(value);
        }
    }

    // A folder read from the registry, followed by `subfolders` and the name.
    void TryRegisteredFolder(LPCSTR key, LPCSTR valueName, const std::string& subfolders) {
        std::string folder;
        if (!Done() && ReadValue(key, valueName, &folder)) {
            Attempt(folder + subfolders + "\\" + m_name);
        }
    }

    void TryShellFolder(ShellFolderFunction shellFolder, int folderNumber,
                        const std::string& subfolders) {
        char folder[MAX_PATH] = {};
        if (!Done() && shellFolder != nullptr &&
            shellFolder(nullptr, folder, folderNumber, FALSE)) {
            Attempt(folder + subfolders + "\\" + m_name);
        }
    }

    // The registry reads after the last attempt must not change what the caller sees.
    void Finish() {
        if (m_module == nullptr) {
            SetLastError(m_attempted ? m_lastError : ERROR_MOD_NOT_FOUND);
        }
    }

private:
    bool ReadValue(LPCSTR key, LPCSTR valueName, std::string* text) const {
        char buffer[MAX_PATH];
        DWORD size = sizeof buffer;
        const EmptyText empty =
            m_form == LoaderForm::Driver ? EmptyText::Refused : EmptyText::Accepted;
        if (QueryLocalMachineString(buffer, key, valueName, &size, empty) != ERROR_SUCCESS) {
            return false;
        }
        *text = buffer;
        return true;
    }

    LPCSTR m_name;
    HANDLE m_file;
    DWORD m_flags;
    LoaderForm m_form;
    HMODULE m_module = nullptr;
    bool m_attempted = false;
    DWORD m_lastError = ERROR_SUCCESS;
};

const std::string kSharedFilesBelowProgramFiles =
    std::string("\\") + kMakerFolderName + "\\" + kSharedFilesFolderName;
const std::string kMakerBelowCommonFiles = std::string("\\") + kMakerFolderName;

HMODULE LoadByForm(LPCSTR libraryName, HANDLE file, DWORD flags, LoaderForm form) {
    if (libraryName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SharedLibrarySearch search(libraryName, file, flags, form);
    if (HasFolder(libraryName)) {
        search.Attempt(libraryName);
        return search.Module();
    }
    const ShellFolderFunction shellFolder =
        form == LoaderForm::Driver ? FindShellFolderFunction() : nullptr;
    search.TryRegisteredPath();
    search.TryRegisteredFolder(kSharedFilesKey, nullptr, "");
    search.TryShellFolder(shellFolder, CSIDL_PROGRAM_FILES, kSharedFilesBelowProgramFiles);
    search.TryRegisteredFolder(kCurrentVersionKey, kProgramFilesValue,
                               kSharedFilesBelowProgramFiles);
    search.TryShellFolder(shellFolder, CSIDL_PROGRAM_FILES_COMMON, kMakerBelowCommonFiles);
    search.TryRegisteredFolder(kCurrentVersionKey, kCommonFilesValue, kMakerBelowCommonFiles);
    search.Finish();
    return search.Module();
}

}  // namespace

HMODULE LoadSharedLibrary(LPCSTR libraryName, HANDLE file, DWORD flags) {
    return LoadByForm(libraryName, file, flags, LoaderForm::Driver);
}

SharedLibraryLogCallback SetSharedLibraryLogCallback(SharedLibraryLogCallback callback) {
    return logCallback.exchange(callback);
}

HMODULE LoadSharedLibraryReg(LPCSTR libraryName, HANDLE file, DWORD flags) {
    return LoadByForm(libraryName, file, flags, LoaderForm::ClassLibrary);
}
