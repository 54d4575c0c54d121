// The kernel object behind a handle from CreateFileA: the FileObject it talks to (a plain
// file or a device), what the handle may do, and the requests still in flight. It carries
// every read, write and control request the same way (see tovex/devices.h) and is
// signalled whenever one of its requests finishes, as a Windows file handle is.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/KernelObject.h"
#include "files/PendingRequest.h"
#include "tovex/devices.h"

namespace tovex::platform {

class DiskFile;
class FileHandle;

// How requests reach their handle without keeping it alive. A request finished by a device's
// own thread must never be the last owner of the handle: the handle's end closes the device,
// which could then run inside the device's own completion. The handle detaches the link
// when it ends.
class FileHandleLink {
public:
    explicit FileHandleLink(FileHandle* handle) : handle_(handle) {}
    void RequestFinished(const PendingRequest& request);
    void Detach();

private:
    std::mutex mutex_;
    FileHandle* handle_;
};

class FileHandle final : public KernelObject {
public:
    // `disk` is the object itself when it is a plain file, null for a device.
    FileHandle(std::shared_ptr<FileObject> object, std::shared_ptr<DiskFile> disk, DWORD access,
               DWORD flags);
    // The last handle is gone: unfinished requests are cancelled, the object closed.
    ~FileHandle() override;

    // The file behind a handle; null with ERROR_INVALID_HANDLE set when it is none.
    static std::shared_ptr<FileHandle> FromHandle(HANDLE handle);
    // The plain file behind a handle; null with the last error set for a bad handle, or
    // ERROR_INVALID_FUNCTION for a device, which has no position, size, times or locks.
    static std::shared_ptr<FileHandle> PlainFileFromHandle(HANDLE handle);

    FileObject& Object() { return *object_; }
    DiskFile* Disk() { return disk_.get(); }
    bool MayRead() const;
    bool MayWrite() const;

    // Carries one request to the object and reports it the Windows way: returns TRUE or
    // FALSE with the last error set (ERROR_IO_PENDING for a request that goes on in the
    // background). `start` hands the request to the object.
    BOOL Transfer(BYTE* buffer, DWORD length, LPDWORD transferred, LPOVERLAPPED overlapped,
                  const std::function<void(const std::shared_ptr<IoRequest>&)>& start);

    // Cancels the unfinished requests `which` picks; returns how many there were.
    size_t Cancel(const std::function<bool(const PendingRequest&)>& which);

    // Called (through the link) by a request once it is finished.
    void RequestFinished(const PendingRequest& request);

    bool IsWaitable() const override { return true; }
    bool IsSignaledFor(DWORD /*threadId*/) const override { return signaled_; }

private:
    std::shared_ptr<PendingRequest> Begin(BYTE* buffer, DWORD length, LPOVERLAPPED overlapped);
    void CancelRequests(const std::vector<std::shared_ptr<PendingRequest>>& requests);

    const std::shared_ptr<FileHandleLink> link_;
    const std::shared_ptr<FileObject> object_;
    const std::shared_ptr<DiskFile> disk_;
    const DWORD access_;
    const bool overlapped_;

    std::mutex mutex_;
    std::vector<std::shared_ptr<PendingRequest>> pending_;
    bool signaled_ = true;  // guarded by KernelLock()
};

}  // namespace tovex::platform
