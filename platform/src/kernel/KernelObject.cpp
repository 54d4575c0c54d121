// The handle table and the shared wait mechanism.
#include "kernel/KernelObject.h"

#include <algorithm>
#include <unordered_map>

#include "errhandlingapi.h"
#include "handleapi.h"
#include "tovex/clock.h"
#include "processthreadsapi.h"
#include "winerror.h"

namespace tovex::platform {

// One waiting thread. It sleeps on its own condition variable; objects and the clock wake it.
struct WaitBlock {
    std::condition_variable wake;
};

namespace {

std::vector<WaitBlock*>& ActiveWaits() {
    static std::vector<WaitBlock*> waits;
    return waits;
}

void Erase(std::vector<WaitBlock*>& list, WaitBlock* block) {
    list.erase(std::remove(list.begin(), list.end(), block), list.end());
}

struct HandleTable {
    std::mutex lock;
    std::unordered_map<UINT_PTR, std::shared_ptr<KernelObject>> objects;
    std::unordered_map<UINT_PTR, std::function<std::shared_ptr<KernelObject>()>> pseudo;
    // Handle values step by 4 as on Windows and are never handed out twice.
    UINT_PTR next = 0x1000;
};

HandleTable& Handles() {
    static HandleTable* table = new HandleTable;  // outlives every static destructor
    return *table;
}

constexpr auto kPollInterval = std::chrono::milliseconds(1);

}  // namespace

std::mutex& KernelLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

void KernelObject::WakeWaiters() {
    for (WaitBlock* block : waiters_)
        block->wake.notify_one();
}

void WakeAllWaiters() {
    std::lock_guard lock(KernelLock());
    for (WaitBlock* block : ActiveWaits())
        block->wake.notify_one();
}

DWORD WaitForObjects(std::span<KernelObject* const> objects, bool waitAll, DWORD timeoutMs) {
    const DWORD self = GetCurrentThreadId();
    const bool forever = timeoutMs == INFINITE;
    const std::uint64_t deadline = forever ? 0 : Clock::NowMs() + timeoutMs;
    const bool poll = std::any_of(objects.begin(), objects.end(),
                                  [](KernelObject* o) { return o->NeedsPolling(); });

    std::unique_lock lock(KernelLock());
    WaitBlock block;
    bool registered = false;
    auto unregister = [&] {
        if (!registered)
            return;
        for (KernelObject* object : objects)
            Erase(object->waiters_, &block);
        Erase(ActiveWaits(), &block);
        registered = false;
    };

    for (;;) {
        if (!waitAll) {
            for (size_t i = 0; i < objects.size(); ++i) {
                if (objects[i]->IsSignaledFor(self)) {
                    const bool abandoned = objects[i]->Satisfy(self);
                    unregister();
                    return static_cast<DWORD>(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
                }
            }
        } else if (!objects.empty() &&
                   std::all_of(objects.begin(), objects.end(),
                               [self](KernelObject* o) { return o->IsSignaledFor(self); })) {
            DWORD result = WAIT_OBJECT_0;
            for (size_t i = 0; i < objects.size(); ++i) {
                if (objects[i]->Satisfy(self) && result == WAIT_OBJECT_0)
                    result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
            }
            unregister();
            return result;
        }

        if (!forever && Clock::NowMs() >= deadline) {
            unregister();
            return WAIT_TIMEOUT;
        }
        if (!registered) {
            for (KernelObject* object : objects)
                object->waiters_.push_back(&block);
            ActiveWaits().push_back(&block);
            registered = true;
        }

        if (forever && !poll) {
            block.wake.wait(lock);
            continue;
        }
        auto until = std::chrono::steady_clock::time_point::max();
        if (!forever)
            until = Clock::RealInstant(deadline);
        if (poll)
            until = std::min(until, std::chrono::steady_clock::now() + kPollInterval);
        block.wake.wait_until(lock, until);
    }
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& table = Handles();
    std::lock_guard lock(table.lock);
    const UINT_PTR value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    HandleTable& table = Handles();
    std::function<std::shared_ptr<KernelObject>()> resolve;
    {
        std::lock_guard lock(table.lock);
        const auto value = reinterpret_cast<UINT_PTR>(handle);
        if (auto it = table.objects.find(value); it != table.objects.end())
            return it->second;
        auto pseudo = table.pseudo.find(value);
        if (pseudo == table.pseudo.end())
            return nullptr;
        resolve = pseudo->second;
    }
    return resolve();
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
    HandleTable& table = Handles();
    std::lock_guard lock(table.lock);
    auto it = table.objects.find(reinterpret_cast<UINT_PTR>(handle));
    if (it == table.objects.end())
        return nullptr;
    auto object = std::move(it->second);
    table.objects.erase(it);
    return object;
}

void RegisterPseudoHandle(HANDLE pseudo, std::function<std::shared_ptr<KernelObject>()> resolve) {
    HandleTable& table = Handles();
    std::lock_guard lock(table.lock);
    table.pseudo[reinterpret_cast<UINT_PTR>(pseudo)] = std::move(resolve);
}

}  // namespace tovex::platform

using namespace tovex::platform;

BOOL WINAPI CloseHandle(HANDLE hObject) {
    // The object itself goes when its last user lets go, outside the table's lock.
    std::shared_ptr<KernelObject> object = RemoveHandle(hObject);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                            HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle,
                            DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/, DWORD dwOptions) {
    // Handles are duplicated within this process only.
    const HANDLE self = GetCurrentProcess();
    auto isSelf = [self](HANDLE process) {
        if (process == self)
            return true;
        auto object = LookupHandle(process);
        return object && object == LookupHandle(self);
    };
    if (!isSelf(hSourceProcessHandle) || !isSelf(hTargetProcessHandle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = LookupHandle(hSourceHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpTargetHandle != nullptr)
        *lpTargetHandle = InsertHandle(object);
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        RemoveHandle(hSourceHandle);
    return TRUE;
}
