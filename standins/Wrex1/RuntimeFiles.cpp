// The run-time's file handles.
#include "RuntimeFiles.h"

#include <map>
#include <mutex>

namespace RuntimeFiles {
namespace {

constexpr LONG Failure = -1;

// Callers get the numbers and not the Windows handles. Numbers start at 1 and are not handed out
// again, so a closed file's number can't reach a file opened later.
struct Store {
    std::mutex lock;
    std::map<LONG_PTR, HANDLE> files;
    LONG_PTR nextHandle = 1;
};

Store& Files() {
    static Store store;
    return store;
}

// INVALID_HANDLE_VALUE stands for an unknown number. The lock is released on return, so the file
// is read without holding up other files.
HANDLE Find(LONG_PTR file) {
    Store& store = Files();
    std::lock_guard<std::mutex> guard(store.lock);
    const auto found = store.files.find(file);
    return found != store.files.end() ? found->second : INVALID_HANDLE_VALUE;
}

}  // namespace

LONG_PTR Open(const char* name) {
    if (name == nullptr) {
        return Failure;
    }
    HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Failure;
    }
    Store& store = Files();
    std::lock_guard<std::mutex> guard(store.lock);
    const LONG_PTR file = store.nextHandle++;
    store.files.emplace(file, handle);
    return file;
}

LONG Read(LONG_PTR file, char* buffer, LONG count) {
    HANDLE handle = Find(file);
    if (handle == INVALID_HANDLE_VALUE || buffer == nullptr || count < 1) {
        return Failure;
    }
    // One byte is requested even if `count` is larger. At the end of the file ReadFile succeeds
    // with `read` at 0, which becomes the answer 0.
    DWORD read = 0;
    if (!ReadFile(handle, buffer, 1, &read, nullptr)) {
        return Failure;
    }
    return static_cast<LONG>(read);
}

// The entry is removed under the lock before the handle is closed, so of two calls with the same
// number only one finds it and closes the handle.
LONG Close(LONG_PTR file) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    {
        Store& store = Files();
        std::lock_guard<std::mutex> guard(store.lock);
        const auto found = store.files.find(file);
        if (found == store.files.end()) {
            return Failure;
        }
        handle = found->second;
        store.files.erase(found);
    }
    CloseHandle(handle);
    return 0;
}

}  // namespace RuntimeFiles
