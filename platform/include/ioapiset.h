// Device control and overlapped input and output.
#pragma once

#include "windef.h"
#include "minwinbase.h"

// Device control codes: device type, required access, function and buffer method.
#define CTL_CODE(DeviceType, Function, Method, Access) \
    (((DeviceType) << 16) | ((Access) << 14) | ((Function) << 2) | (Method))
#define DEVICE_TYPE_FROM_CTL_CODE(ctrlCode) \
    static_cast<DWORD>((static_cast<DWORD>(ctrlCode) & 0xffff0000u) >> 16)
#define METHOD_FROM_CTL_CODE(ctrlCode) static_cast<DWORD>(static_cast<DWORD>(ctrlCode) & 3u)

#define METHOD_BUFFERED 0
#define METHOD_IN_DIRECT 1
#define METHOD_OUT_DIRECT 2
#define METHOD_NEITHER 3

#define FILE_ANY_ACCESS 0
#define FILE_SPECIAL_ACCESS FILE_ANY_ACCESS
#define FILE_READ_ACCESS 0x0001
#define FILE_WRITE_ACCESS 0x0002

#define FILE_DEVICE_DISK 0x00000007
#define FILE_DEVICE_UNKNOWN 0x00000022

// True once the request an OVERLAPPED describes has finished.
#define HasOverlappedIoCompleted(lpOverlapped) \
    (static_cast<DWORD>((lpOverlapped)->Internal) != STATUS_PENDING)

// The result of an overlapped request. With bWait it first waits (on the platform clock) for
// the OVERLAPPED's event, or for the file when there is no event.
WINBASEAPI BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                           LPDWORD lpNumberOfBytesTransferred, BOOL bWait);
// Cancels the calling thread's unfinished requests on the handle; they finish with
// ERROR_OPERATION_ABORTED.
WINBASEAPI BOOL WINAPI CancelIo(HANDLE hFile);
// Cancels the request of one OVERLAPPED, or every request on the handle when it is null;
// ERROR_NOT_FOUND when there was none.
WINBASEAPI BOOL WINAPI CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped);
// Plain files fail with ERROR_INVALID_FUNCTION; devices answer what they know.
WINBASEAPI BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                                       DWORD nInBufferSize, LPVOID lpOutBuffer,
                                       DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                                       LPOVERLAPPED lpOverlapped);
