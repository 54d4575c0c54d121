// The singleton of the virtual scanner object.
#include "commands/VirtualScanSingleton.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "model/CQorVSTarsin.h"
#include "trace/CQorTrace.h"

namespace qorvs {
namespace {

std::mutex& SingletonLock() {
    static std::mutex lock;
    return lock;
}

CQorVirtualScan* virtualScan = nullptr;  // guarded by SingletonLock()
bool ended = false;                      // guarded by SingletonLock(): the exit handler ran
bool endArranged = false;                // guarded by SingletonLock()

// The process's exit (or the library's unload): the object goes, and no other is made.
void EndObjectAtExit() {
    {
        std::lock_guard lock(SingletonLock());
        ended = true;
    }
    DestroyVirtualScanObject();
}

}  // namespace

CQorVirtualScan* GetVirtualScan() {
    std::lock_guard lock(SingletonLock());
    if (virtualScan == nullptr && !ended)
        virtualScan = new (std::nothrow) CQorVSTarsin;
    return virtualScan;
}

int DestroyVirtualScanObject() {
    CQorVirtualScan* doomed = nullptr;
    {
        std::lock_guard lock(SingletonLock());
        doomed = virtualScan;
    }
    if (doomed == nullptr)
        return 1;
    // Outside the lock: Terminate stops threads, which must not wait for it.
    if (!doomed->Terminate())
        return 0;
    {
        std::lock_guard lock(SingletonLock());
        if (virtualScan != doomed)
            return 1;  // another caller destroyed it meanwhile
        virtualScan = nullptr;
    }
    try {
        delete doomed;
    } catch (...) {
        CQorTrace::Get().WriteLine("DestroyVirtualScan() error. super catch!!");
    }
    return 1;
}

void EndAtProcessExit() {
    std::lock_guard lock(SingletonLock());
    if (endArranged)
        return;
    // A handler that cannot be registered leaves the end to the driver, as before.
    endArranged = std::atexit(&EndObjectAtExit) == 0;
}

void AllowVirtualScan() {
    std::lock_guard lock(SingletonLock());
    ended = false;
    endArranged = false;
}

}  // namespace qorvs
