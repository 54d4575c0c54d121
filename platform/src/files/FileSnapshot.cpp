// Whole-file snapshots and atomic replacement.
#include "files/FileSnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace tovex::platform {
namespace {

FileVersion VersionOf(const struct stat& info) {
    FileVersion version;
    version.exists = true;
    version.device = info.st_dev;
    version.inode = info.st_ino;
    version.size = info.st_size;
    version.modifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return version;
}

int ReadAll(int descriptor, std::string& content) {
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count == 0)
            return 0;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
}

int WriteAll(int descriptor, std::string_view content) {
    while (!content.empty()) {
        const ssize_t count = ::write(descriptor, content.data(), content.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

// A name for the temporary file beside `file` that no other writer uses at the same time.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    return file.parent_path() / ("." + file.filename().string() + ".tmp-" +
                                 std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

}  // namespace

FileVersion CurrentVersion(const std::filesystem::path& file, int& error) {
    error = 0;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            error = errno;
        return {};
    }
    return VersionOf(info);
}

FileSnapshot::~FileSnapshot() {
    Reset();
}

FileSnapshot::FileSnapshot(FileSnapshot&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      content_(std::move(other.content_)),
      version_(std::exchange(other.version_, {})) {}

FileSnapshot& FileSnapshot::operator=(FileSnapshot&& other) noexcept {
    if (this != &other) {
        Reset();
        descriptor_ = std::exchange(other.descriptor_, -1);
        content_ = std::move(other.content_);
        version_ = std::exchange(other.version_, {});
    }
    return *this;
}

void FileSnapshot::Reset() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    content_.clear();
    version_ = {};
}

int FileSnapshot::Read(const std::filesystem::path& file, FileSnapshot& snapshot) {
    snapshot.Reset();
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return (errno == ENOTDIR) ? ENOENT : errno;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        const int error = errno;
        ::close(descriptor);
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return EISDIR;
    }
    std::string content;
    if (const int error = ReadAll(descriptor, content); error != 0) {
        ::close(descriptor);
        return error;
    }
    // The version is taken after the read: an edit in place during the read then shows as
    // a version that the next comparison finds changed.
    ::fstat(descriptor, &info);
    snapshot.descriptor_ = descriptor;
    snapshot.content_ = std::move(content);
    snapshot.version_ = VersionOf(info);
    return 0;
}

int FileSnapshot::Replace(const std::filesystem::path& file, std::string_view content,
                          FileSnapshot& written) {
    const auto temporary = TemporaryNameFor(file);
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int descriptor = ::open(temporary.c_str(), kCreate, 0666);
    // The name holds this process's id and a count of its own: a file there already was left
    // by a process that was killed while it wrote and had the same id. It is of no use.
    if (descriptor < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0)
        descriptor = ::open(temporary.c_str(), kCreate, 0666);
    if (descriptor < 0)
        return errno;
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0)
        ::fchmod(descriptor, old.st_mode & 07777);
    int error = WriteAll(descriptor, content);
    if (error == 0 && ::fsync(descriptor) != 0)
        error = errno;
    struct stat info {};
    if (error == 0 && ::fstat(descriptor, &info) != 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return error;
    }
    // The folder is not flushed: after a crash the name shows the old or the new version,
    // each of them complete.
    written.Reset();
    written.descriptor_ = descriptor;
    written.content_ = std::string(content);
    written.version_ = VersionOf(info);
    return 0;
}

}  // namespace tovex::platform
