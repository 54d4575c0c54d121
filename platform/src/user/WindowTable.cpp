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

WindowTable& WindowTable::Instance() {
    static auto* table = new WindowTable;
    return *table;
}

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

HWND WindowTable::NewHandle() {
    for (;;) {
        HWND handle = WindowHandleAllocator::Next();
        // A value still held here from an earlier runtime folder is skipped.
        if (handle == nullptr || !Exists(handle))
            return handle;
    }
}

void WindowTable::Insert(std::shared_ptr<WindowRecord> record) {
    std::lock_guard lock(lock_);
    const HWND handle = record->handle;
    if (record->parent != nullptr) {
        auto parent = windows_.find(reinterpret_cast<UINT_PTR>(record->parent));
        if (parent != windows_.end())
            parent->second->children.push_back(handle);
    } else if (!record->messageOnly) {
        topLevel_.push_back(handle);
    }
    windows_.emplace(reinterpret_cast<UINT_PTR>(handle), std::move(record));
}

std::shared_ptr<WindowRecord> WindowTable::Remove(HWND window) {
    std::lock_guard lock(lock_);
    auto it = windows_.find(reinterpret_cast<UINT_PTR>(window));
    if (it == windows_.end() || window == desktop_)
        return nullptr;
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
    return std::vector<HWND>(topLevel_.rbegin(), topLevel_.rend());
}

std::vector<HWND> WindowTable::Children(HWND window) const {
    std::lock_guard lock(lock_);
    auto it = windows_.find(reinterpret_cast<UINT_PTR>(window));
    return it != windows_.end() ? it->second->children : std::vector<HWND>{};
}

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
