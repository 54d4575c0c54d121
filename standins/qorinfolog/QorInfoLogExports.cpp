// Our stand-in of the maker's logging library, qorinfolog.dll: information handles per module,
// thread names per handle, the level query, and lines appended to a log file of its own and
// kept for tests. The dialog is headless: it is counted and answers IDOK. No exception leaves
// an entry.
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QorInfoLog.h"
#include "QorInfoLogTesting.h"
#include "base/TextCopy.h"
#include "tovex/export.h"

namespace {

// The highest level with a switch of its own. Levels index the switches directly, so the array has
// one more element, for level 0; raising this number without another `true` in the initialiser
// leaves the new level disabled.
constexpr DWORD kLevelCount = 5;
constexpr const char* kLogFileName = "qorinfolog.log";

// Thread names belong to the handle, so one thread can carry different names under two handles.
struct InfoHandle {
    std::string module;
    std::map<DWORD, std::string> threadNames;
};

// The one lock guards every other field. Each handle is keyed by its own address, which is also
// the value the caller gets.
struct LibraryState {
    std::mutex lock;
    std::map<const InfoHandle*, std::unique_ptr<InfoHandle>> handles;
    std::vector<QorInfoLogLine> lines;
    bool levelEnabled[kLevelCount + 1] = {true, true, true, true, true, true};
    int dialogs = 0;
};

// Built on the first call; C++ makes that initialisation safe when several threads arrive
// together.
LibraryState& State() {
    static LibraryState state;
    return state;
}

// The handle's record, when it is live; the caller holds the state's lock.
InfoHandle* Find(LibraryState& state, HQORINFO info) {
    // The caller's pointer is only compared with the keys, not followed, so null or a released
    // handle that is no longer a key gives null.
    auto it = state.handles.find(static_cast<const InfoHandle*>(info));
    return it != state.handles.end() ? it->second.get() : nullptr;
}

std::string ModuleFileName(HMODULE module) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    // A length equal to the buffer's size means the path was cut, so it is treated like a failure.
    // A null module is no failure: Windows then gives the path of the process's executable.
    if (length == 0 || length >= sizeof path)
        return "unknown";
    const std::string text(path, length);
    const auto separator = text.find_last_of('\\');
    return separator == std::string::npos ? text : text.substr(separator + 1);
}

std::string LogPath() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder)
        return {};
    // GetTempPathA ends its path with a backslash, so the file name follows directly.
    return std::string(folder, length) + kLogFileName;
}

DWORD LevelOf(DWORD level) {
    // Takes off the query bit: 0x40000003 becomes 3.
    return level & ~kQorInfoLevelQuery;
}

// Called with the state's lock held; it must not take the lock itself, as std::mutex is not
// recursive.
bool LevelEnabled(LibraryState& state, DWORD level) {
    const DWORD plain = LevelOf(level);
    // The comparison also keeps the index inside the array; levels above 5 have no switch and
    // count as enabled.
    return plain <= kLevelCount ? state.levelEnabled[plain] : true;
}

// One line at the end of the log file: time, module, thread, level, text.
void AppendToFile(const QorInfoLogLine& line) {
    const std::string path = LogPath();
    if (path.empty())
        return;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be opened is passed over in silence; the line is still kept in memory and
    // the caller still gets TRUE.
    if (file == INVALID_HANDLE_VALUE)
        return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u/%02u/%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    const std::string text = std::string(stamp) + " [" + line.module + "] [" + line.thread + "] L" +
                             std::to_string(line.level) + " " + line.text + "\r\n";
    // OPEN_ALWAYS leaves an existing file's position at its start, so without this step the new
    // line would overwrite the oldest ones.
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Without a buffer the result is the size needed, terminator included; with one it is the text's
// length without it. For "worker" that is 7, then 6.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0)
        return static_cast<DWORD>(text.size() + 1);
    tovex::base::CopyText(buffer, size, text);
    return static_cast<DWORD>(text.size());
}

// Holds no data of its own: every call works on the shared state under its lock, and Lines returns
// a copy that later writes do not change.
class LogTesting final : public QorInfoLogTesting {
public:
    std::vector<QorInfoLogLine> Lines() override {
        std::lock_guard guard(State().lock);
        return State().lines;
    }
    void Clear() override {
        std::lock_guard guard(State().lock);
        // Drops only the kept lines; the log file, handles, level switches and dialog count stay.
        State().lines.clear();
    }
    void SetLevelEnabled(DWORD level, bool enabled) override {
        std::lock_guard guard(State().lock);
        // Levels above 5 are ignored, which protects the array's bounds.
        if (level <= kLevelCount)
            State().levelEnabled[level] = enabled;
    }
    int LiveHandles() override {
        std::lock_guard guard(State().lock);
        return static_cast<int>(State().handles.size());
    }
    int DialogsShown() override {
        std::lock_guard guard(State().lock);
        return State().dialogs;
    }
};

}  // namespace

