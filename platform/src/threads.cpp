// Threads: identity of the calling thread and process.
#include <sys/syscall.h>
#include <unistd.h>

#include "processthreadsapi.h"

// Thread ids are the system's thread ids: unique across processes, so a cross-process
// object can record its owner.
DWORD WINAPI GetCurrentThreadId(void) {
    static thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

DWORD WINAPI GetCurrentProcessId(void) {
    return static_cast<DWORD>(getpid());
}

HANDLE WINAPI GetCurrentProcess(void) {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

HANDLE WINAPI GetCurrentThread(void) {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}
