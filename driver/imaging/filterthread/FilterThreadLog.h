// The driver-log lines of the additional filter thread and its operations: "Thread(<line>) :
// throw <code>" before a thrown code and "Thread(<line>) : delete <name> 0x%08x" for an object it
// deletes, so that a page's way through the thread reads the same in every log.
#pragma once

#include <windows.h>

namespace tovex::filterthread {

// "Thread(<line>) : throw <code>", then throws the code.
[[noreturn]] void ThrowThreadError(int line, LONG code);
// "Thread(<line>) : delete <name> 0x%08x" with the object's address.
void LogThreadDelete(int line, const char* name, const void* object);

}  // namespace tovex::filterthread
