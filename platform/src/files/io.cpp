// Overlapped results, cancelling and device control.
#include <atomic>

#include "system/CallFailure.h"
#include "files/FileHandle.h"
#include "files/IoStatus.h"
#include "kernel/WaitEngine.h"
#include "errhandlingapi.h"
#include "ioapiset.h"
#include "processthreadsapi.h"
#include "winerror.h"

using namespace tovex::platform;

namespace {

ULONG_PTR StatusOf(const OVERLAPPED& overlapped) {
    return std::atomic_ref<const ULONG_PTR>(overlapped.Internal).load(std::memory_order_acquire);
}

// Waits once for what tells that a request finished: the event when there is one, else the
// file. False with the last error set when that is no handle one can wait on.
bool WaitForCompletion(HANDLE file, const OVERLAPPED& overlapped) {
    const HANDLE signal = overlapped.hEvent != nullptr ? overlapped.hEvent : file;
    const auto object = LookupHandle(signal);
    if (!object || !object->IsWaitable()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    KernelObject* const objects[] = {object.get()};
    WaitForObjects(objects, false, INFINITE);
    return true;
}

// The access a control code asks of the handle.
bool HandleAllows(const FileHandle& file, DWORD controlCode) {
    const DWORD required = (controlCode >> 14) & 3u;
    return ((required & FILE_READ_ACCESS) == 0 || file.MayRead()) &&
           ((required & FILE_WRITE_ACCESS) == 0 || file.MayWrite());
}

}  // namespace

BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
    if (lpOverlapped == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    ULONG_PTR status = StatusOf(*lpOverlapped);
    if (status == STATUS_PENDING) {
        if (!bWait)
            return FailWith(ERROR_IO_INCOMPLETE);
        if (!WaitForCompletion(hFile, *lpOverlapped))
            return FALSE;
        // Something else may have set the event; as on Windows that is reported, not waited
        // out again.
        status = StatusOf(*lpOverlapped);
        if (status == STATUS_PENDING)
            return FailWith(ERROR_IO_INCOMPLETE);
    }
    if (lpNumberOfBytesTransferred != nullptr)
        *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
    const DWORD error = IoStatus::ToError(status);
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}

BOOL WINAPI CancelIo(HANDLE hFile) {
    auto file = FileHandle::FromHandle(hFile);
    if (!file)
        return FALSE;
    const DWORD self = GetCurrentThreadId();
    file->Cancel([self](const PendingRequest& request) { return request.ThreadId() == self; });
    return TRUE;
}

BOOL WINAPI CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped) {
    auto file = FileHandle::FromHandle(hFile);
    if (!file)
        return FALSE;
    const size_t cancelled = file->Cancel([lpOverlapped](const PendingRequest& request) {
        return lpOverlapped == nullptr || request.Overlapped() == lpOverlapped;
    });
    return cancelled > 0 ? TRUE : FailWith(ERROR_NOT_FOUND);
}

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
    auto file = FileHandle::FromHandle(hDevice);
    if (!file)
        return FALSE;
    if ((lpInBuffer == nullptr && nInBufferSize > 0) ||
        (lpOutBuffer == nullptr && nOutBufferSize > 0) ||
        (lpBytesReturned == nullptr && lpOverlapped == nullptr))
        return FailWith(ERROR_INVALID_PARAMETER);
    if (!HandleAllows(*file, dwIoControlCode))
        return FailWith(ERROR_ACCESS_DENIED);
    const std::span<const BYTE> input(static_cast<const BYTE*>(lpInBuffer),
                                      lpInBuffer != nullptr ? nInBufferSize : 0);
    // The start refers to one object, so that the std::function holding it needs no memory
    // of its own (it keeps two pointers in place).
    const auto control = [&](const std::shared_ptr<IoRequest>& request) {
        file->Object().DeviceControl(request, dwIoControlCode, input);
    };
    return file->Transfer(
        static_cast<BYTE*>(lpOutBuffer), nOutBufferSize, lpBytesReturned, lpOverlapped,
        [&control](const std::shared_ptr<IoRequest>& request) { control(request); });
}
