// Named kernel objects in shared memory.
//
// A segment is live memory of one build of this library shared by its processes, not a file
// format: its header is a structure in place, holding a process-shared robust mutex. The
// layout word at its start tells a segment of another build apart. A new segment is built
// under a temporary name and linked into place only when complete, so nobody ever sees a
// half-made object, and a creator that dies half-way leaves nothing under the object's name.
#include "kernel/SharedSegment.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "kernel/Futex.h"
#include "processthreadsapi.h"
#include "tovex/handles_testing.h"
#include "tovex/root.h"
#include "winerror.h"

namespace tovex::platform {

namespace {

// Enough for every process of a user that could hold one object at a time.
constexpr int kProcessSlots = 128;

struct ProcessSlot {
    ProcessRecord process;     // id 0: a free entry
    std::uint32_t references;  // live SharedSegment instances of that process
    std::uint32_t heldCounts;  // semaphore counts it took and has not given back
    std::uint32_t sleepers;    // its waits counted in SegmentHeader::sleepers
};

}  // namespace

struct SegmentHeader {
    std::uint64_t layout;
    std::uint32_t kind;
    std::uint32_t retired;   // the last holder let go; the file is being removed
    std::uint32_t changes;   // counts changes of the state; waits of every process sleep on it
    std::uint32_t sleepers;  // waits of every process that may sleep on `changes`
    std::uint64_t dataOffset;
    std::uint64_t dataBytes;
    std::uint32_t nameLength;
    char name[MAX_PATH];
    pthread_mutex_t lock;
    ProcessSlot slots[kProcessSlots];
    ObjectState state;
};

namespace {

// Changes whenever the header's layout does.
constexpr std::uint64_t kLayout = 0x546f76784f424a00ull ^ (sizeof(SegmentHeader) << 8) ^ 3u;

// Bounds the retries when other processes keep creating and removing the same name.
constexpr int kOpenAttempts = 1000;

std::uint64_t HeaderBytes() {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return (sizeof(SegmentHeader) + page - 1) / page * page;
}

DWORD ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM:
        case EFBIG:
        case EINVAL:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_GEN_FAILURE;
    }
}

std::filesystem::path TemporaryPath(const std::filesystem::path& folder) {
    static std::atomic<unsigned> counter{0};
    return folder / ("creating-" + std::to_string(::getpid()) + "-" +
                     std::to_string(GetCurrentThreadId()) + "-" + std::to_string(++counter));
}

// The live segments of this process: every SharedSegment counts from its construction to its
// destruction, on whichever thread opens or closes it.
std::atomic<std::size_t> liveSegments{0};

bool InitializeLock(pthread_mutex_t& lock) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        return false;
    const bool ready = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                       pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                       pthread_mutex_init(&lock, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return ready;
}

}  // namespace

SharedSegment::SharedSegment(int descriptor, std::filesystem::path path)
    : descriptor_(descriptor), path_(std::move(path)) {
    liveSegments.fetch_add(1, std::memory_order_relaxed);
}

SharedSegment::~SharedSegment() {
    if (header_ != nullptr && slot_ >= 0) {
        Lock();
        ProcessSlot& mine = header_->slots[slot_];
        if (--mine.references == 0 && mine.heldCounts == 0)
            mine = ProcessSlot{};
        ForgetEndedProcesses();
        if (!HasReferences())
            Retire();
        Unlock();
    }
    if (header_ != nullptr)
        ::munmap(header_, HeaderBytes());
    ::close(descriptor_);
    liveSegments.fetch_sub(1, std::memory_order_relaxed);
}

std::size_t OpenNamedObjectCount() {
    return liveSegments.load(std::memory_order_relaxed);
}

SharedSegment::Opening SharedSegment::Open(const ObjectName& name, SharedKind kind, bool create,
                                           const ObjectState& initial, std::uint64_t dataBytes) {
    std::filesystem::path folder;
    try {
        folder = RuntimeFolder();
    } catch (const std::bad_alloc&) {
        return {nullptr, ERROR_NOT_ENOUGH_MEMORY, false};
    } catch (const std::exception&) {
        return {nullptr, ERROR_ACCESS_DENIED, false};
    }
    const std::filesystem::path path = folder / name.FileName();

    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        Opening opening;
        switch (AttachExisting(path, name, kind, opening.segment, opening.error)) {
            case Attachment::Attached:
                opening.existed = true;
                return opening;
            case Attachment::Failed:
                return opening;
            case Attachment::Retry:
                continue;
            case Attachment::Missing:
                break;
        }
        if (!create)
            return {nullptr, ERROR_FILE_NOT_FOUND, false};
        switch (CreateNew(folder, path, name, kind, initial, dataBytes, opening.segment,
                          opening.error)) {
            case Attachment::Attached:
            case Attachment::Failed:
                return opening;
            case Attachment::Retry:
            case Attachment::Missing:
                continue;  // another process made one first: open that
        }
    }
    return {nullptr, ERROR_BUSY, false};
}

