// The machine's root folder and the per-user runtime folder.
#include "tovex/root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tovex::platform {
namespace {

// Allocated once and never freed, so it still works for calls made while static destructors run at
// exit. The one lock covers both cached paths and the changes to their environment variables.
std::mutex& FolderLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// A variable that is unset and one set to empty text look the same to the callers, which then try
// the next choice.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::filesystem::path DefaultRoot() {
    if (auto root = Environment("TOVEX_ROOT"); !root.empty())
        return root;
    if (auto data = Environment("XDG_DATA_HOME"); !data.empty())
        return std::filesystem::path(data) / "tovex";
    if (auto home = Environment("HOME"); !home.empty())
        return std::filesystem::path(home) / ".local" / "share" / "tovex";
    // With no usable home, the user id in the name keeps the folders of different users apart.
    return std::filesystem::temp_directory_path() / ("tovex-root-" + std::to_string(getuid()));
}

std::filesystem::path DefaultRuntime() {
    if (auto runtime = Environment("TOVEX_RUNTIME_DIR"); !runtime.empty())
        return runtime;
    if (auto xdg = Environment("XDG_RUNTIME_DIR"); !xdg.empty())
        return std::filesystem::path(xdg) / "tovex";
    return std::filesystem::path("/tmp") / ("tovex-" + std::to_string(getuid()));
}

// Creates the runtime folder private to this user, and refuses one that somebody else
// planted or opened up: named objects there decide who may hold the scanner.
void PreparePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // Failures here and in mkdir are not reported at once: a folder that already exists makes
    // mkdir fail too, so the check below decides.
    std::filesystem::create_directories(folder.parent_path(), error);
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link is refused even when it leads to a proper
    // folder. Mode 0750 leaves 0050 under the mask and is refused; 0700 leaves 0.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0077) != 0) {
        throw std::runtime_error("runtime folder " + folder.string() +
                                 " is not a private folder of this user");
    }
}

std::filesystem::path& CachedRoot() {
    static auto* root = new std::filesystem::path;
    return *root;
}

std::filesystem::path& CachedRuntime() {
    static auto* runtime = new std::filesystem::path;
    return *runtime;
}

}  // namespace

std::filesystem::path RootFolder() {
    std::lock_guard lock(FolderLock());
    auto& root = CachedRoot();
    if (root.empty()) {
        root = DefaultRoot();
        std::filesystem::create_directories(root);
    }
    return root;
}

std::filesystem::path RuntimeFolder() {
    std::lock_guard lock(FolderLock());
    auto& runtime = CachedRuntime();
    if (runtime.empty()) {
        auto folder = DefaultRuntime();
        PreparePrivateFolder(folder);
        // Stored only after the check has passed, so a call that throws leaves the cache empty and
        // the next one tries again.
        runtime = folder;
    }
    return runtime;
}

void SetRootFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(FolderLock());
    std::filesystem::create_directories(folder);
    // Made absolute so that a later change of the working directory does not move the root;
    // processes started later inherit it through the variable.
    CachedRoot() = std::filesystem::absolute(folder);
    ::setenv("TOVEX_ROOT", CachedRoot().c_str(), 1);
}

void SetRuntimeFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(FolderLock());
    auto absolute = std::filesystem::absolute(folder);
    PreparePrivateFolder(absolute);
    CachedRuntime() = absolute;
    ::setenv("TOVEX_RUNTIME_DIR", absolute.c_str(), 1);
}

}  // namespace tovex::platform
