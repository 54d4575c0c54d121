// Sharing between the openers of one file.
#include "files/OpenFileTable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "fileapi.h"

namespace tovex::platform {
namespace {

// Keeps one process-wide table from a file's device and inode to its present openers, and decides
// there whether another may join. Add checks and records under a single lock and hands out a
// ticket; Remove takes the ticket back and, once the last opener is gone, drops the record and
// carries out a requested deletion. Allows asks the same question without recording anything, so
// its answer may be outdated as soon as the lock is released.
struct Entry {
    std::uint64_t ticket;
    OpenFileTable::Opener opener;
};

struct FileEntries {
    std::vector<Entry> openers;
    // Outlives the opener that asked for it and waits for the last one to go.
    std::optional<std::filesystem::path> removeOnClose;
};

struct Key {
    dev_t device;
    ino_t inode;
    // Inode numbers are unique only within one device, so both parts count.
    bool operator<(const Key& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

struct Table {
    std::mutex lock;
    std::map<Key, FileEntries> files;
    std::uint64_t nextTicket = 1;
};

Table& OpenFiles() {
    // Never destroyed, so it stays usable while other static objects are torn down at exit.
    static auto* table = new Table;
    return *table;
}

Key KeyOf(const OpenFileTable::FileId& file) {
    return Key{file.device, file.inode};
}

// True when `later` may open the file while `earlier` has it open.
bool Compatible(const OpenFileTable::Opener& earlier, const OpenFileTable::Opener& later) {
    auto permits = [](const OpenFileTable::Opener& holder, const OpenFileTable::Opener& other) {
        return (!other.read || (holder.share & FILE_SHARE_READ)) &&
               (!other.write || (holder.share & FILE_SHARE_WRITE)) &&
               (!other.remove || (holder.share & FILE_SHARE_DELETE));
    };
    // Both directions count: an earlier opener sharing only FILE_SHARE_READ stops a later writer,
    // and a later opener sharing nothing is stopped by an earlier reader.
    return permits(earlier, later) && permits(later, earlier);
}

// The caller holds the table's lock. With no openers the answer is true.
bool AllowsLocked(const FileEntries& entries, const OpenFileTable::Opener& opener) {
    return std::all_of(entries.openers.begin(), entries.openers.end(),
                       [&](const Entry& entry) { return Compatible(entry.opener, opener); });
}

// Deletes the file only while the name still leads to it: it may have been renamed or
// replaced meanwhile.
void RemoveIfStillThere(const std::filesystem::path& path, const Key& key) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link put in the file's place shows its own inode
    // and is left alone.
    if (::lstat(path.c_str(), &info) == 0 && info.st_dev == key.device && info.st_ino == key.inode)
        ::unlink(path.c_str());
}

}  // namespace

OpenFileTable::Opener OpenFileTable::ForAccess(DWORD access, DWORD share, DWORD flags) {
    Opener opener;
    opener.read = (access & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL)) != 0;
    opener.write = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    // Deletion on close counts as delete access, so the other openers must share
    // FILE_SHARE_DELETE.
    opener.remove = (access & (DELETE | GENERIC_ALL)) != 0 || (flags & FILE_FLAG_DELETE_ON_CLOSE);
    opener.share = share;
    return opener;
}

std::optional<std::uint64_t> OpenFileTable::Add(
    const FileId& file, const Opener& opener, std::optional<std::filesystem::path> removeOnClose) {
    Table& table = OpenFiles();
    std::lock_guard lock(table.lock);
    FileEntries& entries = table.files[KeyOf(file)];
    if (!AllowsLocked(entries, opener)) {
        if (entries.openers.empty())
            table.files.erase(KeyOf(file));
        return std::nullopt;
    }
    const std::uint64_t ticket = table.nextTicket++;
    entries.openers.push_back(Entry{ticket, opener});
    // An opener that asks for no deletion leaves an earlier request in place.
    if (removeOnClose)
        entries.removeOnClose = std::move(removeOnClose);
    return ticket;
}

void OpenFileTable::Remove(const FileId& file, std::uint64_t ticket) {
    Table& table = OpenFiles();
    std::lock_guard lock(table.lock);
    const auto found = table.files.find(KeyOf(file));
    if (found == table.files.end())
        return;
    std::erase_if(found->second.openers,
                  [ticket](const Entry& entry) { return entry.ticket == ticket; });
    if (!found->second.openers.empty())
        return;
    // Moved out first, because erasing the record destroys the path it holds.
    const auto remove = std::move(found->second.removeOnClose);
    table.files.erase(found);
    // Deleted while the table is still locked, so that no new opener can find the file
    // between the last close and its deletion.
    if (remove)
        RemoveIfStillThere(*remove, KeyOf(file));
}

bool OpenFileTable::Allows(const FileId& file, const Opener& opener) {
    Table& table = OpenFiles();
    std::lock_guard lock(table.lock);
    const auto found = table.files.find(KeyOf(file));
    return found == table.files.end() || AllowsLocked(found->second, opener);
}

}  // namespace tovex::platform
