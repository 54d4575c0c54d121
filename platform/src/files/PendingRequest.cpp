// Requests in flight and how they reach their caller.
#include "files/PendingRequest.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "files/FileHandle.h"
#include "files/IoStatus.h"
#include "kernel/EventObject.h"
#include "processthreadsapi.h"
#include "winerror.h"

namespace tovex::platform {
namespace {

// Carries a request from its start to a single finish. The constructor marks the OVERLAPPED
// pending and resets its event; the completion methods then compete for one flag under the mutex,
// and the winner stores the result and status before Publish wakes waiters, tells the handle link
// and sets the event. A late Complete, CompleteWithData or CompleteInPlace returns false and
// writes nothing, while a late TryCompleteInPlace returns true because the request is done.
std::optional<ULONGLONG> OffsetOf(LPOVERLAPPED overlapped) {
    if (overlapped == nullptr)
        return std::nullopt;
    return (static_cast<ULONGLONG>(overlapped->u.s.OffsetHigh) << 32) | overlapped->u.s.Offset;
}

std::shared_ptr<EventObject> EventOf(LPOVERLAPPED overlapped) {
    if (overlapped == nullptr || overlapped->hEvent == nullptr)
        return nullptr;
    // The shared pointer keeps the event object alive for the request, even if the caller closes
    // the handle meanwhile.
    return LookupHandleAs<EventObject>(overlapped->hEvent, ObjectKind::Event);
}

// Another thread may look at Internal without a lock (HasOverlappedIoCompleted,
// GetOverlappedResult without waiting), so it is written and read atomically.
void StoreStatus(LPOVERLAPPED overlapped, ULONG_PTR status) {
    // Release order: a thread that reads the status with acquire also sees the byte count and data
    // written before it.
    std::atomic_ref<ULONG_PTR>(overlapped->Internal).store(status, std::memory_order_release);
}

}  // namespace

IoRequest::~IoRequest() = default;

PendingRequest::PendingRequest(std::shared_ptr<FileHandleLink> link, BYTE* buffer, DWORD length,
                               LPOVERLAPPED overlapped)
    : KernelObject(ObjectKind::Other),
      link_(std::move(link)),
      buffer_(buffer),
      length_(length),
      overlapped_(overlapped),
      event_(EventOf(overlapped)),
      offset_(OffsetOf(overlapped)),
      threadId_(GetCurrentThreadId()) {
    if (overlapped_ != nullptr) {
        overlapped_->InternalHigh = 0;
        StoreStatus(overlapped_, STATUS_PENDING);
    }
    // An event still set from an earlier request would end the wait for this one at once.
    if (event_ != nullptr)
        event_->Reset();
}

// `fill` runs with mutex_ held, so it must not call Outcome or a completion method of the same
// request.
template <class Fill>
bool PendingRequest::Finish(Fill&& fill) {
    {
        std::lock_guard lock(mutex_);
        if (finishing_)
            return false;
        finishing_ = true;
        fill(error_, bytes_);
        if (overlapped_ != nullptr) {
            overlapped_->InternalHigh = bytes_;
            // The last write to the caller's OVERLAPPED: once it shows the request done, the
            // caller may free it.
            StoreStatus(overlapped_, IoStatus::FromError(error_));
        }
    }
    // Called after mutex_ is released, since Outcome takes that mutex and the link is handed this
    // request.
    Publish();
    return true;
}

bool PendingRequest::Complete(DWORD error, DWORD bytesTransferred) {
    return Finish([&](DWORD& finalError, DWORD& bytes) {
        finalError = error;
        bytes = bytesTransferred;
    });
}

bool PendingRequest::CompleteWithData(DWORD error, std::span<const BYTE> data) {
    return Finish([&](DWORD& finalError, DWORD& bytes) {
        // With length_ 4 and 10 bytes of data, 4 are copied and success becomes ERROR_MORE_DATA;
        // an error passed in is kept.
        const size_t fits = std::min<size_t>(data.size(), length_);
        if (fits > 0)
            std::memcpy(buffer_, data.data(), fits);
        bytes = static_cast<DWORD>(fits);
        finalError = (error == ERROR_SUCCESS && data.size() > fits) ? ERROR_MORE_DATA : error;
    });
}

bool PendingRequest::CompleteInPlace(
    const std::function<DWORD(std::span<BYTE> buffer, DWORD& error)>& produce) {
    return Finish([&](DWORD& finalError, DWORD& bytes) {
        finalError = ERROR_SUCCESS;
        // A null buffer gives an empty span, whatever length_ says.
        const std::span<BYTE> buffer(buffer_, buffer_ != nullptr ? length_ : 0);
        bytes = std::min<DWORD>(produce(buffer, finalError), length_);
    });
}

bool PendingRequest::TryCompleteInPlace(
    const std::function<std::optional<DWORD>(std::span<BYTE> buffer, DWORD& error)>& produce) {
    {
        std::lock_guard lock(mutex_);
        if (finishing_)
            return true;
        DWORD error = ERROR_SUCCESS;
        const std::optional<DWORD> produced =
            produce(std::span<BYTE>(buffer_, buffer_ != nullptr ? length_ : 0), error);
        if (!produced)
            return false;
        // Set only after `produce` has answered, unlike in Finish, because declining must leave
        // the request open for a later completion.
        finishing_ = true;
        error_ = error;
        bytes_ = std::min<DWORD>(*produced, length_);
        if (overlapped_ != nullptr) {
            overlapped_->InternalHigh = bytes_;
            StoreStatus(overlapped_, IoStatus::FromError(error_));
        }
    }
    Publish();
    return true;
}

bool PendingRequest::IsFinished() const {
    // Everything the request's finish wrote comes before the flag.
    return finished_.load(std::memory_order_acquire);
}

// Before the finish both values are 0, which reads as success, so check IsFinished first.
PendingRequest::Result PendingRequest::Outcome() const {
    std::lock_guard lock(mutex_);
    return {error_, bytes_};
}

void PendingRequest::Publish() {
    {
        // Flag and wake form one step under the kernel lock, so a thread that checks the flag and
        // starts waiting under that lock cannot miss the wake.
        std::lock_guard lock(KernelLock());
        finished_.store(true, std::memory_order_release);
        WakeWaiters();
    }
    link_->RequestFinished(*this);
    if (event_ != nullptr)
        event_->Set();
}

}  // namespace tovex::platform
