// The handle table.
#include "kernel/KernelObject.h"

#include <shared_mutex>
#include <unordered_map>

#include "errhandlingapi.h"
#include "handleapi.h"
#include "processthreadsapi.h"
#include "tovex/handles_testing.h"
#include "winerror.h"

namespace tovex::platform {

namespace {

// Looked up on every wait, set and reset, by many threads at once: lookups share the lock.
struct HandleTable {
    std::shared_mutex lock;
    std::unordered_map<UINT_PTR, std::shared_ptr<KernelObject>> objects;
    // Kept apart from `objects`, so RemoveHandle cannot take a pseudo handle out and
    // OpenHandleCount does not count it.
    std::unordered_map<UINT_PTR, std::function<std::shared_ptr<KernelObject>()>> pseudo;
    // Handle values step by 4 as on Windows and are never handed out twice.
    UINT_PTR next = 0x1000;
};

HandleTable& Handles() {
    static HandleTable* table = new HandleTable;  // outlives every static destructor
    return *table;
}

}  // namespace

std::mutex& KernelLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& table = Handles();
    std::lock_guard lock(table.lock);
    const UINT_PTR value = table.next;
    // Advanced under the exclusive lock, so two threads cannot get one value: the first handle is
    // 0x1000, the next 0x1004.
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    HandleTable& table = Handles();
    // The resolver is copied out under the lock and called after it is let go. One that adds a
    // handle would otherwise deadlock on the table, and the copy stays valid if the registration
    // is replaced meanwhile.
    std::function<std::shared_ptr<KernelObject>()> resolve;
    {
        std::shared_lock lock(table.lock);
        const auto value = reinterpret_cast<UINT_PTR>(handle);
        // Real handles are tried before pseudo ones. The shared_ptr is copied while the lock is
        // held, so the object survives another thread closing the handle right after.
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
    // Moved out before the erase, so that a last reference is not dropped under the exclusive
    // lock, where a destructor that uses the table would deadlock.
    auto object = std::move(it->second);
    table.objects.erase(it);
    return object;
}

std::size_t OpenHandleCount() {
    HandleTable& table = Handles();
    std::shared_lock lock(table.lock);
    // Counts handles, not objects: an object with a duplicated handle counts twice.
    return table.objects.size();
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
    // A second close of the same handle also ends here, since its value is never given to another
    // object.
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
    // Accepts the pseudo handle itself or a real handle that resolves to the same process object.
    // The null test keeps two handles that both resolve to nothing from passing as equal.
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
    // The new handle shares the same object, so its state is common to both. With a null target no
    // handle is made, but the close option below still applies.
    if (lpTargetHandle != nullptr)
        *lpTargetHandle = InsertHandle(object);
    // `object` still holds a reference here, so the object outlives the removal even when no new
    // handle was made.
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        RemoveHandle(hSourceHandle);
    return TRUE;
}
