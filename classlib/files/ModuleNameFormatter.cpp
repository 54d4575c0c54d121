// The module-name formatter.
#include "files/ModuleNameFormatter.h"

#include <cstring>
#include <mutex>
#include <string>

#include "helpers/TextHelpers.h"
#include "windows.h"

namespace {

// Builds texts around a module's bare file name, from a handle and a format kept in one shared
// state that a mutex guards. The setters may be called in either order, and a later call replaces
// the earlier value. The readers copy what they need under the lock and work on that copy, so the
// format is joined with a freshly read title before a bounded copy goes to the caller.
struct FormatterState {
    std::mutex lock;
    HMODULE module = nullptr;
    std::string format;
};

FormatterState& Formatter() {
    static FormatterState state;
    return state;
}

bool CopyOut(const std::string& text, LPSTR destination, DWORD size) {
    // The terminating zero needs room too: "Tovex" is refused at size 5 and fits at size 6.
    if (destination == nullptr || text.size() >= size) {
        return false;
    }
    std::memcpy(destination, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

void SetModuleNameHandle(HMODULE module) {
    FormatterState& state = Formatter();
    std::lock_guard<std::mutex> guard(state.lock);
    state.module = module;
}

void SetModuleNameFormat(LPCSTR format) {
    FormatterState& state = Formatter();
    std::lock_guard<std::mutex> guard(state.lock);
    state.format = format != nullptr ? format : "";
}

bool GetModuleTitle(LPSTR destination, DWORD size) {
    HMODULE module = nullptr;
    {
        FormatterState& state = Formatter();
        std::lock_guard<std::mutex> guard(state.lock);
        module = state.module;
    }
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(module, path, sizeof(path));
    // GetModuleFileNameA returns the buffer size when it had to cut the path, so a full buffer
    // counts as a failure like 0.
    if (length == 0 || length >= sizeof(path)) {
        return false;
    }
    LPCSTR lastBackslash = FindLastChar(path, '\\');
    LPCSTR lastSlash = FindLastChar(path, '/');
    LPCSTR title = lastBackslash;
    if (lastSlash != nullptr && (title == nullptr || lastSlash > title)) {
        title = lastSlash;
    }
    std::string text = title != nullptr ? title + 1 : path;
    size_t dot = text.rfind('.');
    if (dot != std::string::npos) {
        text.erase(dot);
    }
    return CopyOut(text, destination, size);
}

bool FormatModuleName(LPSTR destination, DWORD size) {
    std::string format;
    {
        FormatterState& state = Formatter();
        std::lock_guard<std::mutex> guard(state.lock);
        // Copied so that the lock ends with this block: GetModuleTitle below takes the same
        // non-recursive mutex.
        format = state.format;
    }
    char title[MAX_PATH] = {};
    size_t insert = format.find("%s");
    // The format comes from elsewhere: only its single %s is filled, nothing else is read.
    if (insert == std::string::npos || !GetModuleTitle(title, sizeof(title))) {
        return false;
    }
    std::string text = format.substr(0, insert) + title + format.substr(insert + 2);
    return CopyOut(text, destination, size);
}