DWORD SharedSegment::MapHeader() {
    void* address =
        ::mmap(nullptr, HeaderBytes(), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0);
    if (address == MAP_FAILED)
        return ErrorFromErrno(errno);
    header_ = static_cast<SegmentHeader*>(address);
    struct stat info {};
    ::fstat(descriptor_, &info);
    lockOrder_ = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return ERROR_SUCCESS;
}

SharedSegment::Attachment SharedSegment::AttachExisting(const std::filesystem::path& path,
                                                        const ObjectName& name, SharedKind kind,
                                                        std::shared_ptr<SharedSegment>& segment,
                                                        DWORD& error) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT)
            return Attachment::Missing;
        error = ErrorFromErrno(errno);
        return Attachment::Failed;
    }
    std::shared_ptr<SharedSegment> candidate(new SharedSegment(descriptor, path));

    // Whatever is in the folder is checked before it is trusted: mapping a file shorter
    // than the header would fault on first touch.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) < HeaderBytes()) {
        error = ERROR_INVALID_HANDLE;
        return Attachment::Failed;
    }
    if ((error = candidate->MapHeader()) != ERROR_SUCCESS)
        return Attachment::Failed;
    const SegmentHeader& header = *candidate->header_;
    const bool sameName = header.nameLength == name.Text().size() &&
                          std::memcmp(header.name, name.Text().data(), header.nameLength) == 0;
    if (header.layout != kLayout || header.dataOffset != HeaderBytes() ||
        static_cast<std::uint64_t>(info.st_size) != header.dataOffset + header.dataBytes ||
        !sameName) {
        error = ERROR_INVALID_HANDLE;
        return Attachment::Failed;
    }

    SegmentLockGuard lock(candidate.get());
    if (candidate->header_->retired)
        return Attachment::Retry;
    candidate->ForgetEndedProcesses();
    if (!candidate->HasReferences()) {
        // Everyone who held it has died: the object is gone, whatever its kind was.
        candidate->Retire();
        return Attachment::Retry;
    }
    if (candidate->header_->kind != static_cast<std::uint32_t>(kind)) {
        error = ERROR_INVALID_HANDLE;
        return Attachment::Failed;
    }
    if (!candidate->AddReference()) {
        error = ERROR_NO_SYSTEM_RESOURCES;
        return Attachment::Failed;
    }
    segment = std::move(candidate);
    return Attachment::Attached;
}

SharedSegment::Attachment SharedSegment::CreateNew(
    const std::filesystem::path& folder, const std::filesystem::path& path, const ObjectName& name,
    SharedKind kind, const ObjectState& initial, std::uint64_t dataBytes,
    std::shared_ptr<SharedSegment>& segment, DWORD& error) {
    const std::filesystem::path temporary = TemporaryPath(folder);
    const int descriptor =
        ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = ErrorFromErrno(errno);
        return Attachment::Failed;
    }
    // Until it is linked under its name the segment belongs to nobody else; its holder count
    // stays zero so that dropping it on a failure removes nothing.
    std::shared_ptr<SharedSegment> candidate(new SharedSegment(descriptor, temporary));
    struct TemporaryName {
        const std::filesystem::path& path;
        ~TemporaryName() { ::unlink(path.c_str()); }
    } removeTemporary{temporary};

    const std::uint64_t headerBytes = HeaderBytes();
    if (dataBytes > static_cast<std::uint64_t>(INT64_MAX) - headerBytes) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return Attachment::Failed;
    }
    if (::ftruncate(descriptor, static_cast<off_t>(headerBytes + dataBytes)) != 0) {
        error = ErrorFromErrno(errno);
        return Attachment::Failed;
    }
    if ((error = candidate->MapHeader()) != ERROR_SUCCESS)
        return Attachment::Failed;

    SegmentHeader* header = new (candidate->header_) SegmentHeader{};
    header->layout = kLayout;
    header->kind = static_cast<std::uint32_t>(kind);
    header->dataOffset = headerBytes;
    header->dataBytes = dataBytes;
    header->nameLength = static_cast<std::uint32_t>(name.Text().size());
    std::memcpy(header->name, name.Text().data(), name.Text().size());
    header->state = initial;
    if (!InitializeLock(header->lock)) {
        error = ERROR_NO_SYSTEM_RESOURCES;
        return Attachment::Failed;
    }
    candidate->AddReference();

    if (::link(temporary.c_str(), path.c_str()) != 0) {
        const int failure = errno;
        candidate->slot_ = -1;  // never published: nothing to let go of
        if (failure == EEXIST)
            return Attachment::Retry;
        error = ErrorFromErrno(failure);
        return Attachment::Failed;
    }
    candidate->path_ = path;
    segment = std::move(candidate);
    return Attachment::Attached;
}

void SharedSegment::Lock() {
    // A holder that died inside the lock leaves it "owner dead"; its few stores are whole
    // words, so the state is taken as it is.
    if (pthread_mutex_lock(&header_->lock) == EOWNERDEAD)
        pthread_mutex_consistent(&header_->lock);
}

void SharedSegment::Unlock() {
    pthread_mutex_unlock(&header_->lock);
}

ObjectState& SharedSegment::State() {
    return header_->state;
}

