// Byte-range locks on the host: open-file-description locks of one opener.
#include "files/HostRangeLocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/HostErrors.h"
#include "winerror.h"

namespace tovex::platform {
namespace {

// The largest offset the host can lock, and the end that stands for "every byte after".
constexpr ULONGLONG kHostLast = INT64_MAX;
constexpr ULONGLONG kToTheEnd = UINT64_MAX;

// Bytes [start, end) of the host file.
struct HostSpan {
    ULONGLONG start;
    ULONGLONG end;
    bool Overlaps(const HostSpan& other) const { return start < other.end && other.start < end; }
};

enum class Kind { None, Read, Write };

std::optional<HostSpan> HostSpanOf(const ByteRange& range) {
    if (range.length == 0)
        return std::nullopt;
    const ULONGLONG start = std::min(range.offset, kHostLast);
    const ULONGLONG end = range.Last() >= kHostLast ? kToTheEnd : range.Last() + 1;
    return HostSpan{start, end};
}

// Where the kind of lock may change inside `window`: its ends and the ends of every held
// range within it.
std::vector<ULONGLONG> Cuts(std::span<const HeldRange> held, const HostSpan& window) {
    std::vector<ULONGLONG> cuts{window.start, window.end};
    for (const HeldRange& lock : held) {
        const auto span = HostSpanOf(lock.range);
        if (!span)
            continue;
        for (ULONGLONG edge : {span->start, span->end}) {
            if (edge > window.start && edge < window.end)
                cuts.push_back(edge);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// The strongest kind the held ranges ask for on `piece`, which none of them cuts.
Kind KindOver(std::span<const HeldRange> held, const HostSpan& piece) {
    Kind kind = Kind::None;
    for (const HeldRange& lock : held) {
        const auto span = HostSpanOf(lock.range);
        if (span && span->Overlaps(piece))
            kind = std::max(kind, lock.exclusive ? Kind::Write : Kind::Read);
    }
    return kind;
}

}  // namespace

HostRangeLocks::HostRangeLocks(int descriptor, bool readable, bool writable)
    : descriptor_(descriptor), readable_(readable), writable_(writable) {
    if (readable && writable)
        return;
    // The same file again, through the descriptor, for reading and writing; the file's own
    // permissions decide whether that is allowed. It is used for locks only.
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    const int both = ::open(self.c_str(), O_RDWR | O_CLOEXEC);
    if (both < 0)
        return;
    descriptor_ = both;
    ownDescriptor_ = true;
    readable_ = true;
    writable_ = true;
}

HostRangeLocks::~HostRangeLocks() {
    Close();
}

void HostRangeLocks::Close() {
    if (descriptor_ < 0)
        return;
    if (ownDescriptor_) {
        ::close(descriptor_);
    } else {
        struct flock all {};
        all.l_type = F_UNLCK;
        all.l_whence = SEEK_SET;
        ::fcntl(descriptor_, F_OFD_SETLK, &all);
    }
    descriptor_ = -1;
}

DWORD HostRangeLocks::Mirror(std::span<const HeldRange> held, const ByteRange& window) const {
    const auto span = HostSpanOf(window);
    if (!span || descriptor_ < 0)
        return ERROR_SUCCESS;
    const std::vector<ULONGLONG> cuts = Cuts(held, *span);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const HostSpan piece{cuts[i], cuts[i + 1]};
        Kind kind = KindOver(held, piece);
        // A descriptor that only reads can hold only read locks, one that only writes only
        // write locks.
        if (kind != Kind::None && !writable_)
            kind = Kind::Read;
        else if (kind != Kind::None && !readable_)
            kind = Kind::Write;
        struct flock lock {};
        lock.l_type = kind == Kind::None ? F_UNLCK : kind == Kind::Read ? F_RDLCK : F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = static_cast<off_t>(piece.start);
        lock.l_len = piece.end == kToTheEnd ? 0 : static_cast<off_t>(piece.end - piece.start);
        int result = 0;
        do {
            result = ::fcntl(descriptor_, F_OFD_SETLK, &lock);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            return errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION
                                                      : HostErrors::FromErrno(errno, {});
        }
    }
    return ERROR_SUCCESS;
}

}  // namespace tovex::platform
