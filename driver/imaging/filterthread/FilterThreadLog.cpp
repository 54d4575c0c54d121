// The driver-log lines of the additional filter thread.
#include "imaging/filterthread/FilterThreadLog.h"

#include "logs/DriverLog.h"

namespace tovex::filterthread {

namespace {

// Formats the thread's two kinds of log line under one shared source name, and raises the thread's
// errors as plain LONG codes.
constexpr const char* FilterThreadSource = "Thread";

}  // namespace

void ThrowThreadError(int line, LONG code) {
    // The line is written first, since nothing after the throw would run.
    DriverLogPrintf("%s(%d) : throw %d", FilterThreadSource, line, static_cast<int>(code));
    throw code;
}

void LogThreadDelete(int line, const char* name, const void* object) {
    DriverLogPrintf("%s(%d) : delete %s 0x%08x", FilterThreadSource, line, name,
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(object)));
}

}  // namespace tovex::filterthread