std::uint64_t SharedSegment::DataOffset() const {
    return header_->dataOffset;
}

std::uint64_t SharedSegment::DataBytes() const {
    return header_->dataBytes;
}

bool SharedSegment::AddReference() {
    const ProcessRecord self = CurrentProcessRecord();
    auto begin = std::begin(header_->slots);
    auto end = std::end(header_->slots);
    auto slot = std::find_if(begin, end, [&](const ProcessSlot& s) { return s.process == self; });
    if (slot == end)
        slot = std::find_if(begin, end, [](const ProcessSlot& s) { return s.process.id == 0; });
    if (slot == end)
        return false;
    slot->process = self;
    ++slot->references;
    slot_ = static_cast<int>(slot - begin);
    return true;
}

bool SharedSegment::HasReferences() const {
    return std::any_of(std::begin(header_->slots), std::end(header_->slots),
                       [](const ProcessSlot& s) { return s.references > 0; });
}

std::uint32_t* SharedSegment::ChangeWord() const {
    return &header_->changes;
}

bool SharedSegment::NoteChange() {
    std::atomic_ref<std::uint32_t>(header_->changes).fetch_add(1, std::memory_order_release);
    // Counts are added under the lock held here; one taken away meanwhile belongs to a wait
    // that is already awake and looks at the state again.
    return std::atomic_ref<std::uint32_t>(header_->sleepers).load(std::memory_order_relaxed) != 0;
}

void SharedSegment::CountSleeper() {
    std::atomic_ref<std::uint32_t>(header_->sleepers).fetch_add(1, std::memory_order_relaxed);
    std::atomic_ref<std::uint32_t>(header_->slots[slot_].sleepers)
        .fetch_add(1, std::memory_order_relaxed);
}

void SharedSegment::UncountSleeper() {
    std::atomic_ref<std::uint32_t>(header_->slots[slot_].sleepers)
        .fetch_sub(1, std::memory_order_relaxed);
    std::atomic_ref<std::uint32_t>(header_->sleepers).fetch_sub(1, std::memory_order_release);
}

void SharedSegment::WakeWaitingProcesses() {
    futex::Wake(&header_->changes, true);
}

bool SharedSegment::HeldByAnotherProcess() const {
    const ProcessRecord self = CurrentProcessRecord();
    return std::any_of(std::begin(header_->slots), std::end(header_->slots),
                       [&](const ProcessSlot& s) {
                           return s.process.id != 0 && !(s.process == self) && s.references > 0 &&
                                  IsProcessAlive(s.process);
                       });
}

void SharedSegment::Retire() {
    // Only the process that sets the mark removes the file, and it does so under the lock:
    // no new object can be linked under the name before that, so it removes its own.
    header_->retired = 1;
    ::unlink(path_.c_str());
}

void SharedSegment::ForgetEndedProcesses() {
    const ProcessRecord self = CurrentProcessRecord();
    const auto kind = static_cast<SharedKind>(header_->kind);
    bool released = false;
    for (ProcessSlot& slot : header_->slots) {
        if (slot.process.id == 0 || slot.process == self || IsProcessAlive(slot.process))
            continue;
        if (kind == SharedKind::Semaphore && slot.heldCounts > 0) {
            SemaphoreState& semaphore = header_->state.semaphore;
            const std::int64_t restored =
                static_cast<std::int64_t>(semaphore.count) + slot.heldCounts;
            semaphore.count =
                static_cast<std::int32_t>(std::min<std::int64_t>(restored, semaphore.maximum));
            released = true;
        }
        std::atomic_ref<std::uint32_t>(header_->sleepers)
            .fetch_sub(std::atomic_ref<std::uint32_t>(slot.sleepers).load(),
                       std::memory_order_relaxed);
        slot = ProcessSlot{};
    }
    if (kind == SharedKind::Mutex) {
        MutexState& mutex = header_->state.mutex;
        if (mutex.ownerProcess.id != 0 && !(mutex.ownerProcess == self) &&
            !IsProcessAlive(mutex.ownerProcess)) {
            mutex.ownerProcess = ProcessRecord{};
            mutex.ownerThread = 0;
            mutex.recursion = 0;
            mutex.abandoned = 1;
            released = true;
        }
    }
    // What came back is news for the waits of other processes too.
    if (released && NoteChange())
        WakeWaitingProcesses();
}

void SharedSegment::NoteCountTaken() {
    ++header_->slots[slot_].heldCounts;
}

void SharedSegment::NoteCountsReleased(std::int32_t released) {
    auto settle = [&released](ProcessSlot& slot) {
        const auto settled =
            std::min<std::uint32_t>(slot.heldCounts, static_cast<std::uint32_t>(released));
        slot.heldCounts -= settled;
        released -= static_cast<std::int32_t>(settled);
        if (slot.references == 0 && slot.heldCounts == 0)
            slot = ProcessSlot{};
    };
    settle(header_->slots[slot_]);
    for (ProcessSlot& slot : header_->slots) {
        if (released <= 0)
            break;
        if (slot.process.id != 0)
            settle(slot);
    }
}

}  // namespace tovex::platform
