// The memory behind a named kernel object: a small file in the per-user runtime folder that
// every process using the object maps. It holds the object's state under a lock of its own,
// the processes that hold the object open, and (for a file mapping) the shared bytes.
//
// The object exists while some live process holds it open; the last one to let go removes the
// file, and a process that dies is forgotten by the next process that looks, so that a crash
// never keeps a name taken, a mutex owned or a semaphore count away for ever.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

#include "kernel/ObjectName.h"
#include "kernel/ObjectState.h"
#include "windef.h"

namespace tovex::platform {

enum class SharedKind : std::uint32_t {
    Event = 1,
    Mutex = 2,
    Semaphore = 3,
    FileMapping = 4,
};

struct SegmentHeader;

class SharedSegment {
public:
    struct Opening {
        std::shared_ptr<SharedSegment> segment;  // null on failure
        DWORD error = 0;                         // the Windows error of a failure
        bool existed = false;                    // an existing object was opened
    };

    // Opens the object called `name`. When none exists and `create` is set, makes one of
    // `kind` with the state `initial` followed by `dataBytes` zeroed bytes. An object of
    // another kind under the name fails with ERROR_INVALID_HANDLE; a missing one that may not
    // be created with ERROR_FILE_NOT_FOUND.
    static Opening Open(const ObjectName& name, SharedKind kind, bool create,
                        const ObjectState& initial, std::uint64_t dataBytes);

    // Lets go of the object; the last holder removes it.
    ~SharedSegment();
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    // The lock that guards everything below across processes. Waits that look at several
    // segments take their locks in LockOrder() order, which is the same in every process.
    void Lock();
    void Unlock();
    std::pair<std::uint64_t, std::uint64_t> LockOrder() const { return lockOrder_; }

    // --- With the lock held. ---
    ObjectState& State();
    // Forgets processes that have ended: they no longer hold the object, a mutex one of them
    // owned becomes abandoned, and semaphore counts they took come back.
    void ForgetEndedProcesses();
    // Whether a live process other than this one holds the object.
    bool HeldByAnotherProcess() const;
    // A futex word that every change of the state moves on (NoteChange), so that waits in any
    // process can sleep on it; read it with the lock held, wake its sleepers after the change
    // with or without the lock. NoteChange answers whether a wait may sleep on the word: only
    // then is WakeWaitingProcesses (a system call) due.
    std::uint32_t* ChangeWord() const;
    [[nodiscard]] bool NoteChange();
    void WakeWaitingProcesses();
    // A wait that may sleep on the change word counts itself, with the lock held, in the same
    // hold in which it reads the word, and uncounts itself (without the lock) once it is awake:
    // a change made after that read either sees the count or moves the word on before the
    // sleep begins, so no wake is skipped that a sleeper needs. A process that dies counted is
    // uncounted by the next ForgetEndedProcesses.
    void CountSleeper();
    void UncountSleeper();
    // Semaphore bookkeeping, so that counts a process takes can come back if it dies. A
    // release first settles the releasing process's own takings, then other processes'.
    void NoteCountTaken();
    void NoteCountsReleased(std::int32_t released);

    // The file and where the shared bytes of a file mapping start in it.
    int Descriptor() const { return descriptor_; }
    std::uint64_t DataOffset() const;
    std::uint64_t DataBytes() const;

private:
    // Retry: the object went, or another process made one, meanwhile; look again.
    enum class Attachment { Attached, Missing, Retry, Failed };

    SharedSegment(int descriptor, std::filesystem::path path);
    static Attachment AttachExisting(const std::filesystem::path& path, const ObjectName& name,
                                     SharedKind kind, std::shared_ptr<SharedSegment>& segment,
                                     DWORD& error);
    static Attachment CreateNew(const std::filesystem::path& folder,
                                const std::filesystem::path& path, const ObjectName& name,
                                SharedKind kind, const ObjectState& initial,
                                std::uint64_t dataBytes, std::shared_ptr<SharedSegment>& segment,
                                DWORD& error);
    DWORD MapHeader();
    bool AddReference();
    bool HasReferences() const;
    void Retire();

    int descriptor_;
    std::filesystem::path path_;
    SegmentHeader* header_ = nullptr;
    std::pair<std::uint64_t, std::uint64_t> lockOrder_{};
    int slot_ = -1;  // this process's entry in the table of holders, once it holds the object
};

// Holds a segment's lock for a scope; a null segment (an unnamed object) needs none.
class SegmentLockGuard {
public:
    explicit SegmentLockGuard(SharedSegment* segment) : segment_(segment) {
        if (segment_ != nullptr)
            segment_->Lock();
    }
    ~SegmentLockGuard() {
        if (segment_ != nullptr)
            segment_->Unlock();
    }
    SegmentLockGuard(const SegmentLockGuard&) = delete;
    SegmentLockGuard& operator=(const SegmentLockGuard&) = delete;

private:
    SharedSegment* segment_;
};

}  // namespace tovex::platform
