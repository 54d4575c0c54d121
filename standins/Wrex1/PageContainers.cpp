// The container store.
#include "PageContainers.h"

#include <mutex>

namespace PageContainers {
namespace {

// Every refused call gives this one answer, so a caller can't tell an unknown handle from a bad
// argument.
constexpr LONG Failure = -1;

// One lock guards the map and the counter. Handles start at 1 and the counter only goes up, so 0
// is never handed out and a freed handle stays unknown instead of naming a newer container.
struct Store {
    std::mutex lock;
    std::map<LONG_PTR, PageContainer> containers;
    LONG_PTR nextHandle = 1;
};

Store& Containers() {
    static Store store;
    return store;
}

// Runs `change` on the container under the lock; Failure for an unknown handle.
template <typename Change>
LONG WithContainer(LONG_PTR handle, Change change) {
    // The lock is held while `change` runs and is not recursive, so `change` must not call back
    // into this namespace.
    Store& store = Containers();
    std::lock_guard<std::mutex> guard(store.lock);
    const auto found = store.containers.find(handle);
    if (found == store.containers.end()) {
        return Failure;
    }
    return change(found->second);
}

}  // namespace

LONG New(LONG_PTR* handle) {
    if (handle == nullptr) {
        return Failure;
    }
    Store& store = Containers();
    std::lock_guard<std::mutex> guard(store.lock);
    *handle = store.nextHandle++;
    store.containers.emplace(*handle, PageContainer());
    return 0;
}

LONG Free(LONG_PTR handle) {
    Store& store = Containers();
    std::lock_guard<std::mutex> guard(store.lock);
    return store.containers.erase(handle) == 1 ? 0 : Failure;
}

// A tag set twice keeps the later value. Tags can still be set after EndData, which closes only
// the data.
LONG SetTag(LONG_PTR handle, LONG tag, LONG_PTR value) {
    return WithContainer(handle, [&](PageContainer& container) -> LONG {
        container.tags[tag] = value;
        return 0;
    });
}

LONG GetTag(LONG_PTR handle, LONG tag, LONG_PTR* value) {
    return WithContainer(handle, [&](PageContainer& container) -> LONG {
        const auto found = container.tags.find(tag);
        // On failure `*value` keeps what the caller had in it.
        if (found == container.tags.end() || value == nullptr) {
            return Failure;
        }
        *value = found->second;
        return 0;
    });
}

LONG AddData(LONG_PTR handle, const void* data, LONG byteCount) {
    return WithContainer(handle, [&](PageContainer& container) -> LONG {
        // A null pointer is accepted with a count of 0, which appends nothing. After EndData even
        // an empty addition is refused.
        if (container.ended || byteCount < 0 || (data == nullptr && byteCount > 0)) {
            return Failure;
        }
        const auto* bytes = static_cast<const BYTE*>(data);
        container.data.insert(container.data.end(), bytes, bytes + byteCount);
        return 0;
    });
}

LONG EndData(LONG_PTR handle) {
    return WithContainer(handle, [](PageContainer& container) {
        container.ended = true;
        return 0;
    });
}

bool Snapshot(LONG_PTR handle, PageContainer& content) {
    // The copy is made under the lock, so the caller can go on using it while the container is
    // changed or freed. For an unknown handle `content` is left as it was.
    return WithContainer(handle, [&](PageContainer& container) -> LONG {
               content = container;
               return 0;
           }) == 0;
}

}  // namespace PageContainers