extern "C" {

TOVEX_EXPORT HQORINFO WINAPI QorInfoCreateInfoHandle(HMODULE module) try {
    try {
        auto handle = std::make_unique<InfoHandle>();
        handle->module = ModuleFileName(module);
        LibraryState& state = State();
        std::lock_guard guard(state.lock);
        // The address is taken before the move, which leaves `handle` empty.
        InfoHandle* key = handle.get();
        state.handles.emplace(key, std::move(handle));
        return key;
    } catch (...) {
        return nullptr;
    }
}
TOVEX_EXPORT_FAILS(static_cast<HQORINFO>(nullptr))

TOVEX_EXPORT BOOL WINAPI QorInfoReleaseInfoHandle(HQORINFO info) try {
    LibraryState& state = State();
    std::lock_guard guard(state.lock);
    // Erasing destroys the record with its thread names; releasing the same handle again finds
    // nothing and gives FALSE.
    return state.handles.erase(static_cast<const InfoHandle*>(info)) != 0 ? TRUE : FALSE;
}
TOVEX_EXPORT_FAILS(FALSE)

TOVEX_EXPORT BOOL WINAPI QorInfoSetThreadNameA(HQORINFO info, LPCSTR name, DWORD threadId) try {
    try {
        LibraryState& state = State();
        std::lock_guard guard(state.lock);
        InfoHandle* handle = Find(state, info);
        if (handle == nullptr || name == nullptr)
            return FALSE;
        // Thread id 0 stands for the caller, and a second name for the same thread replaces the
        // first.
        handle->threadNames[threadId != 0 ? threadId : GetCurrentThreadId()] = name;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}
TOVEX_EXPORT_FAILS(FALSE)

TOVEX_EXPORT DWORD WINAPI QorInfoGetThreadNameA(HQORINFO info, DWORD threadId, LPSTR buffer,
                                                DWORD size) try {
    try {
        LibraryState& state = State();
        std::lock_guard guard(state.lock);
        InfoHandle* handle = Find(state, info);
        if (handle == nullptr)
            return 0;
        auto it = handle->threadNames.find(threadId != 0 ? threadId : GetCurrentThreadId());
        // 0 means an unknown handle or an unnamed thread, but also an empty name copied to a
        // buffer.
        return it != handle->threadNames.end() ? CopyOut(it->second, buffer, size) : 0;
    } catch (...) {
        return 0;
    }
}
TOVEX_EXPORT_FAILS(0u)

TOVEX_EXPORT BOOL WINAPI QorInfoRemoveThreadName(HQORINFO info, DWORD threadId) try {
    LibraryState& state = State();
    std::lock_guard guard(state.lock);
    InfoHandle* handle = Find(state, info);
    if (handle == nullptr)
        return FALSE;
    return handle->threadNames.erase(threadId != 0 ? threadId : GetCurrentThreadId()) != 0 ? TRUE
                                                                                           : FALSE;
}
TOVEX_EXPORT_FAILS(FALSE)

TOVEX_EXPORT BOOL WINAPI QorInfoRegisterModuleA(HQORINFO info, LPCSTR moduleName) try {
    try {
        LibraryState& state = State();
        std::lock_guard guard(state.lock);
        InfoHandle* handle = Find(state, info);
        if (handle == nullptr || moduleName == nullptr)
            return FALSE;
        // Affects later lines only, because each line already written holds its own copy of the
        // module's name.
        handle->module = moduleName;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}
TOVEX_EXPORT_FAILS(FALSE)

// With no text and bit 30 on the level: whether the level is enabled. Otherwise writes the
// line when its level is enabled.
TOVEX_EXPORT BOOL WINAPI QorInfoWriteLogA(HQORINFO info, LPCSTR text, DWORD level) try {
    try {
        LibraryState& state = State();
        // Declared outside the locked block because the file is written from it after the lock is
        // released.
        QorInfoLogLine line;
        {
            std::lock_guard guard(state.lock);
            InfoHandle* handle = Find(state, info);
            if (handle == nullptr)
                return FALSE;
            // A null text without the query bit is refused. The handle has to be live even for a
            // query, as it was checked first.
            if (text == nullptr)
                return (level & kQorInfoLevelQuery) != 0 && LevelEnabled(state, level);
            if (!LevelEnabled(state, level))
                return FALSE;
            const DWORD thread = GetCurrentThreadId();
            auto name = handle->threadNames.find(thread);
            // A query bit sent together with a text does not stop the write; it is only stripped
            // from the stored level.
            line = {handle->module,
                    name != handle->threadNames.end() ? name->second : std::to_string(thread),
                    LevelOf(level), text};
            state.lines.push_back(line);
        }
        AppendToFile(line);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}
TOVEX_EXPORT_FAILS(FALSE)

TOVEX_EXPORT DWORD WINAPI QorInfoGetLogPathA(HQORINFO, LPSTR buffer, DWORD size) try {
    try {
        const std::string path = LogPath();
        // The handle is not looked at: all handles share one log file.
        return path.empty() ? 0 : CopyOut(path, buffer, size);
    } catch (...) {
        return 0;
    }
}
TOVEX_EXPORT_FAILS(0u)

// Headless: there is no one to show the settings to; the request is counted.
TOVEX_EXPORT int WINAPI QorInfoShowDialog(HWND, HQORINFO) {
    LibraryState& state = State();
    std::lock_guard guard(state.lock);
    // Counted whatever the handle is, even null.
    ++state.dialogs;
    return IDOK;
}

// The object belongs to the library; callers borrow the pointer and cannot delete it through the
// interface, whose destructor is protected.
TOVEX_EXPORT QorInfoLogTesting* QorInfoLogTestingInterface() {
    static LogTesting testing;
    return &testing;
}

}  // extern "C"
