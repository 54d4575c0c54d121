// The plain files this process has open, for the sharing rules of CreateFileA: an open is
// refused with ERROR_SHARING_VIOLATION when it wants what an earlier opener does not share,
// or does not share what an earlier opener has. It also deletes a file opened with
// FILE_FLAG_DELETE_ON_CLOSE once the last opener of that file is gone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "windef.h"

namespace tovex::platform {

class OpenFileTable {
public:
    // A file, whatever name it is reached by.
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileId&) const = default;
    };

    // What one opener may do and lets others do.
    struct Opener {
        bool read = false;
        bool write = false;
        bool remove = false;  // delete access, or deletion on close
        DWORD share = 0;      // FILE_SHARE_* bits
    };

    // The opener for an access mask of CreateFileA and its flags.
    static Opener ForAccess(DWORD access, DWORD share, DWORD flags);

    // Adds an opener unless the sharing rules forbid it; returns its ticket, or nothing.
    // `removeOnClose` names the file to delete when the last opener goes.
    static std::optional<std::uint64_t> Add(const FileId& file, const Opener& opener,
                                            std::optional<std::filesystem::path> removeOnClose);
    // Removes an opener; deletes the file when it was the last one and deletion was asked
    // for, provided the name still leads to the same file.
    static void Remove(const FileId& file, std::uint64_t ticket);
    // True when an opener as described could join the current ones.
    static bool Allows(const FileId& file, const Opener& opener);
};

}  // namespace tovex::platform
