// The windows of this process by handle, with their parent and child links, and the desktop
// window that every top-level window sits on.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "user/WindowRecord.h"

namespace tovex::platform::user {

class WindowTable {
public:
    static WindowTable& Instance();

    HWND Desktop() const { return desktop_; }

    // A fresh handle value that no window of any process of the user has.
    HWND NewHandle();
    // Adds a window and links it to its parent.
    void Insert(std::shared_ptr<WindowRecord> record);
    // Drops a window and unlinks it from its parent; returns it (null if unknown).
    std::shared_ptr<WindowRecord> Remove(HWND window);

    // Runs `action` on the window's record under the table's lock; false when the window
    // does not exist here. The action must not call out of the window system.
    template <class Action>
    bool With(HWND window, Action&& action) {
        std::lock_guard lock(lock_);
        auto it = windows_.find(reinterpret_cast<UINT_PTR>(window));
        if (it == windows_.end())
            return false;
        action(*it->second);
        return true;
    }
    bool Exists(HWND window) const;

    // Snapshots for walking the tree while window procedures run.
    std::vector<HWND> TopLevelWindows() const;  // top of the z-order first
    // The window and its siblings, top of the z-order first (empty for an unknown window).
    std::vector<HWND> Siblings(HWND window) const;
    // Moves a window in the z-order of its siblings: to the top (HWND_TOP; among top-level
    // windows below the topmost ones), the bottom (HWND_BOTTOM, which ends topmost),
    // HWND_TOPMOST, HWND_NOTOPMOST, or just below `after`.
    void Restack(HWND window, HWND after);
    std::vector<HWND> Children(HWND window) const;
    std::vector<HWND> Descendants(HWND window) const;  // depth first, parents before children
    std::vector<HWND> OwnedWindows(HWND owner) const;
    std::vector<HWND> WindowsOfThread(DWORD threadId) const;

private:
    WindowTable();
    void AddDescendants(HWND window, std::vector<HWND>& list) const;
    bool IsTopmost(HWND window) const;
    std::vector<HWND>* SiblingList(HWND window);

    mutable std::mutex lock_;
    std::unordered_map<UINT_PTR, std::shared_ptr<WindowRecord>> windows_;
    std::vector<HWND> topLevel_;  // top of the z-order first
    HWND desktop_ = nullptr;
};

}  // namespace tovex::platform::user
