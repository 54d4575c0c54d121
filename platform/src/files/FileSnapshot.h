// Whole-file reads and atomic whole-file replacement for the files that several processes
// share (registry hives, profiles).
//
// A new version of a file is written to a temporary file beside it, flushed to the disk and
// renamed over the old one, so a reader or a crash sees either the old or the new content,
// never a mix. A snapshot keeps its file open: while it is held, the inode number of the
// version it read cannot be given to a later version, so comparing versions is reliable.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovex::platform {

// What tells one committed version of a file from another: a replacement always brings a new
// inode, and an edit in place changes the size or the modification time.
struct FileVersion {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const FileVersion&) const = default;
};

// The version at `file` now. A missing file gives exists == false and error 0; any other
// failure gives its errno in `error`.
FileVersion CurrentVersion(const std::filesystem::path& file, int& error);

class FileSnapshot {
public:
    FileSnapshot() = default;
    ~FileSnapshot();
    FileSnapshot(FileSnapshot&& other) noexcept;
    FileSnapshot& operator=(FileSnapshot&& other) noexcept;
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

    // Reads the whole file. Returns 0, ENOENT for a missing file (an empty snapshot whose
    // version does not exist), or another errno.
    static int Read(const std::filesystem::path& file, FileSnapshot& snapshot);
    // Replaces the file's content atomically, keeping its permissions; the folder must exist.
    // On success `written` describes the new version. Returns 0 or an errno.
    static int Replace(const std::filesystem::path& file, std::string_view content,
                       FileSnapshot& written);

    const std::string& Content() const { return content_; }
    const FileVersion& Version() const { return version_; }

private:
    void Reset();

    int descriptor_ = -1;
    std::string content_;
    FileVersion version_;
};

}  // namespace tovex::platform
