// The user's top-level windows as other processes see them: one small file per window in
// the runtime folder, naming its class, title, process and thread. FindWindowA and
// PostMessageA look here for windows that are not in this process. An entry whose process
// has ended is removed by whoever comes across it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "windef.h"

namespace tovex::platform::user {

struct PublishedWindow {
    HWND handle = nullptr;
    DWORD processId = 0;
    DWORD threadId = 0;
    std::string className;
    std::string title;
};

class WindowDirectory {
public:
    // The folder of entries and receivers: "windows" in the runtime folder.
    static std::filesystem::path Folder();

    // Adds or updates this process's entry for a window.
    static void Publish(const PublishedWindow& window);
    static void Withdraw(HWND window);
    // The entry of a window of a live process, or nothing.
    static std::optional<PublishedWindow> Lookup(HWND window);
    // Every window of every live process, newest handle first.
    static std::vector<PublishedWindow> List();

    // The kernel's start time of a running process (not a zombie), which tells a live
    // process from a later one that got the same id.
    static std::optional<std::uint64_t> ProcessStartTime(DWORD processId);
};

}  // namespace tovex::platform::user
