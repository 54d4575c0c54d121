// An exclusive advisory lock (flock) that processes take around a read-modify-write of a
// shared file, so that two writers never lose each other's changes. The kernel drops the lock
// when its holder dies, so a crashed process can never block the others.
#pragma once

#include <filesystem>

namespace tovex::platform {

class FileLock {
public:
    // Blocks until the lock on `target` (a file or a folder, opened read-only) is held.
    explicit FileLock(const std::filesystem::path& target);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return descriptor_ >= 0; }
    // The errno of a failed attempt.
    int Error() const { return error_; }

private:
    int descriptor_ = -1;
    int error_ = 0;
};

}  // namespace tovex::platform
