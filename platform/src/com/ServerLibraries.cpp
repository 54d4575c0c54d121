// The in-process server libraries: loaded from the install folders only, kept once per process,
// unloaded when they say they may be.
#include "com/ServerLibraries.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "errhandlingapi.h"
#include "libloaderapi.h"
#include "tovex/paths.h"

namespace tovex::platform {

namespace {

std::mutex librariesLock;
std::vector<HMODULE> loadedLibraries;  // one reference each, under librariesLock

template <typename Entry>
Entry LibraryEntry(HMODULE module, const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

std::filesystem::path ResolvedHostPath(const std::string& windowsPath) {
    std::optional<std::filesystem::path> host = HostPath(windowsPath);
    if (!host)
        return {};
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(*host, error);
    return error ? std::filesystem::path{} : resolved;
}

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (path.empty() || folder.empty())
        return false;
    auto [folderEnd, pathPart] =
        std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() && pathPart != path.end();
}

// Symbolic links are followed, so a link inside the folders cannot lead a load outside them.
bool IsInInstallFolders(const std::string& windowsPath) {
    const std::filesystem::path library = ResolvedHostPath(windowsPath);
    return IsInside(library, ResolvedHostPath("C:\\Program Files")) ||
           IsInside(library, ResolvedHostPath("C:\\Windows"));
}

}  // namespace

HRESULT ServerClassObjectEntry(const std::string& windowsPath, LPFNGETCLASSOBJECT* entry) {
    *entry = nullptr;
    if (!IsInInstallFolders(windowsPath))
        return E_ACCESSDENIED;
    HMODULE module = LoadLibraryA(windowsPath.c_str());
    if (module == nullptr) {
        const DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error == ERROR_SUCCESS ? ERROR_MOD_NOT_FOUND : error);
    }
    auto getClassObject = LibraryEntry<LPFNGETCLASSOBJECT>(module, "DllGetClassObject");
    std::lock_guard lock(librariesLock);
    const bool known =
        std::find(loadedLibraries.begin(), loadedLibraries.end(), module) != loadedLibraries.end();
    if (getClassObject == nullptr || known) {
        FreeLibrary(module);  // keep one reference only, and none for a library that serves nothing
        if (getClassObject == nullptr)
            return CO_E_ERRORINDLL;
    } else {
        loadedLibraries.push_back(module);
    }
    *entry = getClassObject;
    return S_OK;
}

void FreeUnusedServerLibraries() {
    std::lock_guard lock(librariesLock);
    std::erase_if(loadedLibraries, [](HMODULE module) {
        auto canUnloadNow = LibraryEntry<LPFNCANUNLOADNOW>(module, "DllCanUnloadNow");
        if (canUnloadNow == nullptr || canUnloadNow() != S_OK)
            return false;
        FreeLibrary(module);
        return true;
    });
}

}  // namespace tovex::platform
