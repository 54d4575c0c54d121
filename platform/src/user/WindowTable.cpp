// The table of this process's windows.
#include "user/WindowTable.h"

#include <algorithm>

#include "user/Screen.h"
#include "user/WindowHandleAllocator.h"

namespace tovex::platform::user {
namespace {

// One desktop for all processes, below every value the handle allocator hands out.
constexpr UINT_PTR kDesktopHandle = 0x00010010;

}  // namespace

// The table is allocated once and never deleted, so window calls made while static objects are
// being destroyed at exit still find it.
WindowTable& WindowTable::Instance() {
    static auto* table = new WindowTable;
    return *table;
}

// The desktop record goes straight into the map instead of through Insert, so lookups find it but
// it is in no z-order list. Its thread id stays 0.
WindowTable::WindowTable() {
    auto desktopClass = std::make_shared<WindowClass>();
    desktopClass->name = "#32769";
    desktopClass->procedure = DefWindowProcA;
    auto desktop = std::make_shared<WindowRecord>();
    desktop->handle = reinterpret_cast<HWND>(kDesktopHandle);
    desktop->windowClass = desktopClass;
    desktop->procedure = DefWindowProcA;
    desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    desktop->placement = RECT{0, 0, kScreenWidth, kScreenHeight};
    desktop_ = desktop->handle;
    windows_.emplace(kDesktopHandle, std::move(desktop));
}

// Exists takes the table's lock, so this must be called without holding it. A null from the
// allocator is passed on as failure. The value is not in the table until Insert.
HWND WindowTable::NewHandle() {
    for (;;) {
        HWND handle = WindowHandleAllocator::Next();
        // A value still held here from an earlier runtime folder is skipped.
        if (handle == nullptr || !Exists(handle))
            return handle;
    }
}

// Every record goes into the map, but a message-only window without a parent joins no z-order
// list. A parent that is not in the table leaves the window without siblings.
void WindowTable::Insert(std::shared_ptr<WindowRecord> record) {
    std::lock_guard lock(lock_);
    const HWND handle = record->handle;
    if (record->parent != nullptr) {
        auto parent = windows_.find(reinterpret_cast<UINT_PTR>(record->parent));
        if (parent != windows_.end())
            parent->second->children.push_back(handle);  // a new child goes to the bottom
    } else if (!record->messageOnly) {
        // A new top-level window goes to the top of its group: the topmost windows or the
        // others below them.
        const bool topmost = (record->exStyle & WS_EX_TOPMOST) != 0;
        // With topmost T1 and T2 above A and B, a new ordinary window lands between T2 and A, and
        // a new topmost one lands above T1.
        auto place = topmost ? topLevel_.begin()
                             : std::find_if(topLevel_.begin(), topLevel_.end(),
                                            [this](HWND other) { return !IsTopmost(other); });
        topLevel_.insert(place, handle);
    }
    windows_.emplace(reinterpret_cast<UINT_PTR>(handle), std::move(record));
}

// Takes no lock: the callers already hold it, and std::mutex cannot be locked twice by one thread.
// An unknown handle, such as HWND_TOP, counts as not topmost.
bool WindowTable::IsTopmost(HWND window) const {
    auto it = windows_.find(reinterpret_cast<UINT_PTR>(window));
    return it != windows_.end() && (it->second->exStyle & WS_EX_TOPMOST) != 0;
}

// The list that holds the window's z-order place: the parent's children or the top-level windows.
// The pointer leads into the table, so it may be used only while the caller holds the lock.
std::vector<HWND>* WindowTable::SiblingList(HWND window) {
    auto it = windows_.find(reinterpret_cast<UINT_PTR>(window));
    if (it == windows_.end() || window == desktop_ || it->second->messageOnly)
        return nullptr;
    if (it->second->parent == nullptr)
        return &topLevel_;
    auto parent = windows_.find(reinterpret_cast<UINT_PTR>(it->second->parent));
    return parent != windows_.end() ? &parent->second->children : nullptr;
}

std::vector<HWND> WindowTable::Siblings(HWND window) const {
    std::lock_guard lock(lock_);
    auto* list = const_cast<WindowTable*>(this)->SiblingList(window);
    return list != nullptr ? *list : std::vector<HWND>{};
}

// Takes the window out of its list, settles its topmost bit, then finds the new place. The bit
// must come first because the place depends on it.
void WindowTable::Restack(HWND window, HWND after) {
    std::lock_guard lock(lock_);
    std::vector<HWND>* list = SiblingList(window);
    if (list == nullptr || after == window)
        return;
    auto& record = *windows_.at(reinterpret_cast<UINT_PTR>(window));
    const bool topLevel = list == &topLevel_;
    const auto old = std::find(list->begin(), list->end(), window);
    // Kept as an index because the erase below invalidates iterators into the list.
    const auto oldIndex = old - list->begin();
    if (after == HWND_NOTOPMOST && !IsTopmost(window))
        return;  // already among the others
    list->erase(old);
    // Only top-level windows change group here. One placed below a specific window takes over that
    // window's topmost bit, while HWND_TOP leaves the bit as it is.
    if (topLevel) {
        if (after == HWND_TOPMOST)
            record.exStyle |= WS_EX_TOPMOST;
        else if (after == HWND_NOTOPMOST || after == HWND_BOTTOM)
            record.exStyle &= ~WS_EX_TOPMOST;
        else if (after != HWND_TOP)
            record.exStyle =
                (record.exStyle & ~WS_EX_TOPMOST) | (IsTopmost(after) ? WS_EX_TOPMOST : 0);
    }
    const bool topmost = topLevel && IsTopmost(window);
    auto place = list->end();
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        place = topmost ? list->begin()
                        : std::find_if(list->begin(), list->end(),
                                       [this](HWND other) { return !IsTopmost(other); });
    } else if (after != HWND_BOTTOM) {
        // The search runs after the erase: moving A below C in A, B, C, D searches B, C, D and
        // gives B, C, A, D.
        place = std::find(list->begin(), list->end(), after);
        if (place == list->end())
            place = list->begin() + oldIndex;  // not a sibling: the window stays
        else
            ++place;
    }
    list->insert(place, window);
}

