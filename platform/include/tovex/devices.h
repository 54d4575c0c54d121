// Device files: how a device plugs into CreateFileA, ReadFile, WriteFile, DeviceIoControl,
// GetOverlappedResult, CancelIo and FlushFileBuffers.
//
// A component that stands for a kernel driver (the still-image USB driver behind
// "\\.\usbscan0") registers an opener for its name prefix. CreateFileA("\\.\usbscan0", ...)
// finds the opener whose prefix begins the name after "\\.\" and asks it for a FileObject;
// the handle it returns then sends every read, write and control request to that object.
// Plain files are FileObjects of the stand-in too, so both take the same road.
//
// Each request reaches the object as an IoRequest. The object finishes it exactly once,
// now (inside Read, Write or DeviceControl) or later from any thread, with Complete or
// CompleteWithData. The stand-in does the rest the way Windows does:
// - A handle opened with FILE_FLAG_OVERLAPPED and a call with an OVERLAPPED returns at once:
//   TRUE when the request was finished inside the call, else FALSE with ERROR_IO_PENDING.
//   When the request finishes, the OVERLAPPED gets its status (Internal) and byte count
//   (InternalHigh), its event is set and the handle becomes signalled, so that
//   GetOverlappedResult and waits on the event see it.
// - Any other call waits until the request is finished and returns its result.
// - CancelIo (the calling thread's requests), CancelIoEx and closing the last handle call
//   Cancel on the object for each unfinished request and then finish it themselves with
//   ERROR_OPERATION_ABORTED. A device that stalls can therefore never keep a caller waiting
//   for ever once it cancels, and the caller's memory is never written after that.
//
// Rules for an object:
// - The caller's buffers are reached only through the IoRequest: data for a read or a
//   control request goes in with CompleteWithData, which copies it while the request is
//   still unfinished. Completing a finished (e.g. cancelled) request does nothing.
// - The data of Write and the input of DeviceControl are valid only during that call; copy
//   what you keep.
// - The stand-in holds none of its locks while it calls the object, so the object may call
//   Complete from inside Read. Cancel may run at the same time as a Complete from another
//   thread; the first one to finish the request wins.
// - Close is called once, after the last handle to the object has been closed and every
//   unfinished request has been cancelled; nothing is called after it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tovex/export.h"
#include "windef.h"

namespace tovex::platform {

// One read, write or device control request of a caller.
class TOVEX_EXPORT IoRequest {
public:
    virtual ~IoRequest();

    // Room the caller gave for data coming back: the length of a read, or the output buffer
    // of a control request.
    virtual DWORD OutputLength() const = 0;
    // The file offset the caller's OVERLAPPED carries; nothing for a call without one.
    virtual std::optional<ULONGLONG> Offset() const = 0;

    // Finishes the request with `error` (ERROR_SUCCESS or a Windows error number) and the
    // number of bytes it moved (what a write or a control request without output reports).
    // Returns false when the request was already finished.
    virtual bool Complete(DWORD error, DWORD bytesTransferred) = 0;
    // Finishes the request with data for the caller, copied into the caller's buffer. More
    // data than OutputLength() is cut to fit and reported as ERROR_MORE_DATA, as Windows
    // reports an overflowing buffer. Returns false when the request was already finished.
    virtual bool CompleteWithData(DWORD error, std::span<const BYTE> data) = 0;

    virtual bool IsFinished() const = 0;
};

// What a handle made by CreateFileA talks to.
class TOVEX_EXPORT FileObject {
public:
    virtual ~FileObject();

    // ReadFile: up to request->OutputLength() bytes.
    virtual void Read(const std::shared_ptr<IoRequest>& request) = 0;
    // WriteFile: `data` is valid during this call only.
    virtual void Write(const std::shared_ptr<IoRequest>& request, std::span<const BYTE> data) = 0;
    // DeviceIoControl: `input` is valid during this call only; output goes back through
    // CompleteWithData. By default fails with ERROR_INVALID_FUNCTION, as plain files do.
    virtual void DeviceControl(const std::shared_ptr<IoRequest>& request, DWORD controlCode,
                               std::span<const BYTE> input);
    // The caller gave up on an unfinished request: forget it. The stand-in finishes it with
    // ERROR_OPERATION_ABORTED right after this returns.
    virtual void Cancel(IoRequest& request);
    // FlushFileBuffers: ERROR_SUCCESS or a Windows error number.
    virtual DWORD Flush();
    // The last handle was closed.
    virtual void Close();
};

// What CreateFileA was asked for a device path.
struct DeviceOpenRequest {
    std::string name;  // after "\\.\", as the caller wrote it: "usbscan0"
    DWORD desiredAccess = 0;
    DWORD shareMode = 0;
    DWORD creationDisposition = 0;
    DWORD flagsAndAttributes = 0;
};

// Returns the object for a handle, or null with `error` set to the Windows error the open
// fails with (ERROR_FILE_NOT_FOUND when left at 0).
using DeviceOpener =
    std::function<std::shared_ptr<FileObject>(const DeviceOpenRequest& request, DWORD& error)>;

// CreateFileA on "\\.\<name>" calls the opener whose prefix begins <name>; case does not
// matter and the longest matching prefix wins. A device path no opener claims fails with
// ERROR_FILE_NOT_FOUND. Registering a prefix again replaces its opener.
TOVEX_EXPORT void RegisterDeviceOpener(std::string prefix, DeviceOpener opener);
TOVEX_EXPORT void UnregisterDeviceOpener(std::string_view prefix);

}  // namespace tovex::platform
