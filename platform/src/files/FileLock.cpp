// Advisory file locks shared between processes.
#include "files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tovex::platform {

FileLock::FileLock(const std::filesystem::path& target) {
    // Each lock opens its own description: flock excludes other descriptions even within this
    // process, and a forked child never shares its parent's lock by accident.
    const int descriptor = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error_ = errno;
        return;
    }
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        error_ = errno;
        ::close(descriptor);
        return;
    }
    descriptor_ = descriptor;
}

FileLock::~FileLock() {
    if (descriptor_ >= 0)
        ::close(descriptor_);  // closing the only description releases the lock
}

}  // namespace tovex::platform
