// The byte-range locks of this process's open files.
#include "files/ByteRangeLocks.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "winerror.h"

namespace tovex::platform {
namespace {

// How often a waiting lock looks again at the locks of other processes, which send no word
// when they let go.
constexpr auto kOtherProcessesPoll = std::chrono::milliseconds(1);

struct HeldLock {
    std::uint64_t ticket;
    HeldRange held;
};

using FileKey = std::pair<dev_t, ino_t>;

struct LockTable {
    std::mutex mutex;
    std::condition_variable released;
    std::map<FileKey, std::vector<HeldLock>> files;
};

LockTable& Locks() {
    static auto* table = new LockTable;  // outlives every static destructor
    return *table;
}

FileKey KeyOf(const OpenFileTable::FileId& file) {
    return {file.device, file.inode};
}

bool Conflicts(const std::vector<HeldLock>& locks, std::uint64_t ticket, const ByteRange& range,
               bool exclusive) {
    return std::any_of(locks.begin(), locks.end(), [&](const HeldLock& lock) {
        if (!lock.held.range.Overlaps(range))
            return false;
        return exclusive || (lock.held.exclusive && lock.ticket != ticket);
    });
}

std::vector<HeldRange> HeldBy(const std::vector<HeldLock>& locks, std::uint64_t ticket) {
    std::vector<HeldRange> held;
    for (const HeldLock& lock : locks) {
        if (lock.ticket == ticket)
            held.push_back(lock.held);
    }
    return held;
}

DWORD TryLock(std::vector<HeldLock>& locks, const ByteRangeLocks::Opener& opener,
              const ByteRange& range, bool exclusive) {
    if (Conflicts(locks, opener.ticket, range, exclusive))
        return ERROR_LOCK_VIOLATION;
    locks.push_back({opener.ticket, {range, exclusive}});
    const DWORD error = opener.host.Mirror(HeldBy(locks, opener.ticket), range);
    if (error != ERROR_SUCCESS) {
        // Another process holds part of the range: the host gets back what it had.
        locks.pop_back();
        opener.host.Mirror(HeldBy(locks, opener.ticket), range);
    }
    return error;
}

}  // namespace

DWORD ByteRangeLocks::Lock(const Opener& opener, const ByteRange& range, bool exclusive,
                           bool wait) {
    LockTable& table = Locks();
    const FileKey key = KeyOf(opener.file);
    std::unique_lock guard(table.mutex);
    while (true) {
        auto& locks = table.files[key];
        const DWORD error = TryLock(locks, opener, range, exclusive);
        if (locks.empty())
            table.files.erase(key);
        if (error != ERROR_LOCK_VIOLATION || !wait)
            return error;
        table.released.wait_for(guard, kOtherProcessesPoll);
    }
}

DWORD ByteRangeLocks::Unlock(const Opener& opener, const ByteRange& range) {
    LockTable& table = Locks();
    std::lock_guard guard(table.mutex);
    const auto file = table.files.find(KeyOf(opener.file));
    if (file == table.files.end())
        return ERROR_NOT_LOCKED;
    auto& locks = file->second;
    const auto lock = std::find_if(locks.begin(), locks.end(), [&](const HeldLock& held) {
        return held.ticket == opener.ticket && held.held.range == range;
    });
    if (lock == locks.end())
        return ERROR_NOT_LOCKED;
    locks.erase(lock);
    // Only takes kinds away, which the host never refuses.
    opener.host.Mirror(HeldBy(locks, opener.ticket), range);
    if (locks.empty())
        table.files.erase(file);
    table.released.notify_all();
    return ERROR_SUCCESS;
}

void ByteRangeLocks::Forget(const OpenFileTable::FileId& file, std::uint64_t ticket) {
    LockTable& table = Locks();
    std::lock_guard guard(table.mutex);
    const auto entry = table.files.find(KeyOf(file));
    if (entry == table.files.end())
        return;
    std::erase_if(entry->second, [&](const HeldLock& lock) { return lock.ticket == ticket; });
    if (entry->second.empty())
        table.files.erase(entry);
    table.released.notify_all();
}

}  // namespace tovex::platform
