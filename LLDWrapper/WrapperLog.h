// The wrapper's log, written through the logging library when it was bound and gave an
// information handle; without one nothing is written. Each line's kind (1 information, 2
// error, 3 warning) becomes a level, which is asked of the library first. Lines are formatted
// and written one at a time, and the caller's last error survives.
#pragma once

#include "CInfoLogDll.h"

namespace lldwrapper {

enum class LogKind { Information = 1, Error = 2, Warning = 3 };

class WrapperLog {
public:
    // The bound library and its handle; null for no log.
    void Start(const InfoLogEntries* entries, HQORINFO handle);
    void Stop();

    void Write(LogKind kind, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The level a kind of line is written with.
    static DWORD LevelOf(int kind);

private:
    const InfoLogEntries* entries_ = nullptr;
    HQORINFO handle_ = nullptr;
    CRITICAL_SECTION lock_;
    bool lockMade_ = false;
};

}  // namespace lldwrapper
