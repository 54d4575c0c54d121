// The byte-range locks of this process's open files.
#include "files/ByteRangeLocks.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "kernel/KernelObject.h"
#include "kernel/WaitEngine.h"
#include "winerror.h"

namespace tovex::platform {
namespace {

struct HeldLock {
    std::uint64_t ticket;
    HeldRange held;
};

using FileKey = std::pair<dev_t, ino_t>;

struct LockTable {
    std::mutex mutex;  // taken after KernelLock() when both are held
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

// `elsewhere` tells whether another process was in the way.
DWORD TryLock(std::vector<HeldLock>& locks, const ByteRangeLocks::Opener& opener,
              const ByteRange& range, bool exclusive, bool& elsewhere) {
    elsewhere = false;
    if (Conflicts(locks, opener.ticket, range, exclusive))
        return ERROR_LOCK_VIOLATION;
    locks.push_back({opener.ticket, {range, exclusive}});
    const DWORD error = opener.host.Mirror(HeldBy(locks, opener.ticket), range);
    if (error != ERROR_SUCCESS) {
        // Another process holds part of the range: the host gets back what it had.
        elsewhere = true;
        locks.pop_back();
        opener.host.Mirror(HeldBy(locks, opener.ticket), range);
    }
    return error;
}

DWORD TryLockInTable(const ByteRangeLocks::Opener& opener, const ByteRange& range, bool exclusive,
                     bool& elsewhere) {
    LockTable& table = Locks();
    const FileKey key = KeyOf(opener.file);
    std::lock_guard guard(table.mutex);
    auto& locks = table.files[key];
    const DWORD error = TryLock(locks, opener, range, exclusive, elsewhere);
    if (locks.empty())
        table.files.erase(key);
    return error;
}

// A lock that waits for its range: taking it in the wait engine means locking the range.
// Locks of other processes send no word when they let go, so the wait looks again every
// millisecond; locks of this process wake it when they go.
class LockAttempt final : public KernelObject {
public:
    LockAttempt(const ByteRangeLocks::Opener& opener, const ByteRange& range, bool exclusive)
        : KernelObject(ObjectKind::Other), opener_(opener), range_(range), exclusive_(exclusive) {}

    bool IsWaitable() const override { return true; }
    // Whether the range can be had is known only by taking it: waited for alone, never in a
    // wait for all.
    bool IsSignaledFor(DWORD /*threadId*/) const override { return false; }
    TakeResult TakeFor(DWORD /*threadId*/) override {
        error_ = TryLockInTable(opener_, range_, exclusive_, elsewhere_);
        return error_ == ERROR_LOCK_VIOLATION ? TakeResult::NotAvailable : TakeResult::Taken;
    }
    bool NeedsPolling() const override { return true; }
    bool MayChangeFromOutside() const override { return elsewhere_; }

    DWORD Error() const { return error_; }

private:
    const ByteRangeLocks::Opener& opener_;
    const ByteRange range_;
    const bool exclusive_;
    DWORD error_ = ERROR_LOCK_VIOLATION;
    bool elsewhere_ = false;
};

// The locks that wait now. Guarded by KernelLock().
std::vector<LockAttempt*>& WaitingLocks() {
    static auto* waiting = new std::vector<LockAttempt*>;
    return *waiting;
}

// A lock of this process went: every waiting lock looks again. Called without the table's
// lock held.
void WakeWaitingLocks() {
    std::lock_guard lock(KernelLock());
    for (LockAttempt* attempt : WaitingLocks())
        attempt->WakeWaiters();
}

}  // namespace

DWORD ByteRangeLocks::Lock(const Opener& opener, const ByteRange& range, bool exclusive,
                           bool wait) {
    bool elsewhere = false;
    if (!wait)
        return TryLockInTable(opener, range, exclusive, elsewhere);
    LockAttempt attempt(opener, range, exclusive);
    {
        std::lock_guard lock(KernelLock());
        WaitingLocks().push_back(&attempt);
    }
    KernelObject* const attempts[] = {&attempt};
    WaitForObjects(attempts, false, INFINITE);
    std::lock_guard lock(KernelLock());
    std::erase(WaitingLocks(), &attempt);
    return attempt.Error();
}

DWORD ByteRangeLocks::Unlock(const Opener& opener, const ByteRange& range) {
    const DWORD error = UnlockInTable(opener, range);
    if (error == ERROR_SUCCESS)
        WakeWaitingLocks();
    return error;
}

DWORD ByteRangeLocks::UnlockInTable(const Opener& opener, const ByteRange& range) {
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
    return ERROR_SUCCESS;
}

void ByteRangeLocks::Forget(const OpenFileTable::FileId& file, std::uint64_t ticket) {
    {
        LockTable& table = Locks();
        std::lock_guard guard(table.mutex);
        const auto entry = table.files.find(KeyOf(file));
        if (entry == table.files.end())
            return;
        std::erase_if(entry->second, [&](const HeldLock& lock) { return lock.ticket == ticket; });
        if (entry->second.empty())
            table.files.erase(entry);
    }
    WakeWaitingLocks();
}

}  // namespace tovex::platform