// Removes this one window only. Its children stay in the table and in the returned record's list,
// so the caller has to deal with them.
std::shared_ptr<WindowRecord> WindowTable::Remove(HWND window) {
    std::lock_guard lock(lock_);
    auto it = windows_.find(reinterpret_cast<UINT_PTR>(window));
    if (it == windows_.end() || window == desktop_)
        return nullptr;
    // Moved out before the erase, which would otherwise drop the table's reference to the record
    // that is still needed below.
    auto record = std::move(it->second);
    windows_.erase(it);
    if (record->parent != nullptr) {
        auto parent = windows_.find(reinterpret_cast<UINT_PTR>(record->parent));
        if (parent != windows_.end())
            std::erase(parent->second->children, window);
    }
    std::erase(topLevel_, window);
    return record;
}

bool WindowTable::Exists(HWND window) const {
    std::lock_guard lock(lock_);
    return windows_.count(reinterpret_cast<UINT_PTR>(window)) != 0;
}

std::vector<HWND> WindowTable::TopLevelWindows() const {
    std::lock_guard lock(lock_);
    return topLevel_;
}

std::vector<HWND> WindowTable::Children(HWND window) const {
    std::lock_guard lock(lock_);
    auto it = windows_.find(reinterpret_cast<UINT_PTR>(window));
    return it != windows_.end() ? it->second->children : std::vector<HWND>{};
}

// The caller holds the lock through the whole recursion. If A has children B and C, and B has
// child D, the list becomes B, D, C.
void WindowTable::AddDescendants(HWND window, std::vector<HWND>& list) const {
    auto it = windows_.find(reinterpret_cast<UINT_PTR>(window));
    if (it == windows_.end())
        return;
    for (HWND child : it->second->children) {
        list.push_back(child);
        AddDescendants(child, list);
    }
}

std::vector<HWND> WindowTable::Descendants(HWND window) const {
    std::lock_guard lock(lock_);
    std::vector<HWND> list;
    AddDescendants(window, list);
    return list;
}

// Direct ownership only, in z-order. A null owner matches every top-level window that has no
// owner.
std::vector<HWND> WindowTable::OwnedWindows(HWND owner) const {
    std::lock_guard lock(lock_);
    std::vector<HWND> owned;
    for (HWND window : topLevel_) {
        auto it = windows_.find(reinterpret_cast<UINT_PTR>(window));
        if (it != windows_.end() && it->second->owner == owner)
            owned.push_back(window);
    }
    return owned;
}

// Includes child and message-only windows. The order is that of the hash map, so callers cannot
// rely on it.
std::vector<HWND> WindowTable::WindowsOfThread(DWORD threadId) const {
    std::lock_guard lock(lock_);
    std::vector<HWND> list;
    for (const auto& [value, record] : windows_) {
        if (record->threadId == threadId && record->handle != desktop_)
            list.push_back(record->handle);
    }
    return list;
}

}  // namespace tovex::platform::user
