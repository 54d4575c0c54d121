// One read, write or device control request between a caller and a FileObject: it owns the
// way back to the caller (buffer, OVERLAPPED, event, handle) and makes sure the caller's
// memory is written only once, before the request counts as finished. Waiting threads wait
// on it as on any kernel object.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "kernel/KernelObject.h"
#include "tovex/devices.h"

namespace tovex::platform {

class EventObject;
class FileHandleLink;

class PendingRequest final : public IoRequest, public KernelObject {
public:
    // `buffer` and `length` are where data for the caller goes (none for a write).
    PendingRequest(std::shared_ptr<FileHandleLink> link, BYTE* buffer, DWORD length,
                   LPOVERLAPPED overlapped);

    DWORD OutputLength() const override { return length_; }
    std::optional<ULONGLONG> Offset() const override { return offset_; }
    bool Complete(DWORD error, DWORD bytesTransferred) override;
    bool CompleteWithData(DWORD error, std::span<const BYTE> data) override;
    bool IsFinished() const override;

    // For the stand-in's own objects that finish a request inside the call: `produce` writes
    // straight into the caller's buffer and returns the byte count, setting `error` when it
    // fails.
    bool CompleteInPlace(const std::function<DWORD(std::span<BYTE> buffer, DWORD& error)>& produce);
    // As CompleteInPlace, but `produce` may decline (answer nothing, having written nothing):
    // the request then stays unfinished. True when the request is finished now, also when it
    // was finished before (a cancel) and `produce` did not run.
    bool TryCompleteInPlace(
        const std::function<std::optional<DWORD>(std::span<BYTE> buffer, DWORD& error)>& produce);

    // Signalled once finished.
    bool IsWaitable() const override { return true; }
    bool IsSignaledFor(DWORD /*threadId*/) const override {
        return finished_.load(std::memory_order_relaxed);
    }

    // The result, read at once; meaningful once finished.
    struct Result {
        DWORD error;
        DWORD bytes;
    };
    Result Outcome() const;
    LPOVERLAPPED Overlapped() const { return overlapped_; }
    DWORD ThreadId() const { return threadId_; }

private:
    // Runs `fill(error, bytes)` (which sets the error and byte count, and may write the
    // buffer) unless the request is finished already, then tells everybody who waits for it.
    template <class Fill>
    bool Finish(Fill&& fill);
    void Publish();

    const std::shared_ptr<FileHandleLink> link_;
    BYTE* const buffer_;
    const DWORD length_;
    LPOVERLAPPED const overlapped_;
    // The OVERLAPPED's event, looked up once as the request starts.
    const std::shared_ptr<EventObject> event_;
    const std::optional<ULONGLONG> offset_;
    const DWORD threadId_;

    mutable std::mutex mutex_;  // guards the fields below and the caller's memory
    bool finishing_ = false;
    DWORD error_ = 0;
    DWORD bytes_ = 0;
    // Set under KernelLock() (with the waiters' wake); IsFinished reads it without the lock.
    std::atomic<bool> finished_{false};
};

}  // namespace tovex::platform
