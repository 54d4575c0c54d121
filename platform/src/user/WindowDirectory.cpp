// Entries are written to a temporary file and renamed into place, so a reader never sees a
// half-written one. Texts are stored as hexadecimal so that any title fits on its line.
#include "user/WindowDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "kernel/HexText.h"
#include "processthreadsapi.h"
#include "tovex/root.h"

namespace tovex::platform::user {
namespace {

// Makes windows known to other processes through one small text file per window in a shared
// folder. Publish writes the file and remembers where, Withdraw deletes it from that place, and
// Lookup and List read the files back. Each entry carries its process's id and start time, because
// an id alone may be reused; readers use the pair to recognise entries of dead processes and
// delete them as they go. The map of published files is shared between threads and guarded by
// PublishedLock.
constexpr const char* kEntrySuffix = ".window";

// The low 32 bits of the handle as eight hexadecimal digits: 0x1A2B gives "00001a2b.window".
std::string EntryName(HWND window) {
    char name[32];
    std::snprintf(name, sizeof(name), "%08x%s",
                  static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)), kEntrySuffix);
    return name;
}

struct Entry {
    PublishedWindow window;
    std::uint64_t startTime = 0;
};

// Reads pairs of key and value in any order and skips unknown keys. A malformed number throws,
// which ReadEntry turns into an absent entry.
std::optional<Entry> ParseEntry(std::istream& in) {
    Entry entry;
    std::string key;
    std::string value;
    unsigned long long handle = 0;
    bool complete = false;
    // Each key needs a value without blanks, or the pairs would shift; that is why an empty text
    // is written as "-".
    while (in >> key >> value) {
        if (key == "handle")
            handle = std::stoull(value, nullptr, 16);
        else if (key == "process")
            entry.window.processId = static_cast<DWORD>(std::stoul(value));
        else if (key == "thread")
            entry.window.threadId = static_cast<DWORD>(std::stoul(value));
        else if (key == "started")
            entry.startTime = std::stoull(value);
        else if (key == "class")
            entry.window.className = HexText::Decode(value == "-" ? "" : value).value_or("");
        else if (key == "title")
            entry.window.title = HexText::Decode(value == "-" ? "" : value).value_or("");
        else if (key == "end")
            complete = true;
    }
    // The "end" pair is written last, so its absence shows a file that was cut short.
    if (!complete || handle == 0)
        return std::nullopt;
    entry.window.handle = reinterpret_cast<HWND>(static_cast<UINT_PTR>(handle));
    return entry;
}

// An entry that is unreadable or was damaged counts as absent.
std::optional<Entry> ReadEntry(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    try {
        return ParseEntry(in);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A process that got the same id later has another start time, so it does not pass for the
// publisher.
bool Alive(const Entry& entry) {
    auto started = WindowDirectory::ProcessStartTime(entry.window.processId);
    return started && *started == entry.startTime;
}

// Removes what a dead process left behind: its entry and its message receiver.
void RemoveStale(const std::filesystem::path& file, const Entry& entry) {
    // Errors are ignored: another process may have removed the same files first.
    std::error_code error;
    std::filesystem::remove(file, error);
    std::filesystem::remove(
        file.parent_path() / (std::to_string(entry.window.processId) + ".socket"), error);
}

// The folder each of our windows was published in, so that it is withdrawn from there even
// when the runtime folder changed since.
std::mutex& PublishedLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::map<UINT_PTR, std::filesystem::path>& PublishedFiles() {
    static auto* files = new std::map<UINT_PTR, std::filesystem::path>;
    return *files;
}

}  // namespace

std::filesystem::path WindowDirectory::Folder() {
    const auto folder = RuntimeFolder() / "windows";
    std::error_code error;
    // True only when this call created the folder, so the mode of an existing one is left alone.
    if (std::filesystem::create_directory(folder, error))
        ::chmod(folder.c_str(), 0700);
    return folder;
}

std::optional<std::uint64_t> WindowDirectory::ProcessStartTime(DWORD processId) {
    std::ifstream in("/proc/" + std::to_string(processId) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat))
        return std::nullopt;
    // The command name may hold blanks and parentheses; the fields follow the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // The rest begins with field 3, the state.
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    fields >> state;
    // A zombie still has its /proc entry but has ended, so it counts as gone.
    if (state == "Z" || state == "X")
        return std::nullopt;
    std::string field;
    // Skips fields 4 to 21, so the next one read is field 22, the start time.
    for (int index = 4; index < 22 && fields >> field; ++index) {
    }
    std::uint64_t startTime = 0;
    if (!(fields >> startTime))
        return std::nullopt;
    return startTime;
}

