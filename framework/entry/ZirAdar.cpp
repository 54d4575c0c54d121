// The entry point: opens and closes driver instances and hands every other message to the
// instance's message handler. A handle that is not one of the open instances is refused
// without being touched.
#include "ZirAdar.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "driverbase/DriverFactory.h"
#include "driverbase/ErrorReporting.h"
#include "runtime/UnexpectedException.h"
#include "IsisHandleBlock.h"
#include "runtime/IsisRuntime.h"
#include "driverbase/SDKDriverBaseC.h"
#include "debuglog/SDKDebugLogC.h"

namespace {

// The handle blocks of the open instances.
class OpenInstances {
public:
    void Add(IsisHandleBlock* block) {
        std::lock_guard<std::mutex> guard(lock_);
        blocks_.insert(block);
    }
    void Remove(IsisHandleBlock* block) {
        std::lock_guard<std::mutex> guard(lock_);
        blocks_.erase(block);
    }
    bool Contains(PIXHANDLE handle) {
        std::lock_guard<std::mutex> guard(lock_);
        return blocks_.count(static_cast<IsisHandleBlock*>(handle)) != 0;
    }

private:
    std::mutex lock_;
    std::set<IsisHandleBlock*> blocks_;
};

OpenInstances& Instances() {
    static OpenInstances instances;
    return instances;
}

void FreeBlock(IsisHandleBlock* block) {
    HGLOBAL memory = block->memory;
    GlobalUnlock(memory);
    GlobalFree(memory);
}

// The driver from the factory; a failure is an ISIS code (PIX_ERR_NOMEM when memory ran out).
SDKDriverBaseC* CreateDriver(LONG& failure) {
    try {
        return CreateDriverObject();
    } catch (LONG code) {
        failure = code;
    } catch (...) {
        failure = SDKAnswerCurrentException("CreateDriverObject");
    }
    return nullptr;
}

LONG OpenInstance(LONG_PTR parameter1, LONG_PTR parameter2) {
    if (!IsisRuntime::Open()) {
        return PIX_ERR_UNKNOWN;
    }
    SDKInstallOutOfMemoryHandler();
    HGLOBAL memory =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, sizeof(IsisHandleBlock));
    auto* block = memory != nullptr ? static_cast<IsisHandleBlock*>(GlobalLock(memory)) : nullptr;
    if (block == nullptr) {
        if (memory != nullptr) {
            GlobalFree(memory);
        }
        IsisRuntime::Close();
        return PIX_ERR_NOMEM;
    }
    std::memset(static_cast<void*>(block), 0, sizeof(IsisHandleBlock));
    block->size = sizeof(IsisHandleBlock);
    block->memory = memory;
    block->self = block;
    auto* opener = reinterpret_cast<IsisModuleLink*>(parameter2);
    if (opener != nullptr) {
        block->chainEntry = opener->messageFunction;
        block->openerWord1 = opener->reserved1;
        block->openerWord3 = opener->reserved3;
    }
    LONG failure = PIX_ERR_NOMEM;
    SDKDriverBaseC* driver = CreateDriver(failure);
    if (driver == nullptr) {
        FreeBlock(block);
        IsisRuntime::Close();
        return failure;
    }
    block->driver = driver;
    driver->SetHandleBlock(block);
    Instances().Add(block);
    // The opener holds the handle only once the instance exists.
    if (opener != nullptr) {
        opener->moduleHandle = block;
    }
    return driver->HandleMessage(block, PIX_DRV_NDRIVER, parameter1, parameter2);
}

LONG CloseInstance(IsisHandleBlock* block, LONG_PTR parameter1, LONG_PTR parameter2) {
    SDKDebugPrintDefault("beginning of edriver, count = %d",
                         static_cast<int>(GlobalFlags(block->memory) & 0xFFu));
    SDKDriverBaseC* driver = block->driver;
    if (driver != nullptr) {
        driver->HandleMessage(block, PIX_DRV_EDRIVER, parameter1, parameter2);
        if (driver->OutlivedByScanThreads()) {
            // A scan thread that did not end still uses the driver, its handle block and the
            // run-time module: they stay as they are, only the handle is no longer open.
            SDKDebugPrintDefault("edriver: a scan thread has not ended; the driver is kept");
            Instances().Remove(block);
            return PIX_ERR_SOFTWARE;
        }
        delete driver;
        block->driver = nullptr;
    }
    Instances().Remove(block);
    FreeBlock(block);
    IsisRuntime::Close();
    return 0;
}

LONG RouteMessage(IsisHandleBlock* block, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    SDKDriverBaseC* driver = block->driver;
    if (driver == nullptr) {
        return 0;
    }
    const LONG result = driver->HandleMessage(block, message, parameter1, parameter2);
    if (driver->TakeDeferredUnlock()) {
        try {
            driver->UnlockDevice();
        } catch (...) {
            // The start message's lock is given back whatever the device part says.
        }
    }
    return result;
}

}  // namespace

namespace {

LONG Route(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    const WORD number = LOWORD(message);
    if (number == PIX_DRV_NDRIVER) {
        return OpenInstance(parameter1, parameter2);
    }
    if (handle == nullptr) {
        return 0;
    }
    if (!Instances().Contains(handle)) {
        return PIX_ERR_PARAM;
    }
    auto* block = static_cast<IsisHandleBlock*>(handle);
    if (number == PIX_DRV_EDRIVER) {
        return CloseInstance(block, parameter1, parameter2);
    }
    return RouteMessage(block, message, parameter1, parameter2);
}

}  // namespace

// Nothing but a result leaves the entry point: what the message handler did not answer (the
// open's and close's own steps, the factory, the device unlock after the start) is answered
// here.
LONG ZirAdar(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) noexcept {
    try {
        return Route(handle, message, parameter1, parameter2);
    } catch (...) {
        return SDKAnswerCurrentException("ZirAdar");
    }
}
