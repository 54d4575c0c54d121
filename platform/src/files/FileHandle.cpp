// Handles of files and devices, and the road every request takes.
#include "files/FileHandle.h"

#include <algorithm>

#include "files/DiskFile.h"
#include "kernel/WaitEngine.h"
#include "errhandlingapi.h"
#include "fileapi.h"
#include "winerror.h"

namespace tovex::platform {

// Carries requests from a file handle to its object and brings their completions back. Transfer
// has Begin register a request in pending_, hands it to the object through `start`, then returns
// its outcome, waits for it or leaves it running. A finished request comes back through the link
// to RequestFinished, which drops it from pending_ and signals the handle. pending_ is guarded by
// mutex_ and signaled_ by KernelLock(), taken one after the other and not nested. The link's own
// mutex stays held during the callback, so Detach waits for one that is under way.
void FileHandleLink::RequestFinished(const PendingRequest& request) {
    std::lock_guard lock(mutex_);
    if (handle_ != nullptr)
        handle_->RequestFinished(request);
}

void FileHandleLink::Detach() {
    std::lock_guard lock(mutex_);
    handle_ = nullptr;
}

FileHandle::FileHandle(std::shared_ptr<FileObject> object, std::shared_ptr<DiskFile> disk,
                       DWORD access, DWORD flags)
    : KernelObject(ObjectKind::File),
      link_(std::make_shared<FileHandleLink>(this)),
      object_(std::move(object)),
      disk_(std::move(disk)),
      access_(access),
      overlapped_((flags & FILE_FLAG_OVERLAPPED) != 0) {}

FileHandle::~FileHandle() {
    // Detaching comes first: CancelRequests walks pending_ itself here, and a completion still
    // coming through the link would erase entries under that loop.
    link_->Detach();
    CancelRequests(pending_);
    object_->Close();
}

std::shared_ptr<FileHandle> FileHandle::FromHandle(HANDLE handle) {
    auto file = LookupHandleAs<FileHandle>(handle, ObjectKind::File);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

std::shared_ptr<FileHandle> FileHandle::PlainFileFromHandle(HANDLE handle) {
    auto file = FromHandle(handle);
    if (file && file->Disk() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    return file;
}

bool FileHandle::MayRead() const {
    return (access_ & (GENERIC_READ | GENERIC_ALL)) != 0;
}

bool FileHandle::MayWrite() const {
    return (access_ & (GENERIC_WRITE | GENERIC_ALL)) != 0;
}

std::shared_ptr<PendingRequest> FileHandle::Begin(BYTE* buffer, DWORD length,
                                                  LPOVERLAPPED overlapped) {
    auto request = std::make_shared<PendingRequest>(link_, buffer, length, overlapped);
    {
        // Cleared before `start` runs, so the signal of a request that finishes inside `start` is
        // not wiped out afterwards.
        std::lock_guard lock(KernelLock());
        signaled_ = false;
    }
    std::lock_guard lock(mutex_);
    pending_.push_back(request);
    return request;
}

BOOL FileHandle::Transfer(BYTE* buffer, DWORD length, LPDWORD transferred, LPOVERLAPPED overlapped,
                          const std::function<void(const std::shared_ptr<IoRequest>&)>& start) {
    if (transferred != nullptr)
        *transferred = 0;
    const auto request = Begin(buffer, length, overlapped);
    start(request);
    // A request already finished inside `start` skips this block and reports its result at once,
    // even on an overlapped handle.
    if (!request->IsFinished()) {
        // Without both an overlapped handle and an OVERLAPPED the caller has nothing to
        // wait on later, so the call itself waits.
        if (overlapped_ && overlapped != nullptr) {
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        }
        // Waits on the request rather than on this handle, which another request's completion
        // would signal too.
        KernelObject* const objects[] = {request.get()};
        WaitForObjects(objects, false, INFINITE);
    }
    const PendingRequest::Result outcome = request->Outcome();
    if (transferred != nullptr)
        *transferred = outcome.bytes;
    if (outcome.error == ERROR_SUCCESS)
        return TRUE;
    SetLastError(outcome.error);
    return FALSE;
}

size_t FileHandle::Cancel(const std::function<bool(const PendingRequest&)>& which) {
    std::vector<std::shared_ptr<PendingRequest>> chosen;
    {
        // Only the choice is made under mutex_. Completing a request leads back to
        // RequestFinished, which locks the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        std::copy_if(pending_.begin(), pending_.end(), std::back_inserter(chosen),
                     [&](const auto& request) { return which(*request); });
    }
    CancelRequests(chosen);
    return chosen.size();
}

void FileHandle::CancelRequests(const std::vector<std::shared_ptr<PendingRequest>>& requests) {
    for (const auto& request : requests) {
        if (request->IsFinished())
            continue;
        object_->Cancel(*request);
        request->Complete(ERROR_OPERATION_ABORTED, 0);
    }
}

void FileHandle::RequestFinished(const PendingRequest& request) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(pending_, [&](const auto& entry) { return entry.get() == &request; });
    }
    std::lock_guard lock(KernelLock());
    signaled_ = true;
    WakeWaiters();
}

}  // namespace tovex::platform
