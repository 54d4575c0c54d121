// The controls' state by window handle, under one lock: any thread may create controls.
#include "controls/ControlState.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace tovex::platform::user {
namespace {

struct Entry {
    const void* kind = nullptr;
    std::shared_ptr<void> state;
};

struct Table {
    std::mutex lock;
    std::unordered_map<HWND, Entry> entries;
};

Table& States() {
    static Table* table = new Table;  // used by windows that may outlive static destruction
    return *table;
}

}  // namespace

void AttachControlState(HWND window, const void* kind, std::shared_ptr<void> state) {
    Table& table = States();
    std::lock_guard lock(table.lock);
    table.entries[window] = Entry{kind, std::move(state)};
}

std::shared_ptr<void> ControlStateOf(HWND window, const void* kind) {
    Table& table = States();
    std::lock_guard lock(table.lock);
    auto it = table.entries.find(window);
    if (it == table.entries.end() || it->second.kind != kind)
        return nullptr;
    return it->second.state;
}

void DetachControlState(HWND window) {
    std::shared_ptr<void> dropped;  // released outside the lock
    Table& table = States();
    std::lock_guard lock(table.lock);
    auto it = table.entries.find(window);
    if (it == table.entries.end())
        return;
    dropped = std::move(it->second.state);
    table.entries.erase(it);
}

}  // namespace tovex::platform::user
