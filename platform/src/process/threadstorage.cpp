// Thread-local storage slots: TlsAlloc hands out an index, and every thread keeps its own
// value in that slot. A freed slot reads as null in every thread when it is handed out again.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "winerror.h"

namespace {

// As many slots as Windows offers (64 plus 1024 more).
constexpr DWORD kSlotCount = 1088;

// A slot's generation changes whenever it is allocated or freed, so a value a thread stored
// under an earlier use of the index no longer counts.
struct SlotTable {
    std::mutex lock;
    std::array<std::atomic<bool>, kSlotCount> used{};
    std::array<std::atomic<std::uint64_t>, kSlotCount> generation{};
};

SlotTable& Slots() {
    static SlotTable* table = new SlotTable;  // outlives every thread's last use
    return *table;
}

struct StoredValue {
    std::uint64_t generation = 0;
    LPVOID value = nullptr;
};
// A thread's values. The library calls of a thread's end (DLL_THREAD_DETACH) may come after the
// thread's own storage objects are gone; then every slot reads null and a store is dropped.
thread_local bool threadValuesGone = false;
struct ThreadValues {
    std::vector<StoredValue> values;
    ~ThreadValues() { threadValuesGone = true; }
};
thread_local ThreadValues threadValueStore;

bool IsAllocated(DWORD index) {
    return index < kSlotCount && Slots().used[index].load();
}

}  // namespace

DWORD WINAPI TlsAlloc(void) {
    SlotTable& slots = Slots();
    std::lock_guard lock(slots.lock);
    for (DWORD index = 0; index < kSlotCount; ++index) {
        if (!slots.used[index].load()) {
            slots.generation[index].fetch_add(1);
            slots.used[index].store(true);
            return index;
        }
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

BOOL WINAPI TlsFree(DWORD dwTlsIndex) {
    SlotTable& slots = Slots();
    std::lock_guard lock(slots.lock);
    if (!IsAllocated(dwTlsIndex)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    slots.used[dwTlsIndex].store(false);
    slots.generation[dwTlsIndex].fetch_add(1);
    return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex) {
    if (!IsAllocated(dwTlsIndex)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A stored null and an error both return null; the last error tells them apart.
    SetLastError(ERROR_SUCCESS);
    if (threadValuesGone || dwTlsIndex >= threadValueStore.values.size())
        return nullptr;
    const StoredValue& stored = threadValueStore.values[dwTlsIndex];
    return stored.generation == Slots().generation[dwTlsIndex].load() ? stored.value : nullptr;
}

BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
    if (!IsAllocated(dwTlsIndex)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (threadValuesGone)
        return TRUE;
    std::vector<StoredValue>& values = threadValueStore.values;
    if (dwTlsIndex >= values.size())
        values.resize(kSlotCount);
    values[dwTlsIndex] = {Slots().generation[dwTlsIndex].load(), lpTlsValue};
    return TRUE;
}
