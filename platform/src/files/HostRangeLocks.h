// One opener's byte-range locks as other processes see them: open-file-description locks
// (fcntl F_OFD_SETLK) on a descriptor of the opener's own. They conflict with the locks other
// processes hold on the same file, and the kernel drops them when the descriptor is closed or
// its process dies, so a crashed process never keeps a range locked.
//
// A write lock needs a descriptor open for writing and a read lock one open for reading, so
// the opener's locks are held on a second descriptor of the same file opened for both when
// the opener's own is not; where the file allows only the opener's own mode, exclusive
// locks are held as read locks (reading only) or shared locks as write locks (writing only).
// Host offsets end at 2^63 - 1: the bytes from there on share that one host byte.
#pragma once

#include <span>

#include "files/ByteRange.h"

namespace tovex::platform {

struct HeldRange {
    ByteRange range;
    bool exclusive = false;
};

class HostRangeLocks {
public:
    // `descriptor` stays the caller's; it was opened for reading, writing or both.
    HostRangeLocks(int descriptor, bool readable, bool writable);
    ~HostRangeLocks();
    HostRangeLocks(const HostRangeLocks&) = delete;
    HostRangeLocks& operator=(const HostRangeLocks&) = delete;

    // Makes the host's locks over `window` what `held` (all of this opener's locks) asks for:
    // each byte gets the strongest kind of the ranges that cover it, or none. ERROR_SUCCESS,
    // or ERROR_LOCK_VIOLATION when another process's lock is in the way (the bytes done so
    // far keep their new kind). Taking kinds away never fails.
    DWORD Mirror(std::span<const HeldRange> held, const ByteRange& window) const;

    // Drops every host lock of this opener.
    void Close();

private:
    int descriptor_ = -1;
    bool ownDescriptor_ = false;
    bool readable_ = false;
    bool writable_ = false;
};

}  // namespace tovex::platform
