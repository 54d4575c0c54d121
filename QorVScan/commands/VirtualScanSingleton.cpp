// The singleton of the virtual scanner object.
#include "commands/VirtualScanSingleton.h"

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

}  // namespace

CQorVirtualScan* GetVirtualScan() {
    std::lock_guard lock(SingletonLock());
    if (virtualScan == nullptr)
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

}  // namespace qorvs