void WindowDirectory::Publish(const PublishedWindow& window) {
    try {
        const auto folder = Folder();
        const auto file = folder / EntryName(window.handle);
        // The thread id keeps two threads that publish the same window off each other's temporary
        // file. The name ends in ".tmp" and that number, so List passes over it.
        const auto temporary =
            folder / (EntryName(window.handle) + ".tmp" + std::to_string(GetCurrentThreadId()));
        {
            std::ofstream out(temporary, std::ios::trunc);
            // Only the handle is hexadecimal; ParseEntry reads the other numbers as decimal, hence
            // the switch back.
            out << "handle " << std::hex << reinterpret_cast<UINT_PTR>(window.handle) << std::dec
                << "\nprocess " << window.processId << "\nthread " << window.threadId
                << "\nstarted " << ProcessStartTime(window.processId).value_or(0) << "\nclass "
                << (window.className.empty() ? "-" : HexText::Encode(window.className))
                << "\ntitle " << (window.title.empty() ? "-" : HexText::Encode(window.title))
                << "\nend 1\n";
            // If writing failed, the function returns before the rename and an earlier entry stays
            // as it was.
            if (!out.flush())
                return;
        }
        // The stream is closed by now, and a rename within one folder replaces an older entry in
        // one step.
        std::filesystem::rename(temporary, file);
        std::lock_guard lock(PublishedLock());
        PublishedFiles()[reinterpret_cast<UINT_PTR>(window.handle)] = file;
    } catch (const std::exception&) {
        // Without a usable runtime folder the window stays private to this process.
    }
}

// Does nothing for a window that was not published here. The map entry is taken out under the lock
// and the file deleted after it is released.
void WindowDirectory::Withdraw(HWND window) {
    std::filesystem::path file;
    {
        std::lock_guard lock(PublishedLock());
        auto it = PublishedFiles().find(reinterpret_cast<UINT_PTR>(window));
        if (it == PublishedFiles().end())
            return;
        file = std::move(it->second);
        PublishedFiles().erase(it);
    }
    std::error_code error;
    std::filesystem::remove(file, error);
}

std::optional<PublishedWindow> WindowDirectory::Lookup(HWND window) {
    try {
        const auto file = Folder() / EntryName(window);
        auto entry = ReadEntry(file);
        // File names hold only 32 bits of the handle, so the full handle in the entry must match
        // as well.
        if (!entry || entry->window.handle != window)
            return std::nullopt;
        if (!Alive(*entry)) {
            RemoveStale(file, *entry);
            return std::nullopt;
        }
        return entry->window;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<PublishedWindow> WindowDirectory::List() {
    std::vector<PublishedWindow> windows;
    try {
        for (const auto& item : std::filesystem::directory_iterator(Folder())) {
            // Skips the message sockets and temporary files that share the folder.
            if (item.path().extension() != kEntrySuffix)
                continue;
            auto entry = ReadEntry(item.path());
            if (!entry)
                continue;
            if (!Alive(*entry)) {
                RemoveStale(item.path(), *entry);
                continue;
            }
            windows.push_back(entry->window);
        }
    } catch (const std::exception&) {
        // An unreadable folder lists what was read so far.
    }
    // Directory order is arbitrary; sorting by descending handle gives a stable result.
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
        return reinterpret_cast<UINT_PTR>(a.handle) > reinterpret_cast<UINT_PTR>(b.handle);
    });
    return windows;
}

}  // namespace tovex::platform::user
