// Services the class library needs that the Windows stand-in does not offer (yet).
#include "PlatformServiceAdapters.h"

#include <cstdio>

void WriteDebuggerOutput(LPCSTR text) {
    if (text != nullptr) {
        std::fputs(text, stderr);
    }
}

bool IsAnsiLeadByte(BYTE /*byte*/) {
    return false;
}

BOOL LockFileRange(HANDLE /*file*/, DWORD /*offset*/, DWORD /*count*/) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL UnlockFileRange(HANDLE /*file*/, DWORD /*offset*/, DWORD /*count*/) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}
