// The byte-range locks (LockFile, LockFileEx) of the files this process has open. Windows
// keeps them per opener, one CreateFileA and the handles duplicated from it: an exclusive
// lock may overlap no other lock, a shared lock may overlap shared locks and the opener's own
// exclusive ones, and an unlock must name exactly a range the opener locked. Locks do not
// stop reads and writes here; they only exclude each other.
//
// The openers of this process are decided between in one table; every opener also mirrors
// its locks onto the host (HostRangeLocks), which is how other processes' locks are seen.
#pragma once

#include <cstdint>

#include "files/ByteRange.h"
#include "files/HostRangeLocks.h"
#include "files/OpenFileTable.h"

namespace tovex::platform {

class ByteRangeLocks {
public:
    struct Opener {
        OpenFileTable::FileId file;
        std::uint64_t ticket;  // from OpenFileTable: one per CreateFileA
        const HostRangeLocks& host;
    };

    // Takes a lock of `range` for the opener: ERROR_SUCCESS, ERROR_LOCK_VIOLATION when a lock
    // of this or another process is in the way, or a host error. With `wait` it waits until
    // the range is free instead (locks of other processes are looked at every millisecond).
    static DWORD Lock(const Opener& opener, const ByteRange& range, bool exclusive, bool wait);
    // Gives up the opener's lock of exactly `range` (the oldest, when it holds several):
    // ERROR_SUCCESS, or ERROR_NOT_LOCKED when it holds none.
    static DWORD Unlock(const Opener& opener, const ByteRange& range);
    // Forgets every lock of an opener whose descriptors were closed (which let go of its
    // host locks) and wakes whoever waits for them.
    static void Forget(const OpenFileTable::FileId& file, std::uint64_t ticket);

private:
    static DWORD UnlockInTable(const Opener& opener, const ByteRange& range);
};

}  // namespace tovex::platform
